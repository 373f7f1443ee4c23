/*
 * Builds sprites from a checked pixel rectangle of a texture and works out their local bounds and
 * texture coordinates on request. Both factories run the same validation, so the getters can
 * divide by the pixels per unit without testing it again. No derived value is stored: the UV
 * getters ask the texture for its size at call time.
 */
#include "engine/graphics/sprite.h"

#include "engine/base/error.h"
#include "engine/graphics/texture.h"

#include <fmt/format.h>

namespace Engine {

Ref<Sprite> Sprite::Create(const Ref<Texture>& texture, const Rect& rect, Vector2 pivot,
                           float pixelsPerUnit) {
    if (!texture) throw ArgumentNullError("a sprite needs a texture");
    // The negated comparison also refuses NaN, which a test for <= 0 would let through.
    if (!(pixelsPerUnit > 0)) throw ArgumentError("a sprite needs more than 0 pixels a unit");
    // The 0.001 pixel of slack absorbs float rounding in x + width for rectangles that end on the
    // texture's edge.
    if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
        rect.xMax() > texture->width() + 0.001f || rect.yMax() > texture->height() + 0.001f)
        throw ArgumentError(fmt::format("the rectangle {},{} {}x{} does not lie inside the {}x{} texture",
                                        rect.x, rect.y, rect.width, rect.height, texture->width(),
                                        texture->height()));
    Ref<Sprite> s(new Sprite());
    s->texture_ = texture;
    s->rect_ = rect;
    s->pivot_ = pivot;
    s->ppu_ = pixelsPerUnit;
    s->name_ = texture->name();
    return s;
}

Ref<Sprite> Sprite::Create(const Ref<Texture>& texture, const Rect& rect, Vector2 pivot, float pixelsPerUnit,
                           Vector4 border) {
    Ref<Sprite> s = Create(texture, rect, pivot, pixelsPerUnit);
    auto clamp = [](float v, float hi) { return v < 0 ? 0.0f : (v > hi ? hi : v); };
    // Sides are clamped one by one: in a rect 64 wide, a left border of 70 becomes 64 and one of
    // -3 becomes 0.
    s->border_ = {clamp(border.x, rect.width), clamp(border.y, rect.height), clamp(border.z, rect.width),
                  clamp(border.w, rect.height)};
    return s;
}

Bounds Sprite::bounds() const {
    Vector3 size{rect_.width / ppu_, rect_.height / ppu_, 0};
    // The pivot is the local origin: at 0.64 units wide, pivot.x 0 puts the centre at 0.32 and
    // pivot.x 0.5 puts it at 0.
    Vector3 center{(0.5f - pivot_.x) * size.x, (0.5f - pivot_.y) * size.y, 0};
    return Bounds(center, size);
}

Rect Sprite::uvRect() const {
    float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

Vector4 Sprite::outerUV() const {
    float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    return {rect_.x / w, rect_.y / h, rect_.xMax() / w, rect_.yMax() / h};
}

Vector4 Sprite::innerUV() const {
    float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    // Minima move in by the border and maxima move back: a 0..64 rect with a border of 16 in a 128
    // wide texture gives 0.125 to 0.375.
    return {(rect_.x + border_.x) / w, (rect_.y + border_.y) / h, (rect_.xMax() - border_.z) / w,
            (rect_.yMax() - border_.w) / h};
}

std::vector<Vector2> Sprite::uv() const {
    Vector4 o = outerUV();
    return {{o.x, o.y}, {o.x, o.w}, {o.z, o.w}, {o.z, o.y}};
}

} // namespace Engine
