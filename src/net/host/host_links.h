// HostLinks: where the game connection and the SDK bridge meet the application root and the Lua
// host, which live in folders above this one.
//
// The root and the Lua host fill these when they start; until then each has a safe answer:
//
//     HostLinks::breakNetWork = [] { return GameStart::Instance()->BreakNetWork; };
//     HostLinks::onNetMessage = [](int id, const Engine::Bytes& m) {
//         NetworkMessageToLua::Instance()->OnMessage(id, m); };
//     HostLinks::luaEnv = [] { return LuaManager::Instance()->Lua(); };
//
// Main thread only. Not bound for scripts.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/lua/lua_env.h"

namespace Util::Network {

struct HostLinks {
    /// The root's network-break switch: while it answers true the game connection makes no
    /// socket, sends nothing and cuts no frames. Unset: off.
    static inline Engine::Callback<bool()> breakNetWork;
    /// The Lua path of every server message ("OnNetMessage"); an error it raises reaches the
    /// dispatcher, which logs it. Unset: messages reach no script.
    static inline Engine::Callback<void(int id, const Engine::Bytes& message)> onNetMessage;
    /// The Lua host's environment: the SDK answers bind their Lua functions from it and run the
    /// Java side's Lua text in it. Unset, or none: there is no Lua state.
    static inline Engine::Callback<Engine::Ref<Engine::LuaEnv>()> luaEnv;

    static bool BreakNetWork() { return breakNetWork && breakNetWork(); }
};

} // namespace Util::Network
