/*
 * Turns sprites and textures into quads and fans for the canvas, and rewrites finished meshes to
 * add shadows and outlines. Setters store a value and mark what it affects as dirty; the geometry
 * is made later, when OnPopulateMesh picks a generator by type_. The generators take positions
 * from the pixel-adjusted rectangle and texture coordinates from Info, and emit quads through one
 * shared helper, except for radial fills, which build a triangle fan. Shadow and Outline then run
 * on that output: they copy the mesh, clear it, and write the tinted copies before the original so
 * that the original is drawn on top.
 */
#include "engine/ui/image.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

constexpr float kPi = 3.14159265358979f;
// The number of centre tiles above which GenerateTiled enlarges its tiles. At four vertices a
// tile, 16384 tiles take 65536 vertices.
constexpr int kMaxTiles = 16384;

// p0 pairs with u0 and p1 with u1. With p0 as the lower left corner, the vertices run lower left,
// upper left, upper right, lower right, and both triangles wind clockwise. The fan in
// GenerateFilled keeps the same winding.
void Quad(VertexHelper& vh, Vector2 p0, Vector2 p1, Vector2 u0, Vector2 u1, Color32 c) {
    // Indices count from the vertices already present, so quads can be appended one after another
    // to the same mesh.
    int s = vh.currentVertCount();
    vh.AddVert({p0.x, p0.y, 0}, c, {u0.x, u0.y});
    vh.AddVert({p0.x, p1.y, 0}, c, {u0.x, u1.y});
    vh.AddVert({p1.x, p1.y, 0}, c, {u1.x, u1.y});
    vh.AddVert({p1.x, p0.y, 0}, c, {u1.x, u0.y});
    vh.AddTriangle(s, s + 1, s + 2);
    vh.AddTriangle(s + 2, s + 3, s);
}

// Where a ray from p (inside or on the unit square) at angle leaves the square.
Vector2 Exit(Vector2 p, float angle) {
    float dx = std::cos(angle), dy = std::sin(angle);
    // t ends as the distance to the nearest side the ray heads for. From (0.5, 0.5) at angle 0 it
    // is 0.5, which gives (1, 0.5). The 1e-6 limits matter for rays along a side: from (0, 0) at
    // 90 degrees the cosine rounds to a tiny negative number, and dividing by it would give t = 0
    // and leave the point stuck at the corner.
    float t = 1e30f;
    if (dx > 1e-6f) t = std::min(t, (1 - p.x) / dx);
    if (dx < -1e-6f) t = std::min(t, -p.x / dx);
    if (dy > 1e-6f) t = std::min(t, (1 - p.y) / dy);
    if (dy < -1e-6f) t = std::min(t, -p.y / dy);
    if (t > 1e29f) t = 0;
    return {std::clamp(p.x + dx * t, 0.0f, 1.0f), std::clamp(p.y + dy * t, 0.0f, 1.0f)};
}

} // namespace

void Image::sprite(const Ref<Sprite>& s) {
    if (s == sprite_) return;
    sprite_ = s;
    // A sprite brings its own texture and size as well as new coordinates, so more than the
    // vertices is marked. The setters below that only reshape the mesh mark just the vertices.
    SetAllDirty();
}
void Image::overrideSprite(const Ref<Sprite>& s) {
    if (s == override_) return;
    override_ = s;
    SetAllDirty();
}
void Image::type(Type t) {
    if (t == type_) return;
    type_ = t;
    SetVerticesDirty();
}
void Image::preserveAspect(bool on) {
    if (on == preserveAspect_) return;
    preserveAspect_ = on;
    SetVerticesDirty();
}
void Image::fillCenter(bool on) {
    if (on == fillCenter_) return;
    fillCenter_ = on;
    SetVerticesDirty();
}
void Image::fillMethod(FillMethod m) {
    if (m == fillMethod_) return;
    fillMethod_ = m;
    // An origin number means a different side or corner under each method, so it goes back to 0.
    // Code that sets both must set the method first, or its origin is lost.
    fillOrigin_ = 0;
    SetVerticesDirty();
}
// Any integer is stored. Linear fills treat 1 as the far end and everything else as the near end;
// radial fills use the low two bits, so 5 acts as 1.
void Image::fillOrigin(int o) {
    if (o == fillOrigin_) return;
    fillOrigin_ = o;
    SetVerticesDirty();
}
void Image::fillAmount(float a) {
    // This comes before the clamp because a NaN would pass through it and never compare equal to
    // the stored amount. Infinity also becomes 0, not 1.
    if (!std::isfinite(a)) a = 0;
    a = std::clamp(a, 0.0f, 1.0f);
    if (a == fillAmount_) return;
    fillAmount_ = a;
    SetVerticesDirty();
}
void Image::fillClockwise(bool on) {
    if (on == fillClockwise_) return;
    fillClockwise_ = on;
    SetVerticesDirty();
}
void Image::pixelsPerUnitMultiplier(float m) {
    // The lower bound keeps this factor from bringing the divisor in Info and GenerateTiled to
    // zero.
    ppuMultiplier_ = std::isfinite(m) ? std::max(0.01f, m) : 1;
    SetVerticesDirty();
}

Ref<Texture> Image::mainTexture() const {
    Ref<Sprite> s = overrideSprite();
    if (s && s->texture()) return s->texture();
    // Without a sprite texture, a material set on this image may supply one; the default material
    // is not asked, and white lets the plain colour show.
    if (Ref<Material> m = material(); m && m != defaultGraphicMaterial())
        if (Ref<Texture> t = m->mainTexture()) return t;
    return Texture::white();
}

bool Image::hasBorder() const {
    Ref<Sprite> s = overrideSprite();
    if (!s) return false;
    Vector4 b = s->border();
    // One side is enough: a border of (0, 0, 0, 12) counts.
    return b.x + b.y + b.z + b.w > 0;
}

// Sprite pixels per canvas unit. A sprite at 200 under a canvas reference of 100 gives 2, so 64
// sprite pixels cover 32 units. Either side counts as 100 when there is no sprite or no canvas.
float Image::pixelsPerUnit() const {
    float sprite = 100;
    if (Ref<Sprite> s = overrideSprite()) sprite = s->pixelsPerUnit();
    float reference = 100;
    if (Ref<Canvas> c = canvas()) reference = c->referencePixelsPerUnit();
    return sprite / reference;
}

// outer holds the texture coordinates of the whole sprite and inner those inside its borders, both
// as left, bottom, right, top. In a texture 256 wide, a sprite at x 64 with width 128 and a left
// border of 16 has outer.x 0.25, inner.x 0.3125 and outer.z 0.75. Without a sprite or texture the
// default values are returned.
Image::SpriteInfo Image::Info() const {
    SpriteInfo i;
    Ref<Sprite> s = overrideSprite();
    if (!s || !s->texture()) return i;
    const Engine::Rect& r = s->rect();
    float tw = static_cast<float>(s->texture()->width()), th = static_cast<float>(s->texture()->height());
    Vector4 b = s->border();
    i.outer = {r.x / tw, r.y / th, r.xMax() / tw, r.yMax() / th};
    i.inner = {(r.x + b.x) / tw, (r.y + b.y) / th, (r.xMax() - b.z) / tw, (r.yMax() - b.w) / th};
    // Only the border is converted to canvas units here. size stays in sprite pixels, and
    // GenerateTiled divides it itself.
    float ppu = pixelsPerUnit() * ppuMultiplier_;
    i.border = b * (1.0f / ppu);
    i.size = {r.width, r.height};
    return i;
}

float Image::preferredWidth() const {
    Ref<Sprite> s = overrideSprite();
    if (!s) return 0;
    // Sliced and tiled images ask only for room for their two borders, the least width at which
    // these need not shrink. The other types ask for the sprite's own width, which ppuMultiplier_
    // does not affect.
    if (type_ == Type::Sliced || type_ == Type::Tiled) {
        Vector4 b = Info().border;
        return b.x + b.z;
    }
    return s->rect().width / pixelsPerUnit();
}
float Image::preferredHeight() const {
    Ref<Sprite> s = overrideSprite();
    if (!s) return 0;
    if (type_ == Type::Sliced || type_ == Type::Tiled) {
        Vector4 b = Info().border;
        return b.y + b.w;
    }
    return s->rect().height / pixelsPerUnit();
}

void Image::SetNativeSize() {
    Ref<Sprite> s = overrideSprite();
    auto* rt = RawRect();
    if (!s || !rt) return;
    float ppu = pixelsPerUnit();
    // Bringing the anchors together first makes the size delta the whole size, independent of the
    // parent's size.
    rt->anchorMax(rt->anchorMin());
    rt->sizeDelta({s->rect().width / ppu, s->rect().height / ppu});
    SetAllDirty();
}

// Returns left, bottom, right, top. When the aspect is kept, one dimension shrinks and the pivot
// shares out the spare room: a 100 by 50 sprite in a 100 by 100 rectangle at the origin, pivot in
// the middle, gets h = 50 and y = 25, so (0, 25, 100, 75).
Vector4 Image::DrawingDimensions(bool keepAspect) const {
    Engine::Rect r = GetPixelAdjustedRect();
    Vector4 d{r.x, r.y, r.xMax(), r.yMax()};
    Ref<Sprite> s = overrideSprite();
    if (!keepAspect || !s || s->rect().height <= 0 || r.height <= 0) return d;
    float spriteRatio = s->rect().width / s->rect().height, rectRatio = r.width / r.height;
    Vector2 pivot = RawRect() ? RawRect()->pivot() : Vector2{0.5f, 0.5f};
    if (spriteRatio > rectRatio) {
        float h = r.width / spriteRatio;
        float y = r.y + (r.height - h) * pivot.y;
        d = {r.x, y, r.xMax(), y + h};
    } else {
        float w = r.height * spriteRatio;
        float x = r.x + (r.width - w) * pivot.x;
        d = {x, r.y, x + w, r.yMax()};
    }
    return d;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    switch (type_) {
    case Type::Simple:
        GenerateSimple(vh, preserveAspect_);
        break;
    case Type::Sliced:
        // Without borders there is nothing to hold fixed, so the sprite stretches over the whole
        // rectangle, whatever preserveAspect_ says.
        if (hasBorder())
            GenerateSliced(vh);
        else
            GenerateSimple(vh, false);
        break;
    case Type::Tiled:
        GenerateTiled(vh);
        break;
    case Type::Filled:
        GenerateFilled(vh);
        break;
    }
    vh.CaluateUV1ByUV0();
}

void Image::GenerateSimple(VertexHelper& vh, bool keepAspect) {
    Vector4 d = DrawingDimensions(keepAspect);
    Vector4 uv = Info().outer;
    Quad(vh, {d.x, d.y}, {d.z, d.w}, {uv.x, uv.y}, {uv.z, uv.w}, color32());
}

void Image::GenerateSliced(VertexHelper& vh) {
    SpriteInfo i = Info();
    Engine::Rect r = GetPixelAdjustedRect();
    Vector4 b = i.border;
    // Borders wider than the rectangle shrink in proportion.
    if (b.x + b.z > r.width && b.x + b.z > 0) {
        // Borders of 30 and 10 in a width of 20 give f = 0.5 and become 15 and 5, leaving an empty
        // middle column. Otherwise the cuts in xs would cross. The texture cuts do not change, so
        // the corners are scaled down, not cropped.
        float f = r.width / (b.x + b.z);
        b.x *= f, b.z *= f;
    }
    if (b.y + b.w > r.height && b.y + b.w > 0) {
        float f = r.height / (b.y + b.w);
        b.y *= f, b.w *= f;
    }
    // Four cuts on each axis bound three columns and three rows. Cut n in xs belongs to cut n in
    // us, and likewise ys to vs, so each cell takes its own part of the sprite.
    float xs[4] = {r.x, r.x + b.x, r.xMax() - b.z, r.xMax()};
    float ys[4] = {r.y, r.y + b.y, r.yMax() - b.w, r.yMax()};
    float us[4] = {i.outer.x, i.inner.x, i.inner.z, i.outer.z};
    float vs[4] = {i.outer.y, i.inner.y, i.inner.w, i.outer.w};
    Color32 c = color32();
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter_ && x == 1 && y == 1) continue;
            // A side without a border, or a middle squeezed out by the borders, has no area and
            // gets no quad.
            if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
            Quad(vh, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, c);
        }
}

// Quads come out column by column from the bottom up, so the slice at column x and row y is always
// quad 3x + y and the centre is quad 4.
void Image::GenerateNineSlices(VertexHelper& vh) {
    SpriteInfo i = Info();
    Engine::Rect r = GetPixelAdjustedRect();
    Vector4 b = i.border;
    if (b.x + b.z > r.width && b.x + b.z > 0) {
        float f = r.width / (b.x + b.z);
        b.x *= f, b.z *= f;
    }
    if (b.y + b.w > r.height && b.y + b.w > 0) {
        float f = r.height / (b.y + b.w);
        b.y *= f, b.w *= f;
    }
    float xs[4] = {r.x, r.x + b.x, r.xMax() - b.z, r.xMax()};
    float ys[4] = {r.y, r.y + b.y, r.yMax() - b.w, r.yMax()};
    float us[4] = {i.outer.x, i.inner.x, i.inner.z, i.outer.z};
    float vs[4] = {i.outer.y, i.inner.y, i.inner.w, i.outer.w};
    Color32 c = color32();
    // All nine, empty ones included, so that the shader's tiling finds each slice at its place.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            Quad(vh, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, c);
}

void Image::GenerateTiled(VertexHelper& vh) {
    if (tileInShader_ && overrideSprite()) {
        GenerateNineSlices(vh);
        return;
    }
    SpriteInfo i = Info();
    Engine::Rect r = GetPixelAdjustedRect();
    if (r.width <= 0 || r.height <= 0) return;
    Vector4 b = hasBorder() ? i.border : Vector4{};
    float ppu = pixelsPerUnit() * ppuMultiplier_;
    // A tile is the sprite without its borders, in canvas units: 64 pixels at ppu 2 with borders
    // of 4 units on both sides give 32 - 8 = 24.
    float tileW = (i.size.x / ppu) - b.x - b.z, tileH = (i.size.y / ppu) - b.y - b.w;
    // Without a sprite the whole rectangle is one tile. The next two lines do the same per axis
    // when the borders use up the sprite, which also keeps the divisions below away from zero.
    if (!overrideSprite()) tileW = r.width, tileH = r.height;
    if (tileW <= 0) tileW = r.width;
    if (tileH <= 0) tileH = r.height;
    float x0 = r.x + b.x, x1 = r.xMax() - b.z, y0 = r.y + b.y, y1 = r.yMax() - b.w;
    Color32 c = color32();
    Vector4 in = hasBorder() ? i.inner : i.outer;
    // Rounded up so that a partial last tile counts: a span of 100 with tiles of 24 needs 5. If
    // the borders leave no span, the count is zero or less and the loops do not run.
    long nx = static_cast<long>(std::ceil((x1 - x0) / tileW)),
         ny = static_cast<long>(std::ceil((y1 - y0) / tileH));
    if (nx * ny > kMaxTiles) {
        // Too many tiles for one mesh: grow them so that the count stays bounded.
        float f = std::sqrt(static_cast<float>(nx * ny) / kMaxTiles);
        // Both sides grow, hence the square root: 256 by 256 tiles are four times the limit, so f
        // = 2 and 128 by 128 remain.
        tileW *= f, tileH *= f;
        nx = static_cast<long>(std::ceil((x1 - x0) / tileW)),
        ny = static_cast<long>(std::ceil((y1 - y0) / tileH));
    }
    if (fillCenter_)
        for (long ty = 0; ty < ny; ++ty)
            for (long tx = 0; tx < nx; ++tx) {
                float ax = x0 + tx * tileW, ay = y0 + ty * tileH;
                float bx = std::min(ax + tileW, x1), by = std::min(ay + tileH, y1);
                // The last tile of a row or column is cut off, not squeezed, so its texture range
                // is cut by the same share. In a span of 100 with tiles of 24 the fifth is 4 wide
                // and shows a sixth of the sprite's centre.
                float fu = (bx - ax) / tileW, fv = (by - ay) / tileH;
                Quad(vh, {ax, ay}, {bx, by}, {in.x, in.y},
                     {in.x + (in.z - in.x) * fu, in.y + (in.w - in.y) * fv}, c);
            }
    if (!hasBorder()) return;
    // Edges and corners as in a sliced image.
    float xs[4] = {r.x, x0, x1, r.xMax()};
    float ys[4] = {r.y, y0, y1, r.yMax()};
    float us[4] = {i.outer.x, i.inner.x, i.inner.z, i.outer.z};
    float vs[4] = {i.outer.y, i.inner.y, i.inner.w, i.outer.w};
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            // The tiles above already cover the centre, or it is meant to stay open when
            // fillCenter_ is off.
            if (x == 1 && y == 1) continue;
            if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
            Quad(vh, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, c);
        }
}

void Image::GenerateFilled(VertexHelper& vh) {
    if (fillAmount_ < 0.001f) return;
    Vector4 d = DrawingDimensions(preserveAspect_);
    Vector4 uv = Info().outer;
    Color32 c = color32();
    float f = fillAmount_;
    // The quad and its texture range are cut by the same share, so the picture is uncovered in
    // place and not squeezed. For a width of 200 at 0.25 with origin 1, the quad is the rightmost
    // 50 units with the rightmost quarter of the texture range.
    if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
        bool h = fillMethod_ == FillMethod::Horizontal;
        Vector2 p0{d.x, d.y}, p1{d.z, d.w}, u0{uv.x, uv.y}, u1{uv.z, uv.w};
        if (h) {
            float w = (d.z - d.x) * f, uw = (uv.z - uv.x) * f;
            if (fillOrigin_ == 1)
                p0.x = d.z - w, u0.x = uv.z - uw;
            else
                p1.x = d.x + w, u1.x = uv.x + uw;
        } else {
            float hh = (d.w - d.y) * f, uh = (uv.w - uv.y) * f;
            if (fillOrigin_ == 1)
                p0.y = d.w - hh, u0.y = uv.w - uh;
            else
                p1.y = d.y + hh, u1.y = uv.y + uh;
        }
        Quad(vh, p0, p1, u0, u1, c);
        return;
    }
    // Radial: a fan around the pivot point, in the unit square of the rectangle.
    Vector2 pivot;
    float start = 0, sweep = 0;
    // Keeps the index within the four-entry tables for any stored integer.
    int o = fillOrigin_ & 3;
    // Angles are measured counter-clockwise from the right, with y upwards, so a clockwise fill
    // runs through falling angles.
    float dir = fillClockwise_ ? -1.0f : 1.0f;
    if (fillMethod_ == FillMethod::Radial360) {
        pivot = {0.5f, 0.5f};
        // Origins 0 to 3 start at the bottom, right, top and left.
        const float starts[4] = {270, 0, 90, 180};
        start = starts[o] * kPi / 180;
        sweep = 360;
    } else {
        // The angle where a counter-clockwise fill starts; a clockwise one starts at the other end.
        bool quarter = fillMethod_ == FillMethod::Radial90;
        // Entries of these four tables belong together by origin. Corners go lower left, upper
        // left, upper right, lower right; mids go bottom, left, top, right. Each angle is where a
        // counter-clockwise sweep enters the square: from the upper left corner, 270 to 360
        // degrees.
        const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        const Vector2 mids[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        const float ccw90[4] = {0, 270, 180, 90};
        const float ccw180[4] = {0, 270, 180, 90};
        pivot = quarter ? corners[o] : mids[o];
        sweep = quarter ? 90.0f : 180.0f;
        float ccw = quarter ? ccw90[o] : ccw180[o];
        // For a quarter at the lower left, counter-clockwise runs from 0 to 90 degrees and
        // clockwise from 90 to 0, so both cover the same area when full.
        start = (fillClockwise_ ? ccw + sweep : ccw) * kPi / 180;
    }
    float total = sweep * f * kPi / 180;
    // The square's corners inside the swept angle, in sweep order.
    struct P {
        float at;
        Vector2 p;
    };
    // At most six are used: the start, four corners and the end.
    P pts[8];
    int n = 0;
    pts[n++] = {0, Exit(pivot, start)};
    const Vector2 square[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const Vector2& q : square) {
        Vector2 v = q - pivot;
        // A quarter fill's pivot is itself a corner and has no direction from the pivot.
        if (std::fabs(v.x) < 1e-6f && std::fabs(v.y) < 1e-6f) continue;
        float a = std::atan2(v.y, v.x);
        // How far the sweep has turned when it reaches this corner, wrapped to lie between 0 and a
        // full turn.
        float rel = (a - start) * dir;
        while (rel < 0) rel += 2 * kPi;
        while (rel >= 2 * kPi) rel -= 2 * kPi;
        // Corners that fall on the start or end are left out, as those points are added
        // separately. Half of a clockwise full circle from the bottom starts at 270 degrees: the
        // lower left corner lies at 45 degrees of sweep and the upper left at 135, so both stay;
        // the right-hand ones, at 225 and 315, go. The rim is then (0.5, 0), (0, 0), (0, 1), (0.5,
        // 1), making three triangles.
        if (rel > 1e-5f && rel < total - 1e-5f) pts[n++] = {rel, q};
    }
    // The table order need not be the sweep order, and an unsorted rim would make triangles
    // overlap. The start stays first and the end is appended afterwards.
    std::sort(pts + 1, pts + n, [](const P& a, const P& b) { return a.at < b.at; });
    pts[n++] = {total, Exit(pivot, start + dir * total)};
    // Maps a point of the unit square to its position and its texture coordinate alike, so the
    // picture stays in place as the fill grows. Angles are those of the square: 45 degrees from
    // the centre meets a corner whatever the rectangle's proportions.
    auto at = [&](Vector2 q) {
        return std::pair<Vector3, Vector2>{{d.x + (d.z - d.x) * q.x, d.y + (d.w - d.y) * q.y, 0},
                                           {uv.x + (uv.z - uv.x) * q.x, uv.y + (uv.w - uv.y) * q.y}};
    };
    int base = vh.currentVertCount();
    auto [cp, cu] = at(pivot);
    vh.AddVert(cp, c, cu);
    for (int k = 0; k < n; ++k) {
        auto [pp, pu] = at(pts[k].p);
        vh.AddVert(pp, c, pu);
    }
    // The pivot is vertex base and rim point k is base + 1 + k, so n rim points make n - 1
    // triangles.
    for (int k = 0; k + 1 < n; ++k) {
        // Keep the triangles facing the viewer whichever way the fan turns.
        if (dir < 0)
            vh.AddTriangle(base, base + 1 + k, base + 2 + k);
        else
            vh.AddTriangle(base, base + 2 + k, base + 1 + k);
    }
}

bool Image::IsRaycastLocationValid(Vector2 sp, const Camera* cam) {
    // At 0 or below the test is off and no pixel is read. Above 1 nothing can hit, since no alpha
    // reaches that.
    if (alphaThreshold_ <= 0) return true;
    if (alphaThreshold_ > 1) return false;
    Ref<Sprite> s = overrideSprite();
    auto* rt = RawRect();
    if (!s || !rt) return true;
    auto* tex = dynamic_cast<Texture2D*>(s->texture().Get());
    // Where there are no pixels to read, the point is accepted, so the rectangle alone decides.
    if (!tex || !tex->isReadable()) return true;
    Vector2 l;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, sp, cam, l)) return false;
    Engine::Rect r = rt->rect();
    if (r.width <= 0 || r.height <= 0) return false;
    // The point's share of the rectangle picks the same share of the sprite: a quarter of the way
    // across a sprite spanning u 0.25 to 0.75 samples u 0.375.
    float nx = (l.x - r.x) / r.width, ny = (l.y - r.y) / r.height;
    Vector4 uv = Info().outer;
    float u = uv.x + (uv.z - uv.x) * nx, v = uv.y + (uv.w - uv.y) * ny;
    return tex->GetPixelBilinear(u, v).a >= alphaThreshold_;
}

// ---- RawImage ----

void RawImage::texture(const Ref<Texture>& t) {
    if (t == texture_) return;
    texture_ = t;
    SetVerticesDirty();
    SetMaterialDirty();
}
void RawImage::uvRect(Engine::Rect r) {
    if (r == uv_) return;
    uv_ = r;
    SetVerticesDirty();
}
Ref<Texture> RawImage::mainTexture() const {
    if (texture_) return texture_;
    if (Ref<Material> m = material(); m && m != defaultGraphicMaterial())
        if (Ref<Texture> t = m->mainTexture()) return t;
    return Texture::white();
}
void RawImage::SetNativeSize() {
    auto* rt = RawRect();
    if (!texture_ || !rt) return;
    rt->anchorMax(rt->anchorMin());
    // The size is that of the part shown, one unit a pixel: a texture 256 wide with a uv width of
    // 0.5 gives 128. Pixels per unit play no part.
    rt->sizeDelta({texture_->width() * uv_.width, texture_->height() * uv_.height});
}
void RawImage::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    Engine::Rect r = GetPixelAdjustedRect();
    Quad(vh, {r.x, r.y}, {r.xMax(), r.yMax()}, {uv_.x, uv_.y}, {uv_.xMax(), uv_.yMax()}, color32());
    vh.CaluateUV1ByUV0();
}

// ---- Shadow and Outline ----

void Shadow::effectColor(Color c) {
    color_ = c;
    // The effect has no mesh of its own, so a change shows only once the graphic rebuilds and runs
    // its effects again.
    if (auto g = graphic()) g->SetVerticesDirty();
}
void Shadow::effectDistance(Vector2 d) {
    const float limit = 600;
    distance_ = {std::clamp(d.x, -limit, limit), std::clamp(d.y, -limit, limit)};
    if (auto g = graphic()) g->SetVerticesDirty();
}
void Shadow::useGraphicAlpha(bool on) {
    useGraphicAlpha_ = on;
    if (auto g = graphic()) g->SetVerticesDirty();
}

// Appends a shifted, recoloured copy of in to out. The two must be different meshes, since out
// grows while in is read.
void Shadow::ApplyShadow(const VertexHelper& in, VertexHelper& out, Vector2 offset) const {
    int base = out.currentVertCount();
    Color32 ec = Color32::FromColor(color_);
    for (int i = 0; i < in.currentVertCount(); ++i) {
        UIVertex v;
        in.PopulateUIVertex(v, i);
        v.position.x += offset.x;
        v.position.y += offset.y;
        Color32 c = ec;
        // The alphas multiply on the 0 to 255 scale: 128 with 128 gives 64. This way a faded
        // graphic casts a faded shadow.
        if (useGraphicAlpha_) c.a = static_cast<std::uint8_t>(c.a * v.color.a / 255);
        v.color = c;
        out.AddVert(v);
    }
    // The copied indices start at 0 for in, so they move up by the number of vertices out already
    // held.
    for (int idx : in.indices) out.indices.push_back(base + idx);
}

// Works in place: the vertices from start to end become the shadow, and unshifted copies go to the
// end of the list, to be drawn later. With six vertices and the range 0 to 6, entries 0 to 5 turn
// into the shadow and 6 to 11 are the originals; a further pass would take 6 to 12.
void Shadow::ApplyShadow(std::vector<UIVertex>& verts, int start, int end, float x, float y) const {
    const int size = static_cast<int>(verts.size());
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);
    // Room grows by doubling: the eight-way outlines call this eight times on one list.
    const std::size_t need = verts.size() + static_cast<std::size_t>(end - start);
    if (need > verts.capacity()) verts.reserve(std::max(need, 2 * verts.capacity()));
    const Color32 ec = Color32::FromColor(color_);
    for (int i = start; i < end; ++i) {
        // The copy must be made before the vertex is overwritten, and the reference taken only
        // after the list has grown. end was fixed beforehand, so the loop does not reach the
        // appended copies.
        verts.push_back(verts[static_cast<std::size_t>(i)]);
        UIVertex& v = verts[static_cast<std::size_t>(i)];
        v.position.x += x;
        v.position.y += y;
        Color32 c = ec;
        if (useGraphicAlpha_) c.a = static_cast<std::uint8_t>(c.a * v.color.a / 255);
        v.color = c;
    }
}

void Shadow::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled() || vh.currentVertCount() == 0) return;
    // A full copy is needed because vh is both source and target.
    VertexHelper original = vh;
    vh.Clear();
    ApplyShadow(original, vh, distance_);
    // Taken after the shadow is written, so that the original's indices point past the shadow's
    // vertices.
    int base = vh.currentVertCount();
    for (int i = 0; i < original.currentVertCount(); ++i) {
        UIVertex v;
        original.PopulateUIVertex(v, i);
        vh.AddVert(v);
    }
    for (int idx : original.indices) vh.indices.push_back(base + idx);
}

void Outline::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled() || vh.currentVertCount() == 0) return;
    VertexHelper original = vh;
    vh.Clear();
    Vector2 d = effectDistance();
    // One copy towards each diagonal. With the original on top, the mesh ends at five times its
    // vertices, 20 for a single quad. An earlier effect's output counts as the original here, so a
    // shadow added before is outlined too.
    const Vector2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    for (const Vector2& o : offsets) ApplyShadow(original, vh, o);
    int base = vh.currentVertCount();
    for (int i = 0; i < original.currentVertCount(); ++i) {
        UIVertex v;
        original.PopulateUIVertex(v, i);
        vh.AddVert(v);
    }
    for (int idx : original.indices) vh.indices.push_back(base + idx);
}

// Matters only to tiled images with a sprite, which switch between nine quads and one quad a tile.
void Image::tileInShader(bool on) {
    if (on == tileInShader_) return;
    tileInShader_ = on;
    SetVerticesDirty();
}

} // namespace Engine
