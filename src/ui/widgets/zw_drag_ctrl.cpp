/*
 * Decides at the start of each drag whether the item moves or the enclosing ScrollRect gets the
 * drag, and keeps to that choice in _canDragMove until the drag is over. Init must come first, as
 * it finds the canvas and the scroll view. ZWDropCtrl reports a drop through OnDropTo; if none
 * did, Reset reports an empty target a frame after the end.
 */
#include "ui/widgets/zw_drag_ctrl.h"

#include "engine/base/error.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"

#include <cmath>

using namespace Engine;

// Calling it again reuses the component and looks up the canvas and scroll view afresh, which is
// needed after the item moves under others. If it throws, a newly added component stays
// uninitialised and ignores drags.
Ref<ZWDragCtrl> ZWDragCtrl::Init(const Ref<SceneObject>& go, ZWDragDirection dragDirection,
                                 std::int32_t flag) {
    Ref<ZWDragCtrl> c = go->GetComponent<ZWDragCtrl>();
    if (!c) c = go->AddComponent<ZWDragCtrl>();
    c->_dragDirection = dragDirection;
    c->_nestedInScrollRect = go->GetComponentInParent<ScrollRect>();
    Ref<Canvas> canvas = go->GetComponentInParent<Canvas>();
    if (!canvas) throw NullError("ZWDragCtrl.Init: '" + go->name() + "' has no canvas above it");
    c->_canvasRect = Cast<RectTransform>(canvas->transform());
    c->_inited = true;
    c->flag_ = flag;
    return c;
}

void ZWDragCtrl::OnDropTo(const Ref<SceneObject>& dropObj, std::int32_t) {
    // Set even when the item did not move, so Reset does not report a second drop.
    _isDropToOther = true;
    if (_canDragMove) OnDroped.Invoke(sceneObject(), dropObj);
}

void ZWDragCtrl::OnBeginDrag(const Data& e) {
    if (!_inited) return;
    // A reset still pending from the previous drag would clear the flags of this one.
    if (_tempCor) StopSequence(_tempCor);
    _tempCor = nullptr;
    isDragging_ = true;
    _canDragMove = _isDropToOther = false;
    float dx = std::fabs(e->delta.x), dy = std::fabs(e->delta.y);
    switch (_dragDirection) {
    case ZWDragDirection::AllDirection:
        _canDragMove = true;
        break;
    case ZWDragDirection::Horizontal:
        // A first delta of (6, 2) moves a Horizontal item, while a Vertical one passes it to the
        // scroll view. Equal amounts move both kinds.
        _canDragMove = dx >= dy;
        break;
    case ZWDragDirection::Vertical:
        _canDragMove = dx <= dy;
        break;
    }
    if (_canDragMove)
        onBeginDrag.Invoke(e);
    else if (_nestedInScrollRect)
        _nestedInScrollRect->OnBeginDrag(e);
}

void ZWDragCtrl::OnDrag(const Data& e) {
    if (!_inited) return;
    if (_canDragMove) {
        Vector3 world;
        // Stays null for an overlay canvas, which has no camera to project through.
        const Camera* camera = nullptr;
        if (auto canvas = _canvasRect ? _canvasRect->GetComponent<Canvas>() : nullptr;
            canvas && canvas->renderMode() != RenderMode::ScreenSpaceOverlay)
            camera = canvas->worldCamera().Get();
        if (_canvasRect && RectTransformUtility::ScreenPointToWorldPointInRectangle(*_canvasRect, e->position,
                                                                                    camera, world))
            transform()->position(world);
        onDrag.Invoke(e);
    } else if (_nestedInScrollRect) {
        _nestedInScrollRect->OnDrag(e);
    }
}

void ZWDragCtrl::OnEndDrag(const Data& e) {
    if (!_inited) return;
    if (_canDragMove)
        onEndDrag.Invoke(e);
    else if (_nestedInScrollRect)
        _nestedInScrollRect->OnEndDrag(e);
    _tempCor = StartSequence(ResetLater(Ref<ZWDragCtrl>(this)));
}

Sequence ZWDragCtrl::ResetLater(Ref<ZWDragCtrl> self) {
    co_await NextFrame();
    if (self) self->Reset();
}

void ZWDragCtrl::Reset() {
    // Must come before the flags are cleared: OnDropTo raises OnDroped only while _canDragMove is
    // set.
    if (!_isDropToOther) OnDropTo(nullptr, 0);
    isDragging_ = _canDragMove = _isDropToOther = false;
    _tempCor = nullptr;
}

Ref<ZWDropCtrl> ZWDropCtrl::Init(const Ref<SceneObject>& go, std::int32_t flag) {
    Ref<ZWDropCtrl> c = go->GetComponent<ZWDropCtrl>();
    if (!c) c = go->AddComponent<ZWDropCtrl>();
    c->flag_ = flag;
    return c;
}

void ZWDropCtrl::OnDrop(const Ref<PointerEventData>& e) {
    Ref<SceneObject> dragged = e->pointerDrag;
    if (!dragged) return;
    if (auto item = dragged->GetComponent<ZWDragCtrl>()) item->OnDropTo(sceneObject(), flag_);
}
