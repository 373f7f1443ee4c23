// The small bridges between the framework and the game's Lua: LuaUIHelper (open and close
// Lua-managed screens, ask Lua for texts), NetworkMessageToLua (every game-server message to the
// Lua global "OnNetMessage") and GameObjectForLua (a component whose engine notifications reach
// Lua as plain callbacks).
//
// The first two bind their Lua globals when the Lua host starts and clear them when it is
// released, so nothing calls into a released environment; a call while unbound does nothing.
// Main thread only.
#pragma once
#include "core/singleton/single_instance.h"
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

#include <string>
#include <vector>

namespace Game {

using LuaManagerNormalFunc = Engine::Callback<void()>;
using LuaUIManagerStringFunc = Engine::Callback<void(std::string)>;
using LuaUIManagerStringFuncParamsString = Engine::Callback<void(std::string, std::vector<std::string>)>;
using LuaGetCurLanguage = Engine::Callback<std::string(int, std::vector<std::string>)>;

class LuaUIHelper final : public Util::SingleInstance::SingleInstance<LuaUIHelper> {
public:
    /// Reads "InitLuaUIManager" and calls it at once, then "GetCurLanguage", "LuaUIManagerOpenUI"
    /// (one argument), "LuaUIManagerCloseUI" and "LuaUIManagerOpenUI" again (two arguments).
    void Init();
    /// With strings: the two-argument view of "LuaUIManagerOpenUI"; without: the one-argument one.
    void OpenUI(const std::string& name, const std::vector<std::string>& strs);
    void CloseUI(const std::string& name) { m_closeFunc(name); }
    /// The text Lua gives for the id; empty when unbound.
    std::string GetCurLanguage(int id, const std::vector<std::string>& args) {
        return m_getCurLanguage(id, args);
    }
    void OnReleaseAll() override;

private:
    friend class Util::SingleInstance::SingleInstance<LuaUIHelper>;
    LuaUIHelper() = default;
    LuaManagerNormalFunc m_initFunc;
    LuaUIManagerStringFunc m_openFunc;
    LuaUIManagerStringFunc m_closeFunc;
    LuaUIManagerStringFuncParamsString m_openFuncStrings;
    LuaGetCurLanguage m_getCurLanguage;
};

} // namespace Game

using CSToLuaNetLuaEvent = Engine::Callback<void(int, Engine::Bytes)>;

class NetworkMessageToLua final : public Util::SingleInstance::SingleInstance<NetworkMessageToLua> {
public:
    void Init();
    /// Hands one message to "OnNetMessage"; dropped while it is not bound.
    void OnMessage(int id, const Engine::Bytes& message) { m_netLuaEventFunc(id, message); }
    void OnReleaseAll() override;

private:
    friend class Util::SingleInstance::SingleInstance<NetworkMessageToLua>;
    NetworkMessageToLua() = default;
    CSToLuaNetLuaEvent m_netLuaEventFunc;
};

namespace Util {

/// A component whose engine notifications call the Lua functions set in its fields. When it is
/// destroyed it calls m_onDestroy and then clears every field, so no Lua function is kept.
class SCRIPT() GameObjectForLua final : public Engine::Component {
public:
    Engine::Callback<void()> m_onStart;
    Engine::Callback<void()> m_onUpdate;
    Engine::Callback<void()> m_onFixUpdate;
    Engine::Callback<void()> m_onEnable;
    Engine::Callback<void()> m_onDisable;
    Engine::Callback<void()> m_onDestroy;
    /// Called when the object's renderer becomes visible to a camera (and invisible to all).
    Engine::Callback<void()> m_onVisible;
    Engine::Callback<void()> m_onInvisible;

    /// Always none; scripts compare against it.
    static inline const Engine::Ref<Engine::Object> NULL_;

    /// A new object kept across scene loads, with this component.
    static Engine::Ref<GameObjectForLua> CreateInstance();
    /// The component of the object (added when missing), which is then kept across scene loads;
    /// none for none.
    static Engine::Ref<GameObjectForLua> CreateInstance(Engine::Ref<Engine::Object> go);
    /// A new empty object (not kept across loads).
    static Engine::Ref<Engine::Object> CreateGameObject();
    static bool IsGameObjectVaild(Engine::Ref<Engine::Object> go) { return static_cast<bool>(go); }
    /// An active object by name or path.
    static Engine::Ref<Engine::Object> Find(const std::string& name);
    /// Destroys the component's object at once when both are alive.
    static void DestroyInstance(Engine::Ref<GameObjectForLua> i);

    /// The renderers' visibility notices (for the graphics layer).
    NOSCRIPT void BecameVisible(bool visible) { visible ? m_onVisible() : m_onInvisible(); }

protected:
    void OnStart() override { m_onStart(); }
    void OnUpdate() override;
    void OnFixedUpdate() override;
    void OnEnable() override { m_onEnable(); }
    void OnDisable() override { m_onDisable(); }
    void OnDestroy() override;
};

} // namespace Util
