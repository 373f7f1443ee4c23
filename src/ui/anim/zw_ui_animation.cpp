/*
 * Plays one numbered animation at a time on the component's transform. Play and PlayAnimation lead
 * to Run, which puts the transform back to the state recorded in OnCreate, has Build set the start
 * pose and make the tween, and adds the completion step. Running tweens are held in
 * _dictCurrentTweens under a string id that also tags the tween; this registry is how a revert or
 * OnDestroy finds what to kill. Moves that go off the screen need InitUIRoot to have run first.
 */
#include "ui/anim/zw_ui_animation.h"

#include "engine/assets/template.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/tween/shortcuts.h"
#include "engine/ui/canvas.h"
#include "ui/anim/do_tween_utils.h"
#include "ui/widgets/zw_image.h"

#include <cmath>
#include <memory>

using namespace Engine;
using X = ShortcutExtensions;

namespace Yarlo {

namespace {

// The order carries meaning: Build tests the range from PopIn to Idle2, and Entrance and Exit
// subtract LeftIn or LeftOut to get a side from 0 to 3.
enum Kind {
    PopIn = 1,
    FadeIn,
    LeftIn,
    RightIn,
    TopIn,
    DownIn,
    PopOut,
    FadeOut,
    LeftOut,
    RightOut,
    TopOut,
    DownOut,
    Shake,
    Jump,
    BreathScale,
    Floating,
    FloatingLeftRight,
    FloatingRightLeft,
    Move,
    Rotate,
    Flash,
    Idle,
    Idle2
};

// The template's list numbers the loops after the six entrances; the code list has the six
// exits in between.
int CodeOf(ZWUIAnimation::AnimationType t) {
    int n = static_cast<int>(t);
    if (n >= 1 && n <= 6) return n;
    // Skips the six exits: 7 becomes 13 (Shake) and 17 becomes 23 (Idle2). Anything outside gives
    // -1, which Build answers with no tween.
    if (n >= 7 && n <= 17) return n + 6;
    return -1;
}

Vector3 Uniform(float f) {
    return {f, f, f};
}

// A revert does not restore the alpha, so each fade sets its own starting value here, adding the
// group when the object has none.
Ref<CanvasGroup> GroupOf(SceneObject& o, float alpha) {
    Ref<CanvasGroup> g = o.GetComponent<CanvasGroup>();
    if (!g) g = o.AddComponent<CanvasGroup>();
    g->alpha(alpha);
    g->blocksRaycasts(true);
    g->interactable(true);
    return g;
}

} // namespace

void ZWUIAnimation::InitUIRoot(Ref<Transform> panel, Vector3 size) {
    defaultPanel = std::move(panel);
    defaultCanvasSize = size;
}

void ZWUIAnimation::OnCreate() {
    Ref<Transform> t = transform();
    _originalScale = t->localScale();
    _originalLocalPos = t->localPosition();
    _globalPos = t->position();
    _rectTrans = Ref<RectTransform>(dynamic_cast<RectTransform*>(t.Get()));
    if (_rectTrans) _originalSizeDelta = _rectTrans->sizeDelta();
}

void ZWUIAnimation::OnEnable() {
    // A tween still registered from before the disable goes on, rather than being started over.
    if (IsAutoPlay && _dictCurrentTweens.empty()) PlayAnimation();
    if (CanClickAfterAnim) TakeClicks(false, "动画播放结束后才能点击功能出错: OnEnable时找不到ZWImage");
}

void ZWUIAnimation::TakeClicks(bool on, const char* whenMissing) {
    if (auto image = GetComponent<ZWImage>())
        image->raycastTarget(on);
    else
        Log::Error(whenMissing);
}

void ZWUIAnimation::OnDisable() {
    if (AutoKillOnDisable) RevertPropertys();
}

void ZWUIAnimation::OnDestroy() {
    KillRegistered();
}

void ZWUIAnimation::Play(AnimationTypeWithCode kind, Callback<void()> callBack) {
    Run(static_cast<int>(kind), std::move(callBack));
}

void ZWUIAnimation::PlayAnimation() {
    Run(CodeOf(ChoseAnimationType), nullptr, true);
}

void ZWUIAnimation::RevertPropertys() {
    // Tweens go first, or a live one would write over the restored values on its next update.
    KillRegistered();
    Ref<Transform> t = transform();
    if (isRevertToWorldPos)
        t->position(_globalPos);
    else
        t->localPosition(_originalLocalPos);
    t->localScale(_originalScale);
    if (_rectTrans) _rectTrans->sizeDelta(_originalSizeDelta);
    t->localRotation(Quaternion::identity());
}

void ZWUIAnimation::Run(int kind, Callback<void()> callBack, bool releaseClicks) {
    // Each run starts from the recorded state, so breaking off a move half way does not shift the
    // next one's resting position.
    RevertPropertys();
    KillRegistered();
    Ref<Tween> extra;
    Ref<Tween> played = Build(kind, extra);
    if (!played) return;
    if (IgnoreTimeScale) {
        played->SetUpdate(true);
        if (extra) extra->SetUpdate(true);
    }
    if (extra) Register(extra);
    std::string id = Register(played);
    Ref<ZWUIAnimation> self(this);
    // Shared storage lets the completion step move the callback out, so it runs at most once and
    // what it captured is released.
    auto held = std::make_shared<Callback<void()>>(std::move(callBack));
    played->OnComplete([self, id, held, releaseClicks] {
        if (!self) return;
        if (releaseClicks && self->CanClickAfterAnim)
            self->TakeClicks(true,
                             "动画播放结束后才能点击功能出错: PlayAnimation函数onComplete后找不到ZWImage");
        // Unregistered before the callback, which may start another animation or destroy the
        // object; self is not touched after it.
        self->Unregister(id);
        Callback<void()> f = std::move(*held);
        *held = nullptr;
        if (f) f();
    });
}

std::string ZWUIAnimation::Register(const Ref<Tween>& t) {
    std::string id = DOTweenUtils::GetTweenStringID();
    t->SetId(id);
    _dictCurrentTweens[id] = t;
    return id;
}

// By handle only: the same id may tag another component's tween by now.
void ZWUIAnimation::Unregister(const std::string& id) {
    if (id.empty()) return;
    auto it = _dictCurrentTweens.find(id);
    if (it == _dictCurrentTweens.end()) return;
    Ref<Tween> t = it->second;
    _dictCurrentTweens.erase(it);
    if (t && t->id() == id) {
        t->Kill(false);
        t->SetId(std::string());
    }
}

void ZWUIAnimation::KillRegistered() {
    // The map is emptied before anything is killed, so code triggered by a kill cannot change the
    // map being walked.
    auto all = std::move(_dictCurrentTweens);
    _dictCurrentTweens.clear();
    for (auto& [id, t] : all) {
        if (t && t->id() == id) {
            t->Kill(false);
            t->SetId(std::string());
        }
    }
}

Ref<Tween> ZWUIAnimation::Eased(Ref<Tween> t) const {
    if (IsUseDoTweenEase)
        t->SetEaseNumber(DoTweenEase);
    else
        t->SetEase(Curve);
    return t;
}

// Takes the tween already eased, so the curve covers the motion and not the wait. With a delay the
// caller gets the outer sequence, and it is that which carries the id, the time-scale setting and
// the completion step.
Ref<Tween> ZWUIAnimation::Delayed(Ref<Tween> t) const {
    if (!(Delay > 0)) return t;
    auto seq = DOTween::Sequence();
    seq->AppendInterval(Delay);
    seq->Append(std::move(t));
    return seq;
}

void ZWUIAnimation::MakeEffect() {
    if (!Effect || _currentEff) return;
    _currentEff = Template::Clone(Effect, transform());
    Ref<Transform> e = _currentEff->transform();
    e->localPosition({});
    e->localRotation(Quaternion::identity());
    e->localScale({1, 1, 1});
    e->SetAsFirstSibling();
}

Vector2 ZWUIAnimation::BoundsSize() const {
    Bounds b = RectTransformUtility::CalculateRelativeRectTransformBounds(transform());
    return {b.size().x, b.size().y};
}

// Distance from the element's own side to the middle of the matching screen edge. With a width of
// 1920 and an element 200 wide centred at (-500, 0), the left side is at -600 and the edge at
// -960, giving 360. At a height of 270 the slant makes it 450.
float ZWUIAnimation::EdgeDistance(int side, Vector2 size) const {
    if (!IsOutOfScreen) return 0;
    if (!defaultPanel) throw NullError("ZWUIAnimation: InitUIRoot has not been given the UI root");
    const float W = defaultCanvasSize.x, H = defaultCanvasSize.y;
    const Vector3 edges[4] = {{-W / 2, 0, 0}, {W / 2, 0, 0}, {0, H / 2, 0}, {0, -H / 2, 0}};
    const Vector3 offsets[4] = {
        {-size.x / 2, 0, 0}, {size.x / 2, 0, 0}, {0, size.y / 2, 0}, {0, -size.y / 2, 0}};
    Vector3 own = defaultPanel->InverseTransformPoint(transform()->position()) + offsets[side];
    return (edges[side] - own).magnitude();
}

Ref<Tween> ZWUIAnimation::Entrance(int kind) {
    Ref<Transform> t = transform();
    const Vector2 size = BoundsSize();
    const int side = kind - LeftIn; // left, right, top, bottom
    const float d = EdgeDistance(side, size);
    Vector3 v;
    switch (kind) {
    case LeftIn:
        // v is the travel towards the resting place. In the example at EdgeDistance, at scale 1,
        // 360 + 200 = 560 puts the centre at -1060, so the right side starts at the edge, -960.
        v = {d + size.x, 0, 0};
        break;
    case RightIn:
        v = {-(d + size.x), 0, 0};
        break;
    case TopIn:
        v = {0, -(d + size.y), 0};
        break;
    default:
        v = {0, d + size.y, 0};
        break;
    }
    Ref<Tween> tween;
    if (IsWordSpace) {
        Vector3 world = t->TransformVector(v);
        Vector3 at = t->position();
        // The element jumps to its start now, not when the tween begins, so it waits there through
        // any Delay.
        t->position(at - world);
        tween = X::DOMove(t, at, AnimationDuration);
    } else {
        Vector3 at = t->localPosition();
        t->localPosition(at - v);
        tween = X::DOLocalMove(t, at, AnimationDuration);
    }
    return Delayed(Eased(tween));
}

Ref<Tween> ZWUIAnimation::Exit(int kind) {
    Ref<Transform> t = transform();
    const Vector2 size = BoundsSize();
    const int side = kind - LeftOut;
    const float d = EdgeDistance(side, size);
    Vector3 v;
    switch (kind) {
    case LeftOut:
        v = {-(d + size.x), 0, 0};
        break;
    case RightOut:
        v = {d + size.x, 0, 0};
        break;
    case TopOut:
        v = {0, d + size.y, 0};
        break;
    default:
        v = {0, -(d + size.y), 0};
        break;
    }
    // Moves in world space whatever IsWordSpace says, without Delay, and leaves the element out
    // there until a revert.
    return Eased(X::DOMove(t, t->position() + t->TransformVector(v), AnimationDuration));
}

Ref<Tween> ZWUIAnimation::Build(int kind, Ref<Tween>& extra) {
    if (kind < PopIn || kind > Idle2) return nullptr;
    Ref<Transform> t = transform();
    SceneObject& o = *sceneObject();
    const float D = AnimationDuration;
    switch (kind) {
    case PopIn: {
        Vector3 s = t->localScale();
        // A scale of 0 or 1 is not taken as the target; the value already in myLocalScale stays. A
        // scale of 0.8 is stored, and the element grows from 0 to 0.8.
        if (s != Vector3{} && s != Uniform(1)) myLocalScale = s;
        t->localScale({});
        return Delayed(Eased(X::DOScale(t, myLocalScale, D)));
    }
    case FadeIn:
        return Delayed(Eased(X::DOFade(GroupOf(o, 0), 1, D)));
    case LeftIn:
    case RightIn:
    case TopIn:
    case DownIn:
        return Entrance(kind);
    case PopOut:
        return Eased(X::DOScale(t, {}, D));
    case FadeOut:
        return Eased(X::DOFade(GroupOf(o, 1), 0, D));
    case LeftOut:
    case RightOut:
    case TopOut:
    case DownOut:
        return Exit(kind);
    case Shake: {
        MakeEffect();
        auto seq = DOTween::Sequence();
        seq->Append(X::DOShakeRotation(t, 1, {0, 0, 30}, 10, 90, false)->SetEase(Ease::Linear));
        seq->AppendInterval(LoopInterval);
        seq->SetLoops(-1, LoopType::Restart);
        return seq;
    }
    case Jump: {
        MakeEffect();
        // One arc of height 20 over the local position it lands on; the ease runs along it.
        const Vector3 base = t->localPosition();
        Ref<Transform> keep = t;
        auto p = std::make_shared<float>(0.0f);
        Ref<Tween> jump =
            Eased(DOTween::To([p] { return *p; },
                              [p, keep, base](float v) {
                                  *p = v;
                                  // k runs from -1 to 1, so the height is 0 at both ends: v = 0.25
                                  // gives k = -0.5 and 15, v = 0.5 gives the top, 20.
                                  const float k = 2 * v - 1;
                                  keep.Checked()->localPosition(base + Vector3{0, 20 * (1 - k * k), 0});
                              },
                              1, D));
        jump->SetTarget(Ref<Object>(t));
        if (!IsLoop) return jump;
        auto seq = DOTween::Sequence();
        seq->Append(jump);
        seq->AppendInterval(LoopInterval);
        seq->SetLoops(-1, LoopType::Restart);
        return seq;
    }
    case BreathScale: {
        MakeEffect();
        const float s = t->localScale().x;
        auto seq = DOTween::Sequence();
        seq->Append(X::DOScale(t, Uniform(0.95f * s), 1)->SetEase(Ease::Linear));
        seq->Append(X::DOScale(t, Uniform(s), 1)->SetEase(Ease::Linear));
        seq->SetLoops(-1, LoopType::Restart);
        return seq;
    }
    case Floating:
    case FloatingLeftRight:
    case FloatingRightLeft: {
        MakeEffect();
        Vector3 lp = t->localPosition();
        auto seq = DOTween::Sequence();
        if (kind == Floating) {
            // Starting 20 below the resting height makes the swing even: from y = 100 it runs 80,
            // 120, 80, and ends where the loop restarts.
            lp.y -= 20;
            t->localPosition(lp);
            seq->Append(X::DOLocalMoveY(t, lp.y + 40, 2)->SetEase(Ease::InOutQuad));
            seq->Append(X::DOLocalMoveY(t, lp.y, 2)->SetEase(Ease::InOutQuad));
        } else {
            const float shift = kind == FloatingLeftRight ? -20.0f : 20.0f;
            lp.x += shift;
            t->localPosition(lp);
            seq->Append(X::DOLocalMoveX(t, lp.x - 2 * shift, 2)->SetEase(Ease::InOutQuad));
            seq->Append(X::DOLocalMoveX(t, lp.x, 2)->SetEase(Ease::InOutQuad));
        }
        seq->SetLoops(-1, LoopType::Restart);
        return seq;
    }
    case Move: {
        Vector3 to;
        // Snapping reads TargetValue as a position in the parent's space; otherwise it is an
        // offset in the element's own, turned and scaled with it.
        if (IsSnapping) {
            Ref<Transform> parent = t->parent();
            to = parent ? parent->TransformPoint(TargetValue) : TargetValue;
        } else {
            to = t->position() + t->TransformVector(TargetValue);
        }
        return Delayed(Eased(X::DOMove(t, to, D)));
    }
    case Rotate: {
        Vector3 to = IsSnapping ? TargetValue : t->localEulerAngles() + TargetValue;
        return Delayed(Eased(X::DORotate(t, to, D, RotateMode::Fast)));
    }
    case Flash: {
        Ref<CanvasGroup> g = GroupOf(o, 0);
        auto seq = DOTween::Sequence();
        seq->Append(X::DOFade(g, 1, 1)->SetEase(Ease::InOutQuad));
        seq->Append(X::DOFade(g, 0.5f, 1)->SetEase(Ease::InOutQuad));
        seq->SetLoops(-1, LoopType::Restart);
        return seq;
    }
    case Idle: {
        MakeEffect();
        // The two parts of TargetValue have different units: y is a distance to sink, x a factor
        // on the y scale. With {1.1, 10} and D = 2, the element sinks 10 and stretches to 1.1
        // times in one second, then returns in the next.
        const float y = t->localPosition().y, sy = t->localScale().y;
        const int loops = IsLoop ? -1 : 1;
        auto move = DOTween::Sequence();
        move->Append(X::DOLocalMoveY(t, y - TargetValue.y, D / 2)->SetEase(Ease::InOutQuad));
        move->Append(X::DOLocalMoveY(t, y, D / 2)->SetEase(Ease::InOutQuad));
        move->SetLoops(loops, LoopType::Restart);
        auto pulse = DOTween::Sequence();
        pulse->Append(X::DOScaleY(t, sy * TargetValue.x, D / 2)->SetEase(Ease::Linear));
        pulse->Append(X::DOScaleY(t, sy, D / 2)->SetEase(Ease::Linear));
        pulse->SetLoops(loops, LoopType::Restart);
        // The second sequence goes out through extra, so Run registers it too; otherwise a revert
        // would stop the move and leave the pulse running.
        extra = pulse;
        return move;
    }
    case Idle2: {
        MakeEffect();
        const Vector2 original = _originalSizeDelta;
        Ref<RectTransform> rect = _rectTrans;
        // Only the height is animated; the width stays at the recorded one. Without a rect
        // transform the setter does nothing.
        auto height = [rect, original](float h) {
            if (rect) rect->sizeDelta({original.x, h});
        };
        auto get = [rect, original] { return rect ? rect->sizeDelta().y : original.y; };
        auto seq = DOTween::Sequence();
        seq->Append(DOTween::To(get, height, TargetValue.y, D / 2));
        seq->Append(DOTween::To(get, height, original.y, D / 2));
        seq->SetLoops(IsLoop ? -1 : 1, LoopType::Restart);
        if (rect) seq->SetTarget(Ref<Object>(rect));
        return seq;
    }
    default:
        return nullptr;
    }
}

} // namespace Yarlo
