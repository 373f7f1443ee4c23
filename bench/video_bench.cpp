// VideoDecode: what a 720p video at 30 pictures a second costs the main thread per frame of a
// 60 Hz game (the player's update: taking finished pictures and sound from its decoding thread),
// against VideoDecode_Baseline, the same frame without a video. The frames are paced at 60 Hz on
// the real clock and only the frame itself is timed. Counters: pictures shown a second, and how
// much higher the heap's peak stood in the last third of the run than in the middle third (flat
// memory: about 0, while a leak grows with every picture).
#include "bench_clips.h"
#include "engine/base/log.h"
#include "engine/media/audio_system.h"
#include "engine/media/video_player.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <benchmark/benchmark.h>
#include <filesystem>

using namespace Engine;

namespace {
constexpr int kFrames = 300; // 5 s of a 60 Hz game

void RunFrames(benchmark::State& state, const Ref<VideoPlayer>& player) {
    BenchClips::RunPaced(state, kFrames, [&]() -> std::int64_t { return player ? player->frame() : -1; });
}

struct Stage {
    Stage() {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0); // the real clock: the decoder must keep up on its own
        AudioSystem::Open(AudioOutput::Silent);
        SceneManager::CreateScene("Bench");
    }
    ~Stage() {
        FrameLoop::Shutdown();
        AudioSystem::Close();
    }
};

void VideoDecode(benchmark::State& state) {
    BenchClips::Clip720();
    Stage stage;
    auto object = SceneObject::Create("Screen");
    auto speaker = object->AddComponent<AudioSource>();
    auto player = object->AddComponent<VideoPlayer>();
    player->isLooping(true);
    player->SetTargetAudioSource(0, speaker);
    player->clip(VideoClip::Create("720p", MediaLocation::File(BenchClips::Clip720())));
    player->Play();
    while (!player->isPlaying()) FrameLoop::Step(); // preparing is not part of a frame's share
    RunFrames(state, player);
}

void VideoDecode_Baseline(benchmark::State& state) {
    Stage stage;
    SceneObject::Create("Screen")->AddComponent<AudioSource>();
    RunFrames(state, nullptr);
}
} // namespace

BENCHMARK(VideoDecode)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(VideoDecode_Baseline)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
