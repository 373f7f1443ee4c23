// AssetType: the class a load asks for, without templates below the asset service's surface.
#pragma once
#include "engine/base/object.h"

#include <functional>
#include <string>
#include <typeinfo>

namespace Util::Resource {

struct AssetType {
    /// Whether an asset is of the asked class.
    std::function<bool(const Engine::Object&)> accepts;
    /// The class's short name, for messages ("TextAsset").
    std::string shortName = "Object";

    bool Accepts(const Engine::Object& o) const { return !accepts || accepts(o); }

    template <class T>
    static AssetType Of() {
        AssetType t;
        if constexpr (!std::is_same_v<T, Engine::Object>)
            t.accepts = [](const Engine::Object& o) { return dynamic_cast<const T*>(&o) != nullptr; };
        std::string n = typeid(T).name();
        t.shortName = ShortName(n);
        return t;
    }
    static AssetType Any() { return {}; }

private:
    static std::string ShortName(const std::string& mangled);
};

} // namespace Util::Resource
