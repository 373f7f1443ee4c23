/*
 * Measures the time between fixed steps for SmoothUpdate.
 */
#include "core/smooth/zw_smooth_behaviour.h"

#include "engine/scene/time.h"

namespace Yarlo {

void ZWSmoothBehaviour::OnFixedUpdate() {
    const float reading = Engine::Time::timeSinceLevelLoad();
    // 0 marks a missing reading, so the first step only records the clock.
    if (curTime_ <= 0) {
        curTime_ = reading;
        return;
    }
    detalTime_ = reading - curTime_;
    curTime_ = reading;
    SmoothUpdate(detalTime_);
}

} // namespace Yarlo
