#include "ui/particles/ui_depth.h"

#include "engine/graphics/material.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"

using namespace Engine;

namespace {

// The first enabled canvas at or above from (the object itself when withSelf).
Ref<Canvas> EnabledCanvasAbove(const SceneObject* self, bool withSelf) {
    if (!self) return nullptr;
    const SceneObject* o = withSelf ? self : self->ParentObject();
    for (; o; o = o->ParentObject())
        for (const Ref<Canvas>& c : o->GetComponents<Canvas>())
            if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

// (xMin, yMin, xMax, yMax) of a rectangle's world corners 0 and 2.
Vector4 WorldRect(const RectTransform& rt) {
    Vector3 corners[4];
    rt.GetWorldCorners(corners);
    return {corners[0].x, corners[0].y, corners[2].x, corners[2].y};
}

// Orders add up with wrapping, as the scripts' 32-bit integers do: any order a script sets is safe.
std::int32_t Plus(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace

namespace Util {

// ---- UIDepth ----

Ref<Canvas> UIDepth::Canvas_() {
    if (!_canvas && Owner()) _canvas = Owner()->GetComponent<Canvas>();
    return _canvas;
}

void UIDepth::LocalDepth(std::int32_t d) {
    _localDepth = d;
    Apply();
}

std::int32_t UIDepth::Depth() {
    Ref<Canvas> own = Canvas_();
    return own ? Plus(_localDepth, own->sortingOrder()) : _localDepth;
}

Ref<Canvas> UIDepth::ParentCanvas() {
    if (!_parent) FindParent();
    return _parent;
}

void UIDepth::FindParent() {
    _parent = EnabledCanvasAbove(Owner(), false);
    if (_parent) _cacheOrder = _parent->sortingOrder();
}

void UIDepth::Apply() {
    Ref<Canvas> own = Canvas_();
    if (!own) return;
    own->overrideSorting(true);
    own->sortingOrder(_parent ? Plus(_parent->sortingOrder(), _localDepth) : _localDepth);
}

void UIDepth::OnAttached() {
    UIBehaviour::OnAttached();
    if (SceneObject* o = Owner(); o && !o->GetComponent<Canvas>()) o->AddComponent<Canvas>();
}

void UIDepth::OnEnable() {
    FindParent();
    Apply();
}

void UIDepth::OnTransformParentChanged() {
    FindParent();
    Apply();
}

void UIDepth::OnCanvasHierarchyChanged() {
    FindParent();
    Apply();
}

void UIDepth::OnCanvasGroupChanged() {
    Apply();
}

void UIDepth::OnUpdate() {
    if (_parent && _parent->sortingOrder() != _cacheOrder) {
        _cacheOrder = _parent->sortingOrder();
        Apply();
    }
}

// ---- UIParticle ----

std::map<std::int32_t, std::int32_t>& UIParticle::s_RenderOrderDic() {
    // Lives for the whole run: the base order of every renderer ever handled.
    static std::map<std::int32_t, std::int32_t> orders;
    return orders;
}

static std::int32_t IdOf(const Renderer* r) {
    return static_cast<std::int32_t>(r->InstanceId());
}

void UIParticle::RecordRenderOrder(const Ref<Renderer>& renderer, const std::vector<SaveRenderOrder>& list) {
    if (!renderer) return;
    auto& orders = s_RenderOrderDic();
    const std::int32_t id = IdOf(renderer.Get());
    if (orders.contains(id)) return;
    std::int32_t base = renderer->sortingOrder();
    for (const SaveRenderOrder& s : list)
        if (s.render.Get() == renderer.Get()) {
            base = s.sortingOrder;
            break;
        }
    orders[id] = base;
}

std::int32_t UIParticle::GetRecordOrder(std::int32_t instanceId) {
    auto& orders = s_RenderOrderDic();
    auto it = orders.find(instanceId);
    return it == orders.end() ? 0 : it->second;
}

void UIParticle::ClearRecordOrder(const Ref<Renderer>& renderer) {
    if (!renderer.IsNull()) s_RenderOrderDic().erase(IdOf(renderer.Get()));
}

Ref<Canvas> UIParticle::Canvas_() {
    if (!_canvas) FindCanvas();
    return _canvas;
}

void UIParticle::LocalDepth(std::int32_t d) {
    _localDepth = d;
    ApplyDepth();
}

std::int32_t UIParticle::Depth() {
    Ref<Canvas> c = Canvas_();
    return c ? Plus(_localDepth, c->sortingOrder()) : _localDepth;
}

Vector4 UIParticle::DefaultClipVec() {
    if (_defaultClipVec == Vector4(0, 0, 0, 0) && Owner())
        if (Ref<CanvasScaler> scaler = Owner()->GetComponentInParent<CanvasScaler>(true))
            if (auto* rt = scaler->RawRect()) _defaultClipVec = WorldRect(*rt);
    return _defaultClipVec;
}

void UIParticle::FindCanvas() {
    _canvas = EnabledCanvasAbove(Owner(), true);
    if (_canvas) _cacheOrder = _canvas->sortingOrder();
}

void UIParticle::CollectRenderers() {
    _renderers.clear();
    if (Owner()) _renderers = Owner()->GetComponentsInChildren<Renderer>(true);
}

void UIParticle::ApplyDepth() {
    const std::int32_t depth = Depth();
    std::erase_if(_renderers, [](const Ref<Renderer>& r) { return !r; });
    for (const Ref<Renderer>& r : _renderers) {
        RecordRenderOrder(r, _savedRenderers);
        r->sortingOrder(Plus(depth, GetRecordOrder(IdOf(r.Get()))));
    }
}

void UIParticle::RestartClip() {
    if (!isActiveAndEnabled() || !Owner() || !Owner()->activeInHierarchy()) return;
    if (clipRun_) StopSequence(clipRun_);
    clipRun_ = StartSequence(coUpdateClip(Ref<UIParticle>(this)));
}

Sequence UIParticle::coUpdateClip(Ref<UIParticle> self) {
    co_await NextFrame();
    if (self) self->FindMask();
}

void UIParticle::StopClipping() {
    ClipperRegistry::Unregister(this);
    _maskRect = nullptr;
}

void UIParticle::FindMask() {
    if (_renderers.empty()) return;
    StopClipping();
    // A stencil mask first, then a rectangle clip; inactive ones do not count.
    for (SceneObject* o = Owner(); o && !_maskRect; o = o->ParentObject())
        for (const Ref<Mask>& m : o->GetComponents<Mask>())
            if (m->IsActive()) {
                _maskRect = Ref<RectTransform>(m->RawRect());
                break;
            }
    for (SceneObject* o = Owner(); o && !_maskRect; o = o->ParentObject())
        for (const Ref<RectMask2D>& m : o->GetComponents<RectMask2D>())
            if (m->IsActive()) {
                _maskRect = Ref<RectTransform>(m->RawRect());
                break;
            }
    if (_maskRect) ClipperRegistry::Register(this);
    WriteClip(false);
}

void UIParticle::WriteClip(bool force) {
    if (_renderers.empty()) return;
    const Vector4 clip = _maskRect ? WorldRect(*_maskRect) : DefaultClipVec();
    if (!force && clip == _clipVec) return;
    for (const Ref<Renderer>& r : _renderers)
        if (r)
            if (Ref<Material> m = r->sharedMaterial()) m->SetVector("_ClipRect", clip);
    _clipVec = clip;
}

void UIParticle::PerformClipping() {
    if (!_maskRect) {
        // The mask's object went: clip to the default from now on.
        StopClipping();
        WriteClip(false);
        return;
    }
    WriteClip(false);
}

void UIParticle::OnEnable() {
    FindCanvas();
    CollectRenderers();
    ApplyDepth();
    RestartClip();
}

void UIParticle::OnDisable() {
    StopClipping();
}

void UIParticle::OnDestroy() {
    StopClipping();
    for (const Ref<Renderer>& r : _renderers) ClearRecordOrder(r);
}

void UIParticle::OnTransformParentChanged() {
    CollectRenderers();
    FindCanvas();
    RestartClip();
}

void UIParticle::OnCanvasHierarchyChanged() {
    FindCanvas();
    ApplyDepth();
}

void UIParticle::OnCanvasGroupChanged() {
    RestartClip();
}

void UIParticle::OnTransformChildrenChanged() {
    CollectRenderers();
    ApplyDepth();
    RestartClip();
}

void UIParticle::OnUpdate() {
    if (_canvas && _canvas->sortingOrder() != _cacheOrder) {
        _cacheOrder = _canvas->sortingOrder();
        ApplyDepth();
    }
}

void UIParticle::OnFocus(bool focused) {
    if (focused) WriteClip(true);
}

} // namespace Util

// ---- SortingCtrl ----

void SortingCtrl::ChangeSortOrder() {
    SceneObject* o = Owner();
    if (!o) return;
    if (isUI) {
        if (!canvas) canvas = o->GetComponent<Canvas>();
        if (!canvas) canvas = o->AddComponent<Canvas>();
        if (!_graphicRaycaster) _graphicRaycaster = o->GetComponent<GraphicRaycaster>();
        if (!_graphicRaycaster) _graphicRaycaster = o->AddComponent<GraphicRaycaster>();
        canvas->overrideSorting(true);
        canvas->sortingOrder(order);
        return;
    }
    if (!collected_) {
        _renderers = o->GetComponentsInChildren<Renderer>(true);
        collected_ = true;
    }
    if (!selfRender && !noRender) {
        selfRender = o->GetComponent<Renderer>();
        noRender = !selfRender;
    }
    for (const Ref<Renderer>& r : _renderers)
        if (r) r->sortingOrder(order);
    if (selfRender) selfRender->sortingOrder(order);
}

void SortingCtrl::OnStart() {
    if (initAwake) ChangeSortOrder();
}

void SortingCtrl::OnEnable() {
    if (isUI && canvas && !canvas->overrideSorting()) canvas->overrideSorting(true);
}
