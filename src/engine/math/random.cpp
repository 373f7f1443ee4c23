#include "engine/math/random.h"

#include <cmath>
#include <random>

// A fused multiply-add rounds once where the written expression rounds twice: on a machine that
// fuses, the same seed would give other floats. The sequence must not depend on that.
#pragma clang fp contract(off)

namespace Engine {

namespace {
constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
constexpr double kTop24 = 16777215.0; // 2^24 - 1: the largest 24-bit draw reads as exactly 1

float Between(float a, float b, float t) noexcept {
    const double d = static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * t;
    float r = static_cast<float>(d);
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    if (r < lo) r = lo;
    if (r > hi) r = hi;
    return r;
}
} // namespace

RandomStream::RandomStream() {
    std::random_device entropy; // only the seed comes from here, never a draw
    InitState(static_cast<int>(entropy()));
}

void RandomStream::InitState(int seed) noexcept {
    state_ = 0;
    NextUInt();
    state_ += static_cast<std::uint32_t>(seed);
    NextUInt();
}

std::uint32_t RandomStream::NextUInt() noexcept {
    const std::uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    const auto x = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
    const auto r = static_cast<std::uint32_t>(old >> 59);
    return (x >> r) | (x << ((32 - r) & 31));
}

std::uint32_t RandomStream::Below(std::uint32_t bound) noexcept {
    // Draws below 2^32 mod bound would make the low results likelier: draw again.
    const std::uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        const std::uint32_t x = NextUInt();
        if (x >= threshold) return x % bound;
    }
}

float RandomStream::value() noexcept {
    return static_cast<float>(static_cast<double>(NextUInt() >> 8) / kTop24);
}

int RandomStream::Range(int min, int max) noexcept {
    if (min == max) return min;
    const std::int64_t span = static_cast<std::int64_t>(max) - min;
    const std::int64_t k = Below(static_cast<std::uint32_t>(span < 0 ? -span : span));
    return static_cast<int>(span > 0 ? min + k : min - k);
}

float RandomStream::Range(float min, float max) noexcept {
    return Between(min, max, value());
}

Vector3 RandomStream::insideUnitSphere() noexcept {
    for (;;) {
        const float x = Range(-1.0f, 1.0f), y = Range(-1.0f, 1.0f), z = Range(-1.0f, 1.0f);
        const double s = double(x) * x + double(y) * y + double(z) * z;
        if (s <= 1) return {x, y, z};
    }
}

Vector2 RandomStream::insideUnitCircle() noexcept {
    for (;;) {
        const float x = Range(-1.0f, 1.0f), y = Range(-1.0f, 1.0f);
        if (double(x) * x + double(y) * y <= 1) return {x, y};
    }
}

Vector3 RandomStream::onUnitSphere() noexcept {
    for (;;) {
        const float x = Range(-1.0f, 1.0f), y = Range(-1.0f, 1.0f), z = Range(-1.0f, 1.0f);
        const double s = double(x) * x + double(y) * y + double(z) * z;
        if (s > 1 || s < 1e-8) continue; // outside the ball, or too near its centre to have a direction
        const double n = std::sqrt(s);
        return {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n)};
    }
}

namespace {
RandomStream& Shared() noexcept {
    static Ref<RandomStream> shared = MakeRef<RandomStream>();
    return *shared;
}
} // namespace

void Random::InitState(int seed) noexcept {
    Shared().InitState(seed);
}
float Random::value() noexcept {
    return Shared().value();
}
int Random::Range(int min, int max) noexcept {
    return Shared().Range(min, max);
}
float Random::Range(float min, float max) noexcept {
    return Shared().Range(min, max);
}
Vector3 Random::insideUnitSphere() noexcept {
    return Shared().insideUnitSphere();
}
Vector2 Random::insideUnitCircle() noexcept {
    return Shared().insideUnitCircle();
}
Vector3 Random::onUnitSphere() noexcept {
    return Shared().onUnitSphere();
}

} // namespace Engine
