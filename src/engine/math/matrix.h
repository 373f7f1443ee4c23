// 4x4 matrices, column-major, acting on column vectors.
//
// View and projection matrices follow the graphics convention: the view (camera) space looks
// along its negative z axis and clip space depth runs from -1 (near) to 1 (far), so a camera's
// worldToCameraMatrix is the inverse of its placement with the z row negated.
#pragma once
#include "engine/math/quaternion.h"

namespace Engine {

struct SCRIPT() Matrix4x4 {
    NOSCRIPT float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // m[col * 4 + row]

    PROPERTY static Matrix4x4 identity() { return {}; }
    static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
    NOSCRIPT float operator()(int row, int col) const { return m[col * 4 + row]; }
    NOSCRIPT float& operator()(int row, int col) { return m[col * 4 + row]; }
    /// The element at row and column, each 0 to 3 (else OutOfRangeError): what scripts use.
    float Get(int row, int col) const;
    void Set(int row, int col, float value);
    PROPERTY static Matrix4x4 zero() {
        Matrix4x4 z;
        for (float& v : z.m) v = 0;
        return z;
    }
    static Matrix4x4 Translate(Vector3 t) { return TRS(t, {}, Vector3::one()); }
    static Matrix4x4 Rotate(Quaternion r) { return TRS({}, r, Vector3::one()); }
    static Matrix4x4 Scale(Vector3 s) { return TRS({}, {}, s); }
    /// A perspective projection. A field of view outside 0.01 to 179.99 degrees is clamped, a
    /// near plane at or below 0 becomes 0.0001 and a far plane not beyond the near one is moved
    /// just past it, so degenerate settings draw nothing sensible but never produce NaNs.
    static Matrix4x4 Perspective(float fovDeg, float aspect, float zNear, float zFar);
    /// An orthographic projection; an empty extent on any axis is widened to 0.0001.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    /// The placement (not the view) of a viewer at from looking at to: its z axis points at to.
    static Matrix4x4 LookAt(Vector3 from, Vector3 to, Vector3 up);

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(Vector4 v) const;
    /// As an affine placement (w taken as 1, no divide).
    Vector3 MultiplyPoint(Vector3 p) const;
    /// Through a projection: divided by the resulting w (kept as it is when w is 0).
    Vector3 MultiplyPointPerspective(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    /// The inverse; a singular matrix (a scale of 0) gives the zero matrix instead of NaNs.
    PROPERTY Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    NOSCRIPT Vector4 GetRow(int r) const {
        return {(*this)(r, 0), (*this)(r, 1), (*this)(r, 2), (*this)(r, 3)};
    }
    NOSCRIPT Vector4 GetColumn(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]}; }
    NOSCRIPT void SetRow(int r, Vector4 v) {
        (*this)(r, 0) = v.x, (*this)(r, 1) = v.y, (*this)(r, 2) = v.z, (*this)(r, 3) = v.w;
    }
    bool operator==(const Matrix4x4&) const = default;
};

} // namespace Engine
