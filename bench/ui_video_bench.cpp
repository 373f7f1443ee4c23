// UIVideoPlayer: what a 720p video at 30 pictures a second, shown in a UI image, costs the main
// thread per frame of a 60 Hz game (the player's update and the upload of each new picture's
// three planes), against UIVideoPlayer_Baseline, the same screen and image without a video.
// Both draw the image, so the difference is the video's share. Frames are paced at 60 Hz on the
// real clock and only the frame itself is timed. Counters as in VideoDecode: pictures shown a
// second and the heap's growth between the middle and the last third of the run.
#include "bench_clips.h"
#include "core/video/ui_video_player.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/media/audio_system.h"
#include "engine/platform/folders.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"

#include <benchmark/benchmark.h>
#include <filesystem>

using namespace Engine;

namespace {
constexpr int kFrames = 300;

struct UiStage {
    UiStage() {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0);
        // The audio service reads the persisted volumes.
        const auto data = std::filesystem::temp_directory_path() / "kalvet-bench-ui-video";
        Folders::Setup(data, "com.example.bench", data / "data");
        GraphicsOptions o;
        o.width = 320;
        o.height = 180;
        GraphicsDevice::Open(o);
        AudioSystem::Open(AudioOutput::Silent);
        SceneManager::CreateScene("Bench");
        auto canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        screen = UI::CreateObject("Video", canvas->transform());
    }
    ~UiStage() {
        FrameLoop::Shutdown();
        AudioSystem::Close();
        GraphicsDevice::Close();
    }
    Ref<RectTransform> screen;
};

void Run(benchmark::State& state, const Ref<Util::Video::UIVideoPlayer>& video) {
    BenchClips::RunPaced(state, kFrames,
                         [&]() -> std::int64_t { return video ? video->m_videoPlayer->frame() : -1; });
}

void UIVideoPlayer(benchmark::State& state) {
    BenchClips::Clip720();
    UiStage stage;
    auto video = stage.screen->sceneObject()->AddComponent<Util::Video::UIVideoPlayer>();
    video->SetLoop(true);
    bool prepared = false;
    video->PlayVideo_FullURL(BenchClips::Clip720().string(), nullptr, [&] { prepared = true; });
    while (!prepared) FrameLoop::Step();
    Run(state, video);
}

void UIVideoPlayer_Baseline(benchmark::State& state) {
    UiStage stage;
    stage.screen->sceneObject()->AddComponent<RawImage>();
    Run(state, nullptr);
}
} // namespace

BENCHMARK(UIVideoPlayer)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(UIVideoPlayer_Baseline)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
