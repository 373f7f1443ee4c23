/*
 * Builds the meshes of several image types by hand: bars that fill along their width, a row of
 * repeated sprites and a disc. Each OnPopulateMesh works out positions and texture coordinates
 * from the rectangle and the sprite, then writes them into the helper, the first three as quads
 * through AddUIQuad and the disc as a triangle fan. Setters mark the graphic dirty instead of
 * building anything themselves. The disc also keeps its rim points from the last build, and its
 * hit test reads them, so mesh and clickable area agree.
 */
#include "ui/widgets/mesh_images.h"

#include "engine/graphics/sprite.h"
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Engine;

void AddUIQuad(VertexHelper& vh, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, Color32 color) {
    // Indices count from the vertices already in the helper, so quads can be added one after
    // another. The corners go bottom left, top left, top right, bottom right, and the two
    // triangles share the diagonal from the first to the third.
    int first = vh.currentVertCount();
    vh.AddVert({min.x, min.y, 0}, color, {uvMin.x, uvMin.y});
    vh.AddVert({min.x, max.y, 0}, color, {uvMin.x, uvMax.y});
    vh.AddVert({max.x, max.y, 0}, color, {uvMax.x, uvMax.y});
    vh.AddVert({max.x, min.y, 0}, color, {uvMax.x, uvMin.y});
    vh.AddTriangle(first, first + 1, first + 2);
    vh.AddTriangle(first + 2, first + 3, first);
}

namespace {

/// The sprite's border in canvas units, shrunk to fit the adjusted rectangle: first in proportion
/// to the rectangle's own size, then so that the two borders of an axis never overlap.
Vector4 FitBorders(Vector4 border, const Engine::Rect& adjusted, const Engine::Rect& own) {
    // The order is left, bottom, right, top, so an axis finds its two borders at axis and axis +
    // 2.
    float b[4] = {border.x, border.y, border.z, border.w};
    float sizes[2] = {adjusted.width, adjusted.height};
    float ownSizes[2] = {own.width, own.height};
    for (int axis = 0; axis < 2; ++axis) {
        if (ownSizes[axis] != 0) {
            float f = sizes[axis] / ownSizes[axis];
            b[axis] *= f;
            b[axis + 2] *= f;
        }
        float sum = b[axis] + b[axis + 2];
        // Borders of 30 and 30 in a width of 50 are scaled by 50/60 to 25 each, which leaves no
        // middle but no overlap either.
        if (sum != 0 && sum > sizes[axis]) {
            float f = sizes[axis] / sum;
            b[axis] *= f;
            b[axis + 2] *= f;
        }
    }
    return {b[0], b[1], b[2], b[3]};
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

} // namespace

// Scratch space shared by the instances; each build fills all four entries before reading them.
std::array<Vector2, 4> FillImage::s_VertScratch;
std::array<Vector2, 4> FillImage::s_UVScratch;

void FillImage::OnPopulateMesh(VertexHelper& vh) {
    Image::OnPopulateMesh(vh);
    // Drops what the base class built. It comes before the early return, so an image with next to
    // no fill or no texture draws nothing.
    vh.Clear();
    Ref<Sprite> s = overrideSprite();
    if (fillAmount() < 0.001f || !s || !s->texture()) return;

    Vector4 outer = s->outerUV(), inner = s->innerUV(), padding = s->padding(), rawBorder = s->border();
    Engine::Rect rect = GetPixelAdjustedRect();
    float ppu = pixelsPerUnit();
    Vector4 border = FitBorders(rawBorder * (1.0f / ppu), rect, rectTransform()->rect());
    Vector4 pad = padding * (1.0f / ppu);

    auto& v = s_VertScratch;
    auto& uv = s_UVScratch;
    // Points 0 and 3 are the outer corners inside the padding, 1 and 2 the inner corners inside
    // the borders. They are measured from the rectangle's corner until the loop below moves them
    // to its real place.
    v[0] = {pad.x, pad.y};
    v[1] = {border.x, border.y};
    v[2] = {rect.width - border.z, rect.height - border.w};
    v[3] = {rect.width - pad.z, rect.height - pad.w};
    for (auto& p : v) p = p + Vector2(rect.x, rect.y);
    uv[0] = {outer.x, outer.y};
    uv[1] = {inner.x, inner.y};
    uv[2] = {inner.z, inner.w};
    uv[3] = {outer.z, outer.w};

    // The thresholds come from the sprite's own border in pixels, as the fill has always been set.
    float width = rect.width != 0 ? rect.width : 1;
    // Shares of the width taken by the left border, the right border and the middle. A width of
    // 100 with borders of 20 gives 0.2, 0.2 and 0.6.
    float L = rawBorder.x / width, R = rawBorder.z / width, M = (1 - R) - L;
    float f = fillAmount();
    Color32 c = color32();

    // Per column: shown, and the x range (position and uv) it covers.
    struct Column {
        bool shown = false;
        float x0, x1, u0, u1;
    } cols[3];
    // Columns start hidden but at full extent, so the branches below need to move just the one
    // edge where the fill ends.
    for (int j = 0; j < 3; ++j) cols[j] = {false, v[j].x, v[j + 1].x, uv[j].x, uv[j + 1].x};
    auto part = [](float share, float whole) {
        // A column with no share of the width counts as full, which also avoids dividing by zero.
        return whole > 0 ? std::clamp(share / whole, 0.0f, 1.0f) : 1.0f;
    };
    // Origin 0 fills from the left. With the shares 0.2, 0.6, 0.2 and a fill of 0.5, the left
    // column is whole and the middle one gets t = 0.3 / 0.6 = 0.5. Position and u are cut by the
    // same t, so the picture is cropped and not squeezed.
    if (fillOrigin() == 0) {
        if (f <= L) {
            float t = part(f, L);
            cols[0].shown = true;
            cols[0].x1 = Lerp(v[0].x, v[1].x, t);
            cols[0].u1 = Lerp(uv[0].x, uv[1].x, t);
        } else if (f <= 1 - R) {
            float t = part(f - L, M);
            cols[0].shown = cols[1].shown = true;
            cols[1].x1 = Lerp(v[1].x, v[2].x, t);
            cols[1].u1 = Lerp(uv[1].x, uv[2].x, t);
        } else {
            float t = part(f - (1 - R), R);
            cols[0].shown = cols[1].shown = cols[2].shown = true;
            cols[2].x1 = Lerp(v[2].x, v[3].x, t);
            cols[2].u1 = Lerp(uv[2].x, uv[3].x, t);
        }
    } else {
        // The mirror image for any other origin: columns appear from the right, and the left edge,
        // x0 and u0, is the one that moves.
        if (f <= R) {
            float t = part(f, R);
            cols[2].shown = true;
            cols[2].x0 = Lerp(v[3].x, v[2].x, t);
            cols[2].u0 = Lerp(uv[3].x, uv[2].x, t);
        } else if (f <= 1 - L) {
            float t = part(f - R, M);
            cols[2].shown = cols[1].shown = true;
            cols[1].x0 = Lerp(v[2].x, v[1].x, t);
            cols[1].u0 = Lerp(uv[2].x, uv[1].x, t);
        } else {
            float t = part(f - (1 - L), L);
            cols[0].shown = cols[1].shown = cols[2].shown = true;
            cols[0].x0 = Lerp(v[1].x, v[0].x, t);
            cols[0].u0 = Lerp(uv[1].x, uv[0].x, t);
        }
    }
    for (int j = 0; j < 3; ++j) {
        if (!cols[j].shown) continue;
        // The fill does not affect the rows; a shown column always gets its bottom, middle and top
        // quads.
        for (int k = 0; k < 3; ++k)
            AddUIQuad(vh, {cols[j].x0, v[k].y}, {cols[j].x1, v[k + 1].y}, {cols[j].u0, uv[k].y},
                      {cols[j].u1, uv[k + 1].y}, c);
    }
}

void ImageFilledAndSliced::OnPopulateMesh(VertexHelper& vh) {
    Image::OnPopulateMesh(vh);
    Ref<Sprite> s = overrideSprite();
    // In these cases the mesh made by the base class stays as it is.
    if (!s || !s->texture() || type() != Type::Sliced) return;

    Vector4 outer = s->outerUV(), inner = s->innerUV();
    Engine::Rect rect = GetPixelAdjustedRect();
    float ppu = pixelsPerUnit();
    float L = s->border().x / ppu, R = s->border().z / ppu;
    // Borders wider together than the rectangle shrink in proportion until they just fill it.
    if (L + R != 0 && L + R > rect.width) {
        float k = rect.width / (L + R);
        L *= k;
        R *= k;
    }
    float width = rect.width, height = rect.height, f = fillAmount();
    // The fill at which the two borders alone take up the filled width; below it there is no room
    // for a middle.
    float t = width != 0 ? (L + R) / width : 0;
    float x[4], ux[4], uy[4];
    const Engine::Rect& sr = s->rect();
    if (f < t) {
        float r = f * 0.5f * width;
        // Each border gets half of the filled width and the middle quad has no width. With a width
        // of 100, borders of 20 and a fill of 0.3, x is 0, 15, 15, 30.
        float xs[4] = {0, r, r, 2 * r};
        std::copy(xs, xs + 4, x);
        float a = f * width * 0.5f / sr.width;
        float uxs[4] = {outer.x, a, 1 - a, outer.z};
        std::copy(uxs, uxs + 4, ux);
        float a2 = f * height * 0.5f / sr.height;
        float uys[4] = {outer.y, a2, 1 - a2, outer.w};
        std::copy(uys, uys + 4, uy);
    } else {
        // The borders keep their width and the middle takes the rest: at a fill of 0.5 the same
        // bar has x at 0, 20, 30, 50. At the threshold of 0.4 both branches give 0, 20, 20, 40, so
        // the bar does not jump.
        float xs[4] = {0, L, width * f - R, width * f};
        std::copy(xs, xs + 4, x);
        float uxs[4] = {outer.x, inner.x, inner.z, outer.z};
        std::copy(uxs, uxs + 4, ux);
        float uys[4] = {outer.y, inner.w, inner.y, outer.w};
        std::copy(uys, uys + 4, uy);
    }
    vh.Clear();
    Color32 c = color32();
    for (int j = 0; j < 3; ++j)
        AddUIQuad(vh, {rect.x + x[j], rect.y}, {rect.x + x[j + 1], rect.y + height}, {ux[j], uy[j]},
                  {ux[j + 1], uy[j + 1]}, c);
}

void RepeatImage::count(std::int32_t n) {
    if (n < 0 || n == m_Count) return;
    m_Count = n;
    SetVerticesDirty();
}

void RepeatImage::sprite(const Ref<Sprite>& s) {
    if (s.Get() == m_Sprite.Get()) return;
    auto size = [](const Ref<Sprite>& sp) {
        return sp ? Vector2(sp->rect().width, sp->rect().height) : Vector2(0, 0);
    };
    // Both comparisons need the old sprite, so they are made before m_Sprite is replaced.
    bool sameSize = size(s) == size(m_Sprite);
    bool sameTexture = (s ? s->texture().Get() : nullptr) == (m_Sprite ? m_Sprite->texture().Get() : nullptr);
    m_Sprite = s;
    if (!sameSize) SetLayoutDirty();
    if (!sameTexture) {
        UpdateAlphaSplit();
        SetMaterialDirty();
    }
    // Needed even when size and texture match, since the new sprite may lie elsewhere in the same
    // texture.
    SetVerticesDirty();
}

void RepeatImage::UpdateAlphaSplit() {
    Ref<Texture> alpha = m_Sprite ? m_Sprite->associatedAlphaSplitTexture() : nullptr;
    if (!m_Sprite) {
        // Takes the material off just when it is the one made here; a material set by someone else
        // stays.
        if (alphaSplit_ && material() == alphaSplit_) material(nullptr);
        alphaSplit_ = nullptr;
        return;
    }
    if (!alpha) return; // a sprite without one leaves the alpha texture as it was
    if (!alphaSplit_) {
        alphaSplit_ = MakeRef<Material>(Shader::Find("Kalvet/UI Alpha Split"));
        alphaSplit_->name("UI Alpha Split");
    }
    alphaSplit_->SetTexture("_AlphaTex", alpha);
    if (material() != alphaSplit_) material(alphaSplit_);
}

Ref<Texture> RepeatImage::mainTexture() const {
    if (m_Sprite && m_Sprite->texture()) return m_Sprite->texture();
    return MaskableGraphic::mainTexture();
}

float RepeatImage::pixelsPerUnit() const {
    float sprite = m_Sprite ? m_Sprite->pixelsPerUnit() : 100;
    // The last canvas's value is remembered and used while the image has no canvas.
    if (Ref<Canvas> c = canvas()) m_CachedReferencePixelsPerUnit = c->referencePixelsPerUnit();
    // A sprite of 200 pixels per unit on a canvas with a reference of 100 gives 2, so 64 pixels
    // prefer a width of 32.
    return sprite / m_CachedReferencePixelsPerUnit;
}

float RepeatImage::preferredWidth() const {
    // The width of a single copy; neither m_Count nor m_Spacing enters into it.
    return m_Sprite ? m_Sprite->rect().width / pixelsPerUnit() : 0;
}
float RepeatImage::preferredHeight() const {
    return m_Sprite ? m_Sprite->rect().height / pixelsPerUnit() : 0;
}

bool RepeatImage::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
    if (!m_Sprite) return true;
    Vector2 local;
    auto* rt = RawRect();
    // The converted point is not examined: the result is whether the conversion succeeded.
    return rt &&
           RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, eventCamera, local);
}

void RepeatImage::OnPopulateMesh(VertexHelper& vh) {
    if (!m_Sprite || !m_Sprite->texture() || m_Count < 1) {
        MaskableGraphic::OnPopulateMesh(vh);
        return;
    }
    vh.Clear();
    Engine::Rect r = GetPixelAdjustedRect();
    Vector4 pad = m_Sprite->padding();
    float w = std::round(m_Sprite->rect().width), h = std::round(m_Sprite->rect().height);
    if (w <= 0 || h <= 0) return;
    // Padding is given in sprite pixels, so it is scaled by the rectangle's size over the
    // sprite's.
    float x0 = r.x + r.width * pad.x / w, y0 = r.y + r.height * pad.y / h;
    float x1 = r.x + r.width * (w - pad.z) / w, y1 = r.y + r.height * (h - pad.w) / h;
    // m_Spacing is subtracted, so a positive value pulls the copies together and a negative one
    // parts them.
    float step = (x1 - x0) - m_Spacing;
    Vector4 uv = m_Sprite->outerUV();
    Color32 c = color32();
    for (int i = 0; i < m_Count; ++i) {
        // The direction changes the drawing order, not the places taken: later quads cover earlier
        // ones where copies overlap, so left to right puts the rightmost on top.
        int n = m_Left2right ? i : m_Count - 1 - i;
        // Centres the row on the rectangle. With a step of 40, three copies sit at -40, 0 and 40,
        // and two at -20 and 20.
        float d = step * (static_cast<float>(n) - static_cast<float>(m_Count - 1) * 0.5f);
        AddUIQuad(vh, {x0 + d, y0}, {x1 + d, y1}, {uv.x, uv.y}, {uv.z, uv.w}, c);
    }
    vh.CaluateUV1ByUV0();
}

void CircleImage::segements(std::int32_t n) {
    // An equal value returns early and saves a rebuild. Values below 3 are stored, but the mesh is
    // then empty.
    if (n == segements_) return;
    segements_ = n;
    SetVerticesDirty();
}

void CircleImage::showPercent(float p) {
    if (p == showPercent_) return;
    showPercent_ = p;
    SetVerticesDirty();
}

Color32 CircleImage::GetOriginColor() const {
    auto channel = [this](std::uint8_t grey) {
        // Goes from white at 0 to the grey at 1. A grey of 60 at 0.5 gives 195 * 0.5 = 97.5, cut
        // to 97, so 158. The clamp keeps percentages outside 0 to 1 within a byte.
        float c = std::clamp((255 - grey) * showPercent_, 0.0f, 255.0f);
        return static_cast<std::uint8_t>(255 - static_cast<int>(c));
    };
    return {channel(GRAY_COLOR.r), channel(GRAY_COLOR.g), channel(GRAY_COLOR.b), 255};
}

void CircleImage::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    // Cleared before the early returns, so a disc that is not drawn cannot be hit either.
    _vertexList.clear();
    Ref<Sprite> s = overrideSprite();
    if (!s || !s->texture() || segements_ < 3) return;
    auto* rt = RawRect();
    Engine::Rect rect = rt->rect();
    float w = rect.width, h = rect.height;
    if (w <= 0 || h <= 0) return;
    // Rounded down to whole segments: 100 segments at 0.5 give 50.
    int shown = static_cast<int>(static_cast<float>(segements_) * std::clamp(showPercent_, 0.0f, 1.0f));
    radius = std::min(w, h) * 0.5f;
    Vector4 uv = s->outerUV();
    // The middle of the sprite's own part of the texture, so that atlas sprites map right.
    Vector2 uvCentre{(uv.x + uv.z) * 0.5f, (uv.y + uv.w) * 0.5f};
    // Texture span per canvas unit. With u from 0.2 to 0.6 over a width of 200 it is 0.002, so a
    // rim point 100 right of the centre gets 0.4 + 0.2 = 0.6.
    Vector2 uvRatio{(uv.z - uv.x) / w, (uv.w - uv.y) / h};
    float step = 2 * std::numbers::pi_v<float> / static_cast<float>(segements_);
    Vector2 pivot = rt->pivot();
    // Vertices are relative to the pivot, so the disc's centre has to be shifted: a pivot x of 0
    // and a width of 200 put it at 100.
    Vector2 origin{(0.5f - pivot.x) * w, (0.5f - pivot.y) * h};

    vh.AddVert({origin.x, origin.y, 0}, GetOriginColor(), uvCentre);
    Color32 c = color32();
    // Makes one point more than there are segments; the last falls on the first and closes the
    // disc without wrapping an index.
    for (int i = 0; i <= segements_; ++i) {
        float a = static_cast<float>(i) * step;
        Vector2 offset{std::cos(a) * radius, std::sin(a) * radius};
        Vector3 p{origin.x + offset.x, origin.y + offset.y, 0};
        _vertexList.push_back(p);
        // Without the test for shown > 0, point 0 would be grey at zero percent.
        Color32 rim = (shown > 0 && i <= shown) ? GRAY_COLOR : c;
        vh.AddVert(p, rim, {offset.x * uvRatio.x + uvCentre.x, offset.y * uvRatio.y + uvCentre.y});
    }
    // Vertex 0 is the centre and the rim starts at 1, so the last triangle uses the closing point,
    // segements_ + 1.
    for (int i = 1; i <= segements_; ++i) vh.AddTriangle(i, 0, i + 1);
}

bool CircleImage::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
    auto* rt = RawRect();
    if (!rt || _vertexList.size() < 3) return false;
    Vector2 p;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, eventCamera, p))
        return false;
    // Even-odd rule with half-open edges (an edge holds its lower end only), so that a point level
    // with a rim point counts that point once.
    int crossings = 0;
    std::size_t n = _vertexList.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vector3 a = _vertexList[i], b = _vertexList[(i + 1) % n];
        // Also skips level edges, which keeps the division below from being by zero.
        if ((a.y <= p.y) == (b.y <= p.y)) continue;
        float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        // Counts edges to the right of the point: from inside the disc there is one, from its left
        // two, from its right none.
        if (x > p.x) ++crossings;
    }
    return crossings % 2 == 1;
}
