// The same hub scripts talk to a loopback server over TCP and over a web socket: small,
// compressed and scrambled bodies both ways, a reset by the server and a reconnect from inside
// the scripts' event handler.
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/io/net/web_socket.h"
#include "engine/platform/folders.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "hub/channel/zw_msg.h"
#include "hub/script_host/zw_puerts_manager.h"
#include "net/net_fixture.h"
#include "support/slowdown.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using Engine::Bytes;
using Yarlo::ZWMsgBase;
using Yarlo::ZWMsgM;

// Connects, sends a small and a large scrambled body when the link is up, answers every body
// with its length, and reconnects once when the server cuts the link.
const char* kAppInit = R"(
const Y = Native.Yarlo;
Y.ZWMsgM.Init();
globalThis.reconnects = 0;
globalThis.start = (kind, address, port) => {
  if (kind === "tcp") { Y.ZWNetChannel.Init(); globalThis.channel = Y.ZWNetChannel.inst; }
  else { Y.ZWNetChannelWebgl.Init(); globalThis.channel = Y.ZWNetChannelWebgl.inst; }
  globalThis.address = address;
  globalThis.port = port;
  globalThis.channel.Connect(address, port);
};
Native.ZWPuertsManager.inited = true;
)";

const char* kFunctionCaller = R"(
export function jSUpdate() {}
export function jSFixedUpdate() {}
export function appDestroy() {}
export function returnReceiveEvent(e) {}
export function returnFire(event, reason) {
  const ch = globalThis.channel;
  if (event === 40) {
    ch.SendMsg(new Uint8Array([1, 2, 3]), false);
    ch.SendMsg(new Uint8Array(3000).fill(7), true);
  } else if (event === 41 && globalThis.reconnects++ === 0) {
    ch.Connect(globalThis.address, globalThis.port);
  }
}
export function returnReceiveMessage(body) {
  globalThis.channel.SendMsg(new Uint8Array([body.length & 255, body.length >> 8]), true);
}
)";

Bytes Body(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i % 13);
    return b;
}

// What the scripts send: the two bodies of each link, then one length answer per body.
std::vector<Bytes> Expected(std::initializer_list<std::size_t> answered) {
    std::vector<Bytes> out = {Bytes{1, 2, 3}, Bytes(3000, 7)};
    for (auto n : answered) out.push_back(Bytes{std::uint8_t(n & 255), std::uint8_t(n >> 8)});
    return out;
}

class HubScriptsTalk : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        dir = fs::temp_directory_path() / ("kalvet_hub_talk_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "app" / "resources" / "puerts");
        fs::create_directories(dir / "app" / "resources" / "zwCode");
        Engine::Folders::Setup(dir / "app", "hub.talk", dir / "data");
        Engine::PackagedResources::SetFolder(dir / "app" / "resources");
        Engine::WriteFileAtomically(dir / "app" / "resources" / "puerts" / "appInit.mjs", kAppInit);
        Engine::WriteFileAtomically(dir / "app" / "resources" / "zwCode" / "functionCaller.mjs",
                                    kFunctionCaller);
        Engine::Time::UseSteppedClock(0);
        Engine::SceneManager::CreateScene("Test");
        ZWPuertsManager::Init(true);
    }
    void TearDown() override {
        if (auto host = ZWPuertsManager::inst()) host->DestroySelf();
        Engine::FrameLoop::Shutdown();
        fs::remove_all(dir);
        Engine::Log::SetTerminal(true);
    }
    bool FramesUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + ::Testing::RealSeconds(20);
        while (std::chrono::steady_clock::now() < giveUp) {
            if (done()) return true;
            Engine::FrameLoop::Step();
            std::this_thread::yield();
        }
        return done();
    }
    fs::path dir;
};

// Cuts a TCP stream into the bodies it carries (what the scripts sent, unscrambled).
std::vector<Bytes> Bodies(const Bytes& stream) {
    std::vector<Bytes> out;
    for (std::size_t at = 0; at + ZWMsgBase::HeaderSize <= stream.size();) {
        const std::uint32_t n = ZWMsgBase::ReadPacketLength({stream.data() + at, ZWMsgBase::HeaderSize});
        if (at + ZWMsgBase::HeaderSize + n > stream.size()) break;
        Bytes payload(stream.begin() + static_cast<std::ptrdiff_t>(at + ZWMsgBase::HeaderSize),
                      stream.begin() + static_cast<std::ptrdiff_t>(at + ZWMsgBase::HeaderSize + n));
        // The first two bodies go out plain and scrambled; the answers scrambled.
        if (out.empty() && payload.size() == 4 && payload[0] == 0)
            out.push_back(Bytes(payload.begin() + 1, payload.end()));
        else
            out.push_back(ZWMsgM::ReadPayload(payload));
        at += ZWMsgBase::HeaderSize + n;
    }
    return out;
}

TEST_F(HubScriptsTalk, OverTcp) {
    NetTest::RawPeer peer;
    ZWPuertsManager::inst()->ZWEval("globalThis.start('tcp', '127.0.0.1', " + std::to_string(peer.Port()) +
                                    ")");
    ASSERT_TRUE(FramesUntil([&] { return Bodies(peer.Received()).size() == 2; }));
    // Two bodies in one send, the second one compressed, split anywhere by the stream.
    Bytes both = ZWMsgBase::PackPackage(ZWMsgM::BuildPayload(Body(5), true));
    const Bytes big = ZWMsgBase::PackPackage(ZWMsgM::BuildPayload(Body(5000), true));
    both.insert(both.end(), big.begin(), big.end());
    peer.Send(both);
    ASSERT_TRUE(FramesUntil([&] { return Bodies(peer.Received()).size() == 4; }));
    EXPECT_EQ(Bodies(peer.Received()), Expected({5, 5000}));
    peer.Close(); // the scripts hear 41 and connect again from their handler
    ASSERT_TRUE(FramesUntil([&] { return peer.Accepted() == 2 && Bodies(peer.Received()).size() == 2; }));
    EXPECT_EQ(Bodies(peer.Received()), Expected({}));
}

TEST_F(HubScriptsTalk, OverAWebSocket) {
    std::mutex lock;
    std::vector<Bytes> got;
    std::atomic<int> last{0};
    Engine::WebSocketServer server({.onOpen = [&](int c) { last = c; },
                                    .onMessage =
                                        [&](int, Bytes payload, bool) {
                                            std::lock_guard g(lock);
                                            got.push_back(payload);
                                        },
                                    .onClose = [](int) {}});
    auto count = [&] {
        std::lock_guard g(lock);
        return got.size();
    };
    ZWPuertsManager::inst()->ZWEval("globalThis.start('ws', 'ws://127.0.0.1', " +
                                    std::to_string(server.Port()) + ")");
    ASSERT_TRUE(FramesUntil([&] { return count() == 2; }));
    server.Send(last, ZWMsgM::BuildPayload(Body(5), true));
    server.Send(last, ZWMsgM::BuildPayload(Body(5000), true));
    ASSERT_TRUE(FramesUntil([&] { return count() == 4; }));
    {
        std::lock_guard g(lock);
        std::vector<Bytes> bodies = {Bytes(got[0].begin() + 1, got[0].end())};
        for (std::size_t i = 1; i < got.size(); ++i) bodies.push_back(ZWMsgM::ReadPayload(got[i]));
        EXPECT_EQ(bodies, Expected({5, 5000}));
        got.clear();
    }
    server.Drop(last); // a reset: 41, and the scripts connect again
    ASSERT_TRUE(FramesUntil([&] { return count() == 2 && server.Connections() == 2; }));
}

} // namespace
