// The tests' and benchmarks' media, made by encoding pictures and tones that are known exactly.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace MediaGen {

/// The colour bars of the test videos: the top half holds four bars (red, green, blue, white)
/// and the bottom half a grey whose level tells the frame: FrameGrey(index).
struct Rgb {
    std::uint8_t r, g, b;
};
inline std::uint8_t FrameGrey(int frame) {
    return static_cast<std::uint8_t>(16 + (frame % 28) * 8);
}
inline constexpr Rgb kBars[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

struct VideoSpec {
    std::string container = "mp4";      ///< "mp4" or "webm"
    std::string videoCodec = "libx264"; ///< "libx264", "libvpx"
    std::string audioCodec = "aac";     ///< "aac", "libvorbis", or empty for none
    int width = 160, height = 96, fps = 30, frames = 30;
    int gop = 10;
    bool noise = false; ///< fills the bottom half with noise (large files)
    bool fast = false;  ///< the quickest encoder settings
};
/// Encodes the colour bars (frame index f) with a 440 Hz tone at half scale.
void WriteBars(const std::filesystem::path& path, const VideoSpec& clip);

struct AudioSpec {
    std::string container = "wav";   ///< "wav", "ogg", "mp3"
    std::string codec = "pcm_s16le"; ///< "pcm_s16le", "libvorbis", "libmp3lame"
    int rate = 48000, channels = 1;
    double seconds = 1.0;
};
/// Encodes sample(channel, frameIndex) in -1..1.
void WriteSound(const std::filesystem::path& path, const AudioSpec& clip,
                const std::function<float(int channel, std::int64_t frame)>& sample);

/// Every fixture of the media tests into folder.
void WriteFixtures(const std::filesystem::path& folder);

} // namespace MediaGen
