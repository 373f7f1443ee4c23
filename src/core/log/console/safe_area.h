// The safe-area package: the paddings that keep UI clear of the notch and rounded corners, from
// the device profile, and the global switch that turns them off (the debug panel's switch).
//
//     Engine::SafeInsets p = SafeArea::Paddings();   // all 0 while Disabled is set
//
// Main thread only.
#pragma once
#include "engine/platform/device.h"
#include "engine/reflect/annotations.h"

namespace Util {

class SCRIPT(Lua) SafeArea {
public:
    /// Set: every padding reads 0.
    static inline bool Disabled = false;
    /// The device profile's covered edges, in screen pixels; zero while Disabled.
    static Engine::SafeInsets Paddings();
};

} // namespace Util
