// Controls: Selectable is the base of everything a finger presses; it tints its target graphic
// by state (normal, highlighted, pressed, selected, disabled). Button, Toggle (with ToggleGroup)
// and Slider build on it. Value events are raised only when the value really changes, whether
// a finger or code changed it; the SetWithoutNotify forms change it silently.
//
//     auto button = obj->AddComponent<Button>();
//     button->onClick.Add([] { Log::Plain("pressed"); });
//
// Controls belong to their objects. A control is interactable only when it and every canvas
// group above it say so.
#pragma once
#include "engine/assets/persistent_call.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace Engine {

class Image;

struct SCRIPT() ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    bool operator==(const ColorBlock&) const = default;
    PROPERTY static ColorBlock defaultColorBlock() { return {}; }
};

class SCRIPT() Selectable : public UIBehaviour,
                            public IPointerDownHandler,
                            public IPointerUpHandler,
                            public IPointerEnterHandler,
                            public IPointerExitHandler,
                            public ISelectHandler,
                            public IDeselectHandler {
public:
    enum class SCRIPT() Transition { None = 0, ColorTint = 1 };
    enum class SCRIPT() SelectionState {
        Normal = 0,
        Highlighted = 1,
        Pressed = 2,
        Selected = 3,
        Disabled = 4
    };
    using Requires = std::tuple<RectTransform>;

    STORED() PROPERTY bool interactable() const noexcept { return interactable_; }
    PROPERTY void interactable(bool on);
    /// The graphic that shows the state (the object's own graphic when unset).
    STORED() PROPERTY Ref<Graphic> targetGraphic() const;
    PROPERTY void targetGraphic(const Ref<Graphic>& g);
    STORED() PROPERTY Transition transition() const noexcept { return transition_; }
    PROPERTY void transition(Transition t);
    STORED() PROPERTY ColorBlock colors() const noexcept { return colors_; }
    PROPERTY void colors(ColorBlock c);
    /// The target graphic as an image (none when it is another graphic).
    PROPERTY Ref<Image> image() const;
    /// Interactable here and through every canvas group above.
    virtual bool IsInteractable() const;
    /// Makes this the event system's selected object.
    virtual void Select();
    PROPERTY SelectionState currentSelectionState() const;

    NOSCRIPT void OnPointerDown(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnPointerUp(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnPointerEnter(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnPointerExit(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnSelect(const Ref<BaseEventData>& e) override;
    NOSCRIPT void OnDeselect(const Ref<BaseEventData>& e) override;
    NOSCRIPT void OnCanvasGroupChanged() override;

protected:
    Selectable() = default;
    void OnEnable() override;
    void OnDisable() override;
    /// Shows the state; instant skips the fade.
    virtual void DoStateTransition(SelectionState state, bool instant);
    void EvaluateAndTransition(bool instant);
    bool pointerInside_ = false, pointerDown_ = false, selected_ = false;

private:
    bool interactable_ = true;
    Ref<Graphic> target_;
    Transition transition_ = Transition::ColorTint;
    ColorBlock colors_;
};

class SCRIPT() Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    /// Raised by a click while interactable, after the stored calls.
    Event<> onClick;
    /// What a template's "onClick" calls; run-time handlers added to onClick leave it alone.
    STORED("onClick") PersistentCalls onClickCalls;
    /// Clicks it from code (when interactable).
    void Press();
    NOSCRIPT void OnPointerClick(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnSubmit(const Ref<BaseEventData>& e) override;
};

class Toggle;

/// Keeps at most one of its toggles on.
class SCRIPT() ToggleGroup final : public UIBehaviour {
public:
    /// Whether all toggles may be off.
    STORED() PROPERTY bool allowSwitchOff() const noexcept { return allowSwitchOff_; }
    PROPERTY void allowSwitchOff(bool on) { allowSwitchOff_ = on; }
    void NotifyToggleOn(Ref<Toggle> toggle, bool sendCallback = true);
    void RegisterToggle(Ref<Toggle> toggle);
    void UnregisterToggle(Ref<Toggle> toggle);
    bool AnyTogglesOn() const;
    std::vector<Ref<Toggle>> ActiveToggles() const;
    /// The first toggle that is on; none when all are off.
    Ref<Toggle> GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool sendCallback = true);

private:
    bool allowSwitchOff_ = false;
    std::vector<Ref<Toggle>> toggles_;
};

class SCRIPT() Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    enum class SCRIPT() ToggleTransition { None = 0, Fade = 1 };

    STORED() PROPERTY bool isOn() const noexcept { return on_; }
    /// Raises onValueChanged when the value changes.
    PROPERTY void isOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    /// The mark shown while on.
    STORED() PROPERTY Ref<Graphic> graphic() const noexcept { return graphic_; }
    PROPERTY void graphic(const Ref<Graphic>& g);
    STORED() PROPERTY Ref<ToggleGroup> group() const noexcept { return group_; }
    PROPERTY void group(const Ref<ToggleGroup>& g);
    STORED() PROPERTY ToggleTransition toggleTransition() const noexcept { return toggleTransition_; }
    PROPERTY void toggleTransition(ToggleTransition t) { toggleTransition_ = t; }
    Event<bool> onValueChanged;
    /// A template's "onValueChanged"; dynamic calls get the new value.
    STORED("onValueChanged") PersistentCalls onValueChangedCalls;

    NOSCRIPT void OnPointerClick(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnSubmit(const Ref<BaseEventData>& e) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowMark(bool instant);
    bool on_ = false;
    Ref<Graphic> graphic_;
    Ref<ToggleGroup> group_;
    ToggleTransition toggleTransition_ = ToggleTransition::Fade;
};

class SCRIPT() Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class SCRIPT() Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    /// Stretched from the start to the value.
    STORED() PROPERTY Ref<RectTransform> fillRect() const noexcept { return fill_; }
    PROPERTY void fillRect(const Ref<RectTransform>& r);
    /// Placed at the value.
    STORED() PROPERTY Ref<RectTransform> handleRect() const noexcept { return handle_; }
    PROPERTY void handleRect(const Ref<RectTransform>& r);
    STORED() PROPERTY Direction direction() const noexcept { return direction_; }
    PROPERTY void direction(Direction d);
    STORED() PROPERTY float minValue() const noexcept { return min_; }
    PROPERTY void minValue(float v);
    STORED() PROPERTY float maxValue() const noexcept { return max_; }
    PROPERTY void maxValue(float v);
    STORED() PROPERTY bool wholeNumbers() const noexcept { return whole_; }
    PROPERTY void wholeNumbers(bool on);
    STORED() PROPERTY float value() const noexcept { return value_; }
    /// Clamped (and rounded with wholeNumbers); raises onValueChanged when it changes.
    PROPERTY void value(float v);
    PROPERTY float normalizedValue() const;
    PROPERTY void normalizedValue(float v);
    void SetValueWithoutNotify(float v);
    Event<float> onValueChanged;
    /// A template's "onValueChanged"; dynamic calls get the new value.
    STORED("onValueChanged") PersistentCalls onValueChangedCalls;

    NOSCRIPT void OnPointerDown(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnDrag(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnInitializePotentialDrag(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnRectTransformDimensionsChange() override;

protected:
    void OnEnable() override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& e);
    float Clamp(float v) const;
    Ref<RectTransform> fill_, handle_;
    Direction direction_ = Direction::LeftToRight;
    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
};

} // namespace Engine
