/*
 * Turns a curve or gradient setting into one number or colour: time picks the place along it, lerp
 * the place between two bounds, and the constant modes ignore time.
 */
#include "engine/cpu_particles/particle_values.h"

namespace Engine {

float MinMaxCurve::Evaluate(float time, float lerp) const {
    switch (mode) {
    case ParticleCurveMode::Constant:
        return constantMax;
    case ParticleCurveMode::TwoConstants:
        // Bounds 2 and 6 with lerp 0.25 give 3; a lerp outside 0 to 1 is not clamped here.
        return constantMin + (constantMax - constantMin) * lerp;
    case ParticleCurveMode::Curve:
        return curveMax.Evaluate(time) * curveMultiplier;
    case ParticleCurveMode::TwoCurves: {
        float lo = curveMin.Evaluate(time), hi = curveMax.Evaluate(time);
        return (lo + (hi - lo) * lerp) * curveMultiplier;
    }
    }
    // Reached when mode holds a number outside the enum.
    return constantMax;
}

Color MinMaxGradient::Evaluate(float time, float lerp) const {
    switch (mode) {
    case ParticleGradientMode::Color:
        return color;
    case ParticleGradientMode::TwoColors:
        return Color::Lerp(colorMin, color, lerp);
    case ParticleGradientMode::Gradient:
        return gradient.Evaluate(time);
    case ParticleGradientMode::TwoGradients:
        return Color::Lerp(gradientMin.Evaluate(time), gradient.Evaluate(time), lerp);
    }
    return color;
}

} // namespace Engine
