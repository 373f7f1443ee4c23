// ZWSmoothBehaviour: a component base that turns the engine's fixed steps into calls with the
// measured time between two steps, for hub components that smooth a movement (the camera
// follower derives from it).
//
// The clock is the scaled time since the last scene load, so after a load the first difference
// of a component that survived it is negative once. Subclasses that override OnFixedUpdate call
// the base first.
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

namespace Yarlo {

class SCRIPT(JS) ZWSmoothBehaviour : public Engine::Component {
public:
    /// The smoothing factor for subclasses; the base does not use it.
    float smooth = 10;

    /// The clock reading of the last fixed step; 0 before the first.
    PROPERTY float curTime() const noexcept { return curTime_; }
    /// The time between the last two fixed steps.
    PROPERTY float detalTime() const noexcept { return detalTime_; }

    /// Called from the second fixed step on with the time since the previous one.
    virtual void SmoothUpdate(float detalTime) {}

protected:
    void OnFixedUpdate() override;

private:
    float curTime_ = 0;
    float detalTime_ = 0;
};

} // namespace Yarlo
