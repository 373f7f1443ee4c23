/*
 * Walks a figure one fixed step at a time and passes 2D contacts on to callbacks. Move takes its
 * input in a set order: a dragged stick, then a tap stored on the joystick, then a point left by
 * the scripts. The last two go through SetClick, which turns a screen point into the shared
 * targetPos_ and raises canClickMove for this and later steps to follow. Directions run from a
 * vector to an angle to one of eight sectors.
 */
#include "hub/controls/zw_joystick_player_controller.h"

#include "engine/base/error.h"
#include "engine/math/random.h"
#include "engine/physics/collider2d.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "hub/startup/zw_startup.h"

#include <algorithm>
#include <cmath>

namespace Yarlo {

using namespace Engine;
using PD = ZWJoystickPlayerController::PlayerDirection;

void ZWJoystickPlayerController::OnCreate() {
    rb = sceneObject()->GetComponent<Rigidbody2D>();
    variableJoystick = ZWVariableJoystick::_instance_;
    targetPos_ = transform()->position();
}

void ZWJoystickPlayerController::Move() {
    // Returning here leaves isClicked and isClickMap untouched, so a request made while movement
    // is off can still start a walk later.
    if (!canMove_) return;
    const float dt = Time::fixedDeltaTime();
    Transform& t = *transform();
    // A joystick that is missing or gone counts as idle.
    ZWVariableJoystick* stick = variableJoystick ? variableJoystick.Get() : nullptr;
    const bool dragging = stick && stick->IsDraging();
    if (dragging) {
        // Drops the tap target; otherwise the walk below would pull the figure back towards it in
        // this same step.
        canClickMove = false;
        const Vector3 v = Vector3::up() * stick->Vertical() + Vector3::right() * stick->Horizontal();
        playerDirection_ = GetDirection(v);
        // A stick at (0.3, 0.4) normalises to (0.6, 0.8); with speed 2 and a step of 0.02 s the
        // figure moves by (0.024, 0.032).
        moveVector = v.normalized() * speed;
        t.position(t.position() + moveVector * dt);
    } else if (stick && stick->isClicked) {
        stick->isClicked = false; // cleared first, so that a failing walk is not tried at every step
        SetClick(stick->curMousePos);
    } else if (isClickMap) {
        isClickMap = false;
        SetClick(curMousePos);
    }
    if (canClickMove) {
        const Vector3 at = t.position();
        const Vector3 d = targetPos_ - at;
        const float distance2 = Vector3::Dot(d, d);
        if (distance2 >= stopDistance) {
            moveVector = d;
            // With speed 10 and 0.02 s the step is 0.2; for a target 0.15 away, 0.04 >= 0.0225 and
            // the figure is put right on it.
            const float step = speed * dt;
            // The last step ends on the target instead of passing it.
            t.position(step * step >= distance2 ? targetPos_ : at + d.normalized() * step);
            // Returning early keeps the direction that SetClick chose for the whole walk; falling
            // through would reset it to None.
            return;
        }
    }
    if (!dragging) playerDirection_ = PlayerDirection::None;
}

void ZWJoystickPlayerController::SetClick(Vector3 screenPoint) {
    Ref<Camera> cam = ZWStartup::inst ? ZWStartup::inst->ZWCamera : Ref<Camera>();
    // Thrown before any field changes, so a previous target and direction survive the failure.
    if (!cam) throw StateError("ZWJoystickPlayerController.SetClick: the hub has no camera");
    targetPos_ = cam->ScreenToWorldPoint(screenPoint);
    playerDirection_ = GetDirection((targetPos_ - transform()->position()).normalized());
    canClickMove = true;
    if (onClick) onClick(clickTransform, targetPos_);
}

float ZWJoystickPlayerController::GetDirDeg(Vector3 dir) {
    const Vector3 n = dir.normalized();
    // acos covers 0 to 180 and the sign of y picks the half: (0, -1) gives 90, then 270. The clamp
    // keeps a rounding error just past 1 from turning into NaN.
    const float angle = std::acos(std::clamp(Vector3::Dot(n, Vector3::right()), -1.0f, 1.0f)) * 57.29578f;
    return n.y < 0 ? 360 - angle : angle;
}

PD ZWJoystickPlayerController::DirectionOfAngle(float a) {
    // The index doubles as the enum value, so the two must keep the same order. An angle of 100
    // matches i = 2 (67.5 to 112.5), which is Up; the upper edge belongs to the sector. Right
    // spans 0 and is left to the fallback.
    for (int i = 1; i <= 7; ++i)
        if (45.0f * i - 22.5f < a && a <= 45.0f * i + 22.5f) return static_cast<PD>(i);
    return PlayerDirection::Right;
}

PD ZWJoystickPlayerController::GetDirection(Vector3 dir) {
    if (dir.x == 0 && dir.y == 0 && dir.z == 0) return PlayerDirection::None;
    return DirectionOfAngle(GetDirDeg(dir));
}

namespace {
template <class F, class... A>
void CallIfSet(const F& f, A&&... args) {
    if (f) f(std::forward<A>(args)...);
}
// An empty collider becomes an empty object, so a trigger callback can receive an empty reference.
Ref<SceneObject> ObjectOf(const Ref<Collider2D>& c) {
    return c ? c->sceneObject() : Ref<SceneObject>();
}
} // namespace

void ZWJoystickPlayerController::OnCollisionEnter2D(const Ref<Collision2D>& c) {
    CallIfSet(onCollisionEnter, c->gameObject());
}
void ZWJoystickPlayerController::OnCollisionStay2D(const Ref<Collision2D>& c) {
    CallIfSet(onCollisionStay, c->gameObject());
}
void ZWJoystickPlayerController::OnCollisionExit2D(const Ref<Collision2D>& c) {
    CallIfSet(onCollisionExit, c->gameObject());
}
void ZWJoystickPlayerController::OnTriggerEnter2D(const Ref<Collider2D>& o) {
    CallIfSet(onTriggerEnter, ObjectOf(o));
}
void ZWJoystickPlayerController::OnTriggerStay2D(const Ref<Collider2D>& o) {
    CallIfSet(onTriggerStay, ObjectOf(o));
}
void ZWJoystickPlayerController::OnTriggerExit2D(const Ref<Collider2D>& o) {
    CallIfSet(onTriggerExit, ObjectOf(o));
}

// Contacts that arrive before a callback is set are dropped, not queued.
void ZWPlayerColliderController::OnCollisionEnter2D(const Ref<Collision2D>& c) {
    CallIfSet(onCollisionEnter, c->gameObject());
}
void ZWPlayerColliderController::OnCollisionStay2D(const Ref<Collision2D>& c) {
    CallIfSet(onCollisionStay, c->gameObject());
}
void ZWPlayerColliderController::OnCollisionExit2D(const Ref<Collision2D>& c) {
    CallIfSet(onCollisionExit, c->gameObject());
}
void ZWPlayerColliderController::OnTriggerEnter2D(const Ref<Collider2D>& o) {
    CallIfSet(onTriggerEnter, ObjectOf(o));
}
void ZWPlayerColliderController::OnTriggerStay2D(const Ref<Collider2D>& o) {
    CallIfSet(onTriggerStay, ObjectOf(o));
}
void ZWPlayerColliderController::OnTriggerExit2D(const Ref<Collider2D>& o) {
    CallIfSet(onTriggerExit, ObjectOf(o));
}

void ZWPlayerMonoCtrl::OnTriggerEnter2D(const Ref<Collider2D>& o) {
    CallIfSet(onTriggerEnter2D, ObjectOf(o));
}
void ZWPlayerMonoCtrl::OnTriggerStay2D(const Ref<Collider2D>& o) {
    CallIfSet(onTriggerStay2D, ObjectOf(o));
}
void ZWPlayerMonoCtrl::OnTriggerExit2D(const Ref<Collider2D>& o) {
    CallIfSet(onTriggerExit2D, ObjectOf(o));
}

void ZWModelIdle::OnCreate() {
    animator = GetComponent<Animator>();
}

void ZWModelIdle::RandomPlay() {
    (void)Random::Range(-1.0f, 1.0f); // what it is to choose is not settled: it plays nothing
}

} // namespace Yarlo
