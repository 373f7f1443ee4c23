/*
 * Reduces parameter values to 32-bit hashes and blends the int, colour and four-component kinds.
 * Colours and vectors hash through the float overload, so its zero rule covers them too, and
 * GetHash folds the result with the override flag. The interpolators write only value;
 * overrideState stays as it was.
 */
#include "render/settings/rps_parameter.h"

#include <bit>
#include <cmath>

namespace RPS {

namespace {
// Order matters: {1, 2} gives (17 * 23 + 1) * 23 + 2 = 9018, {2, 1} gives 9040.
std::int32_t Fold(std::initializer_list<std::int32_t> parts) {
    // Unsigned, because signed overflow would be undefined where this wraps.
    std::uint32_t h = 17;
    for (std::int32_t p : parts) h = h * 23u + static_cast<std::uint32_t>(p);
    return static_cast<std::int32_t>(h);
}
} // namespace

std::int32_t HashOf(bool v) {
    return v ? 1 : 0;
}
std::int32_t HashOf(int v) {
    return v;
}
std::int32_t HashOf(float v) {
    if (v == 0) v = 0; // -0 and 0 are equal values
    // The bits, not a numeric cast, which would turn 0.25 and 0.75 both into 0.
    return std::bit_cast<std::int32_t>(v);
}
std::int32_t HashOf(Engine::Color v) {
    return Fold({HashOf(v.r), HashOf(v.g), HashOf(v.b), HashOf(v.a)});
}
std::int32_t HashOf(Engine::Vector2 v) {
    return Fold({HashOf(v.x), HashOf(v.y)});
}
std::int32_t HashOf(Engine::Vector3 v) {
    return Fold({HashOf(v.x), HashOf(v.y), HashOf(v.z)});
}
std::int32_t HashOf(Engine::Vector4 v) {
    return Fold({HashOf(v.x), HashOf(v.y), HashOf(v.z), HashOf(v.w)});
}
// Identity, not content: editing the object leaves the hash unchanged.
std::int32_t HashOf(const Engine::Ref<Engine::Object>& v) {
    // An empty reference hashes as 0; an object by its instance id.
    return v.IsNull() ? 0 : static_cast<std::int32_t>(v.Get()->InstanceId());
}

void ThrowParameterCast(const std::type_info& want, const std::type_info& got) {
    throw Engine::ConversionError(std::string("a parameter of ") + got.name() + " is not one of value type " +
                                  want.name());
}

void IntParameter::Interp(int from, int to, float t) {
    // From 1 to 4 at t = 0.5: 1 + 3 * 0.5 = 2.5, stored as 2.
    value = static_cast<int>(static_cast<float>(from) + static_cast<float>(to - from) * t);
}

void ColorParameter::Interp(Engine::Color from, Engine::Color to, float t) {
    // Alpha blends like the other channels, and t is not clamped.
    value = Engine::Color(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                          from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t);
}

void Vector4Parameter::Interp(Engine::Vector4 from, Engine::Vector4 to, float t) {
    value = Engine::Vector4{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                            from.z + (to.z - from.z) * t, from.w + (to.w - from.w) * t};
}

} // namespace RPS
