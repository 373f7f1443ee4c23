// Bundles and the Lua frame against their baselines:
//   BundleLoad           open a scrambled 50 MB bundle from its file and take one asset
//   BundleLoad_Baseline  read the same file into memory
//   LuaFrame             one frame of 10,000 GameObjectForLua components calling Lua in their update
//   LuaFrame_Baseline    a bare loop of 10,000 protected Lua calls
//   ResourceListRead     read a resource list of 50,000 entries
#include "engine/assets/bundle/bundle.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/lua/lua_env.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "resources/asset/resource_info.h"
#include "resources/files/file_path_operation.h"
#include "scripting/lua/lua_bridges.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Engine;

namespace {

// The function-local static builds the file on the first call and later calls return the same
// path. Both bundle benchmarks call this ahead of their timed loop, so whichever runs first pays
// for the build untimed. The process id in the file name keeps two processes running at once
// apart.
const std::string& BigBundle() {
    static const std::string path = [] {
        auto p = (std::filesystem::temp_directory_path() /
                  ("kalvet_bench_big_" + std::to_string(::getpid()) + ".ab"))
                     .string();
        BundleWriter w("big");
        std::string blob(50u << 20, '\0');
        // Marks one byte in every 4096 with the low eight bits of its block number, so the blob is
        // not one unbroken run of zeros: block 300 gets 44. 50 MiB holds 12,800 such blocks.
        for (std::size_t i = 0; i < blob.size(); i += 4096) blob[i] = static_cast<char>(i >> 12);
        w.Add("blob", "Engine.RawAsset", std::move(blob));
        w.Add("one", "Engine.TextAsset", "the asset that is taken");
        std::string bytes = w.Write();
        // Scrambles the finished bundle in place before it reaches the disk, because BundleLoad
        // reads it back through GetDecryptBytes.
        FilePathOperation::InverterBytes(bytes.data(), bytes.size());
        WriteFileAtomically(p, bytes);
        std::atexit([] { std::filesystem::remove(BigBundle()); });
        return p;
    }();
    return path;
}

void BundleLoad(benchmark::State& state) {
    Log::SetTerminal(false);
    const std::string& path = BigBundle();
    for (auto _ : state) {
        auto bytes = FilePathOperation::GetDecryptBytes(path);
        Ref<Bundle> b = Bundle::LoadFromMemory(std::move(*bytes));
        auto one = b->LoadAsset<TextAsset>("one");
        benchmark::DoNotOptimize(one->text().size());
        // Unloading inside the loop makes the next iteration start without this bundle, and its
        // cost is part of the measured time.
        b->Unload(true);
    }
}
BENCHMARK(BundleLoad)->Unit(benchmark::kMillisecond);

void BundleLoad_Baseline(benchmark::State& state) {
    const std::string& path = BigBundle();
    for (auto _ : state) {
        // Opening at the end makes tellg give the file size; without the seek back to 0 the read
        // would get nothing.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        Bytes bytes(static_cast<std::size_t>(in.tellg()));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BundleLoad_Baseline)->Unit(benchmark::kMillisecond);

// Shared by both Lua benchmarks, so one iteration means the same number of Tick calls in each.
constexpr int kObjects = 10000;

void LuaFrame(benchmark::State& state) {
    Log::SetTerminal(false);
    Time::UseSteppedClock(0.016f);
    SceneManager::CreateScene("Bench");
    auto env = MakeRef<LuaEnv>();
    env->DoString("n = 0 function Tick() n = n + 1 end", "bench");
    // Looked up once and shared by all the components, so a frame does not fetch the global by
    // name, while the baseline does so for each call.
    auto tick = env->Global<Callback<void()>>("Tick");
    for (int i = 0; i < kObjects; ++i) {
        auto o = SceneObject::Create("o");
        o->AddComponent<Util::GameObjectForLua>()->m_onUpdate = tick;
    }
    FrameLoop::Step(); // the first frame runs every OnStart
    for (auto _ : state) FrameLoop::Step();
    // The frame loop stops before the environment is disposed, since the components' callbacks
    // call into that environment.
    FrameLoop::Shutdown();
    env->Dispose();
}
BENCHMARK(LuaFrame)->Unit(benchmark::kMillisecond);

void LuaFrame_Baseline(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    // No standard library is opened: Tick needs only a global number and an addition.
    luaL_dostring(L, "n = 0 function Tick() n = n + 1 end");
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) {
            lua_getglobal(L, "Tick");
            // No arguments, no results and no message handler; the call pops the function, so the
            // stack is level again for the next round.
            lua_pcall(L, 0, 0, 0);
        }
    }
    lua_close(L);
}
BENCHMARK(LuaFrame_Baseline)->Unit(benchmark::kMillisecond);

void ResourceListRead(benchmark::State& state) {
    using namespace Util::Resource;
    auto list = MakeRef<ResourceInfoFile>();
    list->m_languageList = {LanguageType::ChineseSimplified, LanguageType::English};
    for (int i = 0; i < 50000; ++i) {
        auto e = MakeRef<ResourceInfo>();
        e->n = "asset_name_" + std::to_string(i);
        e->a = "bundle_" + std::to_string(i / 20);
        e->h = e->a + ".ab";
        // Both numbers lie in 0 to 19: entry 50 gets 10 and 5, entry 40 gets 0 twice. The first 40
        // entries are given none.
        if (i >= 40) e->allDepsIndex = {i % 20, (i / 2) % 20};
        list->m_list.push_back(e);
    }
    // Encoded once outside the loop, so an iteration covers decoding and freeing the decoded list.
    const std::string bytes = list->Encode();
    for (auto _ : state) benchmark::DoNotOptimize(ResourceInfoFile::Decode(bytes)->m_data.size());
}
BENCHMARK(ResourceListRead)->Unit(benchmark::kMillisecond);

} // namespace
