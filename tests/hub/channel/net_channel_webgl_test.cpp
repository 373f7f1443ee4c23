/*
 * Runs the WebSocket channel against a server inside the test that echoes bodies. Each WebSocket
 * message carries one payload, so there is no packet header and nothing to cut. SendMsg only
 * queues; Update sends up to ten messages a frame, and replies come back through the ZWMsgM
 * handler. Event 40 follows an opened link, 41 one ended by the server and 43 a failed connect,
 * while the channel's own Close raises none.
 */
#include "engine/base/log.h"
#include "engine/io/net/web_socket.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "hub/channel/zw_msg.h"
#include "hub/channel/zw_net_channel_webgl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using Engine::Bytes;
using Yarlo::ZWMsgM;
using Yarlo::ZWNetChannelWebgl;

Bytes Body(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i / 9) * seed + i % 3);
    return b;
}

// The hub server's side: keeps what arrives and answers each payload with the body scrambled
// back, as the real server scrambles everything it sends.
struct HubServer {
    HubServer()
        : server({.onOpen = [this](int c) { last = c; },
                  .onMessage =
                      [this](int c, Bytes payload, bool) {
                          std::lock_guard g(lock);
                          got.push_back(payload);
                          // ReadPayload unscrambles whatever it gets, so the echo matches only if
                          // the client sent its message scrambled.
                          if (echo) server.Send(c, ZWMsgM::BuildPayload(ZWMsgM::ReadPayload(payload), true));
                      },
                  .onClose = [](int) {}}) {}
    // Locks because the handlers fill got while the test is asking for its size.
    std::size_t Got() {
        std::lock_guard g(lock);
        return got.size();
    }
    // The connection opened most recently, which is the one the tests close, drop or write to.
    std::atomic<int> last{0};
    std::atomic<bool> echo{true};
    std::mutex lock;
    std::vector<Bytes> got;
    // Declared last, so it is built after the members its handlers use and destroyed before them.
    Engine::WebSocketServer server;
};

// Records events and bodies for each test and steps the frames that move them along.
class HubWebChannel : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        Engine::Time::UseSteppedClock(0);
        Engine::SceneManager::CreateScene("Test");
        ZWNetChannelWebgl::Init();
        channel = ZWNetChannelWebgl::inst();
        channel->SetEventReceiver([this](std::int32_t e, std::string) {
            events.push_back(e);
            if (onEvent) onEvent(e);
        });
        ZWMsgM::AddMsgFn([this](Bytes body) { bodies.push_back(std::move(body)); });
    }
    // By now the test's server and counters no longer exist, so the handlers are emptied before
    // the channel is destroyed.
    void TearDown() override {
        ZWMsgM::AddMsgFn({});
        onEvent = nullptr;
        if (auto o = channel->sceneObject()) Engine::SceneObject::DestroyImmediate(o);
        Engine::FrameLoop::Shutdown();
        Engine::Log::SetTerminal(true);
    }
    bool FramesUntil(const std::function<bool()>& done, int limit = 2000000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Engine::FrameLoop::Step();
            std::this_thread::yield();
        }
        return done();
    }
    int Count(int e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }

    Engine::Ref<ZWNetChannelWebgl> channel;
    std::vector<int> events;
    std::vector<Bytes> bodies;
    std::function<void(int)> onEvent;
};

TEST_F(HubWebChannel, ExchangesBodiesTenAFrame) {
    HubServer hub;
    channel->Connect("ws://127.0.0.1", hub.server.Port()); // the address and port form
    channel->SendMsg(Body(3, 1));                          // connecting: dropped
    ASSERT_TRUE(FramesUntil([&] { return Count(40) == 1; }));
    EXPECT_TRUE(channel->IsConnected());

    std::vector<Bytes> sent;
    for (int i = 0; i < 15; ++i) {
        // Five short bodies travel raw, ten of 3000 bytes compressed.
        sent.push_back(Body(i < 5 ? 7 : 3000, static_cast<std::uint8_t>(i)));
        channel->SendMsg(sent.back(), true); // the test server reads every payload as scrambled
    }
    // 15 and not 16: the message sent while connecting was not kept for later.
    EXPECT_EQ(channel->PendingSends(), 15u);
    // Called directly, without stepping the frame loop, so exactly one round of sending lies
    // between the two counts: 15 - 10 = 5.
    channel->Update();
    EXPECT_EQ(channel->PendingSends(), 5u);
    channel->Update();
    EXPECT_EQ(channel->PendingSends(), 0u);
    ASSERT_TRUE(FramesUntil([&] { return bodies.size() == 15; }));
    EXPECT_EQ(bodies, sent);

    // A text message is taken as its bytes, flag byte included.
    bodies.clear();
    hub.server.Send(hub.last, ZWMsgM::EncryptData({'a', 'b', 'c'}), true);
    ASSERT_TRUE(FramesUntil([&] { return bodies.size() == 1; }));
    // The 'a' stands in the flag's place and is not the compressed flag, so it is removed and the
    // rest is the body.
    EXPECT_EQ(bodies[0], (Bytes{'b', 'c'}));
}

TEST_F(HubWebChannel, ServerCloseResetAndReconnectFromAHandler) {
    HubServer hub;
    int reconnects = 0;
    onEvent = [&](int e) {
        // Only the first 41 reconnects. After the Drop below, the second must leave the channel
        // unconnected.
        if (e == 41 && reconnects++ == 0) channel->Connect(hub.server.Url());
        if (e == 40) channel->SendMsg(Body(5, 1));
    };
    channel->Connect(hub.server.Url());
    ASSERT_TRUE(FramesUntil([&] { return hub.Got() == 1; }));
    hub.server.Close(hub.last, "maintenance");
    // got is kept across connections, so the message sent on the second 40 brings it to 2.
    ASSERT_TRUE(FramesUntil([&] { return Count(40) == 2 && hub.Got() == 2; }));
    EXPECT_EQ(Count(41), 1);
    // A dropped connection raises the same 41 as the orderly close above.
    hub.server.Drop(hub.last);
    ASSERT_TRUE(FramesUntil([&] { return Count(41) == 2; }));
    EXPECT_FALSE(channel->IsConnected());

    // After Close the old socket's events are ignored, and nothing is raised.
    channel->Connect(hub.server.Url());
    ASSERT_TRUE(FramesUntil([&] { return Count(40) == 3; }));
    channel->Close("leave");
    EXPECT_FALSE(channel->IsConnected());
    // A closed socket is held until it has finished closing. Waiting for that gives a late event
    // the chance to appear before 41 is counted again.
    ASSERT_TRUE(FramesUntil([&] { return channel->ClosingSockets() == 0; }));
    EXPECT_EQ(Count(41), 2);

    std::uint16_t nobody;
    {
        // Made only to obtain a free port; it is destroyed at the end of the block, before the
        // connect.
        Engine::WebSocketServer gone({});
        nobody = gone.Port();
    }
    channel->Connect("ws://127.0.0.1:" + std::to_string(nobody));
    ASSERT_TRUE(FramesUntil([&] { return Count(43) == 1; }));
    EXPECT_FALSE(channel->isConnecting());
    ASSERT_TRUE(FramesUntil([&] { return channel->ClosingSockets() == 0; }));
    EXPECT_EQ(Count(43), 1); // the close after the error raises nothing more
}

} // namespace
