// The link drill: a Lua client and the loopback game server exchange ten thousand protobuf
// messages while the server breaks the link at seeded byte offsets, mid-frame too. The client
// reconnects as the game does: Reconnect on a close or fail, a reconnect request once the link is
// up, and the held messages released once the server has answered it.
#include "net_fixture.h"

#include "engine/base/file.h"
#include "engine/lua/lua_env.h"
#include "net/protocol/game_messages.pb.h"
#include "support/game_test_server.h"

namespace NetTest {
namespace {

namespace pb = com::rv::game::kalvet::cmd::protobuf;

// The counters are globals so that the test can read them; PORT and TOTAL must be set before the
// script runs. Update sends up to 40 messages a frame, also while the link is down. Message 5
// carries 15 and must come back as 16, and a reply out of turn goes into failures. After a close
// or fail, holding stays true until the server answers a reconnect request; only then are the held
// messages released, once.
constexpr const char* kClient = R"lua(
local pb = require "pb"
local P = "com.rv.game.kalvet.cmd.protobuf."
local c = Native.Util.Network.NetworkHelper.Instance:GetConnect("127.0.0.1", PORT)
sent, got, links, releases, greeted = 0, 0, 0, 0, 0
failures = {}
local holding = false

c:AddConnectOkCallback(function()
    links = links + 1
    if holding then
        c:SendReconnectMessage(0x0D06, pb.encode(P .. "ReconnectRequest", {token = "drill", playerId = 7}))
    end
end)
local function again() holding = true; c:Reconnect() end
c:AddConnectCloseCallback(again)
c:AddConnectFailCallback(again)

function OnNetMessage(id, bytes)
    if id == 0x0D07 then
        greeted = greeted + 1
    elseif id == 0x0D06 then
        if pb.decode(P .. "ReconnectResult", bytes).statusCode ~= 0 then failures[#failures + 1] = "refused" end
        if holding then
            holding = false
            releases = releases + 1
            c:SendCacheMessageWhenReconnectSuccess()
        end
    else
        local m = pb.decode(P .. "ItemInfo", bytes)
        if m.templateId ~= got + 1 or m.number ~= m.templateId * 3 + 1 then
            failures[#failures + 1] = string.format("got %d after %d", m.templateId, got)
        end
        got = got + 1
    end
end

function Update()
    for _ = 1, 40 do
        if sent >= TOTAL then return end
        sent = sent + 1
        c:SendMessage(0x1002, pb.encode(P .. "ItemInfo", {templateId = sent, number = sent * 3}))
    end
end

function FailureCount() return #failures end
function FirstFailure() return tostring(failures[1]) end

c:BeginConnect()
)lua";

// Adds the seed as a test parameter to the network fixture.
class LinkDrill : public NetTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(LinkDrill, EveryMessageArrivesOnceInOrderAcrossBrokenLinks) {
    constexpr int kTotal = 10000;
    // The seed fixes where the link is cut, so a failing run can be repeated with the same cuts.
    GameTestServer server({.seed = GetParam(), .cuts = true, .minCut = 1500, .maxCut = 30000});
    server.onMessage = [](std::int16_t id, const Engine::Bytes& payload) {
        pb::ItemInfo in, out;
        // A payload that cannot be parsed gets no answer, so the client never reaches its total
        // and the run fails.
        if (!in.ParseFromArray(payload.data(), static_cast<int>(payload.size())))
            return std::vector<GameTestServer::Message>{};
        out.set_templateid(in.templateid());
        // The added 1 tells a real answer from the client's own message sent back.
        out.set_number(in.number() + 1);
        const std::string bytes = out.SerializeAsString();
        return std::vector<GameTestServer::Message>{{0x1003, Engine::Bytes(bytes.begin(), bytes.end())}};
    };
    server.onReconnect = [](std::int16_t, const Engine::Bytes&) {
        pb::ReconnectResult r;
        // Status 0 is what the client takes as accepted; any other value is noted as refused.
        r.set_statuscode(0);
        const std::string bytes = r.SerializeAsString();
        return Engine::Bytes(bytes.begin(), bytes.end());
    };

    auto env = Engine::MakeRef<Engine::LuaEnv>();
    // The message types must be known before the script encodes or decodes anything.
    env->LoadProtoSchema(Engine::ReadFile(KALVET_NET_SCHEMA));
    env->SetGlobal("PORT", Engine::Value(static_cast<std::int64_t>(server.Port())));
    env->SetGlobal("TOTAL", Engine::Value(static_cast<std::int64_t>(kTotal)));
    env->DoString(kClient, "drill");
    // The script's functions can be fetched only after DoString has defined them.
    HostLinks::onNetMessage = env->Global<Engine::Callback<void(int, Engine::Bytes)>>("OnNetMessage");
    auto update = env->Global<Engine::Callback<void()>>("Update");
    auto global = [&](const char* name) { return env->GetGlobal(name).AsInt(); };

    const bool done = FramesUntil(
        [&] {
            // Each frame sends the next batch and then ticks the Lua side; the loop ends once the
            // last answer is counted.
            update();
            env->Tick();
            return global("got") >= kTotal;
        },
        2000000);
    // Taken before the check so that a failure can tell how many cuts there were.
    const GameTestServer::Stats stats = server.GetStats();
    ASSERT_TRUE(done) << "got " << global("got") << " of " << kTotal << " after " << stats.cuts << " cuts";

    EXPECT_EQ(env->Global<Engine::Callback<int()>>("FailureCount")(), 0)
        << env->Global<Engine::Callback<std::string()>>("FirstFailure")();
    EXPECT_EQ(global("got"), kTotal);
    // The greeting comes once for the whole run, however often the link is made again.
    EXPECT_EQ(global("greeted"), 1);
    EXPECT_GE(stats.cuts, 5) << "the drill should break the link often";
    EXPECT_GE(global("releases"), 1);
    // There may be more requests than releases: when a link breaks before its answer arrives, the
    // client stays in holding and asks again.
    EXPECT_LE(global("releases"), stats.reconnectRequests)
        << "held messages are released once per link at most";
    // The text after the check is evaluated only on failure, so front() is not reached when the
    // list is empty.
    EXPECT_TRUE(stats.errors.empty()) << stats.errors.front();
    EXPECT_EQ(stats.counted, kTotal);
    const auto received = server.Received();
    ASSERT_EQ(received.size(), static_cast<std::size_t>(kTotal));
    // Position i must hold message i + 1, so a lost, doubled or swapped message shows at the first
    // place that differs.
    for (int i = 0; i < kTotal; ++i) {
        pb::ItemInfo m;
        ASSERT_TRUE(
            m.ParseFromArray(received[i].payload.data(), static_cast<int>(received[i].payload.size())));
        ASSERT_EQ(m.templateid(), i + 1);
        ASSERT_EQ(received[i].id, 0x1002);
    }
    // The handler calls into Lua and outlives this test, so it is cleared before the connection
    // closes and the environment is disposed of.
    HostLinks::onNetMessage = nullptr;
    NetworkHelper::Instance()->Current()->Close();
    env->Dispose();
}

// Each seed is a full run with its own pattern of cuts.
INSTANTIATE_TEST_SUITE_P(Seeds, LinkDrill, ::testing::Values(1u, 20240u, 777u));

} // namespace
} // namespace NetTest
