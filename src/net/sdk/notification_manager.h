// Local notifications for the Lua scripts: NotificationHelper is the static facade, and
// NotificationManager the component that drives the system's notification service. Everything
// goes to one channel, "game_channel"; a delivery time in the past is refused with a warning.
//
//     local N = Native.Notification.NotificationHelper
//     N.SendNotificationByUtcTicks("Energy full", "Come back!", ticks, false)
//     N.CancelAllNotifications()
//
// The facade makes its manager on first use from the template "NotificationManager" (through the
// resource service, once the application names its loader; a plain object with the component
// until then) and keeps it while its object lives. Disabling the manager cancels everything
// scheduled. Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/base/date_time.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/selectable.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Engine {
struct PendingNotification;
}

namespace Notification {

class SCRIPT(Lua) NotificationManager final : public Engine::Component {
public:
    PROPERTY static std::string ChannelId() { return "game_channel"; }

    /// Registers the one channel with the service.
    void Init();
    /// ticks: 100 ns units since 0001-01-01 00:00, local time.
    void SendNotificationByTicks(std::string title, std::string body, std::int64_t ticks,
                                 bool repeatsEveryDay);
    /// ticks: 100 ns units since 1970-01-01 00:00 UTC.
    void SendNotificationByUtcTicks(std::string title, std::string body, std::int64_t ticks,
                                    bool repeatsEveryDay);
    void CancelAllNotifications();

    NOSCRIPT void OnDelivered(const Engine::PendingNotification& pending);
    NOSCRIPT void OnExpired(const Engine::PendingNotification& pending);

    std::string TypeName() const override { return "NotificationManager"; }

    /// An optional button of the template: a click schedules a sample notification, twelve
    /// seconds from then, repeating daily (for trying the service out on a device).
    STORED() Engine::Ref<Engine::Button> sendButton;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void SendNotificationFromUi();
    void SendNotification(const std::string& title, const std::string& body, Engine::DateTime deliveryTime,
                          bool repeatsEveryDay, std::optional<int> badgeNumber = std::nullopt,
                          bool reschedule = false, const std::string& channelId = {},
                          const std::string& smallIcon = {}, const std::string& largeIcon = {});
    Engine::Callback<void(const Engine::PendingNotification&)> delivered_, expired_;
    Engine::Callback<void()> sendClick_;
};

struct SCRIPT(Lua) NotificationHelper {
    /// The manager in use, made (and its Init run) when there is none.
    PROPERTY static Engine::Ref<::Notification::NotificationManager> NotificationManager();
    static void SendNotificationByTicks(std::string title, std::string body, std::int64_t ticks,
                                        bool repeatsEveryDay);
    static void SendNotificationByUtcTicks(std::string title, std::string body, std::int64_t ticks,
                                           bool repeatsEveryDay);
    static void CancelAllNotifications();

    /// Instantiates a template by name (the resource service's LoadGameObject); set by the
    /// application. Unset: a new object with the component.
    NOSCRIPT static inline Engine::Callback<Engine::Ref<Engine::SceneObject>(std::string name)>
        templateLoader;

private:
    static inline Engine::Ref<::Notification::NotificationManager>& _notificationManager =
        *new Engine::Ref<::Notification::NotificationManager>();
};

} // namespace Notification
