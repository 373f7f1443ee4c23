// Small value types of game arithmetic: 32-bit floats, left-handed space, y up, z forward.
// Scripts get them as values copied on every crossing, with their operators.
#pragma once
#include "engine/reflect/annotations.h"

#include <cmath>
#include <string>

namespace Engine {

// A plain value: each operator returns a new vector and leaves its operands as they were. The
// default constructor gives (0, 0).
struct SCRIPT() Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_)
        : x(x_)
        , y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Divides without testing s, so a zero gives infinities or NaN under IEEE arithmetic. Code
    // that may meet a zero tests first, as Vector3::normalized does with its length.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    // Compares the floats exactly, with no tolerance: -0 equals 0, and a vector holding NaN is
    // unequal even to itself.
    constexpr bool operator==(const Vector2&) const = default;
    PROPERTY float magnitude() const { return std::sqrt(x * x + y * y); }
    PROPERTY static constexpr Vector2 zero() { return {0, 0}; }
    PROPERTY static constexpr Vector2 one() { return {1, 1}; }
    std::string ToString() const;
    // t is not limited, so values outside 0 to 1 run past the ends: from (0, 0) to (10, 0), t =
    // 1.5 gives (15, 0).
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
};

struct SCRIPT() Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_)
        : x(x_)
        , y(y_)
        , z(z_) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    constexpr bool operator==(const Vector3&) const = default;
    PROPERTY float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // Saves the square root when lengths are only compared, but the limit must then be squared
    // too: (3, 4, 0) gives 25, so test it against 5 * 5.
    PROPERTY constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    // Vectors no longer than 1e-5 give the zero vector, because dividing by so small a length
    // would blow up rounding noise. Callers must therefore expect a result of length 0 as well as
    // 1. (0, 3, 4) has length 5 and gives (0, 0.6, 0.8).
    PROPERTY Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? *this / m : Vector3{};
    }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments matters, since swapping them flips the sign. right() crossed with
    // up() gives (0, 0, 1), which is forward().
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        // Holds t within 0 to 1 so that the result stays between a and b; LerpUnclamped leaves
        // this step out.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return a + (b - a) * t;
    }
    PROPERTY static constexpr Vector3 zero() { return {0, 0, 0}; }
    PROPERTY static constexpr Vector3 one() { return {1, 1, 1}; }
    PROPERTY static constexpr Vector3 up() { return {0, 1, 0}; }
    PROPERTY static constexpr Vector3 right() { return {1, 0, 0}; }
    PROPERTY static constexpr Vector3 forward() { return {0, 0, 1}; }
    std::string ToString() const;
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
};
constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}

struct SCRIPT() Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_)
        : x(x_)
        , y(y_)
        , z(z_)
        , w(w_) {}
    constexpr Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr bool operator==(const Vector4&) const = default;
    std::string ToString() const;
    PROPERTY float magnitude() const { return std::sqrt(x * x + y * y + z * z + w * w); }
    PROPERTY Vector4 normalized() const {
        float m = magnitude();
        // Multiplies by the reciprocal because Vector4 defines no division operator. The length
        // limit is the one Vector3 uses.
        return m > 1e-5f ? *this * (1.0f / m) : Vector4{};
    }
    static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) { return a + (b - a) * t; }
};

/// Approximate equality for tests and comparisons of computed positions.
inline bool NearlyEqual(Vector3 a, Vector3 b, float eps = 1e-4f) {
    // Each axis is tested on its own, so the points may lie further apart than eps along a
    // diagonal. A difference of exactly eps passes and NaN fails. eps is absolute: from 1024 up,
    // neighbouring floats are about 0.00012 apart, more than the default, so larger coordinates
    // need a larger eps.
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

} // namespace Engine
