/*
 * Runs the TCP channel against a raw peer on the loopback address and compares bytes on the wire,
 * delivered bodies and raised events. Frames are stepped by hand: received bytes are cut into
 * packets and queued, and MsgUpdate hands the bodies to the ZWMsgM handler. In these tests event
 * 40 follows a made link, 41 a lost one and 43 a failed connect. The byte array test at the end
 * needs no channel and checks buffer growth and indexes.
 */
#include "net/net_fixture.h"

#include "engine/scene/scene_object.h"
#include "hub/channel/zw_byte_array.h"
#include "hub/channel/zw_msg.h"
#include "hub/channel/zw_net_channel.h"

#include <gtest/gtest.h>

namespace {

using Engine::Bytes;
using Yarlo::ZWMsgBase;
using Yarlo::ZWMsgM;
using Yarlo::ZWNetChannel;

Bytes Body(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    // Depends only on n and seed, so calling it again gives the bytes to compare with; sums over
    // 255 wrap in the cast.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i / 7) * seed + i % 5);
    return b;
}

// What the server sends: always scrambled.
Bytes ServerPacket(const Bytes& body) {
    return ZWMsgBase::PackPackage(ZWMsgM::BuildPayload(body, true));
}

// Gives each test a fresh scene and channel, and records events and bodies in the order they
// arrive.
class HubChannel : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        Engine::Time::UseSteppedClock(0);
        Engine::SceneManager::CreateScene("Test");
        ZWNetChannel::Init();
        channel = ZWNetChannel::inst();
        channel->SetEventReceiver([this](std::int32_t e, std::string reason) {
            // Recorded before onEvent runs, so an event raised from inside the handler is listed
            // after the one that caused it.
            events.push_back(e);
            if (onEvent) onEvent(e);
        });
        ZWMsgM::AddMsgFn([this](Bytes body) { bodies.push_back(std::move(body)); });
    }
    void TearDown() override {
        // The test's locals are already gone when TearDown runs. Both handlers are cleared before
        // the channel is destroyed, so that nothing raised during the teardown calls into them.
        ZWMsgM::AddMsgFn({});
        onEvent = nullptr;
        if (auto o = channel->sceneObject()) Engine::SceneObject::DestroyImmediate(o);
        Engine::FrameLoop::Shutdown();
        Engine::Log::SetTerminal(true);
    }
    // The limit counts frames, not time. The yield gives other threads a chance to move the
    // sockets on, and the last check covers the state after the final step.
    bool FramesUntil(const std::function<bool()>& done, int limit = 200000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Engine::FrameLoop::Step();
            std::this_thread::yield();
        }
        return done();
    }
    int Count(int e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }

    Engine::Ref<ZWNetChannel> channel;
    std::vector<int> events;
    std::vector<Bytes> bodies;
    std::function<void(int)> onEvent;
};

TEST_F(HubChannel, ExchangesPlainCompressedAndScrambledBodies) {
    NetTest::RawPeer peer;
    channel->SendMsg(Body(3, 1)); // no link yet: dropped
    channel->Connect("127.0.0.1", peer.Port());
    EXPECT_TRUE(channel->isConnecting());
    channel->SendMsg(Body(3, 1)); // connecting: dropped
    // The channel's event and the peer's accept come independently, so both are awaited.
    ASSERT_TRUE(FramesUntil([&] { return Count(40) == 1 && peer.Accepted() == 1; }));
    EXPECT_FALSE(channel->isConnecting());
    EXPECT_TRUE(channel->IsConnected());

    // 5 and 1023 bytes go out raw, 5000 and 70000 compressed, with a plain and a scrambled one of
    // each kind.
    const std::vector<std::pair<Bytes, bool>> sent = {
        {Body(5, 3), false}, {Body(1023, 4), true}, {Body(5000, 5), false}, {Body(70000, 6), true}};
    Bytes expected;
    for (const auto& [body, scramble] : sent) {
        channel->SendMsg(body, scramble);
        const Bytes packet = ZWMsgBase::PackPackage(ZWMsgM::BuildPayload(body, scramble));
        expected.insert(expected.end(), packet.begin(), packet.end());
    }
    // With >= any surplus bytes, such as one of the dropped messages, show up in the comparison
    // below and not as a timeout.
    ASSERT_TRUE(FramesUntil([&] { return peer.Received().size() >= expected.size(); }));
    EXPECT_EQ(peer.Received(), expected); // in order, one send in flight at a time

    // The empty body still has a flag byte as payload, so unlike a packet without payload it is
    // delivered.
    std::vector<Bytes> back = {Body(0, 1), Body(9, 2), Body(2000, 3), Body(200000, 4)};
    Bytes stream;
    for (const auto& b : back) {
        const Bytes p = ServerPacket(b);
        stream.insert(stream.end(), p.begin(), p.end());
    }
    peer.Send(stream);
    ASSERT_TRUE(FramesUntil([&] { return bodies.size() == back.size(); }));
    EXPECT_EQ(bodies, back);
}

TEST_F(HubChannel, CutsSplitPacketsAndDrainsTenAFrame) {
    const Bytes a = ServerPacket(Body(300, 1)), b = ServerPacket(Body(2, 2));
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    // One packet over three receives, then two in one.
    channel->InjectReceived({a.data(), 4});
    channel->InjectReceived({a.data() + 4, 100});
    EXPECT_EQ(channel->PendingMessages(), 0u);
    channel->InjectReceived({a.data() + 104, a.size() - 104});
    EXPECT_EQ(channel->PendingMessages(), 1u);
    channel->InjectReceived(both);
    EXPECT_EQ(channel->PendingMessages(), 3u);

    // A packet of no payload waits for one more byte behind it.
    const Bytes empty = ZWMsgBase::PackPackage({});
    channel->InjectReceived(empty);
    EXPECT_EQ(channel->PendingMessages(), 3u);
    for (int i = 0; i < 21; ++i) {
        channel->InjectReceived(ServerPacket(Body(8, static_cast<std::uint8_t>(i))));
        // The next packet's first byte frees the waiting empty one, so both are counted: 3 + 2 =
        // 5.
        if (i == 0) EXPECT_EQ(channel->PendingMessages(), 5u);
    }
    std::vector<std::size_t> perFrame;
    bodies.clear();
    while (channel->PendingMessages() > 0) {
        ZWMsgM::AddMsgFn([&](Bytes body) { bodies.push_back(std::move(body)); });
        const std::size_t before = bodies.size();
        channel->MsgUpdate();
        perFrame.push_back(bodies.size() - before);
    }
    // Ten a frame are taken; the empty payload among the first ten is logged and dropped.
    EXPECT_EQ(perFrame, (std::vector<std::size_t>{9, 10, 5}));
    EXPECT_EQ(bodies.size(), 24u);
}

TEST_F(HubChannel, ResetsAndReconnectFromAHandler) {
    NetTest::RawPeer peer;
    int reconnects = 0;
    onEvent = [&](int e) {
        // Connecting from inside the scripts' handler must neither deadlock nor lose events.
        if (e == 41 && reconnects++ == 0) channel->Connect("127.0.0.1", peer.Port());
        if (e == 40) channel->SendMsg(Body(4, 9));
    };
    channel->Connect("127.0.0.1", peer.Port());
    // One packet of Body(4, 9) is 10 header bytes, 1 flag and 4 body bytes: 15.
    ASSERT_TRUE(FramesUntil([&] { return Count(40) == 1 && peer.Received().size() == 15; }));
    peer.Close(); // reset by the server
    ASSERT_TRUE(
        FramesUntil([&] { return Count(40) == 2 && peer.Accepted() == 2 && peer.Received().size() == 15; }));
    EXPECT_EQ(Count(41), 1);
    EXPECT_TRUE(channel->IsConnected());

    // A declared length over the limit ends the link with one 41.
    peer.Send(Bytes{0x5A, 0x4D, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0});
    ASSERT_TRUE(FramesUntil([&] { return Count(41) == 2; }));
    EXPECT_FALSE(channel->IsConnected());

    // Nothing listens: 43.
    std::uint16_t closedPort;
    {
        Engine::TcpListener l;
        // Port 0 lets the system choose a free port. The listener is gone at the end of the block,
        // so the connect below finds nobody there.
        l.Listen(Engine::IpAddress::Loopback(Engine::AddressFamily::IPv4), 0);
        closedPort = l.Port();
    }
    channel->Connect("127.0.0.1", closedPort);
    ASSERT_TRUE(FramesUntil([&] { return Count(43) == 1; }));
    EXPECT_FALSE(channel->isConnecting());
    channel->Close("test");
    EXPECT_FALSE(channel->IsConnected());
}

TEST(HubByteArray, GrowsCompactsAndChecksItsIndexes) {
    Yarlo::ZWByteArray b(1024);
    const Bytes thousand = Body(1000, 3);
    Bytes out;
    b.Write(thousand, 0, 1000);
    EXPECT_EQ(b.Read(out, 0, 500), 500);
    EXPECT_EQ(b.readIdx(), 500);
    // 1000 + 100 would pass 1024, but the 500 unread bytes and the new 100 fit once moved, so the
    // capacity stays.
    b.Write(Body(100, 4), 0, 100); // moves the 500 unread bytes to the start
    EXPECT_EQ(b.capacity(), 1024);
    EXPECT_EQ(b.Read(out, 0, 600), 600);
    Bytes want(thousand.begin() + 500, thousand.end());
    const Bytes hundred = Body(100, 4);
    want.insert(want.end(), hundred.begin(), hundred.end());
    EXPECT_EQ(out, want);

    Yarlo::ZWByteArray c(1024);
    c.Write(thousand, 0, 1000);
    c.Read(out, 0, 995);
    EXPECT_EQ(c.readIdx(), 0); // five left, moved to the start
    // 5 + 1020 = 1025 is one more than fits even after moving, so the capacity doubles.
    c.Write(Body(1020, 1), 0, 1020);
    EXPECT_EQ(c.capacity(), 2048);
    c.ReSize(3);
    EXPECT_EQ(c.capacity(), 2048);

    Yarlo::ZWByteArray d(Bytes{0x34});
    // One byte is too short for an Int16: the result is 0 and the byte stays unread.
    EXPECT_EQ(d.ReadInt16(), 0);
    EXPECT_EQ(d.length(), 1);
    Yarlo::ZWByteArray e(Bytes{0x34, 0x12});
    EXPECT_EQ(e.ReadInt16(), 0x1234);

    Yarlo::ZWByteArray f(16);
    f.writeIdx(100); // scripts may set anything; nothing reads past the array
    EXPECT_THROW(f.Read(out, 0, 4), Engine::OutOfRangeError);
    // 990 + 20 reaches past the 1000 bytes of the source.
    EXPECT_THROW(f.Write(thousand, 990, 20), Engine::OutOfRangeError);
}

} // namespace
