// The hub's camera shake and radial-blur clips as its JavaScript uses them: the shake moves the
// hub camera alike for one seed, stays put with no amplitude and puts the camera back after; the
// blur clips' settings are read by the script.
#include "engine/assets/template.h"
#include "engine/graphics/camera.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/timeline/playable_director.h"
#include "hub/startup/zw_build_config.h"
#include "hub/startup/zw_startup.h"
#include "hub/startup/zw_version.h"
#include "js_fixture.h"
#include "story/hub_tracks/zw_timeline_tracks.h"

using namespace Engine;

namespace {

const char* kTimeline = R"({"$type": "Engine.TimelineAsset", "tracks": [
    {"$type": "Yarlo.ZWCameraShakeTrack", "name": "Shake", "clips": [
      {"$type": "Engine.TimelineClip", "start": 0.2, "duration": 0.5,
       "asset": {"$type": "Yarlo.ZWCameraShakeAsset", "amplitude": 0.5, "frequency": 3, "seed": 7}},
      {"$type": "Engine.TimelineClip", "start": 1.2, "duration": 0.5,
       "asset": {"$type": "Yarlo.ZWCameraShakeAsset", "amplitude": 0.5, "frequency": 3, "seed": 7}},
      {"$type": "Engine.TimelineClip", "start": 2.0, "duration": 0.3,
       "asset": {"$type": "Yarlo.ZWCameraShakeAsset", "amplitude": 0, "seed": 9}}]},
    {"$type": "Yarlo.ZWRadialBlurTrack", "name": "Blur", "clips": [
      {"$type": "Engine.TimelineClip", "start": 0.5, "duration": 1, "displayName": "Zoom",
       "asset": {"$type": "Yarlo.ZWRadialBlurAsset", "iterations": 5, "intensity": 0.2, "centerX": 0.25}}]}]})";

class HubTracks : public JsTest {
protected:
    void SetUp() override {
        JsTest::SetUp();
        SceneManager::CreateScene("Hub");
        Yarlo::ZWStartup::inst = SceneObject::Create("ZWGameObject")->AddComponent<Yarlo::ZWStartup>();
        auto cam = SceneObject::Create("ZWCamera");
        cam->transform()->localPosition({1, 2, -10});
        cam->transform()->localEulerAngles({0, 90, 0}); // right is -z, up is +y
        Yarlo::ZWStartup::inst->ZWCamera = cam->AddComponent<Camera>();
        auto stage = SceneObject::Create("Stage");
        stage->AddComponent<PlayableDirector>()->playableAsset(
            Cast<TimelineAsset>(Template::ParseAsset(kTimeline, "shake.asset.json", nullptr)));
    }
    void TearDown() override {
        Yarlo::ZWStartup::inst = nullptr;
        JsTest::TearDown();
    }
};

} // namespace

TEST_F(HubTracks, TheCameraShakesAlikeForOneSeedAndComesBack) {
    env->Eval(R"(
        const E = Native.Engine;
        const d = E.SceneObject.Find("Stage").GetComponent(E.PlayableDirector);
        const zoom = d.playableAsset.tracks[1].clips[0];
        globalThis.blur = [zoom.displayName, zoom.start, zoom.asset.iterations, zoom.asset.intensity.toFixed(2),
                           zoom.asset.centerX, zoom.asset.centerY, zoom.asset.curve.Evaluate(0.5)].join(" ");
        const cam = E.SceneObject.Find("ZWCamera").transform;
        globalThis.path = [];
        globalThis.step = () => {
            const p = cam.localPosition;
            globalThis.path.push([d.time.toFixed(1), p.x.toFixed(3), p.y.toFixed(3), p.z.toFixed(3)].join(","));
        };
        d.Play();
    )",
              "hub.js");
    for (int i = 0; i < 26; ++i) {
        Frames(1);
        env->Eval("step()", "step.js");
    }
    EXPECT_EQ(env->Eval<std::string>("blur", "read.js"), "Zoom 0.5 5 0.20 0.25 0.5 0.5");
    std::vector<std::string> path;
    for (int i = 0; i < 26; ++i)
        path.push_back(env->Eval<std::string>("path[" + std::to_string(i) + "]", "read.js"));
    const std::string rest = "1.000,2.000,-10.000";
    // Frames at 0.1 .. 2.6. Before the first clip the camera is where it was; at a clip's
    // first moment the noise is at its middle, so it has not moved yet.
    EXPECT_EQ(path[0], "0.1," + rest);
    EXPECT_EQ(path[1], "0.2," + rest);
    // The shake moves along the camera's up (y) and right (-z), never along x.
    for (int i = 2; i <= 5; ++i) {
        EXPECT_EQ(path[static_cast<std::size_t>(i)].substr(4, 5), "1.000")
            << path[static_cast<std::size_t>(i)];
        EXPECT_NE(path[static_cast<std::size_t>(i)].substr(4), rest);
    }
    // Back after the clip; the second clip of the same seed moves exactly as the first did.
    EXPECT_EQ(path[6], "0.7," + rest);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(path[static_cast<std::size_t>(i)].substr(4),
                  path[static_cast<std::size_t>(i + 10)].substr(4));
    EXPECT_EQ(path[16].substr(4), rest);
    // No amplitude: the camera stays.
    for (int i = 19; i <= 22; ++i) EXPECT_EQ(path[static_cast<std::size_t>(i)].substr(4), rest);
}

TEST_F(HubTracks, WithoutTheHubCameraAShakeClipIsLoggedAndMovesNothing) {
    Yarlo::ZWStartup::inst->ZWCamera = nullptr;
    auto d = SceneObject::Find("Stage")->GetComponent<PlayableDirector>();
    d->Play();
    EXPECT_TRUE(Logged(LogLevel::Error, "CreatePlayable and Main Camera null"));
    Frames(5);
    EXPECT_TRUE(d->playableGraphValid());
}
