// The generated Lua bindings against hand-written Lua C API glue for the same class.
#include "bench_types.h"
#include "engine/lua/lua_env.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstring>

using namespace Engine;

namespace {

// Times a script loop of 1,000 operations on one Bench::Counter, either o:Add(1) or o.Value = i,
// through the engine's bindings and through raw Lua functions. Generated and Baseline each set up
// an interpreter, load the script they are handed and call its Run once per benchmark iteration.
// Report then turns the time per loop into time per operation, which holds only while kCalls
// equals the 1000 written in both scripts.
constexpr int kCalls = 1000;

const char* const kCallLoop = "function Run(o) for i = 1, 1000 do o:Add(1) end end";
const char* const kWriteLoop = "function Run(o) for i = 1, 1000 do o.Value = i end end";

/// Time per script operation, beside the time per loop of kCalls.
void Report(benchmark::State& state) {
    // The rate counts kCalls for each iteration and the invert flag flips it into time per call: a
    // loop of 50 microseconds shows as 50 nanoseconds.
    state.counters["per_op"] = benchmark::Counter(kCalls, benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}

void Generated(benchmark::State& state, const char* loop) {
    auto env = MakeRef<LuaEnv>();
    auto counter = MakeRef<Bench::Counter>();
    env->DoString(loop, "bench");
    env->SetGlobal("counter", Reflect::Marshal<Ref<Bench::Counter>>::To(counter));
    env->DoString("local _ = counter.Value", "bench");
    auto run = env->Global<Callback<void(Ref<Bench::Counter>)>>("Run");
    for (auto _ : state) run(counter);
    benchmark::DoNotOptimize(counter->Value());
    Report(state);
    env->Dispose();
}

// Hand-written glue, as one would write it for one class without a generator.
const char* const kMeta = "Bench.Counter";

// luaL_error does not return, so a caller gets a live counter or the running script fails.
Bench::Counter* Check(lua_State* L) {
    auto* p = static_cast<Bench::Counter**>(luaL_checkudata(L, 1, kMeta));
    if (!*p || !(*p)->IsAlive()) luaL_error(L, "the counter has been destroyed");
    return *p;
}

int HandAdd(lua_State* L) {
    Bench::Counter* c = Check(L);
    lua_pushnumber(L, c->Add(static_cast<float>(luaL_checknumber(L, 2))));
    return 1;
}

int HandIndex(lua_State* L) {
    Bench::Counter* c = Check(L);
    const char* key = luaL_checkstring(L, 2);
    // The key is copied because lua_rawget replaces it with the value found. Methods are tried
    // first; on a miss the nil stays below the value pushed next, and returning 1 hands over only
    // the top one.
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
    if (std::strcmp(key, "Value") == 0)
        lua_pushnumber(L, c->Value());
    else if (std::strcmp(key, "Count") == 0)
        lua_pushinteger(L, c->Count());
    else if (std::strcmp(key, "Enabled") == 0)
        lua_pushboolean(L, c->Enabled());
    else
        lua_pushnil(L);
    return 1;
}

int HandNewIndex(lua_State* L) {
    Bench::Counter* c = Check(L);
    const char* key = luaL_checkstring(L, 2);
    if (std::strcmp(key, "Value") == 0)
        c->Value(static_cast<float>(luaL_checknumber(L, 3)));
    else if (std::strcmp(key, "Count") == 0)
        c->Count(static_cast<int>(luaL_checkinteger(L, 3)));
    else
        luaL_error(L, "no field %s", key);
    return 0;
}

int HandGc(lua_State* L) {
    // Reads the userdata without Check, since a counter already destroyed must still give back its
    // reference without raising an error.
    auto* p = static_cast<Bench::Counter**>(luaL_checkudata(L, 1, kMeta));
    if (*p) (*p)->DropRef();
    return 0;
}

void Baseline(benchmark::State& state, const char* loop) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_newmetatable(L, kMeta);
    lua_newtable(L);
    lua_pushcfunction(L, &HandAdd);
    lua_setfield(L, -2, "Add");
    // The closure takes the methods table off the stack as its upvalue 1, where HandIndex finds
    // Add, which leaves the metatable at -2 for the next line.
    lua_pushcclosure(L, &HandIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &HandNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &HandGc);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
    auto counter = MakeRef<Bench::Counter>();
    auto** p = static_cast<Bench::Counter**>(lua_newuserdatauv(L, sizeof(Bench::Counter*), 0));
    *p = counter.Get();
    // The userdata holds a raw pointer, so it needs a reference of its own; HandGc drops it, at
    // the latest in lua_close.
    counter->AddRef();
    luaL_setmetatable(L, kMeta);
    lua_setglobal(L, "counter");
    luaL_dostring(L, loop);
    for (auto _ : state) {
        lua_getglobal(L, "Run");
        lua_getglobal(L, "counter");
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    benchmark::DoNotOptimize(counter->Value());
    Report(state);
    lua_close(L);
}

void LuaCall(benchmark::State& state) {
    Generated(state, kCallLoop);
}
void LuaCall_Baseline(benchmark::State& state) {
    Baseline(state, kCallLoop);
}
void LuaProperty(benchmark::State& state) {
    Generated(state, kWriteLoop);
}
void LuaProperty_Baseline(benchmark::State& state) {
    Baseline(state, kWriteLoop);
}

} // namespace

BENCHMARK(LuaCall);
BENCHMARK(LuaCall_Baseline);
BENCHMARK(LuaProperty);
BENCHMARK(LuaProperty_Baseline);
