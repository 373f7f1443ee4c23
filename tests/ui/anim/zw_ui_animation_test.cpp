// ZWUIAnimation on the stepped clock: the edge cases of its kinds, restoring, and that it kills
// only its own tweens when an id has come round again.
#include "ui/anim/zw_ui_animation.h"

#include "anim_fixture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "ui/anim/do_tween_utils.h"
#include "ui/widgets/zw_image.h"

#include <cmath>

using namespace Engine;
using Yarlo::ZWUIAnimation;
using K = ZWUIAnimation::AnimationTypeWithCode;

namespace {

struct UIAnim : AnimTest {
    Ref<ZWUIAnimation> Make(Vector2 size = {100, 40}, const char* name = "E") {
        auto rt = UI::CreateObject(name);
        rt->sizeDelta(size);
        return rt->sceneObject()->AddComponent<ZWUIAnimation>();
    }
};

} // namespace

TEST_F(UIAnim, EntrancesExitsAndPopsEndWhereTheirRulesSay) {
    // PopOut shrinks to nothing and calls back once, after the duration.
    auto a = Make();
    int done = 0;
    a->Play(K::PopOut, [&] { ++done; });
    Wait(0.45f);
    EXPECT_EQ(done, 0);
    Wait(0.1f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(a->transform()->localScale(), Vector3{});
    Wait(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(a->RunningTweens(), 0u) << "a completed tween unregisters";

    // PopIn from 0 to the saved scale, twice.
    auto b = Make();
    b->transform()->localScale({0.8f, 0.8f, 0.8f});
    auto c = UI::CreateObject("C");
    c->localScale({0.8f, 0.8f, 0.8f});
    b = c->sceneObject()->AddComponent<ZWUIAnimation>();
    for (int round = 0; round < 2; ++round) {
        b->Play(K::PopIn);
        EXPECT_EQ(b->transform()->localScale(), Vector3{});
        Wait(0.25f);
        EXPECT_GT(b->transform()->localScale().x, 0.1f);
        Wait(0.35f);
        EXPECT_NEAR(b->transform()->localScale().x, 0.8f, 1e-5f);
    }

    // Without the screen edge, LeftIn travels exactly the element's width, from where the
    // element was when created (a later move is undone by the restore), and arrives.
    auto l = Make({120, 40});
    l->transform()->localPosition({10, 5, 0});
    l->Play(K::LeftIn);
    EXPECT_NEAR(l->transform()->localPosition().x, -120, 1e-4f);
    Wait(0.6f);
    EXPECT_NEAR(l->transform()->localPosition().x, 0, 1e-4f);

    // A delayed FadeIn waits at alpha 0; FadeOut starts at once.
    auto f = Make();
    f->Delay = 0.3f;
    f->Play(K::FadeIn);
    auto group = f->GetComponent<CanvasGroup>();
    ASSERT_TRUE(group);
    Wait(0.25f);
    EXPECT_EQ(group->alpha(), 0);
    Wait(0.2f);
    EXPECT_GT(group->alpha(), 0);
    f->Play(K::FadeOut);
    EXPECT_EQ(group->alpha(), 1);
    Wait(0.1f);
    EXPECT_LT(group->alpha(), 1);

    // A number outside the kinds restores and plays nothing.
    auto n = Make();
    n->transform()->localScale({2, 2, 2});
    int called = 0;
    n->Play(static_cast<K>(99), [&] { ++called; });
    EXPECT_EQ(n->transform()->localScale(), Vector3(1, 1, 1));
    EXPECT_EQ(n->RunningTweens(), 0u);
    Wait(1);
    EXPECT_EQ(called, 0);

    // Out of the screen without the UI root: an error after restoring, and no tween.
    auto o = Make();
    o->IsOutOfScreen = true;
    o->transform()->localScale({3, 3, 3});
    EXPECT_THROW(o->Play(K::RightOut), NullError);
    EXPECT_EQ(o->transform()->localScale(), Vector3(1, 1, 1));
    EXPECT_EQ(o->RunningTweens(), 0u);
}

TEST_F(UIAnim, OutOfTheScreenAnEntranceStartsBeyondTheEdge) {
    auto root = UI::CreateObject("Root");
    root->sizeDelta({1080, 1920});
    ZWUIAnimation::InitUIRoot(root, {1080, 1920, 0});
    auto rt = UI::CreateObject("E", root);
    rt->sizeDelta({100, 40});
    rt->anchoredPosition({200, 0});
    auto a = rt->sceneObject()->AddComponent<ZWUIAnimation>();
    a->IsOutOfScreen = true;
    a->Play(K::LeftIn);
    // d = from (-540, 0) to the element's left edge (150, 0): 690; then its width again.
    EXPECT_NEAR(rt->localPosition().x, 200 - 690 - 100, 1e-3f);
    EXPECT_LE(rt->localPosition().x + 50, -540) << "wholly beyond the left edge";
    ZWUIAnimation::InitUIRoot(nullptr, {});
}

TEST_F(UIAnim, IdleAndLoopsStopOnRevertAndADisabledElementIsRestoredWithoutTweens) {
    auto a = Make();
    a->TargetValue = {1.2f, 10, 0};
    a->Play(K::Idle);
    EXPECT_EQ(a->RunningTweens(), 2u) << "the movement and the scale pulse";
    Wait(0.2f);
    EXPECT_LT(a->transform()->localPosition().y, 0);
    EXPECT_GT(a->transform()->localScale().y, 1);
    a->RevertPropertys();
    EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
    Wait(0.2f);
    EXPECT_EQ(a->transform()->localPosition(), Vector3{});
    EXPECT_EQ(a->transform()->localScale(), Vector3(1, 1, 1));

    // Jump without IsLoop jumps once; Shake loops whatever IsLoop says.
    a->IsLoop = false;
    int landed = 0;
    a->Play(K::Jump, [&] { ++landed; });
    Wait(0.25f);
    EXPECT_NEAR(a->transform()->localPosition().y, 20, 0.5f);
    Wait(0.5f);
    EXPECT_EQ(landed, 1);
    EXPECT_NEAR(a->transform()->localPosition().y, 0, 1e-4f);
    a->Play(K::Shake);
    Wait(3);
    EXPECT_EQ(a->RunningTweens(), 1u);

    // Disabling restores and leaves no tween; enabling auto-plays the chosen kind again.
    a->ChoseAnimationType = ZWUIAnimation::AnimationType::上下浮动;
    a->Play(K::Idle2);
    Wait(0.1f);
    a->sceneObject()->SetActive(false);
    EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
    EXPECT_EQ(a->RunningTweens(), 0u);
    EXPECT_EQ(Cast<RectTransform>(a->transform())->sizeDelta(), Vector2(100, 40));
    a->sceneObject()->SetActive(true);
    EXPECT_EQ(a->RunningTweens(), 1u);
    EXPECT_NEAR(a->transform()->localPosition().y, -20, 1e-4f) << "Floating starts 20 below";
}

// An id comes back after 1000 others: a component that kills by id would end the tween of
// whoever holds that id now.
TEST_F(UIAnim, AComponentKillsOnlyItsOwnTweensWhenIdsComeRound) {
    auto a = Make({100, 40}, "A");
    auto b = Make({100, 40}, "B");
    const std::int32_t id = DOTweenUtils::USED_COUNT;
    a->Play(K::Floating);
    DOTweenUtils::USED_COUNT = id; // a thousand ids later
    b->Play(K::BreathScale);
    ASSERT_EQ(DOTween::TweensById(std::to_string(id)).size(), 2u);
    b->RevertPropertys();
    Wait(0.5f);
    EXPECT_EQ(a->RunningTweens(), 1u);
    EXPECT_NE(a->transform()->localPosition().y, -20) << "A still floats";
    EXPECT_EQ(DOTween::TotalActiveTweens(), 1);
    b->Play(K::PopOut);
    Wait(0.6f);
    EXPECT_EQ(DOTween::TotalActiveTweens(), 1) << "B's completion left A's tween alone";
}

TEST_F(UIAnim, ElementsDestroyedMidRunOrByTheirOwnCallbackEndQuietly) {
    auto a = Make({100, 40}, "A");
    a->Play(K::Floating);
    auto b = Make({100, 40}, "B");
    b->Play(K::PopOut, [b] { SceneObject::Destroy(b->sceneObject()); });
    auto c = Make({0, 0}, "Zero"); // no size at all: the slides travel nothing, never NaN
    c->Play(K::DownIn);
    EXPECT_TRUE(std::isfinite(c->transform()->position().y));
    Wait(0.1f);
    SceneObject::Destroy(a->sceneObject());
    Wait(1);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
}

TEST_F(UIAnim, WithCanClickAfterAnimTheImageTakesClicksOnlyOnceTheEntranceEnds) {
    std::vector<std::string> errors;
    Callback<void(const std::string&, const std::string&, LogLevel)> listen =
        [&](const std::string& text, const std::string&, LogLevel level) {
            if (level == LogLevel::Error) errors.push_back(text);
        };
    Log::Notice().Add(listen);

    // Set up inactive, as a template would be, then enabled: the entrance plays at once.
    auto rt = UI::CreateObject("Button");
    rt->sizeDelta({100, 40});
    rt->sceneObject()->SetActive(false);
    auto image = rt->sceneObject()->AddComponent<ZWImage>();
    auto a = rt->sceneObject()->AddComponent<ZWUIAnimation>();
    a->ChoseAnimationType = ZWUIAnimation::AnimationType::缩放进入;
    a->CanClickAfterAnim = true;
    rt->sceneObject()->SetActive(true);
    EXPECT_FALSE(image->raycastTarget());
    Wait(0.6f);
    EXPECT_TRUE(image->raycastTarget()) << "clicks come back when the entrance ends";

    // Play by code leaves the clicks alone; without a ZWImage both steps log and the play goes on.
    image->raycastTarget(false);
    a->Play(K::PopIn);
    Wait(0.6f);
    EXPECT_FALSE(image->raycastTarget());
    auto bare = UI::CreateObject("Bare");
    bare->sceneObject()->SetActive(false);
    auto b = bare->sceneObject()->AddComponent<ZWUIAnimation>();
    b->ChoseAnimationType = ZWUIAnimation::AnimationType::缩放进入;
    b->CanClickAfterAnim = true;
    bare->sceneObject()->SetActive(true);
    Wait(0.6f);
    EXPECT_NEAR(bare->localScale().x, 1, 1e-5f);
    Log::Notice().Remove(listen);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "动画播放结束后才能点击功能出错: OnEnable时找不到ZWImage");
    EXPECT_EQ(errors[1], "动画播放结束后才能点击功能出错: PlayAnimation函数onComplete后找不到ZWImage");
}
