/*
 * Forwards the current-service accessors to one shared slot and plays the user's part with two
 * sets: the permissions held now, and those that a request would win.
 */
#include "engine/platform/services/permissions.h"

namespace Engine {

namespace {
using Slot = ServiceSlot<Permissions, DesktopPermissions>;
}

Permissions& Permissions::Current() {
    return Slot::Current();
}

void Permissions::SetCurrent(std::shared_ptr<Permissions> permissions) {
    Slot::SetCurrent(std::move(permissions));
}

bool DesktopPermissions::IsGranted(const std::string& permission) {
    calls.Add("IsGranted", {permission});
    return granted_.contains(permission);
}

void DesktopPermissions::Request(const std::string& permission) {
    calls.Add("Request", {permission});
    // A request that would be refused leaves granted_ untouched, so asking again for a permission
    // already held does not take it away.
    if (grantsWhenAsked_.contains(permission)) granted_.insert(permission);
}

void DesktopPermissions::OpenAppSettings() {
    calls.Add("OpenAppSettings");
}

void DesktopPermissions::Grant(const std::string& permission, bool granted) {
    if (granted)
        granted_.insert(permission);
    else
        granted_.erase(permission);
}

void DesktopPermissions::AnswerRequest(const std::string& permission, bool grants) {
    if (grants)
        grantsWhenAsked_.insert(permission);
    else
        grantsWhenAsked_.erase(permission);
}

} // namespace Engine
