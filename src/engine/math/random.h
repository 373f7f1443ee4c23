// Random numbers that a seed fixes: the same seed gives the same sequence on every platform and
// in both languages.
//
//     Random::InitState(42);                      // the shared generator
//     float chance = Random::value();             // 0 to 1, both included
//     int slot = Random::Range(0, 10);            // 0 to 9
//     Vector3 spray = Random::insideUnitSphere();
//     auto volley = MakeRef<RandomStream>(seed);  // a stream of one's own
//     float spread = volley->Range(5.0f, 30.0f);  // 5 to 30, both included
//
// The algorithm is PCG32 (permuted congruential generator, output XSH-RR, 64-bit state). All of
// it is integer arithmetic on fixed widths and IEEE float and double operations that round
// exactly, so no standard library distribution (their outputs differ between libraries) and no
// fused multiply-add (the .cpp turns contraction off) is involved:
//
//   step:    state = state * 6364136223846793005 + 1442695040888963407   (mod 2^64)
//   next:    old = state; step; x = uint32(((old >> 18) ^ old) >> 27); r = old >> 59;
//            result = x rotated right by r
//   seed s:  state = 0; step; state += uint32(s); step
//   value:   float(double(next >> 8) / 16777215)                         exactly 0 to exactly 1
//   Range(float a, float b): t = value; float(double(a) + (double(b) - double(a)) * double(t)),
//            kept between a and b; either order, both ends included
//   Range(int a, int b): a when a == b; else n = |b - a| and k = next % n, drawing again
//            while next < (2^32 - n) % n (no bias); a + k when a < b, a - k when a > b: a is
//            included, b never is
//   insideUnitSphere / insideUnitCircle: coordinates Range(-1.0f, 1.0f) in x, y(, z) order,
//            drawn again until x² + y²(+ z²) <= 1 (summed in double)
//   onUnitSphere: as insideUnitSphere but also drawn again while the sum is below 1e-8; each
//            coordinate then float(double(c) / sqrt(sum))
//
// The shared generator (class Random) is the one that game code, effects and particle bakes
// draw from: seeding it fixes every later draw until it is seeded again, whoever draws. It starts
// from a seed that the system's entropy gives. Main thread only. An owner that needs a sequence
// nobody else disturbs makes its own RandomStream; a stream is a handle, so scripts share it.
//
// In scripts an integral number picks the integer range: Range(0, 10) gives 0 to 9, in Lua also
// Range(0.0, 10.0). For a float range with whole bounds scale `value` (value * 10).
#pragma once
#include "engine/base/object.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"

#include <cstdint>

namespace Engine {

/// One sequence of its own; see the top of this file for the algorithm.
class SCRIPT() RandomStream final : public Object {
public:
    /// Seeded from the system's entropy: a different sequence in every run.
    RandomStream();
    explicit RandomStream(int seed) noexcept { InitState(seed); }

    /// Restarts the sequence: the same seed always gives the same draws.
    void InitState(int seed) noexcept;
    /// 0 to 1, both included.
    PROPERTY float value() noexcept;
    /// From min up to but excluding max; min when they are equal (either order).
    int Range(int min, int max) noexcept;
    /// From min to max, both included (either order).
    float Range(float min, float max) noexcept;
    /// A point inside the ball of radius 1 (its surface included), evenly spread.
    PROPERTY Vector3 insideUnitSphere() noexcept;
    /// A point inside the disc of radius 1 (its edge included), evenly spread.
    PROPERTY Vector2 insideUnitCircle() noexcept;
    /// A point on the sphere of radius 1, evenly spread.
    PROPERTY Vector3 onUnitSphere() noexcept;

    /// The next 32 bits of the sequence, every value equally likely.
    NOSCRIPT std::uint32_t NextUInt() noexcept;

private:
    std::uint32_t Below(std::uint32_t bound) noexcept; // 0 to bound - 1, bound > 0
    std::uint64_t state_ = 0;
};

/// The shared generator: the same draws as a RandomStream, on one stream for everybody.
class SCRIPT() Random {
public:
    static void InitState(int seed) noexcept;
    PROPERTY static float value() noexcept;
    static int Range(int min, int max) noexcept;
    static float Range(float min, float max) noexcept;
    PROPERTY static Vector3 insideUnitSphere() noexcept;
    PROPERTY static Vector2 insideUnitCircle() noexcept;
    PROPERTY static Vector3 onUnitSphere() noexcept;
};

} // namespace Engine
