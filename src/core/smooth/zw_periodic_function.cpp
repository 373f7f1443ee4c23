/*
 * Computes each wave from its arguments alone, with no state between calls: time is folded into
 * one repetition, whose phase decides between the wave and the held value. The two linear
 * functions share Ramp, while the triangle and the sine share the attenuation and the default end
 * value. The variants without negatives take the absolute value of the finished result.
 */
#include "core/smooth/zw_periodic_function.h"

#include <cmath>

namespace Yarlo {

namespace {

constexpr float kHalfPi = 1.5707964f;

// The phase within one repetition, or a negative value for a negative time.
float Phase(float time, float span, float waitTime) {
    // A span and wait that add up to 0 give NaN, which fails the callers' t <= span test, so they
    // return the held value.
    return std::fmod(time, span + waitTime);
}

float Attenuation(float t, float atten) {
    // The cast drops the fraction before the integer halving: t = 3.9 gives 3 / 2 = 1, so atten
    // 0.5 yields 1.5.
    return static_cast<float>(static_cast<long long>(t) / 2) * atten + 1.0f;
}

// The unattenuated wave's value where an active span of frequency quarter periods ends.
float EndValue(int frequency) {
    switch (frequency % 4) {
    case 1:
        return 1;
    case 3:
        return -1;
    default:
        return 0;
    }
}

float Triangle(float t) {
    float a = std::fmod(t, 4.0f);
    // Up to 1, down through 0 at 2 to -1 at 3, then up again: 2.5 and 3.5 both give -0.5.
    if (a <= 1) return a;
    if (a <= 3) return 2 - a;
    return a - 4;
}

float Ramp(float time, float waitTime, int frequency, float waitTimeValue, bool rising) {
    if (time < 0) return 0;
    const float span = static_cast<float>(frequency);
    const float t = Phase(time, span, waitTime);
    if (t <= span) {
        // At a whole t, the end of the span included, r is 0: the rising ramp reads 0 there and
        // the falling one 1.
        float r = std::fmod(t, 1.0f);
        return rising ? r : 1 - r;
    }
    return waitTimeValue == ZWPeriodicFunction::DEFAULT_WAIT_VALUE ? 0 : waitTimeValue;
}

} // namespace

float ZWPeriodicFunction::Linear01(float time, float waitTime, int frequency, float waitTimeValue, float) {
    return Ramp(time, waitTime, frequency, waitTimeValue, true);
}

float ZWPeriodicFunction::Linear10(float time, float waitTime, int frequency, float waitTimeValue, float) {
    return Ramp(time, waitTime, frequency, waitTimeValue, false);
}

float ZWPeriodicFunction::Sawtooth(float time, float waitTime, int frequency, float waitTimeValue,
                                   float atten) {
    if (time < 0) return 0;
    const float span = static_cast<float>(frequency);
    const float t = Phase(time, span, waitTime);
    if (t <= span) return Triangle(t) / Attenuation(t, atten);
    // The default hold is unattenuated, so frequency 3 with atten 1 goes from -0.5 at t = 3 to a
    // held -1.
    return waitTimeValue == DEFAULT_WAIT_VALUE ? EndValue(frequency) : waitTimeValue;
}

float ZWPeriodicFunction::SawtoothWithoutNegative(float time, float waitTime, int frequency,
                                                  float waitTimeValue, float atten) {
    // The held value loses its sign too: frequency 3 holds 1 by default.
    return std::fabs(Sawtooth(time, waitTime, frequency, waitTimeValue, atten));
}

float ZWPeriodicFunction::Sine(float time, float waitTime, int frequency, float waitTimeValue, float atten) {
    if (time < 0) return 0;
    // t is in radians here, so the attenuation steps at 2, 4 and 6 and not at the quarter periods.
    const float span = static_cast<float>(frequency) * kHalfPi;
    const float t = Phase(time, span, waitTime);
    if (t <= span) return std::sin(t) / Attenuation(t, atten);
    return waitTimeValue == DEFAULT_WAIT_VALUE ? EndValue(frequency) : waitTimeValue;
}

float ZWPeriodicFunction::SineWithoutNegative(float time, float waitTime, int frequency, float waitTimeValue,
                                              float atten) {
    return std::fabs(Sine(time, waitTime, frequency, waitTimeValue, atten));
}

} // namespace Yarlo
