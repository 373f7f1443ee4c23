/*
 * Keeps the table of singletons that can be released together. They enter through Register and
 * leave singly through Unregister or all at once in ReleaseAllInstance.
 */
#include "core/singleton/instance_manager.h"

#include "engine/base/error.h"

#include <algorithm>

namespace Util::SingleInstance {

namespace {
auto FindEntry(std::string_view name) {
    return std::find_if(InstanceManager::s_dic.begin(), InstanceManager::s_dic.end(),
                        [&](const InstanceManager::Entry& e) { return e.name == name; });
}
} // namespace

void InstanceManager::Register(InterfaceInstance& instance) {
    if (!instance.IsNeedRegister()) return;
    // InterfaceInstance is not itself an Engine::Object, so the cast crosses to the object base,
    // which the entry needs for its counted reference.
    auto* object = dynamic_cast<Engine::Object*>(&instance);
    if (!object) throw Engine::ArgumentError("a registered singleton must be an object");
    Entry entry{instance.GetName(), &instance, Engine::Ref<Engine::Object>(object)};
    if (auto it = FindEntry(entry.name); it != s_dic.end())
        *it = std::move(entry);
    else
        s_dic.push_back(std::move(entry));
}

void InstanceManager::Unregister(InterfaceInstance& instance) {
    if (s_releasing || !instance.IsNeedRegister()) return;
    if (auto it = FindEntry(instance.GetName()); it != s_dic.end()) s_dic.erase(it);
}

void InstanceManager::ReleaseAllInstance() {
    s_releasing = true;
    // Cleared again at the end, so that later releases of single singletons unregister them.
    struct Done {
        // Being a destructor, this runs also when a Release throws; otherwise Unregister would
        // stay switched off.
        ~Done() { s_releasing = false; }
    } done;
    const std::vector<Entry> entries = s_dic; // a Release may create or release other singletons
    for (const auto& entry : entries) {
        // The holder tests false once its scene object is destroyed, while the raw pointer beside
        // it stays non-null.
        if (entry.holder && entry.instance) entry.instance->Release();
    }
    s_dic.clear();
}

InterfaceInstance* InstanceManager::Find(std::string_view name) {
    auto it = FindEntry(name);
    return it == s_dic.end() ? nullptr : it->instance;
}

} // namespace Util::SingleInstance
