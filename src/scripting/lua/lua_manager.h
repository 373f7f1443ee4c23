// LuaManager: the host of the game's one Lua environment.
//
// Init creates the environment with every bound class under `Native`, installs the module
// loader (a module is the text asset of the same logical name, dots and all, read through the
// asset service and released at once), runs "require 'LuaMain'" and keeps the fixed entry
// points: "Start", "Update", "LateUpdate", "FixedUpdate", "Destroy", "GoBack", "GoFront" and
// "ClearLua". The application root calls them; a missing one is skipped ("Start" is required).
//
//     LuaManager::Instance()->Init();       // errors of LuaMain reach the caller
//     LuaManager::Instance()->Start();
//     ...
//     LuaManager::Instance()->Release();    // bridges cleared, "Destroy" called; env still alive
//     LuaManager::Instance()->Dispose();    // a frame later, through the next service object
//
// The environment belongs to the host as a whole, not to one service object, so Release (which
// drops the service object) leaves it for the Dispose that the reset calls next. Other services
// read named globals as typed callbacks with GetLuaFunc; after Dispose those read as unset.
// Main thread only. Not bound for scripts.
#pragma once
#include "core/singleton/single_instance.h"
#include "engine/base/callback.h"
#include "engine/lua/lua_env.h"
#include "engine/scene/sequence.h"

#include <optional>
#include <string>

namespace Util::Lua {

class LuaManager final : public SingleInstance::SingleInstance<LuaManager> {
public:
    using delegate_str = Engine::Callback<void(std::string)>;
    using LuaFunction = Engine::Callback<void()>;

    /// Creates the environment and makes the host ready; does not call "Start".
    void Init();
    /// Calls "Start"; its absence is an error (StateError).
    void Start();
    /// The environment's per-frame step, then "Update".
    void Update();
    void LateUpdate() { m_lateUpdate(); }
    void FixedUpdate() { m_fixedUpdate(); }
    void GotoBack() { m_goBack(); }
    void GotoFront() { m_goFront(); }
    /// Runs Lua text under the chunk name "chunk"; nothing without an environment.
    void DoString(const std::string& code);
    /// The module loader: the text of the asset named like the module, or none (logged).
    std::optional<std::string> LuaLoader(const std::string& name);
    /// Passes the module name to "ClearLua" when it is bound.
    void LuaLoader_Reset(const std::string& luaName) { m_clearLua(luaName); }

    template <class T>
    void GetLuaFunc(const std::string& name, T& data) {
        data = s_env && !s_env->IsDisposed() ? s_env->Global<T>(name) : T{};
    }
    template <class T>
    void ReleaseLuaFunc(const std::string&, T& data) {
        data = T{};
    }

    /// Loads the delayed bindings ahead of use, one per frame.
    static Engine::Sequence WarnUp();
    /// Disposes the environment the last Init made.
    void Dispose();
    /// The release: bridges, dialogue manager, a last step of the environment, "Destroy".
    void OnReleaseAll() override;

    /// The environment; none before Init and after Dispose.
    Engine::Ref<Engine::LuaEnv> Lua() const { return s_env; }

private:
    friend class SingleInstance::SingleInstance<LuaManager>;
    LuaManager() = default;

    static inline Engine::Ref<Engine::LuaEnv>& s_env = *new Engine::Ref<Engine::LuaEnv>();
    Engine::Ref<Engine::LuaEnv> m_luaEnv;
    LuaFunction m_start, m_update, m_lateUpdate, m_fixedUpdate, m_destroy, m_goBack, m_goFront;
    delegate_str m_clearLua;
};

} // namespace Util::Lua
