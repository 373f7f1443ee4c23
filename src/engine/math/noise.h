// Smooth noise: two-dimensional gradient (Perlin) noise with values in 0..1, the same on every
// platform. It has no state and no seed: move the sampling origin to get another pattern (the
// shared generator of random.h picks origins).
//
//     float n = Noise::Perlin(x0 + speed * t, y0 + speed * t);   // 0..1, about 0.5 on average
#pragma once
#include "engine/reflect/annotations.h"

namespace Engine {

class SCRIPT() Noise {
public:
    /// Perlin noise at (x, y), in 0..1; continuous, 0.5 at every integer point.
    static float Perlin(float x, float y) noexcept;
};

} // namespace Engine
