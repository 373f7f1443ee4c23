/*
 * Keeps the pixels of a square glyph atlas in memory and hands out quads and materials for drawing
 * from it. A quad request looks its glyph up; on a miss the font renders the field, which is
 * packed on a shelf and copied into the pixel buffer. Upload is a separate step: new pixels only
 * set a dirty flag, and Apply has to run before they are drawn. Reset empties the atlas and raises
 * the generation, so rectangles and texture coordinates taken before it no longer hold.
 */
#include "engine/ui/distance_field_font.h"

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/graphics/shader.h"
#include "engine/ui/markup.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// The face is moved up by one to keep face -1 apart from face 0: face -1 puts 0 in the high half,
// while face 0 with index 5 gives 0x100000005.
std::uint64_t KeyOf(Font::Glyph g) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(g.face + 1)) << 32) | g.index;
}

Ref<DistanceFieldFont>& DefaultSlot() {
    static Ref<DistanceFieldFont> set;
    return set;
}

} // namespace

DistanceFieldFont::~DistanceFieldFont() = default;

Ref<DistanceFieldFont> DistanceFieldFont::Default() {
    // A set asset that has since been destroyed is passed over in favour of the built-in one,
    // which is made on the first call that needs it.
    if (Ref<DistanceFieldFont>& set = DefaultSlot(); set && set->IsAlive()) return set;
    static Ref<DistanceFieldFont> builtIn = CreateFontAsset(Font::Default());
    return builtIn;
}

void DistanceFieldFont::Default(Ref<DistanceFieldFont> asset) {
    DefaultSlot() = std::move(asset);
}

Ref<DistanceFieldFont> DistanceFieldFont::CreateFontAsset(Ref<Font> font, int sampling, int padding,
                                                          int atlasSize) {
    if (sampling < 8 || sampling > 256) throw ArgumentError("a sampling size from 8 to 256 pixels");
    if (padding < 2 || padding > 32) throw ArgumentError("a padding from 2 to 32 pixels");
    if (atlasSize < 64 || atlasSize > 4096) throw ArgumentError("an atlas size from 64 to 4096 pixels");
    Ref<DistanceFieldFont> a(new DistanceFieldFont());
    a->font_ = font ? font : Font::Default();
    a->sampling_ = sampling;
    a->padding_ = padding;
    // The limit for growing: 1024 gives 2048, while 4096 gives 4096 and so never grows.
    a->maxAtlasSize_ = std::min(4096, atlasSize * 2);
    // Set before Reset, which names the new texture after the asset.
    a->name(a->font_->name() + " SDF");
    a->Reset(atlasSize);
    return a;
}

// Keeps the texture object, resized in place, and the materials, so handles that texts hold to
// them stay usable. The count of drawn fields runs on.
void DistanceFieldFont::Reset(int size) {
    atlasSize_ = size;
    pixels_.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    shelfX_ = shelfY_ = shelfH_ = 0;
    glyphs_.clear();
    blank_.clear();
    dirty_ = true;
    ++generation_;
    if (!texture_) {
        texture_ = MakeRef<Texture2D>(size, size, TextureFormat::R8, false, true);
        texture_->name(name() + " Atlas");
        texture_->filterMode(FilterMode::Bilinear);
        texture_->wrapMode(TextureWrapMode::Clamp);
    } else if (texture_->width() != size) {
        texture_->Reinitialize(size, size, TextureFormat::R8, false);
    }
    for (auto& [key, m] : materials_) m->SetVector("_TextureSize", {float(size), float(size), 0, 0});
}

// Fills shelves from left to right; a shelf is as high as its highest field, and one pixel stays
// free between neighbours. In an atlas of 64, fields of 30 by 20 land at x 0 and 31; the third
// would need 62 + 31 = 93, so it opens a shelf at y 21. A failed call may already have closed the
// current shelf.
bool DistanceFieldFont::Pack(int w, int h, int& x, int& y) {
    const int gap = 1;
    if (w + gap > atlasSize_ || h + gap > atlasSize_) return false;
    if (shelfX_ + w + gap > atlasSize_) {
        shelfY_ += shelfH_ + gap;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    if (shelfY_ + h + gap > atlasSize_) return false;
    x = shelfX_, y = shelfY_;
    shelfX_ += w + gap;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

// The pointer leads into glyphs_ and holds only until the next Reset, which a later Find for
// another glyph can cause. Glyphs without a field are remembered too, so the font is not asked for
// them again before a Reset.
const DistanceFieldFont::GlyphRect* DistanceFieldFont::Find(Font::Glyph g) {
    std::uint64_t key = KeyOf(g);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    if (g.face < 0 || blank_.count(key)) return nullptr;
    Font::DistanceField field;
    if (!font_->RenderDistanceField(g, sampling_, padding_, field)) {
        blank_[key] = true;
        return nullptr;
    }
    int x = 0, y = 0;
    if (!Pack(field.width, field.height, x, y)) {
        // Full: grow once, else start over. Texts that drew before draw again.
        Reset(atlasSize_ < maxAtlasSize_ ? atlasSize_ * 2 : atlasSize_);
        // The atlas is empty here, so a second failure means that the field is larger than the
        // whole atlas.
        if (!Pack(field.width, field.height, x, y)) return nullptr;
    }
    // Field rows run top to bottom; texture rows from the bottom.
    for (int r = 0; r < field.height; ++r)
        std::copy_n(field.pixels.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(field.width),
                    field.width,
                    pixels_.data() +
                        static_cast<std::size_t>(y + field.height - 1 - r) *
                            static_cast<std::size_t>(atlasSize_) +
                        static_cast<std::size_t>(x));
    dirty_ = true;
    ++drawn_;
    return &(glyphs_[key] = {x, y, field.width, field.height, field.left, field.top});
}

// With padding 6 the inset is 3. A field 40 wide with left -6, sampled at 48 and wanted at 24
// pixels, gets k = 0.5 and w = 34, so the quad runs from -1.5 to 15.5.
bool DistanceFieldFont::Quad(Font::Glyph g, int px, bool bold, GlyphSource::Quad& q) {
    const GlyphRect* r = Find(g);
    if (!r) return false;
    // The field reaches padding pixels beyond the outline; the quad keeps only what a bold glyph
    // and its soft edge can cover, so that no fragment is spent on empty field.
    const int inset = std::min(std::max(0, padding_ - 3), std::min(r->width, r->height) / 2);
    float k = static_cast<float>(px) / static_cast<float>(sampling_);
    int x = r->x + inset, y = r->y + inset, w = r->width - 2 * inset, h = r->height - 2 * inset;
    q.left = static_cast<float>(r->left + inset) * k;
    q.top = static_cast<float>(r->top - inset) * k;
    q.right = q.left + static_cast<float>(w) * k;
    q.bottom = q.top - static_cast<float>(h) * k;
    // Read after Find, which may have grown the atlas.
    float a = static_cast<float>(atlasSize_);
    q.uvMin = {static_cast<float>(x) / a, static_cast<float>(y) / a};
    q.uvMax = {static_cast<float>(x + w) / a, static_cast<float>(y + h) / a};
    q.uv1 = {0, bold ? 1.0f : 0.0f};
    return true;
}

Ref<Texture2D> DistanceFieldFont::atlasTexture() {
    Apply();
    return texture_;
}

// Copies the whole buffer, however few glyphs are new, so callers add all they need first and
// upload once.
void DistanceFieldFont::Apply() {
    if (!dirty_ || !texture_) return;
    dirty_ = false;
    texture_->CopyRawTextureData(pixels_);
    texture_->Apply(false);
}

bool DistanceFieldFont::HasCharacter(int cp) {
    return font_->HasCharacter(cp);
}

// Goes on after a missing character, so the rest are still drawn. Characters up to the space are
// skipped and never count as missing; glyph index 0 does.
bool DistanceFieldFont::TryAddCharacters(std::string text) {
    bool all = true;
    std::string valid = ValidUtf8(text);
    for (std::size_t i = 0; i < valid.size();) {
        char32_t cp = Markup::Decode(valid, i);
        if (cp <= 0x20) continue;
        Font::Glyph g = font_->Resolve(cp);
        if (g.face < 0 || g.index == 0) {
            all = false;
            continue;
        }
        Find(g);
    }
    Apply();
    return all;
}

void DistanceFieldFont::ClearFontAssetData() {
    Reset(atlasSize_);
}

// Keeps one material per sheet, with key 0 for none, and returns the same handle while it lives;
// texts compare handles to notice a change. The atlas is not set here: a text supplies it as its
// main texture.
Ref<Material> DistanceFieldFont::MaterialFor(const Ref<Texture>& sheet) {
    std::uint64_t key = sheet ? static_cast<std::uint64_t>(sheet->InstanceId()) : 0;
    auto& m = materials_[key];
    if (!m || !m->IsAlive()) {
        Ref<Shader> s = Shader::Find("Kalvet/UI/DistanceField");
        m = MakeRef<Material>(s ? s : Shader::Error());
        m->name(name() + " Material");
        m->SetTexture("_SpriteTex", sheet ? sheet : Ref<Texture>(Texture::white()));
        m->SetVector("_TextureSize", {float(atlasSize_), float(atlasSize_), 0, 0});
        m->SetFloat("_Spread", static_cast<float>(padding_));
        // Grows with the sampling size but is at least 1: 48 gives 2, and 24 or less gives 1.
        m->SetFloat("_BoldWeight", std::max(1.0f, sampling_ / 24.0f));
    }
    return m;
}

} // namespace Engine
