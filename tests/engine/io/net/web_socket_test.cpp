/*
 * Runs a WebSocket client against an echo server in the same process, with and without TLS. The
 * client is driven by calling Poll, and its events become lines in a log whose content and order
 * the tests compare. The server's handlers run beside the test, so they use atomics and a lock.
 * Handshake, echo, closing from either side, broken links and certificate checks are covered.
 */
#include "engine/base/error.h"
#include "engine/io/net/web_socket.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using Engine::Bytes;
using Engine::WebSocket;
using Engine::WebSocketServer;
using Engine::WebSocketState;

// An echo server that also keeps what it got.
struct Echo {
    explicit Echo(std::filesystem::path cert = {}, std::filesystem::path key = {})
        : server({.onOpen = [this](int) { ++opened; },
                  .onMessage =
                      [this](int c, Bytes data, bool text) {
                          {
                              // The inner braces release the lock before Send, so the server is
                              // not called with it held. got takes a copy, because data itself is
                              // moved into the reply.
                              std::lock_guard g(lock);
                              got.push_back(data);
                          }
                          server.Send(c, std::move(data), text);
                      },
                  .onClose = [this](int) { ++closed; }},
                 std::move(cert), std::move(key)) {}
    // Atomic because tests read them while the server's handlers may be changing them.
    std::atomic<int> opened{0}, closed{0};
    std::mutex lock;
    std::vector<Bytes> got;
    // Declared last and so destroyed first: its handlers use the counters, the lock and got, which
    // must outlive it.
    WebSocketServer server;
};

// Logs each event as one line, such as "open", "bin abc", "text hello", "error" or "close bye";
// the error's own text is left out. The handlers capture this, so a Client must stay where it was
// made. ws is a pointer so that a test can destroy the socket from one of its handlers.
struct Client {
    explicit Client(std::string url, Engine::WebSocketOptions o = {})
        : ws(std::make_unique<WebSocket>(std::move(url), std::move(o))) {
        ws->onOpen = [this] { log.push_back("open"); };
        ws->onMessage = [this](Bytes d, bool text) {
            log.push_back(std::string(text ? "text " : "bin ") + std::string(d.begin(), d.end()));
        };
        ws->onError = [this](std::string) { log.push_back("error"); };
        ws->onClose = [this](std::string reason) { log.push_back("close " + reason); };
    }
    // Limited by rounds, so an event that stays away fails the test and does not hang it. done is
    // asked once more at the end, so that the last Poll counts too.
    bool PollUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2000000; ++i) {
            if (done()) return true;
            ws->Poll();
            std::this_thread::yield();
        }
        return done();
    }
    bool Has(const std::string& what) const { return std::find(log.begin(), log.end(), what) != log.end(); }
    std::unique_ptr<WebSocket> ws;
    std::vector<std::string> log;
};

Bytes B(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

TEST(WebSocketTest, ExchangesBinaryAndTextThenClosesInOrder) {
    Echo echo;
    Client c(echo.server.Url() + "/hub", {.subprotocols = {"binary"}});
    EXPECT_EQ(c.ws->ReadyState(), WebSocketState::Connecting);
    EXPECT_THROW(c.ws->SendAsync(B("early")), Engine::StateError);
    c.ws->ConnectAsync();
    ASSERT_TRUE(c.PollUntil([&] { return c.Has("open"); }));
    EXPECT_EQ(c.ws->ReadyState(), WebSocketState::Open);
    EXPECT_EQ(c.ws->Subprotocol(), "binary");
    // The server numbers its connections from 1.
    EXPECT_EQ(echo.server.RequestedSubprotocol(1), "binary");
    c.ws->SendAsync(B("abc"));
    c.ws->SendAsync(B("hello"), true);
    // Above 65,535 bytes, so the length does not fit the 16-bit field of a single frame.
    c.ws->SendAsync(Bytes(300000, 'x'));
    // Four lines: the open and three echoes. The close below adds the fifth.
    ASSERT_TRUE(c.PollUntil([&] { return c.log.size() == 4; }));
    EXPECT_EQ(c.log[1], "bin abc");
    EXPECT_EQ(c.log[2], "text hello");
    c.ws->CloseAsync("bye");
    // Closing at once; over loopback the server's answer may already have closed it.
    const WebSocketState closing = c.ws->ReadyState();
    EXPECT_TRUE(closing == WebSocketState::Closing || closing == WebSocketState::Closed);
    ASSERT_TRUE(c.PollUntil([&] { return c.log.size() == 5; }));
    EXPECT_EQ(c.log.back(), "close bye");
    EXPECT_EQ(c.ws->ReadyState(), WebSocketState::Closed);
}

TEST(WebSocketTest, ServerCloseAndResetAndRefusal) {
    Echo echo;
    Client a(echo.server.Url());
    a.ws->ConnectAsync();
    ASSERT_TRUE(a.PollUntil([&] { return a.Has("open"); }));
    echo.server.Close(1, "later");
    ASSERT_TRUE(a.PollUntil([&] { return a.Has("close later"); }));
    EXPECT_FALSE(a.Has("error"));

    Client b(echo.server.Url());
    b.ws->ConnectAsync();
    ASSERT_TRUE(b.PollUntil([&] { return b.Has("open"); }));
    // Numbers go on across clients, so b is connection 2.
    echo.server.Drop(2);
    // A dropped link must add two lines after "open", with the error first.
    ASSERT_TRUE(b.PollUntil([&] { return b.log.size() == 3; }));
    EXPECT_EQ(b.log[1], "error");

    // The inner server lives just long enough to be given a port; once it is gone nothing listens
    // there and the connect must fail.
    std::uint16_t nobody;
    {
        Echo gone;
        nobody = gone.server.Port();
    }
    Client c("ws://127.0.0.1:" + std::to_string(nobody));
    c.ws->ConnectAsync();
    ASSERT_TRUE(c.PollUntil([&] { return c.log.size() == 2; }));
    EXPECT_EQ(c.log[0], "error");

    // A client destroyed from its own handler raises nothing after.
    Client d(echo.server.Url());
    // Destroys the socket while its own handler runs, so Poll may not touch it afterwards. The log
    // line comes before the reset, which may destroy this handler and its captures as well.
    d.ws->onOpen = [&] {
        d.log.push_back("open");
        d.ws.reset();
    };
    d.ws->ConnectAsync();
    for (int i = 0; i < 2000000 && d.ws; ++i) {
        d.ws->Poll();
        std::this_thread::yield();
    }
    EXPECT_EQ(d.log, std::vector<std::string>{"open"});

    EXPECT_THROW(WebSocket("http://127.0.0.1/"), Engine::ArgumentError);
}

// A close called while the handshake's answer is on its way is started once: the end of the
// handshake and the close call would otherwise both start one.
TEST(WebSocketTest, ACloseMeetingTheHandshakesEndIsSentOnce) {
    Echo echo;
    // Which side gets there first depends on timing, hence many rounds.
    for (int i = 0; i < 40; ++i) {
        Client c(echo.server.Url());
        // Read before connecting, so the wait cannot miss the increase. That wait does not poll,
        // which lets CloseAsync come before the client has handled the server's answer.
        const int before = echo.opened.load();
        c.ws->ConnectAsync();
        while (echo.opened.load() == before) std::this_thread::yield();
        c.ws->CloseAsync("quick");
        ASSERT_TRUE(c.PollUntil([&] { return c.Has("close quick"); })) << "connection " << i;
        EXPECT_EQ(std::count(c.log.begin(), c.log.end(), "close quick"), 1);
        EXPECT_FALSE(c.Has("error"));
    }
}

TEST(WebSocketTest, SecureLinksCheckTheCertificate) {
    const auto dir = std::filesystem::temp_directory_path() / ("kalvet_ws_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Engine::Testing::TestAuthority authority(dir);
    {
        Echo echo(authority.ServerCertificate(), authority.ServerKey());
        Client ok(echo.server.Url(), {.extraAuthority = authority.AuthorityPem()});
        ok.ws->ConnectAsync();
        // Waits for either outcome, so a failed handshake shows at once and not after all the
        // rounds.
        ASSERT_TRUE(ok.PollUntil([&] { return ok.Has("open") || ok.Has("error"); }));
        ASSERT_TRUE(ok.Has("open"));
        ok.ws->SendAsync(B("tls"));
        ASSERT_TRUE(ok.PollUntil([&] { return ok.Has("bin tls"); }));

        // The same server without the extra authority: its certificate must now be refused.
        Client untrusted(echo.server.Url());
        untrusted.ws->ConnectAsync();
        ASSERT_TRUE(untrusted.PollUntil([&] { return untrusted.log.size() == 2; }));
        EXPECT_EQ(untrusted.log[0], "error");
    }
    {
        Echo rogue(authority.RogueCertificate(), authority.RogueKey());
        // Given the same authority as the successful client, so it is the server's certificate
        // that has to make the difference.
        Client c(rogue.server.Url(), {.extraAuthority = authority.AuthorityPem()});
        c.ws->ConnectAsync();
        ASSERT_TRUE(c.PollUntil([&] { return c.log.size() == 2; }));
        EXPECT_EQ(c.log[0], "error");
    }
    std::filesystem::remove_all(dir);
}

} // namespace
