/*
 * Moves bytes between an asynchronous socket and a buffer that the owner reads. Socket callbacks
 * only touch the Shared block under its lock; the owner's calls to ReceiveMessage carry its
 * contents into m_receiveData, report a break to the proxy and start the next receive. The state
 * gates all of this: Init opens it, a break or DisConnect ends it, and a further Init is needed to
 * work again.
 */
#include "net/host/socket_connect.h"

#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/io/net/tcp_socket.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace Util::Network {

using DebugTools::DebugHelper;
using DebugTools::DebugTypeEnum;

// What the I/O thread hands over: bytes that arrived, and whether the link broke.
struct SocketConnect::Shared {
    // Guards the three fields below, which socket callbacks and ReceiveMessage both use.
    std::mutex lock;
    std::deque<std::uint8_t> arrived;
    bool broken = false;
    bool receiving = false;
};

SocketConnect::SocketConnect()
    : m_receive(kPollBytes) {}

SocketConnect::~SocketConnect() {
    if (m_socket) m_socket->Close();
}

void SocketConnect::Init(std::unique_ptr<Engine::TcpSocket> socket, Engine::Ref<ConnectCreateProxy> proxy) {
    if (m_socket) m_socket->Close();
    m_receiveData.assign(kHeldBytes, 0);
    m_receiveTempData.assign(kHeldBytes, 0);
    m_receiveLength = 0;
    m_socket = std::move(socket);
    m_proxy = std::move(proxy);
    // A fresh block per socket: callbacks of the previous one hold weak pointers to the old block,
    // so their late bytes or errors cannot reach the new connection.
    shared_ = std::make_shared<Shared>();
    // Set before the check below, because DisconnectNotice stays silent if the state is still
    // DisConnection from an earlier link.
    m_state = ConnectState::Connection;
    if (!m_socket || !m_socket->IsConnected()) {
        DisconnectNotice();
        return;
    }
    Receive();
}

void SocketConnect::DisconnectNotice() {
    if (m_state == ConnectState::DisConnection) return;
    // Changed before the proxy is called, so a notice raised again from inside that call returns
    // at once and the proxy hears of each break once.
    m_state = ConnectState::DisConnection;
    if (m_proxy) m_proxy->ConnectionDisConnect_(NetworkErrorDefine::DisConnect);
}

void SocketConnect::Receive() {
    std::weak_ptr<Shared> weak = shared_;
    {
        std::lock_guard lock(shared_->lock);
        // Marked before the request starts, since its callback may run on another thread and clear
        // the flag straight away.
        shared_->receiving = true;
    }
    m_socket->AsyncReceive(kPollBytes,
                           [weak](const Engine::SocketStatus& status, std::span<const std::uint8_t> data) {
                               auto s = weak.lock();
                               if (!s) return;
                               std::lock_guard lock(s->lock);
                               s->receiving = false;
                               // A successful receive with no bytes means the peer has closed the
                               // stream, so it counts as a break just like an error.
                               if (!status.Ok() || data.empty())
                                   s->broken = true;
                               else
                                   s->arrived.insert(s->arrived.end(), data.begin(), data.end());
                           });
}

bool SocketConnect::CanWork() {
    if (m_state != ConnectState::Connection) return false;
    if (!m_socket || !m_socket->IsConnected()) {
        DisconnectNotice();
        return false;
    }
    return true;
}

void SocketConnect::SendMessage(const Engine::Bytes& data, int length) {
    if (!CanWork()) return;
    if (length < 0 || static_cast<std::size_t>(length) > data.size())
        throw Engine::OutOfRangeError("length lies outside the data");
    std::weak_ptr<Shared> weak = shared_;
    try {
        // Sends a copy of the first length bytes. A failure that arrives later only sets the
        // broken flag, and the proxy learns of it at the next ReceiveMessage.
        m_socket->AsyncSend(Engine::Bytes(data.begin(), data.begin() + length),
                            [weak](const Engine::SocketStatus& status, std::size_t) {
                                if (status.Ok()) return;
                                if (auto s = weak.lock()) {
                                    std::lock_guard lock(s->lock);
                                    s->broken = true;
                                }
                            });
    } catch (const std::exception& e) {
        DebugHelper::Log("SendMessage error " + Engine::DescribeException(e), DebugTypeEnum::Base);
        DisconnectNotice();
    }
}

void SocketConnect::ReceiveMessage() {
    if (!CanWork()) return;
    std::size_t n = 0;
    bool broken = false, receiving = false;
    {
        std::lock_guard lock(shared_->lock);
        // One call takes at most kPollBytes, the size of m_receive, and copies them out so that
        // the lock is held only briefly.
        n = std::min(shared_->arrived.size(), kPollBytes);
        std::copy_n(shared_->arrived.begin(), n, m_receive.begin());
        shared_->arrived.erase(shared_->arrived.begin(),
                               shared_->arrived.begin() + static_cast<std::ptrdiff_t>(n));
        broken = shared_->broken;
        receiving = shared_->receiving;
    }
    if (n > 0) {
        if (m_receiveLength + n > kHeldBytes) { // the owner does not keep up: nothing more fits
            DisconnectNotice();
            return;
        }
        std::memcpy(m_receiveData.data() + m_receiveLength, m_receive.data(), n);
        m_receiveLength += static_cast<int>(n);
    }
    // Tested after the copy, so bytes that arrived ahead of the break are already in m_receiveData
    // when the proxy is told.
    if (broken) {
        DisconnectNotice();
        return;
    }
    // Keeps a single receive outstanding; a second one could put bytes into the queue out of
    // order.
    if (!receiving) Receive();
}

// Drops the first offer bytes and moves the rest to the front: with 10 bytes held and an offer of
// 4, bytes 4 to 9 become 0 to 5 and the length 6. Copying into the second buffer and swapping
// avoids an overlapping memcpy.
void SocketConnect::ReceiveBufferMoveOffer(int offer) {
    if (offer < 0 || m_receiveLength - offer < 1) return;
    const auto rest = static_cast<std::size_t>(m_receiveLength - offer);
    std::memcpy(m_receiveTempData.data(), m_receiveData.data() + offer, rest);
    std::swap(m_receiveData, m_receiveTempData);
    m_receiveLength = static_cast<int>(rest);
}

void SocketConnect::DisConnect() {
    if (!m_socket) return;
    DebugHelper::Log("断开服务器连接", DebugTypeEnum::NetWorkLog);
    m_socket->Close();
    m_socket.reset();
    m_receiveLength = 0;
    // Close differs from DisConnection: the owner asked for it, so the proxy gets no notice, and
    // CanWork refuses later sends and receives.
    m_state = ConnectState::Close;
}

} // namespace Util::Network
