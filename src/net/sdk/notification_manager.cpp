/*
 * Schedules local notifications through the system's service and keeps one manager component for
 * the static facade. The facade's calls get the manager, making it if needed, and pass on to it;
 * both tick formats end as a local DateTime in SendNotification, which refuses past times and
 * schedules the rest. Init must register the channel before anything is sent to it. While enabled,
 * the manager listens to the service's delivered and expired events, and it does no more with them
 * than log. The callbacks it hands out hold a reference to it, so OnDisable and OnDestroy have to
 * take them back.
 */
#include "net/sdk/notification_manager.h"

#include "core/log/debug_helper.h"
#include "engine/base/format.h"
#include "engine/platform/services/notifications.h"

namespace Notification {

using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;

namespace {

// Only for the warning about a past time, where a mix of local and UTC values would otherwise be
// hard to see.
const char* KindName(Engine::DateTimeKind kind) {
    switch (kind) {
    case Engine::DateTimeKind::Local:
        return "Local";
    case Engine::DateTimeKind::Utc:
        return "Utc";
    default:
        return "Unspecified";
    }
}

// Keeps whole milliseconds. A tick is 100 ns, so 10,000 ticks make one and anything finer is lost.
std::chrono::system_clock::time_point ToTimePoint(const Engine::DateTime& t) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(t.ToUnixMilliseconds()));
}

} // namespace

void NotificationManager::Init() {
    Engine::NotificationChannel channel;
    // The same ChannelId that SendNotification falls back to as the group; the two must agree, or
    // notifications would name a channel that was not registered.
    channel.id = ChannelId();
    channel.name = "Game Channel";
    channel.description = "Generic notifications";
    channel.showsBadge = true;
    channel.showsLights = false;
    channel.vibrates = true;
    channel.highPriority = false;
    channel.style = Engine::NotificationChannel::Style::PopUp;
    channel.privacy = Engine::NotificationChannel::Privacy::Public;
    Engine::NotificationService::Current().Initialize({channel});
}

void NotificationManager::SendNotificationByTicks(std::string title, std::string body, std::int64_t ticks,
                                                  bool repeatsEveryDay) {
    // The ticks already count local time, so they are only labelled Local and not shifted.
    SendNotification(title, body, Engine::DateTime(ticks, Engine::DateTimeKind::Local), repeatsEveryDay);
}

void NotificationManager::SendNotificationByUtcTicks(std::string title, std::string body, std::int64_t ticks,
                                                     bool repeatsEveryDay) {
    // The ticks are an offset from the Unix epoch, so they are added to it in UTC and the sum is
    // then made local, the form the other entry point passes. For example, 864,000,000,000 ticks
    // are one day and give 1970-01-02 00:00 UTC, which is then refused as past.
    const Engine::DateTime utc(Engine::DateTime::UnixEpochTicks, Engine::DateTimeKind::Utc);
    SendNotification(title, body, utc.AddTicks(ticks).ToLocalTime(), repeatsEveryDay);
}

void NotificationManager::CancelAllNotifications() {
    Engine::NotificationService::Current().CancelAll();
}

void NotificationManager::SendNotification(const std::string& title, const std::string& body,
                                           Engine::DateTime deliveryTime, bool repeatsEveryDay,
                                           std::optional<int> badgeNumber, bool reschedule,
                                           const std::string& channelId, const std::string& smallIcon,
                                           const std::string& largeIcon) {
    const Engine::DateTime now = Engine::DateTime::Now();
    // A time equal to now still passes. A daily repeat gets no exception: with a start in the past
    // it is dropped, not moved on to the next day, so the caller has to work out the next
    // occurrence.
    if (deliveryTime < now) {
        DebugHelper::LogWarning(Engine::Format("------- {0} {1} < {2} {3}", deliveryTime,
                                               KindName(deliveryTime.Kind()), now, KindName(now.Kind())),
                                DebugTypeEnum::Base);
        return;
    }
    Engine::NotificationService& service = Engine::NotificationService::Current();
    std::optional<Engine::Notification> note = service.CreateNotification();
    // The service may offer no notification object; the request then ends without a log line, and
    // the caller gets no sign of it.
    if (!note) return;
    note->title = title;
    note->body = body;
    note->group = channelId.empty() ? ChannelId() : channelId;
    note->repeatsEveryDay = repeatsEveryDay;
    note->deliveryTime = ToTimePoint(deliveryTime);
    note->smallIcon = smallIcon;
    note->largeIcon = largeIcon;
    // Without a badge number the field keeps what CreateNotification put there.
    if (badgeNumber) note->badgeNumber = badgeNumber;
    DebugHelper::LogWarning(
        Engine::Format("-----NotificationManager deliveryTime {0} \n {1} {2}", deliveryTime, title, body),
        DebugTypeEnum::Base);
    // The id exists only once the notification is scheduled, so the reschedule setting has to
    // follow.
    const int id = service.Schedule(*note);
    service.SetReschedule(id, reschedule);
}

void NotificationManager::OnDelivered(const Engine::PendingNotification& pending) {
    DebugHelper::LogWarning("-----NotificationManager OnDelivered " + pending.notification.title + " " +
                                pending.notification.body,
                            DebugTypeEnum::Base);
}

void NotificationManager::OnExpired(const Engine::PendingNotification& pending) {
    // The way back from ToTimePoint: the service's time point becomes Unix milliseconds and then
    // local time, so the log shows the same clock as the one written when scheduling.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        pending.notification.deliveryTime.time_since_epoch());
    DebugHelper::LogWarning(Engine::Format("-----NotificationManager OnExpired {0} {1} {2}",
                                           pending.notification.title, pending.notification.body,
                                           Engine::DateTime::FromUnixMilliseconds(ms.count()).ToLocalTime()),
                            DebugTypeEnum::Base);
}

void NotificationManager::SendNotificationFromUi() {
    SendNotification("标题", "内容哈哈哈", Engine::DateTime::Now().AddMinutes(0.2), true);
}

void NotificationManager::OnCreate() {
    if (!sendButton || sendClick_) return; // set up again by a pool: the button already calls it
    // Kept in a member because OnDestroy needs the same callback to remove it, and because a
    // filled sendClick_ marks the button as already wired.
    sendClick_ = decltype(sendClick_)::Bind(Engine::Ref<NotificationManager>(this),
                                            &NotificationManager::SendNotificationFromUi);
    sendButton->onClick.Add(sendClick_);
}

void NotificationManager::OnDestroy() {
    // Must run before sendClick_ is cleared, since an emptied callback would no longer match the
    // one the button holds.
    if (sendButton) sendButton->onClick.Remove(sendClick_);
    sendClick_ = {}; // it holds the manager
}

// Binds new callbacks on every enable, as OnDisable empties them. Both are stored before they are
// added, so that the matching Remove has them at hand.
void NotificationManager::OnEnable() {
    auto& service = Engine::NotificationService::Current();
    delivered_ =
        decltype(delivered_)::Bind(Engine::Ref<NotificationManager>(this), &NotificationManager::OnDelivered);
    expired_ =
        decltype(expired_)::Bind(Engine::Ref<NotificationManager>(this), &NotificationManager::OnExpired);
    service.delivered.Add(delivered_);
    service.expired.Add(expired_);
}

void NotificationManager::OnDisable() {
    auto& service = Engine::NotificationService::Current();
    // Both are removed before they are emptied. If they stayed with the service, their references
    // would keep the manager alive and it would go on logging while disabled.
    service.delivered.Remove(delivered_);
    service.expired.Remove(expired_);
    delivered_ = {}; // they hold the manager
    expired_ = {};
    service.CancelAll();
}

// The method has the same name as the class and hides it inside this struct, which is why the
// class is written with its full ::Notification:: path below.
Engine::Ref<NotificationManager> NotificationHelper::NotificationManager() {
    if (!_notificationManager) {
        // Lets go of the old reference before a new manager is made, so a failed attempt leaves
        // nothing behind.
        _notificationManager = nullptr;
        Engine::Ref<Engine::SceneObject> object = templateLoader
                                                      ? templateLoader("NotificationManager")
                                                      : Engine::SceneObject::Create("NotificationManager");
        // A loader that yields nothing gives null and caches nothing: the facade's calls then do
        // nothing, and the next one tries again.
        if (!object) return nullptr;
        auto manager = object->GetComponent<::Notification::NotificationManager>();
        // A template may bring its own component, with the button set; adding another would give
        // the object two managers.
        if (!manager) manager = object->AddComponent<::Notification::NotificationManager>();
        // Runs once for each manager found or made here, and before it is cached, so whoever gets
        // it from this method can send at once.
        manager->Init();
        _notificationManager = manager;
    }
    return _notificationManager;
}

void NotificationHelper::SendNotificationByTicks(std::string title, std::string body, std::int64_t ticks,
                                                 bool repeatsEveryDay) {
    // The test covers the case that no manager could be made; the notification is then dropped.
    if (auto m = NotificationManager()) m->SendNotificationByTicks(title, body, ticks, repeatsEveryDay);
}

void NotificationHelper::SendNotificationByUtcTicks(std::string title, std::string body, std::int64_t ticks,
                                                    bool repeatsEveryDay) {
    if (auto m = NotificationManager()) m->SendNotificationByUtcTicks(title, body, ticks, repeatsEveryDay);
}

void NotificationHelper::CancelAllNotifications() {
    // Goes through the same getter, so cancelling before anything was sent also makes the manager
    // and registers the channel.
    if (auto m = NotificationManager()) m->CancelAllNotifications();
}

} // namespace Notification
