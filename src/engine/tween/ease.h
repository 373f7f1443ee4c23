// Eases: how a tween's progress (0 to 1 in time) becomes progress in value. The numbers are
// those that scripts and components pass (1 linear, then in, out and in-out of sine, quad,
// cubic, quart, quint, expo, circ, elastic, back and bounce, then the flash eases); 0 stands for
// the default ease, which is OutQuad unless DOTween::defaultEaseType says otherwise.
#pragma once
#include "engine/math/curve.h"
#include "engine/reflect/annotations.h"

namespace Engine {

enum class SCRIPT() Ease {
    Unset = 0,
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    InCubic = 8,
    OutCubic = 9,
    InOutCubic = 10,
    InQuart = 11,
    OutQuart = 12,
    InOutQuart = 13,
    InQuint = 14,
    OutQuint = 15,
    InOutQuint = 16,
    InExpo = 17,
    OutExpo = 18,
    InOutExpo = 19,
    InCirc = 20,
    OutCirc = 21,
    InOutCirc = 22,
    InElastic = 23,
    OutElastic = 24,
    InOutElastic = 25,
    InBack = 26,
    OutBack = 27,
    InOutBack = 28,
    InBounce = 29,
    OutBounce = 30,
    InOutBounce = 31,
    Flash = 32,
    InFlash = 33,
    OutFlash = 34,
    InOutFlash = 35,
    INTERNAL_Zero = 36,
    INTERNAL_Custom = 37
};

class SCRIPT() EaseManager {
public:
    /// The eased progress at t (0..1). overshoot is the back eases' overshoot, the elastic eases'
    /// amplitude and the flash eases' number of flashes; period the elastic eases' period.
    static float Evaluate(Ease ease, float t, float overshoot = 1.70158f, float period = 0);
    /// An ease number as scripts pass it: 0 to 35, anything else is Linear.
    static Ease FromNumber(int number) noexcept;
};

} // namespace Engine
