// Missile volleys and motion shadows played by a director on the stepped clock.
#include "effects/missiles/zw_missiles.h"

#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/shader.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Engine;
using namespace Yarlo::Game::Render::Object;
using namespace Yarlo::Game::Render::Timeline;
using Yarlo::Game::Utils::Math::ZWMathUtils;

namespace {

// Gives each test its own small device, scene and clock. With the stepped clock a FrameLoop::Step
// moves time by exactly 0.05 s, so the tests can count frames instead of waiting.
class Missiles : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        GraphicsOptions o;
        o.width = o.height = 32;
        GraphicsDevice::Open(o);
        Time::UseSteppedClock(0.05f);
        Time::Reset();
        SceneManager::CreateScene("Missiles");
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the frame loop ends while the graphics device
        // is still open.
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
        Log::SetTerminal(true);
    }
    // Adds the clip to the track it is given, so callers pass a fresh track and can find the clip
    // again as tracks[0]->clips[0].
    static Ref<TimelineAsset> OneClip(Ref<TrackAsset> track, Ref<PlayableAsset> asset, double duration) {
        auto clip = MakeRef<TimelineClip>();
        clip->duration = duration;
        clip->asset = std::move(asset);
        track->clips.push_back(clip);
        auto timeline = MakeRef<TimelineAsset>();
        timeline->tracks.push_back(track);
        return timeline;
    }
    // A gun at the origin and three targets ahead; the director plays a volley of count missiles.
    Ref<ZWMultiMisslesPlayable> Volley(int count, float interval, int seed = 10086) {
        auto gun = SceneObject::Create("Gun");
        auto targets = SceneObject::Create("Targets");
        for (int i = 0; i < 3; ++i)
            SceneObject::CreateChild("T" + std::to_string(i), targets->transform())
                ->transform()
                ->position({static_cast<float>(i - 1) * 4, 0, 10});
        // The asset names its start and ends by key only, and the director's reference table
        // supplies the objects. The table must be filled before the clip is built, because an
        // asset without start, ends or template yields no behaviour.
        auto asset = MakeRef<ZWMultiMisslesAsset>();
        asset->startTransform.exposedName = "Gun";
        asset->endTransform.exposedName = "Targets";
        // The rocket needs a child below its root: Shown reads the first child to tell whether a
        // missile is visible.
        asset->misslePrefab = Template::Parse(R"({"name": "Rocket", "roots": [{"name": "Rocket",
            "children": [{"name": "Body"}]}]})",
                                              "rocket.json");
        asset->missleCount = count;
        asset->interval = interval;
        asset->seed = seed;
        director = SceneObject::Create("Director")->AddComponent<PlayableDirector>();
        director->SetReferenceValue("Gun", gun);
        director->SetReferenceValue("Targets", targets->transform());
        // The clip lasts 2 s, and the flight is what remains after the last launch. Three missiles
        // 0.2 s apart leave 2 - 2 x 0.2 = 1.6 s each.
        director->Play(OneClip(MakeRef<ZWMultiMisslesTrack>(), asset, 2));
        // One frame lets the director run the clip before its behaviour is fetched. The cast may
        // give null, so callers check the result.
        FrameLoop::Step();
        return Cast<ZWMultiMisslesPlayable>(
            director->GetClipPlayable(director->playableAsset()->tracks[0]->clips[0])->behaviour());
    }
    Ref<PlayableDirector> director;
};

// Visibility is the child's own active flag. The missile's object keeps its transform and script
// while hidden, so a later SetPos can show it again.
bool Shown(const Ref<ZWMissle>& m) {
    return m->transform()->GetChild(0)->sceneObject()->activeSelf();
}

} // namespace

TEST_F(Missiles, BezierEndsAtItsPointsAndStartsTowardsTheFirstControl) {
    const Vector3 p0{0, 0, 0}, p1{0, 4, 0}, p2{6, 4, 0}, p3{6, 0, 0};
    EXPECT_EQ(ZWMathUtils::Bezier(p0, p1, p2, p3, 0), p0);
    EXPECT_EQ(ZWMathUtils::Bezier(p0, p1, p2, p3, 1), p3);
    // The middle of a cubic weighs its points 1, 3, 3, 1 over 8, so y is (0 + 12 + 12 + 0) / 8 =
    // 3.
    EXPECT_NEAR(ZWMathUtils::Bezier(p0, p1, p2, p3, 0.5f).y, 3, 1e-5f);
    // At 0 the curve heads from p0 to p1, straight up here. The length of 1 shows that the tangent
    // comes back normalised and not as the raw derivative, which would be 12 long.
    const Vector3 start = ZWMathUtils::BezierTangent(p0, p1, p2, p3, 0);
    EXPECT_NEAR(start.y, 1, 1e-5f);
    EXPECT_NEAR(start.magnitude(), 1, 1e-5f);
}

TEST_F(Missiles, AVolleyLaunchesApartLandsAtTheClipsEndAndRepeatsBySeed) {
    auto volley = Volley(3, 0.2f);
    ASSERT_TRUE(volley);
    auto missiles = volley->missles();
    ASSERT_EQ(missiles.size(), 3u);
    const float delays[] = {0, 0.2f, 0.4f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(missiles[i]->data.delay, delays[i]);
        // A flight of 1.6 s: hidden at exactly the launch and the impact, shown between.
        missiles[i]->SetPos(delays[i], 1.6f);
        EXPECT_FALSE(Shown(missiles[i]));
        missiles[i]->SetPos(delays[i] + 1.6f, 1.6f);
        EXPECT_FALSE(Shown(missiles[i]));
        missiles[i]->SetPos(delays[i] + 0.8f, 1.6f);
        EXPECT_TRUE(Shown(missiles[i]));
        // Progress is the time since the missile's own launch over the flight time, 0.8 / 1.6, and
        // so is the same for all three despite their delays.
        EXPECT_FLOAT_EQ(missiles[i]->progress(), 0.5f);
    }
    // Kept for the comparison at the end, since the volley it comes from is replaced when the
    // director plays again.
    const auto first = volley->missleDatas();
    director->time(1.0);
    // Evaluate applies the time just set without running a frame, so the clock adds nothing to the
    // 1.0.
    director->Evaluate();
    EXPECT_FLOAT_EQ(missiles[2]->progress(), 0.375f) << "flown (1 - 0.4) of 1.6 s";
    const auto d = missiles[2]->data;
    EXPECT_LT((missiles[2]->transform()->position() - ZWMathUtils::Bezier(d.p0, d.p1, d.p2, d.p3, 0.375f))
                  .magnitude(),
              1e-4f);
    // Each missile hangs under the target its data picked, so it moves with that target and is
    // destroyed with it.
    for (auto& m : missiles) EXPECT_EQ(m->transform()->parent(), volley->_ends[m->data.extIndex]);

    // Played again, the same seed gives the same volley and the earlier missiles are gone.
    director->Stop();
    director->Play();
    // Playing again builds a new behaviour, which is why the volley is fetched anew below. The old
    // Ref tests false because its missile has been destroyed, even though this test still holds
    // it.
    FrameLoop::Step();
    EXPECT_FALSE(missiles[0]);
    volley = Cast<ZWMultiMisslesPlayable>(
        director->GetClipPlayable(director->playableAsset()->tracks[0]->clips[0])->behaviour());
    const auto again = volley->missleDatas();
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        // The inner control points and the chosen target are compared because they shape the
        // flight. The asset and its seed are the same in both runs, so exact equality is expected.
        EXPECT_EQ(again[i].p1, first[i].p1);
        EXPECT_EQ(again[i].p2, first[i].p2);
        EXPECT_EQ(again[i].extIndex, first[i].extIndex);
    }
}

TEST_F(Missiles, LaunchesThatFillTheClipLeaveEveryMissileHidden) {
    auto volley = Volley(3, 1.5f); // a flight time of -1: missiles would fly before their launch
    for (auto& m : volley->missles()) {
        m->SetPos(m->data.delay, 0); // 0 / 0
        EXPECT_FALSE(Shown(m));
        // Every comparison with NaN is false, so a range check that hides a missile when it is too
        // early or too late would let this one through. It must end up hidden, with its position
        // still a number.
        m->SetPos(std::numeric_limits<float>::quiet_NaN(), 1);
        EXPECT_FALSE(Shown(m));
        EXPECT_FALSE(std::isnan(m->transform()->position().x));
    }
    // 40 frames of 0.05 s cover the full 2 s of the clip, so the director's own calls are checked
    // as well as the direct ones above.
    for (int i = 0; i < 40; ++i) {
        FrameLoop::Step();
        for (auto& m : volley->missles()) {
            EXPECT_FALSE(Shown(m));
            EXPECT_FALSE(std::isnan(m->transform()->position().x));
        }
    }
    auto missing = MakeRef<ZWMultiMisslesAsset>();
    EXPECT_FALSE(missing->CreateBehaviour(director)) << "no start, ends or template";
}

TEST_F(Missiles, ShadowsComeAtTheirMomentsFadeAndGo) {
    auto hero = SceneObject::Create("Hero");
    auto body = SceneObject::CreateChild("Body", hero->transform());
    body->transform()->localScale({2, 2, 2});
    body->AddComponent<MeshFilter>()->sharedMesh(MakeRef<Mesh>());
    auto material = MakeRef<Material>(Shader::Find("Kalvet/Unlit"));
    material->SetColor("_Color", Color(1, 0, 0, 1));
    body->AddComponent<MeshRenderer>()->sharedMaterial(material);
    auto asset = MakeRef<ZWMotionShadowAsset>();
    asset->shadowCount = 3;
    asset->shadowDuration = 0.5f;
    auto track = MakeRef<ZWMotionShadowTrack>();
    // Finer than the fixture's step, so each shadow's moment can be measured to about a hundredth
    // of a second; the tolerance of 0.011 is one step and a little.
    Time::UseSteppedClock(0.01f);
    director = SceneObject::Create("Director")->AddComponent<PlayableDirector>();
    auto timeline = OneClip(track, asset, 1);
    // The track itself is the key of the binding, and the hero must be bound before Play for the
    // shadows to have a source.
    director->SetGenericBinding(track, hero);
    director->Play(timeline);
    // Looks the behaviour up at every call, because Stop and Play replace it.
    auto shadows = [&] {
        auto p = director->GetClipPlayable(timeline->tracks[0]->clips[0]);
        return Cast<ZWMotionShadowPlayable>(p->behaviour())->shadows();
    };
    std::vector<float> made;
    std::vector<Ref<SceneObject>> seen;
    // 110 frames reach 1.1 s, past the end of the clip. The first two shadows, made at 0 and 0.495
    // and living 0.5 s, are gone by then; the third, made at 0.99, would last until 1.49. Keeping
    // each one in seen lets the test ask about it after it has left the list.
    for (int i = 0; i < 110; ++i) {
        FrameLoop::Step();
        for (auto& s : shadows())
            if (std::find(seen.begin(), seen.end(), s) == seen.end()) {
                seen.push_back(s);
                made.push_back(static_cast<float>(director->time()));
            }
    }
    ASSERT_EQ(made.size(), 3u);
    EXPECT_NEAR(made[0], 0.0f, 0.011f);
    EXPECT_NEAR(made[1], 0.495f, 0.011f);
    EXPECT_NEAR(made[2], 0.99f, 0.011f);
    EXPECT_FALSE(seen[0]) << "gone after half a second";
    EXPECT_EQ(shadows().size(), 1u) << "only the last lives at 1.1 s";
    auto last = seen[2];
    ASSERT_TRUE(last);
    EXPECT_EQ(last->name(), "shadow 2");
    EXPECT_EQ(last->transform()->parent(), director->transform());
    // The shadow hangs under the director and not under the hero, so it has to carry the body's
    // scale of 2 itself.
    EXPECT_EQ(last->transform()->localScale(), Vector3(2, 2, 2));
    const Color c = last->GetComponent<MeshRenderer>()->sharedMaterial()->GetColor("_Color");
    // About 0.11 s of its 0.5 s have passed, less than a quarter, so more than half of the alpha
    // must be left.
    EXPECT_GT(c.a, 0.5f);
    EXPECT_LT(c.a, 1.0f) << "fading";
    EXPECT_EQ(material->GetColor("_Color"), Color(1, 0, 0, 1)) << "the source keeps its own";

    // Played again: the earlier shadows go before new ones come.
    director->Stop();
    director->Play();
    FrameLoop::Step();
    EXPECT_FALSE(last);
    EXPECT_EQ(shadows().size(), 1u);
}

// Mostly checks that nothing breaks: objects are pulled away in the middle of playing and the
// frames after it must run through.
TEST_F(Missiles, DestroyedMissilesSourcesAndShadowsGiveNothing) {
    auto volley = Volley(3, 0.2f);
    SceneObject::DestroyImmediate(volley->missles()[1]->sceneObject());
    // Takes along any missile that hangs under this target, on top of the one destroyed directly.
    // The 50 frames then run 2.5 s, beyond the clip's end.
    SceneObject::DestroyImmediate(volley->_ends[0]->sceneObject());
    for (int i = 0; i < 50; ++i) FrameLoop::Step();

    auto hero = SceneObject::Create("Hero");
    auto asset = MakeRef<ZWMotionShadowAsset>();
    asset->shadowCount = 4;
    auto track = MakeRef<ZWMotionShadowTrack>();
    auto shadowsDirector = SceneObject::Create("Shadows")->AddComponent<PlayableDirector>();
    auto timeline = OneClip(track, asset, 1);
    shadowsDirector->SetGenericBinding(track, hero);
    shadowsDirector->Play(timeline);
    FrameLoop::Step();
    // Removed after the first frame, with most of the four shadows still to come; the remaining
    // frames reach 1.5 s and ask for them without a source.
    SceneObject::DestroyImmediate(hero);
    for (int i = 0; i < 30; ++i) FrameLoop::Step();
    auto lone = SceneObject::Create("Lone")->AddComponent<ZWMotionShadow>();
    lone->CreateShadow(nullptr, 0.1f, 1);
    // Four frames are 0.2 s, twice the shadow's 0.1 s, so its timed removal has certainly come.
    for (int i = 0; i < 4; ++i) FrameLoop::Step();
    EXPECT_FALSE(lone) << "without a source only the timed end happens";
    SceneObject::DestroyImmediate(shadowsDirector->sceneObject());
    SceneObject::DestroyImmediate(director->sceneObject());
    FrameLoop::Step();
}
