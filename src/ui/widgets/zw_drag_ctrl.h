// ZWDragCtrl and ZWDropCtrl: draggable UI items and drop targets for the hub's scripts. An item
// moves with the pointer when its drag starts in the allowed direction, and otherwise hands the
// drag to the scroll view it sits in, so a list of draggable items still scrolls. The outcomes
// reach the scripts through four events shared by every item: onBeginDrag, onDrag, onEndDrag, and
// OnDroped(item, target or none). A drop on a target comes before onEndDrag; a drop elsewhere
// comes one frame after it; a drag that did not move the item raises neither.
//
//     ZWDragCtrl.Init(card, ZWDragDirection.Horizontal, 7);
//     ZWDropCtrl.Init(slot, 1);
//     ZWDragCtrl.OnDroped.Add((item, target) => { ... });
//
// Without Init an item ignores drags. Each belongs to its object. Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/scene/sequence.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"

enum class SCRIPT() ZWDragDirection : std::int32_t { AllDirection = 0, Horizontal = 1, Vertical = 2 };

class SCRIPT() ZWDragCtrl final : public Engine::UIBehaviour,
                                  public Engine::IBeginDragHandler,
                                  public Engine::IDragHandler,
                                  public Engine::IEndDragHandler {
public:
    using Data = Engine::Ref<Engine::PointerEventData>;
    static inline Engine::Event<Data> onBeginDrag;
    static inline Engine::Event<Data> onDrag;
    static inline Engine::Event<Data> onEndDrag;
    static inline Engine::Event<Engine::Ref<Engine::SceneObject>, Engine::Ref<Engine::SceneObject>> OnDroped;

    /// Finds or adds the item's component and sets it up; no canvas above: NullError.
    static Engine::Ref<ZWDragCtrl> Init(const Engine::Ref<Engine::SceneObject>& go,
                                        ZWDragDirection dragDirection, std::int32_t flag = 0);
    void SetDragDirection(ZWDragDirection dragDirection) { _dragDirection = dragDirection; }
    /// A drop target took the drag; raises OnDroped when the drag moves the item.
    void OnDropTo(const Engine::Ref<Engine::SceneObject>& dropObj, std::int32_t flag);

    PROPERTY std::int32_t flag() const noexcept { return flag_; }
    PROPERTY bool isDragging() const noexcept { return isDragging_; }

    NOSCRIPT void OnBeginDrag(const Data& e) override;
    NOSCRIPT void OnDrag(const Data& e) override;
    NOSCRIPT void OnEndDrag(const Data& e) override;

private:
    static Engine::Sequence ResetLater(Engine::Ref<ZWDragCtrl> self);
    void Reset();

    std::int32_t flag_ = 0;
    ZWDragDirection _dragDirection = ZWDragDirection::AllDirection;
    Engine::Ref<Engine::ScrollRect> _nestedInScrollRect;
    Engine::Ref<Engine::RectTransform> _canvasRect;
    bool _inited = false, isDragging_ = false, _canDragMove = false, _isDropToOther = false;
    Engine::Ref<Engine::SequenceRun> _tempCor;
};

class SCRIPT() ZWDropCtrl final : public Engine::UIBehaviour, public Engine::IDropHandler {
public:
    static Engine::Ref<ZWDropCtrl> Init(const Engine::Ref<Engine::SceneObject>& go, std::int32_t flag = 0);
    PROPERTY std::int32_t flag() const noexcept { return flag_; }
    NOSCRIPT void OnDrop(const Engine::Ref<Engine::PointerEventData>& e) override;

private:
    std::int32_t flag_ = 0;
};
