/*
 * Places or scales objects from weighted sources, once per frame and in the order the constraints
 * were enabled. Enabling puts a constraint on one shared list, and ConstrainAll walks it and calls
 * the matching Constrain. Both versions add up their live sources by weight, divide by the total
 * and then blend from the object's present transform by the constraint's own weight. Without a
 * usable source they return before touching the transform.
 */
#include "engine/animation/constraints.h"

#include "engine/animation/limb_ik.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/scene_object.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

std::vector<Component*>& Live() {
    static std::vector<Component*> v;
    return v;
}

// Constraints are few: a plain list, in the order they were enabled.
void Register(Component* c, int& at) {
    Internal::HookPoseSolvers();
    if (at >= 0) return;
    // Only a mark that the component is listed, not its position; Unregister searches by pointer.
    // Enabling twice therefore adds it once.
    at = 0;
    Live().push_back(c);
}

void Unregister(Component* c, int& at) {
    if (at < 0) return;
    auto& v = Live();
    v.erase(std::find(v.begin(), v.end(), c));
    at = -1;
}

// A weight that is not finite counts as 0, so such a source is passed over and such a constraint
// leaves its object where it is.
float Weight(float w) {
    return std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : 0.0f;
}

template <class L>
int Add(L& list, const ConstraintSource& s) {
    list.push_back(s);
    return static_cast<int>(list.size()) - 1;
}

template <class L>
void Remove(L& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw OutOfRangeError(fmt::format("there is no constraint source {}", index));
    list.erase(list.begin() + index);
}

} // namespace

int ParentConstraint::AddSource(const ConstraintSource& source) {
    return Add(sources, source);
}
void ParentConstraint::RemoveSource(int index) {
    Remove(sources, index);
}
int ScaleConstraint::AddSource(const ConstraintSource& source) {
    return Add(sources, source);
}
void ScaleConstraint::RemoveSource(int index) {
    Remove(sources, index);
}

void ParentConstraint::Constrain() {
    if (!constraintActive || !Owner()) return;
    Vector3 position;
    // All zero rather than the identity, because this is a running sum and an identity would pull
    // the blend toward no rotation.
    Quaternion rotation(0, 0, 0, 0);
    float total = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const ConstraintSource& s = sources[i];
        const float w = Weight(s.weight);
        if (!s.sourceTransform || !s.sourceTransform->IsAlive() || w <= 0) continue;
        const Vector3 offset = i < translationOffsets.size() ? translationOffsets[i] : Vector3();
        const Vector3 euler = i < rotationOffsets.size() ? rotationOffsets[i] : Vector3();
        // The offset is on the right, so it turns about the source's own axes. A quaternion and
        // its negative are the same rotation, yet summed with opposite signs they would cancel,
        // hence the flip below.
        Quaternion q = s.sourceTransform->rotation() * Quaternion::Euler(euler);
        // Rotations blend as a weighted sum of the nearer signs, then normalised.
        if (total > 0 && rotation.x * q.x + rotation.y * q.y + rotation.z * q.z + rotation.w * q.w < 0)
            q = Quaternion(-q.x, -q.y, -q.z, -q.w);
        position += s.sourceTransform->TransformPoint(offset) * w;
        rotation = Quaternion(rotation.x + q.x * w, rotation.y + q.y * w, rotation.z + q.z * w,
                              rotation.w + q.w * w);
        total += w;
    }
    if (total <= 0) return;
    Transform& t = *Owner()->RawTransform();
    const float w = Weight(weight);
    // Weights 1 and 0.5 with places at x = 0 and x = 3 sum to 1.5; divided by the total of 1.5,
    // the result is x = 1. The rotation needs no such division, as normalising removes the scale.
    position = position * (1 / total);
    const Quaternion blended = rotation.normalized();
    t.position(Vector3::LerpUnclamped(t.position(), position, w));
    t.rotation(w >= 1 ? blended : Quaternion::Slerp(t.rotation(), blended, w));
}

void ScaleConstraint::Constrain() {
    if (!constraintActive || !Owner()) return;
    Vector3 scale;
    float total = 0;
    for (const ConstraintSource& s : sources) {
        const float w = Weight(s.weight);
        if (!s.sourceTransform || !s.sourceTransform->IsAlive() || w <= 0) continue;
        scale += s.sourceTransform->lossyScale() * w;
        total += w;
    }
    if (total <= 0) return;
    Transform& t = *Owner()->RawTransform();
    scale = scale * (1 / total);
    scale = {scale.x * scaleOffset.x, scale.y * scaleOffset.y, scale.z * scaleOffset.z};
    // The world scale wanted, as a local scale under the parent's.
    const Ref<Transform> parent = t.parent();
    Vector3 under = parent ? parent->lossyScale() : Vector3::one();
    // A world scale of 6 under a parent scaled by 2 needs a local 3. Where the parent's scale is
    // nearly 0 the wanted value is used undivided, which keeps infinities out of the transform.
    auto div = [](float a, float b) { return std::fabs(b) > 1e-8f ? a / b : a; };
    const Vector3 local(div(scale.x, under.x), div(scale.y, under.y), div(scale.z, under.z));
    t.localScale(Vector3::LerpUnclamped(t.localScale(), local, Weight(weight)));
}

void ParentConstraint::OnEnable() {
    Register(this, registryIndex_);
}
void ParentConstraint::OnDisable() {
    Unregister(this, registryIndex_);
}
void ScaleConstraint::OnEnable() {
    Register(this, registryIndex_);
}
void ScaleConstraint::OnDisable() {
    Unregister(this, registryIndex_);
}

namespace Internal {
// A constraint whose source is moved by another one sees the new placement only if that one was
// enabled earlier. The try is inside the loop so that one failure is logged and the rest still
// run.
void ConstrainAll() {
    for (std::size_t i = 0; i < Live().size(); ++i) {
        try {
            Component* c = Live()[i];
            if (auto* p = dynamic_cast<ParentConstraint*>(c))
                p->Constrain();
            else if (auto* s = dynamic_cast<ScaleConstraint*>(c))
                s->Constrain();
        } catch (...) {
            Log::CurrentException();
        }
    }
}
} // namespace Internal

} // namespace Engine
