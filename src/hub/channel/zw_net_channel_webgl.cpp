#include "hub/channel/zw_net_channel_webgl.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/io/http_client.h"
#include "engine/io/net/web_socket.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "hub/channel/zw_msg.h"

#include <algorithm>

namespace Yarlo {

void ZWNetChannelWebgl::Init() {
    if (_inst) return;
    ZWMsgM::LoadSettings();
    auto object = Engine::SceneObject::Create("ZWNetChannelWebgl");
    object->KeepAcrossLoads();
    object->AddComponent<ZWNetChannelWebgl>();
}

Engine::Ref<ZWNetChannelWebgl> ZWNetChannelWebgl::inst() {
    return _inst;
}

void ZWNetChannelWebgl::OnCreate() {
    _inst = Engine::Ref<ZWNetChannelWebgl>(this);
}

void ZWNetChannelWebgl::OnDestroy() {
    curSocket_.reset();
    closing_.clear();
    if (_inst.Get() == this) _inst = nullptr;
}

ZWNetChannelWebgl::~ZWNetChannelWebgl() = default;

void ZWNetChannelWebgl::Connect(std::string ip, std::int32_t port) {
    Connect(ip + ":" + std::to_string(port));
}

void ZWNetChannelWebgl::Connect(std::string host) {
    if (IsConnected())
        Close("链接时断开旧的");
    else if (curSocket_)
        Forget(); // an attempt still connecting is abandoned and closed
    try {
        curSocket_ = std::make_unique<Engine::WebSocket>(
            host, Engine::WebSocketOptions{.subprotocols = {"binary"},
                                           .extraAuthority = Engine::HttpClient::Settings().extraAuthority});
    } catch (const Engine::Error& e) {
        Engine::Log::Error(std::string("链接失败：") + e.what());
        queues_.Clear();
        writeQueue_.clear();
        queues_.RaiseEvent(43, "链接失败");
        return;
    }
    DoConnect();
}

void ZWNetChannelWebgl::Bind(Engine::WebSocket* socket) {
    // The socket belongs to this component and raises its events only from Update, so the
    // handlers never outlive it.
    socket->onOpen = [this, socket] { OnOpen(socket); };
    socket->onMessage = [this, socket](Engine::Bytes data, bool) { OnBinary(socket, std::move(data)); };
    socket->onError = [this, socket](std::string what) { OnError(socket, what); };
    socket->onClose = [this, socket](std::string reason) { OnClosed(socket, reason); };
}

void ZWNetChannelWebgl::OnOpen(const Engine::WebSocket* socket) {
    if (!IsCurrent(socket)) {
        Engine::Log::Plain("忽略旧链接的链接回调");
        return;
    }
    isConnecting_ = false;
    Engine::Log::Plain("Socket Connect Succ");
    queues_.RaiseEvent(40, "");
}

void ZWNetChannelWebgl::OnBinary(const Engine::WebSocket* socket, Engine::Bytes data) {
    if (!IsCurrent(socket)) {
        Engine::Log::Plain("忽略旧链接接收回调");
        return;
    }
    queues_.PushMessage(std::move(data));
}

void ZWNetChannelWebgl::OnError(const Engine::WebSocket* socket, const std::string& what) {
    if (!IsCurrent(socket)) return;
    Engine::Log::Plain(what);
    const int event = isConnecting_ ? 43 : 41;
    isConnecting_ = false;
    eventRaised_ = true;
    queues_.RaiseEvent(event, "WebSocket出错: " + what);
}

void ZWNetChannelWebgl::OnClosed(const Engine::WebSocket* socket, const std::string& reason) {
    if (!IsCurrent(socket)) {
        Engine::Log::Plain("忽略旧链接关闭回调");
        return;
    }
    Engine::Log::Plain(reason);
    // A close that no error announced is the server ending the link: the scripts hear of it.
    if (!eventRaised_) queues_.RaiseEvent(isConnecting_ ? 43 : 41, "WebSocket关闭: " + reason);
    isConnecting_ = false;
    eventRaised_ = true;
    closing_.push_back(std::move(curSocket_));
}

void ZWNetChannelWebgl::DoConnect() {
    if (!curSocket_) throw Engine::StateError("ZWNetChannelWebgl.DoConnect without a socket");
    Bind(curSocket_.get());
    writeQueue_.clear();
    queues_.Clear();
    isConnecting_ = true;
    eventRaised_ = false;
    curSocket_->ConnectAsync();
}

bool ZWNetChannelWebgl::IsConnected() const {
    return curSocket_ && curSocket_->ReadyState() == Engine::WebSocketState::Open;
}

void ZWNetChannelWebgl::Forget() {
    if (!curSocket_) return;
    curSocket_->CloseAsync();
    closing_.push_back(std::move(curSocket_));
    isConnecting_ = false;
}

void ZWNetChannelWebgl::Close(std::string reason) {
    if (!curSocket_) {
        Engine::Log::Plain("状态判断，未连接则直接返回");
        return;
    }
    Engine::Log::Plain("断开连接：" + reason);
    curSocket_->CloseAsync(reason);
    closing_.push_back(std::move(curSocket_));
    isConnecting_ = false;
}

void ZWNetChannelWebgl::SendMsg(Engine::Bytes msgData, bool encrypt) {
    if (isConnecting_) {
        Engine::Log::Plain("链接中，忽略消息发送");
        return;
    }
    if (!IsConnected()) {
        Engine::Log::Plain("没有链接，忽略消息发送");
        return;
    }
    writeQueue_.push_back(ZWMsgM::BuildPayload(msgData, encrypt));
}

void ZWNetChannelWebgl::Update() {
    // The sockets' own step: their events, on this thread, before the drains.
    if (curSocket_) curSocket_->Poll();
    for (std::size_t i = 0; i < closing_.size(); ++i) closing_[i]->Poll();
    std::erase_if(closing_, [](const std::unique_ptr<Engine::WebSocket>& s) {
        return !s || s->ReadyState() == Engine::WebSocketState::Closed;
    });
    SendUpdate();
    EventUpdate();
    MsgUpdate();
}

void ZWNetChannelWebgl::SendUpdate() {
    const auto n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(MAX_MESSAGE_FIRE, 0)), writeQueue_.size());
    for (std::size_t i = 0; i < n; ++i) {
        Engine::Bytes payload = std::move(writeQueue_.front());
        writeQueue_.pop_front();
        if (payload.empty()) {
            Engine::Log::Error("发送消息为空");
            continue;
        }
        if (IsConnected()) curSocket_->SendAsync(std::move(payload));
    }
}

void ZWNetChannelWebgl::EventUpdate() {
    DeliverEvents(queues_, MAX_EVENT_FIRE, eventReceiver_);
}

void ZWNetChannelWebgl::MsgUpdate() {
    DeliverMessages(queues_, MAX_MESSAGE_FIRE);
}

} // namespace Yarlo
