// TCP on the engine's I/O thread: addresses and name lookup, a stream socket with asynchronous
// connect, send and receive, and a listener for loopback servers.
//
// Completions run on the I/O thread, one at a time, never on the main thread: a handler only sets
// flags and copies bytes (into a ByteRing, say); the main thread acts on them in its next frame.
// After Close() has returned no handler of that socket starts any more, so a late completion of an
// old socket can touch nothing current. The socket owns the bytes of its operations; the
// owner need not keep anything alive for a pending operation.
//
//     auto socket = std::make_unique<TcpSocket>();
//     socket->AsyncConnect(ResolveHost("127.0.0.1").front(), 8887, [&](const SocketStatus& s) {
//         connected.store(s.Ok());                         // on the I/O thread
//     });
//     socket->AsyncSend(batch, [&](const SocketStatus& s, std::size_t written) { ... });
//     socket->AsyncReceive(512 * 1024, [&](const SocketStatus& s, std::span<const std::uint8_t> data) {
//         if (s.Ok() && !data.empty()) ring.Enqueue(data);   // empty and Ok: the peer closed
//     });
//     socket->Close();                                     // no handler of it starts after this
//
// Writing to a socket whose peer has gone reports an error; it never raises SIGPIPE (the process
// ignores that signal once the I/O thread runs). The I/O thread starts with the first socket and
// is joined when the process ends.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/error.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class AddressFamily { IPv4, IPv6 };

/// An IPv4 or IPv6 address, a plain value.
struct IpAddress {
    AddressFamily family = AddressFamily::IPv4;
    /// IPv4 uses the first 4 bytes, in network order.
    std::array<std::uint8_t, 16> bytes{};
    std::uint32_t scopeId = 0; ///< IPv6 link-local scope; 0 otherwise

    /// An address literal ("127.0.0.1", "::1", "fe80::1%eth0"); none for anything else.
    static std::optional<IpAddress> Parse(std::string_view text);
    static IpAddress Loopback(AddressFamily family);
    /// The wildcard address of the family, for listening on every interface.
    static IpAddress Any(AddressFamily family);
    std::string ToString() const;
    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

struct IpEndpoint {
    IpAddress address;
    std::uint16_t port = 0;
    std::string ToString() const; ///< "127.0.0.1:80", "[::1]:80"
    friend bool operator==(const IpEndpoint&, const IpEndpoint&) = default;
};

/// What went wrong with a socket operation.
enum class SocketErrorKind {
    None,
    Aborted,            ///< the socket was closed while the operation ran
    ConnectionRefused,  ///< nothing listens at the address
    ConnectionReset,    ///< the peer cut the link (also a write after the peer has gone)
    TimedOut,           ///< the system gave up
    HostNotFound,       ///< the name has no address
    NetworkUnreachable, ///< no route (also: the family cannot reach that address)
    NotConnected,       ///< sent or received on a socket that is not connected
    Other,
};

/// The outcome of a socket operation, as completions report it.
struct SocketStatus {
    SocketErrorKind kind = SocketErrorKind::None;
    int code = 0;        ///< the system's error number; 0 when kind is None
    std::string message; ///< the system's text; empty when kind is None
    bool Ok() const noexcept { return kind == SocketErrorKind::None; }
};

/// A socket failure raised to the caller ("SocketException").
class SocketError : public Error {
public:
    explicit SocketError(SocketStatus status);
    const SocketStatus& Status() const noexcept { return status_; }

private:
    SocketStatus status_;
};

/// The addresses of host, in the resolver's order: a literal gives itself, a name is looked up
/// (blocking, on the calling thread). Throws SocketError (HostNotFound) when the lookup fails; the
/// list is never empty.
std::vector<IpAddress> ResolveHost(std::string_view host);

/// Options applied when the socket is opened.
struct TcpOptions {
    bool noDelay = true; ///< send small writes at once
    /// Time-outs of blocking sends and receives (SO_SNDTIMEO, SO_RCVTIMEO); 0 leaves the system's.
    /// The asynchronous operations here never block, so these are no deadline for them.
    std::chrono::milliseconds sendTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
};

/// A TCP stream socket. Owned by one caller (usually the main thread), which makes every call on
/// it; handlers run on the I/O thread. At most one connect, one send and one receive at a time.
/// Destroying it closes it.
class TcpSocket {
public:
    using ConnectHandler = std::function<void(const SocketStatus&)>;
    /// written is the batch's size on success, else what the system took before the error.
    using SendHandler = std::function<void(const SocketStatus&, std::size_t written)>;
    /// data is valid during the call only. Ok with no data: the peer closed the stream.
    using ReceiveHandler = std::function<void(const SocketStatus&, std::span<const std::uint8_t> data)>;

    explicit TcpSocket(TcpOptions options = {});
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    /// Creates the system socket of family now, so that a failure shows at once (SocketError).
    /// StateError once open or closed. Optional: a connect opens one of its address's family.
    void Open(AddressFamily family);
    bool IsOpen() const noexcept;
    /// The family of the system socket; none before it is opened.
    std::optional<AddressFamily> Family() const noexcept;

    /// Connects to the endpoint; the socket opens with the endpoint's family unless Open() chose
    /// one (then an address of the other family fails with NetworkUnreachable).
    void AsyncConnect(const IpEndpoint& to, ConnectHandler done);
    /// Looks host up on the I/O thread and connects to its addresses in turn, each with its own
    /// family. A failed lookup completes with HostNotFound.
    void AsyncConnect(std::string host, std::uint16_t port, ConnectHandler done);
    /// True once a connect has succeeded, until Close().
    bool IsConnected() const noexcept;

    /// Writes all of batch, then completes; an error ends it early. An empty batch completes Ok.
    void AsyncSend(Bytes batch, SendHandler done);
    /// Receives what has arrived, up to maxBytes (at least 1), into the socket's own buffer.
    void AsyncReceive(std::size_t maxBytes, ReceiveHandler done);
    bool SendInFlight() const noexcept;
    bool ReceiveInFlight() const noexcept;

    /// Ends the socket: pending operations are dropped without their handlers, a handler that
    /// is running finishes first (unless it is the caller). Later calls of the async members are
    /// refused with StateError; Close itself may be called again.
    void Close() noexcept;
    bool IsClosed() const noexcept;

    /// The addresses of the connection; none until connected.
    std::optional<IpEndpoint> LocalEndpoint() const;
    std::optional<IpEndpoint> RemoteEndpoint() const;

    struct State;

private:
    friend class TcpListener;
    std::shared_ptr<State> state_;
};

/// Accepts TCP connections; for loopback servers in tools and tests. The same rules as
/// TcpSocket: one owner, handlers on the I/O thread, none after Close().
class TcpListener {
public:
    using AcceptHandler = std::function<void(const SocketStatus&, std::unique_ptr<TcpSocket> peer)>;

    TcpListener();
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    /// Listens at address and port (0: one that the system picks). Throws SocketError.
    void Listen(const IpAddress& address, std::uint16_t port = 0, TcpOptions peerOptions = {});
    /// The port listened on.
    std::uint16_t Port() const;
    /// Accepts one connection.
    void AsyncAccept(AcceptHandler done);
    void Close() noexcept;

    struct State;

private:
    std::shared_ptr<State> state_;
};

/// Waits until the I/O thread has run everything that was handed to it before the call (handlers
/// of completions that had already happened included). For tests and orderly shutdown; never from
/// a handler.
void WaitForIoThread();

} // namespace Engine
