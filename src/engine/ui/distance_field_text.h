// DistanceFieldText: a UI graphic that draws text from a DistanceFieldFont, sharp at any scale.
// It lays out with the shared text generator (markup, line breaking, wrapping, quads one per
// UTF-16 unit) and adds two tags: <sprite=N> places cell N of its sprite asset inline, and
// <link=id>...</link> marks text that FindIntersectingLink finds under a point. Glyphs and
// pictures draw together in one draw; bold thickens the field, masks clip and stencil it, and
// the grey flag works as on every graphic.
//
//     auto line = obj->AddComponent<DistanceFieldText>();
//     line->fontSize(36);
//     line->alignment(TextAlignmentOptions::MidlineLeft);
//     line->text("<link=\"user:42\">Ann</link>: 你好 <sprite=3>");
//     float h = line->preferredHeight();               // at the rectangle's width, nothing drawn
//     int link = line->FindIntersectingLink(tapPosition, camera);
//     if (link >= 0) Open(line->GetLinkID(link));
//
// Without a font of its own it draws with DistanceFieldFont::Default(), without a sprite asset
// with SpriteAsset::Default(). A text belongs to its object.
#pragma once
#include "engine/ui/distance_field_font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/sprite_asset.h"
#include "engine/ui/text_generator.h"

namespace Engine {

class Camera;

/// A horizontal code (Left 1, Center 2, Right 4, Justified 8, Flush 16, Geometry 32) plus a
/// vertical one (Top 256, Middle 512, Bottom 1024, Baseline 2048, Midline 4096, Capline 8192).
/// Justified and Flush lines are set as Left ones, Geometry as Center; Baseline sits as Bottom,
/// Midline and Capline as Middle.
enum class SCRIPT() TextAlignmentOptions {
    TopLeft = 257,
    Top = 258,
    TopRight = 260,
    TopJustified = 264,
    Left = 513,
    Center = 514,
    Right = 516,
    Justified = 520,
    BottomLeft = 1025,
    Bottom = 1026,
    BottomRight = 1028,
    BaselineLeft = 2049,
    Baseline = 2050,
    BaselineRight = 2052,
    MidlineLeft = 4097,
    Midline = 4098,
    MidlineRight = 4100,
    CaplineLeft = 8193,
    Capline = 8194,
    CaplineRight = 8196,
};

/// What happens to lines below the rectangle: Overflow draws them, Truncate leaves them out.
enum class SCRIPT() TextOverflowModes { Overflow = 0, Truncate = 3 };

class SCRIPT() DistanceFieldText : public MaskableGraphic, public ILayoutElement, public GlyphSource {
public:
    DistanceFieldText();

    STORED() PROPERTY std::string text() const { return text_; }
    PROPERTY virtual void text(std::string value);
    PROPERTY Ref<DistanceFieldFont> font() const;
    PROPERTY void font(Ref<DistanceFieldFont> f);
    PROPERTY Ref<SpriteAsset> spriteAsset() const;
    PROPERTY void spriteAsset(Ref<SpriteAsset> a);
    /// Canvas units, from 1 to 500.
    STORED() PROPERTY float fontSize() const noexcept { return fontSize_; }
    PROPERTY void fontSize(float size);
    STORED() PROPERTY FontStyle fontStyle() const noexcept { return style_; }
    PROPERTY void fontStyle(FontStyle s);
    /// Any code of TextAlignmentOptions, or a sum of one horizontal and one vertical code.
    STORED() PROPERTY TextAlignmentOptions alignment() const noexcept { return alignment_; }
    PROPERTY void alignment(TextAlignmentOptions a);
    STORED() PROPERTY bool enableWordWrapping() const noexcept { return wrap_; }
    PROPERTY void enableWordWrapping(bool on);
    STORED() PROPERTY TextOverflowModes overflowMode() const noexcept { return overflow_; }
    PROPERTY void overflowMode(TextOverflowModes m);
    STORED() PROPERTY bool richText() const noexcept { return richText_; }
    PROPERTY void richText(bool on);
    /// Line advance as a multiple of the font's line height.
    STORED() PROPERTY float lineSpacing() const noexcept { return lineSpacing_; }
    PROPERTY void lineSpacing(float s);

    /// Lays the text out and builds its mesh now (its links and sizes then match the text).
    void ForceMeshUpdate();
    /// The size that the text takes: the longest line's width, and the height at the
    /// rectangle's width (wrapping as set). Nothing is drawn.
    Vector2 GetPreferredValues();
    /// The same for another text, width and height standing for the rectangle.
    Vector2 GetPreferredValues(std::string text, float width, float height);

    /// Links in the text, in order of their opening tags.
    PROPERTY int linkCount();
    /// The id of link index (ArgumentError for no such link).
    std::string GetLinkID(int index);
    /// The text that link index covers (sprites and tags left out).
    std::string GetLinkText(int index);
    /// The link under a screen point seen through camera (none: an overlay canvas), or -1.
    int FindIntersectingLink(Vector3 position, Ref<Camera> camera);
    NOSCRIPT int FindIntersectingLink(Vector2 screenPoint, const Camera* camera);

    /// The generator of the last mesh (characters, lines).
    PROPERTY Ref<TextGenerator> textGenerator() const noexcept { return generator_; }
    PROPERTY float pixelsPerUnit() const;
    PROPERTY Ref<Texture> mainTexture() const override;

    NOSCRIPT void CalculateLayoutInputHorizontal() override {}
    NOSCRIPT void CalculateLayoutInputVertical() override {}
    PROPERTY float minWidth() const override { return 0; }
    PROPERTY float preferredWidth() const override;
    PROPERTY float flexibleWidth() const override { return -1; }
    PROPERTY float minHeight() const override { return 0; }
    PROPERTY float preferredHeight() const override;
    PROPERTY float flexibleHeight() const override { return -1; }
    PROPERTY int layoutPriority() const override { return 0; }

    NOSCRIPT void OnPopulateMesh(VertexHelper& vh) override;
    NOSCRIPT TextGenerationSettings GetGenerationSettings(Vector2 extents) const;

protected:
    void OnEnable() override;
    void OnBeforeDraw() override;
    void Changed();

    std::string text_;

public:
    // The glyph source of its generators: the font asset's fields and the sprite asset's cells.
    NOSCRIPT bool GlyphQuad(Font::Glyph g, int pixelSize, bool bold, GlyphSource::Quad& q) override;
    NOSCRIPT bool SpriteQuad(int index, int pixelSize, float& advance, GlyphSource::Quad& q) override;
    NOSCRIPT std::uint64_t generation() const override;

private:
    void UpdateMaterial();
    void EnsureBuilt();

    Ref<DistanceFieldFont> font_;
    Ref<SpriteAsset> sprites_;
    float fontSize_ = 36;
    FontStyle style_ = FontStyle::Normal;
    TextAlignmentOptions alignment_ = TextAlignmentOptions::TopLeft;
    bool wrap_ = true;
    TextOverflowModes overflow_ = TextOverflowModes::Overflow;
    bool richText_ = true;
    float lineSpacing_ = 1;
    Ref<TextGenerator> generator_, layoutGenerator_;
    Ref<Material> autoMaterial_;
    std::uint64_t builtGeneration_ = 0;
    float builtScale_ = 0;
    // The text that the last mesh was made from, to answer link queries for that text.
    std::string builtText_;
    bool built_ = false;
};

} // namespace Engine
