// Tweens on stepped frames: start values, exact ends, zero durations, loops, sequences, ids,
// targets that die, and callbacks that kill and create tweens.
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/tween/shortcuts.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Gives each test a new scene and a fixed step of 0.1 s, so durations translate to frames: 0.3 s
// is three.
struct Tweens : ::testing::Test {
    void SetUp() override {
        Time::UseSteppedClock(0.1f);
        SceneManager::CreateScene("Tweens");
    }
    void TearDown() override {
        // Tweens are held by DOTween, not by the fixture, and their lambdas refer to locals of a
        // test body that has already returned. Whatever is left must be killed before anything
        // steps again. The updates below pass zero time, so they advance nothing.
        DOTween::KillAll();
        DOTween::ManualUpdate(0, 0); // drop the killed ones
        DOTween::Update(UpdateType::Normal, 0, 0);
        FrameLoop::Shutdown();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) FrameLoop::Step();
    }
    static Ref<Transform> Obj() { return SceneObject::Create("T")->transform(); }
};

} // namespace

TEST_F(Tweens, EveryEaseStartsAtZeroAndEndsAtOne) {
    for (int n = 0; n <= 35; ++n) {
        Ease e = EaseManager::FromNumber(n);
        EXPECT_NEAR(EaseManager::Evaluate(e, 0), 0, 1e-4) << n;
        EXPECT_NEAR(EaseManager::Evaluate(e, 1), 1, 1e-4) << n;
    }
    EXPECT_FLOAT_EQ(EaseManager::Evaluate(Ease::Linear, 0.25f), 0.25f);
    // Out-quad is 1 - (1 - t)^2, which gives 0.75 at 0.5.
    EXPECT_FLOAT_EQ(EaseManager::Evaluate(Ease::Unset, 0.5f), 0.75f); // the default: out-quad
    // A number outside the known eases falls back to Linear.
    EXPECT_EQ(EaseManager::FromNumber(99), Ease::Linear);
}

TEST_F(Tweens, StartValueIsReadAtTheFirstUpdateAndTheEndIsExact) {
    auto t = Obj();
    float seen = -1;
    bool completed = false;
    auto tw = ShortcutExtensions::DOLocalMoveX(t, 0.7f, 0.3f);
    tw->SetEase(Ease::InOutBounce);
    tw->OnUpdate([&] { seen = t->localPosition().x; });
    tw->OnComplete([&] {
        completed = true;
        EXPECT_EQ(seen, 0.7f) << "the update before completion sees the exact end";
    });
    t->localPosition({0.1f, 5, 0}); // after the tween was made, before its first update
    Frames(1);
    // Tells the two possible start values apart. A third of the way in, this ease is at about
    // 0.08: from 0.1 that gives about 0.15, but from the 0 held at creation it would give about
    // 0.06 and fail.
    EXPECT_GT(t->localPosition().x, 0.1f - 1e-6f);
    EXPECT_EQ(t->localPosition().y, 5) << "other axes stay";
    // Two frames would reach 0.3 s; the third leaves room for rounding in the summed steps.
    Frames(3);
    EXPECT_TRUE(completed);
    // Compared without tolerance: the last update must set the end value itself, not a sum that
    // comes close.
    EXPECT_EQ(t->localPosition().x, 0.7f);
    EXPECT_FALSE(tw->IsActive());
}

TEST_F(Tweens, ZeroDurationRunsUpdateAndComplete) {
    int updates = 0, completes = 0;
    float value = 0;
    // The getter supplies the start value and the setter receives each new one. With no duration,
    // a single frame must deliver the end value and both callbacks once.
    auto tw = DOTween::To([&] { return value; }, [&](float v) { value = v; }, 10, 0);
    tw->OnUpdate([&] { ++updates; })->OnComplete([&] { ++completes; });
    Frames(1);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(completes, 1);
}

TEST_F(Tweens, DelaysLoopsAndYoyo) {
    float v = 0;
    auto tw = DOTween::To([&] { return v; }, [&](float x) { v = x; }, 1, 0.2f);
    int steps = 0;
    // The delay counts once, before the first loop: 0.2 s of waiting, 0.2 s up to 1 and 0.2 s back
    // to 0, six frames in all. The step callback fires at the end of each loop, hence 2.
    tw->SetEase(Ease::Linear)->SetDelay(0.2f)->SetLoops(2, LoopType::Yoyo)->OnStepComplete([&] { ++steps; });
    Frames(2); // the delay
    EXPECT_EQ(v, 0);
    Frames(2);
    EXPECT_NEAR(v, 1, 1e-5);
    Frames(2);
    EXPECT_NEAR(v, 0, 1e-5) << "yoyo comes back";
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(tw->IsComplete());
}

TEST_F(Tweens, SequencesRunInOrderWithIntervalsAndCallbacks) {
    auto t = Obj();
    std::vector<std::string> log;
    auto seq = DOTween::Sequence();
    seq->Append(ShortcutExtensions::DOLocalMoveX(t, 1, 0.2f)->SetEase(Ease::Linear));
    seq->AppendCallback([&] { log.push_back("middle"); });
    seq->AppendInterval(0.2f);
    seq->Append(ShortcutExtensions::DOLocalMoveY(t, 2, 0.2f)->SetEase(Ease::Linear));
    // Join starts together with the Y move before it instead of after it, so it adds no length:
    // 0.2 + 0.2 + 0.2 = 0.6 s. The callback takes no time.
    seq->Join(ShortcutExtensions::DOScaleUniform(t, 3, 0.2f));
    seq->OnComplete([&] { log.push_back("done"); });
    EXPECT_NEAR(seq->Duration(), 0.6f, 1e-5);
    Frames(2);
    EXPECT_NEAR(t->localPosition().x, 1, 1e-5);
    // At 0.2 s only the X move has run; the interval holds Y back until 0.4 s.
    EXPECT_EQ(t->localPosition().y, 0);
    Frames(4);
    EXPECT_NEAR(t->localPosition().y, 2, 1e-5);
    EXPECT_NEAR(t->localScale().x, 3, 1e-5);
    EXPECT_EQ(log, (std::vector<std::string>{"middle", "done"}));
}

TEST_F(Tweens, IdsAndTargetsKillAndPause) {
    auto a = Obj(), b = Obj();
    auto ta = ShortcutExtensions::DOLocalMoveX(a, 5, 1)->SetId("1000");
    auto tb = ShortcutExtensions::DOLocalMoveX(b, 5, 1)->SetId(1001);
    EXPECT_TRUE(DOTween::IsTweening(Ref<Object>(a)));
    // An id set as a number is found by its text as well. The result counts the tweens killed, and
    // the one with id "1000" must survive.
    EXPECT_EQ(DOTween::Kill("1001"), 1);
    EXPECT_FALSE(tb->IsActive());
    // Called on a target, this pauses the tweens of that target and returns how many there were.
    EXPECT_EQ(ShortcutExtensions::DOPause(a), 1);
    Frames(3);
    EXPECT_EQ(a->localPosition().x, 0) << "paused before its first update";
    EXPECT_EQ(DOTween::PausedTweens().size(), 1u);
    ShortcutExtensions::DOPlay(a);
    Frames(1);
    EXPECT_GT(a->localPosition().x, 0);
    EXPECT_TRUE(ta->IsPlaying());
}

TEST_F(Tweens, ATweenOfADestroyedObjectEndsQuietly) {
    auto o = SceneObject::Create("Doomed");
    bool called = false;
    auto tw = ShortcutExtensions::DOMove(o->transform(), {1, 1, 1}, 1);
    // Both callbacks set the same flag, so either one firing after the target's death fails the
    // test.
    tw->OnComplete([&] { called = true; })->OnKill([&] { called = true; });
    Frames(1);
    SceneObject::DestroyImmediate(o);
    // Twice the tween's 1 s, so it also passes the moment at which it would have completed.
    EXPECT_NO_THROW(Frames(20));
    EXPECT_FALSE(called);
    EXPECT_FALSE(tw->IsActive());
}

TEST_F(Tweens, CallbacksMayKillAndCreateTweens) {
    auto t = Obj();
    float v = 0;
    Ref<Tween> second;
    auto first = DOTween::To([&] { return v; }, [&](float x) { v = x; }, 1, 0.1f);
    first->OnUpdate([&] {
        // Kill this very tween and make another while the runner walks its list.
        first->Kill();
        second = ShortcutExtensions::DOLocalMoveX(t, 4, 0.1f);
        // Kills by target the tween made one line above, before it has had an update. Only the one
        // made next is left to bring X to 4.
        DOTween::Kill(Ref<Object>(t), false);
        second = ShortcutExtensions::DOLocalMoveX(t, 4, 0.1f);
    });
    EXPECT_NO_THROW(Frames(3));
    EXPECT_FALSE(first->IsActive());
    EXPECT_EQ(t->localPosition().x, 4);
}

TEST_F(Tweens, RewindRestartFlipAndGoto) {
    auto t = Obj();
    // Linear from 0 to 1 over 1 s, so X equals the tween's position in seconds and each check
    // below reads the time directly.
    auto tw = ShortcutExtensions::DOLocalMoveX(t, 1, 1)->SetEase(Ease::Linear)->SetAutoKill(false);
    Frames(5);
    EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-4);
    tw->Goto(0.8f);
    EXPECT_NEAR(t->localPosition().x, 0.8f, 1e-4);
    // Goto leaves the tween paused at the new position.
    EXPECT_FALSE(tw->IsPlaying());
    tw->Rewind();
    EXPECT_EQ(t->localPosition().x, 0);
    tw->Restart();
    Frames(2);
    EXPECT_NEAR(t->localPosition().x, 0.2f, 1e-4);
    // Flip reverses the direction and keeps the position: from 0.2, one frame leads back to 0.1.
    tw->Flip();
    Frames(1);
    EXPECT_NEAR(t->localPosition().x, 0.1f, 1e-4);
}

TEST_F(Tweens, RotationTurnsTheShortWayOrThroughTheAngles) {
    auto t = Obj();
    // This mode turns through the angles as given. By the short way, 360 would equal 0 and nothing
    // would move.
    ShortcutExtensions::DOLocalRotate(t, {0, 0, 360}, 0.2f, RotateMode::FastBeyond360)->SetEase(Ease::Linear);
    Frames(1);
    EXPECT_NEAR(t->localEulerAngles().z, 180, 0.1f) << "halfway through a full turn";
    Frames(2);
    auto u = Obj();
    // The default mode takes the short way: 270 is reached as -90, and half of that, -45, reads as
    // 315.
    ShortcutExtensions::DOLocalRotate(u, {0, 0, 270}, 0.2f)->SetEase(Ease::Linear);
    Frames(1);
    float z = u->localEulerAngles().z;
    EXPECT_NEAR(z, 315, 0.5f) << "the fast way to 270 is back through 315";
}
