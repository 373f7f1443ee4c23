// PacketEcho: the hub's channel as an echo on loopback. It cuts each connection's stream into the
// channel's packets (a 10-byte header with the payload's length, then the payload) and sends
// every whole packet back unchanged, so the hub's scripts get an answer to each message.
//
// A packet longer than the channel allows ends its connection. Handlers run on the engine's I/O
// thread; destroying the echo closes the listener and every connection.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Engine {
class TcpListener;
}

namespace DevServer {

class PacketEcho {
public:
    /// log gets one line per packet, from the I/O thread.
    explicit PacketEcho(std::function<void(const std::string&)> log);
    ~PacketEcho();
    PacketEcho(const PacketEcho&) = delete;
    PacketEcho& operator=(const PacketEcho&) = delete;

    std::uint16_t Port() const;

    struct Link;

private:
    void Accept();
    void Receive(const std::shared_ptr<Link>& link);
    void End(const std::shared_ptr<Link>& link);

    std::function<void(const std::string&)> log_;
    std::unique_ptr<Engine::TcpListener> listener_;
    std::mutex lock_;
    std::vector<std::shared_ptr<Link>> links_;
};

} // namespace DevServer
