/*
 * Implements rotations as quaternions and 4x4 matrices for placement and projection, plus the text
 * form of the vector types. Angles come in and go out as degrees and are turned into radians only
 * around the trigonometric calls. Placements are built by rotating the scaled axes with a
 * quaternion, and a look-at placement gets its quaternion from a direction first. Matrix cells are
 * stored column by column, which the hand-written index arithmetic and the copies to and from glm
 * depend on.
 */
#include "engine/math/matrix.h"

#include "engine/base/error.h"
#include "engine/base/format.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat4x4.hpp>

#include <cmath>
#include <cstring>

namespace Engine {

namespace {
constexpr float kDeg = 3.14159265358979f / 180.0f;

float Repeat360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative angle such as -1e-9 rounds to exactly 360 when 360 is added, which would
    // break the half-open range.
    if (r >= 360.0f) r = 0;
    return r;
}
} // namespace

// eulerAngles undoes exactly this product, so the order in both must change together.
Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    Quaternion qx = AngleAxis(xDeg, Vector3::right());
    Quaternion qy = AngleAxis(yDeg, Vector3::up());
    Quaternion qz = AngleAxis(zDeg, Vector3::forward());
    return qy * qx * qz; // z first, then x, then y
}

Quaternion Quaternion::AngleAxis(float deg, Vector3 axis) {
    Vector3 a = axis.normalized();
    // Rotating a vector applies the quaternion on both sides, hence the half angle: 90 degrees
    // about y gives about (0, 0.7071, 0, 0.7071).
    float h = deg * kDeg * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quaternion Quaternion::normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    // Too short to have a direction: the result is the identity, not a division by almost 0.
    if (n < 1e-12f) return {};
    return {x / n, y / n, z / n, w / n};
}

Vector3 Quaternion::eulerAngles() const {
    // Inverse of qy * qx * qz: read the rotation matrix.
    Quaternion q = normalized();
    float sx = 2.0f * (q.w * q.x - q.y * q.z);
    // Rounding can push the sine slightly past 1, where asin returns NaN.
    sx = sx > 1 ? 1 : (sx < -1 ? -1 : sx);
    float ex, ey, ez;
    ex = std::asin(sx);
    // Beyond about 89.74 degrees of x, the y and z turns share nearly the same axis and the usual
    // atan2 arguments shrink towards 0. The other branch sets z to 0 and puts the whole turn into
    // y: Euler(90, 30, 10) reads back as about (90, 20, 0).
    if (std::fabs(sx) < 0.99999f) {
        ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    } else {
        ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        ez = 0;
    }
    return {Repeat360(ex / kDeg), Repeat360(ey / kDeg), Repeat360(ez / kDeg)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() < 1e-10f) return {};
    Vector3 r = Vector3::Cross(up, f).normalized();
    // up runs along the view direction, as when looking straight up with the default up, so the z
    // axis takes its place in finding the right vector.
    if (r.sqrMagnitude() < 1e-10f) r = Vector3::Cross(Vector3::forward(), f).normalized();
    Vector3 u = Vector3::Cross(f, r);
    // Rotation matrix columns r, u, f to quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quaternion q;
    // Each branch takes the root for a component that is not near 0, since the other three are
    // divided by s, four times that component. No rotation has trace 3, so s = 4 and w = 1; half a
    // turn about y has trace -1 and takes the m11 branch with y = 1.
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(th) approaches 0 and the division below loses precision. A
    // straight blend is close enough there, but shortens the quaternion and so needs normalizing.
    if (d > 0.9995f) {
        return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                          a.w + (b.w - a.w) * t}
            .normalized();
    }
    float th = std::acos(d);
    float sa = std::sin((1 - t) * th) / std::sin(th), sb = std::sin(t * th) / std::sin(th);
    return {a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // The absolute value treats q and -q as equal, which keeps the angle within 0 to 180. A
    // quarter turn has d of about 0.7071, an acos of 45 degrees, and gives 90.
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    d = d > 1 ? 1 : d;
    return 2.0f * std::acos(d) / kDeg;
}

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
    Matrix4x4 o;
    // The columns are the scaled axes after rotation, so a point is scaled first, then rotated,
    // then moved by t.
    Vector3 cx = r * Vector3{s.x, 0, 0}, cy = r * Vector3{0, s.y, 0}, cz = r * Vector3{0, 0, s.z};
    o.m[0] = cx.x, o.m[1] = cx.y, o.m[2] = cx.z, o.m[3] = 0;
    o.m[4] = cy.x, o.m[5] = cy.y, o.m[6] = cy.z, o.m[7] = 0;
    o.m[8] = cz.x, o.m[9] = cz.y, o.m[10] = cz.z, o.m[11] = 0;
    o.m[12] = t.x, o.m[13] = t.y, o.m[14] = t.z, o.m[15] = 1;
    return o;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    // The product applies o first and then this matrix. A separate result keeps both operands
    // intact while cells are still being read.
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            float v = 0;
            for (int k = 0; k < 4; ++k) v += (*this)(rr, k) * o(k, c);
            r(rr, c) = v;
        }
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out m[12] to m[14], so directions turn and scale but do not move: a pure translation
// returns v unchanged.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
            m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
            m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

Vector3 Matrix4x4::MultiplyPointPerspective(Vector3 p) const {
    Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
    if (r.w == 0) return {r.x, r.y, r.z};
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) r(rr, c) = (*this)(c, rr);
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
    // The negated comparisons in these guards also replace NaN, which would pass a plain fovDeg <
    // 0.01f.
    if (!(fovDeg >= 0.01f)) fovDeg = 0.01f;
    if (fovDeg > 179.99f) fovDeg = 179.99f;
    if (!(aspect > 1e-6f)) aspect = 1e-6f;
    if (!(zNear > 1e-4f)) zNear = 1e-4f;
    if (!(zFar > zNear + 1e-4f)) zFar = zNear + 1e-4f;
    float f = 1.0f / std::tan(fovDeg * kDeg * 0.5f);
    // Starts from zero because the default matrix is the identity, and its 1 in the last cell
    // would be added to w.
    Matrix4x4 r = zero();
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    // With near 1 and far 3 these cells are -2 and -3. A point at z = -1 gets depth -1 and w 1,
    // and one at z = -3 gets 3 and w 3, so dividing by w gives -1 and 1.
    r(2, 2) = (zFar + zNear) / (zNear - zFar);
    r(2, 3) = 2 * zFar * zNear / (zNear - zFar);
    r(3, 2) = -1;
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float l, float rt, float b, float t, float n, float f) {
    auto widen = [](float& lo, float& hi) {
        // Only the upper bound moves. The size is compared without its sign, so reversed bounds
        // stay as they are and flip the axis.
        if (!(std::fabs(hi - lo) > 1e-4f)) hi = lo + 1e-4f;
    };
    widen(l, rt);
    widen(b, t);
    widen(n, f);
    // Keeps the identity's last row, so w stays 1 and size does not change with distance.
    Matrix4x4 r;
    r(0, 0) = 2 / (rt - l);
    r(1, 1) = 2 / (t - b);
    r(2, 2) = -2 / (f - n);
    r(0, 3) = -(rt + l) / (rt - l);
    r(1, 3) = -(t + b) / (t - b);
    r(2, 3) = -(f + n) / (f - n);
    return r;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up) {
    // When from equals to there is no direction, and LookRotation's identity leaves a plain move
    // to from.
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one());
}

Matrix4x4 Matrix4x4::inverse() const {
    glm::mat4 g;
    // glm also stores columns one after another, so the cells copy straight across without a
    // transpose.
    std::memcpy(&g[0][0], m, sizeof m);
    float det = glm::determinant(g);
    Matrix4x4 r;
    // The limit is on the determinant, which is the cube of a uniform scale: scales below roughly
    // 2e-7 already count as singular.
    if (!std::isfinite(det) || std::fabs(det) < 1e-20f) {
        std::memset(r.m, 0, sizeof r.m);
        return r;
    }
    glm::mat4 inv = glm::inverse(g);
    std::memcpy(r.m, &inv[0][0], sizeof r.m);
    return r;
}

namespace {
// operator() does no checking, and a bad row can land in another cell: row 4, column 0 would be
// m[4], which is row 0, column 1.
void CheckCell(int row, int col) {
    if (row < 0 || row > 3 || col < 0 || col > 3)
        throw OutOfRangeError("a matrix element is at row and column 0 to 3, not " + std::to_string(row) +
                              ", " + std::to_string(col));
}
} // namespace

float Matrix4x4::Get(int row, int col) const {
    CheckCell(row, col);
    return (*this)(row, col);
}

void Matrix4x4::Set(int row, int col, float value) {
    // Checked before the write, so a call that throws leaves the matrix unchanged.
    CheckCell(row, col);
    (*this)(row, col) = value;
}

std::string Vector2::ToString() const {
    return Format("({0:F2}, {1:F2})", x, y);
}
std::string Vector3::ToString() const {
    return Format("({0:F2}, {1:F2}, {2:F2})", x, y, z);
}
std::string Vector4::ToString() const {
    return Format("({0:F2}, {1:F2}, {2:F2}, {3:F2})", x, y, z, w);
}
std::string Quaternion::ToString() const {
    return Format("({0:F5}, {1:F5}, {2:F5}, {3:F5})", x, y, z, w);
}

} // namespace Engine
