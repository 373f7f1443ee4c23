// DistanceFieldFont: a font asset for texts that stay sharp at any scale. It draws from a Font's
// faces (and so from its fallbacks: the default font has a Chinese face behind it), and keeps
// every glyph that a text has needed as a signed distance field in one one-channel atlas texture,
// drawn once by FreeType's own distance-field renderer at samplingPointSize pixels. Texts scale
// those fields to any size; the shader turns distance into coverage per screen pixel.
//
//     Ref<DistanceFieldFont> chat = DistanceFieldFont::CreateFontAsset(Font::Load("fonts/Chat.ttf"));
//     chat->TryAddCharacters("你好, world");   // warm the atlas ahead of time (optional)
//     text->font(chat);
//
// When the atlas is full it grows once to twice its size; after that it starts over, and texts
// drawn before draw again (generation changes). ClearFontAssetData forgets the glyphs and keeps
// the atlas's size. Font assets live while a handle exists; Default() lives for the process.
// Main thread only.
#pragma once
#include "engine/base/object.h"
#include "engine/graphics/material.h"
#include "engine/graphics/texture.h"
#include "engine/ui/font.h"
#include "engine/ui/text_generator.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

class SCRIPT() DistanceFieldFont final : public Object {
public:
    /// On Font::Default(), or the one set with Default(asset).
    static Ref<DistanceFieldFont> Default();
    /// Makes asset the default of every distance-field text without a font of its own (none:
    /// back to the one on Font::Default()).
    static void Default(Ref<DistanceFieldFont> asset);
    /// A font asset on font (none: Font::Default()). samplingPointSize 8 to 256, padding (the
    /// field's spread in pixels) 2 to 32, atlasSize 64 to 4096 (ArgumentError otherwise).
    static Ref<DistanceFieldFont> CreateFontAsset(Ref<Font> font, int samplingPointSize = 48, int padding = 6,
                                                  int atlasSize = 1024);

    PROPERTY std::string name() const { return name_; }
    PROPERTY void name(std::string n) { name_ = std::move(n); }
    PROPERTY Ref<Font> sourceFont() const noexcept { return font_; }
    PROPERTY int samplingPointSize() const noexcept { return sampling_; }
    PROPERTY int padding() const noexcept { return padding_; }
    PROPERTY int atlasWidth() const noexcept { return atlasSize_; }
    PROPERTY int atlasHeight() const noexcept { return atlasSize_; }
    /// The one-channel atlas (distance 128 on the outline, more inside).
    PROPERTY Ref<Texture2D> atlasTexture();
    /// Glyphs in the atlas now.
    PROPERTY int glyphCount() const noexcept { return static_cast<int>(glyphs_.size()); }
    /// Fields drawn since the asset was made (a glyph is drawn once until the atlas starts over).
    PROPERTY std::int64_t glyphsDrawn() const noexcept { return drawn_; }

    /// Whether the font or one of its fallbacks has the character.
    bool HasCharacter(int codePoint);
    /// Draws the glyphs of text's characters now; false when one of them has no glyph.
    bool TryAddCharacters(std::string text);
    /// Forgets every glyph that texts added; the atlas keeps its size.
    void ClearFontAssetData();

    // For distance-field texts.
    struct GlyphRect {
        int x = 0, y = 0, width = 0, height = 0; ///< atlas pixels, y from the bottom
        int left = 0, top = 0;                   ///< sampling pixels from the pen to the top-left
    };
    /// The glyph's field in the atlas, drawing it when needed; null for a glyph without one.
    NOSCRIPT const GlyphRect* Find(Font::Glyph g);
    /// The quad of g at pixelSize (see GlyphSource).
    NOSCRIPT bool Quad(Font::Glyph g, int pixelSize, bool bold, GlyphSource::Quad& q);
    /// Changes whenever glyphs moved in the atlas.
    NOSCRIPT std::uint64_t generation() const noexcept { return generation_; }
    /// Sends glyphs drawn since the last call to the device.
    NOSCRIPT void Apply();
    /// The material texts draw with: the atlas, with this asset's spread, and sprites from
    /// spriteSheet (none: a white texture).
    NOSCRIPT Ref<Material> MaterialFor(const Ref<Texture>& spriteSheet);

    ~DistanceFieldFont() override;

private:
    DistanceFieldFont() = default;
    void Reset(int size);
    bool Pack(int w, int h, int& x, int& y);

    std::string name_;
    Ref<Font> font_;
    int sampling_ = 48, padding_ = 6, atlasSize_ = 1024, maxAtlasSize_ = 2048;
    std::vector<std::uint8_t> pixels_;
    Ref<Texture2D> texture_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    bool dirty_ = false;
    std::uint64_t generation_ = 1;
    std::int64_t drawn_ = 0;
    std::unordered_map<std::uint64_t, GlyphRect> glyphs_;
    std::unordered_map<std::uint64_t, bool> blank_; // glyphs without a field
    std::unordered_map<std::uint64_t, Ref<Material>> materials_;
};

} // namespace Engine
