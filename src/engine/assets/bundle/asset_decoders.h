// How a bundle turns a payload into an asset, by the class that the entry names.
//
// Built in: "Engine.TextAsset" (the payload itself), templates and scenes (JSON, see
// template.h), and every class of the type table that derives from BundleAsset and can be made
// (a data asset: a JSON object of its stored fields). Other layers register the classes they own (a texture
// from PNG bytes, say) once at start. A class that nothing knows loads as a RawAsset.
//
//     AssetDecoders::Register("Engine.Texture2D", [](const AssetSource& s) { return DecodePng(s.payload); },
//                             [](Object& o) { static_cast<Texture2D&>(o).Destroy(); });
//
// Decoders run on the main thread, inside Bundle::LoadAsset or an asset request's completion.
// A decoder that throws makes the load give none; the bundle logs the reason.
#pragma once
#include "engine/assets/bundle/bundle_format.h"
#include "engine/base/callback.h"
#include "engine/base/object.h"
#include "engine/reflect/type_info.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace Engine {

class Bundle;

/// What a decoder gets.
struct AssetSource {
    const Bundle* bundle = nullptr;
    const BundleEntry* entry = nullptr;
    /// The payload; empty for a streamed class (see filePath).
    std::span<const std::uint8_t> payload;
    /// For streamed classes of file-backed bundles: where the payload lies.
    std::string filePath;
    std::uint64_t fileOffset = 0;

    std::string_view Text() const { return {reinterpret_cast<const char*>(payload.data()), payload.size()}; }
    /// The asset that reference i of the entry names, loaded from its bundle; none (with a
    /// warning) when that bundle is not loaded or lacks it. With a type, the asset of that name
    /// and class (a glTF file's template and its one mesh share their name).
    Ref<Object> Resolve(std::size_t i, const Reflect::TypeInfo* type = nullptr) const;
    /// The asset of that name among the entry's references, of that class; none when absent.
    Ref<Object> Resolve(std::string_view name, const Reflect::TypeInfo* type) const;
};

class AssetDecoders {
public:
    using Decode = std::function<Ref<Object>(const AssetSource&)>;
    using Unload = std::function<void(Object&)>;

    struct Decoder {
        Decode decode;
        /// Ends an asset when its bundle unloads with its assets; none: BundleAsset::Unload
        /// for bundle assets, nothing for other objects.
        Unload unload;
        /// The payload stays in the file (the decoder gets filePath and fileOffset).
        bool streamed = false;
    };

    /// Registers (or replaces) the decoder of a class. Main thread, before bundles load it.
    static void Register(std::string className, Decode decode, Unload unload = {}, bool streamed = false);
    /// The decoder of a class: a registered one, else the built-in ones; never null (RawAsset).
    static const Decoder& Find(std::string_view className);
};

} // namespace Engine
