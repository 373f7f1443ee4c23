/*
 * Runs the Lua side of the game from one shared environment: creates it, loads the main module,
 * forwards the frame calls to the Lua functions looked up at start, and shuts it down. Init must
 * come first, because it fills the callbacks that the other methods call. The environment sits in
 * a static, so a later service object can still reach and dispose what an earlier one created.
 */
#include "scripting/lua/lua_manager.h"

#include "core/log/debug_helper.h"
#include "core/seams/service_seams.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/time.h"
#include "resources/asset/resource_manager.h"
#include "scripting/lua/lua_bridges.h"

namespace Util::Lua {

using DebugTools::DebugHelper;

void LuaManager::Init() {
    s_env = Engine::MakeRef<Engine::LuaEnv>();
    m_luaEnv = s_env;
    // The loader goes through Instance() and captures nothing, since the environment can outlive
    // the object that ran Init. It must be in place before the require below, which finds LuaMain
    // through it.
    s_env->AddLoader([](const std::string& name) { return LuaManager::Instance()->LuaLoader(name); });
    s_env->DoString("require 'LuaMain'", "chunk");
    // Looked up only after LuaMain has run, because that run defines these globals.
    GetLuaFunc("Start", m_start);
    GetLuaFunc("Update", m_update);
    GetLuaFunc("LateUpdate", m_lateUpdate);
    GetLuaFunc("FixedUpdate", m_fixedUpdate);
    GetLuaFunc("Destroy", m_destroy);
    GetLuaFunc("GoBack", m_goBack);
    GetLuaFunc("GoFront", m_goFront);
    GetLuaFunc("ClearLua", m_clearLua);
    Game::LuaUIHelper::Instance()->Init();
    if (Seams::Sdk::BindLuaAnswers()) Seams::Sdk::BindLuaAnswers()();
    NetworkMessageToLua::Instance()->Init();
}

void LuaManager::Start() {
    if (!m_start) throw Engine::StateError("LuaMain defines no global function \"Start\"");
    m_start();
}

void LuaManager::Update() {
    if (!s_env || s_env->IsDisposed()) return;
    s_env->Tick();
    m_update();
}

void LuaManager::DoString(const std::string& code) {
    if (s_env && !s_env->IsDisposed()) s_env->DoString(code, "chunk");
}

std::optional<std::string> LuaManager::LuaLoader(const std::string& name) {
    auto handle = Resource::ResourceManager::Instance()->LoadResource<Engine::TextAsset>(name);
    Engine::Ref<Engine::TextAsset> text = handle->_obj();
    if (!text) {
        DebugHelper::Log("LuaLoader " + name + " is null");
        return std::nullopt;
    }
    std::string source = text->text();
    // Released only after the text is copied into source, so the returned string does not depend
    // on the asset.
    handle->Release();
    return source;
}

Engine::Sequence LuaManager::WarnUp() {
    // A reference of its own keeps the environment object alive across frames even if Dispose
    // clears s_env; the loop then sees IsDisposed and stops.
    Engine::Ref<Engine::LuaEnv> env = s_env;
    if (!env || env->IsDisposed()) co_return;
    const float start = Engine::Time::realtimeSinceStartup();
    while (!env->IsDisposed() && env->WarmUpOne()) co_await Engine::NextFrame();
    DebugHelper::LogInfo("----------------WarnUp " +
                         std::to_string(Engine::Time::realtimeSinceStartup() - start));
}

void LuaManager::Dispose() {
    Engine::Log::Warning("-------------Release----- luaEnv Dispose");
    if (s_env) s_env->Dispose();
    s_env = nullptr;
    m_luaEnv = nullptr;
}

void LuaManager::OnReleaseAll() {
    // An exception from one step skips the steps after it, is logged below and does not reach the
    // caller.
    try {
        Game::LuaUIHelper::Instance()->Release();
        if (Seams::Sdk::ReleaseLuaAnswers()) Seams::Sdk::ReleaseLuaAnswers()();
        NetworkMessageToLua::Instance()->Release();
        if (Seams::Release::Dialogue()) Seams::Release::Dialogue()();
        DebugHelper::Log("lua Dispose Tick over");
        if (!s_env || s_env->IsDisposed()) throw Engine::StateError("the Lua host has no environment");
        s_env->Tick();
        DebugHelper::Log("lua Dispose Call over");
        m_destroy();
        DebugHelper::Log("lua Dispose over");
    } catch (const std::exception& e) {
        Engine::Log::Error("Lua虚拟机Release问题----- " + Engine::DescribeException(e));
    }
}

} // namespace Util::Lua
