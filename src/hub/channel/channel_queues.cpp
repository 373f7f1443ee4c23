/*
 * Events and payloads wait in two first-in, first-out lists, each behind its own lock, and no
 * order is kept between the lists. Producers append at the back. The two drain functions fix their
 * quota from the count at the start, then pop one item at a time and hand it on with no lock held.
 */
#include "hub/channel/channel_queues.h"

#include "engine/base/log.h"
#include "hub/channel/zw_msg.h"
#include "hub/script_host/zw_puerts_manager.h"

#include <algorithm>

namespace Yarlo {

void ChannelQueues::RaiseEvent(std::int32_t event, std::string reason) {
    std::lock_guard lock(eventLock_);
    eventList.emplace_back(event, std::move(reason));
}

void ChannelQueues::PushMessages(std::vector<Engine::Bytes> payloads) {
    if (payloads.empty()) return;
    // One lock spans the whole batch, so its payloads stay adjacent and in order even while other
    // threads push.
    std::lock_guard lock(msgLock_);
    for (auto& p : payloads) msgList.push_back(std::move(p));
}

void ChannelQueues::PushMessage(Engine::Bytes payload) {
    std::lock_guard lock(msgLock_);
    msgList.push_back(std::move(payload));
}

std::optional<std::pair<std::int32_t, std::string>> ChannelQueues::PopEvent() {
    std::lock_guard lock(eventLock_);
    if (eventList.empty()) return std::nullopt;
    auto e = std::move(eventList.front());
    eventList.pop_front();
    return e;
}

std::optional<Engine::Bytes> ChannelQueues::PopMessage() {
    std::lock_guard lock(msgLock_);
    if (msgList.empty()) return std::nullopt;
    auto m = std::move(msgList.front());
    msgList.pop_front();
    return m;
}

std::size_t ChannelQueues::EventCount() const {
    std::lock_guard lock(eventLock_);
    return eventList.size();
}

std::size_t ChannelQueues::MessageCount() const {
    std::lock_guard lock(msgLock_);
    return msgList.size();
}

void ChannelQueues::Clear() {
    {
        // The inner scope gives this lock back before the other is taken, so the two are never
        // held together.
        std::lock_guard lock(msgLock_);
        msgList.clear();
    }
    std::lock_guard lock(eventLock_);
    eventList.clear();
}

void DeliverEvents(ChannelQueues& queues, std::int32_t max,
                   const Engine::Callback<void(std::int32_t, std::string)>& receiver) {
    // A negative max counts as 0. With max 10 and 3 events queued the loop runs 3 times, so events
    // raised during the drain cannot prolong it.
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(max, 0)), queues.EventCount());
    for (std::size_t i = 0; i < n; ++i) {
        auto e = queues.PopEvent();
        // The list may have become shorter than counted, for instance when a receiver calls Clear.
        if (!e) return;
        if (receiver) {
            receiver(e->first, e->second);
            continue;
        }
        auto host = ZWPuertsManager::inst();
        if (!host) {
            Engine::Log::Plain("peurts实例已销毁，忽略网络消息");
            continue;
        }
        auto fire = host->ZWExecuteModule<Engine::Callback<void(std::int32_t, std::string)>>("returnFire");
        fire(e->first, e->second);
    }
}

void DeliverMessages(ChannelQueues& queues, std::int32_t max) {
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(max, 0)), queues.MessageCount());
    for (std::size_t i = 0; i < n; ++i) {
        auto m = queues.PopMessage();
        if (!m) return;
        ZWMsgM::AddMsg(std::move(*m));
    }
}

} // namespace Yarlo
