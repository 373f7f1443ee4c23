// What the video benchmarks share: their clip, made once per machine in the temporary folder, and
// their frame loop, paced at 60 Hz on the real clock.
#pragma once
#include "engine/scene/frame_loop.h"
#include "media_gen.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <thread>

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

/// The benchmark's frames (one per iteration, `frames` in all), each timed alone and started 16.7 ms
/// after the one before. `picture` gives the number of the picture shown now (-1 for none); the
/// counters are the pictures shown a second and the heap's growth between the middle and last third.
inline void RunPaced(benchmark::State& state, int frames, const std::function<std::int64_t()>& picture) {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    std::int64_t shown = 0, last = -1;
    std::size_t peak[3] = {};
    int i = 0;
    for (auto _ : state) {
        std::this_thread::sleep_until(next);
        next += std::chrono::microseconds(16667);
        auto start = Clock::now();
        Engine::FrameLoop::Step();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (const std::int64_t now = picture(); now != last) {
            last = now;
            if (now >= 0) shown++;
        }
        auto& p = peak[std::min(2, i++ * 3 / frames)];
        p = std::max(p, mallinfo2().uordblks);
    }
    state.counters["pictures/s"] = static_cast<double>(shown) / (frames / 60.0);
    state.counters["heapGrowthKB"] = (static_cast<double>(peak[2]) - static_cast<double>(peak[1])) / 1024.0;
}

} // namespace BenchClips
