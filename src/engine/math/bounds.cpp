/*
 * Grows, tests and transforms axis-aligned boxes, intersects rays with planes, and checks boxes
 * against a view frustum. Boxes are stored as centre and half size, so the tests first derive
 * corners, and touching edges count as inside. Frustum planes are normalised when built so that
 * the box test can compare real distances.
 */
#include "engine/math/bounds.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// A default Bounds is a point at the origin, so growing one also takes in the origin.
void Bounds::Encapsulate(Vector3 p) {
    Vector3 lo = min(), hi = max();
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    *this = FromMinMax(lo, hi);
}

void Bounds::Encapsulate(const Bounds& b) {
    Encapsulate(b.min());
    Encapsulate(b.max());
}

bool Bounds::Contains(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& b) const {
    Vector3 a0 = min(), a1 = max(), b0 = b.min(), b1 = b.max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

Bounds Bounds::Transformed(const Matrix4x4& m) const {
    Bounds r;
    r.center = m.MultiplyPoint(center);
    // Absolute values add up each axis's largest reach: half sizes of 1 turned 45 degrees about z
    // give about 1.414 in x and y.
    for (int row = 0; row < 3; ++row) {
        float e = std::fabs(m(row, 0)) * extents.x + std::fabs(m(row, 1)) * extents.y +
                  std::fabs(m(row, 2)) * extents.z;
        (&r.extents.x)[row] = e;
    }
    return r;
}

Plane Plane::FromPointNormal(Vector3 point, Vector3 normal) {
    Vector3 n = normal.normalized();
    return {n, -Vector3::Dot(n, point)};
}

// Works from either side of the plane. From height 5 straight down onto y = 0, denom is -1 and
// enter is 5. A plane behind the origin returns false with enter negative.
bool Plane::Raycast(const Ray& ray, float& enter) const {
    float denom = Vector3::Dot(normal, ray.direction);
    if (std::fabs(denom) < 1e-7f) {
        enter = 0;
        return false;
    }
    enter = -GetDistanceToPoint(ray.origin) / denom;
    return enter >= 0;
}

Frustum Frustum::FromMatrix(const Matrix4x4& vp) {
    Frustum f;
    Vector4 r0 = vp.GetRow(0), r1 = vp.GetRow(1), r2 = vp.GetRow(2), r3 = vp.GetRow(3);
    auto make = [](Vector4 v) {
        float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (len < 1e-12f) return Plane({0, 0, 0}, 1); // a degenerate plane rejects nothing
        return Plane({v.x / len, v.y / len, v.z / len}, v.w / len);
    };
    auto add = [](Vector4 a, Vector4 b) { return Vector4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; };
    auto sub = [](Vector4 a, Vector4 b) { return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; };
    // A point is inside when -w <= x <= w, and likewise for y and z; row 3 plus row 0 expresses x
    // >= -w.
    f.planes = {make(add(r3, r0)), make(sub(r3, r0)), make(add(r3, r1)),
                make(sub(r3, r1)), make(add(r3, r2)), make(sub(r3, r2))};
    return f;
}

bool Frustum::Intersects(const Bounds& b) const {
    for (const Plane& p : planes) {
        // The box's reach along the normal: with r = 1, a centre at -1.5 is rejected and one at
        // -0.5 kept.
        float r = std::fabs(p.normal.x) * b.extents.x + std::fabs(p.normal.y) * b.extents.y +
                  std::fabs(p.normal.z) * b.extents.z;
        if (p.GetDistanceToPoint(b.center) < -r) return false;
    }
    return true;
}

} // namespace Engine
