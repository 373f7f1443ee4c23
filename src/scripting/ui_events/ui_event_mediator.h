// UIEventMediator: the one relay through which UI input reaches Lua. A Lua screen registers the
// kinds of event it wants on an element's transform; the mediator puts a UIEventTrigger on the
// element, which turns presses, clicks, long presses, drags, toggles and sliders into calls of
// the static callbacks below, each given the element's transform. Lua sets the callbacks once
// and dispatches by transform.
//
//     UIEventMediator.OnButtonClickedAction = function(t, data) Screens:OnClick(t) end
//     UIEventMediator.RegisterButtonClicked(button.transform, 0.5)
//
// The trigger adds the game's rules: a minimum time between clicks, long press with repeat
// (unscaled time), a press scale, no click after a drag or a long press, and drags passed on to
// the scroll view around the element. A callback left unset is skipped and the handling goes on.
// Main thread only.
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "ui/scroll/fy_scroll_view.h"

class SCRIPT(Lua) UIEventTrigger : public Engine::UIBehaviour,
                                   public Engine::IPointerDownHandler,
                                   public Engine::IPointerUpHandler,
                                   public Engine::IPointerClickHandler,
                                   public Engine::IBeginDragHandler,
                                   public Engine::IDragHandler,
                                   public Engine::IEndDragHandler {
public:
    using Data = Engine::Ref<Engine::PointerEventData>;

    STORED() bool click = false;
    float clickInterval = 0;
    float clickCount = 0;
    STORED() bool triggerDown = false;
    STORED() bool triggerUp = false;
    STORED() bool press = false;
    float pressDownTriggerTime = 0.2f;
    float pressDownIntervalTriggerTime = 0;
    STORED() bool drag = false;
    bool dragPassEvent = true;
    /// Scale factor while pressed; 0 leaves the scale alone.
    STORED() float clickScale = 0;
    bool pressDown = false;
    bool isPress = false;
    bool isDrag = false;
    float pressDownTime = 0;
    float pressDownIntervalCountTime = 0;
    Data downEventData;
    Engine::Vector3 _stdScale{1, 1, 1};
    Engine::Ref<Engine::ScrollRect> parentSc;
    /// The nearest focus carousel at or above the parent; it hears the drags as parentSc does.
    Engine::Ref<FYScrollView> parentSv;
    Engine::Ref<Engine::Button> b;
    Engine::Ref<Engine::Toggle> t;
    Engine::Ref<Engine::Slider> s;
    Engine::Ref<Engine::Transform> thisTransform;

    void RegisterButtonClick(float interval);
    void RegisterPointerDown();
    void RegisterPointerUp();
    /// Sets both times; press stays as it is.
    void SetPressedParam(float pressDownTriggerTime, float pressDownIntervalTriggerTime);
    /// Listens to the element's toggle (once); logs when there is none.
    void RegisterToggleChanged();
    void RegisterSliderChanged();
    void UpdateDragPassEvent(bool dragPassEvent);

    NOSCRIPT void OnPointerDown(const Data& e) override;
    NOSCRIPT void OnPointerUp(const Data& e) override;
    NOSCRIPT void OnPointerClick(const Data& e) override;
    NOSCRIPT void OnBeginDrag(const Data& e) override;
    NOSCRIPT void OnDrag(const Data& e) override;
    NOSCRIPT void OnEndDrag(const Data& e) override;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void PassOn(const Data& e, Engine::EventTriggerType type);
    void ToggleChanged(bool on);
    void SliderChanged(float value);
    Engine::Callback<void(bool)> toggleListener_;
    Engine::Callback<void(float)> sliderListener_;
};

class SCRIPT(Lua) UIEventMediator {
public:
    using Where = Engine::Ref<Engine::Transform>;
    using Data = Engine::Ref<Engine::PointerEventData>;

    static inline Engine::Callback<void(Where, Data)> OnButtonClickedAction;
    static inline Engine::Callback<void(Where, Data)> OnPointerDownAction;
    static inline Engine::Callback<void(Where, Data)> OnPointerUpAction;
    static inline Engine::Callback<void(Where, Data)> OnStartPressedAction;
    static inline Engine::Callback<void(Where, Data)> OnPressedAction;
    static inline Engine::Callback<void(Where, Data)> OnEndPressedAction;
    static inline Engine::Callback<void(Where, Data)> OnBeginDraggedAction;
    static inline Engine::Callback<void(Where, Data)> OnDraggedAction;
    static inline Engine::Callback<void(Where, Data)> OnEndDraggedAction;
    static inline Engine::Callback<void(Where, bool)> OnToggleChangedAction;
    static inline Engine::Callback<void(Where, float)> OnSliderChangedAction;
    /// Set by the club map tool to its own handler; only scripts raise it.
    static inline Engine::Callback<void(Engine::Vector2)> OnJoyStickMove;
    static inline Engine::Callback<void()> OnJoyStickMoveEnd;
    /// Raised by texts with links (link id).
    static inline Engine::Callback<void(Where, std::string)> OnClickTMPLinkAction;

    static void RegisterButtonClicked(Where t, float interval);
    static void RegisterPointerDown(Where t);
    static void RegisterPointerUp(Where t);
    static void RegisterStartPressed(Where t, float triggerTime, float triggerInterval);
    static void RegisterPressed(Where t, float triggerTime, float triggerInterval);
    /// Only switches press on; the times stay.
    static void RegisterEndPressed(Where t);
    static void RegisterDragged(Where t);
    static void RegisterToggleChanged(Where t);
    static void RegisterSliderChanged(Where t);
    static void UpdateDragPassEvent(Where t, bool passEvent);
    /// The element's trigger, added when missing.
    static Engine::Ref<UIEventTrigger> TriggerOf(Where t);
};
