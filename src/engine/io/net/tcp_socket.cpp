/*
 * Runs TCP connects, sends, receives and accepts on a single background thread and reports their
 * results through handlers on that thread. A public call checks the state on the caller's thread
 * and posts the work; the completion turns the error code into a SocketStatus and calls the
 * handler through Deliver. Pending work holds a shared pointer to the State, which therefore
 * outlives the TcpSocket or TcpListener object. Close sets closed under the handler lock, after
 * which no handler begins, and posts the real close. Open, Listen and ResolveHost work directly on
 * the calling thread instead.
 */
#include "engine/io/net/tcp_socket.h"

#include "engine/base/log.h"
#include "engine/io/net/io_context_internal.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <csignal>
#include <fmt/format.h>
#include <future>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace Engine {

namespace {

// The one I/O thread. One thread keeps the completions of a socket in order and lets a barrier
// (WaitForIoThread) see everything handed over before it.
class IoThread {
public:
    // The guard counts as outstanding work, so run() does not return while no socket has anything
    // to do. The thread starts last, when the context and the guard exist.
    IoThread()
        : guard_(asio::make_work_guard(context_)) {
        // Writes to a dead peer must come back as errors, not end the process. Asio also sends
        // with MSG_NOSIGNAL; this covers every other write to a socket or pipe.
        std::signal(SIGPIPE, SIG_IGN);
        thread_ = std::thread([this] { context_.run(); });
    }
    // stop() makes run() return without waiting for pending operations, and the join must come
    // before the members go, since the thread still uses context_. Handlers still queued then are
    // not called.
    ~IoThread() {
        guard_.reset();
        context_.stop();
        thread_.join();
    }
    asio::io_context& Context() noexcept { return context_; }
    bool OnThread() const noexcept { return std::this_thread::get_id() == thread_.get_id(); }

private:
    asio::io_context context_;
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    std::thread thread_;
};

IoThread& Io() {
    static IoThread io;
    return io;
}

} // namespace

boost::asio::io_context& NetDetail::IoContext() {
    return Io().Context();
}

namespace {

// Sorts the system's and the resolver's codes into the few kinds that callers tell apart, and
// keeps the original number and text beside the kind. An end of stream counts as ConnectionReset
// here; AsyncReceive catches it before this call, because for a receive it is no failure.
SocketStatus StatusOf(const error_code& ec) {
    SocketStatus s;
    if (!ec) return s;
    namespace e = asio::error;
    if (ec == e::operation_aborted)
        s.kind = SocketErrorKind::Aborted;
    else if (ec == e::connection_refused)
        s.kind = SocketErrorKind::ConnectionRefused;
    else if (ec == e::connection_reset || ec == e::broken_pipe || ec == e::connection_aborted || ec == e::eof)
        s.kind = SocketErrorKind::ConnectionReset;
    else if (ec == e::timed_out)
        s.kind = SocketErrorKind::TimedOut;
    else if (ec == e::host_not_found || ec == e::host_not_found_try_again || ec == e::no_data ||
             ec == e::service_not_found)
        s.kind = SocketErrorKind::HostNotFound;
    else if (ec == e::network_unreachable || ec == e::host_unreachable ||
             ec == e::address_family_not_supported)
        s.kind = SocketErrorKind::NetworkUnreachable;
    else if (ec == e::not_connected || ec == e::bad_descriptor)
        s.kind = SocketErrorKind::NotConnected;
    else
        s.kind = SocketErrorKind::Other;
    s.code = ec.value();
    s.message = ec.message();
    return s;
}

asio::ip::address ToAsio(const IpAddress& a) {
    if (a.family == AddressFamily::IPv4) {
        asio::ip::address_v4::bytes_type b;
        std::copy_n(a.bytes.begin(), 4, b.begin());
        return asio::ip::address_v4(b);
    }
    asio::ip::address_v6::bytes_type b;
    std::copy_n(a.bytes.begin(), 16, b.begin());
    return asio::ip::address_v6(b, a.scopeId);
}

IpAddress FromAsio(const asio::ip::address& a) {
    IpAddress out;
    if (a.is_v4()) {
        auto b = a.to_v4().to_bytes();
        std::copy(b.begin(), b.end(), out.bytes.begin());
    } else {
        out.family = AddressFamily::IPv6;
        auto v6 = a.to_v6();
        auto b = v6.to_bytes();
        std::copy(b.begin(), b.end(), out.bytes.begin());
        out.scopeId = static_cast<std::uint32_t>(v6.scope_id());
    }
    return out;
}

IpEndpoint FromAsio(const tcp::endpoint& e) {
    return {FromAsio(e.address()), e.port()};
}

tcp Protocol(AddressFamily f) {
    return f == AddressFamily::IPv4 ? tcp::v4() : tcp::v6();
}

// The first failure sticks: once ec is set the later steps are skipped, so the caller sees the
// error that came first. A timeout of zero or less is not passed on, which leaves the system's
// default.
void ApplyOptions(tcp::socket& socket, const TcpOptions& o, error_code& ec) {
    socket.set_option(tcp::no_delay(o.noDelay), ec);
    auto timeout = [&](int name, std::chrono::milliseconds ms) {
        if (ec || ms.count() <= 0) return;
        // 1500 ms becomes 1 second and 500 * 1000 = 500000 microseconds.
        timeval tv{static_cast<time_t>(ms.count() / 1000),
                   static_cast<suseconds_t>(ms.count() % 1000 * 1000)};
        if (setsockopt(socket.native_handle(), SOL_SOCKET, name, &tv, sizeof tv) != 0)
            ec = error_code(errno, boost::system::system_category());
    };
    timeout(SO_SNDTIMEO, o.sendTimeout);
    timeout(SO_RCVTIMEO, o.receiveTimeout);
}

// Runs a user's handler unless its socket was closed; handlers never run concurrently with
// Close(), and an exception from one is logged, as nothing on the I/O thread could catch it.
template <class Lock, class F>
void Deliver(Lock& lock, const std::atomic<bool>& closed, F&& call) {
    // The closed flag is read under the same lock that Close() sets it under, so once Close() has
    // returned no handler begins. The lock is held for the whole call: a handler that waits for
    // another thread which is closing the same socket would never finish.
    std::lock_guard guard(lock);
    if (closed.load(std::memory_order_acquire)) return;
    try {
        call();
    } catch (...) {
        Log::CurrentException();
    }
}

} // namespace

// --- addresses -------------------------------------------------------------------------------

std::optional<IpAddress> IpAddress::Parse(std::string_view text) {
    error_code ec;
    auto a = asio::ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    return FromAsio(a);
}

IpAddress IpAddress::Loopback(AddressFamily family) {
    return FromAsio(family == AddressFamily::IPv4 ? asio::ip::address(asio::ip::address_v4::loopback())
                                                  : asio::ip::address(asio::ip::address_v6::loopback()));
}

IpAddress IpAddress::Any(AddressFamily family) {
    return FromAsio(family == AddressFamily::IPv4 ? asio::ip::address(asio::ip::address_v4::any())
                                                  : asio::ip::address(asio::ip::address_v6::any()));
}

std::string IpAddress::ToString() const {
    return ToAsio(*this).to_string();
}

std::string IpEndpoint::ToString() const {
    if (address.family == AddressFamily::IPv6) return fmt::format("[{}]:{}", address.ToString(), port);
    return fmt::format("{}:{}", address.ToString(), port);
}

SocketError::SocketError(SocketStatus status)
    : Error("SocketException", status.message)
    , status_(std::move(status)) {}

std::vector<IpAddress> ResolveHost(std::string_view host) {
    if (auto literal = IpAddress::Parse(host)) return {*literal};
    if (host.empty())
        throw SocketError({SocketErrorKind::HostNotFound, EAI_NONAME, "an empty host name has no address"});
    // The blocking resolve needs no running context, so a private one serves and the shared one is
    // not involved. The caller waits until the lookup ends.
    asio::io_context context;
    tcp::resolver resolver(context);
    error_code ec;
    auto results = resolver.resolve(std::string(host), "", ec);
    std::vector<IpAddress> out;
    if (!ec)
        for (const auto& r : results) {
            IpAddress a = FromAsio(r.endpoint().address());
            // The resolver may list an address more than once, for example once per socket type;
            // the first place in the order is kept.
            if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
        }
    if (ec || out.empty()) {
        SocketStatus s = StatusOf(ec ? ec : asio::error::host_not_found);
        s.kind = SocketErrorKind::HostNotFound;
        throw SocketError(std::move(s));
    }
    return out;
}

// --- socket ----------------------------------------------------------------------------------

struct TcpSocket::State {
    explicit State(TcpOptions o)
        : socket(Io().Context())
        , resolver(Io().Context())
        , options(o) {}

    // Touched only on the I/O thread once an operation has been handed over.
    tcp::socket socket;
    tcp::resolver resolver;
    std::vector<std::uint8_t> receiveBuffer;

    const TcpOptions options;
    std::recursive_mutex handlerLock;
    // closed and connected are only ever set, never cleared: a closed socket cannot be reused, and
    // a lost peer shows in the results of sends and receives, not in connected.
    std::atomic<bool> closed{false};
    std::atomic<bool> connected{false};
    std::atomic<bool> connecting{false};
    std::atomic<bool> sending{false};
    std::atomic<bool> receiving{false};
    std::atomic<bool> handedOver{false}; // an operation went to the I/O thread: hands off the socket
    // Negative until the socket has been opened, then the AddressFamily value.
    std::atomic<int> family{-1};

    mutable std::mutex endpointLock;
    std::optional<IpEndpoint> local, remote;

    void Opened(AddressFamily f) { family.store(static_cast<int>(f), std::memory_order_release); }
    void Connected() {
        error_code ec;
        auto l = socket.local_endpoint(ec);
        auto r = socket.remote_endpoint(ec);
        {
            std::lock_guard lock(endpointLock);
            local = FromAsio(l);
            remote = FromAsio(r);
        }
        connected.store(true, std::memory_order_release);
    }
    error_code OpenOn(AddressFamily f) {
        error_code ec;
        socket.open(Protocol(f), ec);
        if (!ec) ApplyOptions(socket, options, ec);
        if (ec) {
            error_code ignored;
            socket.close(ignored);
        } else {
            Opened(f);
        }
        return ec;
    }
    void Refuse(const char* what) const {
        if (closed.load(std::memory_order_acquire))
            throw StateError(fmt::format("{} on a closed socket", what));
    }
};

namespace {

// handedOver is set before the post, on the caller's thread, so a later Open there is refused even
// while the work still waits. The closed check runs on the I/O thread: work queued before a Close
// is dropped without its handler being called.
void Post(const std::shared_ptr<TcpSocket::State>& s, std::function<void()> work) {
    s->handedOver.store(true, std::memory_order_release);
    asio::post(Io().Context(), [s, work = std::move(work)] {
        if (!s->closed.load(std::memory_order_acquire)) work();
    });
}

// Tries the resolved addresses in turn, each on a socket of its own family.
void ConnectNext(std::shared_ptr<TcpSocket::State> s, std::shared_ptr<std::vector<tcp::endpoint>> list,
                 std::size_t index, error_code last, TcpSocket::ConnectHandler done) {
    if (s->closed.load(std::memory_order_acquire)) return;
    // Past the end, last holds the failure of the final address. With two addresses that both
    // refuse, index goes 0, 1, 2, and at 2 the handler gets the second refusal as
    // ConnectionRefused.
    if (index >= list->size()) {
        s->connecting.store(false);
        Deliver(s->handlerLock, s->closed, [&] { done(StatusOf(last)); });
        return;
    }
    error_code ignored;
    // Closing first lets OpenOn make a fresh socket in the family of this address and apply the
    // options to it, even when Open had already made one.
    s->socket.close(ignored);
    const auto& to = (*list)[index];
    if (error_code ec = s->OpenOn(to.address().is_v4() ? AddressFamily::IPv4 : AddressFamily::IPv6)) {
        ConnectNext(std::move(s), std::move(list), index + 1, ec, std::move(done));
        return;
    }
    s->socket.async_connect(to, [s, list, index, done = std::move(done)](const error_code& ec) mutable {
        // An abort means the socket was closed under the connect, so it ends the run and the next
        // address is not tried.
        if (ec && ec != asio::error::operation_aborted) {
            ConnectNext(std::move(s), std::move(list), index + 1, ec, std::move(done));
            return;
        }
        if (!ec) s->Connected();
        s->connecting.store(false);
        Deliver(s->handlerLock, s->closed, [&] { done(StatusOf(ec)); });
    });
}

} // namespace

TcpSocket::TcpSocket(TcpOptions options)
    : state_(std::make_shared<State>(options)) {}

// A socket may be destroyed inside one of its own handlers: the handler lock is recursive, and the
// running completion still holds the State.
TcpSocket::~TcpSocket() {
    Close();
}

void TcpSocket::Open(AddressFamily family) {
    state_->Refuse("Open");
    // Opening happens on the caller's thread, so it is allowed only while no operation has gone to
    // the I/O thread; after that the two threads could touch the socket at once.
    if (IsOpen() || state_->handedOver.load()) throw StateError("the socket is already open or in use");
    if (error_code ec = state_->OpenOn(family)) throw SocketError(StatusOf(ec));
}

bool TcpSocket::IsOpen() const noexcept {
    return state_->family.load(std::memory_order_acquire) >= 0 && !IsClosed();
}

std::optional<AddressFamily> TcpSocket::Family() const noexcept {
    int f = state_->family.load(std::memory_order_acquire);
    if (f < 0) return std::nullopt;
    return static_cast<AddressFamily>(f);
}

void TcpSocket::AsyncConnect(const IpEndpoint& to, ConnectHandler done) {
    state_->Refuse("AsyncConnect");
    // exchange tests and claims the flag in one step, so of two threads calling at once just one
    // gets through.
    if (state_->connecting.exchange(true)) throw StateError("a connect is already running");
    auto s = state_;
    Post(s, [s, to, done = std::move(done)]() mutable {
        error_code ec;
        int f = s->family.load(std::memory_order_acquire);
        // A socket that Open already made must have the target's family. Opened as IPv6 and sent
        // to an IPv4 address, it gets address_family_not_supported, which reaches the handler as
        // NetworkUnreachable instead of being thrown.
        if (f < 0)
            ec = s->OpenOn(to.address.family);
        else if (f != static_cast<int>(to.address.family))
            ec = asio::error::address_family_not_supported;
        if (ec) {
            s->connecting.store(false);
            Deliver(s->handlerLock, s->closed, [&] { done(StatusOf(ec)); });
            return;
        }
        s->socket.async_connect(tcp::endpoint(ToAsio(to.address), to.port),
                                [s, done = std::move(done)](const error_code& ec) {
                                    if (!ec) s->Connected();
                                    s->connecting.store(false);
                                    Deliver(s->handlerLock, s->closed, [&] { done(StatusOf(ec)); });
                                });
    });
}

void TcpSocket::AsyncConnect(std::string host, std::uint16_t port, ConnectHandler done) {
    state_->Refuse("AsyncConnect");
    if (state_->connecting.exchange(true)) throw StateError("a connect is already running");
    auto s = state_;
    Post(s, [s, host = std::move(host), port, done = std::move(done)]() mutable {
        if (host.empty()) { // the resolver would take it for the local host
            s->connecting.store(false);
            Deliver(s->handlerLock, s->closed, [&] {
                done({SocketErrorKind::HostNotFound, EAI_NONAME, "an empty host name has no address"});
            });
            return;
        }
        s->resolver.async_resolve(
            host, std::to_string(port),
            [s, done = std::move(done)](const error_code& ec,
                                        const tcp::resolver::results_type& results) mutable {
                // Close cancels the resolver, but a finished lookup may already be queued, so the
                // flag is checked before a new connect starts.
                if (s->closed.load(std::memory_order_acquire)) return;
                auto list = std::make_shared<std::vector<tcp::endpoint>>();
                if (!ec)
                    for (const auto& r : results) list->push_back(r.endpoint());
                if (ec || list->empty()) {
                    SocketStatus st = StatusOf(ec ? ec : asio::error::host_not_found);
                    st.kind = SocketErrorKind::HostNotFound;
                    s->connecting.store(false);
                    Deliver(s->handlerLock, s->closed, [&] { done(st); });
                    return;
                }
                ConnectNext(s, list, 0, asio::error::host_not_found, std::move(done));
            });
    });
}

bool TcpSocket::IsConnected() const noexcept {
    return state_->connected.load(std::memory_order_acquire) && !IsClosed();
}

void TcpSocket::AsyncSend(Bytes batch, SendHandler done) {
    state_->Refuse("AsyncSend");
    if (state_->sending.exchange(true)) throw StateError("a send is already in flight");
    auto s = state_;
    // The batch lives behind a shared pointer so that its address stays the same while the lambdas
    // are moved, and it lasts until the write has completed.
    auto bytes = std::make_shared<Bytes>(std::move(batch));
    Post(s, [s, bytes, done = std::move(done)]() mutable {
        // async_write repeats partial writes until the whole batch is out or an error ends it, so
        // on failure written may be less than the batch.
        asio::async_write(s->socket, asio::buffer(*bytes),
                          [s, bytes, done = std::move(done)](const error_code& ec, std::size_t written) {
                              // Cleared before the handler runs, so that the handler can start the
                              // next send itself.
                              s->sending.store(false);
                              Deliver(s->handlerLock, s->closed, [&] { done(StatusOf(ec), written); });
                          });
    });
}

void TcpSocket::AsyncReceive(std::size_t maxBytes, ReceiveHandler done) {
    state_->Refuse("AsyncReceive");
    // A read of zero bytes would complete with no data, which a handler would take for the end of
    // the stream.
    if (maxBytes == 0) throw ArgumentError("a receive needs room for at least one byte");
    if (state_->receiving.exchange(true)) throw StateError("a receive is already in flight");
    auto s = state_;
    Post(s, [s, maxBytes, done = std::move(done)]() mutable {
        // The buffer is made on the first receive and kept at the largest size asked for.
        if (s->receiveBuffer.size() < maxBytes) s->receiveBuffer.resize(maxBytes);
        // One read returns whatever has arrived, up to maxBytes, not a full buffer. After a
        // receive of 4096 bytes, one of 1024 keeps the 4096-byte buffer but reads at most 1024.
        s->socket.async_read_some(
            asio::buffer(s->receiveBuffer.data(), maxBytes),
            [s, done = std::move(done)](const error_code& ec, std::size_t n) {
                s->receiving.store(false);
                // The end of the stream is no error: Ok with no bytes.
                SocketStatus st = ec == asio::error::eof ? SocketStatus{} : StatusOf(ec);
                // The span points into receiveBuffer, which the next receive overwrites, so a
                // handler must copy what it wants to keep. A receive started inside the handler is
                // posted and cannot touch the buffer until the handler has returned.
                std::span<const std::uint8_t> data(s->receiveBuffer.data(), st.Ok() ? n : 0);
                Deliver(s->handlerLock, s->closed, [&] { done(st, data); });
            });
    });
}

bool TcpSocket::SendInFlight() const noexcept {
    return state_->sending.load(std::memory_order_acquire);
}

bool TcpSocket::ReceiveInFlight() const noexcept {
    return state_->receiving.load(std::memory_order_acquire);
}

void TcpSocket::Close() noexcept {
    if (!state_) return;
    {
        std::lock_guard lock(state_->handlerLock); // waits for a running handler of this socket
        // A second Close, such as the destructor's after an explicit one, ends here.
        if (state_->closed.exchange(true, std::memory_order_acq_rel)) return;
    }
    // The system socket is closed on the I/O thread, where its operations run; they complete
    // there as aborted, find the socket closed and drop their handlers.
    asio::post(Io().Context(), [s = state_] {
        error_code ignored;
        s->resolver.cancel();
        s->socket.close(ignored);
    });
}

bool TcpSocket::IsClosed() const noexcept {
    return state_->closed.load(std::memory_order_acquire);
}

std::optional<IpEndpoint> TcpSocket::LocalEndpoint() const {
    std::lock_guard lock(state_->endpointLock);
    return state_->local;
}

std::optional<IpEndpoint> TcpSocket::RemoteEndpoint() const {
    std::lock_guard lock(state_->endpointLock);
    return state_->remote;
}

// --- listener --------------------------------------------------------------------------------

struct TcpListener::State {
    State()
        : acceptor(Io().Context()) {}
    tcp::acceptor acceptor;
    TcpOptions peerOptions;
    std::recursive_mutex handlerLock;
    std::atomic<bool> closed{false};
    std::atomic<bool> listening{false};
    std::atomic<std::uint16_t> port{0};
};

TcpListener::TcpListener()
    : state_(std::make_shared<State>()) {}

TcpListener::~TcpListener() {
    Close();
}

void TcpListener::Listen(const IpAddress& address, std::uint16_t port, TcpOptions peerOptions) {
    if (state_->closed.load()) throw StateError("Listen on a closed listener");
    if (state_->listening.load()) throw StateError("the listener is already listening");
    tcp::endpoint at(ToAsio(address), port);
    error_code ec;
    auto& a = state_->acceptor;
    a.open(at.protocol(), ec);
    // Lets the port be bound again while connections of an earlier listener still linger in the
    // system.
    if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
    // With v6_only the socket takes no IPv4 connections, so a second listener can have the same
    // port on IPv4.
    if (!ec && address.family == AddressFamily::IPv6) a.set_option(asio::ip::v6_only(true), ec);
    if (!ec) a.bind(at, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error_code ignored;
        a.close(ignored);
        throw SocketError(StatusOf(ec));
    }
    state_->peerOptions = peerOptions;
    // For port 0 the system picks a free one, so the number is read back from the bound acceptor.
    state_->port.store(a.local_endpoint().port());
    // Set last, since AsyncAccept goes by it: the acceptor, the peer options and the port are
    // ready by then.
    state_->listening.store(true);
}

std::uint16_t TcpListener::Port() const {
    return state_->port.load();
}

void TcpListener::AsyncAccept(AcceptHandler done) {
    if (state_->closed.load()) throw StateError("AsyncAccept on a closed listener");
    if (!state_->listening.load()) throw StateError("AsyncAccept before Listen");
    auto s = state_;
    // One call accepts one connection; a server calls AsyncAccept again, for instance from the
    // handler, to take the next.
    asio::post(Io().Context(), [s, done = std::move(done)]() mutable {
        if (s->closed.load()) return;
        s->acceptor.async_accept([s, done = std::move(done)](const error_code& ec, tcp::socket peer) {
            std::unique_ptr<TcpSocket> socket;
            error_code oc = ec;
            if (!oc) {
                socket = std::make_unique<TcpSocket>(s->peerOptions);
                auto& ps = *socket->state_;
                ps.socket = std::move(peer);
                ps.handedOver.store(true);
                ApplyOptions(ps.socket, ps.options, oc);
                auto local = ps.socket.local_endpoint(oc);
                ps.Opened(local.address().is_v4() ? AddressFamily::IPv4 : AddressFamily::IPv6);
                ps.Connected();
            }
            // The handler takes ownership of the new socket. When the listener has been closed
            // meanwhile, the handler is not called and the socket is destroyed at the end of this
            // lambda, which closes the connection.
            Deliver(s->handlerLock, s->closed, [&] { done(StatusOf(oc), oc ? nullptr : std::move(socket)); });
        });
    });
}

void TcpListener::Close() noexcept {
    if (!state_) return;
    {
        std::lock_guard lock(state_->handlerLock);
        if (state_->closed.exchange(true)) return;
    }
    // Closing the acceptor ends a waiting accept with an abort, whose handler Deliver then drops.
    // Sockets accepted earlier have a State of their own and stay open.
    asio::post(Io().Context(), [s = state_] {
        error_code ignored;
        s->acceptor.close(ignored);
    });
}

void WaitForIoThread() {
    // On the I/O thread the wait would block the very thread that has to run the posted function.
    if (Io().OnThread()) throw StateError("WaitForIoThread from the I/O thread");
    std::promise<void> done;
    // One thread serves the queue in order, so when this runs, everything posted earlier from this
    // thread has run too. An operation still in progress, such as a receive without data, is not
    // waited for.
    asio::post(Io().Context(), [&] { done.set_value(); });
    done.get_future().wait();
}

} // namespace Engine
