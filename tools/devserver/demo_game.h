// DemoGame: the demo's game server, the loopback game server speaking the demo's messages
// (samples/demo/assets/proto/demo.proto).
//
// It greets the first connection, answers a login whose token its own key signed with the
// player's name, level and coins (and refuses any other with "bad token"), lists forty rooms,
// echoes each heartbeat, breaks the link when asked to (so the client shows its reconnect), and
// accepts a reconnect that carries a token it signed.
//
//     DemoGame game({.tokenKey = key});
//     std::string token = DemoGame::SignToken(key, "player1", expiry);   // what the login issues
//     connection = NetworkHelper::Instance()->GetConnect("127.0.0.1", game.Port());
//
// A token is "account:expiry:hmac": expiry in Unix seconds, hmac the lower-case hex HMAC-SHA256
// of "account:expiry" under the key. The key is never logged. Handlers run on the engine's I/O
// thread; the object may be read from any thread and ends the server when destroyed.
#pragma once
#include "devserver/lib/game_test_server.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace DevServer {

class DemoGame {
public:
    struct Options {
        /// An empty key signs nothing: every login is refused.
        std::string tokenKey;
        /// One line per message taken and per answer made, from the I/O thread.
        std::function<void(const std::string&)> log;
        /// Unix seconds now; the clock by default.
        std::function<std::int64_t()> now;
    };

    // The message ids of demo.proto.
    static constexpr std::int16_t LoginRequestId = 0x0D00, LoginReplyId = 0x0D01, LobbyRequestId = 0x0D02,
                                  LobbyReplyId = 0x0D03, HeartbeatId = 0x0D04, DropRequestId = 0x0D05,
                                  ReconnectId = 0x0D06, GreetingId = 0x0D07;

    explicit DemoGame(Options options);
    ~DemoGame();
    DemoGame(const DemoGame&) = delete;
    DemoGame& operator=(const DemoGame&) = delete;

    std::uint16_t Port() const;
    GameTestServer::Stats GetStats() const;

    /// The token for account that expires at expiry (Unix seconds).
    static std::string SignToken(const std::string& key, const std::string& account, std::int64_t expiry);
    /// The account of a token that key signed and that has not expired; empty otherwise.
    static std::string CheckToken(const std::string& key, const std::string& token, std::int64_t now);

private:
    std::vector<GameTestServer::Message> Answer(std::int16_t id, const Engine::Bytes& payload);
    Engine::Bytes AnswerReconnect(const Engine::Bytes& payload);
    void Log(const std::string& line) const;

    Options options_;
    std::unique_ptr<GameTestServer> server_;
};

} // namespace DevServer
