// DevServer: every far end that the demo talks to, on loopback, in one object.
//
//   content     the tree that kalvet-pack --publish wrote, as files with ranges (read when asked
//               for, so a tree published later is served too)
//   version     the hub's version request: names the hub's script bundle (its MD5 and address),
//               the work orders, the collector and the hub's channel
//   workOrders  the hub's work-order poll: never an open order
//   collector   records every event uploaded; GET <collector>/count answers how many
//   hub         the hub's script bundle, the files of the hub's folder
//   hubChannel  the hub's TCP channel: each whole packet is sent back as it came
//   hubSocket   the same over a web socket: each message is sent back
//   game        the demo's game server (DemoGame)
//
// The HTTP far ends share one server. Ports are the system's choice; Addresses() names them.
// Handlers run on the servers' own threads; log gets one line per request, from any of them,
// one at a time. Destroying it closes every socket.
//
//     DevServer server({.content = "build/demo/server", .hubScripts =
//     "build/demo/v2/streaming/yarlo_release"}); WriteFileAtomically("addresses.json",
//     server.Addresses().Dump(2));
#pragma once
#include "devserver/demo_game.h"
#include "devserver/lib/test_http_server.h"
#include "engine/base/json.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace Engine {
class WebSocketServer;
}

namespace DevServer {

class PacketEcho;

class DevServer {
public:
    struct Options {
        std::filesystem::path content;
        /// The folder of the hub's script bundle "zwjs.bundle"; content/hub when empty.
        std::filesystem::path hubScripts;
        /// The key that the demo's logins sign tokens with (DemoGame).
        std::string tokenKey;
        std::function<void(const std::string&)> log;
    };

    explicit DevServer(Options options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    /// { "content": URL, "version": URL, "workOrders": URL, "collector": URL, "hub": URL,
    ///   "hubChannel": {"host", "port"}, "hubSocket": URL, "game": {"host", "port"} }
    Engine::Json Addresses() const;
    /// Events the collector has taken.
    std::size_t CollectedEvents() const noexcept { return collected_.load(); }
    /// Requests the HTTP far ends have had whose path begins with prefix.
    std::size_t RequestCount(std::string_view prefix) const;

private:
    void Log(const std::string& line) const;
    Engine::Testing::TestHttpReply VersionReply() const;

    Options options_;
    std::atomic<std::size_t> collected_{0};
    std::unique_ptr<Engine::Testing::TestHttpServer> http_;
    std::unique_ptr<DemoGame> game_;
    std::unique_ptr<PacketEcho> channel_;
    std::unique_ptr<Engine::WebSocketServer> socket_;
};

} // namespace DevServer
