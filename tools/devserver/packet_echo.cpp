/*
 * Runs a chain of asynchronous handlers. Each accepted connection becomes a Link in a shared list,
 * then goes round: receive, cut into whole packets, send them back, receive again, until a call
 * fails, the peer ends or a packet is too long. The list has a lock because the accept handler
 * adds links while the destructor takes them out. Handlers hold links weakly, so the list is what
 * keeps a link alive between them.
 */
#include "devserver/packet_echo.h"

#include "engine/io/net/tcp_socket.h"
#include "hub/channel/zw_msg.h"
#include "hub/channel/zw_net_channel.h"

#include <algorithm>

namespace DevServer {

// inbox holds bytes received but not yet echoed; a pass that keeps the link open leaves at most
// the start of one packet in it.
struct PacketEcho::Link {
    std::unique_ptr<Engine::TcpSocket> socket;
    Engine::Bytes inbox;
};

PacketEcho::PacketEcho(std::function<void(const std::string&)> log)
    : log_(std::move(log))
    , listener_(std::make_unique<Engine::TcpListener>()) {
    // Port 0 lets the system pick a free port; callers learn it from Port().
    listener_->Listen(Engine::IpAddress::Loopback(Engine::AddressFamily::IPv4), 0);
    Accept();
}

PacketEcho::~PacketEcho() {
    listener_->Close();
    std::vector<std::shared_ptr<Link>> links;
    {
        std::lock_guard lock(lock_);
        // Taken out under the lock but closed after its release, so no socket is closed with lock_
        // held.
        links.swap(links_);
    }
    for (auto& l : links) l->socket->Close();
}

std::uint16_t PacketEcho::Port() const {
    return listener_->Port();
}

void PacketEcho::Accept() {
    listener_->AsyncAccept(
        [this](const Engine::SocketStatus& status, std::unique_ptr<Engine::TcpSocket> peer) {
            if (status.Ok() && peer) {
                auto link = std::make_shared<Link>();
                link->socket = std::move(peer);
                {
                    std::lock_guard lock(lock_);
                    links_.push_back(link);
                }
                Receive(link);
            }
            // Reached after a failed accept too, so one bad connection does not stop the
            // listening.
            try {
                Accept();
            } catch (const std::exception&) {
                // The listener closed: the echo is ending.
            }
        });
}

// An ended link stays until the echo ends: its socket may be inside its own handler now.
void PacketEcho::End(const std::shared_ptr<Link>& link) {
    link->socket->Close();
}

// One receive at a time, and the next only once the echo of the last is sent: the link's
// inbox is touched by one handler at a time.
void PacketEcho::Receive(const std::shared_ptr<Link>& link) {
    // A strong reference here would let a waiting handler keep its own link, and so its socket,
    // alive.
    std::weak_ptr<Link> weak = link;
    try {
        link->socket->AsyncReceive(64 * 1024, [this, weak](const Engine::SocketStatus& status,
                                                           std::span<const std::uint8_t> data) {
            auto link = weak.lock();
            if (!link) return;
            if (!status.Ok() || data.empty()) {
                End(link);
                return;
            }
            link->inbox.insert(link->inbox.end(), data.begin(), data.end());
            Engine::Bytes echo;
            std::size_t at = 0;
            // The limit counts the payload without its header. A negative constant becomes 0
            // instead of a huge unsigned number.
            const auto limit =
                static_cast<std::uint32_t>(std::max(Yarlo::ZWNetChannel::MAX_PACKET_LENGTH, 0));
            // With 25 bytes in the inbox and payloads of 5, the first 15 bytes go to echo and at
            // becomes 15. The 10 left are a header without its payload, so the loop breaks and
            // they wait for the next receive.
            while (link->inbox.size() - at >= Yarlo::ZWMsgBase::HeaderSize) {
                const std::uint32_t length = Yarlo::ZWMsgBase::ReadPacketLength(
                    {link->inbox.data() + at, Yarlo::ZWMsgBase::HeaderSize});
                if (length > limit) {
                    if (log_)
                        log_("hub channel: a packet of " + std::to_string(length) + " bytes ends the link");
                    End(link);
                    return;
                }
                if (link->inbox.size() - at < Yarlo::ZWMsgBase::HeaderSize + length) break;
                const auto packet = link->inbox.begin() + static_cast<std::ptrdiff_t>(at);
                echo.insert(echo.end(), packet,
                            packet + static_cast<std::ptrdiff_t>(Yarlo::ZWMsgBase::HeaderSize + length));
                at += Yarlo::ZWMsgBase::HeaderSize + length;
                if (log_) log_("hub channel: packet of " + std::to_string(length) + " bytes echoed");
            }
            link->inbox.erase(link->inbox.begin(), link->inbox.begin() + static_cast<std::ptrdiff_t>(at));
            // Without a whole packet there is no send whose handler could start the next receive,
            // so it starts here.
            if (echo.empty()) {
                Receive(link);
                return;
            }
            link->socket->AsyncSend(std::move(echo),
                                    [this, weak](const Engine::SocketStatus& sent, std::size_t) {
                                        auto link = weak.lock();
                                        if (!link) return;
                                        if (!sent.Ok()) {
                                            End(link);
                                            return;
                                        }
                                        Receive(link);
                                    });
        });
    } catch (const std::exception&) {
        End(link); // closed meanwhile
    }
}

} // namespace DevServer
