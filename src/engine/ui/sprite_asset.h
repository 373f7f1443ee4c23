// SpriteAsset: pictures that distance-field texts place inline with <sprite=N>, all cut from one
// sheet so that glyphs and pictures draw together. Each cell has a name, a hash of that name (for
// quick lookups by scripts that keep the hash), its index in the table and its rectangle on the
// sheet. A picture is scaled to the text's size: its height is glyphScale times the font size.
//
//     auto emoji = SpriteAsset::FromGrid(sheet, 8, 8, {"smile", "cry", ...});
//     SpriteAsset::Default(emoji);              // texts without a sprite asset of their own
//     text->text("hello <sprite=0>");
//
// Sprite assets live while a handle exists. Main thread only.
#pragma once
#include "engine/base/object.h"
#include "engine/graphics/texture.h"
#include "engine/math/rect.h"
#include "engine/reflect/annotations.h"
#include "engine/ui/text_generator.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

struct SCRIPT() SpriteCharacter {
    std::string name;
    /// SpriteAsset::GetSimpleHashCode(name).
    int hashCode = 0;
    /// Its place in the table, the N of <sprite=N>.
    int index = 0;
    /// Sheet pixels, from the lower left.
    Rect glyphRect;
    /// Height relative to the font size.
    float glyphScale = 1;
};

class SCRIPT() SpriteAsset final : public Object {
public:
    /// The one set with Default(asset); none until then.
    static Ref<SpriteAsset> Default();
    static void Default(Ref<SpriteAsset> asset);

    /// A table of cells on sheet; each cell's index and hash are set from its place and name.
    /// A rectangle outside the sheet is refused (ArgumentError).
    static Ref<SpriteAsset> Create(Ref<Texture> sheet, std::vector<SpriteCharacter> cells);
    /// columns x rows equal cells, named in reading order from the top-left (missing names: their
    /// index as text).
    static Ref<SpriteAsset> FromGrid(Ref<Texture> sheet, int columns, int rows,
                                     std::vector<std::string> names);
    /// The hash of a name that sprite cells carry: 32-bit, wrapping, over the UTF-8 bytes.
    static int GetSimpleHashCode(std::string name);

    PROPERTY Ref<Texture> spriteSheet() const noexcept { return sheet_; }
    PROPERTY std::vector<SpriteCharacter> spriteCharacterTable() const { return cells_; }
    PROPERTY int spriteCount() const noexcept { return static_cast<int>(cells_.size()); }
    /// The index of the cell with that hash, or -1.
    int GetSpriteIndexFromHashcode(int hashCode) const;
    /// The index of the cell with that name, or -1.
    int GetSpriteIndexFromName(std::string name) const;

    /// The quad of cell index at pixelSize (see GlyphSource); false for no such cell.
    NOSCRIPT bool Quad(int index, int pixelSize, float& advance, GlyphSource::Quad& q) const;

private:
    SpriteAsset() = default;
    Ref<Texture> sheet_;
    std::vector<SpriteCharacter> cells_;
    std::unordered_map<int, int> byHash_;
};

} // namespace Engine
