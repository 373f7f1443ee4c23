// ZWNetChannel: the hub's one TCP link to the hub's server, driven by the hub's JavaScript.
//
// The scripts connect, send message bodies and close; the channel frames, compresses and
// optionally scrambles what goes out, cuts whole packets from what comes in, and once a frame
// hands at most ten events and ten messages to the scripts (events through the export
// "returnFire", bodies through ZWMsgM::AddMsg). Heartbeats, reconnection and time-outs are the
// scripts' to decide, from the events 40 (connected), 41 (link lost) and 43 (connect failed).
//
//     ZWNetChannel::Init();
//     auto ch = ZWNetChannel::inst();
//     ch->Connect("127.0.0.1", 9100);         // event 40 or 43 follows in a later frame
//     ch->SendMsg(body, /*encrypt=*/true);
//
// The instance lives on its kept object "ZWNetChannel" from Init to the end of the process.
// Socket completions run on the engine's I/O thread: they only cut plain bytes into locked
// queues, never touch a handle or a script. Each connect attempt owns its socket, buffer and
// send queue, and a late completion of an old attempt changes nothing current. Main thread
// for every member.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "hub/channel/zw_msg.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Yarlo {

class SCRIPT(JS) ZWNetChannel final : public Engine::Component {
public:
    enum class SCRIPT(JS) NetworkEvent : std::int32_t {
        NETWORK_CONNECTED_SUCCESS = 40,
        NETWORK_DISCONNECT = 41,
        NETWORK_CONNECTED_FAILURE = 43,
    };
    /// The signature of the scripts' "returnFire": (event, reason).
    using EventFire = Engine::Callback<void(std::int32_t, std::string)>;

    /// Makes the instance on its kept object once.
    static void Init();
    /// The instance, or none.
    PROPERTY static Engine::Ref<ZWNetChannel> inst();

    /// Initial size of a connection's read buffer.
    static inline std::int32_t READ_BUF_LENGTH = 0x20000;
    static inline std::int32_t MAX_MESSAGE_FIRE = 10;
    static inline std::int32_t MAX_EVENT_FIRE = 10;
    /// A packet that declares a longer payload ends the link with event 41. The app's setting
    /// "hub.maxPacketBytes" replaces it at Init.
    static inline std::int32_t MAX_PACKET_LENGTH = 16 * 1024 * 1024;

    /// Starts connecting; an open link is closed first, an attempt still connecting is
    /// abandoned (its socket closed). Only IPv4 addresses are used.
    void Connect(std::string ip, std::int32_t port);
    /// Closes and forgets the socket; raises no event.
    void Close(std::string reason);
    bool IsConnected() const;
    /// A connection attempt is under way.
    PROPERTY bool isConnecting() const;
    /// Queues one body; dropped (logged) without a link or while connecting.
    void SendMsg(Engine::Bytes msgData, bool encrypt = false);
    void SendMsg(Engine::Ref<ZWMsgBase> msg, bool encrypt);
    /// EventUpdate, then MsgUpdate; every frame.
    void Update();
    void EventUpdate();
    void MsgUpdate();
    /// Cuts every whole packet out of the read buffer into the message list; the receive
    /// completion does this itself, so a call from a script only finds what is left.
    void OnReceiveData();
    /// Starts sending the head of the queue when no send is in flight.
    void SendCallback();

    // For tools and tests.
    /// Events go to this receiver instead of the scripts' "returnFire" while it is set.
    NOSCRIPT void SetEventReceiver(EventFire receiver) { eventReceiver_ = std::move(receiver); }
    /// Events and messages waiting for the per-frame step.
    NOSCRIPT std::size_t PendingEvents() const;
    NOSCRIPT std::size_t PendingMessages() const;
    /// Bytes as if the socket had received them, through the same cutter; for fuzzing and
    /// benchmarks. Needs no socket.
    NOSCRIPT void InjectReceived(std::span<const std::uint8_t> bytes);

    std::string TypeName() const override { return "ZWNetChannel"; }
    ZWNetChannel();
    ~ZWNetChannel() override;

    struct Shared;
    struct Attempt;

protected:
    void OnCreate() override;
    void OnUpdate() override { Update(); }
    void OnDestroy() override;

private:
    void StartSend(const std::shared_ptr<Attempt>& attempt);

    static inline Engine::Ref<ZWNetChannel>& _inst = *new Engine::Ref<ZWNetChannel>();
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Attempt> attempt_;
    EventFire eventReceiver_;
};

} // namespace Yarlo
