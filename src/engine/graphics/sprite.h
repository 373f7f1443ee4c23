// Sprite: a rectangle of a texture, placed around a pivot, that sprite renderers (and later the
// UI) draw. Sprites are Objects held through Ref<Sprite>; a sprite keeps its texture alive.
//
//     auto s = Sprite::Create(tex, Rect(0, 0, 64, 64), Vector2(0.5f, 0.5f), 100);  // 0.64 units wide
#pragma once
#include "engine/base/object.h"
#include "engine/math/bounds.h"
#include "engine/math/rect.h"
#include "engine/reflect/annotations.h"

#include <string>
#include <vector>

namespace Engine {

class Texture;

class SCRIPT() Sprite final : public Object {
public:
    /// rect in texture pixels (from the lower left); pivot 0..1 within rect; pixelsPerUnit above
    /// 0. A rect outside the texture, or an empty one, is refused (ArgumentError).
    static Ref<Sprite> Create(const Ref<Texture>& texture, const Rect& rect, Vector2 pivot,
                              float pixelsPerUnit = 100);
    /// The same with a nine-slice border in pixels (left, bottom, right, top); borders are clamped
    /// to 0 and to the rect.
    static Ref<Sprite> Create(const Ref<Texture>& texture, const Rect& rect, Vector2 pivot,
                              float pixelsPerUnit, Vector4 border);

    PROPERTY const std::string& name() const noexcept { return name_; }
    PROPERTY void name(std::string n) { name_ = std::move(n); }
    PROPERTY Ref<Texture> texture() const noexcept { return texture_; }
    PROPERTY const Rect& rect() const noexcept { return rect_; }
    PROPERTY const Rect& textureRect() const noexcept { return rect_; }
    /// In pixels from the rect's lower-left corner.
    PROPERTY Vector2 pivot() const noexcept { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
    PROPERTY Vector2 normalizedPivot() const noexcept { return pivot_; }
    PROPERTY float pixelsPerUnit() const noexcept { return ppu_; }
    /// In local units, around the pivot.
    PROPERTY Bounds bounds() const;
    /// The UV rectangle of the texture that the sprite covers.
    PROPERTY Rect uvRect() const;
    /// The nine-slice border in pixels: left, bottom, right, top (zero: none).
    PROPERTY Vector4 border() const noexcept { return border_; }

    /// The outer UV rectangle (uMin, vMin, uMax, vMax) of the whole rect.
    PROPERTY Vector4 outerUV() const;
    /// The UV rectangle inside the border.
    PROPERTY Vector4 innerUV() const;
    /// Transparent margins cut off when packed (left, bottom, right, top, in sprite pixels):
    /// the sprite still stands for a picture that large. Zero unless set.
    PROPERTY Vector4 padding() const noexcept { return padding_; }
    PROPERTY void padding(Vector4 p) noexcept { padding_ = p; }
    /// The UVs of the rect's corners: lower left, upper left, upper right, lower right.
    PROPERTY std::vector<Vector2> uv() const;
    /// The texture that holds the alpha of a texture split into colour and alpha; none when the
    /// sprite's texture has its own alpha.
    PROPERTY Ref<Texture> associatedAlphaSplitTexture() const noexcept { return alphaTexture_; }
    PROPERTY void associatedAlphaSplitTexture(const Ref<Texture>& t) { alphaTexture_ = t; }

private:
    Sprite() = default;
    std::string name_;
    Ref<Texture> texture_;
    Rect rect_;
    Vector2 pivot_;
    float ppu_ = 100;
    Vector4 border_{};
    Vector4 padding_{};
    Ref<Texture> alphaTexture_;
};

} // namespace Engine
