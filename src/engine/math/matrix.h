// 4x4 matrices, column-major, acting on column vectors.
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
    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    /// The inverse; a singular matrix (a scale of 0) gives the zero matrix instead of NaNs.
    PROPERTY Matrix4x4 inverse() const;
    bool operator==(const Matrix4x4&) const = default;
};

} // namespace Engine
