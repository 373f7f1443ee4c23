#include "hub/channel/zw_net_channel.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/io/net/tcp_socket.h"
#include "engine/platform/app_manifest.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "hub/channel/channel_queues.h"
#include "hub/script_host/zw_puerts_manager.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <deque>
#include <mutex>

namespace Yarlo {

// What the I/O thread shares with the component: the two delivery lists and the number of the
// current attempt. Completions hold it by value, never the component.
struct ZWNetChannel::Shared {
    ChannelQueues queues;
    std::atomic<std::uint64_t> current{0};
    std::uint64_t lastId = 0; // main thread
};

// One connect attempt: its socket, its read buffer and its send queue.
struct ZWNetChannel::Attempt {
    std::uint64_t id = 0;
    std::shared_ptr<Shared> shared;
    std::unique_ptr<Engine::TcpSocket> socket;
    std::atomic<bool> connecting{false};
    std::atomic<bool> linkDown{false}; // event 41 has been raised for this attempt

    std::mutex readLock;
    Engine::Bytes readBuff;
    std::size_t readIdx = 0, writeIdx = 0;
    std::size_t initSize = 0;

    std::mutex sendLock;
    std::deque<Engine::Bytes> sendQueue;
    bool sending = false;

    bool Current() const { return shared->current.load(std::memory_order_acquire) == id; }

    // Raises event 41 once for the attempt, whatever ended it.
    void LinkDown(const std::string& reason) {
        if (!linkDown.exchange(true)) shared->queues.RaiseEvent(41, reason);
    }

    std::size_t Unread() const { return writeIdx - readIdx; }

    // Cuts whole packets; the caller holds readLock. False when a packet declares more than
    // the limit.
    bool Cut(std::vector<Engine::Bytes>& out) {
        while (Unread() >= ZWMsgBase::HeaderSize + 1) {
            const std::uint8_t* head = readBuff.data() + readIdx;
            const std::uint32_t length = ZWMsgBase::ReadPacketLength({head, ZWMsgBase::HeaderSize});
            if (length > static_cast<std::uint32_t>(std::max(ZWNetChannel::MAX_PACKET_LENGTH, 0)))
                return false;
            if (Unread() < length + ZWMsgBase::HeaderSize) break;
            out.emplace_back(head + ZWMsgBase::HeaderSize, head + ZWMsgBase::HeaderSize + length);
            readIdx += length + ZWMsgBase::HeaderSize;
        }
        if (readIdx == writeIdx) readIdx = writeIdx = 0;
        return true;
    }

    // Keeps room behind the write index: once 9 or fewer bytes are free the unread bytes move
    // to the start, and the buffer takes the power of two not below twice their number when
    // that is at least its first size.
    void MakeRoom(std::size_t wanted) {
        if (readBuff.size() - writeIdx > 9 && readBuff.size() - writeIdx >= wanted) return;
        const std::size_t n = Unread();
        if (readIdx > 0) std::memmove(readBuff.data(), readBuff.data() + readIdx, n);
        readIdx = 0;
        writeIdx = n;
        if (2 * n >= initSize) readBuff.resize(std::bit_ceil(std::max<std::size_t>(2 * n, n + 10)));
        while (readBuff.size() - writeIdx <= 9 || readBuff.size() - writeIdx < wanted)
            readBuff.resize(readBuff.size() * 2);
    }

    // Appends what arrived and cuts packets; false when the stream is unusable.
    bool Received(std::span<const std::uint8_t> data) {
        std::vector<Engine::Bytes> packets;
        bool ok;
        {
            std::lock_guard lock(readLock);
            MakeRoom(data.size());
            std::memcpy(readBuff.data() + writeIdx, data.data(), data.size());
            writeIdx += data.size();
            ok = Cut(packets);
            if (ok) MakeRoom(1);
        }
        shared->queues.PushMessages(std::move(packets));
        return ok;
    }

    std::size_t ReceiveRoom() {
        std::lock_guard lock(readLock);
        return readBuff.size() - writeIdx;
    }
};

namespace {

void StartReceive(const std::shared_ptr<ZWNetChannel::Attempt>& a);

void ReceiveCallback(const std::weak_ptr<ZWNetChannel::Attempt>& weak, const Engine::SocketStatus& status,
                     std::span<const std::uint8_t> data) {
    auto a = weak.lock();
    if (!a) return;
    if (!a->Current()) {
        Engine::Log::Plain("忽略旧链接接收回调");
        return;
    }
    if (!status.Ok()) {
        Engine::Log::Plain("Socket Receive fail：" + status.message);
        a->LinkDown("接受消息失败");
        return;
    }
    if (data.empty()) { // the server closed the link in order
        Engine::Log::Plain("Socket Receive fail：服务器关闭了连接");
        a->LinkDown("接受消息失败");
        return;
    }
    if (!a->Received(data)) {
        Engine::Log::Error("Socket Receive fail：消息长度超过上限 " +
                           std::to_string(ZWNetChannel::MAX_PACKET_LENGTH));
        a->LinkDown("接受消息失败");
        a->socket->Close();
        return;
    }
    StartReceive(a);
}

void ConnectCallback(const std::weak_ptr<ZWNetChannel::Attempt>& weak, const Engine::SocketStatus& s) {
    auto at = weak.lock();
    if (!at) return;
    if (!at->Current()) {
        Engine::Log::Plain("忽略旧链接的链接回调");
        return;
    }
    if (!s.Ok()) {
        Engine::Log::Error("Socket ConnectBack fail " + s.message);
        at->connecting.store(false);
        at->shared->queues.RaiseEvent(43, "链接回调失败");
        return;
    }
    Engine::Log::Plain("Socket Connect Succ");
    // Cleared before the event, so that a send from its handler goes out.
    at->connecting.store(false);
    at->shared->queues.RaiseEvent(40, "");
    StartReceive(at);
}

void StartReceive(const std::shared_ptr<ZWNetChannel::Attempt>& a) {
    std::weak_ptr<ZWNetChannel::Attempt> weak = a;
    try {
        a->socket->AsyncReceive(a->ReceiveRoom(),
                                [weak](const Engine::SocketStatus& s, std::span<const std::uint8_t> d) {
                                    ReceiveCallback(weak, s, d);
                                });
    } catch (const std::exception& e) {
        Engine::Log::Plain(std::string("Socket Receive fail：") + e.what());
        a->LinkDown("接受消息失败");
    }
}

void SendNext(const std::shared_ptr<ZWNetChannel::Attempt>& a, Engine::Bytes packet);

void OnSent(const std::weak_ptr<ZWNetChannel::Attempt>& weak, const Engine::SocketStatus& status) {
    auto a = weak.lock();
    if (!a) return;
    if (!a->Current()) {
        Engine::Log::Plain("忽略旧链接发送回调");
        return;
    }
    if (!a->socket->IsConnected() || a->linkDown.load()) {
        Engine::Log::Plain("未链接，忽略发送回调");
        return;
    }
    if (!status.Ok()) {
        Engine::Log::Plain("Socket Send fail：" + status.message);
        a->LinkDown("发送消息失败");
        return;
    }
    Engine::Bytes next;
    {
        std::lock_guard lock(a->sendLock);
        if (!a->sendQueue.empty()) a->sendQueue.pop_front();
        if (a->sendQueue.empty()) {
            a->sending = false;
            return;
        }
        next = a->sendQueue.front();
    }
    SendNext(a, std::move(next));
}

void SendNext(const std::shared_ptr<ZWNetChannel::Attempt>& a, Engine::Bytes packet) {
    std::weak_ptr<ZWNetChannel::Attempt> weak = a;
    try {
        a->socket->AsyncSend(std::move(packet),
                             [weak](const Engine::SocketStatus& s, std::size_t) { OnSent(weak, s); });
    } catch (const std::exception& e) {
        Engine::Log::Plain(std::string("Socket Send fail：") + e.what());
        a->LinkDown("发送消息失败");
    }
}

} // namespace

void ZWNetChannel::Init() {
    if (_inst) return;
    if (Engine::AppManifest::HasCurrent())
        MAX_PACKET_LENGTH = Engine::AppManifest::Current().GetInt("hub.maxPacketBytes", MAX_PACKET_LENGTH);
    ZWMsgM::LoadSettings();
    auto object = Engine::SceneObject::Create("ZWNetChannel");
    object->KeepAcrossLoads();
    object->AddComponent<ZWNetChannel>();
}

Engine::Ref<ZWNetChannel> ZWNetChannel::inst() {
    return _inst;
}

// The shared state exists from the start: a channel that never became active can still be
// asked for its queues.
ZWNetChannel::ZWNetChannel()
    : shared_(std::make_shared<Shared>()) {}

ZWNetChannel::~ZWNetChannel() {
    if (attempt_ && attempt_->socket) attempt_->socket->Close();
}

void ZWNetChannel::OnCreate() {
    _inst = Engine::Ref<ZWNetChannel>(this);
}

void ZWNetChannel::OnDestroy() {
    if (attempt_ && attempt_->socket) attempt_->socket->Close();
    attempt_.reset();
    if (shared_) shared_->current.store(0);
    if (_inst.Get() == this) _inst = nullptr;
}

void ZWNetChannel::Connect(std::string ip, std::int32_t port) {
    if (attempt_ && attempt_->socket) {
        if (IsConnected())
            Close("链接时断开旧的");
        else
            attempt_->socket->Close(); // an attempt still connecting is abandoned
    }
    auto a = std::make_shared<Attempt>();
    a->id = ++shared_->lastId;
    a->shared = shared_;
    a->initSize = static_cast<std::size_t>(std::max(READ_BUF_LENGTH, 16));
    a->readBuff.resize(a->initSize);
    a->socket = std::make_unique<Engine::TcpSocket>(Engine::TcpOptions{.noDelay = true});
    shared_->queues.Clear();
    attempt_ = a;
    shared_->current.store(a->id, std::memory_order_release);
    a->connecting.store(true);
    try {
        if (port < 0 || port > 65535) throw Engine::OutOfRangeError("port " + std::to_string(port));
        a->socket->Open(Engine::AddressFamily::IPv4);
        std::weak_ptr<Attempt> weak = a;
        a->socket->AsyncConnect(std::move(ip), static_cast<std::uint16_t>(port),
                                [weak](const Engine::SocketStatus& s) { ConnectCallback(weak, s); });
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("链接失败：") + e.what());
        a->connecting.store(false);
        shared_->queues.RaiseEvent(43, "链接失败");
    }
}

void ZWNetChannel::Close(std::string reason) {
    if (!attempt_ || !attempt_->socket) {
        Engine::Log::Plain("状态判断，未连接则直接返回");
        return;
    }
    Engine::Log::Plain("断开连接：" + reason);
    attempt_->socket->Close();
    attempt_.reset();
    shared_->current.store(0, std::memory_order_release);
}

bool ZWNetChannel::IsConnected() const {
    return attempt_ && attempt_->socket && attempt_->socket->IsConnected() && !attempt_->linkDown.load();
}

bool ZWNetChannel::isConnecting() const {
    return attempt_ && attempt_->connecting.load();
}

void ZWNetChannel::SendMsg(Engine::Ref<ZWMsgBase> msg, bool encrypt) {
    if (!msg) throw Engine::ArgumentNullError("ZWNetChannel.SendMsg: no message");
    SendMsg(msg->msgData, encrypt);
}

void ZWNetChannel::SendMsg(Engine::Bytes msgData, bool encrypt) {
    if (isConnecting()) {
        Engine::Log::Plain("链接中，忽略消息发送");
        return;
    }
    if (!IsConnected()) {
        Engine::Log::Plain("没有链接，忽略消息发送");
        return;
    }
    Engine::Bytes packet = ZWMsgBase::PackPackage(ZWMsgM::BuildPayload(msgData, encrypt));
    const auto a = attempt_;
    {
        std::lock_guard lock(a->sendLock);
        a->sendQueue.push_back(packet);
        if (a->sending) return;
        a->sending = true;
    }
    SendNext(a, std::move(packet));
}

void ZWNetChannel::SendCallback() {
    const auto a = attempt_;
    if (!a || !IsConnected()) {
        Engine::Log::Plain("未链接，忽略发送回调");
        return;
    }
    Engine::Bytes next;
    {
        std::lock_guard lock(a->sendLock);
        if (a->sending || a->sendQueue.empty()) return;
        a->sending = true;
        next = a->sendQueue.front();
    }
    SendNext(a, std::move(next));
}

void ZWNetChannel::OnReceiveData() {
    const auto a = attempt_;
    if (!a) return;
    std::vector<Engine::Bytes> packets;
    bool ok;
    {
        std::lock_guard lock(a->readLock);
        ok = a->Cut(packets);
    }
    shared_->queues.PushMessages(std::move(packets));
    if (!ok) {
        Engine::Log::Error("Socket Receive fail：消息长度超过上限 " + std::to_string(MAX_PACKET_LENGTH));
        a->LinkDown("接受消息失败");
        if (a->socket) a->socket->Close();
    }
}

void ZWNetChannel::InjectReceived(std::span<const std::uint8_t> bytes) {
    if (!attempt_) {
        auto a = std::make_shared<Attempt>();
        a->id = ++shared_->lastId;
        a->shared = shared_;
        a->initSize = static_cast<std::size_t>(std::max(READ_BUF_LENGTH, 16));
        a->readBuff.resize(a->initSize);
        attempt_ = a;
        shared_->current.store(a->id);
    }
    if (!attempt_->Received(bytes)) attempt_->LinkDown("接受消息失败");
}

void ZWNetChannel::Update() {
    EventUpdate();
    MsgUpdate();
}

void ZWNetChannel::EventUpdate() {
    DeliverEvents(shared_->queues, MAX_EVENT_FIRE, eventReceiver_);
}

void ZWNetChannel::MsgUpdate() {
    DeliverMessages(shared_->queues, MAX_MESSAGE_FIRE);
}

std::size_t ZWNetChannel::PendingEvents() const {
    return shared_->queues.EventCount();
}
std::size_t ZWNetChannel::PendingMessages() const {
    return shared_->queues.MessageCount();
}

} // namespace Yarlo
