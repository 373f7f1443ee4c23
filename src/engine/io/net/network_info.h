// How the device reaches the internet, and its network interfaces: the answers of the current
// device profile (a phone's are given by the profile file; a desktop run reports this machine's
// interfaces and a local network).
#pragma once
#include "engine/platform/device.h"

#include <optional>
#include <vector>

namespace Engine::Network {

inline Reachability InternetReachability() {
    return DeviceProfile::Current().reachability;
}

/// The interfaces in the system's order; none when the list is unavailable.
inline const std::optional<std::vector<NetworkInterface>>& Interfaces() {
    return DeviceProfile::Current().networkInterfaces;
}

} // namespace Engine::Network
