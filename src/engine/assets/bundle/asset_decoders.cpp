#include "engine/assets/bundle/asset_decoders.h"

#include "engine/assets/asset_lookup.h"
#include "engine/assets/bundle/asset_types.h"
#include "engine/assets/bundle/bundle.h"
#include "engine/assets/template.h"
#include "engine/base/json.h"
#include "engine/base/thread.h"
#include "engine/reflect/value_call.h"

#include <map>

namespace Engine {

/// The decoders of the graphics and media layers' classes (media_decoders.cpp).
std::vector<std::pair<std::string, AssetDecoders::Decoder>> MediaDecoders();

namespace {

/// The assets that a template or data asset of a bundle names: its entry's references, each in
/// the bundle itself or in a loaded dependency.
class EntryLookup final : public AssetLookup {
public:
    explicit EntryLookup(const AssetSource& s)
        : s_(s) {}
    Ref<Object> FindAsset(std::string_view name, const Reflect::TypeInfo* type) override {
        return s_.Resolve(name, type);
    }
    std::optional<std::string> ReadText(std::string_view) override { return std::nullopt; }

private:
    const AssetSource& s_;
};

/// A data asset: an object of an asset class of the type table, from its "$type" and stored
/// fields.
Ref<Object> DecodeData(const AssetSource& s, const Reflect::TypeInfo* type) {
    EntryLookup lookup(s);
    Ref<Object> o = Template::ParseAsset(s.Text(), s.entry->name, &lookup);
    if (!o || !type->isInstance(o.Get()))
        throw FormatError("the data asset is no " + std::string(type->fullName));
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
                                       EntryLookup lookup(s);
                                       return Template::Parse(s.Text(), s.entry->name, &lookup);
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
