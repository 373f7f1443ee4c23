// WebSocket: a web-socket client (ws and wss) on the engine's I/O thread, and WebSocketServer,
// a loopback server for tools and tests.
//
// The client connects, sends whole messages and closes; what happens comes back as events that
// the owner raises on the main thread by calling Poll once a frame (the client's own step).
// A wss server's certificate is always checked, against the system's authorities and the extra
// one the options name, and must be issued for the host of the address.
//
//     auto ws = std::make_unique<WebSocket>("wss://example.test/hub", WebSocketOptions{.subprotocols =
//     {"binary"}}); ws->onOpen = [] { ... }; ws->onMessage = [](Bytes data, bool text) { ... };   // a text
//     message as its UTF-8 bytes ws->onError = [](std::string what) { ... }; ws->onClose = [](std::string
//     reason) { ... };        // the last event, always ws->ConnectAsync(); ws->SendAsync(bytes); // one
//     binary message ws->Poll();                                           // every frame, main thread
//
// One owner makes every call, on the main thread. After the client is destroyed no event is
// raised; its operations end on the I/O thread by themselves.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

struct WebSocketOptions {
    /// Sub-protocols asked for in the handshake, in order of preference.
    std::vector<std::string> subprotocols;
    /// A PEM file of certificate authorities trusted besides the system's own (wss).
    std::filesystem::path extraAuthority;
    /// A longer incoming message fails the link.
    std::size_t maxMessageBytes = 16 * 1024 * 1024;
};

enum class WebSocketState { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

class WebSocket {
public:
    /// url is "ws://host[:port][/path]" or "wss://..."; ArgumentError for anything else.
    explicit WebSocket(std::string url, WebSocketOptions options = {});
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    /// Starts connecting; once only (StateError after).
    void ConnectAsync();
    WebSocketState ReadyState() const noexcept;
    /// Queues one binary (or text) message; StateError unless open.
    void SendAsync(Bytes message, bool text = false);
    /// Starts the closing handshake; the close event follows. Nothing once closing or closed.
    void CloseAsync(std::string reason = {});
    /// Raises the events that came in since the last call, in order. Main thread.
    void Poll();
    /// The sub-protocol that the server chose; empty before open or when it chose none.
    std::string Subprotocol() const;
    const std::string& Url() const noexcept { return url_; }

    std::function<void()> onOpen;
    std::function<void(Bytes data, bool text)> onMessage;
    std::function<void(std::string what)> onError;
    std::function<void(std::string reason)> onClose;

    struct State;

private:
    std::string url_;
    std::shared_ptr<State> state_;
};

/// Accepts web-socket connections on loopback, for tools and tests. Handlers run on the I/O
/// thread; the calls may come from any thread. Connections are numbered from 1.
class WebSocketServer {
public:
    struct Handlers {
        std::function<void(int connection)> onOpen;
        std::function<void(int connection, Bytes data, bool text)> onMessage;
        std::function<void(int connection)> onClose;
    };
    /// ws, or wss with a certificate and key (PEM files). The port is picked by the system.
    explicit WebSocketServer(Handlers handlers, std::filesystem::path certificate = {},
                             std::filesystem::path key = {});
    ~WebSocketServer();
    WebSocketServer(const WebSocketServer&) = delete;
    WebSocketServer& operator=(const WebSocketServer&) = delete;

    std::uint16_t Port() const noexcept;
    /// "ws://127.0.0.1:<port>" (or wss).
    std::string Url() const;
    void Send(int connection, Bytes data, bool text = false);
    /// The closing handshake, with reason.
    void Close(int connection, std::string reason = {});
    /// Cuts the connection without a handshake.
    void Drop(int connection);
    /// The sub-protocol the connection asked for first; empty when none.
    std::string RequestedSubprotocol(int connection) const;
    int Connections() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace Engine
