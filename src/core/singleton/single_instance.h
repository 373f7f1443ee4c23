// SingleInstance<T>: the base of the framework's plain singleton services.
//
// The instance is made by T's default constructor on first access and lives until Release;
// the next access after a Release makes a new one. Whoever still holds the old instance (or is
// running inside it) keeps a valid object. Plain singletons are never entered in the registry.
// Main thread only.
//
// Scripts reach a service through the alias that names its instance (`SCRIPT(Lua) using
// SingleInstance_TimeTaskManager = SingleInstance<TimeTaskManager>;` beside the service): the
// service's class has the instance as its base, so Lua writes `Native.Util.TimeTaskManager.Instance`
// for what C++ writes `TimeTaskManager::Instance()`.
//
//     class TimeTaskManager : public SingleInstance<TimeTaskManager> { ... };
//     TimeTaskManager::Instance()->AddTask(...);
//     TimeTaskManager::Instance()->Release();   // logs, calls OnReleaseAll, forgets the instance
#pragma once
#include "core/singleton/instance_manager.h"
#include "core/singleton/type_name.h"
#include "engine/base/log.h"
#include "engine/reflect/annotations.h"

namespace Util::SingleInstance {

template <class T>
class SingleInstance : public Engine::Object, public InterfaceInstance {
public:
    /// The instance, or none before the first access and after Release.
    NOSCRIPT static inline Engine::Ref<T>& s_instance = *new Engine::Ref<T>();
    /// The simple type name of T, set when the instance is made.
    static inline std::string s_name;

    PROPERTY static Engine::Ref<T> Instance() { return GetInstance(); }
    /// Makes the instance on first use.
    static Engine::Ref<T> GetInstance() {
        if (!s_instance) {
            s_name = TypeNameOf<T>();
            s_instance = Engine::Ref<T>(new T());
        }
        return s_instance;
    }

    std::string GetName() const override { return s_name; }

    /// Logs the release, calls OnReleaseAll and forgets the instance.
    void Release() override {
        Engine::Ref<Engine::Object> keep(this);
        Engine::Log::Plain("-------------Release----- " + s_name);
        OnReleaseAll();
        s_instance = nullptr;
    }

    bool IsNeedRegister() const override { return true; }

    /// The service's clean-up, called by Release.
    virtual void OnReleaseAll() {}
};

} // namespace Util::SingleInstance
