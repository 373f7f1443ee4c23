/*
 * Holds the settings of a drawn string and turns them into a mesh and preferred sizes through two
 * text generators. Setters that change the result mark the vertices, and mostly the layout too, as
 * dirty; OnPopulateMesh later rebuilds the mesh from the current settings. Measuring uses the
 * second generator, so a layout pass leaves the results of the last mesh in the first one
 * untouched.
 */
#include "engine/ui/text.h"

#include "engine/ui/canvas.h"

#include <cmath>

namespace Engine {

Text::Text()
    : generator_(MakeRef<TextGenerator>())
    , layoutGenerator_(MakeRef<TextGenerator>()) {}

void Text::Changed() {
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::text(std::string value) {
    if (value == text_) return;
    text_ = std::move(value);
    Changed();
}
Ref<Font> Text::font() const {
    return font_ ? font_ : Font::Default();
}
void Text::font(const Ref<Font>& f) {
    if (f == font_) return;
    font_ = f;
    Changed();
}
void Text::fontSize(int size) {
    // The minimum applies before the general clamp: fontSize(20) stores 32 unless breakLimit is
    // on, in which case it stores 20.
    if (size < allowedMinFontSize && !breakLimit_) size = allowedMinFontSize;
    size = std::clamp(size, 1, static_cast<int>(Markup::kMaxSize));
    if (size == fontSize_) return;
    fontSize_ = size;
    Changed();
}
void Text::breakLimit(bool on) {
    // Leaves the stored size alone, so the flag has to be set before the small size it is meant to
    // allow.
    breakLimit_ = on;
}
void Text::fontStyle(FontStyle s) {
    if (s == style_) return;
    style_ = s;
    Changed();
}
void Text::lineSpacing(float s) {
    if (!std::isfinite(s) || s == lineSpacing_) return;
    lineSpacing_ = s;
    Changed();
}
void Text::supportRichText(bool on) {
    if (on == richText_) return;
    richText_ = on;
    Changed();
}
void Text::alignment(TextAnchor a) {
    if (a == alignment_) return;
    alignment_ = a;
    Changed();
}
void Text::horizontalOverflow(HorizontalWrapMode m) {
    if (m == hOverflow_) return;
    hOverflow_ = m;
    Changed();
}
void Text::verticalOverflow(VerticalWrapMode m) {
    if (m == vOverflow_) return;
    vOverflow_ = m;
    Changed();
}
void Text::resizeTextForBestFit(bool on) {
    if (on == bestFit_) return;
    bestFit_ = on;
    Changed();
}
void Text::resizeTextMinSize(int s) {
    minSize_ = std::max(1, s);
    Changed();
}
void Text::resizeTextMaxSize(int s) {
    maxSize_ = std::max(1, s);
    Changed();
}
void Text::compactQuads(bool on) {
    if (on == compact_) return;
    compact_ = on;
    // Measuring ignores empty quads, so the layout stays valid.
    SetVerticesDirty();
}

float Text::pixelsPerUnit() const {
    Ref<Canvas> c = canvas();
    if (!c) return 1;
    Ref<Canvas> root = c->rootCanvas();
    return root->renderMode() == RenderMode::WorldSpace ? 1 : root->scaleFactor();
}

Ref<Texture> Text::mainTexture() const {
    return Font::atlasTexture();
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
    TextGenerationSettings s;
    s.font = font();
    s.color = color_;
    s.fontSize = static_cast<float>(fontSize_);
    s.lineSpacing = lineSpacing_;
    s.richText = richText_;
    s.scaleFactor = pixelsPerUnit();
    s.fontStyle = style_;
    s.textAnchor = alignment_;
    s.resizeTextForBestFit = bestFit_;
    s.resizeTextMinSize = minSize_;
    s.resizeTextMaxSize = maxSize_;
    s.verticalOverflow = vOverflow_;
    s.horizontalOverflow = hOverflow_;
    s.generationExtents = extents;
    auto* rt = RawRect();
    s.pivot = rt ? rt->pivot() : Vector2{0.5f, 0.5f};
    s.compact = compact_;
    return s;
}

void Text::OnBeforeDraw() {
    // A new atlas generation makes the mesh's texture coordinates stale, and a new scale means
    // glyphs of another pixel size. Neither passes through a setter, so both are compared here
    // before drawing.
    if (atlasGeneration_ != Font::atlasGeneration() || builtScale_ != pixelsPerUnit()) SetVerticesDirty();
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    auto* rt = RawRect();
    Vector2 size = rt ? rt->rect().size() : Vector2{};
    builtScale_ = pixelsPerUnit();
    generator_->Populate(text_, GetGenerationSettings(size));
    // Read after Populate, which may itself renew the atlas; an earlier value would make
    // OnBeforeDraw rebuild a mesh that is already current.
    atlasGeneration_ = Font::atlasGeneration();
    // The rectangle's own space has its pivot at the origin, as the generator places it.
    const auto& verts = generator_->Verts();
    for (std::size_t q = 0; q + 3 < verts.size(); q += 4) {
        int s = vh.currentVertCount();
        for (int k = 0; k < 4; ++k) vh.AddVert(verts[q + static_cast<std::size_t>(k)]);
        // Two triangles per quad, sharing the corners s and s + 2; this relies on the generator
        // emitting corners in order around the quad.
        vh.indices.insert(vh.indices.end(), {s, s + 1, s + 2, s + 2, s + 3, s});
    }
}

float Text::preferredWidth() const {
    // Zero extents do no harm: GetPreferredWidth lays out without wrapping.
    TextGenerationSettings s = GetGenerationSettings({0, 0});
    return layoutGenerator_->GetPreferredWidth(text_, s);
}

float Text::preferredHeight() const {
    auto* rt = RawRect();
    // Only the width matters here, as the place to wrap; the height is the sum of all lines,
    // whatever the extent.
    TextGenerationSettings s = GetGenerationSettings({rt ? rt->rect().width : 0, 0});
    return layoutGenerator_->GetPreferredHeight(text_, s);
}

} // namespace Engine
