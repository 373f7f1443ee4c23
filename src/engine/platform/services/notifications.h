// NotificationService: local notifications that the system shows at a time, once or daily.
//
//     auto& n = NotificationService::Current();
//     n.Initialize({channel});
//     if (auto note = n.CreateNotification()) { note->title = "..."; note->deliveryTime = t;
//     n.Schedule(*note); }
//
// The desktop stand-in keeps what is scheduled and shows nothing; a test delivers or expires
// them.
#pragma once
#include "engine/base/callback.h"
#include "engine/platform/services/stand_in.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

struct NotificationChannel {
    enum class Style { None, PopUp };
    enum class Privacy { Private, Public, Secret };
    std::string id, name, description;
    bool showsBadge = true, showsLights = false, vibrates = true, highPriority = false;
    Style style = Style::PopUp;
    Privacy privacy = Privacy::Public;
    std::vector<std::int64_t> vibrationPattern; ///< milliseconds; empty: the system's
};

struct Notification {
    std::string title, body;
    std::string group; ///< the channel's id
    bool repeatsEveryDay = false;
    std::chrono::system_clock::time_point deliveryTime;
    std::string smallIcon, largeIcon;
    std::optional<int> badgeNumber;
};

struct PendingNotification {
    int id = 0;
    Notification notification;
    bool reschedule = false; ///< scheduled again after the device restarts
};

class NotificationService {
public:
    virtual ~NotificationService() = default;
    virtual void Initialize(const std::vector<NotificationChannel>& channels) = 0;
    /// A blank notification to fill in; none when the service can make none.
    virtual std::optional<Notification> CreateNotification() = 0;
    /// Schedules it and gives its id.
    virtual int Schedule(const Notification& notification) = 0;
    virtual void SetReschedule(int id, bool reschedule) = 0;
    virtual void CancelAll() = 0;

    Event<const PendingNotification&> delivered;
    Event<const PendingNotification&> expired;

    static NotificationService& Current();
    static void SetCurrent(std::shared_ptr<NotificationService> service);
};

class DesktopNotifications final : public NotificationService {
public:
    void Initialize(const std::vector<NotificationChannel>& channels) override;
    std::optional<Notification> CreateNotification() override;
    int Schedule(const Notification& notification) override;
    void SetReschedule(int id, bool reschedule) override;
    void CancelAll() override;

    const std::vector<NotificationChannel>& Channels() const noexcept { return channels_; }
    const std::vector<PendingNotification>& Pending() const noexcept { return pending_; }
    /// Shows a scheduled notification now: raises delivered; a daily one stays scheduled.
    /// Returns false for an id that is not scheduled.
    bool Deliver(int id);
    /// Lets it lapse unseen: raises expired and unschedules it.
    bool Expire(int id);
    /// Whether CreateNotification gives one.
    void SetCanCreate(bool can) { canCreate_ = can; }
    CallRecord calls;

private:
    std::vector<NotificationChannel> channels_;
    std::vector<PendingNotification> pending_;
    bool canCreate_ = true;
    int next_ = 1;
};

} // namespace Engine
