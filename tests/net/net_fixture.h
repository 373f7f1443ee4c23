// What the game connection's tests share: a clock and frame loop of their own, the root's
// network steps, and a raw loopback peer that speaks bytes only.
#pragma once
#include "engine/base/log.h"
#include "engine/io/net/tcp_socket.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "net/host/host_links.h"
#include "net/host/message_processer.h"
#include "net/host/network_helper.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace NetTest {

using namespace Util::Network;

/// Real clock for live sockets; every case starts with fresh services.
class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        Engine::Time::UseSteppedClock(0);
        Engine::SceneManager::CreateScene("Test");
        HostLinks::onNetMessage = [this](int id, const Engine::Bytes& m) { delivered.push_back({id, m}); };
    }
    void TearDown() override {
        HostLinks::onNetMessage = nullptr;
        HostLinks::breakNetWork = nullptr;
        if (auto c = NetworkHelper::Instance()->Current()) c->Close();
        NetworkHelper::Instance()->Release();
        MessageProcesser::Instance()->Release();
        Engine::FrameLoop::Shutdown();
        Engine::Log::SetTerminal(true);
    }

    /// One frame as the root runs it: the connection's step, then the dispatcher.
    static void Frame() {
        Engine::FrameLoop::Step();
        NetworkHelper::Instance()->Update();
        MessageProcesser::Instance()->Update();
    }
    /// Frames until done() holds; fails after many (a guard, not a measure of time).
    static bool FramesUntil(const std::function<bool()>& done, int limit = 200000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame();
            std::this_thread::yield();
        }
        return done();
    }

    struct Delivered {
        int id;
        Engine::Bytes payload;
        friend bool operator==(const Delivered&, const Delivered&) = default;
    };
    std::vector<Delivered> delivered;
};

/// A loopback peer that accepts connections one after another (a new one replaces the last),
/// keeps every byte the current one receives and sends what a test hands it. Socket calls happen
/// outside its lock: a socket runs its handlers under a lock of its own, and they take this one.
class RawPeer {
public:
    RawPeer() {
        listener_.Listen(Engine::IpAddress::Loopback(Engine::AddressFamily::IPv4), 0);
        Accept();
    }
    ~RawPeer() {
        listener_.Close();
        std::vector<std::shared_ptr<Engine::TcpSocket>> all;
        {
            std::lock_guard lock(lock_);
            all = old_;
            if (socket_) all.push_back(socket_);
        }
        for (auto& s : all) s->Close();
    }
    std::uint16_t Port() const { return listener_.Port(); }
    /// Connections accepted so far.
    int Accepted() {
        std::lock_guard lock(lock_);
        return accepted_;
    }
    Engine::Bytes Received() {
        std::lock_guard lock(lock_);
        return received_;
    }
    bool PeerClosed() {
        std::lock_guard lock(lock_);
        return closed_;
    }
    /// Queued behind a send in flight.
    void Send(Engine::Bytes bytes) {
        {
            std::lock_guard lock(lock_);
            outbox_.insert(outbox_.end(), bytes.begin(), bytes.end());
        }
        Flush();
    }
    void Close() {
        std::shared_ptr<Engine::TcpSocket> s;
        {
            std::lock_guard lock(lock_);
            s = socket_;
        }
        s->Close();
    }

private:
    void Accept() {
        listener_.AsyncAccept([this](const Engine::SocketStatus& s, std::unique_ptr<Engine::TcpSocket> peer) {
            std::shared_ptr<Engine::TcpSocket> last, next;
            if (s.Ok()) {
                next = std::move(peer);
                std::lock_guard lock(lock_);
                last = socket_;
                if (last) old_.push_back(last);
                socket_ = next;
                received_.clear();
                outbox_.clear();
                sending_ = false;
                closed_ = false;
                ++accepted_;
            }
            if (last) last->Close();
            if (next) Arm(next);
            Accept();
        });
    }
    void Flush() {
        std::shared_ptr<Engine::TcpSocket> s;
        Engine::Bytes batch;
        {
            std::lock_guard lock(lock_);
            if (sending_ || outbox_.empty() || !socket_) return;
            sending_ = true;
            s = socket_;
            batch = std::exchange(outbox_, {});
        }
        s->AsyncSend(std::move(batch), [this](const Engine::SocketStatus&, std::size_t) {
            {
                std::lock_guard lock(lock_);
                sending_ = false;
            }
            Flush();
        });
    }
    void Arm(const std::shared_ptr<Engine::TcpSocket>& socket) {
        Engine::TcpSocket* raw = socket.get();
        socket->AsyncReceive(65536,
                             [this, raw](const Engine::SocketStatus& s, std::span<const std::uint8_t> data) {
                                 std::shared_ptr<Engine::TcpSocket> again;
                                 {
                                     std::lock_guard lock(lock_);
                                     if (raw != socket_.get()) return;
                                     if (!s.Ok() || data.empty()) {
                                         closed_ = true;
                                         return;
                                     }
                                     received_.insert(received_.end(), data.begin(), data.end());
                                     again = socket_;
                                 }
                                 Arm(again);
                             });
    }
    Engine::TcpListener listener_;
    std::mutex lock_;
    std::shared_ptr<Engine::TcpSocket> socket_;
    std::vector<std::shared_ptr<Engine::TcpSocket>> old_;
    Engine::Bytes received_;
    Engine::Bytes outbox_;
    bool sending_ = false;
    int accepted_ = 0;
    bool closed_ = false;
};

/// Bytes from a list of byte values, for frames written out by hand.
inline Engine::Bytes B(std::initializer_list<int> values) {
    Engine::Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

inline Engine::Bytes Concat(std::initializer_list<Engine::Bytes> parts) {
    Engine::Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace NetTest
