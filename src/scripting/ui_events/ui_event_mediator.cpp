/*
 * Turns the pointer, toggle and slider events of one UI element into calls of static callbacks
 * shared by all elements. A Register call finds or adds the element's trigger and sets flags on
 * it; the event handlers and the per-frame update then read those flags to decide which callback
 * to raise. OnPointerDown starts a gesture by resetting the press state, and the later handlers
 * judge long press, drag and click from what has built up since. Drags are also forwarded to the
 * scroll views around the element.
 */
#include "scripting/ui_events/ui_event_mediator.h"

#include "core/log/debug_helper.h"
#include "engine/base/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

using namespace Engine;

// ---- UIEventTrigger ----

void UIEventTrigger::OnCreate() {
    // Taken once, at creation: every press scales from this value and every release returns to it,
    // so a scale set later by other code is replaced on the next press when clickScale is in use.
    _stdScale = transform()->localScale();
}

void UIEventTrigger::OnEnable() {
    thisTransform = transform();
    parentSc = nullptr;
    parentSv = nullptr;
    // The search starts at the parent, so a scroll view on the element itself is not found. It is
    // repeated on each enable, which picks up a changed parent.
    if (SceneObject* p = Owner()->ParentObject()) {
        parentSc = p->GetComponentInParent<ScrollRect>(true);
        parentSv = p->GetComponentInParent<FYScrollView>(true);
    }
}

// Ends a press whose pointer-up may not arrive while the element is disabled. With the time back
// at 0, a late OnPointerUp raises no end of a long press.
void UIEventTrigger::OnDisable() {
    pressDown = false;
    pressDownTime = 0;
    pressDownIntervalCountTime = 0;
    if (clickScale != 0 && thisTransform) thisTransform->localScale(_stdScale);
}

void UIEventTrigger::OnUpdate() {
    const float dt = Time::unscaledDeltaTime();
    // clickCount is the time left until the next click is accepted, not a number of clicks.
    if (click && clickInterval > 0 && clickCount > 0) {
        clickCount -= dt;
        if (clickCount <= 0) clickCount = 0;
    }
    // A drag stops the press clock, so a press that turns into a drag before the trigger time
    // never becomes a long press.
    if (!pressDown || !press || isDrag) return;
    pressDownTime += dt;
    if (!(pressDownTime > pressDownTriggerTime)) return;
    // Callbacks run outside code that may drop the last reference to this trigger; the local one
    // keeps it alive until the method returns.
    Ref<UIEventTrigger> keep(this);
    if (!isPress) {
        isPress = true;
        UIEventMediator::OnStartPressedAction(thisTransform, downEventData);
        return;
    }
    pressDownIntervalCountTime += dt;
    // With a trigger time of 0.2, an interval of 0.25 and frames of 0.125, the start is raised on
    // frame 2 and repeats on frames 4 and 6. An interval of 0 repeats on every frame after the
    // start.
    if (pressDownIntervalCountTime >= pressDownIntervalTriggerTime) {
        pressDownIntervalCountTime = 0;
        UIEventMediator::OnPressedAction(thisTransform, downEventData);
    }
}

void UIEventTrigger::OnPointerDown(const Data& e) {
    Ref<UIEventTrigger> keep(this);
    isDrag = false;
    isPress = false;
    pressDown = true;
    pressDownTime = 0;
    pressDownIntervalCountTime = 0;
    downEventData = e;
    if (clickScale != 0) transform()->localScale(_stdScale * clickScale);
    if (triggerDown) UIEventMediator::OnPointerDownAction(thisTransform, e);
}

void UIEventTrigger::OnPointerUp(const Data& e) {
    Ref<UIEventTrigger> keep(this);
    // Must be tested before the time is cleared below. isPress is left set, because OnPointerClick
    // reads it to refuse a click that ends a long press.
    if (press && pressDownTime > pressDownTriggerTime) UIEventMediator::OnEndPressedAction(thisTransform, e);
    pressDown = false;
    pressDownTime = 0;
    pressDownIntervalCountTime = 0;
    if (clickScale != 0) transform()->localScale(_stdScale);
    if (triggerUp) UIEventMediator::OnPointerUpAction(thisTransform, e);
}

void UIEventTrigger::OnPointerClick(const Data& e) {
    if (b && !b->interactable()) return;
    if (!click) return;
    // The objects hit when each press began must be the same one.
    SceneObject* pressed = downEventData ? downEventData->pointerPressRaycast.gameObject.Get() : nullptr;
    // Two missing objects also count as the same one.
    if (pressed != e->pointerPressRaycast.gameObject.Get()) return;
    if (press && isPress) return;
    // A drag cancels the click only if something used it: a surrounding scroll view or a
    // registered drag. Otherwise a finger that slid a little still clicks.
    if (isDrag && (parentSc || parentSv || drag)) return;
    if (clickInterval > 0 && clickCount > 0) return;
    // With an interval of 0.5, further clicks are refused until OnUpdate has counted this down to
    // 0.
    clickCount = clickInterval;
    Ref<UIEventTrigger> keep(this);
    UIEventMediator::OnButtonClickedAction(thisTransform, e);
}

void UIEventTrigger::PassOn(const Data& e, EventTriggerType type) {
    Ref<UIEventTrigger> keep(this);
    if (parentSc && parentSc->IsAlive()) ExecuteEvents::Execute(parentSc->sceneObject(), e, type);
    if (parentSv && parentSv->IsAlive()) ExecuteEvents::Execute(parentSv->sceneObject(), e, type);
}

void UIEventTrigger::OnBeginDrag(const Data& e) {
    Ref<UIEventTrigger> keep(this);
    if (drag) UIEventMediator::OnBeginDraggedAction(thisTransform, e);
    PassOn(e, EventTriggerType::BeginDrag);
}

void UIEventTrigger::OnDrag(const Data& e) {
    Ref<UIEventTrigger> keep(this);
    isDrag = true;
    if (drag) UIEventMediator::OnDraggedAction(thisTransform, e);
    // Only the moves can be held back; begin and end are passed on regardless, so the scroll view
    // gets both ends of the drag.
    if (dragPassEvent) PassOn(e, EventTriggerType::Drag);
}

void UIEventTrigger::OnEndDrag(const Data& e) {
    Ref<UIEventTrigger> keep(this);
    isDrag = false;
    // A block set through UpdateDragPassEvent therefore lasts until the end of one drag.
    dragPassEvent = true;
    if (drag) UIEventMediator::OnEndDraggedAction(thisTransform, e);
    PassOn(e, EventTriggerType::EndDrag);
}

void UIEventTrigger::RegisterButtonClick(float interval) {
    clickInterval = interval;
    click = true;
    b = GetComponent<Button>();
}
void UIEventTrigger::RegisterPointerDown() {
    triggerDown = true;
}
void UIEventTrigger::RegisterPointerUp() {
    triggerUp = true;
}
void UIEventTrigger::SetPressedParam(float triggerTime, float interval) {
    pressDownTriggerTime = triggerTime;
    pressDownIntervalTriggerTime = interval;
}
void UIEventTrigger::UpdateDragPassEvent(bool pass) {
    dragPassEvent = pass;
}

void UIEventTrigger::RegisterToggleChanged() {
    t = GetComponent<Toggle>();
    if (!t) {
        Util::DebugTools::DebugHelper::LogError(name() + " have no toggle component");
        return;
    }
    if (!toggleListener_)
        toggleListener_ =
            Callback<void(bool)>::Bind(Ref<UIEventTrigger>(this), &UIEventTrigger::ToggleChanged);
    // Removing before adding leaves a single subscription however often the element is registered;
    // this works because the same listener object is reused.
    t->onValueChanged.Remove(toggleListener_);
    t->onValueChanged.Add(toggleListener_);
}

void UIEventTrigger::RegisterSliderChanged() {
    s = GetComponent<Slider>();
    if (!s) {
        Util::DebugTools::DebugHelper::LogError(name() + " have no slider component");
        return;
    }
    if (!sliderListener_)
        sliderListener_ =
            Callback<void(float)>::Bind(Ref<UIEventTrigger>(this), &UIEventTrigger::SliderChanged);
    s->onValueChanged.Remove(sliderListener_);
    s->onValueChanged.Add(sliderListener_);
}

void UIEventTrigger::ToggleChanged(bool on) {
    UIEventMediator::OnToggleChangedAction(thisTransform, on);
}
void UIEventTrigger::SliderChanged(float value) {
    UIEventMediator::OnSliderChangedAction(thisTransform, value);
}

// ---- UIEventMediator ----

Ref<UIEventTrigger> UIEventMediator::TriggerOf(Where t) {
    SceneObject& o = *t.Checked()->sceneObject();
    Ref<UIEventTrigger> trig = o.GetComponent<UIEventTrigger>();
    // Registrations for one element gather on a single trigger, so their flags add up.
    if (!trig) trig = o.AddComponent<UIEventTrigger>();
    return trig;
}

void UIEventMediator::RegisterButtonClicked(Where t, float interval) {
    TriggerOf(t)->RegisterButtonClick(interval);
}
void UIEventMediator::RegisterPointerDown(Where t) {
    TriggerOf(t)->RegisterPointerDown();
}
void UIEventMediator::RegisterPointerUp(Where t) {
    TriggerOf(t)->RegisterPointerUp();
}
void UIEventMediator::RegisterStartPressed(Where t, float time, float interval) {
    auto trig = TriggerOf(t);
    trig->pressDownTriggerTime = time;
    // One flag serves all three long-press callbacks: registering any of them lets start, repeat
    // and end be raised. The times are shared too, so the last registration that gives them wins.
    trig->press = true;
    trig->pressDownIntervalTriggerTime = interval;
}
void UIEventMediator::RegisterPressed(Where t, float time, float interval) {
    RegisterStartPressed(std::move(t), time, interval);
}
void UIEventMediator::RegisterEndPressed(Where t) {
    TriggerOf(t)->press = true;
}
void UIEventMediator::RegisterDragged(Where t) {
    TriggerOf(t)->drag = true;
}
void UIEventMediator::RegisterToggleChanged(Where t) {
    TriggerOf(t)->RegisterToggleChanged();
}
void UIEventMediator::RegisterSliderChanged(Where t) {
    TriggerOf(t)->RegisterSliderChanged();
}
void UIEventMediator::UpdateDragPassEvent(Where t, bool pass) {
    TriggerOf(t)->UpdateDragPassEvent(pass);
}
