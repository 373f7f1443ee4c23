// Text: a UI graphic that draws a string with a font (Font::Default() unless one is set).
//
// Rich text tags <b>, <i>, <size=N> and <color=...> apply while supportRichText is on. The text
// wraps at its rectangle's width and is cut after the last line that fits unless the overflow
// modes say otherwise, and sits where alignment puts it. Its preferred width is the longest
// line, its preferred height the wrapped height at its width, both measured without drawing.
// Sizes below allowedMinFontSize (32) are raised to it unless breakLimit is set.
//
//     auto label = obj->AddComponent<Text>();
//     label->text("<b>你好</b>, world");
//     label->fontSize(40);
//     label->alignment(TextAnchor::MiddleCenter);
//
// Quads follow the generator's rule (text_generator.h): one per UTF-16 unit, in source order,
// unless compactQuads is set. A text belongs to its object.
#pragma once
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/text_generator.h"

namespace Engine {

class SCRIPT() Text : public MaskableGraphic, public ILayoutElement {
public:
    /// The smallest size a text takes without breakLimit.
    static constexpr int allowedMinFontSize = 32;
    Text();

    STORED() PROPERTY std::string text() const { return text_; }
    PROPERTY virtual void text(std::string value);
    /// The text without a copy.
    NOSCRIPT const std::string& RawText() const noexcept { return text_; }
    STORED() PROPERTY Ref<Font> font() const;
    PROPERTY void font(const Ref<Font>& f);
    STORED() PROPERTY int fontSize() const noexcept { return fontSize_; }
    PROPERTY void fontSize(int size);
    /// Lets sizes below allowedMinFontSize stand.
    STORED() PROPERTY bool breakLimit() const noexcept { return breakLimit_; }
    PROPERTY void breakLimit(bool on);
    STORED() PROPERTY FontStyle fontStyle() const noexcept { return style_; }
    PROPERTY void fontStyle(FontStyle s);
    STORED() PROPERTY float lineSpacing() const noexcept { return lineSpacing_; }
    PROPERTY void lineSpacing(float s);
    STORED() PROPERTY bool supportRichText() const noexcept { return richText_; }
    PROPERTY void supportRichText(bool on);
    STORED() PROPERTY TextAnchor alignment() const noexcept { return alignment_; }
    PROPERTY void alignment(TextAnchor a);
    STORED() PROPERTY HorizontalWrapMode horizontalOverflow() const noexcept { return hOverflow_; }
    PROPERTY void horizontalOverflow(HorizontalWrapMode m);
    STORED() PROPERTY VerticalWrapMode verticalOverflow() const noexcept { return vOverflow_; }
    PROPERTY void verticalOverflow(VerticalWrapMode m);
    STORED() PROPERTY bool resizeTextForBestFit() const noexcept { return bestFit_; }
    PROPERTY void resizeTextForBestFit(bool on);
    STORED() PROPERTY int resizeTextMinSize() const noexcept { return minSize_; }
    PROPERTY void resizeTextMinSize(int s);
    STORED() PROPERTY int resizeTextMaxSize() const noexcept { return maxSize_; }
    PROPERTY void resizeTextMaxSize(int s);
    /// Leaves out the empty quads of tags, spaces and line breaks.
    STORED() PROPERTY bool compactQuads() const noexcept { return compact_; }
    PROPERTY void compactQuads(bool on);

    /// The generator of the last mesh (its characters, lines and visible count).
    PROPERTY Ref<TextGenerator> cachedTextGenerator() const noexcept { return generator_; }
    /// The generator that measures for the layout system.
    PROPERTY Ref<TextGenerator> cachedTextGeneratorForLayout() const noexcept { return layoutGenerator_; }
    /// The settings this text generates with inside extents.
    TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
    /// Canvas units to pixels, as texts are drawn.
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

protected:
    void OnBeforeDraw() override;
    void Changed();

    std::string text_;

private:
    Ref<Font> font_;
    int fontSize_ = allowedMinFontSize;
    bool breakLimit_ = false;
    FontStyle style_ = FontStyle::Normal;
    float lineSpacing_ = 1;
    bool richText_ = true;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    HorizontalWrapMode hOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode vOverflow_ = VerticalWrapMode::Truncate;
    bool bestFit_ = false;
    int minSize_ = 10, maxSize_ = 40;
    bool compact_ = false;
    Ref<TextGenerator> generator_, layoutGenerator_;
    std::uint64_t atlasGeneration_ = 0;
    float builtScale_ = 0;
};

} // namespace Engine
