// The tween facade: its ids, callbacks that run once, and the composite motions.
#include "anim_fixture.h"
#include "engine/ui/canvas.h"
#include "ui/anim/do_tween_utils.h"

using namespace Engine;

namespace {
// Runs the tween facade on the stepped clock and checks both end values and the moment callbacks
// run. Most cases start a tween, step a little past its length and then look, so a callback that
// ran twice or never would show. The id counter and its range are static and shared by all users,
// so the id case sets them itself and puts the range back.
struct Facade : AnimTest {};
} // namespace

TEST_F(Facade, IdsRunFrom1000To1999AndAgain) {
    DOTweenUtils::USED_COUNT = 1000;
    EXPECT_EQ(DOTweenUtils::GetTweenStringID(), "1000");
    DOTweenUtils::USED_COUNT = 1999;
    EXPECT_EQ(DOTweenUtils::GetTweenStringID(), "1999");
    EXPECT_EQ(DOTweenUtils::GetTweenStringID(), "1000");
    // The maximum is the length of the range, counted from 1000: with 10, the last id is 1009 and
    // the next is 1000 again.
    DOTweenUtils::TWEEN_ID_MAX_COUNT = 10;
    DOTweenUtils::USED_COUNT = 1009;
    EXPECT_EQ(DOTweenUtils::GetTweenStringID(), "1009");
    EXPECT_EQ(DOTweenUtils::GetTweenStringID(), "1000");
    DOTweenUtils::TWEEN_ID_MAX_COUNT = 1000;
}

TEST_F(Facade, DotweenToRisesToTheEndThenCompletesOnce) {
    std::vector<float> values;
    int done = 0;
    DOTweenUtils::DotweenTo(0, 10, 1, [&](float v) { values.push_back(v); }, [&] { ++done; });
    Wait(1.2f);
    ASSERT_FALSE(values.empty());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 10);
    EXPECT_EQ(done, 1);
}

TEST_F(Facade, AShockRunsDoneWhenTheReturnStarts) {
    auto t = Obj();
    // Starts at -1 so that a callback that never runs fails the check below.
    float doneAt = -1;
    DOTweenUtils::DOShock(t->sceneObject(), 20, 0.1f, [&] { doneAt = Time::time(); });
    Wait(0.25f);
    EXPECT_NEAR(doneAt, 0.2f, 0.02f) << "at 2 x time";
    EXPECT_GT(std::fabs(t->localEulerAngles().z), 0.01f) << "still turning back to 0";
    EXPECT_THROW(DOTweenUtils::DOShock(nullptr, 1, 1), Error);
}

TEST_F(Facade, ASecondSliderTweenKillsTheFirstUncompleted) {
    auto root = SceneObject::Create("Slider");
    auto s = root->AddComponent<Slider>();
    bool first = false, second = false;
    DOTweenUtils::DOSlider(s, 1, 0.1f, 1, false, [&] { first = true; });
    // Both tweens start in the same frame and last equally long, so a surviving first one would
    // also have finished within the wait.
    DOTweenUtils::DOSlider(s, 0.5f, 0.1f, 1, false, [&] { second = true; });
    Wait(0.2f);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_NEAR(s->value(), 0.5f, 1e-5);
}

TEST_F(Facade, ImageFadesEndAtOneOrBack) {
    auto img = SceneObject::Create("Image")->AddComponent<Image>();
    img->color({1, 1, 1, 0.2f});
    DOTweenUtils::DOImageFade(img, 0.1f);
    Wait(0.15f);
    EXPECT_FLOAT_EQ(img->color().a, 1);
    // The first fade left alpha at 1, so the start value is set again. Two runs of 0.1 s go up and
    // back, hence the longer wait.
    img->color({1, 1, 1, 0.2f});
    DOTweenUtils::DOImageFade(img, 0.1f, 2);
    Wait(0.25f);
    EXPECT_NEAR(img->color().a, 0.2f, 1e-5);
}

TEST_F(Facade, OpenTweenModesAndBezier) {
    struct Case {
        int mode;
        Vector3 start;
        // Mode 7 stands for an unknown mode: the object stays at {5, 5, 5} and the callback never
        // runs.
        bool finishes;
    } cases[] = {{0, {0, 0, 0}, true},       {1, {0, 2272, 0}, true},   {2, {0, -2272, 0}, true},
                 {3, {-640, 1136, 0}, true}, {4, {640, 1136, 0}, true}, {7, {5, 5, 5}, false}};
    for (const Case& c : cases) {
        auto t = Obj();
        t->localPosition({5, 5, 5});
        t->localScale({0.5f, 0.5f, 0.5f});
        bool finished = false;
        DOTweenUtils::OpenTween(t, c.mode, [&] { finished = true; });
        // Checked before any frame is stepped, so OpenTween itself must move the object to its
        // start. Mode 0 animates the scale, so its start column is not compared.
        if (c.mode != 0) EXPECT_EQ(t->localPosition(), c.start) << c.mode;
        Wait(0.2f);
        EXPECT_EQ(finished, c.finishes) << c.mode;
        if (c.mode == 0) EXPECT_EQ(t->localScale(), Vector3::one());
        if (c.mode == 1 || c.mode == 2) EXPECT_EQ(t->localPosition().y, 0) << c.mode;
        if (c.mode == 3 || c.mode == 4) EXPECT_EQ(t->localPosition(), Vector3(0, 1136, 0)) << c.mode;
    }
    // At 0.5 the weights are 0.25, 0.5 and 0.25, so x = 0.5 * 1 + 0.25 * 2 = 1 and y = 0.5 * 1 =
    // 0.5.
    EXPECT_EQ(DOTweenUtils::GetBezierPos(0.5f, {0, 0, 0}, {1, 1, 0}, {2, 0, 0}), Vector3(1, 0.5f, 0));
}

TEST_F(Facade, ControlByTargetAndCounts) {
    auto t = Obj();
    DOTweenUtils::DOLocalMove(t, {1, 0, 0}, 1);
    Wait(0.1f);
    EXPECT_TRUE(DOTweenUtils::IsTweening(t));
    DOTweenUtils::DOPause(t);
    EXPECT_EQ(DOTweenUtils::GetPauseTweens().size(), 1u);
    EXPECT_EQ(DOTweenUtils::GetPlayingTween(), 0);
    DOTweenUtils::DOGoto(t, 0.5f, false);
    EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-5) << "DOLocalMove is linear";
    DOTweenUtils::DOKill(t);
    EXPECT_FALSE(DOTweenUtils::IsTweening(t));
}
