// AssetLookup: where templates and data assets find the assets that they name, and the source
// text of other templates. The asset service implements it over the bundles; MemoryAssets is
// the in-memory form that tools and tests fill by hand.
//
//     MemoryAssets assets;
//     assets.AddText("Bullet", bulletJson);            // a template, loaded on first use
//     assets.AddAsset("ui/heart", heartTexture);       // any object
//     Ref<Template> gun = Template::Load("Gun", assets);
//
// Main thread only. Whatever a lookup returns is kept alive by the template that asked for it.
#pragma once
#include "engine/base/object.h"
#include "engine/reflect/type_info.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Engine {

class AssetLookup {
public:
    virtual ~AssetLookup() = default;
    /// The asset of that name, of type or a class derived from it (none for any type); none when
    /// there is no such asset. May throw (a damaged asset).
    virtual Ref<Object> FindAsset(std::string_view name, const Reflect::TypeInfo* type) = 0;
    /// The source text of the template or data asset of that name, or nothing.
    virtual std::optional<std::string> ReadText(std::string_view name) = 0;
};

/// What a lookup that only checks (the packer) gives for an asset that it does not load: the
/// class that the asset will have. A template takes it where that class fits the field, and sets
/// nothing from it; such a template is for checking, not for instantiating.
class AssetStandIn final : public Object {
public:
    explicit AssetStandIn(std::string className)
        : className(std::move(className)) {}
    const std::string className;
};

/// Assets and texts held in memory. A name given as text is loaded on first use (a template,
/// or a data asset when its text has a "$type") and kept.
class MemoryAssets final : public AssetLookup {
public:
    void AddAsset(std::string name, Ref<Object> asset);
    void AddText(std::string name, std::string text);
    /// Drops everything (loaded texts too).
    void Clear();

    Ref<Object> FindAsset(std::string_view name, const Reflect::TypeInfo* type) override;
    std::optional<std::string> ReadText(std::string_view name) override;

private:
    std::map<std::string, Ref<Object>, std::less<>> assets_;
    std::map<std::string, std::string, std::less<>> texts_;
    std::set<std::string, std::less<>> loading_; // names being loaded, to refuse a cycle
};

} // namespace Engine
