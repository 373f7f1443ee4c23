// The hub's on-screen joysticks: a round background, a handle that follows the finger and a
// cursor that points where the stick is pushed.
//
// A joystick is a component on a UI element inside a canvas; it takes the UI's pointer events
// (press, release, click, begin drag, drag, end drag) and turns the finger's place into `input`,
// each axis from -1 to 1. The subclasses change where the background sits and when it shows:
// fixed (never moves), floating (shown where the drag begins), dynamic (also follows a finger
// pulled beyond its edge) and variable (any of the three, switched at run time; it also tells
// clicks from drags and calls the scripts at drag start and end). The hub's JavaScript reads
// the values and sets the options:
//
//     const stick = obj.GetComponent(Native.Yarlo.ZWVariableJoystick);
//     stick.DeadZone = 0.2;
//     stick.SetMode(Native.Yarlo.JoystickType.Floating);
//     Native.Yarlo.ZWVariableJoystick.onPointDownUp = (data, down) => { ... };
//     // each frame: stick.Horizontal, stick.Vertical, stick.Deg
//
// Screen points become canvas points with the canvas's camera when it renders in camera mode.
// A joystick outside any canvas logs "The Joystick is not placed inside a canvas" at start and
// then ignores drags. Main thread only.
#pragma once
#include "engine/graphics/camera.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"

namespace Yarlo {

/// Which axes a joystick's input keeps.
enum class SCRIPT(JS) AxisOptions { Both = 0, Horizontal = 1, Vertical = 2 };
/// The variable joystick's mode.
enum class SCRIPT(JS) JoystickType { Fixed = 0, Floating = 1, Dynamic = 2 };

class SCRIPT(JS) ZWJoystick : public Engine::UIBehaviour,
                              public Engine::IPointerDownHandler,
                              public Engine::IPointerUpHandler,
                              public Engine::IPointerClickHandler,
                              public Engine::IBeginDragHandler,
                              public Engine::IDragHandler,
                              public Engine::IEndDragHandler {
public:
    using OnDragHandler = Engine::Callback<void(Engine::Ref<Engine::PointerEventData>)>;

    /// Called after every drag step of any joystick.
    NOSCRIPT static inline OnDragHandler& onDrag_ = *new OnDragHandler();
    SCRIPT_NAME("onDrag") PROPERTY static OnDragHandler OnDragFn() { return onDrag_; }
    SCRIPT_NAME("onDrag") PROPERTY static void OnDragFn(OnDragHandler f) { onDrag_ = std::move(f); }

    /// How far the handle travels, in background radii.
    STORED() float handleRange = 1;
    /// Input magnitudes up to this count as none.
    STORED() float deadZone = 0;
    STORED() AxisOptions axisOptions = AxisOptions::Both;
    STORED() bool snapX = false;
    STORED() bool snapY = false;
    STORED() Engine::Ref<Engine::RectTransform> background;
    STORED() Engine::Ref<Engine::RectTransform> handle;
    STORED() Engine::Ref<Engine::RectTransform> cursor;
    /// Where positions are computed: the joystick's own rectangle.
    Engine::Ref<Engine::RectTransform> baseRect;
    /// The nearest canvas above.
    Engine::Ref<Engine::Canvas> canvas;
    /// The camera that converts screen points; the hub's camera at start.
    Engine::Ref<Engine::Camera> cam;
    /// The current input, each axis from -1 to 1.
    Engine::Vector2 input;

    /// input.x, snapped to -1, 0 or 1 when snapX.
    PROPERTY float Horizontal() const;
    PROPERTY float Vertical() const;
    PROPERTY Engine::Vector2 Direction() const { return {Horizontal(), Vertical()}; }
    /// 0 right, 90 up, 180 left, 270 down; -1 without input.
    PROPERTY float Deg() const { return GetDirDeg(Direction()); }
    PROPERTY float HandleRange() const noexcept { return handleRange; }
    PROPERTY void HandleRange(float v) { handleRange = std::fabs(v); }
    PROPERTY float DeadZone() const noexcept { return deadZone; }
    PROPERTY void DeadZone(float v) { deadZone = std::fabs(v); }
    SCRIPT_NAME("AxisOptions") PROPERTY Yarlo::AxisOptions AxisOptions_() const noexcept {
        return axisOptions;
    }
    SCRIPT_NAME("AxisOptions") PROPERTY void AxisOptions_(Yarlo::AxisOptions v) { axisOptions = v; }
    PROPERTY bool SnapX() const noexcept { return snapX; }
    PROPERTY void SnapX(bool v) { snapX = v; }
    PROPERTY bool SnapY() const noexcept { return snapY; }
    PROPERTY void SnapY(bool v) { snapY = v; }

    void OnPointerDown(const Engine::Ref<Engine::PointerEventData>& eventData) override {}
    void OnPointerUp(const Engine::Ref<Engine::PointerEventData>& eventData) override {}
    void OnPointerClick(const Engine::Ref<Engine::PointerEventData>& eventData) override {}
    void OnBeginDrag(const Engine::Ref<Engine::PointerEventData>& eventData) override { OnDrag(eventData); }
    /// The drag step: the input from the finger's place, then the handle and the cursor.
    void OnDrag(const Engine::Ref<Engine::PointerEventData>& eventData) final;
    void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& eventData) override;
    /// Turns the cursor towards the input and shows it, or hides it without input.
    void SetCursor(Engine::Vector2 input);

    /// The angle of dir from the positive x axis, counter-clockwise, 0 to 360; -1 for (0, 0).
    NOSCRIPT static float GetDirDeg(Engine::Vector2 dir);

protected:
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    virtual void HandleInput(float magnitude, Engine::Vector2 normalised, Engine::Vector2 radius,
                             const Engine::Ref<Engine::Camera>& cam);
    float SnapFloat(float value, Yarlo::AxisOptions snapAxis) const;
    void FormatInput();
    Engine::Vector2 ScreenPointToAnchoredPosition(Engine::Vector2 screenPosition) const;
    /// Whether the parts the drag needs are there (the start logged what is missing).
    bool Usable() const { return canvas && background && handle; }
    static void Show(const Engine::Ref<Engine::RectTransform>& part, bool on);
    /// Moves the background to the finger and shows it (floating and dynamic sticks).
    void PlaceBackground(const Engine::Ref<Engine::PointerEventData>& eventData);
    /// Moves the background after a finger pulled beyond its edge.
    void FollowFinger(float magnitude, Engine::Vector2 normalised, Engine::Vector2 radius, float threshold);
};

class SCRIPT(JS) ZWFixedJoystick final : public ZWJoystick {};

class SCRIPT(JS) ZWFloatingJoystick final : public ZWJoystick {
public:
    void OnBeginDrag(const Engine::Ref<Engine::PointerEventData>& eventData) override;
    void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& eventData) override;

protected:
    void OnStart() override;
};

class SCRIPT(JS) ZWDynamicJoystick final : public ZWJoystick {
public:
    /// How far, in radii, the finger may go before the background follows it.
    STORED() float moveThreshold = 1;
    PROPERTY float MoveThreshold() const noexcept { return moveThreshold; }
    PROPERTY void MoveThreshold(float v) { moveThreshold = std::fabs(v); }
    void OnBeginDrag(const Engine::Ref<Engine::PointerEventData>& eventData) override;
    void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& eventData) override;

protected:
    void OnStart() override;
    void HandleInput(float magnitude, Engine::Vector2 normalised, Engine::Vector2 radius,
                     const Engine::Ref<Engine::Camera>& cam) override;
};

class SCRIPT(JS) ZWVariableJoystick final : public ZWJoystick {
public:
    using OnPointerDownUp = Engine::Callback<void(Engine::Ref<Engine::PointerEventData>, bool)>;
    using OnHideCursor = Engine::Callback<bool()>;

    /// Called at drag start (true) and drag end (false).
    NOSCRIPT static inline OnPointerDownUp& onPointDownUp_ = *new OnPointerDownUp();
    SCRIPT_NAME("onPointDownUp") PROPERTY static OnPointerDownUp OnPointDownUpFn() { return onPointDownUp_; }
    SCRIPT_NAME("onPointDownUp") PROPERTY static void OnPointDownUpFn(OnPointerDownUp f) {
        onPointDownUp_ = std::move(f);
    }
    /// Decides at drag end whether the cursor stays visible (outside fixed mode).
    NOSCRIPT static inline OnHideCursor& checkHideRule_ = *new OnHideCursor();
    SCRIPT_NAME("checkHideRule") PROPERTY static OnHideCursor CheckHideRuleFn() { return checkHideRule_; }
    SCRIPT_NAME("checkHideRule") PROPERTY static void CheckHideRuleFn(OnHideCursor f) {
        checkHideRule_ = std::move(f);
    }
    /// The last variable joystick created; it stays set after that joystick is gone.
    NOSCRIPT static inline Engine::Ref<ZWVariableJoystick>& _instance_ =
        *new Engine::Ref<ZWVariableJoystick>();
    SCRIPT_NAME("_instance") PROPERTY static Engine::Ref<ZWVariableJoystick> InstanceFn() {
        return _instance_;
    }

    STORED() float moveThreshold = 1;
    STORED() Yarlo::JoystickType joystickType = Yarlo::JoystickType::Fixed;
    /// Home of the background in fixed mode: its place at start.
    Engine::Vector2 fixedPosition;
    /// Screen places of the last press and release.
    Engine::Vector2 onDownPointerPosition, onUpPointerPosition;
    /// The last press was a click.
    bool isClicked = false;
    /// Screen place of the last click, z = 0.
    Engine::Vector3 curMousePos;
    /// The largest movement in pixels, on each axis, that still counts as a click.
    float mouseDelta = 5;

    PROPERTY float MoveThreshold() const noexcept { return moveThreshold; }
    PROPERTY void MoveThreshold(float v) { moveThreshold = std::fabs(v); }
    PROPERTY bool IsDraging() const noexcept { return isDraging_; }
    PROPERTY bool IsClicked() const noexcept { return isClicked; }
    PROPERTY void IsClicked(bool v) { isClicked = v; }
    /// A pointer is down.
    PROPERTY bool isDown() const noexcept { return isDown_; }

    void SetMode(Yarlo::JoystickType joystickType);
    void SetBgFollowFinder(bool followFinger) { _followFinger = followFinger; }
    void ShowBackground(bool isShow) { Show(background, isShow); }

    void OnPointerDown(const Engine::Ref<Engine::PointerEventData>& eventData) override;
    void OnPointerUp(const Engine::Ref<Engine::PointerEventData>& eventData) override;
    void OnPointerClick(const Engine::Ref<Engine::PointerEventData>& eventData) override {}
    void OnBeginDrag(const Engine::Ref<Engine::PointerEventData>& eventData) override;
    void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& eventData) override;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDisable() override;
    void OnPause(bool paused) override;
    void HandleInput(float magnitude, Engine::Vector2 normalised, Engine::Vector2 radius,
                     const Engine::Ref<Engine::Camera>& cam) override;

private:
    bool _followFinger = true;
    bool isDraging_ = false;
    bool isDown_ = false;
};

} // namespace Yarlo
