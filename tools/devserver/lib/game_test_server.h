// GameTestServer: a game server on loopback that speaks the game connection's frames, for tests
// and the development server.
//
// It numbers its own data frames from 2 upward: number 1 is kept for its greeting (sent once, to
// the first connection) and for its one answer to each reconnect request; neither is counted or
// resent. After answering a reconnect it resends every message the client has not acknowledged,
// in order and before anything new. It acknowledges the client's data after each read, and
// acknowledges but drops a ClientID it has already had. A new link that sends number 1 without a
// reconnect request is a new client: numbering starts over and it gets the greeting. With cuts on, it breaks
// the link at seeded byte offsets of what it sends and what it receives, mid-frame too; and it breaks the
// link once it has sent its answer to a message whose id is one of cutAfter.
//
//     GameTestServer server({.seed = 7, .cuts = true});
//     server.onMessage = [](std::int16_t id, const Engine::Bytes& payload) {
//         return std::vector<GameTestServer::Message>{{id, payload}};   // echo
//     };
//     connection = NetworkHelper::Instance()->GetConnect("127.0.0.1", server.Port());
//
// Everything runs on the engine's I/O thread under one lock; the handlers are called there, and
// the accessors may be called from any thread. The server ends when it is destroyed.
#pragma once
#include "engine/base/bytes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace Engine {
class TcpListener;
struct SocketStatus;
} // namespace Engine

class GameTestServer {
public:
    struct Options {
        std::uint32_t seed = 1;
        /// Break the link at random byte offsets of each direction.
        bool cuts = false;
        /// Bytes between two cuts of one direction, drawn evenly from this range.
        std::size_t minCut = 2000;
        std::size_t maxCut = 40000;
        std::int16_t greetingId = 0x0D07;
        std::int16_t reconnectAnswerId = 0x0D06;
        Engine::Bytes greeting;
        /// Client message ids after whose answers the link breaks (a client that asks to be
        /// cut off, to show its reconnect).
        std::vector<std::int16_t> cutAfter;
    };
    struct Message {
        std::int16_t id = 0;
        Engine::Bytes payload;
    };
    struct Stats {
        int connections = 0;
        int cuts = 0;
        int reconnectRequests = 0;
        int duplicates = 0;              ///< client data frames dropped as already had
        int restarts = 0;                ///< new clients after the first
        int counted = 0;                 ///< client messages handed to onMessage
        int sent = 0;                    ///< counted server messages made
        int resent = 0;                  ///< server frames sent again after a reconnect
        std::vector<std::string> errors; ///< protocol faults: gaps, bad frames
    };

    explicit GameTestServer(Options options);
    ~GameTestServer();
    GameTestServer(const GameTestServer&) = delete;
    GameTestServer& operator=(const GameTestServer&) = delete;

    std::uint16_t Port() const;
    Stats GetStats() const;
    /// The client's counted messages, in the order they were taken.
    std::vector<Message> Received() const;

    /// Each counted client message, once, in order; what it returns is sent as counted messages.
    std::function<std::vector<Message>(std::int16_t id, const Engine::Bytes& payload)> onMessage;
    /// The payload of the answer to a reconnect request.
    std::function<Engine::Bytes(std::int16_t id, const Engine::Bytes& payload)> onReconnect;

    struct Session;

private:
    using Actions = std::vector<std::function<void()>>;
    static void Run(Actions& actions);
    void Accept(Actions& later);
    void Receive(const std::shared_ptr<Session>& s, Actions& later);
    void OnReceived(const std::shared_ptr<Session>& s, const Engine::SocketStatus& status,
                    std::span<const std::uint8_t> data, Actions& later);
    void Flush(const std::shared_ptr<Session>& s, Actions& later);
    void StartOver(const std::shared_ptr<Session>& s);
    void Cut(const std::shared_ptr<Session>& s, Actions& later);
    void Take(const std::shared_ptr<Session>& s, const std::uint8_t* data, std::size_t n, Actions& later);
    void Queue(const std::shared_ptr<Session>& s, std::uint8_t tag, std::int32_t serverId,
               std::int32_t clientId, const Message* message);
    std::size_t NextCut();

    Options options_;
    mutable std::mutex lock_;
    std::mt19937 random_;
    std::unique_ptr<Engine::TcpListener> listener_;
    std::shared_ptr<Session> current_;
    std::vector<std::shared_ptr<Session>> ended_;
    struct Pending {
        std::int32_t serverId;
        Message message;
    };
    std::vector<Pending> unacked_;
    std::int32_t nextServerId_ = 2;
    std::int32_t lastClientId_ = 0;
    std::uint64_t bytesOut_ = 0, bytesIn_ = 0;
    std::uint64_t cutOut_ = 0, cutIn_ = 0;
    bool greeted_ = false;
    Stats stats_;
    std::vector<Message> received_;
};
