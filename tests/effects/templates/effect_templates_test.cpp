// The hub's effect controller and the game's effect helpers on the stepped clock: sorting at
// base plus the authored remainder, the end timer at several speeds, stop and replay, the
// length of particles and animators, and alphas put back.
#include "effects/templates/effect_control.h"
#include "effects/templates/zw_unity_effect_controller.h"

#include "engine/assets/template.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Engine;
using Yarlo::ZWUnityEffectController;

namespace {

// Gives each test a scene of its own on a 32 by 32 device, with a clock that moves 0.05 seconds a
// step, so lengths can be checked to within one step. Log lines are gathered in a list instead of
// going to the terminal.
class EffectTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        GraphicsOptions o;
        o.width = o.height = 32;
        GraphicsDevice::Open(o);
        Time::UseSteppedClock(0.05f);
        Time::Reset();
        SceneManager::CreateScene("Effects");
        // The handler holds this fixture, so TearDown has to take it off the log before the
        // fixture goes away. It is kept in a member so that Add and Remove get the same one.
        lines = [this](const std::string& text, const std::string&, LogLevel) { logged.push_back(text); };
        Log::Notice().Add(lines);
    }
    void TearDown() override {
        Log::Notice().Remove(lines);
        // The scene is shut down while the graphics device is still open, and the device closes
        // after it.
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
        Log::SetTerminal(true);
    }
    // Steps until f says so; the seconds it took, or -1.
    float SecondsUntil(const std::function<bool()>& f, float limit = 10) {
        const float start = Time::time();
        while (Time::time() - start < limit) {
            FrameLoop::Step();
            if (f()) return Time::time() - start;
        }
        return -1;
    }
    // The clip has no curves: the tests need just its name, length and looping.
    static Ref<AnimationClip> Clip(const std::string& name, float length, bool loop = false) {
        auto clip = MakeRef<AnimationClip>();
        clip->name(name);
        clip->length = length;
        clip->loop = loop;
        return clip;
    }
    // Puts one state for each clip into a single layer, named after the clip, so Play and
    // GetCurEffectLength can be given the clip's name.
    static Ref<AnimatorController> Controller(std::vector<Ref<AnimationClip>> clips) {
        auto controller = MakeRef<AnimatorController>();
        AnimatorControllerLayer layer;
        layer.name = "Base";
        for (auto& c : clips) layer.states.push_back({c->name(), "", c, 1, {}});
        controller->layers.push_back(layer);
        controller->Validate();
        return controller;
    }
    std::vector<std::string> logged;
    Event<const std::string&, const std::string&, LogLevel>::Handler lines;
};

// A root with renderers at 205 and -250, a particle system without a canvas and one with its own
// canvas at 210, a plain canvas at 230, and a camera whose particles draw themselves.
const char* kEffect = R"({"name": "Fx", "roots": [{"name": "Fx",
  "components": [{"$type": "Yarlo.ZWUnityEffectController", "_timeEndType": "Particle"}],
  "children": [
    {"name": "Front", "components": [{"$type": "Engine.MeshFilter"}, {"$type": "Engine.MeshRenderer", "sortingOrder": 205}]},
    {"name": "Back", "components": [{"$type": "Engine.MeshFilter"}, {"$type": "Engine.MeshRenderer", "sortingOrder": -250}]},
    {"name": "Sparks", "components": [{"$type": "Engine.ParticleSystem", "duration": 2, "looping": false}]},
    {"name": "Glow", "components": [{"$type": "Engine.Canvas", "sortingOrder": 210},
                                    {"$type": "Engine.ParticleSystem", "duration": 1, "looping": false}]},
    {"name": "Panel", "components": [{"$type": "Engine.Canvas", "sortingOrder": 230}]},
    {"name": "Lens", "components": [{"$type": "Engine.Camera", "$enabled": false}],
     "children": [{"name": "Dust", "components": [{"$type": "Engine.ParticleSystem", "duration": 0.5, "looping": false}]}]}
  ]}]})";

// The child must exist, since the result of Find is used at once. For a deeper object call it once
// a level, as for Lens and then Dust.
Ref<SceneObject> Child(const Ref<SceneObject>& root, const char* name) {
    return root->transform()->Find(name)->sceneObject();
}

} // namespace

// The new order is the base plus what is left of the authored order, with its sign kept: 205
// leaves 5 and gives 1005, -250 leaves -50 and gives 950, 210 leaves 10 and 230 leaves 30. Parts
// thus keep their places relative to each other when the effect moves to another base.
TEST_F(EffectTemplates, PartsSortAtTheBasePlusTheirAuthoredRemainder) {
    auto fx = Template::Parse(kEffect, "fx.json")->Instantiate();
    auto c = fx->GetComponent<ZWUnityEffectController>();
    c->SetSortingOrder(1000, "Default");
    EXPECT_EQ(Child(fx, "Front")->GetComponent<MeshRenderer>()->sortingOrder(), 1005);
    EXPECT_EQ(Child(fx, "Back")->GetComponent<MeshRenderer>()->sortingOrder(), 950);
    auto sparksCanvas = Child(fx, "Sparks")->GetComponent<Canvas>();
    ASSERT_TRUE(sparksCanvas) << "a UI particle brings its canvas";
    EXPECT_EQ(sparksCanvas->sortingOrder(), 1000) << "a system without a canvas sorts at the base";
    EXPECT_TRUE(sparksCanvas->overrideSorting());
    EXPECT_EQ(Child(fx, "Glow")->GetComponent<Canvas>()->sortingOrder(), 1010);
    EXPECT_EQ(Child(fx, "Panel")->GetComponent<Canvas>()->sortingOrder(), 1030);
    EXPECT_EQ(c->sortingOrder(), 1000);
    // The change from the particle renderer to the canvas is checked after a frame has run.
    FrameLoop::Step();
    EXPECT_TRUE(Child(fx, "Sparks")->GetComponent<UIParticleSystem>()->enabled());
    EXPECT_FALSE(Child(fx, "Sparks")->GetComponent<ParticleSystemRenderer>()->enabled())
        << "the particles draw inside their canvas, in its place";
    // Under a camera the UI component is present but switched off, and the system's own renderer
    // stays on.
    auto dust = Child(Child(fx, "Lens"), "Dust");
    EXPECT_FALSE(dust->GetComponent<UIParticleSystem>()->enabled());
    EXPECT_TRUE(dust->GetComponent<ParticleSystemRenderer>()->enabled());
}

// The longest system runs 2 seconds. The timer takes that length over the speed, less the early
// break, and never ends before the wait: 2 / 1 - 0.5 = 1.5, and 2 / 2 - 0.5 = 0.5, so the early
// break itself is not scaled by speed. A wait of 3 outlasts 1.5.
TEST_F(EffectTemplates, TheEndTimerCountsTheLengthAtEachSpeedAndWaitsAtLeastAsAsked) {
    auto fx = Template::Parse(kEffect, "fx.json")->Instantiate();
    auto c = fx->GetComponent<ZWUnityEffectController>();
    c->earlyBreakTime(0.5f);
    int calls = 0;
    ZWUnityEffectController::FinishAction done = [&calls](Ref<ZWUnityEffectController>) { ++calls; };
    struct Case {
        float speed, wait, seconds;
    } cases[] = {{1, 0, 1.5f}, {2, 0, 0.5f}, {1, 3, 3}, {0, 0.4f, 0.4f}};
    for (auto [speed, wait, seconds] : cases) {
        calls = 0;
        c->Play("", done, wait, speed);
        // The tolerance is one step of 0.05 with a little room for rounding.
        EXPECT_NEAR(SecondsUntil([&] { return calls > 0; }), seconds, 0.051f) << speed << " " << wait;
        // Two more seconds of steps would show a second call from the same play.
        for (int i = 0; i < 40; ++i) FrameLoop::Step();
        EXPECT_EQ(calls, 1) << "once";
    }
    // Switched off, a play does nothing and keeps the callback it has.
    int other = 0;
    fx->SetActive(false);
    c->Play("", [&other](Ref<ZWUnityEffectController>) { ++other; }, 0, 1);
    fx->SetActive(true);
    // Cleared so that the next call counted can come just from the timer that enabling starts,
    // still with the earlier callback.
    calls = 0;
    EXPECT_GT(SecondsUntil([&] { return calls > 0; }), 0) << "enabling again starts the timer again";
    EXPECT_EQ(other, 0);
}

// Stop during a play calls the finish callback, then forgets it. Stop after the play has ended
// leaves the callback in place, where a timer started later can find it.
TEST_F(EffectTemplates, StopCallsTheFinishOnlyWhilePlaying) {
    auto fx = Template::Parse(kEffect, "fx.json")->Instantiate();
    auto c = fx->GetComponent<ZWUnityEffectController>();
    int finished = 0, stopped = 0;
    ZWUnityEffectController::FinishAction done = [&finished](Ref<ZWUnityEffectController>) { ++finished; };
    ZWUnityEffectController::FinishAction stop = [&stopped](Ref<ZWUnityEffectController>) { ++stopped; };
    c->Play("", done, 0, 1);
    FrameLoop::Step();
    ASSERT_TRUE(c->isPlaying());
    c->Stop(stop);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(stopped, 1);
    // Three seconds is longer than the effect's 2, so a timer left running would have fired by
    // now.
    SecondsUntil([] { return false; }, 3);
    EXPECT_EQ(finished, 1) << "a cleared callback is not called by the timer";

    c->Play("", done, 0, 1);
    ASSERT_GT(SecondsUntil([&] { return !c->isPlaying(); }, 10), 0);
    // The timer may already have called the callback while the play ran out, so the count starts
    // over before Stop.
    finished = 0;
    c->Stop(stop);
    EXPECT_EQ(finished, 0) << "not playing: the callback stays";
    // Setting the end type while the callback is still held leads to the finish being called
    // again.
    c->SetTimeEndType("Particle");
    EXPECT_GT(SecondsUntil([&] { return finished > 0; }), 0) << "and the timer may still call it";
}

TEST_F(EffectTemplates, AnimationLengthIsDividedByBothSpeedsAndLoopsEndAtOneRound) {
    auto fx = SceneObject::Create("Fx");
    auto body = SceneObject::CreateChild("Body", fx->transform());
    auto animator = body->AddComponent<Animator>();
    animator->runtimeAnimatorController(Controller({Clip("Open", 1), Clip("Spin", 0.5f, true)}));
    auto c = fx->AddComponent<ZWUnityEffectController>();
    // Set before Play, since the timer that Play starts depends on it.
    c->timeEndType("Anim");
    int calls = 0;
    c->Play("Open", [&calls](Ref<ZWUnityEffectController>) { ++calls; }, 0, 2);
    // Play at speed 2 also sets the animator to 2, and the length is divided by both: 1 / (2 * 2)
    // = 0.25. With no name the clips add up first: (1 + 0.5) / 4 = 0.375.
    EXPECT_FLOAT_EQ(c->GetCurEffectLength("Open"), 0.25f);
    EXPECT_FLOAT_EQ(c->GetCurEffectLength(""), 0.375f) << "all clips, over both speeds";
    EXPECT_NEAR(SecondsUntil([&] { return calls > 0; }), 0.25f, 0.051f);

    c->Play("Spin", {}, 0, 1);
    EXPECT_TRUE(c->JudgeIfAnimatorIsPlaying());
    // One round of Spin takes 0.5 seconds at speed 1, so 0.6 is past its end although the clip
    // loops.
    SecondsUntil([] { return false; }, 0.6f);
    EXPECT_FALSE(c->isPlaying()) << "a looping state counts as ended after one round";
    c->RandomPlayAnimator(0);
    EXPECT_LE(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 3.0f);
}

TEST_F(EffectTemplates, EffectControlLengthPlaysPausesAndAlphasComeBack) {
    auto fx = SceneObject::Create("Fx");
    auto ps = SceneObject::CreateChild("Sparks", fx->transform())->AddComponent<ParticleSystem>();
    ps->startDelay = MinMaxCurve(0.5f);
    ps->startLifetime = MinMaxCurve(2);
    ps->startColor = MinMaxGradient(Color(1, 0.5f, 0.25f, 0.8f));
    auto animator = SceneObject::CreateChild("Body", fx->transform())->AddComponent<Animator>();
    animator->runtimeAnimatorController(Controller({Clip("Open", 1.5f)}));
    auto control = fx->AddComponent<EffectControl>();
    // The length is that of the longest part: the particles need a delay of 0.5 plus a lifetime of
    // 2, which is more than the clip's 1.5.
    EXPECT_FLOAT_EQ(control->GetLength(), 2.5f);
    control->Pause();
    EXPECT_TRUE(ps->isPaused());
    // An animator is paused by setting its speed to 0, and Play puts it back to 1.
    EXPECT_EQ(animator->speed(), 0);
    control->Play();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(animator->speed(), 1);
    control->Stop();
    // Stop switches off the animator's whole object, not just the component.
    EXPECT_FALSE(animator->sceneObject()->activeSelf());

    // The component notes the alpha, 0.8, when it is added, so it has to come before the colour
    // change. Disabling it puts back the alpha alone and leaves the new red, green and blue.
    auto record = fx->AddComponent<RecordParticleAlpha>();
    ps->mainStartColor(Color(0.1f, 0.2f, 0.3f, 0.1f));
    record->enabled(false);
    EXPECT_EQ(ps->mainStartColor(), Color(0.1f, 0.2f, 0.3f, 0.8f));

    // Speed for a wanted lifetime: constants only, positive times only.
    Util::ParticleSystemControll::SetParticleSpeed(ps, 0.5f);
    EXPECT_FLOAT_EQ(ps->simulationSpeed, 4);
    Util::ParticleSystemControll::SetParticleSpeed(ps, 0);
    EXPECT_FLOAT_EQ(ps->simulationSpeed, 4);
    // A lifetime that varies has no single value to divide, so the speed stays at 4.
    ps->startLifetime = MinMaxCurve::Linear(1, 2);
    Util::ParticleSystemController::SetParticleSpeed(ps->sceneObject(), 0.25f);
    EXPECT_FLOAT_EQ(ps->simulationSpeed, 4);
    // The system sits on a child of fx, and the call looks at the given object itself, so it logs
    // a line and changes nothing.
    Util::ParticleSystemController::SetParticleSpeed(fx, 1);
    EXPECT_TRUE(logged.back().ends_with(" Fx not found ParticleSystem!")) << logged.back();
}

// The parts are destroyed behind the controller's back, and each later call has to pass over them
// and still reach those that remain. Empty callbacks must be accepted as well.
TEST_F(EffectTemplates, DestroyedPartsAndAMissingScriptHostGiveALineOrNothing) {
    auto fx = Template::Parse(kEffect, "fx.json")->Instantiate();
    auto c = fx->GetComponent<ZWUnityEffectController>();
    SceneObject::DestroyImmediate(Child(fx, "Front"));
    SceneObject::DestroyImmediate(Child(fx, "Sparks"));
    c->SetSortingOrder(10, "Default");
    c->SetSpeed(2);
    c->SetParticleColor(Color(0, 1, 0, 1));
    c->Play("", {}, 0, 1);
    c->Stop({});
    // The surviving part is still sorted: 10 plus the remainder -50 gives -40.
    EXPECT_EQ(Child(fx, "Back")->GetComponent<MeshRenderer>()->sortingOrder(), -40);
    c->SetClip2(UI::CreateObject("Window"), 1);
    EXPECT_TRUE(logged.back().ends_with("SetClip2: the script host is not running")) << logged.back();
    for (int i = 0; i < 5; ++i) FrameLoop::Step();
    ZWUnityEffectController::Clean(nullptr);
    // The given transform counts too: the controller sits on this very object. The step that
    // follows lets the destruction take effect, after which the reference tests as false.
    ZWUnityEffectController::Clean(fx->transform());
    FrameLoop::Step();
    EXPECT_FALSE(fx) << "Clean destroys the effects under it";

    // With no particle system or animator to act on, the calls do nothing and the length is 0.
    auto bare = SceneObject::Create("Bare")->AddComponent<EffectControl>();
    bare->Play();
    bare->Pause();
    bare->Stop();
    EXPECT_EQ(bare->GetLength(), 0);
    // No system or object is the caller's error, as a script sees it.
    EXPECT_THROW(Util::ParticleSystemControll::SetParticleSpeed(nullptr, 1), NullError);
    EXPECT_THROW(Util::ParticleSystemController::SetParticleSpeed(nullptr, 1), NullError);
}

// Orders stop at the ends of int instead of wrapping: the largest base plus 5 stays the largest,
// and the smallest base less 50 stays the smallest.
TEST_F(EffectTemplates, ExtremeOrdersAndTimesStayInRange) {
    auto fx = Template::Parse(kEffect, "fx.json")->Instantiate();
    auto c = fx->GetComponent<ZWUnityEffectController>();
    c->SetSortingOrder(std::numeric_limits<int>::max(), "Default");
    EXPECT_EQ(Child(fx, "Front")->GetComponent<MeshRenderer>()->sortingOrder(),
              std::numeric_limits<int>::max());
    c->SetSortingOrder(std::numeric_limits<int>::min(), "Default");
    EXPECT_EQ(Child(fx, "Back")->GetComponent<MeshRenderer>()->sortingOrder(),
              std::numeric_limits<int>::min());
    int calls = 0;
    // A length less a value that is not a number is again not a number. The timer must treat that
    // as finished, because waiting for such a time to be reached would never end.
    c->earlyBreakTime(std::numeric_limits<float>::quiet_NaN());
    c->Play("", [&calls](Ref<ZWUnityEffectController>) { ++calls; }, 0, 1);
    FrameLoop::Step();
    FrameLoop::Step();
    EXPECT_EQ(calls, 1) << "no number: finished on the next frame";
    // Taking away minus infinity gives plus infinity, so this timer has no end and the count stays
    // at the 1 from the play before.
    c->earlyBreakTime(-std::numeric_limits<float>::infinity());
    c->Play("", [&calls](Ref<ZWUnityEffectController>) { ++calls; }, 0, 1);
    for (int i = 0; i < 10; ++i) FrameLoop::Step();
    EXPECT_EQ(calls, 1) << "endless";
}
