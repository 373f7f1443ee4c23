/*
 * Maps a tween's progress t to an eased value, one formula per Ease, with helpers for the bounce,
 * elastic and flash families. Evaluate clamps t first, and the formulas rely on that range. Most
 * out forms are the in form mirrored, 1 - in(1 - t), and most in-out forms join two half-size
 * copies at t = 0.5. Nothing is stored, so equal arguments give equal results.
 */
#include "engine/tween/ease.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Four pieces of one parabola, each shifted so that neighbours meet at 1. At t = 1 / 2.75 the
// first piece reaches 1; the second then dips to 0.75 at t = 1.5 / 2.75 and climbs back.
float BounceOut(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// kind is 0 for in, 1 for out and 2 for in-out. The ends return exactly 0 and 1, as the decaying
// wave does not quite reach 0 by itself.
float Elastic(float t, float amplitude, float period, int kind) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (period == 0) period = kind == 2 ? 0.45f : 0.3f;
    float s;
    // An amplitude below 1 is raised to 1, since asin(1 / amplitude) has no value there. A quarter
    // period is what the other branch gives for 1.
    if (amplitude < 1) {
        amplitude = 1;
        s = period / 4;
    } else {
        // The phase shift that makes the wave equal 1 at x = 1, whatever the amplitude: amplitude
        // * sin(asin(1 / amplitude)).
        s = period / (2 * kPi) * std::asin(1 / amplitude);
    }
    auto in = [&](float x) {
        x -= 1;
        return -(amplitude * std::pow(2.0f, 10 * x) * std::sin((x - s) * (2 * kPi) / period));
    };
    if (kind == 0) return in(t);
    if (kind == 1) return 1 - in(1 - t);
    if (t < 0.5f) return in(t * 2) / 2;
    return 1 - in((1 - t) * 2) / 2;
}

// A back-and-forth that reaches the end n times and settles there.
float FlashCore(float t, float flashes) {
    // At least one flash. The odd count 2n - 1 of half waves is what makes t = 1 end on 1: for 3
    // flashes there are 5, with peaks at t = 0.2, 0.6 and 1.
    int n = std::max(1, static_cast<int>(std::round(flashes)));
    return (1 - std::cos(kPi * t * static_cast<float>(2 * n - 1))) / 2;
}

} // namespace

Ease EaseManager::FromNumber(int n) noexcept {
    if (n < 0 || n > 35) return Ease::Linear;
    return static_cast<Ease>(n);
}

// o is the overshoot of the back eases, the amplitude of the elastic ones and the flash count of
// the flash ones; p is only the elastic period, where 0 picks a default.
float EaseManager::Evaluate(Ease e, float t, float o, float p) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (e) {
    case Ease::Unset:
    case Ease::OutQuad:
        return -t * (t - 2);
    case Ease::Linear:
    case Ease::INTERNAL_Custom:
        return t;
    case Ease::INTERNAL_Zero:
        // Already at the end value for every t, 0 included.
        return 1;
    case Ease::InSine:
        return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
        return std::sin(t * kPi / 2);
    case Ease::InOutSine:
        return -0.5f * (std::cos(kPi * t) - 1);
    case Ease::InQuad:
        return t * t;
    case Ease::InOutQuad:
        return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic: {
        float u = t - 1;
        return u * u * u + 1;
    }
    case Ease::InOutCubic:
        return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
    case Ease::InQuart:
        return t * t * t * t;
    case Ease::OutQuart: {
        float u = t - 1;
        return 1 - u * u * u * u;
    }
    case Ease::InOutQuart: {
        if (t < 0.5f) return 8 * t * t * t * t;
        float u = t - 1;
        return 1 - 8 * u * u * u * u;
    }
    case Ease::InQuint:
        return t * t * t * t * t;
    case Ease::OutQuint: {
        float u = t - 1;
        return 1 + u * u * u * u * u;
    }
    case Ease::InOutQuint: {
        if (t < 0.5f) return 16 * t * t * t * t * t;
        float u = t - 1;
        return 1 + 16 * u * u * u * u * u;
    }
    case Ease::InExpo:
        // 2^-10 is about 0.001, so without the test the ease would not start at 0.
        return t == 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
    case Ease::OutExpo:
        return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
        if (t == 0 || t == 1) return t;
        return t < 0.5f ? 0.5f * std::pow(2.0f, 20 * t - 10) : 1 - 0.5f * std::pow(2.0f, -20 * t + 10);
    case Ease::InCirc:
        return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: {
        float u = t - 1;
        return std::sqrt(1 - u * u);
    }
    case Ease::InOutCirc:
        return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                        : (std::sqrt(1 - (2 * t - 2) * (2 * t - 2)) + 1) / 2;
    case Ease::InElastic:
        return Elastic(t, o, p, 0);
    case Ease::OutElastic:
        return Elastic(t, o, p, 1);
    case Ease::InOutElastic:
        return Elastic(t, o, p, 2);
    case Ease::InBack:
        // Goes below 0 first when o is positive: with o = 1.7, t = 0.5 gives 0.25 * (1.35 - 1.7) =
        // -0.0875.
        return t * t * ((o + 1) * t - o);
    case Ease::OutBack: {
        float u = t - 1;
        return u * u * ((o + 1) * u + o) + 1;
    }
    case Ease::InOutBack: {
        float s = o * 1.525f;
        if (t < 0.5f) {
            float u = t * 2;
            return 0.5f * (u * u * ((s + 1) * u - s));
        }
        float u = t * 2 - 2;
        return 0.5f * (u * u * ((s + 1) * u + s) + 2);
    }
    case Ease::InBounce:
        return 1 - BounceOut(1 - t);
    case Ease::OutBounce:
        return BounceOut(t);
    case Ease::InOutBounce:
        return t < 0.5f ? (1 - BounceOut(1 - 2 * t)) / 2 : (1 + BounceOut(2 * t - 1)) / 2;
    case Ease::Flash:
        return FlashCore(t, o);
    case Ease::InFlash: {
        float f = FlashCore(t, o);
        // Blends from the straight line to the flash as t grows; OutFlash does the reverse.
        return t + (f - t) * t;
    }
    case Ease::OutFlash: {
        float f = FlashCore(t, o);
        return f + (t - f) * t;
    }
    case Ease::InOutFlash: {
        float f = FlashCore(t, o);
        // The factor 4t(1 - t) is 0 at both ends and 1 at t = 0.5, so the flash is full only in
        // the middle.
        return t + (f - t) * 4 * t * (1 - t);
    }
    }
    return t;
}

} // namespace Engine
