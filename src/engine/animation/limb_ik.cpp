/*
 * Bends two-bone limbs toward their targets, and installs the callback that runs all the pose
 * solvers. Enabling any of these components calls HookPoseSolvers, which registers the callback
 * once. Solve finds the elbow's place from the bone lengths, turns the upper bone to it, then the
 * lower bone to the goal, and the end bone last.
 */
#include "engine/animation/limb_ik.h"

#include "engine/base/live_list.h"

#include "engine/animation/cloth.h"
#include "engine/animation/constraints.h"
#include "engine/animation/hand_poser.h"

#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine {

namespace {

Internal::LiveList<LimbIK>& Live() {
    static Internal::LiveList<LimbIK> v;
    return v;
}

/// The rotation that turns direction a onto direction b (both non-zero).
Quaternion FromTo(Vector3 a, Vector3 b) {
    // The cross product with 1 + d normalises to the half-angle quaternion: at 90 degrees d is 0,
    // and both parts become 0.707. For opposite directions that sum vanishes, so any perpendicular
    // axis serves for a half turn.
    a = a.normalized(), b = b.normalized();
    const float d = Vector3::Dot(a, b);
    if (d > 0.999999f) return Quaternion();
    if (d < -0.999999f) {
        Vector3 axis = Vector3::Cross(a, Vector3::right());
        if (axis.magnitude() < 1e-4f) axis = Vector3::Cross(a, Vector3::up());
        return Quaternion::AngleAxis(180, axis.normalized());
    }
    const Vector3 c = Vector3::Cross(a, b);
    return Quaternion(c.x, c.y, c.z, 1 + d).normalized();
}

bool Alive(const Ref<Transform>& t) {
    return t && t->IsAlive();
}

} // namespace

namespace Internal {
void HookPoseSolvers() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    // After the late updates, in this order: limbs reach, hands take their poses, constraints follow, cloth
    // swings.
    FrameLoop::AfterLateUpdate().Add([] {
        LimbIK::SolveAll();
        HandPoser::UpdateAll();
        ConstrainAll();
        Cloth::SimulateAll();
    });
}
} // namespace Internal

void LimbIK::OnEnable() {
    Internal::HookPoseSolvers();
    Live().Add(this, registryIndex_);
}

void LimbIK::OnDisable() {
    Live().Remove(registryIndex_);
}

void LimbIK::SolveAll() {
    Live().RunEach([](LimbIK& ik) { ik.Solve(); });
}

void LimbIK::Solve() {
    if (!Alive(bone1) || !Alive(bone2) || !Alive(bone3) || !Alive(target)) return;
    const float w = std::isfinite(positionWeight) ? std::clamp(positionWeight, 0.0f, 1.0f) : 0.0f;
    const float rw = std::isfinite(rotationWeight) ? std::clamp(rotationWeight, 0.0f, 1.0f) : 0.0f;
    const Vector3 a = bone1->position(), b = bone2->position(), c = bone3->position();
    const float l1 = (b - a).magnitude(), l2 = (c - b).magnitude();
    if (w > 0 && l1 > 1e-6f && l2 > 1e-6f) {
        // The goal itself is blended from the end bone's present place, so a partial weight still
        // gives a proper bend.
        const Vector3 goal = Vector3::LerpUnclamped(c, target->position(), w);
        Vector3 toGoal = goal - a;
        float d = toGoal.magnitude();
        if (d > 1e-6f) {
            const Vector3 axis = toGoal / d;
            // Keeps the triangle possible: with both bones 1 long and a target 3 away, d becomes
            // 1.99999 and the limb is almost straight.
            d = std::clamp(d, std::fabs(l1 - l2) + 1e-5f, l1 + l2 - 1e-5f);
            // Where the elbow may lie: toward the bend goal, or where it is now.
            Vector3 bend =
                (bendModifier == BendModifier::Goal && Alive(bendGoal)) ? bendGoal->position() - a : b - a;
            // Removing the part along the axis leaves the direction in which the elbow stands out.
            Vector3 side = bend - axis * Vector3::Dot(bend, axis);
            if (side.magnitude() < 1e-5f) {
                // A straight limb: bend about the upper bone's own up.
                const Vector3 up = bone1->up();
                side = up - axis * Vector3::Dot(up, axis);
            }
            side = side.normalized();
            // Law of cosines: with l1, l2 and d all 1, cosA is 0.5, so the elbow lies 0.5 along
            // the axis and 0.866 to the side.
            const float cosA = std::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0f, 1.0f);
            const Vector3 elbow = a + axis * (l1 * cosA) + side * (l1 * std::sqrt(1 - cosA * cosA));
            bone1->rotation(FromTo(b - a, elbow - a) * bone1->rotation());
            // Read again because turning bone1 moves the bones below it.
            const Vector3 b2 = bone2->position(), c2 = bone3->position();
            const Vector3 end = a + axis * d;
            bone2->rotation(FromTo(c2 - b2, end - b2) * bone2->rotation());
        }
    }
    // Comes after the position solve, whose turns would otherwise carry the end bone away from
    // this rotation.
    if (rw > 0) bone3->rotation(Quaternion::Slerp(bone3->rotation(), target->rotation(), rw));
}

} // namespace Engine
