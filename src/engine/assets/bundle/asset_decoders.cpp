#include "engine/assets/bundle/asset_decoders.h"

#include "engine/assets/bundle/asset_types.h"
#include "engine/assets/bundle/bundle.h"
#include "engine/assets/bundle/template.h"
#include "engine/base/json.h"
#include "engine/base/thread.h"
#include "engine/reflect/value_call.h"

#include <map>

namespace Engine {

/// The decoders of the graphics and media layers' classes (media_decoders.cpp).
std::vector<std::pair<std::string, AssetDecoders::Decoder>> MediaDecoders();

namespace {

std::vector<Ref<Object>> ResolveAll(const AssetSource& s) {
    std::vector<Ref<Object>> refs;
    refs.reserve(s.entry->references.size());
    for (std::size_t i = 0; i < s.entry->references.size(); ++i) refs.push_back(s.Resolve(i));
    return refs;
}

/// A data asset: an object of a class of the type table, its stored fields from a JSON object.
Ref<Object> DecodeData(const AssetSource& s, const Reflect::TypeInfo* type) {
    Json json = Json::Parse(s.Text());
    if (!json.IsObject()) throw FormatError("a data asset is a JSON object of stored fields");
    std::vector<Ref<Object>> refs = ResolveAll(s);
    Ref<Object> o(static_cast<Object*>(type->create()));
    for (auto& [k, v] : json.Members()) Reflect::SetStored(type, o.Get(), k, JsonToValue(v, refs));
    return o;
}

std::map<std::string, AssetDecoders::Decoder, std::less<>>& Table() {
    static auto* table = [] {
        auto* t = new std::map<std::string, AssetDecoders::Decoder, std::less<>>();
        (*t)["Engine.TextAsset"] = {
            [](const AssetSource& s) -> Ref<Object> { return MakeRef<TextAsset>(std::string(s.Text())); },
            {},
            false};
        (*t)["Engine.Template"] = {[](const AssetSource& s) -> Ref<Object> {
                                       return MakeRef<Template>(Json::Parse(s.Text()), ResolveAll(s));
                                   },
                                   {},
                                   false};
        (*t)["Engine.SceneAsset"] = {[](const AssetSource& s) -> Ref<Object> {
                                         return MakeRef<SceneAsset>(Json::Parse(s.Text()), ResolveAll(s));
                                     },
                                     {},
                                     false};
        for (auto& [name, decoder] : MediaDecoders()) (*t)[name] = std::move(decoder);
        return t;
    }();
    return *table;
}

} // namespace

void AssetDecoders::Register(std::string className, Decode decode, Unload unload, bool streamed) {
    Table()[std::move(className)] = {std::move(decode), std::move(unload), streamed};
}

const AssetDecoders::Decoder& AssetDecoders::Find(std::string_view className) {
    auto& table = Table();
    if (auto it = table.find(className); it != table.end()) return it->second;
    Decoder made;
    const Reflect::TypeInfo* type = Reflect::Registry::Find(className);
    // Only asset classes are made from bundle bytes: a bundle cannot construct components or
    // services by naming them.
    if (type && type->kind == Reflect::TypeKind::Class && type->create &&
        type->IsA(Reflect::TypeOf<BundleAsset>())) {
        made.decode = [type](const AssetSource& s) { return DecodeData(s, type); };
    } else {
        std::string name(className);
        made.decode = [name](const AssetSource& s) -> Ref<Object> {
            return MakeRef<RawAsset>(name, std::string(s.Text()));
        };
    }
    return table.emplace(std::string(className), std::move(made)).first->second;
}

} // namespace Engine
