// The values that a particle system's settings are made of: a number as a constant, a curve or
// a random choice between two; a colour as one colour, a gradient or a random choice between
// two; and a burst of the emission cycle.
#pragma once
#include "engine/math/color.h"
#include "engine/math/curve.h"
#include "engine/reflect/annotations.h"

namespace Engine {

enum class SCRIPT() ParticleCurveMode { Constant = 0, Curve = 1, TwoCurves = 2, TwoConstants = 3 };
enum class SCRIPT() ParticleGradientMode { Color = 0, Gradient = 1, TwoColors = 2, TwoGradients = 3 };

/// Constant reads constantMax; TwoConstants lies between constantMin and constantMax; Curve reads
/// curveMax, TwoCurves lies between curveMin and curveMax, both times curveMultiplier.
struct SCRIPT() MinMaxCurve {
    ParticleCurveMode mode = ParticleCurveMode::Constant;
    float constantMin = 0;
    float constantMax = 0;
    AnimationCurve curveMin;
    AnimationCurve curveMax;
    float curveMultiplier = 1;

    MinMaxCurve() = default;
    MinMaxCurve(float constant)
        : constantMin(constant)
        , constantMax(constant) {}
    MinMaxCurve(float min, float max)
        : mode(ParticleCurveMode::TwoConstants)
        , constantMin(min)
        , constantMax(max) {}
    MinMaxCurve(float multiplier, AnimationCurve curve)
        : mode(ParticleCurveMode::Curve)
        , curveMax(std::move(curve))
        , curveMultiplier(multiplier) {}
    /// A curve from a to b over 0 to 1.
    static MinMaxCurve Linear(float a, float b) { return {1, AnimationCurve::Linear(0, a, 1, b)}; }
    /// The value at time (0 to 1), with lerp (0 to 1) choosing between the two bounds.
    float Evaluate(float time, float lerp = 1) const;
    bool operator==(const MinMaxCurve&) const = default;
};

/// Color is the one colour (and the main colour of every mode); TwoColors lies between colorMin
/// and color, Gradient reads gradient, TwoGradients lies between gradientMin and gradient.
struct SCRIPT() MinMaxGradient {
    ParticleGradientMode mode = ParticleGradientMode::Color;
    Color color{1, 1, 1, 1};
    Color colorMin{1, 1, 1, 1};
    Gradient gradient;
    Gradient gradientMin;

    MinMaxGradient() = default;
    MinMaxGradient(Color c)
        : color(c)
        , colorMin(c) {}
    MinMaxGradient(Color min, Color max)
        : mode(ParticleGradientMode::TwoColors)
        , color(max)
        , colorMin(min) {}
    MinMaxGradient(Gradient g)
        : mode(ParticleGradientMode::Gradient)
        , gradient(std::move(g)) {}
    Color Evaluate(float time, float lerp = 1) const;
    bool operator==(const MinMaxGradient&) const = default;
};

/// count particles (between minCount and maxCount, both included) at time seconds into the
/// cycle, then cycles - 1 more times every interval seconds (cycles 0: every interval until the
/// cycle ends); each firing happens with the chance probability.
struct SCRIPT() ParticleBurst {
    float time = 0;
    int minCount = 30;
    int maxCount = 30;
    int cycles = 1;
    float interval = 0.01f;
    float probability = 1;

    ParticleBurst() = default;
    ParticleBurst(float time_, int count)
        : time(time_)
        , minCount(count)
        , maxCount(count) {}
    ParticleBurst(float time_, int min, int max, int cycles_, float interval_)
        : time(time_)
        , minCount(min)
        , maxCount(max)
        , cycles(cycles_)
        , interval(interval_) {}
    bool operator==(const ParticleBurst&) const = default;
};

} // namespace Engine
