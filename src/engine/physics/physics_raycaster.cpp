/*
 * Casts the camera's ray through a pointer position and appends one result for each collider met
 * to the event system's list. The hits land in hits_, which doubles until they fit, are sorted by
 * distance and cut to the maximum. Without an enabled camera, or with the pointer outside its
 * rectangle, the list stays as it was.
 */
#include "engine/physics/physics_raycaster.h"

#include "engine/graphics/camera.h"
#include "engine/physics/collider.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Engine {

Camera* PhysicsRaycaster::eventCamera() const {
    auto c = GetComponent<Camera>();
    // The pointer returned carries no reference of its own.
    return c ? c.Get() : nullptr;
}

int PhysicsRaycaster::finalEventMask() const {
    Camera* cam = eventCamera();
    return cam ? cam->cullingMask() & mask_ : mask_;
}

int PhysicsRaycaster::sortOrderPriority() const {
    return INT_MIN;
}
int PhysicsRaycaster::renderOrderPriority() const {
    return INT_MIN;
}

void PhysicsRaycaster::Raycast(const PointerEventData& e, std::vector<RaycastResult>& results) {
    Camera* cam = eventCamera();
    if (!cam || !cam->isActiveAndEnabled()) return;
    const Rect px = cam->pixelRect();
    // Right and top edges are excluded: a rectangle from 0 with width 100 takes 99.5 but not 100.
    if (e.position.x < px.x || e.position.y < px.y || e.position.x >= px.x + px.width ||
        e.position.y >= px.y + px.height)
        return;
    const Ray ray = cam->ScreenPointToRay({e.position.x, e.position.y, 0});
    const float length = cam->farClipPlane() - cam->nearClipPlane();
    // Written negated so that NaN is turned away too.
    if (!(length > 0)) return;
    // Bullet reports what fits; grow the buffer until everything on the ray fits.
    if (hits_.size() < 16) hits_.resize(16);
    int n = 0;
    for (;;) {
        n = Physics::RaycastNonAlloc(ray.origin, ray.direction, hits_.data(), static_cast<int>(hits_.size()),
                                     length, finalEventMask());
        // A full buffer may have lacked room, so 16 hits in 16 slots cast again with 32.
        if (n < static_cast<int>(hits_.size())) break;
        hits_.resize(hits_.size() * 2);
    }
    std::sort(hits_.begin(), hits_.begin() + n,
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    // The count before the cut, so that the last loop also releases hits beyond max_.
    const int written = n;
    if (max_ > 0 && n > max_) n = max_;
    Ref<BaseRaycaster> self(this);
    for (int i = 0; i < n; ++i) {
        const RaycastHit& h = hits_[static_cast<std::size_t>(i)];
        if (!h.collider) continue;
        RaycastResult r;
        r.gameObject = h.collider->sceneObject();
        r.module = self;
        r.distance = h.distance;
        r.worldPosition = h.point;
        r.worldNormal = h.normal;
        r.screenPosition = e.position;
        // Counts on from results that were already in the list.
        r.index = static_cast<int>(results.size());
        results.push_back(r);
    }
    // Hold no collider between casts.
    for (int i = 0; i < written; ++i) hits_[static_cast<std::size_t>(i)].collider = nullptr;
}

} // namespace Engine
