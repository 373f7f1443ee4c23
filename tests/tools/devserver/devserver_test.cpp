// The development server as the demo's clients meet it: the content tree over HTTP with ranges
// and nothing outside it, the hub's version reply, the collector, and the game protocol of
// demo.proto over the game connection's frames.
#include "devserver/dev_server.h"

#include "demo.pb.h"
#include "engine/base/file.h"
#include "engine/io/cipher.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using DevServer::DemoGame;

// A blocking loopback connection for the test's own requests.
class Client {
public:
    // A constructor can't use the ASSERT macros, which return from the function, so a refused
    // connection is recorded as a failure and the test runs on with a socket whose sends and reads
    // fail.
    explicit Client(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            ADD_FAILURE() << "no connection";
    }
    ~Client() { ::close(fd_); }
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // link into an error instead of a signal that would end the test process. On an error the rest
    // is dropped silently, and the caller notices by the answer that doesn't come.
    void Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    /// Exactly n bytes; fewer when the server closes first.
    std::string Read(std::size_t n) {
        std::string out(n, '\0');
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::recv(fd_, out.data() + got, n - got, 0);
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        // Cuts off the zero bytes that nothing was received into, so that the size tells the
        // caller whether the link closed early.
        out.resize(got);
        return out;
    }
    // Returns only when the server closes the link or an error occurs, which is why Http asks for
    // "Connection: close".
    std::string ReadAll() {
        std::string out;
        char buffer[4096];
        ssize_t r;
        while ((r = ::recv(fd_, buffer, sizeof buffer, 0)) > 0)
            out.append(buffer, static_cast<std::size_t>(r));
        return out;
    }

private:
    int fd_ = -1;
};

struct Answer {
    int status = 0;
    std::string body;
};

// Makes one request on a connection of its own. Text in extra must be whole header lines, each
// ending in \r\n, because Content-Length is appended straight after it.
Answer Http(int port, const std::string& method, const std::string& target, const std::string& extra = "",
            const std::string& body = "") {
    Client c(port);
    c.Send(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string all = c.ReadAll();
    Answer a;
    // In "HTTP/1.1 206 ..." the status digits are at positions 9 to 11. A reply too short to hold
    // them leaves the status at 0, which matches no expected value.
    if (all.size() > 12) a.status = std::stoi(all.substr(9, 3));
    if (auto at = all.find("\r\n\r\n"); at != std::string::npos) a.body = all.substr(at + 4);
    return a;
}

// "http://127.0.0.1:PORT/..." -> PORT
int PortOf(const std::string& url) {
    return std::stoi(url.substr(url.rfind(':') + 1));
}

class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run side by side out of each other's
        // trees; a leftover tree of the same name is removed first.
        root = fs::temp_directory_path() / ("devserver_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "content/Trunk/Android/1.0.0/AssetBundle");
        fs::create_directories(root / "hub");
        // This file lies beside the content directory, so the requests that climb out with ".."
        // aim at something that exists, and their 404 isn't merely due to a missing file.
        Engine::WriteFileAtomically(root / "secret.txt", "outside");
        Engine::WriteFileAtomically(root / "content/Trunk/Android/1.0.0/AssetBundle/1.zip", "0123456789");
        server = std::make_unique<DevServer::DevServer>(DevServer::DevServer::Options{
            .content = root / "content", .hubScripts = root / "hub", .tokenKey = key});
        http = PortOf(server->Addresses()["content"].AsString());
    }
    void TearDown() override {
        // The server is stopped before the tree it serves is deleted.
        server.reset();
        fs::remove_all(root);
    }

    fs::path root;
    // The game test signs its tokens with this same key; it must match the one given to the
    // server.
    std::string key = "development key";
    std::unique_ptr<DevServer::DevServer> server;
    int http = 0;
};

TEST_F(DevServerTest, ServesThePublishedTreeWithRangesAndNothingOutsideIt) {
    const std::string zip = "/content/Trunk/Android/1.0.0/AssetBundle/1.zip";
    // Ranges include both ends, so 2-5 of the ten bytes is "2345", and -3 means the last three. A
    // range from 10 starts just past the final byte, 9, and gets 416.
    struct Case {
        std::string target, range;
        int status;
        std::string body;
    } cases[] = {
        {zip, "", 200, "0123456789"},
        {zip, "bytes=2-5", 206, "2345"},
        {zip, "bytes=7-", 206, "789"},
        {zip, "bytes=-3", 206, "789"},
        {zip, "bytes=10-", 416, ""},
        {zip, "bytes=x-y", 200, "0123456789"}, // no range that can be read: the whole file
        {"/content/Trunk/Android/1.0.0/AssetBundle/2.zip", "", 404, "no such file"},
        {"/content/../secret.txt", "", 404, "no such file"},
        {"/content/%2e%2e/secret.txt", "", 404, "no such file"},
        {"/content/Trunk//Android/1.0.0/AssetBundle/1.zip", "", 404, "no such file"},
        {"/content/Trunk", "", 404, "no such file"},
    };
    for (const auto& c : cases) {
        const Answer a = Http(http, "GET", c.target, c.range.empty() ? "" : "Range: " + c.range + "\r\n");
        EXPECT_EQ(a.status, c.status) << c.target << " " << c.range;
        EXPECT_EQ(a.body, c.body) << c.target << " " << c.range;
    }
    // A file published while the server runs is served.
    Engine::WriteFileAtomically(root / "content/Trunk/Android/1.0.0/VersionFile.txt", "1.0.1_0_0");
    EXPECT_EQ(Http(http, "GET", "/content/Trunk/Android/1.0.0/VersionFile.txt").body, "1.0.1_0_0");
    // Counts requests by path prefix, whatever their outcome: six for 1.zip and the one for the
    // absent 2.zip. The path with the doubled slash doesn't match the prefix. A new case under
    // this directory changes the number.
    EXPECT_EQ(server->RequestCount("/content/Trunk/Android/1.0.0/AssetBundle/"), 7u) << "the zips asked for";
}

TEST_F(DevServerTest, TheHubsVersionReplyNamesItsBundleAndTheCollectorCounts) {
    auto reply = Engine::Json::Parse(Http(http, "POST", "/version", "", R"({"version": "1.0.0"})").body);
    EXPECT_EQ(reply["codeVersion"].AsString(), "0") << "no bundle: the built-in scripts";
    EXPECT_EQ(reply["aaa_port"].AsString(),
              std::to_string(server->Addresses()["hubChannel"]["port"].AsInt()));

    // The bundle appears while the server is running, and the next version reply must already
    // describe it.
    Engine::WriteFileAtomically(root / "hub/zwjs.bundle", "scripts");
    reply = Engine::Json::Parse(Http(http, "POST", "/version").body);
    EXPECT_EQ(reply["codeMD5"].AsString(), Engine::Md5Hex(std::string_view("scripts")));
    EXPECT_NE(reply["codeVersion"].AsString(), "0");
    const std::string url = reply["codeUrls"].AsString();
    // Http takes a path and not a full address, so the part before "/hub/" is cut off.
    EXPECT_EQ(Http(http, "GET", url.substr(url.find("/hub/"))).body, "scripts");

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Http(http, "POST", "/collect/sync_data", "", "appid=a&data=x").status, 200);
    EXPECT_EQ(Http(http, "GET", "/collect/count").body, R"({"count":3})");
    // Still 3 after the query above: asking for the count isn't itself counted.
    EXPECT_EQ(server->CollectedEvents(), 3u);
}

// A token reads account:expiry:digest, and a refusal is an empty account. The expiry second itself
// is still valid: 2000 passes at 2000 and fails at 2001. Malformed tokens must also come back
// empty instead of throwing.
TEST(DemoTokens, OnlyAnUnexpiredTokenThatTheKeySignedNamesItsAccount) {
    const std::string good = DemoGame::SignToken("k", "ann", 2000);
    struct Case {
        std::string key, token;
        std::int64_t now;
        std::string account;
    } cases[] = {
        {"k", good, 1000, "ann"},
        {"k", good, 2000, "ann"},
        {"k", good, 2001, ""}, // expired
        {"other", good, 1000, ""},
        {"", good, 1000, ""},
        {"k", "bob" + good.substr(3), 1000, ""}, // another account under ann's digest
        {"k", good.substr(0, good.size() - 1) + "0", 1000, ""},
        {"k", "ann:20x0:" + good.substr(good.rfind(':') + 1), 1000, ""},
        {"k", "no colons", 1000, ""},
        {"k", "::", 1000, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DemoGame::CheckToken(c.key, c.token, c.now), c.account) << c.token;
}

// The game connection's frames: length, tag (0 data, 1 acknowledgement, 2 reconnect), the
// server's number, the client's number, then for data the message id and its payload.
std::string Frame(std::uint8_t tag, std::int32_t clientId, std::int16_t id, const std::string& payload) {
    std::string f;
    // Writes the lowest bytes of v, highest first: put(15, 4) gives 0, 0, 0, 15.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) f.push_back(static_cast<char>(v >> shift));
    };
    // The length covers the whole frame, itself included: 4 + 1 + 4 + 4 + 2 = 15 bytes before the
    // payload. An empty lobby request is therefore sent as 15.
    put(static_cast<std::uint32_t>(15 + payload.size()), 4);
    f.push_back(static_cast<char>(tag));
    put(0, 4);
    put(static_cast<std::uint32_t>(clientId), 4);
    put(static_cast<std::uint16_t>(id), 2);
    return f + payload;
}

struct Message {
    std::int32_t serverId = -1;
    std::int16_t id = 0;
    std::string payload;
};

// The next data frame (acknowledgements are skipped); serverId -1 when the link closed.
Message Next(Client& c) {
    for (;;) {
        // These 13 bytes are length, tag and both numbers, which the skipped acknowledgements
        // carry too. The message id is left for the second read, since it belongs to data frames.
        const std::string head = c.Read(13);
        if (head.size() < 13) return {};
        auto num = [&](std::size_t at) {
            // Each char goes through uint8_t first; where char is signed, a byte above 127 would
            // otherwise spread its sign over the higher bits.
            return static_cast<std::int32_t>(std::uint32_t(std::uint8_t(head[at])) << 24 |
                                             std::uint32_t(std::uint8_t(head[at + 1])) << 16 |
                                             std::uint32_t(std::uint8_t(head[at + 2])) << 8 |
                                             std::uint8_t(head[at + 3]));
        };
        // The rest is read before the tag is looked at, so that a skipped frame leaves the stream
        // at the start of the next one. A length of 15 leaves 2 bytes here, just the id.
        const std::string rest = c.Read(static_cast<std::size_t>(num(0)) - 13);
        if (head[4] != 0) continue;
        return {num(5), static_cast<std::int16_t>(std::uint8_t(rest[0]) << 8 | std::uint8_t(rest[1])),
                rest.substr(2)};
    }
}

// Plays one client's life in order: greeting, refused and accepted login, lobby, heartbeat, drop,
// then a reconnect on a second link and a new client on a third. The client numbers run from 1 to
// 5 on the first link and must stay consecutive when a step is added.
TEST_F(DevServerTest, TheGameServerGreetsLogsInListsTheLobbyEchoesDropsAndTakesTheReconnect) {
    const int port = server->Addresses()["game"]["port"].AsInt();
    // One hour ahead of the system clock, in seconds, so the token can't expire during the test.
    const auto expiry =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() +
        3600;
    const std::string token = DemoGame::SignToken(key, "ann", expiry);
    {
        Client c(port);
        Message m = Next(c);
        demo::Greeting greeting;
        ASSERT_EQ(m.id, DemoGame::GreetingId);
        EXPECT_EQ(m.serverId, 1);
        ASSERT_TRUE(greeting.ParseFromString(m.payload));
        EXPECT_EQ(greeting.server(), "kalvet-devserver");

        demo::LoginRequest login;
        login.set_account("ann");
        // Account and expiry are the same as in the good token, so only the signature can cause
        // the refusal.
        login.set_token(DemoGame::SignToken("not the key", "ann", expiry));
        c.Send(Frame(0, 1, DemoGame::LoginRequestId, login.SerializeAsString()));
        demo::LoginReply reply;
        m = Next(c);
        ASSERT_EQ(m.id, DemoGame::LoginReplyId);
        ASSERT_TRUE(reply.ParseFromString(m.payload));
        EXPECT_FALSE(reply.ok());
        EXPECT_EQ(reply.error(), "bad token");

        login.set_token(token);
        // The refused login leaves the link open; the second try goes over it as message 2.
        c.Send(Frame(0, 2, DemoGame::LoginRequestId, login.SerializeAsString()));
        m = Next(c);
        ASSERT_TRUE(reply.ParseFromString(m.payload));
        EXPECT_TRUE(reply.ok());
        EXPECT_EQ(reply.name(), "ann");

        c.Send(Frame(0, 3, DemoGame::LobbyRequestId, ""));
        m = Next(c);
        demo::LobbyReply lobby;
        ASSERT_EQ(m.id, DemoGame::LobbyReplyId);
        ASSERT_TRUE(lobby.ParseFromString(m.payload));
        EXPECT_EQ(lobby.rooms_size(), 40);

        demo::Heartbeat beat;
        beat.set_clientms(1234);
        c.Send(Frame(0, 4, DemoGame::HeartbeatId, beat.SerializeAsString()));
        m = Next(c);
        EXPECT_EQ(m.id, DemoGame::HeartbeatId);
        // The payload must return byte for byte, not just as an equal message.
        EXPECT_EQ(m.payload, beat.SerializeAsString());

        c.Send(Frame(0, 5, DemoGame::DropRequestId, ""));
        EXPECT_EQ(Next(c).serverId, -1) << "the link breaks";
    }
    Client again(port);
    demo::ReconnectRequest request;
    request.set_token(token);
    // Five data messages were received on the first link: greeting, two login replies, lobby and
    // heartbeat. The 5 in the frame below is the client's own last number, that of the drop
    // request.
    request.set_lastserverid(5);
    again.Send(Frame(2, 5, DemoGame::ReconnectId, request.SerializeAsString()));
    // Next skips frames whose tag isn't 0, so the answer to a reconnect has to arrive as a data
    // frame. Its number is 1 again on the new link.
    const Message m = Next(again);
    demo::ReconnectReply reply;
    EXPECT_EQ(m.serverId, 1);
    ASSERT_EQ(m.id, DemoGame::ReconnectId);
    ASSERT_TRUE(reply.ParseFromString(m.payload));
    EXPECT_TRUE(reply.ok());
    EXPECT_EQ(server->Addresses()["game"]["port"].AsInt(), port);

    // A player started again: a new link whose first message is number 1 is a new client, which
    // is greeted and answered.
    Client fresh(port);
    demo::LoginRequest login;
    login.set_account("ann");
    login.set_token(token);
    fresh.Send(Frame(0, 1, DemoGame::LoginRequestId, login.SerializeAsString()));
    // The login was sent before anything was read, yet the greeting must still come first. The
    // reconnected link is open at this point, so the two clients exist side by side.
    EXPECT_EQ(Next(fresh).id, DemoGame::GreetingId);
    const Message answer = Next(fresh);
    demo::LoginReply login_reply;
    ASSERT_EQ(answer.id, DemoGame::LoginReplyId);
    ASSERT_TRUE(login_reply.ParseFromString(answer.payload));
    EXPECT_TRUE(login_reply.ok());
}

} // namespace
