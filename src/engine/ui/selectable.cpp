/*
 * Turns pointer, selection and submit events into visual states and value changes for the UI
 * controls. Selectable keeps flags for pointer and selection, derives one state from them and
 * tints the target graphic; handlers set a flag and then call EvaluateAndTransition. Button,
 * Toggle and Slider add their own action on top, with Toggle and Slider passing value changes
 * through a private Set that updates the visuals before raising events. Stored calls run before
 * run-time handlers, and as either may destroy the control, a reference is held and IsAlive
 * checked in between. Toggles in a group also call each other through ToggleGroup.
 */
#include "engine/ui/selectable.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// ---- Selectable ----

void Selectable::interactable(bool on) {
    if (on == interactable_) return;
    interactable_ = on;
    // A control that can't be used gives up the selection, but only if the event system still
    // points at this object, so another object's selection is left alone.
    if (!on && selected_)
        if (auto es = EventSystem::current(); es && es->currentSelectedGameObject() == sceneObject())
            es->SetSelectedGameObject(nullptr);
    EvaluateAndTransition(false);
}

Ref<Graphic> Selectable::targetGraphic() const {
    if (target_) return target_;
    return GetComponent<Graphic>();
}
void Selectable::targetGraphic(const Ref<Graphic>& g) {
    target_ = g;
    EvaluateAndTransition(true);
}
void Selectable::transition(Transition t) {
    transition_ = t;
    EvaluateAndTransition(true);
}
void Selectable::colors(ColorBlock c) {
    colors_ = c;
    EvaluateAndTransition(true);
}
Ref<Image> Selectable::image() const {
    return Cast<Image>(targetGraphic());
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::AllowsInteraction(Owner());
}

// Several flags can be set at once, and the order of the tests decides. A pressed button is
// usually also selected and under the pointer, yet shows Pressed; after the release it shows
// Selected, and Highlighted appears only once it is deselected.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_) return SelectionState::Pressed;
    if (selected_) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition(bool instant) {
    // Changes made while disabled are not shown at once; OnEnable evaluates the state again and
    // catches up.
    if (!isActiveAndEnabled()) return;
    DoStateTransition(currentSelectionState(), instant);
}

// Subclasses can replace this to show states in another way. Normal has no case of its own and
// keeps the color chosen before the switch.
void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (transition_ != Transition::ColorTint) return;
    Ref<Graphic> g = targetGraphic();
    if (!g) return;
    Color c = colors_.normalColor;
    switch (state) {
    case SelectionState::Highlighted:
        c = colors_.highlightedColor;
        break;
    case SelectionState::Pressed:
        c = colors_.pressedColor;
        break;
    case SelectionState::Selected:
        c = colors_.selectedColor;
        break;
    case SelectionState::Disabled:
        c = colors_.disabledColor;
        break;
    default:
        break;
    }
    g->CrossFadeColor(c * colors_.colorMultiplier, instant ? 0 : colors_.fadeDuration, true, true);
}

void Selectable::Select() {
    auto es = EventSystem::current();
    // Selection handlers may call Select themselves; the check keeps a new selection from starting
    // inside one that is still under way.
    if (!es || es->alreadySelecting()) return;
    es->SetSelectedGameObject(sceneObject());
}

void Selectable::OnPointerDown(const Ref<PointerEventData>& e) {
    if (e->button != InputButton::Left) return;
    if (IsInteractable()) Select();
    // The press is remembered even when the control isn't interactable. The state stays Disabled
    // then, but turns to Pressed if the control becomes interactable while the finger is still
    // down.
    pointerDown_ = true;
    EvaluateAndTransition(false);
}
void Selectable::OnPointerUp(const Ref<PointerEventData>& e) {
    if (e->button != InputButton::Left) return;
    pointerDown_ = false;
    EvaluateAndTransition(false);
}
void Selectable::OnPointerEnter(const Ref<PointerEventData>&) {
    pointerInside_ = true;
    EvaluateAndTransition(false);
}
void Selectable::OnPointerExit(const Ref<PointerEventData>&) {
    pointerInside_ = false;
    EvaluateAndTransition(false);
}
void Selectable::OnSelect(const Ref<BaseEventData>&) {
    selected_ = true;
    EvaluateAndTransition(false);
}
void Selectable::OnDeselect(const Ref<BaseEventData>&) {
    selected_ = false;
    EvaluateAndTransition(false);
}
void Selectable::OnCanvasGroupChanged() {
    EvaluateAndTransition(true);
}
void Selectable::OnEnable() {
    EvaluateAndTransition(true);
}
void Selectable::OnDisable() {
    // No pointer or selection state may survive into the next enable, or the control could come
    // back looking pressed.
    pointerDown_ = pointerInside_ = false;
    if (selected_)
        if (auto es = EventSystem::current(); es && es->currentSelectedGameObject() == sceneObject())
            es->SetSelectedGameObject(nullptr);
    selected_ = false;
    // The tint is reset directly on the graphic, because EvaluateAndTransition does nothing for a
    // control that is not active and enabled.
    if (auto g = targetGraphic(); g && transition_ == Transition::ColorTint)
        g->CrossFadeColor(colors_.normalColor * colors_.colorMultiplier, 0, true, true);
}

// ---- Button ----

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    Ref<Button> keep(this);
    onClickCalls.Invoke();
    if (!IsAlive()) return;
    onClick.Invoke();
}
void Button::OnPointerClick(const Ref<PointerEventData>& e) {
    if (e->button != InputButton::Left) return;
    Press();
}
void Button::OnSubmit(const Ref<BaseEventData>&) {
    Press();
}

// ---- ToggleGroup ----

void ToggleGroup::RegisterToggle(Ref<Toggle> t) {
    // A toggle can arrive twice, through Toggle::group and again through OnEnable. A double entry
    // would count twice in ActiveToggles and spoil the test for the last one on.
    if (!t) return;
    for (auto& x : toggles_)
        if (x == t) return;
    toggles_.push_back(t);
}
void ToggleGroup::UnregisterToggle(Ref<Toggle> t) {
    std::erase(toggles_, t);
}
bool ToggleGroup::AnyTogglesOn() const {
    for (auto& t : toggles_)
        if (t && t->isOn()) return true;
    return false;
}
std::vector<Ref<Toggle>> ToggleGroup::ActiveToggles() const {
    std::vector<Ref<Toggle>> out;
    for (auto& t : toggles_)
        if (t && t->isOn()) out.push_back(t);
    return out;
}
Ref<Toggle> ToggleGroup::GetFirstActiveToggle() const {
    for (auto& t : toggles_)
        if (t && t->isOn()) return t;
    return nullptr;
}
void ToggleGroup::NotifyToggleOn(Ref<Toggle> toggle, bool send) {
    // Iterates over a copy, since Set can run handlers that register or unregister toggles and so
    // change toggles_ during the loop.
    auto list = toggles_;
    for (auto& t : list)
        if (t && t != toggle && t->isOn()) t->Set(false, send);
}
void ToggleGroup::SetAllTogglesOff(bool send) {
    bool old = allowSwitchOff_;
    // Without this, the last toggle still on would refuse to go off in Toggle::Set. The former
    // setting returns after the loop, so handlers called meanwhile see switching off as allowed.
    allowSwitchOff_ = true;
    auto list = toggles_;
    for (auto& t : list)
        if (t) t->Set(false, send);
    allowSwitchOff_ = old;
}

// ---- Toggle ----

void Toggle::isOn(bool on) {
    Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}
void Toggle::graphic(const Ref<Graphic>& g) {
    graphic_ = g;
    ShowMark(true);
}
// An inactive toggle only remembers its group and joins it in OnEnable. An active one that is on
// wins over the members of the new group, which are switched off.
void Toggle::group(const Ref<ToggleGroup>& g) {
    if (g == group_) return;
    if (group_) group_->UnregisterToggle(Ref<Toggle>(this));
    group_ = g;
    if (group_ && isActiveAndEnabled()) {
        group_->RegisterToggle(Ref<Toggle>(this));
        if (on_) group_->NotifyToggleOn(Ref<Toggle>(this));
    }
}

// Every change of the value passes through here. A refused or unchanged value returns early, with
// no event and no new fade.
void Toggle::Set(bool on, bool notify) {
    if (on == on_) return;
    // In a group that must keep one on, the last one on stays on.
    if (group_ && group_->isActiveAndEnabled() && isActiveAndEnabled() && on_ && !on &&
        !group_->allowSwitchOff() && group_->ActiveToggles().size() <= 1)
        return;
    Ref<Toggle> keep(this);
    // The value must change before the group is told. When B goes on while A is on, ActiveToggles
    // then counts two, so A may go off; with B still off, A would be the only one on and would
    // refuse. A's off event therefore comes before B's on event.
    on_ = on;
    if (group_ && group_->isActiveAndEnabled() && isActiveAndEnabled() && on_)
        group_->NotifyToggleOn(keep, notify);
    // A silent change also skips the fade.
    ShowMark(!notify);
    if (notify) {
        onValueChangedCalls.Invoke(Value(on));
        if (IsAlive()) onValueChanged.Invoke(on);
    }
}

void Toggle::ShowMark(bool instant) {
    if (!graphic_) return;
    float a = on_ ? 1.0f : 0.0f;
    graphic_->CrossFadeAlpha(a, instant || toggleTransition_ == ToggleTransition::None ? 0 : 0.1f, true);
}

void Toggle::OnPointerClick(const Ref<PointerEventData>& e) {
    if (e->button != InputButton::Left) return;
    // The test belongs to user input only; code may set isOn on a control that isn't interactable.
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    isOn(!on_);
}
void Toggle::OnSubmit(const Ref<BaseEventData>&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    isOn(!on_);
}
void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (group_) group_->RegisterToggle(Ref<Toggle>(this));
    ShowMark(true);
}
void Toggle::OnDisable() {
    // Leaving the group means a disabled toggle is neither counted nor switched off by it, while
    // its own value is kept.
    Selectable::OnDisable();
    if (group_) group_->UnregisterToggle(Ref<Toggle>(this));
}

// ---- Slider ----

void Slider::fillRect(const Ref<RectTransform>& r) {
    fill_ = r;
    UpdateVisuals();
}
void Slider::handleRect(const Ref<RectTransform>& r) {
    handle_ = r;
    UpdateVisuals();
}
void Slider::direction(Direction d) {
    direction_ = d;
    UpdateVisuals();
}
void Slider::minValue(float v) {
    if (!std::isfinite(v)) return;
    min_ = v;
    // Brings the value into the new range, which may raise the change events.
    Set(value_, true);
    // Needed even if the value stayed the same, because its relative place moved: for 5 in 0 to
    // 10, lowering the minimum to -10 shifts it from 0.5 to 0.75.
    UpdateVisuals();
}
void Slider::maxValue(float v) {
    if (!std::isfinite(v)) return;
    max_ = v;
    Set(value_, true);
    UpdateVisuals();
}
void Slider::wholeNumbers(bool on) {
    whole_ = on;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::Clamp(float v) const {
    if (!std::isfinite(v)) v = min_;
    // The limits may be given in reverse, while std::clamp requires the lower one first. A value
    // that isn't finite has already become min_.
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (whole_) v = std::round(v);
    return v;
}
void Slider::value(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}
float Slider::normalizedValue() const {
    // Equal limits would divide by zero. Reversed limits work, as both signs cancel: 7.5 between a
    // minimum of 10 and a maximum of 0 gives 0.25.
    if (max_ == min_) return 0;
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}
void Slider::normalizedValue(float v) {
    value(min_ + (max_ - min_) * v);
}

// Compares after clamping, so dragging on beyond the end of the range raises no further events.
// Handlers get the clamped value and find the visuals already updated.
void Slider::Set(float v, bool notify) {
    v = Clamp(v);
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    if (notify) {
        Ref<Slider> keep(this);
        onValueChangedCalls.Invoke(Value(v));
        if (IsAlive()) onValueChanged.Invoke(v);
    }
}

// Shows the value through anchors alone, as fractions of each part's parent. At 0.3, a LeftToRight
// fill spans 0 to 0.3 and a RightToLeft one 0.7 to 1.
void Slider::UpdateVisuals() {
    float n = normalizedValue();
    bool reverse = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
    int axis = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
    if (fill_) {
        Vector2 amin{0, 0}, amax{1, 1};
        if (reverse)
            (axis == 0 ? amin.x : amin.y) = 1 - n;
        else
            (axis == 0 ? amax.x : amax.y) = n;
        fill_->anchorMin(amin);
        fill_->anchorMax(amax);
    }
    if (handle_) {
        Vector2 amin{0, 0}, amax{1, 1};
        // Both anchors get the same coordinate along the axis, so the handle sits at a point there
        // and is spread across the other axis.
        float p = reverse ? 1 - n : n;
        (axis == 0 ? amin.x : amin.y) = p;
        (axis == 0 ? amax.x : amax.y) = p;
        handle_->anchorMin(amin);
        handle_->anchorMax(amax);
    }
}

// Measures the pointer in the handle's parent, since the handle's anchors are fractions of that
// rectangle; the fill's parent and then the slider itself serve as fallbacks.
void Slider::UpdateDrag(const PointerEventData& e) {
    Ref<RectTransform> area = handle_ && handle_->Parent()
                                  ? Ref<RectTransform>(dynamic_cast<RectTransform*>(handle_->Parent()))
                                  : nullptr;
    if (!area && fill_ && fill_->Parent())
        area = Ref<RectTransform>(dynamic_cast<RectTransform*>(fill_->Parent()));
    if (!area) area = Ref<RectTransform>(RawRect());
    if (!area) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, e.position, e.pressEventCamera(),
                                                                  local))
        return;
    Engine::Rect r = area->rect();
    int axis = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
    float size = axis == 0 ? r.width : r.height;
    if (size <= 0) return;
    // With r.x at -50, a width of 200 and the pointer at 30, t is 80 / 200 = 0.4, or 0.6 once
    // reversed. A pointer outside the area gives the nearest end.
    float t = std::clamp(((axis == 0 ? local.x - r.x : local.y - r.y)) / size, 0.0f, 1.0f);
    if (direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom) t = 1 - t;
    normalizedValue(t);
}

void Slider::OnPointerDown(const Ref<PointerEventData>& e) {
    if (!isActiveAndEnabled() || !IsInteractable() || e->button != InputButton::Left) return;
    // The base selects the control and marks it pressed; then the value jumps to the pointer
    // without waiting for a drag.
    Selectable::OnPointerDown(e);
    UpdateDrag(*e);
}
void Slider::OnDrag(const Ref<PointerEventData>& e) {
    if (!isActiveAndEnabled() || !IsInteractable() || e->button != InputButton::Left) return;
    UpdateDrag(*e);
}
void Slider::OnInitializePotentialDrag(const Ref<PointerEventData>& e) {
    // Lets the handle follow from the first movement, with no minimum distance before the drag
    // starts.
    e->useDragThreshold = false;
}
void Slider::OnRectTransformDimensionsChange() {
    UpdateVisuals();
}
void Slider::OnEnable() {
    Selectable::OnEnable();
    // Written directly and not through Set, so a value outside the range is corrected on enabling
    // without raising an event.
    value_ = Clamp(value_);
    UpdateVisuals();
}

} // namespace Engine
