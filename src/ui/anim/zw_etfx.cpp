/*
 * Runs idle motions, three through endless tweens and one by turning the object a little each
 * frame. OnCreate records the rest pose or the speed; for the bob and the pulse _hasInit then
 * opens the start methods, which do nothing before that. A start plays the tween still held in
 * _curTween or else builds a new one, so changed settings take hold only once the old tween is
 * killed.
 */
#include "ui/anim/zw_etfx.h"

#include "engine/math/random.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/tween/shortcuts.h"
#include "ui/anim/do_tween_utils.h"

#include <cmath>

using namespace Engine;
using X = ShortcutExtensions;

namespace Yarlo {

// ---- ZWETFXMoveY ----

void ZWETFXMoveY::setVariables() {
    // With the default settings the time lands between 2.6 and 12.5 s and the rise between 6 and
    // 15 units.
    if (randomAnim) {
        curDurTime_ = durTime + Random::Range(0.1f, durTime_RandomMax);
        curDiffY_ = diffY + Random::Range(1.0f, diffY_RandomMax);
    } else {
        curDurTime_ = durTime;
        curDiffY_ = diffY;
    }
}

void ZWETFXMoveY::OnCreate() {
    _originalPosition = transform()->localPosition();
    _originalPositionY = _originalPosition.y;
    setVariables();
    if (isWait) {
        waitTime += Random::Range(0.0f, waitTime_RandomMax);
        WaitThenBob();
    }
    _hasInit = true;
}

// The wait is filed under the component and not held in _curTween, so OnDestroy needs its own
// DOTween::Kill to cancel it.
void ZWETFXMoveY::WaitThenBob() {
    Ref<ZWETFXMoveY> self(this);
    DOTween::Wait(waitTime)->SetTarget(Ref<Object>(self))->OnComplete([self] {
        if (self) self->BobStart();
    });
}

void ZWETFXMoveY::BobStart() {
    if (!_hasInit) return;
    Ref<Transform> t = transform();
    if (curDiffY_ == 0 || curDurTime_ == 0) {
        if (_curTween) _curTween->Kill(false);
        _curTween = nullptr;
        t->localPosition(_originalPosition);
        return;
    }
    // A paused bob goes on from where it stopped. When waits from OnCreate and OnEnable overlap,
    // the later one ends up here and does not stack a second bob.
    if (_curTween && _curTween->IsActive()) {
        _curTween->Play();
        return;
    }
    // The tween starts from the current position, so the object returns to rest first: at y 20
    // with a rise of 5 it moves between 20 and 25.
    t->localPosition(_originalPosition);
    _curTween = X::DOLocalMoveY(t, _originalPositionY + curDiffY_, curDurTime_)
                    ->SetEase(Ease::Linear)
                    ->SetLoops(-1, LoopType::Yoyo);
}

void ZWETFXMoveY::OnEnable() {
    if (!isWait) {
        BobStart();
        return;
    }
    waitTime += Random::Range(0.1f, waitTime_RandomMax);
    WaitThenBob();
}

void ZWETFXMoveY::RestartAnim(float delayTime) {
    if (!_hasInit) return;
    if (_curTween) _curTween->Kill(false);
    _curTween = nullptr;
    Ref<Transform> t = transform();
    if (isWait) {
        t->localPosition(_originalPosition);
        waitTime += Random::Range(0.1f, waitTime_RandomMax);
        WaitThenBob();
        return;
    }
    // An inactive object skips the delay, and its new bob is built at once.
    if (delayTime == 0 || !sceneObject()->activeInHierarchy()) {
        t->localPosition(_originalPosition);
        BobStart();
        return;
    }
    Ref<ZWETFXMoveY> self(this);
    DOTween::Wait(delayTime)->SetTarget(Ref<Object>(self))->OnComplete([self] {
        if (self) self->BobStart();
    });
}

void ZWETFXMoveY::ResetVariable() {
    setVariables();
    RestartAnim(0);
}

void ZWETFXMoveY::OnDisable() {
    if (_curTween) _curTween->Pause();
}

void ZWETFXMoveY::OnDestroy() {
    if (_curTween) _curTween->Kill(false);
    _curTween = nullptr;
    DOTween::Kill(Ref<Object>(this));
}

// ---- ZWETFXPingPong ----

void ZWETFXPingPong::OnCreate() {
    // Only x is read, and both the pulse and the revert write it to all three axes, so a uniformly
    // scaled object is expected.
    _originalScale = transform()->localScale().x;
    if (!randomAnim) {
        diffScale = 0.2f;
        durTime = 2;
    }
    _hasInit = true;
}

void ZWETFXPingPong::OnEnable() {
    if (playOnLoad) DOPingPong();
}

void ZWETFXPingPong::DOPingPong() {
    if (!_hasInit) return;
    if (_curTween && _curTween->IsActive()) {
        _curTween->Play();
        return;
    }
    // diffScale is added, not multiplied: a scale of 0.5 with 0.2 pulses up to 0.7.
    const float s = _originalScale + diffScale;
    _curTween =
        X::DOScale(transform(), {s, s, s}, durTime)->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo);
}

void ZWETFXPingPong::RevertAndStop(bool needStop) {
    if (!_hasInit) return;
    // Without the kill, a playing pulse sets the scale again at its next update.
    if (needStop) DOKill(false);
    transform()->localScale({_originalScale, _originalScale, _originalScale});
}

void ZWETFXPingPong::DOKill(bool complete) {
    Ref<Tween> t = std::move(_curTween);
    _curTween = nullptr;
    if (t) t->Kill(complete);
}

void ZWETFXPingPong::OnDisable() {
    if (_curTween) _curTween->Pause();
}

void ZWETFXPingPong::OnDestroy() {
    DOKill(false);
}

// ---- ZWETFXPeriodRotationZ ----

void ZWETFXPeriodRotationZ::OnCreate() {
    rotateSpeed = rotateTime != 0 ? diffAngle / rotateTime : 0;
    periodEndTime = Time::time() + rotateTime;
    periodWaitEndTime = periodEndTime + waitTime;
    Ref<Transform> t = transform();
    // Without playOnLoad the object simply stays tilted at this angle.
    t->localEulerAngles({0, 0, -diffAngle});
    if (playOnLoad) {
        t->localEulerAngles({0, 0, -diffAngle});
        tween = DOTweenUtils::DOLoopShock(sceneObject(), diffAngle, rotateTime);
    }
}

// ---- ZWETFXRotation ----

void ZWETFXRotation::OnCreate() {
    // A zero time would turn by an infinite angle: the object stands still instead.
    rotateSpeed = rotateTime != 0 && std::isfinite(rotateTime) ? rotateVector * (1 / rotateTime) : Vector3{};
}

void ZWETFXRotation::OnUpdate() {
    if (rotateSpeed == Vector3{}) return;
    // With rotateVector z at 360 and rotateTime 4 the speed is 90 degrees a second, so a 0.02 s
    // frame turns 1.8 degrees.
    transform()->Rotate(rotateSpeed * Time::deltaTime(), rotateSpace == 0);
}

} // namespace Yarlo
