// Wave functions of time for animating values in the hub: ramps, a triangle wave and a sine.
//
// Every function is active for a span of time, then holds a value for waitTime, and repeats:
// t = time mod (span + waitTime). Within the active span the wave is divided by an attenuation
// k = 1 + atten * (whole part of t / 2), which grows every 2 units and starts again at 1 with
// every repetition. Negative times give 0.
//
//     float y = ZWPeriodicFunction::Sawtooth(t, 1, 4);   // one full triangle, then 1 s at 0
#pragma once
#include "engine/reflect/annotations.h"

namespace Yarlo {

class SCRIPT(JS) ZWPeriodicFunction {
public:
    /// A wait value equal to this means that none is given.
    static constexpr float DEFAULT_WAIT_VALUE = 888;

    /// For scripts that pick a function by number; the functions do not read it.
    enum class SCRIPT(JS) Type {
        Sawtooth = 0,
        SawtoothPlus = 1,
        Sine = 2,
        SinePlus = 3,
        Linear01 = 4,
        Linear10 = 5
    };

    /// A ramp from 0 to 1 in every time unit, for frequency units; holds waitTimeValue (0 by
    /// default). atten is not used.
    static float Linear01(float time, float waitTime, int frequency, float waitTimeValue = DEFAULT_WAIT_VALUE,
                          float atten = 0);
    /// A ramp from 1 to 0 in every unit; otherwise as Linear01.
    static float Linear10(float time, float waitTime, int frequency, float waitTimeValue = DEFAULT_WAIT_VALUE,
                          float atten = 0);
    /// A triangle wave of period 4 (0, 1, 0, -1, 0 at t = 0 to 4), active for frequency units;
    /// holds waitTimeValue, by default the unattenuated wave's value where the span ends.
    static float Sawtooth(float time, float waitTime, int frequency, float waitTimeValue = DEFAULT_WAIT_VALUE,
                          float atten = 0);
    static float SawtoothWithoutNegative(float time, float waitTime, int frequency,
                                         float waitTimeValue = DEFAULT_WAIT_VALUE, float atten = 0);
    /// sin(t), active for frequency quarter periods (frequency x pi/2); holds as Sawtooth.
    static float Sine(float time, float waitTime, int frequency, float waitTimeValue = DEFAULT_WAIT_VALUE,
                      float atten = 0);
    static float SineWithoutNegative(float time, float waitTime, int frequency,
                                     float waitTimeValue = DEFAULT_WAIT_VALUE, float atten = 0);
};

} // namespace Yarlo
