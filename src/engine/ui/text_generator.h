// TextGenerator: lays a text out in a rectangle and makes its quads.
//
// The text is read as rich text (markup.h) when richText is set, broken into lines at the
// places the Unicode line-breaking rules allow (and at line feeds), wrapped at the width unless
// horizontalOverflow is Overflow, cut after the last whole line that fits unless
// verticalOverflow is Overflow, and placed by textAnchor. Characters that the font lacks come
// from its fallbacks.
//
// Quads: four vertices for every UTF-16 unit of the text, in the order top-left, top-right,
// bottom-right, bottom-left; units that show nothing (tags, spaces, line breaks, the second half
// of a surrogate pair) get an empty quad at the pen position. With compact set those are left
// out. Characters on cut lines get no quads. Sizes are measured from font metrics without
// drawing any glyph (GetPreferredWidth, GetPreferredHeight).
//
// A generator is a plain object; Text keeps one. Main thread only.
#pragma once
#include "engine/base/object.h"
#include "engine/math/rect.h"
#include "engine/ui/font.h"
#include "engine/ui/markup.h"
#include "engine/ui/ui_types.h"
#include "engine/ui/vertex_helper.h"

#include <string>
#include <vector>

namespace Engine {

enum class SCRIPT() HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class SCRIPT() VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct SCRIPT() TextGenerationSettings {
    Ref<Font> font;
    Color color{1, 1, 1, 1};
    float fontSize = 32;
    float lineSpacing = 1;
    bool richText = true;
    /// Canvas units to screen pixels: glyphs are drawn at fontSize times this.
    float scaleFactor = 1;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    /// The rectangle's size; the text is placed around pivot (0..1 of it).
    Vector2 generationExtents;
    Vector2 pivot{0.5f, 0.5f};
    /// Leave out the empty quads (see above).
    bool compact = false;
};

/// Where one UTF-16 unit of the text stands: the pen at the top of its line, and its advance.
struct SCRIPT() UICharInfo {
    Vector2 cursorPos;
    float charWidth = 0;
};

struct SCRIPT() UILineInfo {
    /// The UTF-16 index of the line's first unit.
    int startCharIdx = 0;
    int height = 0;
    /// The top of the line, in the rectangle's space.
    float topY = 0;
    float leading = 0;
};

/// What draws a text's glyphs and inline pictures in place of the font's bitmap atlas (the
/// distance-field text gives its own). A quad is in pixels at the glyph's pixel size, from the
/// pen on the baseline, y up; its uv1 goes to the vertices as it stands.
class NOSCRIPT GlyphSource {
public:
    struct Quad {
        float left = 0, top = 0, right = 0, bottom = 0;
        Vector2 uvMin, uvMax, uv1;
    };
    virtual ~GlyphSource() = default;
    /// False for a glyph that shows nothing.
    virtual bool GlyphQuad(Font::Glyph g, int pixelSize, bool bold, Quad& q) = 0;
    /// Picture index of a <sprite=N> tag: its advance and quad; false when there is none.
    virtual bool SpriteQuad(int index, int pixelSize, float& advance, Quad& q) = 0;
    /// Changes whenever quads handed out before have moved in their texture.
    virtual std::uint64_t generation() const = 0;
};

class SCRIPT() TextGenerator final : public Object {
public:
    /// Lays out the text and makes its quads; false when the font could not be used.
    bool Populate(std::string text, TextGenerationSettings settings);
    /// The width that the text takes on one line per line break (no wrapping).
    float GetPreferredWidth(std::string text, TextGenerationSettings settings);
    /// The height at the settings' width (wrapping as the settings say, never cut).
    float GetPreferredHeight(std::string text, TextGenerationSettings settings);

    PROPERTY std::vector<UIVertex> verts() const { return verts_; }
    PROPERTY std::vector<UICharInfo> characters() const { return chars_; }
    PROPERTY std::vector<UILineInfo> lines() const { return lines_; }
    PROPERTY int vertexCount() const noexcept { return static_cast<int>(verts_.size()); }
    /// UTF-16 units of the text.
    PROPERTY int characterCount() const noexcept { return static_cast<int>(chars_.size()); }
    /// UTF-16 units on the lines that are shown (all of them when nothing was cut).
    PROPERTY int characterCountVisible() const noexcept { return visible_; }
    PROPERTY int lineCount() const noexcept { return static_cast<int>(lines_.size()); }
    /// The box around the glyphs drawn.
    PROPERTY Rect rectExtents() const noexcept { return extents_; }
    PROPERTY int fontSizeUsedForBestFit() const noexcept { return bestFitSize_; }

    NOSCRIPT const std::vector<UIVertex>& Verts() const noexcept { return verts_; }
    /// Draws from source (not owned; it must outlive its use here) instead of the font's atlas and
    /// reads the sprite and link tags too; none: the font's atlas and the plain tags.
    NOSCRIPT void glyphSource(GlyphSource* source) noexcept;
    /// The parsed text of the last call, one entry a character, tags included.
    NOSCRIPT const std::vector<MarkupChar>& parsedChars() const noexcept { return parsed_; }
    /// The link ids of the last call's text (with a glyph source).
    NOSCRIPT const std::vector<std::string>& linkIds() const noexcept { return extras_.linkIds; }
    /// How many glyphs were ever drawn into the atlas by any generator (measuring draws none).
    NOSCRIPT static std::int64_t glyphRenders() noexcept;

private:
    struct Item {
        int source; // index into parsed_
        int unit;   // UTF-16 index of its first unit
        Font::Glyph glyph;
        int px;        // pixel size
        float advance; // canvas units
        float ascender, descender, height;
        bool newline, space, breakAfter, mustBreakAfter;
    };
    struct Line {
        int first, last; // items [first, last)
        float width, ascender, descender, advance;
    };
    /// Lays out at fontSize; true when everything fits.
    bool Layout(const TextGenerationSettings& s, float fontSize, bool wrap, bool measureOnly);
    void Prepare(const std::string& text, const TextGenerationSettings& s);
    void Emit(const TextGenerationSettings& s, float fontSize);
    std::size_t Utf16LengthOf() const;

    std::string text_;
    bool rich_ = true;
    std::vector<MarkupChar> parsed_;
    std::vector<Item> items_;
    std::vector<Line> lineList_;
    std::vector<char> breaks_;
    std::vector<std::uint32_t> visibleCps_;
    std::vector<UIVertex> verts_;
    std::vector<UICharInfo> chars_;
    std::vector<UILineInfo> lines_;
    int visible_ = 0;
    int shownLines_ = 0;
    float totalHeight_ = 0;
    Engine::Rect extents_;
    int bestFitSize_ = 0;
    Ref<Font> font_;
    GlyphSource* source_ = nullptr;
    MarkupExtras extras_;
};

} // namespace Engine
