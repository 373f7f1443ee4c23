/*
 * Turns a string and its style settings into a mesh of glyph and sprite quads, and answers size
 * and link queries from the same kind of layout. Setters mark the text as changed; OnPopulateMesh
 * then runs the generator, which calls back into this object for each quad, and records the text,
 * scale and atlas generation it used. OnBeforeDraw and the link queries compare those records with
 * the present state to find a stale mesh. Sizes are measured with a second generator, so measuring
 * leaves the links and lines of the last mesh alone.
 */
#include "engine/ui/distance_field_text.h"

#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/graphics/camera.h"
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Reduces the two code bytes to a row and a column of the nine anchors. CaplineRight, 8196 = 8192
// + 4, gives row 1 and column 2, so anchor 5; Bottom, 1026 = 1024 + 2, gives 2 * 3 + 1 = 7. Where
// several bits are set, Right wins over Center and Top over the rest; a code without a known bit
// falls to row 0 or column 0.
TextAnchor AnchorOf(TextAlignmentOptions a) {
    int code = static_cast<int>(a);
    int h = code & 0xFF, v = code & 0xFF00;
    int col = (h & 4) ? 2 : (h & (2 | 32)) ? 1 : 0;
    int row = (v & 256) ? 0 : (v & (1024 | 2048)) ? 2 : (v & (512 | 4096 | 8192)) ? 1 : 0;
    return static_cast<TextAnchor>(row * 3 + col);
}

} // namespace

DistanceFieldText::DistanceFieldText()
    : generator_(MakeRef<TextGenerator>())
    , layoutGenerator_(MakeRef<TextGenerator>()) {
    generator_->glyphSource(this);
    layoutGenerator_->glyphSource(this);
}

// Clearing built_ makes the next link query lay the text out again even if no draw has come in
// between.
void DistanceFieldText::Changed() {
    built_ = false;
    SetVerticesDirty();
    SetLayoutDirty();
}

void DistanceFieldText::text(std::string value) {
    if (value == text_) return;
    text_ = std::move(value);
    Changed();
}

// Resolved anew on each call, so a text without a living font of its own follows a change of the
// default.
Ref<DistanceFieldFont> DistanceFieldText::font() const {
    return font_ && font_->IsAlive() ? font_ : DistanceFieldFont::Default();
}
void DistanceFieldText::font(Ref<DistanceFieldFont> f) {
    if (f == font_) return;
    // Stored first, because UpdateMaterial asks font() for the material.
    font_ = std::move(f);
    UpdateMaterial();
    Changed();
}
Ref<SpriteAsset> DistanceFieldText::spriteAsset() const {
    return sprites_ && sprites_->IsAlive() ? sprites_ : SpriteAsset::Default();
}
void DistanceFieldText::spriteAsset(Ref<SpriteAsset> a) {
    if (a == sprites_) return;
    sprites_ = std::move(a);
    UpdateMaterial();
    Changed();
}
void DistanceFieldText::fontSize(float size) {
    if (!std::isfinite(size)) return;
    // Clamped before the comparison, so asking for 900 again at the upper limit causes no rebuild.
    size = std::clamp(size, 1.0f, Markup::kMaxSize);
    if (size == fontSize_) return;
    fontSize_ = size;
    Changed();
}
void DistanceFieldText::fontStyle(FontStyle s) {
    if (s == style_) return;
    style_ = s;
    Changed();
}
void DistanceFieldText::alignment(TextAlignmentOptions a) {
    if (a == alignment_) return;
    alignment_ = a;
    Changed();
}
void DistanceFieldText::enableWordWrapping(bool on) {
    if (on == wrap_) return;
    wrap_ = on;
    Changed();
}
void DistanceFieldText::overflowMode(TextOverflowModes m) {
    if (m == overflow_) return;
    overflow_ = m;
    Changed();
}
void DistanceFieldText::richText(bool on) {
    if (on == richText_) return;
    richText_ = on;
    Changed();
}
void DistanceFieldText::lineSpacing(float s) {
    // Only infinities and NaN are refused; zero and negative values are taken as they are.
    if (!std::isfinite(s) || s == lineSpacing_) return;
    lineSpacing_ = s;
    Changed();
}

void DistanceFieldText::OnEnable() {
    UpdateMaterial();
    MaskableGraphic::OnEnable();
}

// The font asset's material, with the sprite asset's sheet, unless another was set on purpose.
void DistanceFieldText::UpdateMaterial() {
    Ref<Material> current = material();
    // A material other than the graphic default or the one chosen here last time was set by a
    // caller and stays.
    if (current != defaultGraphicMaterial() && current != autoMaterial_) return;
    Ref<SpriteAsset> sprites = spriteAsset();
    autoMaterial_ = font()->MaterialFor(sprites ? sprites->spriteSheet() : Ref<Texture>());
    material(autoMaterial_);
}

// World-space canvases and texts without a canvas count as scale 1; otherwise the root canvas
// decides, even for a text on a nested one.
float DistanceFieldText::pixelsPerUnit() const {
    Ref<Canvas> c = canvas();
    if (!c) return 1;
    Ref<Canvas> root = c->rootCanvas();
    return root->renderMode() == RenderMode::WorldSpace ? 1 : root->scaleFactor();
}

// Asking for the atlas also uploads pending glyphs.
Ref<Texture> DistanceFieldText::mainTexture() const {
    return font()->atlasTexture();
}

bool DistanceFieldText::GlyphQuad(Font::Glyph g, int px, bool bold, GlyphSource::Quad& q) {
    return font()->Quad(g, px, bold, q);
}
bool DistanceFieldText::SpriteQuad(int index, int px, float& advance, GlyphSource::Quad& q) {
    Ref<SpriteAsset> s = spriteAsset();
    return s && s->Quad(index, px, advance, q);
}
std::uint64_t DistanceFieldText::generation() const {
    return font()->generation();
}

// Sizes stay in canvas units, with the canvas scale passed beside them. The extents come from the
// caller, since drawing and measuring need different ones.
TextGenerationSettings DistanceFieldText::GetGenerationSettings(Vector2 extents) const {
    TextGenerationSettings s;
    s.font = font()->sourceFont();
    s.color = color_;
    s.fontSize = fontSize_;
    s.lineSpacing = lineSpacing_;
    s.richText = richText_;
    s.scaleFactor = pixelsPerUnit();
    s.fontStyle = style_;
    s.textAnchor = AnchorOf(alignment_);
    s.verticalOverflow =
        overflow_ == TextOverflowModes::Truncate ? VerticalWrapMode::Truncate : VerticalWrapMode::Overflow;
    s.horizontalOverflow = wrap_ ? HorizontalWrapMode::Wrap : HorizontalWrapMode::Overflow;
    s.generationExtents = extents;
    auto* rt = RawRect();
    s.pivot = rt ? rt->pivot() : Vector2{0.5f, 0.5f};
    return s;
}

void DistanceFieldText::OnBeforeDraw() {
    Ref<DistanceFieldFont> f = font();
    // Another text can restart the shared atlas and so move this one's glyphs; a new canvas scale
    // calls for glyph quads of another pixel size.
    if (builtGeneration_ != f->generation() || builtScale_ != pixelsPerUnit()) SetVerticesDirty();
    // The font, the sprite asset or either default may have changed without a setter call on this
    // text, which shows as a different material handle. A material set by a caller matches neither
    // branch.
    if (autoMaterial_ && material() == autoMaterial_) {
        Ref<SpriteAsset> sprites = spriteAsset();
        if (f->MaterialFor(sprites ? sprites->spriteSheet() : Ref<Texture>()) != autoMaterial_)
            UpdateMaterial();
    } else if (material() == defaultGraphicMaterial()) {
        UpdateMaterial();
    }
    // Also uploads glyphs that other texts or TryAddCharacters added to the shared atlas.
    f->Apply();
}

void DistanceFieldText::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    auto* rt = RawRect();
    Vector2 size = rt ? rt->rect().size() : Vector2{};
    Ref<DistanceFieldFont> f = font();
    builtScale_ = pixelsPerUnit();
    generator_->Populate(text_, GetGenerationSettings(size));
    // Read after Populate, which can draw glyphs and raise the generation; an earlier reading
    // would make the new mesh look stale at the next draw.
    builtGeneration_ = f->generation();
    builtText_ = text_;
    built_ = true;
    f->Apply();
    const auto& verts = generator_->Verts();
    // Four vertices make a quad, drawn as two triangles that share the edge from s to s + 2: the
    // second quad of a mesh, with s = 4, gives 4, 5, 6 and 6, 7, 4.
    for (std::size_t q = 0; q + 3 < verts.size(); q += 4) {
        int s = vh.currentVertCount();
        for (int k = 0; k < 4; ++k) vh.AddVert(verts[q + static_cast<std::size_t>(k)]);
        vh.indices.insert(vh.indices.end(), {s, s + 1, s + 2, s + 2, s + 3, s});
    }
}

void DistanceFieldText::ForceMeshUpdate() {
    SetVerticesDirty();
    Rebuild();
    if (!built_) {
        // Not on a canvas: lay out all the same, for links and sizes.
        VertexHelper vh;
        // The mesh is dropped; what counts is the state left in generator_ and the built fields.
        OnPopulateMesh(vh);
    }
}

// The text itself is compared as well, because a derived class can write text_ without calling
// Changed.
void DistanceFieldText::EnsureBuilt() {
    if (!built_ || builtText_ != text_ || builtGeneration_ != font()->generation()) ForceMeshUpdate();
}

float DistanceFieldText::preferredWidth() const {
    return layoutGenerator_->GetPreferredWidth(text_, GetGenerationSettings({0, 0}));
}

// Depends on the rectangle's present width, so a layout has to set the width before it asks for
// the height.
float DistanceFieldText::preferredHeight() const {
    auto* rt = RawRect();
    return layoutGenerator_->GetPreferredHeight(text_, GetGenerationSettings({rt ? rt->rect().width : 0, 0}));
}

Vector2 DistanceFieldText::GetPreferredValues() {
    return {preferredWidth(), preferredHeight()};
}

Vector2 DistanceFieldText::GetPreferredValues(std::string text, float width, float height) {
    float w = layoutGenerator_->GetPreferredWidth(text, GetGenerationSettings({0, 0}));
    float h = layoutGenerator_->GetPreferredHeight(text, GetGenerationSettings({width, height}));
    return {w, h};
}

int DistanceFieldText::linkCount() {
    EnsureBuilt();
    return static_cast<int>(generator_->linkIds().size());
}

std::string DistanceFieldText::GetLinkID(int index) {
    EnsureBuilt();
    const auto& ids = generator_->linkIds();
    if (index < 0 || index >= static_cast<int>(ids.size()))
        throw ArgumentError("there is no link " + std::to_string(index) + " in a text of " +
                            std::to_string(ids.size()));
    return ids[static_cast<std::size_t>(index)];
}

std::string DistanceFieldText::GetLinkText(int index) {
    // Called for its layout and range check; the id is not used. A link that covers no characters
    // gives an empty string.
    GetLinkID(index);
    std::string out;
    for (const MarkupChar& c : generator_->parsedChars())
        if (!c.tag && c.link == index && c.sprite < 0) AppendUtf8(out, c.codePoint);
    return out;
}

int DistanceFieldText::FindIntersectingLink(Vector3 position, Ref<Camera> camera) {
    return FindIntersectingLink(Vector2{position.x, position.y}, camera ? camera.Get() : nullptr);
}

// Walks the parsed characters beside the laid-out units and tests the point against each linked
// unit's box. The result is -1 without a rectangle or links, or when the point cannot be brought
// into the rectangle's plane.
int DistanceFieldText::FindIntersectingLink(Vector2 screenPoint, const Camera* camera) {
    auto* rt = RawRect();
    if (!rt) return -1;
    EnsureBuilt();
    if (generator_->linkIds().empty()) return -1;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, camera, local)) return -1;
    const std::vector<MarkupChar>& parsed = generator_->parsedChars();
    const std::vector<UICharInfo> chars = generator_->characters();
    const std::vector<UILineInfo> lines = generator_->lines();
    int visible = generator_->characterCountVisible();
    // unit counts UTF-16 units over all parsed entries, tags included, so that it matches the
    // indices in chars and the line starts. line only moves forward: with lines starting at 0 and
    // 12, unit 11 is tested on the first and unit 12 on the second.
    std::size_t unit = 0, line = 0;
    for (const MarkupChar& c : parsed) {
        for (int u = 0; u < c.units; ++u, ++unit) {
            while (line + 1 < lines.size() && lines[line + 1].startCharIdx <= static_cast<int>(unit)) ++line;
            // Units past the visible count, such as those of truncated lines, cannot be hit.
            if (c.tag || c.link < 0 || static_cast<int>(unit) >= visible || unit >= chars.size() ||
                lines.empty())
                continue;
            const UICharInfo& ci = chars[unit];
            if (ci.charWidth <= 0) continue;
            // y points up, so the bottom is the top less the height: a top of 10 and a height of
            // 40 give -30. Edges count as inside, and where two boxes touch, the earlier character
            // wins.
            float top = lines[line].topY, bottom = top - static_cast<float>(lines[line].height);
            if (local.x >= ci.cursorPos.x && local.x <= ci.cursorPos.x + ci.charWidth && local.y <= top &&
                local.y >= bottom)
                return c.link;
        }
    }
    return -1;
}

} // namespace Engine
