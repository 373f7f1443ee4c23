// The stored value records of GPU particle systems: how a scalar, a vector, a curve over a
// particle's life or its colour is given (a value, a random pick between two, a curve), the
// bursts of an emission cycle and the attractors.
//
// Records are plain values owned by the component that stores them; the effect's template
// holds them. GPUParticleSystemEvaluationHelper turns them into what the passes read.
//
//     FloatCurveBundle rate(2500, 2500);          // particles a second
//     rate.mode = ValueMode::RandomTwoValues;     // between value1 and value2, by seed
#pragma once
#include "engine/graphics/material.h"
#include "engine/math/color.h"
#include "engine/math/curve.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/transform.h"

#include <vector>

namespace Engine {

enum class SCRIPT() ValueMode { Value = 0, RandomTwoValues = 1, Curve = 2, RandomTwoCurves = 3 };
enum class SCRIPT() SimpleValueMode { Value = 0, Curve = 1 };
enum class SCRIPT() CurveMode { Off = 0, Linear = 1, Smooth = 2, Curve = 3, RandomTwoCurves = 4 };
enum class SCRIPT() ColorMode { Color = 0, RandomTwoColors = 1, Gradient = 2, RandomTwoGradients = 3 };

/// A scalar: a value, a pick between two values, a curve, or a pick between two curves.
struct SCRIPT() FloatCurveBundle {
    ValueMode mode = ValueMode::Value;
    float value1 = 0, value2 = 0;
    AnimationCurve curve1 = AnimationCurve::Linear(0, 1, 1, 1);
    AnimationCurve curve2 = AnimationCurve::Linear(0, 1, 1, 1);
    Vector2 minMax{0, 1}; ///< stored; nothing reads it
    /// Where between the two bounds the pick lies, 0 to 1; redrawn by the system's ReSeed.
    float seed = 0;
    FloatCurveBundle() = default;
    FloatCurveBundle(float v1, float v2)
        : value1(v1)
        , value2(v2) {}
};

/// A scalar that is a value or a curve.
struct SCRIPT() SingleFloatCurveBundle {
    SimpleValueMode mode = SimpleValueMode::Value;
    float value = 0;
    AnimationCurve curve = AnimationCurve::Linear(0, 1, 1, 1);
    Vector2 minMax{0, 1}; ///< stored; not read
    float seed = 0;       ///< stored; not read
    SingleFloatCurveBundle() = default;
    explicit SingleFloatCurveBundle(float v)
        : value(v) {}
};

/// Integer twin of FloatCurveBundle; kept for stored effects.
struct SCRIPT() IntCurveBundle {
    ValueMode mode = ValueMode::Value;
    int value1 = 0, value2 = 0;
    AnimationCurve curve1 = AnimationCurve::Linear(0, 1, 0, 1);
    AnimationCurve curve2 = AnimationCurve::Linear(0, 1, 0, 1);
    float seed = 0;
};

/// A 3-vector: a value, a pick between two values, per-axis curves or a pick between two sets.
struct SCRIPT() Vector3CurveBundle {
    ValueMode mode = ValueMode::Value;
    Vector3 value1, value2;
    AnimationCurve curve1_1 = AnimationCurve::Linear(0, 1, 1, 1);
    AnimationCurve curve1_2 = AnimationCurve::Linear(0, 1, 1, 1);
    AnimationCurve curve1_3 = AnimationCurve::Linear(0, 1, 1, 1);
    AnimationCurve curve2_1 = AnimationCurve::Linear(0, 1, 1, 1);
    AnimationCurve curve2_2 = AnimationCurve::Linear(0, 1, 1, 1);
    AnimationCurve curve2_3 = AnimationCurve::Linear(0, 1, 1, 1);
    Vector2 minMax{0, 1}; ///< stored; not read
    float seed = 0;       ///< the pick between the bounds; ReSeed leaves it
};

/// A curve over a particle's life that the draw shader evaluates itself: a ramp shaped by skew,
/// or Bezier segments made from at most 6 keys.
struct SCRIPT() ShaderCurveBundle {
    CurveMode mode = CurveMode::Off;
    float multiplier = 1;
    /// Shape of the ramp; clamped to 0.1..15 (and stored back) when uploaded.
    float skew = 1;
    bool invert = false; ///< the ramp backwards (size only)
    AnimationCurve curve1 = AnimationCurve::Linear(0, 1, 0, 1);
    AnimationCurve curve2 = AnimationCurve::Linear(0, 1, 0, 1);
    Vector2 minMax{0, 1}; ///< stored; not read
    float seed = 0;       ///< redrawn by ReSeed; not read
    /// The control points made from curve1 and curve2 at upload.
    std::vector<Vector4> bezier1, bezier2;

    /// The material that draws this curve for a preview (shader "GPUParticles/Debug/DrawCurve"),
    /// made on first use; not stored.
    PROPERTY Ref<Material> curvePreview();
    PROPERTY void curvePreview(const Ref<Material>& m) { preview_ = m; }
    /// Sends mode ("LINEAR"), skew, multiplier and invert to the preview material, when there is one.
    void Apply();

private:
    Ref<Material> preview_;
};

/// Colour over a particle's life.
struct SCRIPT() ColorGradientBundle {
    ColorMode mode = ColorMode::Gradient;
    float intensity = 1;
    Color color1{1, 1, 1, 1}, color2{1, 1, 1, 1};
    Gradient gradient1 = DefaultGradient(), gradient2 = DefaultGradient();
    float seed = 0; ///< redrawn by ReSeed; not read
    /// White from start to end.
    static Gradient DefaultGradient();
};

/// One burst of the emission cycle.
struct SCRIPT() GPUParticleSystemBurst {
    int minBurst = 150;
    int maxBurst = 150;  ///< exclusive unless equal to minBurst
    float burstTime = 0; ///< seconds from the start of the cycle
    float burstProbability = 1;
    bool playOnce = false; ///< stored with the burst; the firing rule does not read it
    /// How many particles the burst gives this time: a draw from the shared generator decides
    /// whether it fires (r <= burstProbability), a second how many.
    int GetBurst() const;
};

/// A point that pulls particles.
struct SCRIPT() Attractor {
    Ref<Transform> attractor; ///< none: the emitter's position
    float strength = 1;
    float attenuation = 1; ///< fall-off, the w of the attractor's position
    Attractor() = default;
    Attractor(Ref<Transform> t, float s, float a)
        : attractor(std::move(t))
        , strength(s)
        , attenuation(a) {}
};

} // namespace Engine
