// AnimationCurve: a value over time through keyframes with tangents, as templates store it and
// animated fields read it; Gradient: a colour over 0..1 through colour keys and alpha keys.
//
//     AnimationCurve fade = AnimationCurve::EaseInOut(0, 1, 2, 0);
//     float alpha = fade.Evaluate(Time::time());
//
// Both are plain values. Their keys are expected in time order (AddKey and SetKeys keep them
// so); keys set out of order give a curve through them in list order, never a failure. A curve
// without keys evaluates to 0, a gradient without keys to opaque white.
#pragma once
#include "engine/math/color.h"
#include "engine/reflect/annotations.h"

#include <vector>

namespace Engine {

/// One key of a curve: the value at a time, and the slopes into and out of it. An infinite
/// slope holds the previous value up to the next key (a step).
struct SCRIPT() Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    constexpr Keyframe() = default;
    constexpr Keyframe(float time_, float value_, float in = 0, float out = 0)
        : time(time_)
        , value(value_)
        , inTangent(in)
        , outTangent(out) {}
    constexpr bool operator==(const Keyframe&) const = default;
};

/// What a curve does before its first key and after its last.
enum class SCRIPT() CurveWrapMode { Clamp = 0, Loop = 1, PingPong = 2 };

struct SCRIPT() AnimationCurve {
    std::vector<Keyframe> keys;
    CurveWrapMode preWrapMode = CurveWrapMode::Clamp;
    CurveWrapMode postWrapMode = CurveWrapMode::Clamp;

    /// The value at time: cubic Hermite between the two keys around it.
    float Evaluate(float time) const;
    /// Inserts a key in time order with flat tangents; -1 (and no change) when a key already
    /// has that time.
    int AddKey(float time, float value);
    void RemoveKey(int index); // OutOfRangeError outside the keys
    PROPERTY int length() const noexcept { return static_cast<int>(keys.size()); }

    static AnimationCurve Constant(float timeStart, float timeEnd, float value);
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
    bool operator==(const AnimationCurve&) const = default;
};

struct SCRIPT() GradientColorKey {
    Color color{1, 1, 1, 1};
    float time = 0; // 0 to 1
    bool operator==(const GradientColorKey&) const = default;
};
struct SCRIPT() GradientAlphaKey {
    float alpha = 1;
    float time = 0; // 0 to 1
    bool operator==(const GradientAlphaKey&) const = default;
};

/// Blend interpolates between keys; Fixed takes the first key at or after the time.
enum class SCRIPT() GradientMode { Blend = 0, Fixed = 1 };

struct SCRIPT() Gradient {
    std::vector<GradientColorKey> colorKeys;
    std::vector<GradientAlphaKey> alphaKeys;
    GradientMode mode = GradientMode::Blend;

    /// The colour at time (clamped to 0..1): its rgb from the colour keys, its alpha from the
    /// alpha keys.
    Color Evaluate(float time) const;
    /// Sets both lists, sorted by time.
    void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
    bool operator==(const Gradient&) const = default;
};

} // namespace Engine
