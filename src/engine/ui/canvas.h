// Canvas: the root of a tree of UI elements, and what draws it.
//
// A canvas collects the graphics below it in hierarchy order (children after their parent,
// siblings in order) and draws them in batches: consecutive graphics with the same material,
// texture, clipping and mask state share one draw call. Each frame, before drawing, the canvas
// system runs the layout passes that are due, rebuilds the meshes of graphics marked dirty,
// and reassembles a canvas's batches only when something under it changed; an unchanged canvas
// costs a walk over its objects and allocates nothing.
//
// Modes: ScreenSpaceOverlay draws over everything, in screen pixels divided by scaleFactor;
// ScreenSpaceCamera places the canvas in front of worldCamera at planeDistance, so that it
// sorts with that camera's renderers; WorldSpace leaves the canvas where its transform puts it.
// Canvases sort in the renderers' space: by sorting layer, then sortingOrder. A nested canvas
// draws as part of its parent unless it sets overrideSorting, which makes it sort on its own.
//
//     auto root = SceneObject::Create("UI");
//     auto canvas = root->AddComponent<Canvas>();       // adds its RectTransform
//     auto scaler = root->AddComponent<CanvasScaler>();
//     scaler->uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
//     scaler->referenceResolution({1080, 1920});
//     root->AddComponent<GraphicRaycaster>();           // so that pointers reach it
//
// A canvas belongs to its object. Main thread only.
#pragma once
#include "engine/graphics/camera.h"
#include "engine/graphics/renderer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"

#include <vector>

namespace Engine {

class Graphic;
class CanvasBuilder;

enum class SCRIPT() RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

/// Vertex channels beyond position, colour and the first texture channel that the graphics under
/// a canvas use, as flags. Every channel always reaches the shaders; the set is what components
/// that need a channel declare (plain data).
enum class SCRIPT() AdditionalCanvasShaderChannels {
    None = 0,
    TexCoord1 = 1,
    TexCoord2 = 2,
    TexCoord3 = 4,
    Normal = 8,
    Tangent = 16,
};

class SCRIPT() Canvas final : public Renderer {
public:
    using Requires = std::tuple<RectTransform>;
    Canvas();
    ~Canvas() override;

    STORED() PROPERTY RenderMode renderMode() const noexcept { return mode_; }
    PROPERTY void renderMode(RenderMode m);
    /// The camera of a ScreenSpaceCamera or WorldSpace canvas (for pointers too). A camera
    /// canvas without one draws as an overlay.
    NOSCRIPT Ref<Camera> worldCamera() const noexcept { return camera_; }
    NOSCRIPT void worldCamera(const Ref<Camera>& cam);
    /// Distance of a ScreenSpaceCamera canvas in front of its camera.
    STORED() PROPERTY float planeDistance() const noexcept { return planeDistance_; }
    PROPERTY void planeDistance(float d);
    STORED() PROPERTY bool overrideSorting() const noexcept { return overrideSorting_; }
    PROPERTY void overrideSorting(bool on);
    STORED() PROPERTY int sortingOrder() const noexcept { return Renderer::sortingOrder(); }
    PROPERTY void sortingOrder(int order);
    PROPERTY int sortingLayerID() const noexcept { return Renderer::sortingLayerID(); }
    PROPERTY void sortingLayerID(int id);
    STORED() PROPERTY std::string sortingLayerName() const { return Renderer::sortingLayerName(); }
    PROPERTY void sortingLayerName(std::string_view name);
    /// Canvas units to screen pixels; a CanvasScaler sets it on a root canvas.
    STORED() PROPERTY float scaleFactor() const noexcept { return scaleFactor_; }
    PROPERTY void scaleFactor(float f);
    STORED() PROPERTY float referencePixelsPerUnit() const noexcept { return referencePixelsPerUnit_; }
    PROPERTY void referencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v > 0 ? v : 100; }
    /// The extra channels declared (AdditionalCanvasShaderChannels flags).
    STORED() PROPERTY int additionalShaderChannels() const noexcept { return extraChannels_; }
    PROPERTY void additionalShaderChannels(int flags) noexcept { extraChannels_ = flags; }
    /// Snap vertices to whole pixels (texts always are).
    STORED() PROPERTY bool pixelPerfect() const noexcept { return pixelPerfect_; }
    PROPERTY void pixelPerfect(bool on);
    PROPERTY bool isRootCanvas() const;
    /// The outermost canvas of the tree (this one when it is a root).
    PROPERTY Ref<Canvas> rootCanvas() const;
    /// The canvas that draws this one: itself when it sorts on its own, else its parent's.
    NOSCRIPT Canvas* RenderRoot() const;
    /// The size of the canvas in screen pixels.
    PROPERTY Rect pixelRect() const;

    /// Runs the layout passes and rebuilds everything due now, as before drawing.
    static void ForceUpdateCanvases();
    /// Joins the frame, so that layout and canvases come up to date before each frame is drawn
    /// (done by the first canvas, or the first layout change).
    NOSCRIPT static void EnsureFrameHook();

    // Counters for tests and benchmarks.
    /// Batches drawn by this canvas's own tree.
    NOSCRIPT int batchCount() const noexcept;
    /// How often this canvas reassembled its batches.
    NOSCRIPT int batchRebuilds() const noexcept { return batchRebuilds_; }
    /// Vertices in its batches.
    NOSCRIPT int vertexCount() const noexcept;
    /// Raised before the canvases are brought up to date for drawing.
    NOSCRIPT static Event<>& willRenderCanvases();

    // For the renderer and the UI's own classes.
    NOSCRIPT Mesh* DrawnMesh() override;
    /// The batches of UI under an object on the layer "UIPopUp" (up to this canvas).
    NOSCRIPT bool LeftOutOfCapture(int slot) const override;
    /// The graphics drawn by this render root, in drawing order (after the last update).
    NOSCRIPT const std::vector<Ref<Graphic>>& DrawnGraphics() const noexcept { return order_; }
    /// Marks the tree below for a new walk (a graphic joined, left, moved or changed).
    NOSCRIPT void SetDirty() noexcept { dirty_ = true; }
    NOSCRIPT static const std::vector<Canvas*>& All() noexcept;
    NOSCRIPT Camera* EventCamera() const;

protected:
    void OnAttached() override;
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class CanvasBuilder;
    friend class CanvasSystem;
    void PlaceRoot();
    void Notify();

    RenderMode mode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> camera_;
    float planeDistance_ = 100;
    bool overrideSorting_ = false;
    float scaleFactor_ = 1;
    float referencePixelsPerUnit_ = 100;
    bool pixelPerfect_ = false;
    int extraChannels_ = 0;
    bool dirty_ = true;
    int batchRebuilds_ = 0;
    std::vector<Ref<Graphic>> order_;
    std::unique_ptr<CanvasBuilder> builder_;
};

/// Sets the scale factor of the root canvas on its object from the screen size.
class SCRIPT() CanvasScaler final : public UIBehaviour {
public:
    enum class SCRIPT() ScaleMode {
        ConstantPixelSize = 0,
        ScaleWithScreenSize = 1,
        ConstantPhysicalSize = 2
    };
    enum class SCRIPT() ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
    using Requires = std::tuple<Canvas>;

    STORED() PROPERTY ScaleMode uiScaleMode() const noexcept { return mode_; }
    PROPERTY void uiScaleMode(ScaleMode m) { mode_ = m; }
    /// ConstantPixelSize: the factor itself.
    STORED() PROPERTY float scaleFactor() const noexcept { return scaleFactor_; }
    PROPERTY void scaleFactor(float f) { scaleFactor_ = f > 0.0001f ? f : 0.0001f; }
    /// ScaleWithScreenSize: the resolution the layout was made for.
    STORED() PROPERTY Vector2 referenceResolution() const noexcept { return reference_; }
    PROPERTY void referenceResolution(Vector2 r);
    STORED() PROPERTY ScreenMatchMode screenMatchMode() const noexcept { return match_; }
    PROPERTY void screenMatchMode(ScreenMatchMode m) { match_ = m; }
    /// 0 follows the width, 1 the height, between blends them (on a logarithmic scale).
    STORED() PROPERTY float matchWidthOrHeight() const noexcept { return matchWidthOrHeight_; }
    PROPERTY void matchWidthOrHeight(float v) { matchWidthOrHeight_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
    STORED() PROPERTY float referencePixelsPerUnit() const noexcept { return referencePixelsPerUnit_; }
    PROPERTY void referencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v > 0 ? v : 100; }
    /// ConstantPhysicalSize: the dots per inch the layout was made for.
    STORED() PROPERTY float defaultSpriteDPI() const noexcept { return defaultDpi_; }
    PROPERTY void defaultSpriteDPI(float v) { defaultDpi_ = v > 1 ? v : 1; }

    /// Computes and applies the factor for the current screen now.
    void Apply();

private:
    ScaleMode mode_ = ScaleMode::ConstantPixelSize;
    float scaleFactor_ = 1;
    Vector2 reference_{800, 600};
    ScreenMatchMode match_ = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight_ = 0;
    float referencePixelsPerUnit_ = 100;
    float defaultDpi_ = 96;
};

/// One alpha, and switches for input, for the whole tree below its object.
class SCRIPT() CanvasGroup final : public UIBehaviour {
public:
    /// Multiplies the alpha of every graphic below (after the groups above, unless ignoreParentGroups).
    STORED() PROPERTY float alpha() const noexcept { return alpha_; }
    PROPERTY void alpha(float a);
    /// Whether controls below react to input.
    STORED() PROPERTY bool interactable() const noexcept { return interactable_; }
    PROPERTY void interactable(bool on);
    /// Whether pointers can hit graphics below.
    STORED() PROPERTY bool blocksRaycasts() const noexcept { return blocksRaycasts_; }
    PROPERTY void blocksRaycasts(bool on);
    STORED() PROPERTY bool ignoreParentGroups() const noexcept { return ignoreParentGroups_; }
    PROPERTY void ignoreParentGroups(bool on);

    /// Whether controls on o react to input, through every group above it.
    NOSCRIPT static bool AllowsInteraction(const SceneObject* o);
    /// The alpha that the groups give o.
    NOSCRIPT static float AlphaFor(const SceneObject* o);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Changed();
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

/// Making UI objects from code.
class SCRIPT() UI {
public:
    /// A new object with a RectTransform under parent (none: at the root), of size (100, 100) at
    /// the parent's centre, on the "UI" layer.
    static Ref<RectTransform> CreateObject(std::string name, Ref<Transform> parent = nullptr);
};

} // namespace Engine
