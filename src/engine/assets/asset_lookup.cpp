/*
 * Serves assets by name from two maps, finished objects and source texts. A lookup tries the
 * objects first, then parses the text of that name and stores the result among the objects.
 * Parsing is given this same lookup, so assets that a text names load through nested calls.
 */
#include "engine/assets/asset_lookup.h"

#include "engine/assets/template.h"
#include "engine/base/error.h"

namespace Engine {

void MemoryAssets::AddAsset(std::string name, Ref<Object> asset) {
    assets_.insert_or_assign(std::move(name), std::move(asset));
}

void MemoryAssets::AddText(std::string name, std::string text) {
    // A stored object wins over a text, so an old one must go or the new text would stay hidden
    // behind it.
    assets_.erase(name);
    texts_.insert_or_assign(std::move(name), std::move(text));
}

void MemoryAssets::Clear() {
    assets_.clear();
    texts_.clear();
}

Ref<Object> MemoryAssets::FindAsset(std::string_view name, const Reflect::TypeInfo* type) {
    if (auto it = assets_.find(name); it != assets_.end()) return it->second;
    auto text = texts_.find(name);
    if (text == texts_.end()) return nullptr;
    if (loading_.contains(name)) throw StateError("the asset '" + std::string(name) + "' refers to itself");
    const std::string key(name);
    // Done takes the name out again even when parsing throws; otherwise a later try would be
    // refused as a cycle.
    loading_.insert(key);
    struct Done {
        std::set<std::string, std::less<>>& loading;
        const std::string& key;
        ~Done() { loading.erase(key); }
    } done{loading_, key};
    // A data asset names its class at the root; anything else is a template.
    const bool isData = text->second.find("\"$type\"") != std::string::npos &&
                        text->second.find("\"roots\"") == std::string::npos;
    Ref<Object> loaded = isData ? Template::ParseAsset(text->second, key, this)
                                : Ref<Object>(Template::Parse(text->second, key, this));
    assets_.insert_or_assign(key, loaded);
    return loaded;
}

std::optional<std::string> MemoryAssets::ReadText(std::string_view name) {
    auto it = texts_.find(name);
    if (it == texts_.end()) return std::nullopt;
    return it->second;
}

} // namespace Engine
