// Image: a sprite drawn in a rectangle, whole (Simple), nine-sliced by the sprite's border
// (Sliced), repeated (Tiled) or partly (Filled: horizontally, vertically or radially by
// fillAmount). Without a sprite it draws its colour. RawImage draws any texture with a UV
// rectangle. Both belong to their object; a sprite or texture is kept alive while it is set.
//
//     auto img = obj->AddComponent<Image>();
//     img->sprite(panelSprite);
//     img->type(Image::Type::Sliced);
//     img->color(Color(1, 1, 1, 0.9f));
#pragma once
#include "engine/graphics/sprite.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace Engine {

class SCRIPT() Image : public MaskableGraphic, public ILayoutElement, public ICanvasRaycastFilter {
public:
    enum class SCRIPT() Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class SCRIPT() FillMethod {
        Horizontal = 0,
        Vertical = 1,
        Radial90 = 2,
        Radial180 = 3,
        Radial360 = 4
    };
    /// fillOrigin for Horizontal: Left 0, Right 1; Vertical: Bottom 0, Top 1; Radial90: the
    /// corner BottomLeft 0, TopLeft 1, TopRight 2, BottomRight 3; Radial180: Bottom 0, Left 1,
    /// Top 2, Right 3; Radial360: Bottom 0, Right 1, Top 2, Left 3.

    STORED() PROPERTY Ref<Sprite> sprite() const noexcept { return sprite_; }
    PROPERTY void sprite(const Ref<Sprite>& s);
    /// Drawn instead of sprite while set.
    PROPERTY Ref<Sprite> overrideSprite() const noexcept { return override_ ? override_ : sprite_; }
    PROPERTY void overrideSprite(const Ref<Sprite>& s);
    STORED() PROPERTY Type type() const noexcept { return type_; }
    PROPERTY void type(Type t);
    /// Simple and Filled: keep the sprite's aspect inside the rectangle.
    STORED() PROPERTY bool preserveAspect() const noexcept { return preserveAspect_; }
    PROPERTY void preserveAspect(bool on);
    /// Sliced and Tiled: draw the centre.
    STORED() PROPERTY bool fillCenter() const noexcept { return fillCenter_; }
    PROPERTY void fillCenter(bool on);
    STORED() PROPERTY FillMethod fillMethod() const noexcept { return fillMethod_; }
    PROPERTY void fillMethod(FillMethod m);
    STORED() PROPERTY int fillOrigin() const noexcept { return fillOrigin_; }
    PROPERTY void fillOrigin(int o);
    /// 0 to 1.
    STORED() PROPERTY float fillAmount() const noexcept { return fillAmount_; }
    PROPERTY void fillAmount(float a);
    STORED() PROPERTY bool fillClockwise() const noexcept { return fillClockwise_; }
    PROPERTY void fillClockwise(bool on);
    /// Scales the border of Sliced and the tiles of Tiled.
    STORED() PROPERTY float pixelsPerUnitMultiplier() const noexcept { return ppuMultiplier_; }
    PROPERTY void pixelsPerUnitMultiplier(float m);
    /// Pointers hit only where the sprite's alpha is at least this (0: everywhere); needs a
    /// readable texture.
    STORED() PROPERTY float alphaHitTestMinimumThreshold() const noexcept { return alphaThreshold_; }
    PROPERTY void alphaHitTestMinimumThreshold(float t) { alphaThreshold_ = t; }
    PROPERTY bool hasBorder() const;
    /// Sprite pixels per canvas unit.
    PROPERTY float pixelsPerUnit() const;
    /// Makes the rectangle the sprite's size.
    void SetNativeSize();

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
    NOSCRIPT bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;

    NOSCRIPT void OnPopulateMesh(VertexHelper& vh) override;
    /// Tiled then emits the nine slices, column by column from the lower left, each whole, and a
    /// tiling shader repeats them (TileImage sets it).
    NOSCRIPT void tileInShader(bool on);

protected:
    /// The sprite's outer and inner UV rectangles (xMin, yMin, xMax, yMax), its size in pixels
    /// and its border in canvas units.
    struct SpriteInfo {
        Vector4 outer{0, 0, 1, 1}, inner{0, 0, 1, 1}, border{};
        Vector2 size{};
    };
    SpriteInfo Info() const;
    void GenerateSimple(VertexHelper& vh, bool preserveAspect);
    void GenerateSliced(VertexHelper& vh);
    void GenerateTiled(VertexHelper& vh);
    void GenerateNineSlices(VertexHelper& vh);
    void GenerateFilled(VertexHelper& vh);
    Vector4 DrawingDimensions(bool preserveAspect) const;

private:
    Ref<Sprite> sprite_, override_;
    Type type_ = Type::Simple;
    bool preserveAspect_ = false, fillCenter_ = true, fillClockwise_ = true;
    FillMethod fillMethod_ = FillMethod::Radial360;
    int fillOrigin_ = 0;
    float fillAmount_ = 1;
    float ppuMultiplier_ = 1;
    float alphaThreshold_ = 0;
    bool tileInShader_ = false;
};

class SCRIPT() RawImage : public MaskableGraphic {
public:
    STORED() PROPERTY Ref<Texture> texture() const noexcept { return texture_; }
    PROPERTY void texture(const Ref<Texture>& t);
    /// The part of the texture drawn, in UV space.
    STORED() PROPERTY Rect uvRect() const noexcept { return uv_; }
    PROPERTY void uvRect(Rect r);
    void SetNativeSize();
    PROPERTY Ref<Texture> mainTexture() const override;
    NOSCRIPT void OnPopulateMesh(VertexHelper& vh) override;

private:
    Ref<Texture> texture_;
    Engine::Rect uv_{0, 0, 1, 1};
};

/// A copy of the mesh drawn under it, moved by effectDistance.
class SCRIPT() Shadow : public BaseMeshEffect {
public:
    STORED() PROPERTY Color effectColor() const noexcept { return color_; }
    PROPERTY void effectColor(Color c);
    STORED() PROPERTY Vector2 effectDistance() const noexcept { return distance_; }
    PROPERTY void effectDistance(Vector2 d);
    /// The copy's alpha is multiplied by the graphic's.
    STORED() PROPERTY bool useGraphicAlpha() const noexcept { return useGraphicAlpha_; }
    PROPERTY void useGraphicAlpha(bool on);
    NOSCRIPT void ModifyMesh(VertexHelper& vh) override;

protected:
    /// Appends to out a copy of the vertices [start, end) of in moved by (x, y) in the effect colour.
    void ApplyShadow(const VertexHelper& in, VertexHelper& out, Vector2 offset) const;
    /// On a triangle list: appends a copy of the vertices [start, end) and turns the range itself
    /// into the shadow, moved by (x, y) in the effect colour (its alpha times the vertex's when
    /// useGraphicAlpha). Ends beyond the list are cut to it.
    void ApplyShadow(std::vector<UIVertex>& verts, int start, int end, float x, float y) const;

private:
    Color color_{0, 0, 0, 0.5f};
    Vector2 distance_{1, -1};
    bool useGraphicAlpha_ = true;
};

/// Four copies around the mesh, so that it reads as outlined.
class SCRIPT() Outline : public Shadow {
public:
    NOSCRIPT void ModifyMesh(VertexHelper& vh) override;
};

} // namespace Engine
