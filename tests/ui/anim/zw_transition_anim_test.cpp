// ZWTransitionAnim's runs on a phone-sized screen: the order of its callbacks, its screen
// positions, and that a run ends (and uncovers the screen) when its targets go, also with more
// targets than circles.
#include "ui/anim/zw_transition_anim.h"

#include "engine/ui/ui_fixture.h"

using namespace UiTesting;
using Yarlo::ZWTransitionAnim;

namespace {

class Transition : public UiFixture {
protected:
    Ref<Canvas> canvas;
    void SetUp() override {
        UiFixture::SetUp();
        canvas = MakeCanvas();
    }
    Ref<ZWTransitionAnim> Make() {
        auto rt = UI::CreateObject("Wipe", canvas->transform());
        auto t = rt->sceneObject()->AddComponent<ZWTransitionAnim>();
        for (int i = 0; i < 2; ++i) {
            auto bg = UI::CreateObject(i ? "bg2" : "bg", rt);
            bg->anchorMin({0, 0});
            bg->anchorMax({1, 1});
            bg->sizeDelta({});
            (i ? t->bg2 : t->bg) = bg->sceneObject()->AddComponent<RawImage>();
        }
        rt->anchorMin({0, 0});
        rt->anchorMax({1, 1});
        rt->sizeDelta({});
        return t;
    }
    Ref<SceneObject> Dot(Vector2 at) {
        return MakeImage(canvas->transform(), at, {40, 40}, Color::white())->sceneObject();
    }
};

} // namespace

TEST_F(Transition, AWipeClosesOnOneElementWaitsAndOpensOnAnother) {
    auto a = Dot({135, 240}), b = Dot({405, 720});
    Frames(1);
    EXPECT_EQ(ZWTransitionAnim::GetUIScreenPosition(a), Vector2(0.25f, 0.25f));
    auto t = Make();
    auto wipe = t->sceneObject();
    std::vector<std::string> order;
    t->TransitionIn(
        a, b, 0.5f, [&](Ref<ZWTransitionAnim>) { order.push_back("closed"); },
        [&](Ref<ZWTransitionAnim> s) { order.push_back(s ? "open" : "gone"); }, 1.0f);
    EXPECT_NE(t->circleMaterial(), Graphic::defaultGraphicMaterial());
    EXPECT_EQ(t->circleMaterial()->GetFloat("_CenterX"), 0.25f);
    EXPECT_EQ(t->circleMaterial()->GetFloat("_ScreenWidth"), 540);
    Frames(16);
    EXPECT_EQ(order, std::vector<std::string>{"closed"});
    EXPECT_NEAR(t->circleMaterial()->GetFloat("_Factor"), ZWTransitionAnim::SHOW, 1e-6f);
    Frames(28);
    EXPECT_NEAR(t->circleMaterial()->GetFloat("_Factor"), ZWTransitionAnim::SHOW, 1e-6f)
        << "covered while it waits";
    Frames(8);
    EXPECT_EQ(t->circleMaterial()->GetFloat("_CenterX"), 0.75f);
    EXPECT_GT(t->circleMaterial()->GetFloat("_Factor"), 0.5f);
    Frames(10);
    EXPECT_EQ(order, (std::vector<std::string>{"closed", "open"}));
    EXPECT_FALSE(wipe) << "the run destroyed its object";

    // A second instance has materials of its own.
    auto u = Make(), v = Make();
    u->TransitionOut({0.1f, 0.1f}, 0.5f);
    v->TransitionOut({0.9f, 0.9f}, 0.5f);
    EXPECT_NE(u->circleMaterial(), v->circleMaterial());
    EXPECT_EQ(u->circleMaterial()->GetFloat("_CenterX"), 0.1f);
}

TEST_F(Transition, AFocusFollowsItsTargetAndEndsWhenItGoes) {
    auto a = Dot({100, 100});
    Frames(1);
    auto t = Make();
    auto wipe = t->sceneObject();
    int closed = 0, gone = 0;
    t->TransitionInAndMove(
        a, 0.3f, 0.05f, 0.8f, [&](Ref<ZWTransitionAnim>) { ++closed; },
        [&](Ref<ZWTransitionAnim>) { ++gone; });
    Frames(12);
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(t->following());
    Cast<RectTransform>(a->transform())->anchoredPosition({270, 480});
    Frames(1);
    EXPECT_EQ(t->circleMaterial()->GetFloat("_CenterX"), 0.5f);
    EXPECT_EQ(t->circleMaterial()->GetFloat("_CenterY"), 0.5f);
    SceneObject::Destroy(a);
    Frames(2);
    EXPECT_EQ(gone, 1);
    EXPECT_FALSE(wipe);

    // A target destroyed while the circle closes: the run ends, the first callback still runs.
    auto b = Dot({50, 50});
    auto u = Make();
    auto wipe2 = u->sceneObject();
    closed = gone = 0;
    u->TransitionInAndMove(
        b, 0.3f, 0.05f, 1, [&](Ref<ZWTransitionAnim>) { ++closed; }, [&](Ref<ZWTransitionAnim>) { ++gone; });
    SceneObject::Destroy(b);
    Frames(12);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(gone, 0);
    EXPECT_FALSE(wipe2);
}

// Targets beyond the five circles were followed without ever being checked: the run never
// ended and the screen stayed covered. Only targets with a circle take part.
TEST_F(Transition, SeveralCirclesEndWhenEveryCircledTargetHasGoneEvenWithMoreTargetsThanCircles) {
    std::vector<Ref<SceneObject>> dots;
    for (int i = 0; i < 6; ++i) dots.push_back(Dot({60.0f + 80 * static_cast<float>(i), 300}));
    Frames(1);
    auto t = Make();
    auto wipe = t->sceneObject();
    std::vector<Ref<SceneObject>> closedOn;
    std::vector<int> gone;
    t->TransitionInAndMove_Array(
        dots, 0.3f, 0.04f, 1, [&](Ref<SceneObject> g) { closedOn.push_back(g); },
        [&](std::int32_t i) { gone.push_back(i); });
    auto xs = t->circlesMaterial()->GetFloatArray("_CenterX");
    ASSERT_EQ(xs.size(), 5u);
    EXPECT_NEAR(xs[0], 60.0f / 540, 1e-6f) << "the first element has the first circle";
    EXPECT_NEAR(xs[4], 380.0f / 540, 1e-6f);
    Frames(12);
    ASSERT_EQ(closedOn.size(), 5u);
    EXPECT_EQ(closedOn[0], dots[0]);
    for (int i = 4; i >= 0; --i) {
        SceneObject::Destroy(dots[static_cast<std::size_t>(i)]);
        Frames(2);
    }
    EXPECT_EQ(gone, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_FALSE(wipe) << "the screen is uncovered";
    EXPECT_TRUE(dots[5]);

    // Nothing to follow: the run ends when closed.
    auto u = Make();
    auto wipe2 = u->sceneObject();
    u->TransitionInAndMove_Array({}, 0.2f, 0.04f);
    Frames(8);
    EXPECT_FALSE(wipe2);
}

TEST_F(Transition, MissingBackgroundsAndRunsDestroyedFromOutsideOrByTheirCallbacks) {
    auto a = Dot({100, 100}), b = Dot({300, 300});
    Frames(1);
    // No backgrounds: an error for the caller, nothing covered.
    auto bare =
        UI::CreateObject("Bare", canvas->transform())->sceneObject()->AddComponent<ZWTransitionAnim>();
    EXPECT_THROW(bare->TransitionIn(a, b, 0.2f), NullError);
    // A missing target: the error comes before any tween.
    auto t = Make();
    EXPECT_THROW(t->TransitionIn(a, nullptr, 0.2f), NullError);
    EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
    // Destroyed while closing: nothing runs afterwards.
    int calls = 0;
    t->TransitionIn(a, b, 0.2f, [&](Ref<ZWTransitionAnim>) { ++calls; });
    SceneObject::Destroy(t->sceneObject());
    Frames(20);
    EXPECT_EQ(calls, 0);
    // A callback that destroys its own run.
    auto u = Make();
    auto wipe = u->sceneObject();
    u->TransitionInAndMove(a, 0.2f, 0.05f, 1, [&](Ref<ZWTransitionAnim> s) {
        ++calls;
        SceneObject::Destroy(s->sceneObject());
    });
    Frames(20);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(wipe);
}
