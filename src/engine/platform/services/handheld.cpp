/*
 * Forwards access to the current handheld service to a shared slot that defaults to the desktop
 * one.
 */
#include "engine/platform/services/handheld.h"

namespace Engine {

namespace {
using Slot = ServiceSlot<Handheld, DesktopHandheld>;
}

Handheld& Handheld::Current() {
    return Slot::Current();
}
void Handheld::SetCurrent(std::shared_ptr<Handheld> handheld) {
    Slot::SetCurrent(std::move(handheld));
}

} // namespace Engine
