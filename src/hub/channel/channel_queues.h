// The two locked lists through which a hub channel hands events and received payloads to the
// main thread, and the per-frame drains that empty them into the scripts. Shared by the TCP
// and the web-socket channel.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Yarlo {

/// Each list has its own lock, taken alone and only around the list operation: a script is
/// never called under it, so a handler may connect, send or close. Any thread may fill them.
class ChannelQueues {
public:
    void RaiseEvent(std::int32_t event, std::string reason);
    void PushMessages(std::vector<Engine::Bytes> payloads);
    void PushMessage(Engine::Bytes payload);
    std::optional<std::pair<std::int32_t, std::string>> PopEvent();
    std::optional<Engine::Bytes> PopMessage();
    std::size_t EventCount() const;
    std::size_t MessageCount() const;
    /// Empties both lists, one after the other.
    void Clear();

private:
    mutable std::mutex eventLock_;
    std::deque<std::pair<std::int32_t, std::string>> eventList;
    mutable std::mutex msgLock_;
    std::deque<Engine::Bytes> msgList;
};

/// Hands up to max events, one at a time, to receiver when it is set, else to the scripts'
/// "returnFire" (logged and dropped without a JavaScript host). An error of the receiver
/// leaves the drain; what is still queued waits for the next frame.
void DeliverEvents(ChannelQueues& queues, std::int32_t max,
                   const Engine::Callback<void(std::int32_t, std::string)>& receiver);
/// Hands up to max payloads, one at a time, to ZWMsgM::AddMsg.
void DeliverMessages(ChannelQueues& queues, std::int32_t max);

} // namespace Yarlo
