// What the effect tracks put on the screen, frame by frame on the stepped clock: a post-process
// clip blends its profile in over its time and lets go after it; the hub camera's shake moves the
// picture alike for one seed and then puts it back. Pictures are kept for a person to look at.
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/post_processing.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/texture.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/timeline/playable_director.h"
#include "hub/startup/zw_build_config.h"
#include "hub/startup/zw_startup.h"
#include "hub/startup/zw_version.h"
#include "story/dialogue/tracks/effect_tracks.h"
#include "story/hub_tracks/zw_timeline_tracks.h"
#include "support/pictures.h"
#include "support/scene_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Engine;

namespace {

class EffectFrames : public ::testing::Test, public TestScene::Builders {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0.1f);
        GraphicsOptions o;
        o.width = 96;
        o.height = 64;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Effects");
    }
    void TearDown() override {
        Yarlo::ZWStartup::inst = nullptr;
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
        Log::SetTerminal(true);
    }
    static Ref<Texture2D> Frame(const std::string& picture = {}) {
        FrameLoop::Step();
        if (!picture.empty()) ScreenCapture::WriteScreenshot(::Testing::Picture(picture));
        return ScreenCapture::CaptureScreenshotAsTexture();
    }
    static bool Near(Color a, Color b) {
        return std::fabs(a.r - b.r) < 0.03f && std::fabs(a.g - b.g) < 0.03f && std::fabs(a.b - b.b) < 0.03f;
    }
    static std::string Text(Color c) {
        return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
    }
    static Ref<TimelineClip> Clip(double start, double duration, Ref<PlayableAsset> asset) {
        auto c = MakeRef<TimelineClip>();
        c->start = start;
        c->duration = duration;
        c->asset = std::move(asset);
        return c;
    }
};

} // namespace

TEST_F(EffectFrames, APostProcessClipBlendsItsProfileInThenLetsGo) {
    auto cam = SceneObject::Create("Camera")->AddComponent<Camera>();
    cam->clearFlags(CameraClearFlags::SolidColor);
    cam->backgroundColor(Color(0.5f, 0.5f, 0.5f, 1));
    cam->pipelineData().renderPostProcessing = true;
    auto clip = MakeRef<PostProcessClip>();
    clip->template_->profile = MakeRef<VolumeProfile>();
    clip->template_->profile->Add<ColorAdjustments>()->colorFilter.Override(Color(1, 0, 0, 1));
    auto track = MakeRef<PostProcessTrack>();
    track->clips.push_back(Clip(0, 2, clip));
    auto tail = MakeRef<PlayableTrack>();
    tail->clips.push_back(Clip(2, 1, MakeRef<PlayableAsset>()));
    auto timeline = MakeRef<TimelineAsset>();
    timeline->tracks = {track, tail};
    auto director = SceneObject::Create("Stage")->AddComponent<PlayableDirector>();
    director->Play(timeline);
    // The director evaluates after the updates and before the frame is drawn: frame k shows
    // time 0.1 k, the weight time / 2 of the red filter.
    std::vector<Color> seen;
    for (int k = 1; k <= 25; ++k)
        seen.push_back(Frame(k == 10   ? "postprocess_at_1s.png"
                             : k == 25 ? "postprocess_after.png"
                                       : "")
                           ->GetPixel(5, 5));
    EXPECT_TRUE(Near(seen[9], Color(0.5f, 0.25f, 0.25f))) << Text(seen[9]);     // 1.0 s: half
    EXPECT_TRUE(Near(seen[14], Color(0.5f, 0.125f, 0.125f))) << Text(seen[14]); // 1.5 s: three quarters
    EXPECT_TRUE(Near(seen[24], Color(0.5f, 0.5f, 0.5f))) << Text(seen[24]);     // 2.5 s: the volume is gone
    EXPECT_FALSE(SceneObject::Find("PostProcessBehaviourVolume [Profile VolumeProfile]"));
}

TEST_F(EffectFrames, TheHubCameraShakesAlikeForOneSeedAndComesBack) {
    Yarlo::ZWStartup::inst = SceneObject::Create("ZWGameObject")->AddComponent<Yarlo::ZWStartup>();
    auto camObject = SceneObject::Create("ZWCamera");
    camObject->transform()->position({0, 0, -10});
    auto cam = camObject->AddComponent<Camera>();
    cam->orthographic(true);
    cam->orthographicSize(2);
    cam->clearFlags(CameraClearFlags::SolidColor);
    cam->backgroundColor(Color(0, 0, 0, 1));
    Yarlo::ZWStartup::inst->ZWCamera = cam;
    Place(Cube(), Unlit(Color(1, 1, 1, 1)), {0, 0, 0}, "Box");
    const auto still = Frame("shake_still.png")->GetPixels32();

    auto shake = [](int seed) {
        auto a = MakeRef<Yarlo::ZWCameraShakeAsset>();
        a->amplitude = 3;
        a->frequency = 2;
        a->seed = seed;
        return a;
    };
    auto track = MakeRef<Yarlo::ZWCameraShakeTrack>();
    track->clips = {Clip(0, 0.6, shake(7)), Clip(1.0, 0.6, shake(7))};
    auto tail = MakeRef<PlayableTrack>(); // the timeline goes on past the shakes (held at its end,
    tail->clips.push_back(Clip(2, 1, MakeRef<PlayableAsset>())); // a last clip would not end)
    auto timeline = MakeRef<TimelineAsset>();
    timeline->tracks = {track, tail};
    auto director = SceneObject::Create("Stage")->AddComponent<PlayableDirector>();
    director->Play(timeline);
    std::vector<std::vector<Color32>> frames;
    for (int k = 1; k <= 17; ++k)
        frames.push_back(Frame(k == 4 ? "shake_0.4s.png" : k == 14 ? "shake_1.4s.png" : "")->GetPixels32());
    // Frame k shows time 0.1 k. Shaking during the first clip, still in between, the same
    // pictures again during the second clip of the same seed, and back where it was after.
    int moved = 0;
    for (int k = 2; k <= 5; ++k) moved += frames[static_cast<std::size_t>(k - 1)] != still;
    EXPECT_GE(moved, 3);
    EXPECT_EQ(frames[7], still) << "0.8 s, between the clips";
    for (int k = 2; k <= 5; ++k)
        EXPECT_EQ(frames[static_cast<std::size_t>(k - 1)], frames[static_cast<std::size_t>(k + 9)])
            << "frame " << k;
    EXPECT_EQ(frames[16], still) << "1.7 s, after both";
}
