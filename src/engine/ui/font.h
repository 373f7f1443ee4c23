// Font: a typeface that texts draw with, through FreeType. Glyphs are drawn into one shared
// atlas texture the first time a text needs them, at the pixel size the screen shows them, so
// texts of every font and size batch together. A character that the font lacks comes from its
// fallbacks: Font::Default() is the system's sans-serif with an installed Chinese font behind it,
// and for anything still missing the system is asked for a font that has it; failing that, the
// font's own missing-glyph box is drawn.
//
//     Ref<Font> title = Font::Load("fonts/Title.ttf");   // falls back to Font::Default()
//     text->font(title);
//
// Fonts live while a handle exists; Default() lives for the process. Main thread only.
#pragma once
#include "engine/base/object.h"
#include "engine/graphics/texture.h"
#include "engine/reflect/annotations.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

enum class SCRIPT() FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

class SCRIPT() Font final : public Object {
public:
    ~Font() override;

    /// The system's sans-serif with a Chinese fallback; a font without faces when the system has
    /// none (it draws boxes).
    static Ref<Font> Default();
    /// A TrueType or OpenType file (IoError, FormatError). It falls back to Default().
    static Ref<Font> Load(std::string path);
    /// The same from the file's bytes; name is what messages and fontNames show.
    static Ref<Font> FromBytes(std::string bytes, std::string name);
    /// The installed font that the system matches to a family name ("Noto Sans", "serif").
    static Ref<Font> CreateDynamicFontFromOSFont(std::string familyName, int size = 16);

    PROPERTY std::string name() const { return name_; }
    PROPERTY std::vector<std::string> fontNames() const;
    /// Whether the font or one of its fallbacks has the character.
    bool HasCharacter(int codePoint);
    /// Fonts asked, in order, for characters that this one lacks.
    PROPERTY std::vector<Ref<Font>> fallbacks() const { return fallbacks_; }
    PROPERTY void fallbacks(std::vector<Ref<Font>> list) { fallbacks_ = std::move(list); }
    /// The atlas texture that every font draws from.
    PROPERTY static Ref<Texture> atlasTexture();

    // For the text generator.
    struct Glyph {
        int face = -1;      ///< index into the font's face chain; -1 draws a box
        unsigned index = 0; ///< glyph index in that face
    };
    struct Image {
        int x = 0, y = 0, width = 0, height = 0; ///< atlas pixels
        int bearingX = 0, bearingY = 0;          ///< pixels from the pen to the top-left
    };
    struct LineMetrics {
        float ascender = 0, descender = 0, height = 0; ///< pixels; descender is negative
    };
    /// Finds the face and glyph for a character.
    NOSCRIPT Glyph Resolve(char32_t codePoint);
    /// The pen advance in pixels.
    NOSCRIPT float Advance(Glyph g, int pixelSize, bool bold, bool italic);
    /// The glyph in the atlas, drawing it there when needed; null for a glyph without pixels.
    NOSCRIPT const Image* Render(Glyph g, int pixelSize, bool bold, bool italic);
    NOSCRIPT LineMetrics Metrics(int pixelSize);
    /// Changes whenever the atlas was cleared or grew: texts made before must be made again.
    NOSCRIPT static std::uint64_t atlasGeneration() noexcept;
    NOSCRIPT static Vector2 atlasSize() noexcept;
    /// Sends glyphs drawn since the last call to the device.
    NOSCRIPT static void ApplyAtlas();
    /// How many glyphs have been drawn into the atlas since start.
    NOSCRIPT static std::int64_t glyphsDrawn() noexcept;
    /// Forgets every glyph (tests; a device loss).
    NOSCRIPT static void ClearAtlas();

    /// A glyph's signed distance field, as FreeType's own SDF renderer draws it: one byte a pixel,
    /// rows top to bottom, 128 on the outline and more inside; left and top place the field's
    /// top-left corner from the pen, in pixels, spread pixels beyond the outline included.
    struct DistanceField {
        int width = 0, height = 0, left = 0, top = 0;
        std::vector<std::uint8_t> pixels;
    };
    /// Draws the distance field of g at pixelSize; false for a glyph without an outline (a space,
    /// a picture glyph) or one the face cannot draw.
    NOSCRIPT bool RenderDistanceField(Glyph g, int pixelSize, int spread, DistanceField& out);

    struct Faces;

private:
    Font();
    std::string name_;
    std::shared_ptr<Faces> faces_;
    std::vector<Ref<Font>> fallbacks_;
    bool systemFallback_ = false;
};

} // namespace Engine
