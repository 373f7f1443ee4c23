// Endless idle motions of hub objects: ZWETFXMoveY bobs an object up and down, ZWETFXPingPong
// pulses its scale, ZWETFXPeriodRotationZ swings it about z, ZWETFXRotation spins it.
//
// The first three drive one endless back-and-forth tween with linear ease (disabling pauses a
// bob or a pulse and enabling resumes the same tween); the last turns the object each frame.
// They read their settings when created (templates set them before), and scripts may tune them
// through the members below. Random amounts come from the shared Engine::Random. Each belongs to
// its object; main thread only.
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/tween/tween.h"

namespace Yarlo {

class SCRIPT(JS) ZWETFXMoveY : public Engine::Component {
public:
    /// Base rise, in local units, and base time of one rise, in seconds.
    STORED() float diffY = 5;
    STORED() float durTime = 2.5f;
    /// Adds random amounts to rise and time.
    STORED() bool randomAnim = true;
    STORED() float diffY_RandomMax = 10;
    STORED() float durTime_RandomMax = 10;
    /// Waits before starting; every start with a wait adds a random amount to waitTime.
    STORED() bool isWait = false;
    STORED() float waitTime = 0.1f;
    STORED() float waitTime_RandomMax = 1;

    PROPERTY float DiffY() const noexcept { return diffY; }
    PROPERTY void DiffY(float v) noexcept { diffY = v; }
    PROPERTY float DurTime() const noexcept { return durTime; }
    PROPERTY void DurTime(float v) noexcept { durTime = v; }
    PROPERTY float WaitTime() const noexcept { return waitTime; }
    PROPERTY void WaitTime(float v) noexcept { waitTime = v; }

    /// Picks the rise and time in use (random additions with randomAnim).
    void setVariables();
    /// Kills the bob and starts it again, after delayTime (or, with isWait, after a new wait).
    void RestartAnim(float delayTime = 0);
    /// setVariables, then RestartAnim(0).
    void ResetVariable();

    PROPERTY float curDiffY() const noexcept { return curDiffY_; }
    PROPERTY float curDurTime() const noexcept { return curDurTime_; }
    PROPERTY Engine::Ref<Engine::Tween> tween() const noexcept { return _curTween; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void BobStart();
    void WaitThenBob();
    Engine::Vector3 _originalPosition{};
    float _originalPositionY = 0;
    float curDiffY_ = 0, curDurTime_ = 0;
    Engine::Ref<Engine::Tween> _curTween;
    bool _hasInit = false;
};

class SCRIPT(JS) ZWETFXPingPong : public Engine::Component {
public:
    STORED() float diffScale = 0.3f;
    STORED() float durTime = 0.7f;
    /// Without it the pulse is always to 1.2 times the scale over 2 s.
    STORED() bool randomAnim = false;
    STORED() bool playOnLoad = true;

    /// Starts the pulse, or resumes it.
    void DOPingPong();
    /// Back to the starting scale; with needStop the pulse is killed first.
    void RevertAndStop(bool needStop);
    /// Kills the pulse (completing it when complete) and forgets it.
    void DOKill(bool complete = false);

    PROPERTY Engine::Ref<Engine::Tween> tween() const noexcept { return _curTween; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    float _originalScale = 1;
    Engine::Ref<Engine::Tween> _curTween;
    bool _hasInit = false;
};

/// Swings its object between -diffAngle and +diffAngle about z, rotateTime each way, through
/// DOTweenUtils.DOLoopShock. The tween alone moves it (nothing is stepped per frame).
class SCRIPT(JS) ZWETFXPeriodRotationZ : public Engine::Component {
public:
    STORED() float diffAngle = 0;
    /// 0 world axes, 1 the object's own.
    STORED() std::int32_t rotateSpace = 1;
    STORED() float rotateTime = 1;
    STORED() float waitTime = 1;
    STORED() float rotateSpeed = 0;
    STORED() std::int32_t dir = -1;
    STORED() Engine::Vector3 diffAngleVector {};
    /// Game times of the current period's end and of its rest's end.
    STORED() float periodEndTime = 0;
    STORED() float periodWaitEndTime = 0;
    STORED() bool playOnLoad = true;

    PROPERTY Engine::Ref<Engine::Tween> swing() const noexcept { return tween; }

protected:
    void OnCreate() override;

private:
    Engine::Ref<Engine::Tween> tween;
};

/// Turns its object by rotateVector every rotateTime seconds, about x, y and z, in world axes
/// (rotateSpace 0) or its own (1). The speed is taken when the component is created.
class SCRIPT(JS) ZWETFXRotation : public Engine::Component {
public:
    STORED() Engine::Vector3 rotateVector {};
    STORED() std::int32_t rotateSpace = 0;
    STORED() float rotateTime = 1;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Vector3 rotateSpeed{};
};

} // namespace Yarlo
