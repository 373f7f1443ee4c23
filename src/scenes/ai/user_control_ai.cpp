/*
 * Steers a character toward a point or a moving target and applies the result to its transform.
 * The order methods only record a destination, a look point and a callback;
 * UserControlAI::OnUpdate turns them into state, and CharacterMotor::OnUpdate, which runs later in
 * the frame, moves and turns the object by it. The step the motor took comes back as Velocity on
 * the next update.
 */
#include "scenes/ai/user_control_ai.h"

#include "engine/graphics/camera.h"
#include "engine/math/quaternion.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <algorithm>
#include <cmath>

using namespace Engine;

// ---- UserControlThirdPerson ----

void UserControlThirdPerson::OnCreate() {
    transform_ = transform();
}

void UserControlThirdPerson::OnStart() {
    auto main = Camera::main();
    cam = main ? main->transform() : transform_;
}

// ---- UserControlAI ----

void UserControlAI::OnStart() {
    UserControlThirdPerson::OnStart();
    parent = transform()->Parent() ? Ref<Transform>(transform()->Parent()) : nullptr;
    // Read once at start, so changing walkByDefault later has no effect. At the motor's default
    // speed of 2, walking covers 1 unit per second.
    moveSpeed = walkByDefault ? 0.5f : 1;
}

Vector3 UserControlAI::FromParent(Vector3 pos) {
    // Looked up on each call because the character may have been reparented. The point is
    // converted once, so a parent that moves later does not carry the destination along.
    parent = transform()->Parent() ? Ref<Transform>(transform()->Parent()) : nullptr;
    return parent ? parent->TransformPoint(pos) : pos;
}

void UserControlAI::GoToPos(Vector3 pos, Callback<void()> callback) {
    DestinationPos = FromParent(pos);
    ForceLookAt = false;
    mode = PilotMode::GoToPos;
    goalRechedCallback = std::move(callback);
}

void UserControlAI::GoToPos(Vector3 pos, Vector3 lookat, Callback<void()> callback) {
    // Has to come first: it clears ForceLookAt, which LookAt then sets.
    GoToPos(pos, std::move(callback));
    LookAt(lookat, false);
}

void UserControlAI::GoToPos(Vector3 pos, Ref<Transform> lookat, Callback<void()> callback) {
    GoToPos(pos, std::move(callback));
    LookAt(std::move(lookat));
}

void UserControlAI::FollowTransform(Ref<Transform> target, Callback<void()> callback) {
    if (!target) return;
    moveTarget = std::move(target);
    ForceLookAt = false;
    mode = PilotMode::FollowTransform;
    goalRechedCallback = std::move(callback);
}

void UserControlAI::LookAt(Vector3 pos, bool world) {
    const Vector3 local = pos;
    parent = transform()->Parent() ? Ref<Transform>(transform()->Parent()) : nullptr;
    LookAtPos = parent && !world ? parent->TransformPoint(local) : local;
    ForceLookAt = true;
}

void UserControlAI::LookAt(Ref<Transform> lookAtTarget) {
    // Samples the position once; the character does not keep tracking the object.
    LookAt(lookAtTarget.Checked()->position(), true);
}

void UserControlAI::Rotate(float angle) {
    Ref<Transform> t = transform();
    const Vector3 dir = Quaternion::AngleAxis(angle, t->up()) * t->forward();
    LookAt(t->position() + dir, true);
}

void UserControlAI::Stop() {
    goalRechedCallback = nullptr;
    state.move = {};
    mode = PilotMode::GoToPos;
    ForceLookAt = false;
    // With the destination underfoot, the next update yields no move and a look point at the
    // character itself, so the motor keeps the current rotation.
    DestinationPos = transform()->position();
}

void UserControlAI::OnUpdate() {
    Ref<Transform> t = transform();
    const Vector3 target =
        mode == PilotMode::FollowTransform && moveTarget ? moveTarget->position() : DestinationPos;
    const Vector3 own = t->position();
    // Height is ignored, so a target straight above counts as reached.
    Vector3 d{target.x - own.x, 0, target.z - own.z};
    const float distance = d.magnitude();
    const Vector3 up = t->up();
    d = d - up * Vector3::Dot(d, up);
    const float m = d.magnitude();
    d = m > 1e-6f ? d / m : Vector3{};
    const bool standing = state.move == Vector3{};
    // The wider limit while standing prevents jitter: by default the character walks until it is
    // within 0.5 and sets off again only beyond 0.75. A new destination 0.6 away from a standing
    // character therefore counts as reached at once.
    const float limit = stoppingDistance * (standing ? stoppingThreshold : 1);
    state.move = distance > limit ? d * moveSpeed : Vector3{};
    if (state.move == Vector3{}) {
        state.lookPos = ForceLookAt ? LookAtPos : target;
        // Taken before the call, so that one set inside it (the next leg) is kept.
        if (goalRechedCallback) {
            Callback<void()> reached = std::move(goalRechedCallback);
            goalRechedCallback = nullptr;
            reached();
        }
    } else {
        state.lookPos = target;
    }
    Velocity =
        characterAnimation && characterAnimation->IsAlive() ? characterAnimation->deltaPosition() : Vector3{};
}

// ---- CharacterMotor ----

void CharacterMotor::OnUpdate() {
    auto control = GetComponent<UserControlThirdPerson>();
    // Cleared first, so deltaPosition reports no movement when there is no control component.
    delta_ = {};
    if (!control) return;
    Ref<Transform> t = transform();
    const float dt = Time::deltaTime();
    delta_ = control->state.move * (speed * dt);
    t->position(t->position() + delta_);
    Vector3 face = control->state.lookPos - t->position();
    face.y = 0;
    if (face.magnitude() < 1e-4f) return;
    const Quaternion goal = Quaternion::LookRotation(face, Vector3::up());
    const float angle = Quaternion::Angle(t->rotation(), goal);
    const float step = turnSpeed * dt;
    // Turns at a constant rate without overshooting. At 720 degrees per second and a frame of
    // 0.02, the step is 14.4 degrees: a 90 degree turn advances by 0.16 of the way, and a 10
    // degree one snaps to the goal.
    t->rotation(angle <= step || angle < 1e-3f ? goal : Quaternion::Slerp(t->rotation(), goal, step / angle));
}
