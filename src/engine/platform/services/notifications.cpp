/*
 * Implements the desktop notification service as a list of pending entries. Schedule adds to it,
 * and Deliver or Expire looks an entry up by id, updates the list and then raises the matching
 * event.
 */
#include "engine/platform/services/notifications.h"

namespace Engine {

namespace {
using Slot = ServiceSlot<NotificationService, DesktopNotifications>;
}

NotificationService& NotificationService::Current() {
    return Slot::Current();
}

void NotificationService::SetCurrent(std::shared_ptr<NotificationService> service) {
    Slot::SetCurrent(std::move(service));
}

void DesktopNotifications::Initialize(const std::vector<NotificationChannel>& channels) {
    std::vector<std::string> ids;
    for (const auto& c : channels) ids.push_back(c.id);
    calls.Add("Initialize", ids);
    channels_ = channels;
}

std::optional<Notification> DesktopNotifications::CreateNotification() {
    calls.Add("CreateNotification");
    if (!canCreate_) return std::nullopt;
    return Notification{};
}

int DesktopNotifications::Schedule(const Notification& notification) {
    calls.Add("Schedule", {notification.title, notification.body, notification.group});
    pending_.push_back({next_, notification, false});
    // Ids count up from 1 and CancelAll does not reset the counter, so an old id never matches a
    // newer notification.
    return next_++;
}

void DesktopNotifications::SetReschedule(int id, bool reschedule) {
    calls.Add("SetReschedule", {std::to_string(id), reschedule ? "true" : "false"});
    // An id that is no longer pending changes nothing, though the call is still recorded.
    for (auto& p : pending_)
        if (p.id == id) p.reschedule = reschedule;
}

void DesktopNotifications::CancelAll() {
    calls.Add("CancelAll");
    pending_.clear();
}

bool DesktopNotifications::Deliver(int id) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) { return p.id == id; });
    if (it == pending_.end()) return false;
    // Handlers get a copy, as the entry may be erased before the event and a handler may itself
    // schedule or cancel, which changes the list.
    PendingNotification shown = *it;
    if (!shown.notification.repeatsEveryDay) pending_.erase(it);
    delivered.Invoke(shown);
    return true;
}

bool DesktopNotifications::Expire(int id) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) { return p.id == id; });
    if (it == pending_.end()) return false;
    PendingNotification lapsed = *it;
    // Unlike Deliver, this removes daily notifications too.
    pending_.erase(it);
    expired.Invoke(lapsed);
    return true;
}

} // namespace Engine
