// ZWUIEventListener: how the hub's scripts receive pointer input on a UI object. One per object;
// Get finds or adds it. Beyond relaying events it decides what a click is (a pointer-up within 22
// pixels of its pointer-down, at most one click per 0.3 s of game time), honours one global
// switch (CanClick) and a per-object gate (judgeCanClick), gives a short press feedback (status:
// 1 moves the object up 10 while pressed, 2 scales it to 0.9, 3 scales and marks the press point),
// flags flicks at the end of a drag and passes drags on to the scroll view it sits in.
//
//     const l = Yarlo.ZWUIEventListener.Get(button, 0, null);
//     l.onClick.Add((go) => open());
//     l.onDragEnd.Add((go, data, pageUp, pageDown) => { if (pageUp) previous(); });
//
// The handlers run on the main thread. Exceptions from click handlers are logged; from the others
// they reach the caller. Press tweens end with the listener. Belongs to its object.
#pragma once
#include "engine/base/callback.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"

#include <map>
#include <vector>

namespace Yarlo {

class SCRIPT() ZWUIEventListener final : public Engine::EventTrigger {
public:
    enum class SCRIPT() AnimStatus { Nor = 0, MoveY = 1, Scale = 2, ScaleAndEffect = 3, OnlyClick = 4 };

    using GO = Engine::Ref<Engine::SceneObject>;
    // The handlers' kinds: go; go -> allowed; go, the event, the world point under the pointer and
    // dragDiffPos (the move since the last step, in pixels); go, the event, a flick to the right
    // (pageUp) or to the left (pageDown); go and the toggle's value.
    using VoidDelegate = Engine::Event<GO>;
    using BoolDelegate = Engine::Callback<bool(GO)>;
    using VectorDelegate =
        Engine::Event<GO, Engine::Ref<Engine::PointerEventData>, Engine::Vector3, Engine::Vector3>;
    using DragDelegate = Engine::Event<GO, Engine::Ref<Engine::PointerEventData>, bool, bool>;
    using OnToggle = Engine::Event<GO, bool>;

    VoidDelegate onClick;
    /// Asked at pointer down and up; none set: allowed.
    BoolDelegate judgeCanClick;
    VoidDelegate onDown, onEnter, onExit, onUp, onSelect, onUpdateSelect, onDragStart;
    VectorDelegate onDrag;
    DragDelegate onDragEnd;
    /// The value of the object's toggle changed (see GetToggle).
    OnToggle onChange;
    /// The sprite names that choose the Scale press mode on their own.
    NOSCRIPT static inline const std::vector<std::string>& _scaleAnimImageList =
        *new std::vector<std::string>{"button",         "button_2",         "tip_3",
                                      "array_btn_back", "array_btn_back_8", "tip_9"};
    Engine::Vector2 onDownPointerPosition, onUpPointerPosition;
    /// Also pass drags to the scroll view when the listener has drag handlers of its own.
    bool forceAdjustScrollDrag = false;
    /// Stops every click of the hub while false.
    static inline bool CanClick = true;

    static Engine::Ref<ZWUIEventListener> Get(const GO& go, std::int32_t animStatus = 0,
                                              const GO& animScaleGo = {});
    static Engine::Ref<ZWUIEventListener> RecordOriginalScale(const GO& go, const GO& animScaleGo = {});
    static Engine::Ref<ZWUIEventListener> GetToggle(const GO& go);

    /// The nearest scroll view at or above the object that scrolls at all.
    Engine::Ref<Engine::ScrollRect> GetScrollRect() const;
    /// The world point under the pointer on the plane of thisTrans's parent, seen by the hub's camera.
    Engine::Vector3 CurrMousePosition(const Engine::Ref<Engine::Transform>& thisTrans) const;
    /// Each click on obj calls fun.
    void AddListener(const GO& obj, Engine::Callback<void()> fun);
    void AddListener(const GO& obj);
    void ClickCallBack(const GO& obj, Engine::Callback<void()> fun, bool isSend);
    void ClickCallBack(const GO& obj, bool isSend);

    void OnPointerEnter(const Engine::Ref<Engine::PointerEventData>& e) override;
    void OnPointerExit(const Engine::Ref<Engine::PointerEventData>& e) override;
    void OnPointerDown(const Engine::Ref<Engine::PointerEventData>& e) override;
    void OnPointerUp(const Engine::Ref<Engine::PointerEventData>& e) override;
    /// Does nothing: clicks come from the up rule.
    void OnPointerClick(const Engine::Ref<Engine::PointerEventData>&) override {}
    void OnBeginDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    void OnDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    void OnUpdateSelected(const Engine::Ref<Engine::BaseEventData>& e) override;
    void OnSelect(const Engine::Ref<Engine::BaseEventData>& e) override;

    /// The press mode, for tools and tests.
    PROPERTY AnimStatus status() const noexcept { return status_; }
    PROPERTY float originalScale() const noexcept { return originalScale_; }
    /// The press tweens still running.
    PROPERTY std::int32_t runningTweens() const;

protected:
    void OnDestroy() override;

private:
    bool Gate();
    void ClickAnim(const GO& obj, bool isPress);
    /// The press feedback: the one shared routine, held by every listener from the start.
    using ClickDelegate = void (ZWUIEventListener::*)(const GO& obj, bool isPress);
    ClickDelegate clickAnim = &ZWUIEventListener::ClickAnim;
    void PlaceClickMarker();
    void ScaleTween(const GO& target, float from, float to, float duration);
    static double Now();

    AnimStatus status_ = AnimStatus::Nor;
    GO animScaleGo_;
    float originalScale_ = 0;
    double clock_tick = 0;
    bool isDown = false, isExit = false, isDrag = false, movedUp_ = false;
    Engine::Ref<Engine::ScrollRect> mScroll;
    float startDragTime = 0;
    Engine::Vector3 startDragPos, preDragPos;
    std::map<std::string, Engine::Ref<Engine::Tween>> _dictCurrTweens;
};

} // namespace Yarlo
