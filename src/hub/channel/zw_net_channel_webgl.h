// ZWNetChannelWebgl: the hub's channel over a web socket, for builds whose hub server speaks
// web sockets. It offers the scripts what ZWNetChannel offers, with the same events (40, 41,
// 43), the same payloads (ZWMsgM) and the same ten events and ten messages a frame; each
// payload travels as one binary message, without the packet header.
//
//     ZWNetChannelWebgl::Init();
//     ZWNetChannelWebgl::inst()->Connect("wss://hub.example.test/channel");
//
// The instance lives on its kept object "ZWNetChannelWebgl" from Init to the end of the
// process. Everything, the socket's events included, happens on the main thread, in the
// channel's per-frame step. A socket that is closed or replaced is kept until it has closed,
// and its late events are logged and ignored.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/io/net/web_socket.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "hub/channel/channel_queues.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

/// One received web-socket message.
class SCRIPT(JS) ReceiveMsg final : public Engine::Object {
public:
    /// The text of a message taken as text; this channel never fills it.
    std::string strData;
    Engine::Bytes byteData;
    std::string TypeName() const override { return "ReceiveMsg"; }
};

namespace Yarlo {

class SCRIPT(JS) ZWNetChannelWebgl final : public Engine::Component {
public:
    enum class SCRIPT(JS) NetworkEvent : std::int32_t {
        NETWORK_CONNECTED_SUCCESS = 40,
        NETWORK_DISCONNECT = 41,
        NETWORK_CONNECTED_FAILURE = 43,
    };
    using EventFire = Engine::Callback<void(std::int32_t, std::string)>;

    static void Init();
    PROPERTY static Engine::Ref<ZWNetChannelWebgl> inst();

    static inline std::int32_t MAX_MESSAGE_FIRE = 10;
    static inline std::int32_t MAX_EVENT_FIRE = 10;

    /// host is the whole address ("ws://..." or "wss://..."). An open socket is closed first.
    void Connect(std::string host);
    /// The address ip + ":" + port; ip carries the scheme.
    void Connect(std::string ip, std::int32_t port);
    /// Binds the current socket's events, empties the lists and starts connecting.
    void DoConnect();
    bool IsConnected() const;
    PROPERTY bool isConnecting() const noexcept { return isConnecting_; }
    /// Starts closing the socket and forgets it; raises no event.
    void Close(std::string reason);
    /// Queues one payload; dropped (logged) without an open socket or while connecting.
    void SendMsg(Engine::Bytes msgData, bool encrypt = false);
    /// The socket's events, then SendUpdate, EventUpdate and MsgUpdate; every frame.
    void Update();
    void EventUpdate();
    void MsgUpdate();

    // For tools and tests.
    NOSCRIPT void SetEventReceiver(EventFire receiver) { eventReceiver_ = std::move(receiver); }
    NOSCRIPT std::size_t PendingEvents() const { return queues_.EventCount(); }
    NOSCRIPT std::size_t PendingMessages() const { return queues_.MessageCount(); }
    NOSCRIPT std::size_t PendingSends() const { return writeQueue_.size(); }
    /// Sockets closed or replaced that have not finished closing.
    NOSCRIPT std::size_t ClosingSockets() const { return closing_.size(); }

    std::string TypeName() const override { return "ZWNetChannelWebgl"; }
    ~ZWNetChannelWebgl() override;

protected:
    void OnCreate() override;
    void OnUpdate() override { Update(); }
    void OnDestroy() override;

private:
    void SendUpdate();
    void Bind(Engine::WebSocket* socket);
    // The socket's events; those of a socket that is no longer the current one are ignored.
    void OnOpen(const Engine::WebSocket* socket);
    void OnBinary(const Engine::WebSocket* socket, Engine::Bytes data);
    void OnError(const Engine::WebSocket* socket, const std::string& what);
    void OnClosed(const Engine::WebSocket* socket, const std::string& reason);
    void Forget();
    bool IsCurrent(const Engine::WebSocket* socket) const { return socket && socket == curSocket_.get(); }

    static inline Engine::Ref<ZWNetChannelWebgl>& _inst = *new Engine::Ref<ZWNetChannelWebgl>();
    std::unique_ptr<Engine::WebSocket> curSocket_;
    std::vector<std::unique_ptr<Engine::WebSocket>> closing_;
    std::deque<Engine::Bytes> writeQueue_;
    ChannelQueues queues_;
    bool isConnecting_ = false;
    bool eventRaised_ = false; // the current socket's 41 or 43 has been raised
    EventFire eventReceiver_;
};

} // namespace Yarlo
