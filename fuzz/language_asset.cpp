// Language assets and their translations come from outside: any text read as a language asset,
// as a translation's language and text lists, or as a format gives a result or a clear error.
#include "engine/assets/template.h"
#include "engine/base/error.h"
#include "engine/base/json.h"
#include "text/language_assets/zw_localization.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    using Yarlo::ZWLocalizationControl;
    using Yarlo::ZWLocalizeTranslation;

    // The input as the stored form of a language asset (only that class: others have effects of
    // their own when they load).
    try {
        if (Engine::Json::Parse(input)["$type"].AsString("") != "Yarlo.ZWLanguageSource")
            throw Engine::FormatError("");
        Engine::Ref<Engine::Object> o = Engine::Template::ParseAsset(input, "fuzz.asset.json", nullptr);
        if (auto source = Engine::Cast<Yarlo::ZWLanguageSource>(o)) {
            source->OnBeforeSerialize();
            for (const auto& t : source->translations) {
                if (!t) continue;
                if (source->GetTranslation(t->phrase) != t) std::abort();
                try {
                    ZWLocalizationControl::GetTranslationLocalizeTranslation(t);
                } catch (const Engine::Error&) {
                }
            }
        }
    } catch (const Engine::Error&) {
    }

    // The first line as the language list, the rest as the texts; then the input as a
    // translation's stored text and as a format.
    const std::size_t cut = input.find('\n');
    const std::string top = input.substr(0, cut);
    const std::string texts = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    auto made = Engine::MakeRef<ZWLocalizeTranslation>("P", top, texts);
    auto raw = Engine::MakeRef<ZWLocalizeTranslation>();
    raw->phrase = "P";
    raw->text = input;
    for (const auto& t : {made, raw}) {
        try {
            const std::string text = ZWLocalizationControl::GetTranslationLocalizeTranslation(t);
            // Each input byte gives at most one character (a damaged byte a replacement character).
            if (text.size() > input.size() * 3) std::abort();
        } catch (const Engine::Error&) {
        }
    }
    try {
        const std::string out = Yarlo::FormatPositional(input, {"a", std::nullopt, "ccc"});
        if (out.size() > input.size() * 3 + 3) std::abort();
    } catch (const Engine::FormatError&) {
    }
    return 0;
}
