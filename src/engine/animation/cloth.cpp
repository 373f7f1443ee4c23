/*
 * Steps each enabled cloth once per frame and hands the moved vertices to its renderer.
 * SimulateAll passes the frame time to Simulate, which reads the skinned positions, integrates,
 * limits the reach, applies colliders and overrides the renderer's positions, all in the
 * renderer's local space. The motion lives in pos_ and prev_, whose difference is the velocity. An
 * empty pos_ means that the next step starts again from the skin.
 */
#include "engine/animation/cloth.h"

#include "engine/base/live_list.h"

#include "engine/animation/limb_ik.h"
#include "engine/base/log.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

Internal::LiveList<Cloth>& Live() {
    static Internal::LiveList<Cloth> v;
    return v;
}

constexpr float kGravity = -9.81f;

// Projects p on the segment and clamps to its ends: with a at x = 0, b at x = 2 and p at x = 3, t
// is 1.5, clamped to 1, giving b. A segment of no length gives a.
Vector3 ClosestOnSegment(Vector3 p, Vector3 a, Vector3 b) {
    const Vector3 ab = b - a;
    const float len2 = Vector3::Dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(Vector3::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

// Moves p out of the ball around c.
void PushOut(Vector3& p, Vector3 c, float r) {
    const Vector3 d = p - c;
    const float len = d.magnitude();
    if (len >= r) return;
    p = len > 1e-6f ? c + d * (r / len) : c + Vector3(0, r, 0);
}

} // namespace

SkinnedMeshRenderer* Cloth::Skin() const {
    if (!Owner()) return nullptr;
    Ref<SkinnedMeshRenderer> s = Owner()->GetComponent<SkinnedMeshRenderer>();
    return s ? s.Get() : nullptr;
}

void Cloth::OnEnable() {
    Internal::HookPoseSolvers();
    Live().Add(this, registryIndex_);
    pos_.clear(); // starts again from the skinned places
}

void Cloth::OnDisable() {
    Live().Remove(registryIndex_);
    if (SkinnedMeshRenderer* s = Skin()) s->OverridePositions({});
}

void Cloth::OnDestroy() {
    if (SkinnedMeshRenderer* s = Skin()) s->OverridePositions({});
}

void Cloth::ResetCloth() {
    pos_.clear();
    prev_.clear();
}

void Cloth::SimulateAll() {
    const float dt = Time::deltaTime();
    Live().RunEach([dt](Cloth& c) { c.Simulate(dt); });
}

void Cloth::Simulate(float dt) {
    SkinnedMeshRenderer* skin = Skin();
    // A non-finite position would be carried into every later step through pos_ and prev_, so a
    // bad time step is refused.
    if (!skin || !std::isfinite(dt) || dt < 0) return;
    skin->SkinnedPositions(skinned_);
    const std::size_t n = skinned_.size();
    if (n == 0) return;
    // Covers the first step, a reset and a changed vertex count. Equal pos_ and prev_ mean no
    // velocity.
    if (pos_.size() != n) {
        pos_ = skinned_;
        prev_ = skinned_;
    }
    const Transform& t = *Owner()->RawTransform();
    const Matrix4x4 toLocal = t.worldToLocalMatrix();
    Vector3 accel = externalAcceleration + (useGravity ? Vector3(0, kGravity, 0) : Vector3());
    // Turned as a direction, so the object's position does not enter into it.
    accel = toLocal.MultiplyVector(accel);
    const float keep = 1 - (std::isfinite(damping) ? std::clamp(damping, 0.0f, 1.0f) : 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const float reach =
            i < maxDistances.size() && std::isfinite(maxDistances[i]) ? maxDistances[i] : 0.0f;
        if (reach <= 0) {
            // Resetting prev_ as well keeps a vertex that is later released from starting with
            // stale speed.
            pos_[i] = prev_[i] = skinned_[i];
            continue;
        }
        // Verlet: the last step's motion carries on.
        const Vector3 now = pos_[i];
        Vector3 next = now + (now - prev_[i]) * keep + accel * (dt * dt);
        // Within its reach of the skinned place.
        const Vector3 away = next - skinned_[i];
        const float d = away.magnitude();
        // Pulled back along the same line: a reach of 0.2 at distance 0.5 scales the offset by
        // 0.4.
        if (d > reach) next = skinned_[i] + away * (reach / d);
        // Stores the place before this step, so a collider's push below counts as motion in the
        // next one.
        prev_[i] = now;
        pos_[i] = next;
    }
    // Never inside a collider (their places in the renderer's space).
    for (const ClothSphereCollider& c : sphereColliders) {
        if (!c.center || !c.center->IsAlive()) continue;
        const Vector3 centre = toLocal.MultiplyPoint(c.center->position());
        for (std::size_t i = 0; i < n; ++i)
            if (i < maxDistances.size() && maxDistances[i] > 0) PushOut(pos_[i], centre, c.radius);
    }
    for (const ClothCapsuleCollider& c : capsuleColliders) {
        if (!c.start || !c.end || !c.start->IsAlive() || !c.end->IsAlive()) continue;
        const Vector3 a = toLocal.MultiplyPoint(c.start->position()),
                      b = toLocal.MultiplyPoint(c.end->position());
        for (std::size_t i = 0; i < n; ++i)
            if (i < maxDistances.size() && maxDistances[i] > 0)
                PushOut(pos_[i], ClosestOnSegment(pos_[i], a, b), c.radius);
    }
    skin->OverridePositions(pos_);
}

} // namespace Engine
