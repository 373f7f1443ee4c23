// Bounds (axis-aligned boxes), planes, rays and the six planes of a view frustum.
#pragma once
#include "engine/math/matrix.h"
#include "engine/reflect/annotations.h"

#include <array>

namespace Engine {

struct SCRIPT() Bounds {
    Vector3 center{};
    Vector3 extents{}; ///< half the size
    constexpr Bounds() = default;
    constexpr Bounds(Vector3 c, Vector3 size)
        : center(c)
        , extents(size * 0.5f) {}
    constexpr Vector3 size() const { return extents * 2.0f; }
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }
    static Bounds FromMinMax(Vector3 lo, Vector3 hi) { return Bounds((lo + hi) * 0.5f, hi - lo); }
    void Encapsulate(Vector3 p);
    void Encapsulate(const Bounds& b);
    bool Contains(Vector3 p) const;
    bool Intersects(const Bounds& b) const;
    /// The box around this box placed by m (a transformed box grows to stay axis-aligned).
    Bounds Transformed(const Matrix4x4& m) const;
    constexpr bool operator==(const Bounds&) const = default;
};

/// The points p with Dot(normal, p) + distance == 0; the normal side is positive.
struct SCRIPT() Plane {
    Vector3 normal{0, 1, 0};
    float distance = 0;
    constexpr Plane() = default;
    constexpr Plane(Vector3 n, float d)
        : normal(n)
        , distance(d) {}
    static Plane FromPointNormal(Vector3 point, Vector3 normal);
    constexpr float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
    /// Distance along the ray to the plane; false when the ray runs parallel or away from it.
    bool Raycast(const struct Ray& ray, float& enter) const;
};

struct SCRIPT() Ray {
    Vector3 origin{};
    Vector3 direction{0, 0, 1}; ///< normalised
    constexpr Vector3 GetPoint(float d) const { return origin + direction * d; }
};

/// The six planes (left, right, bottom, top, near, far) of a view-projection matrix, normals
/// pointing inwards.
struct Frustum {
    std::array<Plane, 6> planes;
    static Frustum FromMatrix(const Matrix4x4& viewProjection);
    /// False only when the box lies wholly outside one plane.
    bool Intersects(const Bounds& b) const;
};

} // namespace Engine
