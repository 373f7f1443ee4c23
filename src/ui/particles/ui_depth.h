// UIDepth: gives the canvas on its object a sorting order relative to the nearest enabled canvas
// above it (that canvas's order plus LocalDepth), and keeps it so when that order changes.
// UIParticle: sorts every renderer under a UI element relative to its canvas (canvas order +
// LocalDepth + the renderer's own base order, recorded once) and clips them, through "_ClipRect"
// on their shared materials, to the nearest mask rectangle above.
// SortingCtrl: pins a fixed sorting order on a canvas or on the renderers under it.
//
//     local depth = panel:GetComponent(Native.Util.UIDepth)
//     depth.LocalDepth = 5            -- the panel's canvas now sorts 5 above its parent canvas
//
// Renderers that should draw between canvases must draw through a camera that also draws those
// canvases (ScreenSpaceCamera or WorldSpace): they then sort with them by sorting layer and
// order. Each component belongs to its object. Main thread only.
#pragma once
#include "engine/graphics/renderer.h"
#include "engine/scene/sequence.h"
#include "engine/ui/canvas.h"
#include "engine/ui/clipper.h"
#include "engine/ui/event_system.h"

#include <map>
#include <vector>

namespace Util {

class SCRIPT() UIDepth final : public Engine::UIBehaviour {
public:
    using Requires = std::tuple<Engine::Canvas>;
    /// The canvas on this object (looked up once); setting it replaces it.
    PROPERTY Engine::Ref<Engine::Canvas> Canvas_();
    PROPERTY void Canvas_(const Engine::Ref<Engine::Canvas>& c) { _canvas = c; }
    /// How far above the parent canvas this one sorts.
    PROPERTY std::int32_t LocalDepth() const noexcept { return _localDepth; }
    PROPERTY void LocalDepth(std::int32_t d);
    /// LocalDepth plus the sorting order of the own canvas when there is one.
    PROPERTY std::int32_t Depth();
    /// The nearest enabled canvas above (the own canvas excluded).
    PROPERTY Engine::Ref<Engine::Canvas> ParentCanvas();
    /// Stored: the offset above the parent canvas.
    STORED() std::int32_t _localDepth = 1;

    NOSCRIPT void OnTransformParentChanged() override;
    NOSCRIPT void OnCanvasHierarchyChanged() override;
    NOSCRIPT void OnCanvasGroupChanged() override;

protected:
    void OnAttached() override;
    void OnEnable() override;
    void OnUpdate() override;

private:
    void FindParent();
    void Apply();

    Engine::Ref<Engine::Canvas> _canvas;
    Engine::Ref<Engine::Canvas> _parent;
    std::int32_t _cacheOrder = 0;
};

} // namespace Util

/// A base order that the UI authors give one renderer under a UIParticle.
struct SCRIPT() SaveRenderOrder {
    STORED() Engine::Ref<Engine::Renderer> render;
    STORED() std::int32_t sortingOrder = 0;
};

namespace Util {

class SCRIPT() UIParticle final : public Engine::UIBehaviour, public Engine::IClipper {
public:
    /// The nearest enabled canvas at or above the object (looked up when unset).
    PROPERTY Engine::Ref<Engine::Canvas> Canvas_();
    PROPERTY std::int32_t LocalDepth() const noexcept { return _localDepth; }
    PROPERTY void LocalDepth(std::int32_t d);
    /// LocalDepth plus the canvas's sorting order when there is a canvas.
    PROPERTY std::int32_t Depth();
    /// The world rectangle of the nearest canvas scaler's object above, taken once; zero when
    /// there is none. Used as the clip without a mask.
    PROPERTY Engine::Vector4 DefaultClipVec();
    /// Base orders set by the authors for particular renderers.
    STORED() std::vector<SaveRenderOrder> _savedRenderers;
    /// Stored: the offset above the canvas.
    STORED() std::int32_t _localDepth = 1;

    /// Writes the mask's world rectangle to the renderers' materials when it changed.
    void PerformClipping() override;

    /// Records base orders for renderer: the entry of list naming it, else its own order.
    static void RecordRenderOrder(const Engine::Ref<Engine::Renderer>& renderer,
                                  const std::vector<SaveRenderOrder>& list);
    /// The recorded base order of the renderer with that instance id; 0 when none.
    static std::int32_t GetRecordOrder(std::int32_t instanceId);
    static void ClearRecordOrder(const Engine::Ref<Engine::Renderer>& renderer);

    /// The renderers handled, and the mask rectangle in use (for tests and tools).
    PROPERTY const std::vector<Engine::Ref<Engine::Renderer>>& renderers() const noexcept {
        return _renderers;
    }
    PROPERTY Engine::Ref<Engine::RectTransform> maskRect() const noexcept { return _maskRect; }

    NOSCRIPT void OnTransformParentChanged() override;
    NOSCRIPT void OnCanvasHierarchyChanged() override;
    NOSCRIPT void OnCanvasGroupChanged() override;
    NOSCRIPT void OnTransformChildrenChanged() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnUpdate() override;
    void OnFocus(bool focused) override;

private:
    static Engine::Sequence coUpdateClip(Engine::Ref<UIParticle> self);
    void FindCanvas();
    void CollectRenderers();
    void ApplyDepth();
    void RestartClip();
    void FindMask();
    void WriteClip(bool force);
    void StopClipping();

    static std::map<std::int32_t, std::int32_t>& s_RenderOrderDic();
    std::vector<Engine::Ref<Engine::Renderer>> _renderers;
    Engine::Ref<Engine::RectTransform> _maskRect;
    Engine::Vector4 _defaultClipVec{0, 0, 0, 0};
    Engine::Vector4 _clipVec{0, 0, 0, 0};
    Engine::Ref<Engine::Canvas> _canvas;
    std::int32_t _cacheOrder = 0;
    Engine::Ref<Engine::SequenceRun> clipRun_;
};

} // namespace Util

class SCRIPT() SortingCtrl final : public Engine::Component {
public:
    /// On a canvas (true) or on the renderers under the object.
    STORED() bool isUI = true;
    STORED() std::int32_t order = 0;
    /// Apply on the first frame.
    STORED() bool initAwake = false;
    STORED() Engine::Ref<Engine::Canvas> canvas;
    STORED() Engine::Ref<Engine::GraphicRaycaster> _graphicRaycaster;
    /// The renderer on this object, when there is one.
    STORED() Engine::Ref<Engine::Renderer> selfRender;
    /// The object has no renderer of its own.
    STORED() bool noRender = false;

    /// Sets order: on the object's canvas (adding a canvas and a raycaster when missing) with isUI,
    /// else on every renderer under the object and on its own.
    void ChangeSortOrder();

protected:
    void OnEnable() override;
    void OnStart() override;

private:
    std::vector<Engine::Ref<Engine::Renderer>> _renderers;
    bool collected_ = false;
};
