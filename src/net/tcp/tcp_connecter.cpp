/*
 * Runs one socket link as a per-frame state machine. Completions on the I/O thread leave a wanted
 * state in the attempt's atomic mark or append to its ring; Update takes the mark, fires the
 * events, starts at most one send and one receive, and cuts whole frames out of the ring. Outgoing
 * messages move from _willSendMessage to _sendedMessage as they are written and leave there when
 * the server acknowledges their client number. A reconnect gathers both queues in _sendedMessage
 * until the scripts release them.
 */
#include "net/tcp/tcp_connecter.h"

#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/io/net/tcp_socket.h"
#include "engine/scene/time.h"
#include "net/host/host_links.h"
#include "net/tcp/ring_buffer.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace Util::Network {

using DebugTools::DebugHelper;
using DebugTools::DebugTypeEnum;
using CS = TcpConnecter::ConnectState;

namespace {

constexpr int kHead = MessageHead::MESSAGE_HEAD_SIZE;             // 15
constexpr int kTagHead = MessageHead::ONLY_TAG_MESSAGE_HEAD_SIZE; // 13
constexpr std::size_t kReceiveSize = 0x80000;

float Now() {
    return Engine::Time::realtimeSinceStartup();
}

void NetLog(std::string_view text) {
    DebugHelper::Log(text, DebugTypeEnum::Base);
}

// Appends one frame (length, tag record, id, payload) at the cursor.
void WriteFrame(Engine::Bytes& batch, int& c, const TcpConnecter::MessageInfo& m) {
    // The length counts the head too: a payload of 5 bytes gives 20. The head is 4 bytes of
    // length, 9 of tag record and 2 of message id.
    const int length = kHead + static_cast<int>(m.Buff.size());
    ProtocolConvert::IntToBytes(length, batch, c, c);
    m.Tag.Set(batch, c);
    ProtocolConvert::ShortToBytes(m.MessageID, batch, c, c);
    std::copy(m.Buff.begin(), m.Buff.end(), batch.begin() + c);
    c += static_cast<int>(m.Buff.size());
}

std::int32_t BigEndian(const std::uint8_t* p) {
    // Each byte is widened to unsigned first, so a high bit in p[0] is not shifted into the sign
    // of an int. The bytes 00 00 00 14 give 20.
    return static_cast<std::int32_t>(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                                     std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]));
}

} // namespace

// Everything of one connect attempt. Completions hold it weakly, and the socket is closed before
// the attempt is let go, so no completion runs once it is gone.
struct TcpConnecter::Attempt {
    std::unique_ptr<Engine::TcpSocket> socket;
    /// What the I/O thread asks for; None when it has asked nothing since the last step.
    std::atomic<CS> asked{CS::None};
    /// The connect completed (whether or not it connected): the socket is "stored".
    std::atomic<bool> stored{false};
    // True while no send is in flight. The main thread clears it before a send and the completion
    // sets it again; receiveIdle works the same way for receives.
    std::atomic<bool> sendIdle{true};
    std::atomic<bool> receiveIdle{true};
    RingBuffer ring{MESSAGE_BUFFER_SIZE};
    /// This attempt's own batch size, grown past the class-wide one by a large message.
    int sendCapacity = 0;
    /// The largest frame cut so far, for the growth notice.
    int frameCapacity = 0x80000;
    /// A frame length that can be no frame: nothing more is cut from this attempt.
    bool broken = false;

    // An ask not yet taken is overwritten by a later one. Sends and receives start after
    // Connection has been taken, and both then ask for DisConnection, so no different request is
    // lost.
    void Ask(CS s) { asked.store(s, std::memory_order_release); }
};

TcpConnecter::TcpConnecter(std::string ip, std::int32_t port)
    : _ip(std::move(ip))
    , _port(port) {}

TcpConnecter::~TcpConnecter() {
    Close();
}

bool TcpConnecter::RingAllocated() const noexcept {
    return attempt_ && attempt_->ring.IsAllocated();
}

float TcpConnecter::SendTimeout() const {
    // Looks through the queues in the same order as AwaitMessageID, so that the age and the id
    // belong to the same message.
    const MessageInfo* head = !_willSendMessage.empty() ? &_willSendMessage.front()
                              : !_sendedMessage.empty() ? &_sendedMessage.front()
                                                        : nullptr;
    return head ? Now() - head->SendTime : 0.0f;
}

std::int16_t TcpConnecter::AwaitMessageID() const {
    if (!_willSendMessage.empty()) return _willSendMessage.front().MessageID;
    if (!_sendedMessage.empty()) return _sendedMessage.front().MessageID;
    return 0;
}

// ---- connecting ---------------------------------------------------------------------------------

void TcpConnecter::Fail() {
    // Both states are settled before the callbacks run. Being equal, they give SyncState nothing
    // to report again, and a callback that starts a new attempt does not have its state
    // overwritten afterwards.
    m_state = m_nextState = CS::DisConnection;
    _reconnecting = false;
    _beginConnectTime.reset();
    _connectFail.Invoke();
}

void TcpConnecter::BeginConnect() {
    StartAttempt(false);
}

void TcpConnecter::Reconnect() {
    StartAttempt(true);
}

void TcpConnecter::StartAttempt(bool reconnect) {
    // The old attempt goes first, so every early exit below leaves no attempt held and the link
    // state reset.
    Close();
    if (HostLinks::BreakNetWork()) {
        Fail();
        return;
    }
    // The socket's family follows the server's address, so a server of either family is reached.
    Engine::IpAddress address;
    if (auto literal = Engine::IpAddress::Parse(_ip)) {
        address = *literal;
    } else {
        std::vector<Engine::IpAddress> found;
        try {
            found = Engine::ResolveHost(_ip);
        } catch (const Engine::SocketError& e) {
            // Just the unknown-host error is reworded to name the host; other socket errors pass
            // through unchanged.
            if (e.Status().kind == Engine::SocketErrorKind::HostNotFound)
                throw Engine::SocketError({Engine::SocketErrorKind::HostNotFound, e.Status().code,
                                           "无法解析为 IP 地址或域名: " + _ip});
            throw;
        }
        address = found.front();
    }
    // Checked before the cast to 16 bits below, which would turn 65536 into port 0.
    if (_port < 0 || _port > 65535)
        throw Engine::ArgumentError(Engine::Format("port {0} is out of range", _port));

    auto attempt = std::make_shared<Attempt>();
    Engine::TcpOptions options;
    options.noDelay = true;
    options.sendTimeout = std::chrono::milliseconds(200);
    options.receiveTimeout = std::chrono::milliseconds(200);
    try {
        attempt->socket = std::make_unique<Engine::TcpSocket>(options);
        attempt->socket->Open(address.family);
    } catch (const std::exception& e) {
        NetLog(Engine::DescribeException(e));
        Fail();
        return;
    }
    // Stored once the socket is open, so a failed open leaves attempt_ empty.
    attempt_ = attempt;

    const float now = Now();
    if (reconnect) {
        _reconnecting = true;
        for (MessageInfo& m : _sendedMessage) m.SendTime = now;
        // Waiting messages go behind those already sent, which keeps the client numbers in order:
        // sent 1, 2 and waiting 3, 4 become 1, 2, 3, 4. Reconnect frames left from an earlier
        // attempt are dropped. The fresh times make SendTimeout count from this reconnect.
        while (!_willSendMessage.empty()) {
            MessageInfo m = std::move(_willSendMessage.front());
            _willSendMessage.pop_front();
            if (m.Tag.MessageTag == NetTag::RECONNECT_TAG) continue;
            m.SendTime = now;
            _sendedMessage.push_back(std::move(m));
        }
    } else {
        _reconnecting = false;
    }

    _beginConnectTime = now;
    // Held weakly, so that the completion neither keeps a dropped attempt alive nor touches one
    // that is gone.
    std::weak_ptr<Attempt> weak = attempt;
    attempt->socket->AsyncConnect({address, static_cast<std::uint16_t>(_port)},
                                  [weak](const Engine::SocketStatus& status) {
                                      auto a = weak.lock();
                                      if (!a) return;
                                      // Set before the ask: a step that takes Connection then sees
                                      // stored as well, and can send and receive in that same
                                      // Update.
                                      a->stored.store(true, std::memory_order_release);
                                      if (!status.Ok()) NetLog(status.message);
                                      a->Ask(status.Ok() ? CS::Connection : CS::ConnectFail);
                                  });
}

void TcpConnecter::InjectReceived(std::span<const std::uint8_t> bytes) {
    // An attempt made here has stored false, which keeps SendStep and ReceiveStep away from its
    // null socket.
    if (!attempt_) attempt_ = std::make_shared<Attempt>();
    attempt_->ring.Enqueue(bytes);
}

void TcpConnecter::Close() {
    if (attempt_) {
        if (attempt_->socket) attempt_->socket->Close(); // no completion of it runs after this
        attempt_.reset();
    }
    _beginConnectTime.reset();
    _reconnecting = false;
    // Equal states leave SyncState nothing to report, so closing on purpose runs no close
    // callback.
    m_state = m_nextState = CS::None;
}

// ---- queueing -----------------------------------------------------------------------------------

void TcpConnecter::SendMessage(std::int16_t id, Engine::Bytes message) {
    if (message.size() > static_cast<std::size_t>(MESSAGE_BUFFER_SIZE))
        throw Engine::ArgumentError("a message may hold at most 16 MiB");
    // Counted after the size check, so a refused message uses up no client number.
    ++m_sendedClientID;
    MessageInfo m{id, std::move(message), NetTag(NetTag::SEND_TAG, m_serverID, m_sendedClientID), Now()};
    (_reconnecting ? _sendedMessage : _willSendMessage).push_back(std::move(m));
}

void TcpConnecter::SendReconnectMessage(std::int16_t id, Engine::Bytes message) {
    if (message.size() > static_cast<std::size_t>(MESSAGE_BUFFER_SIZE))
        throw Engine::ArgumentError("a message may hold at most 16 MiB");
    // Goes to the sending queue even during a reconnect, which is how it gets out ahead of the
    // held messages.
    _willSendMessage.push_back({id, std::move(message), NetTag(NetTag::RECONNECT_TAG, 0, 0), Now()});
}

void TcpConnecter::SendCacheMessageWhenReconnectSuccess() {
    _reconnecting = false;
    const float now = Now();
    // Held messages join the back of the queue: with a reconnect frame R still waiting and 1, 2
    // held, the order becomes R, 1, 2.
    while (!_sendedMessage.empty()) {
        MessageInfo m = std::move(_sendedMessage.front());
        _sendedMessage.pop_front();
        m.SendTime = now;
        _willSendMessage.push_back(std::move(m));
    }
}

// ---- the step -----------------------------------------------------------------------------------

void TcpConnecter::Update() {
    if (attempt_) {
        // The exchange empties the mark as it reads it, so one ask is acted on once.
        const CS asked = attempt_->asked.exchange(CS::None, std::memory_order_acq_rel);
        if (asked != CS::None) m_nextState = asked;
    }
    // The order matters: a time-out found here is reported by SyncState in the same step, and a
    // link that has just come up can send at once. Callbacks in SyncState may replace or drop the
    // attempt, so each later step reads attempt_ afresh.
    CheckTimeout(Now());
    SyncState();
    SendStep();
    ReceiveStep();
    CutFrames();
}

void TcpConnecter::CheckTimeout(float now) {
    // The clock stops when SyncState accepts the connection or Fail runs. A connect begun at 10.0
    // is still in time at 15.0 and fails at 15.1, even if its Connection ask was taken in that
    // very step.
    if (!_beginConnectTime || now - *_beginConnectTime <= CONNECT_TIMEOUT) return;
    // The socket closes first, so that its connect cannot complete after the failure.
    if (attempt_) {
        if (attempt_->socket) attempt_->socket->Close();
        // A connect that completed just before the close may have left an ask; the next Update
        // would take it and override the failure.
        attempt_->asked.store(CS::None);
    }
    m_nextState = CS::ConnectFail;
}

void TcpConnecter::SyncState() {
    if (m_nextState == m_state) return;
    switch (m_nextState) {
    case CS::DisConnection:
        // The attempt is kept, so whole frames already in its ring can still be cut until Close or
        // a new attempt drops it.
        m_state = CS::DisConnection;
        _connectClose.Invoke();
        break;
    case CS::ConnectFail:
        // Fail settles on DisConnection, not ConnectFail, so the fail callbacks run once and the
        // close callbacks do not follow.
        Fail();
        break;
    case CS::Connection:
        m_state = CS::Connection;
        _beginConnectTime.reset();
        _connectOk.Invoke();
        break;
    default:
        break;
    }
}

void TcpConnecter::SendStep() {
    Attempt* a = attempt_.get();
    if (!a || !a->stored.load(std::memory_order_acquire) || m_state != CS::Connection ||
        !a->sendIdle.load(std::memory_order_acquire) || HostLinks::BreakNetWork())
        return;
    // Takes over growth that another attempt or connection has added to the class-wide size.
    if (a->sendCapacity < s_sendBufLen) a->sendCapacity = s_sendBufLen;

    // The batch's size first, so that it is written once.
    const bool acknowledge = m_replyRecivedServerID < m_serverID && a->sendCapacity >= kTagHead;
    int size = acknowledge ? kTagHead : 0;
    std::size_t count = 0;
    for (const MessageInfo& m : _willSendMessage) {
        if (a->sendCapacity < size + kHead) break;
        const int p = static_cast<int>(m.Buff.size());
        // A message too large for an empty batch grows the batch by what is already in it, so it
        // still goes out now. With 13 bytes taken and a payload of 20000, the capacity becomes
        // 20028.
        if (p + kHead > a->sendCapacity) {
            a->sendCapacity = p + kHead + size;
            s_sendBufLen = std::max(s_sendBufLen, a->sendCapacity);
            Engine::Log::Plain(Engine::Format("Increase Send Buffer : {0}", a->sendCapacity));
        }
        // A message that would fit an empty batch waits for the next one: with 16000 of 16384
        // bytes taken, a payload of 500 needs 16515 and stays queued.
        if (size + p + kHead > a->sendCapacity) break;
        size += p + kHead;
        ++count;
    }
    if (size == 0) return;

    Engine::Bytes batch(static_cast<std::size_t>(size));
    int c = 0;
    if (acknowledge) {
        ProtocolConvert::IntToBytes(kTagHead, batch, c, c);
        ProtocolConvert::ByteToBytes(NetTag::RECIEVE_TAG, batch, c, c);
        ProtocolConvert::IntToBytes(m_serverID, batch, c, c);
        ProtocolConvert::IntToBytes(0, batch, c, c);
        m_replyRecivedServerID = m_serverID;
    }
    for (std::size_t i = 0; i < count; ++i) {
        MessageInfo m = std::move(_willSendMessage.front());
        _willSendMessage.pop_front();
        WriteFrame(batch, c, m);
        // Moved to the sent queue before the send starts, so a send that fails leaves the message
        // there for a reconnect. Reconnect frames have no number to be acknowledged by and end
        // here.
        if (m.Tag.MessageTag != NetTag::RECONNECT_TAG) _sendedMessage.push_back(std::move(m));
    }

    // Cleared before AsyncSend, because the completion may run on the I/O thread before that call
    // returns; clearing it later could wipe out the completion's mark and stop all sending.
    a->sendIdle.store(false, std::memory_order_release);
    std::weak_ptr<Attempt> weak = attempt_;
    try {
        a->socket->AsyncSend(std::move(batch), [weak](const Engine::SocketStatus& status, std::size_t) {
            auto at = weak.lock();
            if (!at) return;
            if (!status.Ok()) {
                // The mark stays: nothing more goes out on this socket.
                at->Ask(CS::DisConnection);
                NetLog("EndSend error " + status.message);
                return;
            }
            at->sendIdle.store(true, std::memory_order_release);
        });
    } catch (const std::exception& e) {
        // SyncState has already run in this step, so the close callbacks follow in the next
        // Update.
        m_nextState = CS::DisConnection;
        NetLog("Send error " + Engine::DescribeException(e));
    }
}

void TcpConnecter::ReceiveStep() {
    Attempt* a = attempt_.get();
    if (!a || !a->stored.load(std::memory_order_acquire) || m_state != CS::Connection ||
        !a->receiveIdle.load(std::memory_order_acquire))
        return;
    a->receiveIdle.store(false, std::memory_order_release);
    std::weak_ptr<Attempt> weak = attempt_;
    try {
        a->socket->AsyncReceive(
            kReceiveSize, [weak](const Engine::SocketStatus& status, std::span<const std::uint8_t> data) {
                auto at = weak.lock();
                if (!at) return;
                if (!status.Ok()) {
                    at->Ask(CS::DisConnection);
                    NetLog("EndReceive error " + status.message);
                    return;
                }
                if (data.empty()) { // the server closed the stream
                    at->Ask(CS::DisConnection);
                    at->receiveIdle.store(true, std::memory_order_release);
                    return;
                }
                try {
                    at->ring.Enqueue(data);
                    // Set after the bytes are in the ring, so the next receive cannot start while
                    // this one is still appending. When the ring overflows, the mark stays cleared
                    // and the link is dropped.
                    at->receiveIdle.store(true, std::memory_order_release);
                } catch (const std::exception& e) {
                    at->Ask(CS::DisConnection);
                    NetLog("EndReceive error " + Engine::DescribeException(e));
                }
            });
    } catch (const std::exception& e) {
        m_nextState = CS::DisConnection;
        NetLog("Receive error " + Engine::DescribeException(e));
    }
}

void TcpConnecter::Acknowledged(std::int32_t clientID) {
    m_serverReallyClientID = clientID;
    // Numbers are acknowledged cumulatively: with 5, 6, 7, 8 in the queue, 7 removes the first
    // three. Stopping at the first larger number relies on the queue being in ascending order.
    while (!_sendedMessage.empty() && _sendedMessage.front().Tag.ClientID <= clientID)
        _sendedMessage.pop_front();
}

void TcpConnecter::CutFrames() {
    Attempt* a = attempt_.get();
    if (!a || a->broken || HostLinks::BreakNetWork()) return;
    RingBuffer& ring = a->ring;
    std::array<std::uint8_t, kHead> head{};
    try {
        // 13 bytes is the smallest frame, an acknowledgement without a message id.
        while (ring.Count() >= kTagHead) {
            ring.Peek(std::span<std::uint8_t>(head.data(), 4));
            const std::int32_t length = BigEndian(head.data());
            // A length with its top bit set reads as negative and is caught here too. One above
            // Room could never be held whole, and the loop would wait for it forever.
            if (length < kTagHead || length > ring.Room()) {
                // No frame can start like this: the stream is out of step for good.
                a->broken = true;
                m_nextState = CS::DisConnection;
                DebugHelper::LogError(
                    Engine::Format("frame length {0} is no frame; the link is dropped", length),
                    DebugTypeEnum::Base);
                return;
            }
            // Nothing has been taken out yet, so a partial frame stays in place: with 18 bytes of
            // a 20-byte frame held, the next Update reads its length again.
            if (ring.Count() < length) return;
            if (length > a->frameCapacity) {
                a->frameCapacity = length;
                Engine::Log::Plain(Engine::Format("Increase Receive Buffer : {0}", length));
            }
            // A 13-byte frame may be all the ring holds, and peeking the full 15 bytes would then
            // throw.
            const int headBytes = std::min(length, kHead);
            ring.Peek(std::span<std::uint8_t>(head.data(), static_cast<std::size_t>(headBytes)));
            // Byte 4 is the tag, bytes 5 to 8 the server number and 9 to 12 the client number; the
            // message id follows in 13 and 14.
            NetTag tag(head[4], BigEndian(head.data() + 5), BigEndian(head.data() + 9));
            if (tag.MessageTag == NetTag::RECIEVE_TAG) {
                ring.Skip(length);
                Acknowledged(tag.ClientID);
                continue;
            }
            const int payload = length - kHead;
            if (payload < 0) {
                // Removed before the throw, so the next Update goes on with the frame behind it. A
                // 13-byte frame with any other tag gives a payload of -2.
                ring.Skip(length);
                throw Engine::Error(Engine::Format("Peek Message Data Length is Error : {0}", payload));
            }
            const auto id = static_cast<std::int16_t>(std::uint16_t(head[13]) << 8 | head[14]);
            // With 7 as the highest number accepted, 8 is delivered and raises it, and 7 is
            // dropped as a repeat. Number 1 is delivered even then, but leaves m_serverID at 7.
            const bool fresh = tag.ServerID > m_serverID;
            if (!fresh && tag.ServerID != 1) { // a repeat
                ring.Skip(length);
                continue;
            }
            ring.Skip(kHead);
            Engine::Bytes data(static_cast<std::size_t>(payload));
            ring.Dequeue(std::span<std::uint8_t>(data));
            // The frame is out of the ring and counted before it is handed on, so an error from
            // AddMessage does not bring it round again. The next batch that goes out acknowledges
            // the new number.
            if (fresh) m_serverID = tag.ServerID;
            ProtocolConvert::AddMessage(id, std::move(data));
        }
    } catch (const std::exception& e) {
        Engine::Log::Error(Engine::DescribeException(e) + "\n" + Engine::Log::CurrentStack());
        // Frames behind the failed one stay in the ring for the next Update.
        throw;
    }
}

} // namespace Util::Network
