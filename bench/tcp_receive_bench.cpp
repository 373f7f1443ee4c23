// TcpReceive: 8,192 frames of 64 bytes, from the receive ring through the frame cutter and the
// dispatcher to the Lua function "OnNetMessage". Its baseline calls that Lua function as often,
// with the same ids and payloads, straight from C++.
#include "engine/lua/lua_env.h"
#include "net/host/host_links.h"
#include "net/host/message_processer.h"
#include "net/tcp/tcp_connecter.h"

#include <benchmark/benchmark.h>

using namespace Engine;

namespace {

// Feeds one prebuilt byte stream through a fresh connection per iteration and counts the payload
// bytes that reach Lua. Both benchmarks take their payloads from the same stream and end by
// comparing the Lua total with the expected one, so a lost message fails the run.
constexpr int kFrames = 8192;
constexpr int kFrameSize = 64;
constexpr int kPayload = kFrameSize - Util::Network::MessageHead::MESSAGE_HEAD_SIZE;

// Running the chunk sets count to 0, so the total covers just the iterations of the benchmark call
// that made this environment.
const char* const kHandler = "count = 0 function OnNetMessage(id, bytes) count = count + #bytes end";

Bytes Stream() {
    Bytes out;
    out.reserve(kFrames * kFrameSize);
    for (int n = 1; n <= kFrames; ++n) {
        // Writes the highest byte first: put(0x1003, 2) appends 0x10, then 0x03.
        auto put = [&](std::uint32_t v, int width) {
            for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        // The head fields written here take 4 + 1 + 4 + 4 + 2 = 15 bytes. A frame matches its
        // stated 64 bytes only while MESSAGE_HEAD_SIZE is also 15, which leaves 49 for the
        // payload.
        put(kFrameSize, 4);
        out.push_back(0);
        put(static_cast<std::uint32_t>(n), 4);
        put(0, 4);
        put(0x1003, 2);
        for (int i = 0; i < kPayload; ++i) out.push_back(static_cast<std::uint8_t>(n + i));
    }
    return out;
}

void TcpReceive(benchmark::State& state) {
    auto env = MakeRef<LuaEnv>();
    env->DoString(kHandler, "bench");
    Util::Network::HostLinks::onNetMessage = env->Global<Callback<void(int, Bytes)>>("OnNetMessage");
    const Bytes stream = Stream();
    auto dispatcher = Util::Network::MessageProcesser::Instance();
    for (auto _ : state) {
        state.PauseTiming();
        auto connection = MakeRef<Util::Network::TcpConnecter>("127.0.0.1", 1);
        connection->InjectReceived(stream);
        state.ResumeTiming();
        // The connection must update before the dispatcher, so that this iteration's frames are
        // handled within its own timed span.
        connection->Update();
        dispatcher->Update();
        state.PauseTiming();
        connection->Close();
        state.ResumeTiming();
    }
    if (env->GetGlobal("count").AsInt() != state.iterations() * kFrames * kPayload)
        state.SkipWithError("a message went missing");
    // The link is static and outlives this function, so it is cleared before the Lua environment
    // behind it is disposed.
    Util::Network::HostLinks::onNetMessage = nullptr;
    env->Dispose();
}

void TcpReceive_Baseline(benchmark::State& state) {
    auto env = MakeRef<LuaEnv>();
    env->DoString(kHandler, "bench");
    auto handler = env->Global<Callback<void(int, Bytes)>>("OnNetMessage");
    std::vector<Bytes> payloads;
    const Bytes stream = Stream();
    for (int n = 0; n < kFrames; ++n) {
        const auto* p = stream.data() + n * kFrameSize + Util::Network::MessageHead::MESSAGE_HEAD_SIZE;
        payloads.emplace_back(p, p + kPayload);
    }
    for (auto _ : state)
        for (const Bytes& p : payloads) handler(0x1003, p);
    if (env->GetGlobal("count").AsInt() != state.iterations() * kFrames * kPayload)
        state.SkipWithError("a message went missing");
    env->Dispose();
}

BENCHMARK(TcpReceive)->Unit(benchmark::kMillisecond);
BENCHMARK(TcpReceive_Baseline)->Unit(benchmark::kMillisecond);

} // namespace
