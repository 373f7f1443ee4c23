// The registry of singletons that can be released together.
//
// The two creating component singletons (MonoSingleInstance, MonoSingleInstanceDontDestroy)
// enter themselves under their scene object's name when they are created; plain singletons
// (SingleInstance) never do. ReleaseAllInstance releases every entry in the order of entering.
// An entry holds its object, so a registered singleton stays valid memory until it leaves the
// table; one whose scene object was destroyed meanwhile is passed over. Main thread only.
#pragma once
#include "engine/base/object.h"

#include <string>
#include <string_view>
#include <vector>

namespace Util::SingleInstance {

/// What the registry knows of a singleton.
class InterfaceInstance {
public:
    virtual ~InterfaceInstance() = default;
    /// The name under which the singleton is registered.
    virtual std::string GetName() const = 0;
    virtual void Release() = 0;
    /// Whether the registry keeps it.
    virtual bool IsNeedRegister() const = 0;
};

class InstanceManager {
public:
    struct Entry {
        std::string name;
        InterfaceInstance* instance;
        Engine::Ref<Engine::Object> holder; // keeps the instance's memory while it is listed
    };

    /// The registered singletons in the order of entering; a name is entered once.
    static inline std::vector<Entry>& s_dic = *new std::vector<Entry>();
    /// True while ReleaseAllInstance runs: Unregister does nothing then.
    static inline bool s_releasing = false;

    /// When the instance's IsNeedRegister is true, stores it under GetName(), replacing an entry
    /// of that name in its place. The instance must be an Engine::Object.
    static void Register(InterfaceInstance& instance);
    /// Removes the entry named instance.GetName(); nothing while releasing all, when
    /// IsNeedRegister is false, or when there is no such entry.
    static void Unregister(InterfaceInstance& instance);
    /// Calls Release on every listed instance that is still alive, then empties the table. An
    /// exception from a Release ends the loop and leaves the table as it is.
    static void ReleaseAllInstance();

    /// The instance listed under name; null when there is none.
    static InterfaceInstance* Find(std::string_view name);
};

} // namespace Util::SingleInstance
