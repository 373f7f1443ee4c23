/*
 * Gives the current device profile's insets, or zeros while switched off.
 */
#include "core/log/console/safe_area.h"

namespace Util {

Engine::SafeInsets SafeArea::Paddings() {
    if (Disabled) return {};
    return Engine::DeviceProfile::Current().safeArea;
}

} // namespace Util
