/*
 * Wraps the tween library in static calls for scripts. Most of them start a tween through the X
 * shortcuts, pass it through Done to attach an optional completion callback, and return it as the
 * handle. The control calls further down find tweens by their target instead, so they reach a
 * transform's tweens without a handle. Longer effects chain tweens from completion callbacks that
 * capture the transform and test it again, since the object may be gone by then. Values that
 * belong to no object live in shared pointers held by the tween's own closures.
 */
#include "ui/anim/do_tween_utils.h"

#include "engine/base/error.h"
#include "engine/scene/scene_object.h"

#include <memory>

using namespace Engine;
using X = ShortcutExtensions;

namespace {

// Runs f the first time only, then lets it go.
Callback<void()> Once(Callback<void()> f) {
    // An empty callback stays empty, so callers can still test the result before using it.
    if (!f) return nullptr;
    // Shared, so that all copies of the returned callback use up the same single run.
    auto held = std::make_shared<Callback<void()>>(std::move(f));
    return Callback<void()>([held] {
        // Moved out before the call, so a callback that triggers itself again finds nothing left
        // to run.
        Callback<void()> g = std::move(*held);
        *held = nullptr;
        if (g) g();
    });
}

Ref<Tween> Done(Ref<Tween> t, Callback<void()> f) {
    // Once matters because a tween that is restarted can complete a second time.
    if (f) t->OnComplete(Once(std::move(f)));
    return t;
}

Ref<Transform> TransformOf(const Ref<SceneObject>& o) {
    return o.Checked()->transform();
}

} // namespace

std::int32_t DOTweenUtils::GetTweenID() {
    // Ids run from ORIGIN_TWEEN_ID for TWEEN_ID_MAX_COUNT values and then repeat. With an origin
    // of 10 and a count of 3 they would be 10, 11, 12, 10, so an id held for long may be given out
    // again.
    if (USED_COUNT >= TWEEN_ID_MAX_COUNT + ORIGIN_TWEEN_ID) USED_COUNT = ORIGIN_TWEEN_ID;
    return USED_COUNT++;
}

std::string DOTweenUtils::GetTweenStringID() {
    // Draws from the same counter as GetTweenID, so number and string ids do not overlap until the
    // counter wraps.
    return std::to_string(GetTweenID());
}

DOTweenUtils::Handle DOTweenUtils::DOMove(TransformRef t, Vector3 pos, float d, Callback<void()> f) {
    return ::Done(X::DOMove(t, pos, d), std::move(f));
}
DOTweenUtils::Handle DOTweenUtils::DOMoveX(TransformRef t, float v, float d, Callback<void()> f) {
    return ::Done(X::DOMoveX(t, v, d), std::move(f));
}
DOTweenUtils::Handle DOTweenUtils::DOMoveY(TransformRef t, float v, float d, Callback<void()> f) {
    return ::Done(X::DOMoveY(t, v, d), std::move(f));
}
DOTweenUtils::Handle DOTweenUtils::DOLocalMove(TransformRef t, Vector3 pos, float d, Callback<void()> f) {
    // The only plain move here with a fixed linear ease; the others keep the library's default
    // ease.
    return ::Done(X::DOLocalMove(t, pos, d)->SetEase(Ease::Linear), std::move(f));
}
DOTweenUtils::Handle DOTweenUtils::DOLocalMoveX(TransformRef t, float v, float d, Callback<void()> f) {
    return ::Done(X::DOLocalMoveX(t, v, d), std::move(f));
}
DOTweenUtils::Handle DOTweenUtils::DOLocalMoveY(TransformRef t, float v, float d, Callback<void()> f) {
    return ::Done(X::DOLocalMoveY(t, v, d), std::move(f));
}
DOTweenUtils::Handle DOTweenUtils::DORectTransformAnchorPos(Ref<RectTransform> r, Vector2 v, float d,
                                                            Callback<void()> f) {
    return ::Done(X::DOAnchorPos(r, v, d), std::move(f));
}
DOTweenUtils::Handle DOTweenUtils::DORotate(TransformRef t, Vector3 e, float d, Callback<void()> f) {
    // Fast takes the shorter way round: from 0 to 350 degrees it turns back by 10.
    return ::Done(X::DORotate(t, e, d, RotateMode::Fast), std::move(f));
}
DOTweenUtils::Handle DOTweenUtils::DORotateQuaternion(TransformRef t, Quaternion q, float d,
                                                      Callback<void()> f) {
    return ::Done(X::DORotateQuaternion(t, q, d), std::move(f));
}
DOTweenUtils::Handle DOTweenUtils::DOLocalRotate(TransformRef t, Vector3 e, float d, Callback<void()> f) {
    return ::Done(X::DOLocalRotate(t, e, d, RotateMode::Fast), std::move(f));
}
DOTweenUtils::Handle DOTweenUtils::DOLocalRotateQuaternion(TransformRef t, Quaternion q, float d,
                                                           Callback<void()> f) {
    return ::Done(X::DOLocalRotateQuaternion(t, q, d), std::move(f));
}
DOTweenUtils::Handle DOTweenUtils::DOLookAt(TransformRef t, Vector3 p, float d, Callback<void()> f) {
    return ::Done(X::DOLookAt(t, p, d, Vector3::up()), std::move(f));
}
DOTweenUtils::Handle DOTweenUtils::DOScale(TransformRef t, Vector3 s, float d, Callback<void()> f) {
    return ::Done(X::DOScale(t, s, d), std::move(f));
}
DOTweenUtils::Handle DOTweenUtils::DOScaleX(TransformRef t, float v, float d, Callback<void()> f) {
    return ::Done(X::DOScaleX(t, v, d), std::move(f));
}
DOTweenUtils::Handle DOTweenUtils::DOScaleY(TransformRef t, float v, float d, Callback<void()> f) {
    return ::Done(X::DOScaleY(t, v, d), std::move(f));
}

void DOTweenUtils::DOPunchPosition(TransformRef t, Vector3 p, float d, std::int32_t vib, float el) {
    // No handle is returned; DOKill on the transform is the way to stop it early.
    X::DOPunchPosition(t, p, d, vib, el);
}
DOTweenUtils::Handle DOTweenUtils::DOPunchRotation(TransformRef t, Vector3 p, float d, std::int32_t vib,
                                                   float el, std::int32_t loops) {
    return X::DOPunchRotation(t, p, d, vib, el)->SetLoops(loops, LoopType::Restart);
}
void DOTweenUtils::DOPunchScale(TransformRef t, Vector3 p, float d, std::int32_t vib, float el) {
    X::DOPunchScale(t, p, d, vib, el);
}

DOTweenUtils::Handle DOTweenUtils::DOTextFade(Ref<Text> text, float time) {
    Color c = text.Checked()->color();
    // Starting at alpha 0 makes the endless yoyo blink between invisible and opaque. It ends only
    // when killed, so keep the handle.
    c.a = 0;
    text->color(c);
    return X::DOFadeGraphic(text, 1, time)->SetLoops(-1, LoopType::Yoyo);
}
DOTweenUtils::Handle DOTweenUtils::DOImageFade(Ref<Image> image, float d, std::int32_t times,
                                               Callback<void()> f) {
    // Starts from the image's present alpha, unlike DOTextFade. An even count of times ends back
    // at that alpha, an odd one at 1, and f runs after the last leg.
    return ::Done(X::DOFadeGraphic(image, 1, d)->SetLoops(times, LoopType::Yoyo), std::move(f));
}
void DOTweenUtils::DOTextInput(Ref<Text> text, std::string desc, float time) {
    X::DOText(text, std::move(desc), time, true);
}
DOTweenUtils::Handle DOTweenUtils::DOFade(Ref<CanvasGroup> g, float v, float time, Callback<void()> f) {
    return ::Done(X::DOFade(g, v, time), std::move(f));
}
void DOTweenUtils::StopCanvasDotween(Ref<CanvasGroup> g) {
    // Killing with false leaves the alpha where it stands and skips the completion callback.
    if (!g.IsNull()) DOTween::Kill(Ref<Object>(g), false);
}

DOTweenUtils::Handle DOTweenUtils::DotweenTo(float from, float to, float time, Callback<void(float)> fun1,
                                             Callback<void()> fun2, bool independent) {
    // Getter, setter and update callback share this value, which lives as long as the tween's
    // closures do. From 0 to 10 in 2 seconds, fun1 gets 2.5 after half a second.
    auto value = std::make_shared<float>(from);
    auto update = std::make_shared<Callback<void(float)>>(std::move(fun1));
    Ref<Tween> t = DOTween::To([value] { return *value; }, [value](float v) { *value = v; }, to, time);
    // An independent tween ignores the time scale and so keeps running while the game is paused
    // through it. No target is set here, so control it through the returned handle.
    t->SetEase(Ease::Linear)->SetUpdate(independent);
    t->OnUpdate([value, update] {
        if (*update) (*update)(*value);
    });
    Callback<void()> last = Once(std::move(fun2));
    // Emptying the shared callback first lets go of what fun1 captured before fun2 runs. After a
    // restart neither would be called again.
    t->OnComplete([update, last] {
        *update = nullptr;
        if (last) last();
    });
    return t;
}

DOTweenUtils::Handle DOTweenUtils::DotweenVector2To(Vector2 from, Vector2 to, float time,
                                                    Callback<void(Vector2)> onUpdate,
                                                    Callback<void()> onComplete, bool independent) {
    // Built like DotweenTo, with both components on one clock: halfway from (0, 0) to (10, 20),
    // onUpdate gets (5, 10).
    auto value = std::make_shared<Vector2>(from);
    auto update = std::make_shared<Callback<void(Vector2)>>(std::move(onUpdate));
    Ref<Tween> t =
        DOTween::ToVector2([value] { return *value; }, [value](Vector2 v) { *value = v; }, to, time);
    t->SetEase(Ease::Linear)->SetUpdate(independent);
    t->OnUpdate([value, update] {
        if (*update) (*update)(*value);
    });
    Callback<void()> last = Once(std::move(onComplete));
    t->OnComplete([update, last] {
        *update = nullptr;
        if (last) last();
    });
    return t;
}

void DOTweenUtils::DOSlider(Ref<Slider> s, float v, float d, std::int32_t ease, bool snapping,
                            Callback<void()> f) {
    // Ends an earlier slide first, so two tweens do not pull at the same value. The callback of
    // the one killed does not run.
    DOTween::Kill(Ref<Object>(s), false);
    ::Done(X::DOValue(s, v, d, snapping)->SetEaseNumber(ease), std::move(f));
}

// This and the calls below act on every tween whose target is t, so a move and a scale on it pause
// together.
void DOTweenUtils::DOPause(TransformRef t) {
    DOTween::Pause(Ref<Object>(t));
}
void DOTweenUtils::DOPlay(TransformRef t) {
    DOTween::Play(Ref<Object>(t));
}
void DOTweenUtils::DOTogglePause(TransformRef t) {
    DOTween::TogglePause(Ref<Object>(t));
}
void DOTweenUtils::DORestart(TransformRef t) {
    // The true includes the start delay, so a delayed tween waits again.
    DOTween::Restart(Ref<Object>(t), true);
}
void DOTweenUtils::DORewind(TransformRef t) {
    DOTween::Rewind(Ref<Object>(t), true);
}
void DOTweenUtils::DOSmoothRewind(TransformRef t) {
    // Plays back to the start, where DORewind jumps there.
    DOTween::SmoothRewind(Ref<Object>(t));
}
void DOTweenUtils::DOKill(TransformRef t) {
    // Leaves the transform where it is, without running completion callbacks.
    DOTween::Kill(Ref<Object>(t), false);
}
void DOTweenUtils::DOFlip(TransformRef t) {
    DOTween::Flip(Ref<Object>(t));
}
void DOTweenUtils::DOPlayBackwards(TransformRef t) {
    DOTween::PlayBackwards(Ref<Object>(t));
}
void DOTweenUtils::DOPlayForward(TransformRef t) {
    DOTween::PlayForward(Ref<Object>(t));
}
void DOTweenUtils::DOGoto(TransformRef t, float time, bool isContinue) {
    DOTween::Goto(Ref<Object>(t), time, isContinue);
}
void DOTweenUtils::DOPauseAll() {
    DOTween::PauseAll();
}
std::vector<DOTweenUtils::Handle> DOTweenUtils::GetPauseTweens() {
    return DOTween::PausedTweens();
}
std::vector<DOTweenUtils::Handle> DOTweenUtils::GetPlayingTweens() {
    return DOTween::PlayingTweens();
}
bool DOTweenUtils::IsTweening(TransformRef t) {
    // With false, a paused tween counts as well.
    return DOTween::IsTweening(Ref<Object>(t), false);
}
std::int32_t DOTweenUtils::GetPlayingTween() {
    // A count of tweens, not an id from GetTweenID.
    return DOTween::TotalPlayingTweens();
}

DOTweenUtils::Handle DOTweenUtils::DOShock(GameObject obj, float rate, float time, Callback<void()> done) {
    Ref<Transform> t = TransformOf(obj);
    Callback<void()> once = Once(std::move(done));
    Ref<Tween> first = X::DOLocalRotate(t, {0, 0, rate}, time, RotateMode::Fast);
    first->OnComplete([t, rate, time, once] {
        // If the object is gone between legs, the chain ends here and done is not called.
        if (!t) return;
        X::DOLocalRotate(t, {0, 0, -rate}, time, RotateMode::Fast)->OnComplete([t, time, once] {
            if (!t) return;
            X::DOLocalRotate(t, {0, 0, 0}, time * 0.5f, RotateMode::Fast);
            if (once) once(); // when the return starts, not when it ends
        });
    });
    return first;
}

DOTweenUtils::Handle DOTweenUtils::DOShakePosition(GameObject obj, float d, Vector3 strength,
                                                   std::int32_t vibrato, Callback<void()> onComplete) {
    Ref<Transform> t = TransformOf(obj);
    Callback<void()> once = Once(std::move(onComplete));
    // Turns the object and leaves its position alone, so strength is in degrees for each axis.
    Ref<Tween> tw = X::DOShakeRotation(t, d, strength, vibrato, 90, true);
    // The rotation is zeroed after the callback, so a local rotation set inside it is overwritten,
    // and a tilt from before the shake is not restored.
    tw->OnComplete([t, once] {
        if (once) once();
        if (t) t->localEulerAngles({0, 0, 0});
    });
    return tw;
}

DOTweenUtils::Handle DOTweenUtils::DOLoopShock(GameObject go, float rate, float d) {
    // Swings between the rotation at the start and rate, not to both sides as DOShock does.
    return X::DOLocalRotate(TransformOf(go), {0, 0, rate}, d, RotateMode::Fast)
        ->SetEase(Ease::Linear)
        ->SetLoops(-1, LoopType::Yoyo);
}

DOTweenUtils::Handle DOTweenUtils::DOPeriodicLoopLocalRotate(TransformRef t, float delta, float d,
                                                             std::int32_t legs, float interval,
                                                             Callback<void()> stepComplete) {
    // The value is never used; this tween is only a clock whose loop ends trigger the swings.
    auto tick = std::make_shared<float>(0.0f);
    Ref<Tween> timer = DOTween::To([tick] { return *tick; }, [tick](float v) { *tick = v; }, 1,
                                   d * static_cast<float>(legs + 1) + interval);
    timer->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Restart)->SetDelay(d);
    timer->OnStepComplete([t, delta, d, legs, stepComplete] {
        if (!t) return;
        X::DOLocalRotate(t, {0, 0, delta}, d, RotateMode::Fast)
            ->SetEase(Ease::Linear)
            ->SetLoops(legs, LoopType::Yoyo)
            ->OnComplete([t, d, stepComplete] {
                if (!t) return;
                // An odd number of legs ends at delta, an even one where it began; this last turn
                // brings both to 0. stepComplete runs as it starts, once in every period.
                X::DOLocalRotate(t, {0, 0, 0}, d, RotateMode::Fast);
                if (stepComplete) stepComplete();
            });
    });
    // The clock loops without end and has no target set, so it must be stopped through this
    // handle; DOKill on the transform reaches only the swing.
    return timer;
}

DOTweenUtils::Handle DOTweenUtils::DOPingPong(GameObject go, float diff, float d) {
    Ref<Transform> t = TransformOf(go);
    // Grows and shrinks within d in total: a diff of 0.2 over 1 second reaches 1.2 at half a
    // second and ends at 1, whatever the scale was before.
    Ref<Tween> first = X::DOScaleUniform(t, 1 + diff, d * 0.5f);
    first->OnComplete([t, d] {
        if (t) X::DOScaleUniform(t, 1, d * 0.5f);
    });
    return first;
}
DOTweenUtils::Handle DOTweenUtils::DOPingPongLoopScale(GameObject go, float diff, float d) {
    // Here d is the time of one leg, so a full cycle takes twice as long as in DOPingPong.
    return X::DOScaleUniform(TransformOf(go), 1 + diff, d)
        ->SetEase(Ease::Linear)
        ->SetLoops(-1, LoopType::Yoyo);
}
DOTweenUtils::Handle DOTweenUtils::DOPingPongLoopScaleX(GameObject go, float original, float diff, float d) {
    // original only helps to set the far end, 1.5 for 1 and 0.5. The near end is the scale the
    // object has when the tween starts.
    return X::DOScaleX(TransformOf(go), original + diff, d)
        ->SetEase(Ease::Linear)
        ->SetLoops(-1, LoopType::Yoyo);
}
DOTweenUtils::Handle DOTweenUtils::DOPingPongLoopScaleY(GameObject go, float original, float diff, float d) {
    return X::DOScaleY(TransformOf(go), original + diff, d)
        ->SetEase(Ease::Linear)
        ->SetLoops(-1, LoopType::Yoyo);
}
DOTweenUtils::Handle DOTweenUtils::DOPingPongLoopMoveY(GameObject go, float diff, float d) {
    // diff is the far end itself, not a distance: from y 100, a diff of 20 swings between 100 and
    // 20.
    return X::DOMoveY(TransformOf(go), diff, d)->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo);
}
DOTweenUtils::Handle DOTweenUtils::DOPingPongLoopLocalMoveY(GameObject go, float diff, float d) {
    return X::DOLocalMoveY(TransformOf(go), diff, d)->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo);
}
DOTweenUtils::Handle DOTweenUtils::DOLocalLoopRotate(GameObject go, Vector3 pos, float d) {
    // FastBeyond360 allows a full turn; in Fast mode a target of 360 degrees would not move at
    // all. Restart jumps back to the start, which goes unseen only for whole turns.
    return X::DOLocalRotate(TransformOf(go), pos, d, RotateMode::FastBeyond360)
        ->SetEase(Ease::Linear)
        ->SetLoops(-1, LoopType::Restart);
}

namespace {
Ref<Tween> Bezier(Ref<Transform> t, Vector3 p0, Vector3 p1, Vector3 p2, float d,
                  Callback<void(Ref<SceneObject>)> done, bool world) {
    auto s = std::make_shared<float>(0.0f);
    Ref<Tween> tw = DOTween::To([s] { return *s; }, [s](float v) { *s = v; }, 1, d);
    // The cubic ease starts slowly: at half the time the curve parameter is 0.125. Setting the
    // target lets DOPause, DOKill and the like find this tween by its transform.
    tw->SetEase(Ease::InCubic)->SetTarget(Ref<Object>(t));
    tw->OnUpdate([t, s, p0, p1, p2, world] {
        if (!t) return;
        Vector3 p = DOTweenUtils::GetBezierPos(*s, p0, p1, p2);
        if (world)
            t->position(p);
        else
            t->localPosition(p);
    });
    if (done)
        tw->OnComplete([t, done] {
            if (t) done(t->sceneObject());
        });
    return tw;
}
} // namespace

DOTweenUtils::Handle DOTweenUtils::DOBezier(TransformRef t, Vector3 p0, Vector3 p1, Vector3 p2, float d,
                                            Callback<void(GameObject)> f) {
    // The points are in the parent's space here, and in world space in DOBezierPos.
    return Bezier(t, p0, p1, p2, d, std::move(f), false);
}
DOTweenUtils::Handle DOTweenUtils::DOBezierPos(TransformRef t, Vector3 p0, Vector3 p1, Vector3 p2, float d,
                                               Callback<void(GameObject)> f) {
    return Bezier(t, p0, p1, p2, d, std::move(f), true);
}

Vector3 DOTweenUtils::GetBezierPos(float t, Vector3 p0, Vector3 p1, Vector3 p2) {
    float u = 1 - t;
    // The weights sum to 1, so the path starts at p0 and ends at p2 while p1 only pulls it. At t
    // 0.5, the points (0, 0), (0, 100) and (100, 0) give (50, 50).
    return p0 * (u * u) + p1 * (2 * t * u) + p2 * (t * t);
}

void DOTweenUtils::OpenTween(TransformRef t, std::int32_t mode, Callback<void()> finish) {
    const float step = 0.15f;
    switch (mode) {
    // Grows from the present scale, so the caller must shrink the panel first for the effect to
    // show.
    case static_cast<int>(OpenMode::SCALE):
        ::Done(X::DOScale(t, {1, 1, 1}, step), std::move(finish));
        break;
    case static_cast<int>(OpenMode::TOP):
        t.Checked()->localPosition({0, 2272, 0});
        ::Done(X::DOLocalMoveY(t, 0, step), std::move(finish));
        break;
    case static_cast<int>(OpenMode::BOTTOM):
        // The mirror of TOP: in from below.
        t.Checked()->localPosition({0, -2272, 0});
        ::Done(X::DOLocalMoveY(t, 0, step), std::move(finish));
        break;
    case static_cast<int>(OpenMode::LEFT):
        // Only x is tweened for LEFT and RIGHT, so y stays at the 1136 set here.
        t.Checked()->localPosition({-640, 1136, 0});
        ::Done(X::DOLocalMoveX(t, 0, step), std::move(finish));
        break;
    case static_cast<int>(OpenMode::RIGHT):
        t.Checked()->localPosition({640, 1136, 0});
        ::Done(X::DOLocalMoveX(t, 0, step), std::move(finish));
        break;
    // An unknown mode moves nothing, and finish is not called.
    default:
        break;
    }
}
