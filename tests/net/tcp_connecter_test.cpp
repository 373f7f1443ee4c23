#include "net_fixture.h"

#include "engine/base/error.h"

namespace NetTest {
namespace {

class Connecter : public NetTest {
protected:
    /// A connection to peer, with its events counted, connected and collecting.
    Engine::Ref<TcpConnecter> Connect(RawPeer& peer) {
        auto c = NetworkHelper::Instance()->GetConnect("127.0.0.1", peer.Port());
        c->AddConnectOkCallback([this] { ++ok; });
        c->AddConnectFailCallback([this] { ++fail; });
        c->AddConnectCloseCallback([this] { ++closed; });
        return c;
    }
    /// Waits for the OK event and for the peer's side of the new link.
    void Up(RawPeer& peer, int links) {
        const int before = ok;
        ASSERT_TRUE(FramesUntil([&] { return ok > before && peer.Accepted() == links; }));
    }
    int ok = 0, fail = 0, closed = 0;
};

TEST_F(Connecter, FramesMatchHandWrittenBytesBothWays) {
    RawPeer peer;
    auto c = Connect(peer);
    // Sent before the link is up: both go in the first batch, numbered 1 and 2.
    c->SendMessage(0x0D00, {1, 2, 3});
    c->SendMessage(static_cast<std::int16_t>(0x8000), {});
    EXPECT_EQ(c->SendedClientID(), 2);
    EXPECT_EQ(c->AwaitMessageID(), 0x0D00);
    c->BeginConnect();
    Up(peer, 1);
    const Engine::Bytes expected = B({0, 0, 0, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x0D, 0x00, 1, 2, 3, //
                                      0, 0, 0, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0x80, 0x00});
    ASSERT_TRUE(FramesUntil([&] { return peer.Received().size() >= expected.size(); }));
    EXPECT_EQ(peer.Received(), expected);
    EXPECT_EQ(c->SentMessages().size(), 2u);

    // The server's side: data 1, 2, a repeated 2, 3, then an acknowledgement of client number 1
    // with two extra bytes, split mid-frame across two writes.
    const Engine::Bytes server = Concat({
        B({0, 0, 0, 0x11, 0, 0, 0, 0, 1, 0, 0, 0, 9, 0x12, 0x34, 'h', 'i'}),
        B({0, 0, 0, 0x10, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0x80, 0x01, 'x'}),
        B({0, 0, 0, 0x10, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0x80, 0x01, 'y'}), // tag 2 from a server is data
        B({0, 0, 0, 0x0F, 7, 0, 0, 0, 3, 0, 0, 0, 0, 0x00, 0x05}),      // so is any other tag
        B({0, 0, 0, 0x0F, 1, 0, 0, 0, 99, 0, 0, 0, 1, 0xAA, 0xBB}),
    });
    peer.Send(Engine::Bytes(server.begin(), server.begin() + 20));
    peer.Send(Engine::Bytes(server.begin() + 20, server.end()));
    ASSERT_TRUE(FramesUntil([&] { return c->ServerReallyClientID() == 1; }));
    EXPECT_EQ(delivered, (std::vector<Delivered>{{0x1234, B({'h', 'i'})}, {-32767, B({'x'})}, {5, {}}}));
    EXPECT_EQ(c->ServerID(), 3);
    ASSERT_EQ(c->SentMessages().size(), 1u);
    EXPECT_EQ(c->SentMessages().front().Tag.ClientID, 2);

    // The client acknowledges what it has accepted after each step that accepted anything: the
    // last acknowledgement names server number 3.
    const Engine::Bytes ack = B({0, 0, 0, 0x0D, 1, 0, 0, 0, 3, 0, 0, 0, 0});
    ASSERT_TRUE(FramesUntil([&] {
        const Engine::Bytes r = peer.Received();
        return r.size() >= expected.size() + ack.size() && Engine::Bytes(r.end() - 13, r.end()) == ack;
    }));
    const Engine::Bytes all = peer.Received();
    const Engine::Bytes acks(all.begin() + static_cast<std::ptrdiff_t>(expected.size()), all.end());
    EXPECT_EQ(acks.size() % 13, 0u);
    EXPECT_LE(acks.size(), 3 * 13u);
    EXPECT_EQ(c->ReplyRecivedServerID(), 3);

    // After 7, a frame numbered 1 is delivered and leaves ServerID; 5 is a repeat.
    delivered.clear();
    peer.Send(Concat({B({0, 0, 0, 0x0F, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 7}),
                      B({0, 0, 0, 0x0F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}),
                      B({0, 0, 0, 0x0F, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 5})}));
    ASSERT_TRUE(FramesUntil([&] { return delivered.size() >= 2; }));
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(delivered, (std::vector<Delivered>{{7, {}}, {1, {}}}));
    EXPECT_EQ(c->ServerID(), 7);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(fail + closed, 0);
}

TEST_F(Connecter, AcknowledgementsDropTheResendQueueUpToTheirNumber) {
    RawPeer peer;
    auto c = Connect(peer);
    c->BeginConnect();
    Up(peer, 1);
    for (int i = 0; i < 6; ++i) c->SendMessage(1, {});
    ASSERT_TRUE(FramesUntil([&] { return c->SentMessages().size() == 6; }));
    peer.Send(B({0, 0, 0, 0x0D, 1, 0, 0, 0, 0, 0, 0, 0, 2}));
    ASSERT_TRUE(FramesUntil([&] { return c->SentMessages().size() == 4; }));
    peer.Send(B({0, 0, 0, 0x0D, 1, 0, 0, 0, 0, 0, 0, 0, 5}));
    ASSERT_TRUE(FramesUntil([&] { return c->SentMessages().size() == 1; }));
    EXPECT_EQ(c->SentMessages().front().Tag.ClientID, 6);
    EXPECT_EQ(c->ServerReallyClientID(), 5);
}

TEST_F(Connecter, ReconnectHoldsMessagesUntilReleasedAndKeepsTheirNumbers) {
    RawPeer peer;
    auto c = Connect(peer);
    c->BeginConnect();
    Up(peer, 1);
    c->SendMessage(1, {'a'});
    ASSERT_TRUE(FramesUntil([&] { return peer.Received().size() == 16; }));
    peer.Close();
    ASSERT_TRUE(FramesUntil([&] { return closed == 1; }));
    c->SendMessage(2, {'b'});          // waits: the link is down
    c->SendReconnectMessage(9, {'z'}); // dropped by the reconnect
    for (int i = 0; i < 3; ++i) Frame();

    c->Reconnect();
    EXPECT_TRUE(c->Reconnecting());
    EXPECT_TRUE(c->WaitingMessages().empty());
    ASSERT_EQ(c->SentMessages().size(), 2u);
    EXPECT_LT(c->SendTimeout(), 1.0f); // measured from the reconnect
    c->SendMessage(3, {'c'});          // held as well
    Up(peer, 2);
    c->SendReconnectMessage(0x0D06, {'r'});
    const Engine::Bytes request = B({0, 0, 0, 0x10, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0x0D, 0x06, 'r'});
    ASSERT_TRUE(FramesUntil([&] { return peer.Received().size() >= request.size(); }));
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(peer.Received(), request) << "only the reconnect frame goes out before the release";

    c->SendCacheMessageWhenReconnectSuccess();
    c->SendMessage(4, {'d'});
    Engine::Bytes all = request;
    for (int n = 1; n <= 4; ++n)
        all = Concat({all, B({0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, n, 0, n, 'a' + n - 1})});
    ASSERT_TRUE(FramesUntil([&] { return peer.Received().size() >= all.size(); }));
    EXPECT_EQ(peer.Received(), all);
    EXPECT_EQ(c->SentMessages().size(), 4u);
    EXPECT_EQ(ok, 2);
    EXPECT_EQ(fail, 0);
}

TEST_F(Connecter, BuffersBelongToTheAttemptAndAnIdleRingStaysUnmapped) {
    RawPeer peer;
    auto c = Connect(peer);
    c->BeginConnect();
    Up(peer, 1);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(c->HoldsAttempt());
    EXPECT_FALSE(c->RingAllocated()) << "an idle connection does not touch its ring";
    peer.Send(B({0, 0, 0, 0x0F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
    ASSERT_TRUE(FramesUntil([&] { return !delivered.empty(); }));
    EXPECT_TRUE(c->RingAllocated());
    c->Close();
    EXPECT_FALSE(c->HoldsAttempt()) << "a closed connection holds none of its buffers";
    EXPECT_EQ(c->State(), TcpConnecter::ConnectState::None);
    EXPECT_EQ(c->ServerID(), 1) << "counters stay";
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(closed + fail, 0) << "Close fires nothing, and nothing of the old socket arrives";
}

TEST_F(Connecter, ServerBytesThatAreNoFramesBreakTheLinkWithoutStalling) {
    struct Case {
        const char* what;
        Engine::Bytes bytes;
    };
    const Case cases[] = {
        {"length below the head", B({0, 0, 0, 5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0})},
        {"negative length", B({0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0, 1, 0, 0, 0, 0})},
        {"longer than the ring", B({0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 1, 0, 0, 0, 0})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RawPeer peer;
        closed = 0;
        auto c = Connect(peer);
        c->BeginConnect();
        Up(peer, 1);
        peer.Send(k.bytes);
        ASSERT_TRUE(FramesUntil([&] { return closed == 1; }));
        for (int i = 0; i < 5; ++i) Frame();
        EXPECT_EQ(closed, 1);
        EXPECT_TRUE(delivered.empty());
        c->Close();
    }

    // A data frame of 14 bytes is an error out of the step; the frame after it is read normally.
    RawPeer peer;
    auto c = Connect(peer);
    c->BeginConnect();
    Up(peer, 1);
    peer.Send(Concat({B({0, 0, 0, 0x0E, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}),
                      B({0, 0, 0, 0x0F, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2})}));
    bool raised = false;
    for (int i = 0; i < 200000 && !(raised && !delivered.empty()); ++i) {
        Engine::FrameLoop::Step();
        try {
            NetworkHelper::Instance()->Update();
        } catch (const Engine::Error& e) {
            EXPECT_STREQ(e.what(), "Exception: Peek Message Data Length is Error : -1");
            raised = true;
        }
        MessageProcesser::Instance()->Update();
    }
    ASSERT_TRUE(raised);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered.front().id, 2);
}

TEST_F(Connecter, FailuresAndTheNetworkBreakSwitch) {
    // Nothing listens: the fail event, in a later step.
    std::uint16_t port;
    {
        RawPeer gone;
        port = gone.Port();
    }
    auto c = NetworkHelper::Instance()->GetConnect("127.0.0.1", port);
    c->AddConnectFailCallback([this] { ++fail; });
    c->AddConnectCloseCallback([this] { ++closed; });
    c->BeginConnect();
    EXPECT_EQ(fail, 0);
    ASSERT_TRUE(FramesUntil([&] { return fail == 1; }));
    EXPECT_EQ(c->State(), TcpConnecter::ConnectState::DisConnection);

    // A name without an address raises to the caller and fires nothing.
    auto unknown = NetworkHelper::Instance()->GetConnect("no-such-host.invalid", 1);
    unknown->AddConnectFailCallback([this] { ++fail; });
    EXPECT_THROW(unknown->BeginConnect(), Engine::Error);
    EXPECT_EQ(fail, 1);

    // The switch: no socket, the fail callbacks before BeginConnect returns.
    bool broken = true;
    HostLinks::breakNetWork = [&] { return broken; };
    RawPeer peer;
    auto d = Connect(peer);
    fail = 0;
    d->BeginConnect();
    EXPECT_EQ(fail, 1);
    EXPECT_FALSE(d->HoldsAttempt());

    // Set while linked: bytes wait in the ring and are cut once it is cleared; nothing is sent.
    broken = false;
    d->BeginConnect();
    Up(peer, 1);
    broken = true;
    d->SendMessage(1, {});
    peer.Send(B({0, 0, 0, 0x0F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
    ASSERT_TRUE(FramesUntil([&] { return d->RingAllocated(); }));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(d->WaitingMessages().size(), 1u);
    broken = false;
    ASSERT_TRUE(FramesUntil([&] { return !delivered.empty() && peer.Received().size() >= 15; }));
}

} // namespace
} // namespace NetTest
