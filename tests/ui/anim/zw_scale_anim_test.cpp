// The pop: its lengths, its except objects (also across a second play), and the fades.
#include "anim_fixture.h"
#include "engine/ui/canvas.h"
#include "ui/anim/do_tween_utils.h"
#include "ui/anim/zw_scale_anim.h"

using namespace Engine;
using Yarlo::ZWScaleAnim;

namespace {
// Plays the scale pop and the panel fades on the stepped clock. A pop begins on the first frame
// after its object becomes active, so tests that change its settings beforehand keep the object
// inactive until they are done. Later waits are measured against the length of the animation, to
// look just before or just after its end.
struct Pop : AnimTest {};
} // namespace

TEST_F(Pop, Frame1TakesItsTimeScaledAndEndsAtOne) {
    for (float k : {1.0f, 2.0f}) {
        auto o = SceneObject::Create("Window");
        auto pop = o->AddComponent<ZWScaleAnim>();
        pop->TimeScale = k;
        Wait(0.01f); // the first frame starts it
        EXPECT_NEAR(o->transform()->localScale().x, 0.6f, 0.05f);
        // For k = 1 this makes 50 steps, 0.51 s in all and short of 0.528; the next five steps
        // pass the end. For k = 2 it reaches 1.04 s of 1.056.
        Wait(0.528f * k - 0.03f);
        EXPECT_NE(o->transform()->localScale().x, 1.0f) << "still popping";
        Wait(0.05f);
        EXPECT_EQ(o->transform()->localScale(), Vector3::one()) << k;
    }
}

TEST_F(Pop, Frame4UsesScaleTime) {
    auto o = SceneObject::Create("Window");
    o->SetActive(false);
    auto pop = o->AddComponent<ZWScaleAnim>();
    pop->ChoseAnimationType = ZWScaleAnim::AnimationType::弹窗动画4;
    pop->EndScale = 1;
    o->SetActive(true);
    Wait(0.01f);
    EXPECT_FLOAT_EQ(pop->ScaleTime, 0.1f);
    Wait(0.12f);
    EXPECT_EQ(o->transform()->localScale(), Vector3::one());
}

TEST_F(Pop, ExceptObjectsHideAndComeBackAsTheyWere) {
    auto o = SceneObject::Create("Window");
    o->SetActive(false);
    auto on = SceneObject::Create("On"), off = SceneObject::Create("Off");
    off->SetActive(false);
    auto pop = o->AddComponent<ZWScaleAnim>();
    // One object starts active and one inactive, so switching everything on at the end would be
    // caught by the second.
    pop->exceptGos = {on, off};
    o->SetActive(true);
    Wait(0.02f);
    EXPECT_FALSE(on->activeSelf());
    // A second play while they are hidden: they still come back as they were before the first.
    pop->Play(ZWScaleAnim::AnimationTypeWithCode::Frame3);
    Wait(0.7f);
    EXPECT_TRUE(on->activeSelf());
    EXPECT_FALSE(off->activeSelf());
    pop->Play(static_cast<ZWScaleAnim::AnimationTypeWithCode>(9));
    Wait(0.7f);
    EXPECT_FALSE(on->activeSelf()) << "an unknown kind only hides them";
}

TEST_F(Pop, DestroyingKillsOnlyItsOwnTweens) {
    auto o = SceneObject::Create("Window");
    auto pop = o->AddComponent<ZWScaleAnim>();
    Wait(0.01f);
    // Another tween that happens to carry the same id as the pop's.
    std::string id = DOTweenUtils::GetTweenStringID();
    auto other = Obj("Other");
    auto tw = ShortcutExtensions::DOLocalMoveX(other, 1, 1)->SetId(id);
    // The second pop can now draw the id that tw already carries. Destroying it must therefore end
    // its tweens by some other means than that id, or tw would die too.
    DOTweenUtils::USED_COUNT = std::stoi(id); // hand the same id out again
    auto o2 = SceneObject::Create("Window2");
    o2->AddComponent<ZWScaleAnim>();
    Wait(0.01f);
    SceneObject::DestroyImmediate(o2);
    EXPECT_TRUE(tw->IsActive()) << "the other tween with that id lives on";
}

TEST_F(Pop, FadesCompleteTheRunningOneAndRunOnRealTime) {
    auto o = SceneObject::Create("Panel");
    int outDone = 0, inDone = 0;
    ZWAnimFade::ShowFadeOut(o, [&] { ++outDone; }, 1);
    Wait(0.1f);
    ZWAnimFade::ShowFadeIn(o, [&] { ++inDone; }, 0.1f);
    EXPECT_EQ(outDone, 1) << "the fade-out completes at once";
    auto group = o->GetComponent<CanvasGroup>();
    // The fade-out jumped to its end, so the fade-in starts near 0; had it merely been stopped
    // after a tenth of its time, alpha would still be high.
    EXPECT_LT(group->alpha(), 0.2f);
    Time::timeScale(0);
    // Wait counts frames, so it returns even though game time stands still.
    Wait(0.15f);
    Time::timeScale(1);
    EXPECT_EQ(group->alpha(), 1) << "fades run while the time scale is 0";
    EXPECT_EQ(inDone, 1);
    // With no length the alpha is set within the call, which is why no frame is stepped before the
    // checks.
    ZWAnimFade::ShowFadeOut(o, [&] { ++outDone; }, 0);
    EXPECT_EQ(group->alpha(), 0);
    EXPECT_EQ(outDone, 1) << "a zero-length fade runs no callback";
}
