// The hub's LZSS coder against zlib, and the channel's backlog:
//   LzssDecode              ZWLZSS::Decompress of 1 MiB of text
//   LzssDecode_Baseline     zlib's inflate of the same text
//   LzssEncode              ZWLZSS::Compress of that text (bytes per second)
//   LzssEncode_Baseline     zlib's deflate (level 6) of it
//   HubBacklog              10,000 queued messages drained ten a frame, per message
//   HubBacklog_Baseline     100 queued messages drained the same way, per message
#include "engine/io/compression.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "hub/channel/zw_lzss.h"
#include "hub/channel/zw_msg.h"
#include "hub/channel/zw_net_channel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// The fixed seed and the function-local static give the same 1,048,576 bytes on every call and in
// every run, so both coders work on identical input and results stay comparable between runs.
const std::string& Text() {
    static const std::string text = [] {
        std::mt19937 random(11);
        const char* words[] = {"player ", "room ",     "live ",      "message ", "the ",  "hub ",
                               "club ",   "\n",        "mini-game ", "42 ",      "fans ", "enter ",
                               "leave ",  "activity ", "of ",        "and "};
        std::string t;
        while (t.size() < (1u << 20)) t += words[random() % 16];
        // The loop stops at the first size at or past 1 MiB, so the last word may overshoot; this
        // cuts the text to the exact length.
        t.resize(1u << 20);
        return t;
    }();
    return text;
}

// Copies the whole text on each call, so callers take their copy before the timed loop.
Engine::Bytes TextBytes() {
    return Engine::Bytes(Text().begin(), Text().end());
}

void LzssDecode(benchmark::State& state) {
    // Packing happens before the loop, which leaves only decompression in the measured time.
    const Engine::Bytes packed = Yarlo::ZWLZSS::Compress(TextBytes());
    for (auto _ : state) benchmark::DoNotOptimize(Yarlo::ZWLZSS::Decompress(packed));
    // The rate counts unpacked bytes. Packed sizes differ between the two coders, so a rate over
    // packed bytes could not be compared.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(Text().size()));
}

void LzssDecode_Baseline(benchmark::State& state) {
    const std::string packed = Engine::Compress(Engine::Codec::Zlib, Text());
    for (auto _ : state) benchmark::DoNotOptimize(Engine::Decompress(Engine::Codec::Zlib, packed));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(Text().size()));
}

void LzssEncode(benchmark::State& state) {
    const Engine::Bytes text = TextBytes();
    for (auto _ : state) benchmark::DoNotOptimize(Yarlo::ZWLZSS::Compress(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void LzssEncode_Baseline(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Engine::Compress(Engine::Codec::Zlib, Text()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(Text().size()));
}

void Backlog(benchmark::State& state, int messages) {
    // The benchmark library may enter this function several times while it settles on an iteration
    // count, and two benchmarks share it. The static runs the scene and handler setup once per
    // process.
    static const bool ready = [] {
        Engine::SceneManager::CreateScene("Bench");
        Yarlo::ZWMsgM::AddMsgFn([](Engine::Bytes b) { benchmark::DoNotOptimize(b.data()); });
        return true;
    }();
    (void)ready;
    auto object = Engine::SceneObject::Create("ZWNetChannel");
    auto channel = object->AddComponent<Yarlo::ZWNetChannel>();
    const Engine::Bytes packet =
        Yarlo::ZWMsgBase::PackPackage(Yarlo::ZWMsgM::BuildPayload(Engine::Bytes(64, 7), true));
    Engine::Bytes stream;
    // The packets lie back to back in one buffer, so a single injection delivers the whole
    // backlog.
    for (int i = 0; i < messages; ++i) stream.insert(stream.end(), packet.begin(), packet.end());
    for (auto _ : state) {
        // Only the drain is timed. The loop below runs until nothing is pending, so each iteration
        // starts from an empty queue.
        state.PauseTiming();
        channel->InjectReceived(stream);
        state.ResumeTiming();
        while (channel->PendingMessages() > 0) channel->MsgUpdate();
    }
    // Counting messages rather than drains makes the two queue lengths comparable: a cost per
    // message that grew with the backlog would show as a lower item rate for 10,000 than for 100.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * messages);
    Engine::SceneObject::DestroyImmediate(object);
}

void HubBacklog(benchmark::State& state) {
    Backlog(state, 10000);
}
void HubBacklog_Baseline(benchmark::State& state) {
    Backlog(state, 100);
}

} // namespace

BENCHMARK(LzssDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(LzssDecode_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(LzssEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(LzssEncode_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(HubBacklog)->Unit(benchmark::kMicrosecond);
BENCHMARK(HubBacklog_Baseline)->Unit(benchmark::kMicrosecond);
