// Graphic: the base of everything a canvas draws. A graphic builds its mesh in its own
// rectangle's space in OnPopulateMesh, which subclasses override; the mesh effects on the same
// object (components derived from BaseMeshEffect) then rewrite it in component order. The grey
// flag is written into the third texture channel before the effects run, with the graphic's own
// mesh. The canvas above collects the meshes in
// hierarchy order and draws them in as few batches as materials and textures allow.
//
// Only what changed is rebuilt: SetVerticesDirty rebuilds this graphic's mesh, SetMaterialDirty
// its material, and moving a graphic only moves its vertices. A graphic belongs to its object.
//
//     class Diamond : public MaskableGraphic {
//         void OnPopulateMesh(VertexHelper& vh) override { ... }
//     };
#pragma once
#include "engine/base/callback.h"
#include "engine/graphics/material.h"
#include "engine/graphics/texture.h"
#include "engine/math/matrix.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"
#include "engine/ui/vertex_helper.h"

#include <vector>

namespace Engine {

class Camera;
class Canvas;
class RectTransform;

/// A component that says whether a screen point may hit the graphics at and below its object
/// (masks, hit-test shapes). Raycasts ask every filter from the hit object up to its canvas.
class NOSCRIPT ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) = 0;
};

/// A component that changes the material that a graphic on its object draws with (masks do).
class NOSCRIPT IMaterialModifier {
public:
    virtual ~IMaterialModifier() = default;
    virtual Ref<Material> GetModifiedMaterial(const Ref<Material>& baseMaterial) = 0;
};

class SCRIPT() Graphic : public UIBehaviour {
public:
    using Requires = std::tuple<RectTransform>;
    ~Graphic() override;

    /// The tint of every vertex.
    STORED() PROPERTY Color color() const noexcept { return color_; }
    PROPERTY void color(Color c);
    /// Whether pointers can hit it.
    STORED() PROPERTY bool raycastTarget() const noexcept { return raycastTarget_; }
    PROPERTY void raycastTarget(bool on) { raycastTarget_ = on; }
    /// Widens (negative) or narrows the hit area: left, bottom, right, top.
    STORED() PROPERTY Vector4 raycastPadding() const noexcept { return raycastPadding_; }
    PROPERTY void raycastPadding(Vector4 p) { raycastPadding_ = p; }
    /// Drawn in shades of grey (the UI shaders read the flag from the third texture channel).
    STORED() PROPERTY bool isGray() const noexcept { return isGray_; }
    PROPERTY void isGray(bool on);

    /// The material set on this graphic, or the default UI material.
    STORED() PROPERTY Ref<Material> material() const;
    PROPERTY void material(const Ref<Material>& m);
    /// The material after the modifiers on this object (masks) changed it.
    PROPERTY Ref<Material> materialForRendering();
    /// The texture drawn; white unless a subclass draws one.
    PROPERTY virtual Ref<Texture> mainTexture() const;
    PROPERTY static Ref<Material> defaultGraphicMaterial();

    PROPERTY Ref<Canvas> canvas() const;
    PROPERTY Ref<RectTransform> rectTransform() const;
    /// Its place in its canvas's drawing order (-1 when it is not drawn).
    PROPERTY int depth() const noexcept { return depth_; }

    void SetAllDirty();
    virtual void SetVerticesDirty();
    /// Runs callback each time the mesh is marked for rebuild; it may change the graphic again
    /// (a text its text), which notifies again, a few levels deep at most.
    void RegisterDirtyVerticesCallback(Callback<void()> callback);
    void UnregisterDirtyVerticesCallback(const Callback<void()>& callback);
    void SetMaterialDirty();
    /// Asks the layout system to look at this element again.
    void SetLayoutDirty();

    /// Fades the tint, which multiplies color when drawn (controls show their state with it), to
    /// targetColor over duration seconds (unscaled when ignoreTimeScale), the alpha only when
    /// useAlpha, the colour only when useRGB. color itself stays as set.
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha,
                        bool useRGB = true);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    /// The tint as it stands.
    PROPERTY Color tint() const noexcept { return tint_; }

    /// The rectangle in its own space, snapped to pixels under a pixel-perfect canvas.
    Engine::Rect GetPixelAdjustedRect() const;
    Vector2 PixelAdjustPoint(Vector2 point) const;

    /// Whether the screen point hits it: inside its padded rectangle and accepted by every filter
    /// and canvas group up to its canvas.
    NOSCRIPT virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera);
    /// Builds the mesh now if it is dirty.
    NOSCRIPT void Rebuild();
    /// The mesh as built (own space).
    NOSCRIPT const VertexHelper& builtMesh() const noexcept { return mesh_; }
    NOSCRIPT std::uint64_t meshVersion() const noexcept { return meshVersion_; }
    NOSCRIPT bool verticesDirty() const noexcept { return verticesDirty_; }
    /// How many meshes graphics have built since start (tests measure rebuilds with it).
    NOSCRIPT static std::int64_t meshBuilds() noexcept;

    // The mesh step and its helpers, for subclasses.
    /// Fills vh with this graphic's mesh in its own space. The default draws its rectangle.
    NOSCRIPT virtual void OnPopulateMesh(VertexHelper& vh);
    /// The colour as 8-bit RGBA.
    NOSCRIPT Color32 color32() const noexcept { return Color32::FromColor(color_); }

    // UIBehaviour notices.
    NOSCRIPT void OnRectTransformDimensionsChange() override;
    NOSCRIPT void OnTransformParentChanged() override;
    NOSCRIPT void OnCanvasHierarchyChanged() override;
    NOSCRIPT void OnDidApplyAnimationProperties() override;

protected:
    Graphic();
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    /// Called before a canvas draws it; subclasses update what they draw from (a font texture).
    virtual void OnBeforeDraw() {}

    Color color_{1, 1, 1, 1};

private:
    Color tint_{1, 1, 1, 1};
    friend class Canvas;
    friend class CanvasBuilder;
    friend class CanvasSystem;
    void FindCanvas();
    static void StepFades();

    VertexHelper mesh_;
    Event<> dirtyVertices_;
    int dirtyDepth_ = 0;
    Ref<Material> material_;
    Canvas* canvas_ = nullptr;
    Vector4 raycastPadding_{};
    bool raycastTarget_ = true;
    bool isGray_ = false;
    bool verticesDirty_ = true;
    bool materialDirty_ = true;
    int depth_ = -1;
    std::uint64_t meshVersion_ = 0;
    // The mesh is a stream of quads: vertices 6k to 6k + 5 are the triangles (a, b, c) and
    // (c, d, a) in that order, each drawn once, so the canvas can take four vertices a quad.
    bool quadStream_ = false;
    Ref<Material> modified_;

    // Where the canvas last placed the mesh (canvas space), kept to redo only what moved.
    Matrix4x4 toCanvas_{};
    std::uint64_t placedVersion_ = 0;
    std::uint64_t placedMesh_ = ~0ull;
    const Canvas* placedIn_ = nullptr;
    std::vector<Vector3> placed_;
    Vector2 placedMin_{}, placedMax_{};

    // A running colour fade.
    struct Fade {
        Color from, to;
        float duration = 0, elapsed = 0;
        bool unscaled = false, active = false;
    } fade_;
};

/// A graphic that masks can clip and stencil.
class SCRIPT() MaskableGraphic : public Graphic {
public:
    /// Whether masks above affect it.
    STORED() PROPERTY bool maskable() const noexcept { return maskable_; }
    PROPERTY void maskable(bool on);
    /// Whether this graphic is the shape of a stencil mask.
    PROPERTY bool isMaskingGraphic() const noexcept { return isMasking_; }
    /// Inside masks, whether it is drawn outside their shapes instead of inside (a cut-out); a
    /// subclass decides.
    NOSCRIPT virtual bool DrawnOutsideMasks() const { return false; }

protected:
    MaskableGraphic() = default;

private:
    friend class Mask;
    friend class CanvasBuilder;
    bool maskable_ = true;
    bool isMasking_ = false;
};

/// A component that rewrites the mesh of the graphic on its object after the graphic built it;
/// several run in component order, each on the output of the one before.
class SCRIPT() BaseMeshEffect : public UIBehaviour {
public:
    PROPERTY Ref<Graphic> graphic() const;
    NOSCRIPT virtual void ModifyMesh(VertexHelper& vh) = 0;

protected:
    BaseMeshEffect() = default;
    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;
};

} // namespace Engine
