/*
 * Drives asynchronous TCP sockets over loopback, with both ends inside the test process.
 * Completion handlers hand their results over through promises, and the test blocks on the
 * matching futures with a time limit. Pair builds a connected client and server, and Send and
 * Receive turn callback operations into plain calls; on these rest the checks of complete writes,
 * error kinds, closing and overlapping operations. Many handlers capture locals by reference, so a
 * test has to see the completion, or close the socket, before those locals go.
 */
#include "engine/io/net/tcp_socket.h"

#include "engine/io/net/byte_ring.h"

#include <arpa/inet.h>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Engine {
namespace {

using namespace std::chrono_literals;

// Waits for a completion that must come; the bound only keeps a broken build from hanging.
template <class T>
T Await(std::future<T>& f) {
    // Throws instead of using an EXPECT, so the test ends here and does not go on without a value.
    // get() moves the result out and works once per future, which also lets a unique_ptr pass
    // through.
    if (f.wait_for(20s) != std::future_status::ready) throw std::runtime_error("a completion never came");
    return f.get();
}

// A connected pair over loopback: the client's socket and the server's end of it.
struct Pair {
    // Members are destroyed in reverse order, so both sockets go before the listener.
    TcpListener listener;
    std::unique_ptr<TcpSocket> client = std::make_unique<TcpSocket>();
    std::unique_ptr<TcpSocket> server;

    // Starts the accept before the connect and waits for both, since a finished connect does not
    // mean that the accept handler has run and filled server. Listen is given no port, so the
    // client asks the listener which one it got.
    explicit Pair(AddressFamily family = AddressFamily::IPv4) {
        listener.Listen(IpAddress::Loopback(family));
        std::promise<std::unique_ptr<TcpSocket>> accepted;
        listener.AsyncAccept([&](const SocketStatus& s, std::unique_ptr<TcpSocket> peer) {
            EXPECT_TRUE(s.Ok()) << s.message;
            accepted.set_value(std::move(peer));
        });
        std::promise<SocketStatus> connected;
        client->AsyncConnect({IpAddress::Loopback(family), listener.Port()},
                             [&](const SocketStatus& s) { connected.set_value(s); });
        // A promise keeps a value that was set before get_future is called, so a handler that has
        // already run loses nothing.
        auto c = connected.get_future();
        auto a = accepted.get_future();
        SocketStatus status = Await(c);
        EXPECT_TRUE(status.Ok()) << status.message;
        server = Await(a);
    }
};

// Blocks until the handler has run, which keeps the promise alive for its by-reference capture.
// The byte count is stored for a failed send too.
SocketStatus Send(TcpSocket& socket, Bytes bytes, std::size_t* written = nullptr) {
    std::promise<std::pair<SocketStatus, std::size_t>> done;
    socket.AsyncSend(std::move(bytes), [&](const SocketStatus& s, std::size_t n) { done.set_value({s, n}); });
    auto f = done.get_future();
    auto [status, n] = Await(f);
    if (written) *written = n;
    return status;
}

// Receives until n bytes have come, the stream ends or an error arrives.
std::pair<SocketStatus, Bytes> Receive(TcpSocket& socket, std::size_t n) {
    // Each read asks for up to 64 KiB whatever is still wanted, so got can end up longer than n. A
    // promise takes one value, hence a new one per round.
    Bytes got;
    while (got.size() < n) {
        std::promise<std::pair<SocketStatus, Bytes>> done;
        socket.AsyncReceive(64 * 1024, [&](const SocketStatus& s, std::span<const std::uint8_t> data) {
            done.set_value({s, Bytes(data.begin(), data.end())});
        });
        auto f = done.get_future();
        auto [status, data] = Await(f);
        // An Ok status without data is the end of the stream. It is returned as Ok with fewer than
        // n bytes, so callers have to look at the size to tell it from a full read.
        if (!status.Ok() || data.empty()) return {status, got};
        got.insert(got.end(), data.begin(), data.end());
    }
    return {SocketStatus{}, got};
}

// i * 7 alone would repeat every 256 bytes; i >> 9 adds one more for each 512, so neighbouring
// blocks differ and a lost one is noticed. Byte 0 is 0, while byte 512 is 3584 + 1, stored as 1.
Bytes Numbered(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    return b;
}

// Finds out by really listening on ::1. A SocketError counts as "not here"; other exceptions pass
// through and fail the test.
bool HasIpv6Loopback() {
    try {
        TcpListener l;
        l.Listen(IpAddress::Loopback(AddressFamily::IPv6));
        return true;
    } catch (const SocketError&) {
        return false;
    }
}

TEST(TcpSocket, ABatchCompletesOnlyWhenAllOfItIsWrittenBothWays) {
    for (AddressFamily family : {AddressFamily::IPv4, AddressFamily::IPv6}) {
        if (family == AddressFamily::IPv6 && !HasIpv6Loopback()) {
            std::cout << "no IPv6 loopback here: that half is skipped\n";
            continue;
        }
        Pair pair(family);
        EXPECT_EQ(pair.client->Family(), family);
        EXPECT_TRUE(pair.client->IsConnected());
        EXPECT_EQ(pair.client->RemoteEndpoint()->port, pair.listener.Port());
        // Both ends must describe the same link from opposite sides, including the port the system
        // chose for the client.
        EXPECT_EQ(pair.server->RemoteEndpoint(), pair.client->LocalEndpoint());

        // Larger than any socket buffer, so the write has to be taken in several parts.
        const Bytes big = Numbered(8 << 20);
        std::promise<std::pair<SocketStatus, std::size_t>> sent;
        pair.client->AsyncSend(big, [&](const SocketStatus& s, std::size_t n) { sent.set_value({s, n}); });
        // The server has not begun to read, so the send cannot have finished and this check is no
        // race.
        EXPECT_TRUE(pair.client->SendInFlight());
        // Reading must come before waiting for the send. The other way round, the send would wait
        // for room and the test for the send, until the time limit.
        auto [status, got] = Receive(*pair.server, big.size());
        auto f = sent.get_future();
        auto [sendStatus, written] = Await(f);
        EXPECT_TRUE(sendStatus.Ok()) << sendStatus.message;
        EXPECT_EQ(written, big.size());
        // Asked as soon as the handler's result arrives, so the flag has to be cleared before the
        // handler runs, not after it.
        EXPECT_FALSE(pair.client->SendInFlight());
        EXPECT_TRUE(got == big);

        EXPECT_TRUE(Send(*pair.server, Numbered(1000)).Ok());
        EXPECT_EQ(Receive(*pair.client, 1000).second, Numbered(1000));
        // Starts at 1, so the 0 below must come from the call. An empty send still completes
        // through its handler.
        std::size_t written0 = 1;
        EXPECT_TRUE(Send(*pair.client, {}, &written0).Ok());
        EXPECT_EQ(written0, 0u);
    }
}

TEST(TcpSocket, ConnectsByNameAndRefusesWhatCannotBeReached) {
    TcpListener listener;
    listener.Listen(IpAddress::Loopback(AddressFamily::IPv4));
    listener.AsyncAccept([](const SocketStatus&, std::unique_ptr<TcpSocket>) {});
    TcpSocket byName;
    std::promise<SocketStatus> named;
    // "localhost" may list ::1 first, where nothing listens: the next address is tried.
    byName.AsyncConnect("localhost", listener.Port(), [&](const SocketStatus& s) { named.set_value(s); });
    auto n = named.get_future();
    SocketStatus status = Await(n);
    EXPECT_TRUE(status.Ok()) << status.message;
    EXPECT_EQ(byName.Family(), AddressFamily::IPv4);

    // A bound port where nothing listens refuses at once.
    int raw = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(raw, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t len = sizeof at;
    ::getsockname(raw, reinterpret_cast<sockaddr*>(&at), &len);
    const std::uint16_t deadPort = ntohs(at.sin_port);

    // Each case starts a connect in its own way with the handler it is given, so one loop can
    // check them all; what only labels a failure.
    struct Case {
        const char* what;
        std::function<void(TcpSocket&, TcpSocket::ConnectHandler)> connect;
        SocketErrorKind expected;
    };
    const Case cases[] = {
        {"refused",
         [&](TcpSocket& s, auto h) {
             s.AsyncConnect({IpAddress::Loopback(AddressFamily::IPv4), deadPort}, h);
         },
         SocketErrorKind::ConnectionRefused},
        {"an empty name", [&](TcpSocket& s, auto h) { s.AsyncConnect("", deadPort, h); },
         SocketErrorKind::HostNotFound},
        {"an IPv4 socket to an IPv6 address",
         [&](TcpSocket& s, auto h) {
             // Opening first fixes the family. Without it the socket would take the family of the
             // address it connects to, as the IPv6 run of Pair does.
             s.Open(AddressFamily::IPv4);
             s.AsyncConnect({IpAddress::Loopback(AddressFamily::IPv6), deadPort}, h);
         },
         SocketErrorKind::NetworkUnreachable},
    };
    for (const Case& c : cases) {
        TcpSocket socket;
        std::promise<SocketStatus> done;
        // These failures, even the empty name, must arrive through the handler; an exception out
        // of AsyncConnect would end the test.
        c.connect(socket, [&](const SocketStatus& s) { done.set_value(s); });
        auto f = done.get_future();
        SocketStatus s = Await(f);
        EXPECT_EQ(s.kind, c.expected) << c.what << ": " << s.message;
        EXPECT_FALSE(s.message.empty()) << c.what;
        EXPECT_FALSE(socket.IsConnected()) << c.what;
    }
    ::close(raw);
}

TEST(TcpSocket, ResolvesLiteralsAndNames) {
    EXPECT_EQ(ResolveHost("127.0.0.1"), std::vector{IpAddress::Loopback(AddressFamily::IPv4)});
    EXPECT_EQ(ResolveHost("::1"), std::vector{IpAddress::Loopback(AddressFamily::IPv6)});
    auto local = ResolveHost("localhost");
    // The name may stand for several addresses in any order, so the test looks for one of them and
    // does not compare the whole list.
    EXPECT_NE(std::find(local.begin(), local.end(), IpAddress::Loopback(AddressFamily::IPv4)), local.end());
    try {
        // The blocking call throws for an empty name, where AsyncConnect reports the same kind to
        // its handler.
        ResolveHost("");
        ADD_FAILURE() << "an empty name resolved";
    } catch (const SocketError& e) {
        EXPECT_EQ(e.Status().kind, SocketErrorKind::HostNotFound);
        EXPECT_EQ(e.Type(), "SocketException");
    }
    // An IPv4-mapped address stays IPv6 and is not turned into 1.2.3.4.
    EXPECT_EQ(IpAddress::Parse("::ffff:1.2.3.4")->family, AddressFamily::IPv6);
    // Four parts are required, although the older inet_aton would read this as 1.2.0.3.
    EXPECT_FALSE(IpAddress::Parse("1.2.3"));
    EXPECT_EQ((IpEndpoint{IpAddress::Loopback(AddressFamily::IPv6), 80}.ToString()), "[::1]:80");
    EXPECT_EQ((IpEndpoint{*IpAddress::Parse("10.1.2.3"), 8887}.ToString()), "10.1.2.3:8887");
}

TEST(TcpSocket, ACutLinkIsAnErrorNeverASignal) {
    // The peer closes cleanly: the receive ends with no bytes and no error.
    {
        Pair pair;
        // Nothing lies unread at the server, so its close ends the stream in order and not with a
        // reset.
        pair.server->Close();
        pair.server.reset();
        auto [status, got] = Receive(*pair.client, 1);
        EXPECT_TRUE(status.Ok()) << status.message;
        EXPECT_TRUE(got.empty());
    }
    // The peer resets the link: a pending receive and every later write fail, and the process
    // lives on (a write to a dead peer would raise SIGPIPE without the engine's care). The peer
    // is a plain system socket, so that it can be made to reset.
    {
        int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        socklen_t len = sizeof at;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len);

        TcpSocket client;
        std::promise<SocketStatus> connected;
        client.AsyncConnect({IpAddress::Loopback(AddressFamily::IPv4), ntohs(at.sin_port)},
                            [&](const SocketStatus& s) { connected.set_value(s); });
        auto c = connected.get_future();
        // The kernel finishes the handshake for a listening socket by itself, so the connect
        // completes before accept is called below.
        ASSERT_TRUE(Await(c).Ok());
        int peer = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(peer, 0);

        std::promise<SocketStatus> received;
        // Has to be pending before the peer closes, so that the reset meets a waiting receive.
        client.AsyncReceive(
            100, [&](const SocketStatus& s, std::span<const std::uint8_t>) { received.set_value(s); });
        linger hard{1, 0};
        ASSERT_EQ(::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
        ::close(peer); // with linger 0 this sends a reset
        auto r = received.get_future();
        SocketStatus status = Await(r);
        EXPECT_EQ(status.kind, SocketErrorKind::ConnectionReset) << status.message;
        // The receive has already reported the reset, so this write meets a dead link for certain.
        // The system typically calls that a broken pipe, yet the caller must see the same kind as
        // for the receive.
        SocketStatus write = Send(client, Numbered(1 << 20));
        EXPECT_EQ(write.kind, SocketErrorKind::ConnectionReset) << write.message;
        ::close(listener);
    }
}

TEST(TcpSocket, NoHandlerRunsAfterClose) {
    Pair pair;
    // Counts the handlers still held: this pointer plus one copy in each of the two handlers makes
    // 3. It falls back to 1 only when both have been destroyed, not merely skipped.
    auto witness = std::make_shared<int>(0);
    std::atomic<int> calls{0};
    pair.client->AsyncReceive(
        100, [&calls, witness](const SocketStatus&, std::span<const std::uint8_t>) { ++calls; });
    Bytes big = Numbered(32 << 20);
    pair.client->AsyncSend(big, [&calls, witness](const SocketStatus&, std::size_t) { ++calls; });
    EXPECT_EQ(witness.use_count(), 3);
    pair.client->Close();
    pair.client->Close(); // again is harmless
    // The server now writes, so the receive would have completed, and the send was still busy.
    EXPECT_TRUE(Send(*pair.server, Numbered(10)).Ok());
    // The counts are read after this wait, as a late completion could otherwise still slip in
    // behind the checks.
    WaitForIoThread();
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(witness.use_count(), 1) << "a dropped operation still holds its handler";
    EXPECT_FALSE(pair.client->IsConnected());
    // A closed socket throws at once and does not use the handler, even for the empty send that
    // completes with 0 bytes on an open one.
    EXPECT_THROW(pair.client->AsyncReceive(1, [](auto&, auto) {}), StateError);
    EXPECT_THROW(pair.client->AsyncSend({}, [](auto&, auto) {}), StateError);

    // A connect reports nothing once Close has returned. On loopback it may well have completed
    // before Close was called; whatever ran by then is all that ever runs.
    TcpSocket pending;
    pending.AsyncConnect({IpAddress::Loopback(AddressFamily::IPv4), pair.listener.Port()},
                         [&calls](const SocketStatus&) { ++calls; });
    pending.Close();
    const int atClose = calls.load();
    WaitForIoThread();
    EXPECT_EQ(calls.load(), atClose);
}

TEST(TcpSocket, OneOperationOfEachKindAtATime) {
    Pair pair;
    // The server sends nothing, so this receive stays pending for the checks that follow.
    pair.client->AsyncReceive(10, [](auto&, auto) {});
    EXPECT_TRUE(pair.client->ReceiveInFlight());
    EXPECT_THROW(pair.client->AsyncReceive(10, [](auto&, auto) {}), StateError);
    // A receive is still pending here, yet the size is what gets reported: the argument is checked
    // before the state.
    EXPECT_THROW(pair.client->AsyncReceive(0, [](auto&, auto) {}), ArgumentError);
    TcpSocket opened;
    opened.Open(AddressFamily::IPv4);
    // The refused Open must also leave the first family in place.
    EXPECT_THROW(opened.Open(AddressFamily::IPv6), StateError);
    EXPECT_EQ(opened.Family(), AddressFamily::IPv4);
}

// Received bytes go straight from a completion into a ring that the main thread drains.
TEST(TcpSocket, CompletionsFillARingForTheMainThread) {
    Pair pair;
    ByteRing ring(1 << 16);
    const Bytes stream = Numbered(1 << 20);
    std::atomic<bool> ended{false};
    // Named so that the handler can start the next receive. It and the ring are captured by
    // reference, so they must outlive the last completion; the loop below ensures this by running
    // until ended is set.
    std::function<void()> next;
    next = [&] {
        pair.client->AsyncReceive(4096, [&](const SocketStatus& s, std::span<const std::uint8_t> data) {
            if (!s.Ok() || data.empty()) {
                ended = true;
                return;
            }
            while (ring.Free() < data.size()) std::this_thread::yield();
            ring.Enqueue(data);
            // Comes after the Enqueue, so one receive is pending at a time and the pieces enter
            // the ring in stream order.
            next();
        });
    };
    next();
    // Closing from the send's handler makes sure that the whole stream has been handed over before
    // its end is sent.
    pair.server->AsyncSend(stream, [&](const SocketStatus&, std::size_t) { pair.server->Close(); });
    Bytes got;
    std::vector<std::uint8_t> chunk;
    // ended has to be read first. Once it is true nothing more is appended, so an empty ring is
    // then the real end; testing Empty first could miss bytes added between the two tests.
    while (!ended || !ring.Empty()) {
        chunk.resize(ring.Count());
        if (chunk.empty()) {
            std::this_thread::yield();
            continue;
        }
        ring.Dequeue(chunk);
        got.insert(got.end(), chunk.begin(), chunk.end());
    }
    EXPECT_TRUE(got == stream);
}

} // namespace
} // namespace Engine
