// Chat lines come from other players and the server: any text parses with the sprite and link
// tags, every character accounts for its UTF-16 units, link indexes stay inside the link list,
// the link rewriting of system lines keeps its vertex ranges inside the shown text, and a
// distance-field layout (wrapped, measured, with pictures) gives one quad per unit.
#include "engine/base/text.h"
#include "engine/ui/distance_field_font.h"
#include "engine/ui/markup.h"
#include "engine/ui/sprite_asset.h"
#include "engine/ui/text_generator.h"
#include "text/effects/hyperlink_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Source final : Engine::GlyphSource {
    Engine::Ref<Engine::DistanceFieldFont> font =
        Engine::DistanceFieldFont::CreateFontAsset(Engine::Font::Default(), 24, 4, 256);
    Engine::Ref<Engine::SpriteAsset> sprites = Engine::SpriteAsset::FromGrid(
        Engine::MakeRef<Engine::Texture2D>(8, 8, Engine::TextureFormat::RGBA32, false), 2, 2, {"a", "b"});
    bool GlyphQuad(Engine::Font::Glyph g, int px, bool bold, Quad& q) override {
        return font->Quad(g, px, bold, q);
    }
    bool SpriteQuad(int index, int px, float& advance, Quad& q) override {
        return sprites->Quad(index, px, advance, q);
    }
    std::uint64_t generation() const override { return font->generation(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Engine::MarkupChar> chars;
    Engine::MarkupExtras extras;
    Engine::Markup::Parse(text, true, chars, &extras);
    std::size_t units = 0;
    for (const auto& c : chars) {
        if (c.sprite >= 0 ? c.codePoint != 0xFFFC : c.units != (c.codePoint > 0xFFFF ? 2 : 1)) std::abort();
        if (c.link >= static_cast<int>(extras.linkIds.size())) std::abort();
        units += c.units;
    }
    if (units != Engine::Utf16Length(text)) std::abort();

    std::vector<HyperlinkText::HyperlinkInfo> links;
    std::string shown = HyperlinkText::Rewrite(text, "<color=blue>", links);
    int shownUnits = static_cast<int>(Engine::Utf16Length(shown));
    for (const auto& l : links)
        if (l.startIndex < 0 || l.endIndex < l.startIndex - 1 || l.endIndex >= shownUnits * 4) std::abort();

    static Source source;
    static Engine::Ref<Engine::TextGenerator> gen = [] {
        auto g = Engine::MakeRef<Engine::TextGenerator>();
        g->glyphSource(&source);
        return g;
    }();
    Engine::TextGenerationSettings s;
    s.generationExtents = {static_cast<float>(size % 300), static_cast<float>(size % 97)};
    s.fontSize = 20;
    s.verticalOverflow = Engine::VerticalWrapMode::Overflow;
    gen->Populate(text, s);
    if (gen->vertexCount() != gen->characterCount() * 4) std::abort();
    if (gen->characterCount() != static_cast<int>(units)) std::abort();
    (void)gen->GetPreferredWidth(text, s);
    (void)gen->GetPreferredHeight(text, s);
    return 0;
}
