/*
 * Builds tables of named pictures cut from one sheet and turns a table index into a quad for text.
 * Create checks the rectangles and fills in index and hash; FromGrid only computes equal cells and
 * passes them to Create, so both obey the same checks. The name and hash lookups give the index
 * that Quad takes, and their -1 for a miss is an index Quad refuses.
 */
#include "engine/ui/sprite_asset.h"

#include "engine/base/error.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
Ref<SpriteAsset>& DefaultSlot() {
    static Ref<SpriteAsset> set;
    return set;
}
} // namespace

Ref<SpriteAsset> SpriteAsset::Default() {
    Ref<SpriteAsset>& set = DefaultSlot();
    // The slot can still hold an asset that is no longer alive; callers then get an empty handle,
    // as if none were set.
    return set && set->IsAlive() ? set : Ref<SpriteAsset>();
}

void SpriteAsset::Default(Ref<SpriteAsset> asset) {
    DefaultSlot() = std::move(asset);
}

int SpriteAsset::GetSimpleHashCode(std::string name) {
    std::uint32_t h = 0;
    // Each step is h * 33 xor the byte, wrapping in 32 bits. For "ab": 97, then 97 * 33 = 3201,
    // and 3201 ^ 98 = 3299.
    for (unsigned char c : name) h = ((h << 5) + h) ^ c;
    return static_cast<int>(h);
}

Ref<SpriteAsset> SpriteAsset::Create(Ref<Texture> sheet, std::vector<SpriteCharacter> cells) {
    if (!sheet) throw ArgumentError("a sprite asset needs a sheet");
    Ref<SpriteAsset> a(new SpriteAsset());
    a->sheet_ = sheet;
    float w = static_cast<float>(sheet->width()), h = static_cast<float>(sheet->height());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SpriteCharacter& c = cells[i];
        const Rect& r = c.glyphRect;
        // The negated test also refuses a NaN width or height. The 0.01 of slack absorbs rounding
        // in FromGrid's fractional cell sizes.
        if (!(r.width > 0 && r.height > 0) || r.x < 0 || r.y < 0 || r.x + r.width > w + 0.01f ||
            r.y + r.height > h + 0.01f)
            throw ArgumentError("the sprite '" + c.name + "' lies outside its sheet");
        if (!(c.glyphScale > 0) || !std::isfinite(c.glyphScale)) c.glyphScale = 1;
        c.index = static_cast<int>(i);
        c.hashCode = GetSimpleHashCode(c.name);
        a->byHash_.emplace(c.hashCode, c.index); // the first of a hash wins, as lookups by name do
    }
    a->cells_ = std::move(cells);
    return a;
}

Ref<SpriteAsset> SpriteAsset::FromGrid(Ref<Texture> sheet, int columns, int rows,
                                       std::vector<std::string> names) {
    if (!sheet) throw ArgumentError("a sprite asset needs a sheet");
    if (columns < 1 || rows < 1 || columns > 1024 || rows > 1024)
        throw ArgumentError("a grid of 1 to 1024 cells a side");
    float cw = static_cast<float>(sheet->width()) / static_cast<float>(columns);
    float ch = static_cast<float>(sheet->height()) / static_cast<float>(rows);
    std::vector<SpriteCharacter> cells;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            std::size_t i = static_cast<std::size_t>(r * columns + c);
            SpriteCharacter s;
            s.name = i < names.size() ? names[i] : std::to_string(i);
            // Rows count from the top but rectangles from the sheet's lower edge. On a 256 x 256
            // sheet cut 8 x 8, cell 9 (r = 1, c = 1) starts at x 32, y 192.
            s.glyphRect = Rect(static_cast<float>(c) * cw, static_cast<float>(rows - 1 - r) * ch, cw, ch);
            cells.push_back(std::move(s));
        }
    return Create(std::move(sheet), std::move(cells));
}

int SpriteAsset::GetSpriteIndexFromHashcode(int hash) const {
    auto it = byHash_.find(hash);
    return it == byHash_.end() ? -1 : it->second;
}

int SpriteAsset::GetSpriteIndexFromName(std::string name) const {
    for (const SpriteCharacter& c : cells_)
        if (c.name == name) return c.index;
    return -1;
}

bool SpriteAsset::Quad(int index, int px, float& advance, GlyphSource::Quad& q) const {
    if (index < 0 || index >= static_cast<int>(cells_.size()) || !sheet_) return false;
    const SpriteCharacter& c = cells_[static_cast<std::size_t>(index)];
    const Rect& r = c.glyphRect;
    // As tall as the font's size, standing a little below the baseline as a glyph with descender.
    float height = static_cast<float>(px) * c.glyphScale;
    // With px 40, glyphScale 1 and a 64 x 32 cell: height 40, width 80, left 1.6, bottom -8, top
    // 32, advance 83.2.
    float width = height * r.width / r.height;
    q.left = static_cast<float>(px) * 0.04f;
    q.right = q.left + width;
    q.bottom = -0.2f * height;
    q.top = q.bottom + height;
    float w = static_cast<float>(sheet_->width()), h = static_cast<float>(sheet_->height());
    q.uvMin = {r.x / w, r.y / h};
    q.uvMax = {(r.x + r.width) / w, (r.y + r.height) / h};
    q.uv1 = {1, 0};
    advance = width + static_cast<float>(px) * 0.08f;
    return true;
}

} // namespace Engine
