/*
 * Binds Lua globals to typed callbacks and gives Lua a component that forwards engine
 * notifications. LuaUIHelper and NetworkMessageToLua get their callbacks in Init and give them
 * back in OnReleaseAll, both through LuaManager. GameObjectForLua instead has its callbacks set
 * from outside and drops them when destroyed.
 */
#include "scripting/lua/lua_bridges.h"

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "scripting/lua/lua_manager.h"

namespace Game {

void LuaUIHelper::Init() {
    auto lua = Util::Lua::LuaManager::Instance();
    lua->GetLuaFunc("InitLuaUIManager", m_initFunc);
    // Runs before the other lookups, so globals that this function defines can be found by them.
    m_initFunc();
    lua->GetLuaFunc("GetCurLanguage", m_getCurLanguage);
    lua->GetLuaFunc("LuaUIManagerOpenUI", m_openFunc);
    lua->GetLuaFunc("LuaUIManagerCloseUI", m_closeFunc);
    // The same global as m_openFunc, bound a second time with a signature that also takes the
    // string list.
    lua->GetLuaFunc("LuaUIManagerOpenUI", m_openFuncStrings);
}

void LuaUIHelper::OpenUI(const std::string& name, const std::vector<std::string>& strs) {
    if (!strs.empty())
        m_openFuncStrings(name, strs);
    else
        m_openFunc(name);
}

// Pairs with Init: each name goes back with the same field, so a callback added there needs a line
// here too.
void LuaUIHelper::OnReleaseAll() {
    auto lua = Util::Lua::LuaManager::Instance();
    lua->ReleaseLuaFunc("GetCurLanguage", m_getCurLanguage);
    lua->ReleaseLuaFunc("InitLuaUIManager", m_initFunc);
    lua->ReleaseLuaFunc("LuaUIManagerOpenUI", m_openFunc);
    lua->ReleaseLuaFunc("LuaUIManagerCloseUI", m_closeFunc);
    lua->ReleaseLuaFunc("LuaUIManagerOpenUI", m_openFuncStrings);
}

} // namespace Game

void NetworkMessageToLua::Init() {
    Util::Lua::LuaManager::Instance()->GetLuaFunc("OnNetMessage", m_netLuaEventFunc);
}

void NetworkMessageToLua::OnReleaseAll() {
    Util::Lua::LuaManager::Instance()->ReleaseLuaFunc("OnNetMessage", m_netLuaEventFunc);
}

namespace Util {

using Engine::Ref;

Ref<GameObjectForLua> GameObjectForLua::CreateInstance() {
    auto go = Engine::SceneObject::Create("GameObjectForLua");
    auto c = go->AddComponent<GameObjectForLua>();
    go->KeepAcrossLoads();
    return c;
}

Ref<GameObjectForLua> GameObjectForLua::CreateInstance(Ref<Engine::Object> o) {
    // Accepts an object or one of its components; anything else ends in a null result.
    Ref<Engine::SceneObject> go = Engine::Cast<Engine::SceneObject>(o);
    if (!go) {
        if (auto comp = Engine::Cast<Engine::Component>(o)) go = comp->sceneObject();
    }
    if (!go) return nullptr;
    auto c = go->GetComponent<GameObjectForLua>();
    // An existing component is reused, so callbacks already set on it stay.
    if (!c) c = go->AddComponent<GameObjectForLua>();
    // Only an object without a parent is marked as kept; a child is left as it is.
    if (!go->transform()->Parent()) go->KeepAcrossLoads();
    return c;
}

Ref<Engine::Object> GameObjectForLua::CreateGameObject() {
    return Engine::SceneObject::Create("GameObject");
}

Ref<Engine::Object> GameObjectForLua::Find(const std::string& name) {
    return Engine::SceneObject::Find(name);
}

void GameObjectForLua::DestroyInstance(Ref<GameObjectForLua> i) {
    if (!i) return;
    Ref<Engine::SceneObject> go = i->sceneObject();
    if (go) Engine::SceneObject::DestroyImmediate(go);
}

void GameObjectForLua::OnUpdate() {
    m_onUpdate();
}

void GameObjectForLua::OnFixedUpdate() {
    m_onFixUpdate();
}

void GameObjectForLua::OnDestroy() {
    // Called before the clearing, so the other callbacks are still set while it runs.
    m_onDestroy();
    m_onStart = m_onUpdate = m_onFixUpdate = m_onEnable = m_onDisable = m_onDestroy = m_onVisible =
        m_onInvisible = nullptr;
}

} // namespace Util
