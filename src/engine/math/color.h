// Colours: Color holds four floats (linear, not clamped), Color32 four bytes.
#pragma once
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <string>

namespace Engine {

struct SCRIPT() Color {
    float r = 0, g = 0, b = 0, a = 0;
    constexpr Color() = default;
    // Alpha defaults to 1 here but to 0 in the default constructor, so Color(0, 0, 0) equals
    // black() while Color() equals clear().
    constexpr Color(float r_, float g_, float b_, float a_ = 1)
        : r(r_)
        , g(g_)
        , b(b_)
        , a(a_) {}
    // The operators treat alpha like the other channels and clamp nothing: white() + white() is
    // {2, 2, 2, 2}. LerpUnclamped needs that, since b - a may be negative.
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr bool operator==(const Color&) const = default;
    /// Component-wise, not clamped (t outside 0..1 extrapolates).
    static constexpr Color LerpUnclamped(Color a, Color b, float t) { return a + (b - a) * t; }
    static constexpr Color Lerp(Color a, Color b, float t) {
        return LerpUnclamped(a, b, t < 0 ? 0 : (t > 1 ? 1 : t));
    }
    constexpr Vector4 ToVector4() const { return {r, g, b, a}; }
    static constexpr Color FromVector4(Vector4 v) { return {v.x, v.y, v.z, v.w}; }
    // The weights add up to 1, so white() gives about 1 and red() gives 0.299. Alpha plays no
    // part, and components above 1 can push the result above 1.
    PROPERTY constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    std::string ToString() const;

    PROPERTY static constexpr Color white() { return {1, 1, 1, 1}; }
    PROPERTY static constexpr Color black() { return {0, 0, 0, 1}; }
    PROPERTY static constexpr Color clear() { return {0, 0, 0, 0}; }
    PROPERTY static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1}; }
    PROPERTY static constexpr Color red() { return {1, 0, 0, 1}; }
    PROPERTY static constexpr Color green() { return {0, 1, 0, 1}; }
    PROPERTY static constexpr Color blue() { return {0, 0, 1, 1}; }
    PROPERTY static constexpr Color magenta() { return {1, 0, 1, 1}; }
};

struct SCRIPT() Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
        : r(r_)
        , g(g_)
        , b(b_)
        , a(a_) {}
    constexpr bool operator==(const Color32&) const = default;
    /// Each component clamped to 0..1 and rounded to the nearest byte; NaN reads 0.
    static constexpr Color32 FromColor(Color c) {
        auto q = [](float v) {
            // The negated test is what catches NaN: v > 0 is false for it, so it becomes 0 before
            // the cast, where a NaN would be undefined behaviour.
            v = !(v > 0) ? 0 : (v > 1 ? 1 : v);
            // The cast truncates, so adding 0.5 rounds: 0.5 gives 127.5 + 0.5 = 128. A full 1
            // gives 255.5, which still truncates to 255 and fits the byte.
            return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
        };
        return {q(c.r), q(c.g), q(c.b), q(c.a)};
    }
    // Dividing by 255 maps 255 to exactly 1, and FromColor brings each byte back unchanged: 128
    // becomes about 0.502, then 128 again.
    constexpr Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

} // namespace Engine
