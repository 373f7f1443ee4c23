// TcpConnecter: the game's one link to its server, for the Lua scripts.
//
// Messages are numbered and kept until the server acknowledges them, so they survive a change of
// socket. The scripts decide when to connect, when to send heartbeats (ordinary messages), when
// to reconnect and when to give up; the connection gives them events, the sequence numbers and
// the age of the oldest unanswered message.
//
//     local c = Native.Util.Network.NetworkHelper.Instance:GetConnect("127.0.0.1", 8887)
//     c:AddConnectOkCallback(function() ... end)
//     c:AddConnectCloseCallback(function() c:Reconnect() end)
//     c:BeginConnect()
//     c:SendMessage(3328, loginBytes)           -- works in any state: it waits for the link
//
// A reconnect holds every unacknowledged and unsent message: once the new socket is up, only
// what SendReconnectMessage queues goes out; SendCacheMessageWhenReconnectSuccess (after the
// server has taken the reconnect) sends the held messages again with their numbers, then new
// ones.
//
// Main thread only: socket completions run on the engine's I/O thread and only set marks and fill
// the receive ring. Everything else, and every callback, happens in Update, which the network
// service runs once per frame. Each connect attempt owns its socket, buffers, ring, in-flight
// marks and pending state; Close lets go of all of them, so a late completion touches nothing
// current. Queues and counters live as long as the object: numbering from 1 again needs a new
// connection. Times are real seconds since start.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"
#include "net/protocol/message_head.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace Util::Network {

class SCRIPT(Lua) TcpConnecter final : public Engine::Object {
public:
    enum class SCRIPT(Lua) ConnectState : std::int32_t {
        None = 0,
        Connection = 1,
        ConnectFail = 2,
        DisConnection = 3,
        Close = 4,
    };
    using EventHandle = Engine::Callback<void()>;

    /// A queued message. SendTime is refreshed when a reconnect starts and when held messages
    /// are released.
    struct MessageInfo {
        std::int16_t MessageID = 0;
        Engine::Bytes Buff;
        NetTag Tag;
        float SendTime = 0;
    };

    /// Seconds a connect attempt may take.
    static constexpr float CONNECT_TIMEOUT = 5.0f;
    /// The receive ring's capacity; a frame may be at most one byte smaller.
    static constexpr std::int32_t MESSAGE_BUFFER_SIZE = 0x1000000;
    /// The batch size of one send; a message larger than it grows it for all later batches.
    PROPERTY static std::int32_t SEND_BUF_LEN() noexcept { return s_sendBufLen; }

    /// Made by NetworkHelper::GetConnect only.
    NOSCRIPT TcpConnecter(std::string ip, std::int32_t port);
    ~TcpConnecter() override;

    /// The last client number given out.
    PROPERTY std::int32_t SendedClientID() const noexcept { return m_sendedClientID; }
    /// The highest server number accepted.
    PROPERTY std::int32_t ServerID() const noexcept { return m_serverID; }
    /// The highest server number acknowledged to the server.
    PROPERTY std::int32_t ReplyRecivedServerID() const noexcept { return m_replyRecivedServerID; }
    /// The last client number that the server acknowledged.
    PROPERTY std::int32_t ServerReallyClientID() const noexcept { return m_serverReallyClientID; }
    /// Age in seconds of the oldest message waiting to be sent, else of the oldest unanswered
    /// one; 0 when there is none.
    PROPERTY float SendTimeout() const;
    /// The message id of that same message; 0 when there is none.
    PROPERTY std::int16_t AwaitMessageID() const;

    /// Callbacks are kept for the life of the connection; there is no removal.
    void AddConnectOkCallback(EventHandle handle) { _connectOk.Add(std::move(handle)); }
    void AddConnectFailCallback(EventHandle handle) { _connectFail.Add(std::move(handle)); }
    void AddConnectCloseCallback(EventHandle handle) { _connectClose.Add(std::move(handle)); }

    /// A fresh connect attempt. When no socket can be made (or the root's network-break switch
    /// is on) the fail callbacks run before it returns. An address that cannot be resolved
    /// throws (SocketError) and starts nothing.
    void BeginConnect();
    /// A connect attempt that holds every unacknowledged and unsent message for resending.
    void Reconnect();
    /// Drops the socket and its buffers and resets the link state; fires no event. Queues and
    /// counters stay.
    void Close();
    void Dispose() { Close(); }

    /// Queues a data message under the next client number.
    void SendMessage(std::int16_t id, Engine::Bytes message);
    /// Queues a reconnect frame: no number, never resent.
    void SendReconnectMessage(std::int16_t id, Engine::Bytes message);
    /// Leaves reconnect mode and releases every held message for sending, in order.
    void SendCacheMessageWhenReconnectSuccess();

    /// The main-thread step: time-out, events, one send, one receive, frame cutting. Errors of a
    /// callback, and a data frame shorter than its head, are raised to the caller (after the
    /// state change that caused them, so nothing fires twice).
    void Update();

    // For tests and tools.
    /// The state the scripts were last told.
    NOSCRIPT ConnectState State() const noexcept { return m_state; }
    /// Whether an attempt (and so its socket and buffers) is held.
    NOSCRIPT bool HoldsAttempt() const noexcept { return attempt_ != nullptr; }
    /// Whether the current attempt's receive ring has mapped its storage.
    NOSCRIPT bool RingAllocated() const noexcept;
    NOSCRIPT const std::deque<MessageInfo>& WaitingMessages() const noexcept { return _willSendMessage; }
    NOSCRIPT const std::deque<MessageInfo>& SentMessages() const noexcept { return _sendedMessage; }
    NOSCRIPT bool Reconnecting() const noexcept { return _reconnecting; }
    /// Bytes as if the socket had received them, for the frame cutter's tests, fuzzing and
    /// benchmark; an attempt without a socket is made when none is held. OverflowError when they
    /// do not fit the ring.
    NOSCRIPT void InjectReceived(std::span<const std::uint8_t> bytes);

    std::string TypeName() const override { return "TcpConnecter"; }

    struct Attempt;

private:
    void StartAttempt(bool reconnect);
    void Fail();
    void CheckTimeout(float now);
    void SyncState();
    void SendStep();
    void ReceiveStep();
    void CutFrames();
    void Acknowledged(std::int32_t clientID);

    static inline std::int32_t s_sendBufLen = 0x4000;

    std::string _ip;
    std::int32_t _port;
    std::shared_ptr<Attempt> attempt_;
    Engine::Event<> _connectOk, _connectFail, _connectClose;
    ConnectState m_state = ConnectState::None;
    ConnectState m_nextState = ConnectState::None;
    std::optional<float> _beginConnectTime;
    std::deque<MessageInfo> _willSendMessage;
    std::deque<MessageInfo> _sendedMessage;
    bool _reconnecting = false;
    std::int32_t m_sendedClientID = 0;
    std::int32_t m_serverID = 0;
    std::int32_t m_replyRecivedServerID = 0;
    std::int32_t m_serverReallyClientID = 0;
};

} // namespace Util::Network
