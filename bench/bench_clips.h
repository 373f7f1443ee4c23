// The clips the video benchmarks play: made once per machine in the temporary folder.
#pragma once
#include "media_gen.h"

#include <filesystem>

namespace BenchClips {

/// Two seconds of 720p colour bars with noise at 30 pictures a second, a key picture a second.
inline const std::filesystem::path& Clip720() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / "kalvet-bench-720p30.mp4";
        MediaGen::VideoSpec clip;
        clip.width = 1280;
        clip.height = 720;
        clip.frames = 60;
        clip.gop = 30;
        clip.noise = true;
        clip.fast = true;
        if (!std::filesystem::exists(p)) MediaGen::WriteBars(p, clip);
        return p;
    }();
    return path;
}

} // namespace BenchClips
