// Touch manipulation of displayed content, for the Lua scripts.
//
// DragRotateScale sits on a 3D model: a finger resting on it for long_touch_drag_time picks it up
// (it shrinks to 98% while held) and drags it on the plane z = 0, only while the finger stays in
// the middle three fifths of the screen; a swipe turns it (horizontal swipes about its own up
// axis, vertical ones about the world x axis, inside the band rotation_upmin..rotation_upmax of
// the screen's height); two fingers scale it between min_scale and max_scale. Each drop gives the
// model back the scale it had before the pick-up, so drags never grow or shrink it.
//
// OperateCgWallEvent sits on a UI image that shows an illustration inside a frame (its parent's
// rectangle): dragging the picture pans it, dragging near one of its corners scales it about the
// opposite corner; the picture stays inside the frame and keeps its native aspect ratio.
//
//     local d = model:AddComponent(Native.DragRotateScale)
//     d.is_dragable = true; d.is_rotation = true; d.rotation_speed = 0.5; d.maxRotateSpeed = 40
//     d.rotateHorizion = true; d.is_scale = true; d.min_scale = 0.5; d.max_scale = 2
//
// A finger that comes down over a UI element does nothing until it lifts. Components of their
// objects; main thread only.
#pragma once
#include "engine/graphics/camera.h"
#include "engine/math/bounds.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/platform/input/input.h"
#include "engine/scene/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

class SCRIPT(Lua) DragRotateScale final : public Engine::Component {
public:
    STORED() bool is_dragable = false;
    /// The camera of the rays; the main camera when unset at start.
    STORED() Engine::Ref<Engine::Camera> ShowCamera;
    STORED() float long_touch_drag_time = 0.5f;
    STORED() bool is_rotation = false;
    /// Degrees per pixel of swipe (0 to 10).
    STORED() float rotation_speed = 0;
    /// The largest swipe step taken per frame, in pixels (its absolute value is used).
    STORED() float maxRotateSpeed = 0;
    STORED() bool rotateHorizion = false;
    STORED() bool rotateVertical = false;
    /// The swipe band, as fractions of the screen's height from the bottom.
    STORED() float rotation_upmax = 1;
    STORED() float rotation_upmin = 0;
    STORED() bool is_scale = false;
    /// Scale x stays strictly between these.
    STORED() float max_scale = 0;
    STORED() float min_scale = 0;
    /// Scale per pixel of pinch (0.001 to 0.02).
    STORED() float scale_speed = 0.01f;

    /// The local position at start.
    PROPERTY Engine::Vector3 Init_position() const noexcept { return init_position; }
    PROPERTY void Init_position(Engine::Vector3 v) noexcept { init_position = v; }
    /// Turns the model back to its rotation at start in 0.5 s, disabled meanwhile; then enables
    /// it again and calls func (may be unset). Position and scale stay.
    void ResetTransform(Engine::Callback<void()> func);

protected:
    void OnStart() override;
    void OnEnable() override;
    void OnUpdate() override;

private:
    Engine::Vector3 PlanePoint(Engine::Vector2 screen) const;
    void Drop();
    void DragStep(const Engine::Touch& t);
    void RotateStep(const Engine::Touch& t);
    void ScaleStep(const Engine::Touch& a, const Engine::Touch& b);

    bool is_dragging = false;
    int start_time_stamp = 0;
    bool is_long_touch_timing = false;
    float distance_z = 0;
    Engine::Vector3 drag_offset;
    Engine::Touch oldTouch1, oldTouch2;
    Engine::Vector3 init_position;
    Engine::Quaternion init_rotation;
    bool is_mouse_down = false;
    float mouse_position_x = 0, mouse_position_y = 0;
    Engine::Ref<Engine::Transform> transform_;
    Engine::Plane plane{Engine::Vector3{0, 0, 1}, 0};
    Engine::Vector3 scaleBeforePickUp_{1, 1, 1};
};

enum class SCRIPT(Lua) EOperateCgWallEvent {
    Move = -1,
    LeftDown = 0,
    LeftUp = 1,
    RightUp = 2,
    RightDown = 3
};

class SCRIPT(Lua) OperateCgWallEvent : public Engine::UIBehaviour,
                                       public Engine::IBeginDragHandler,
                                       public Engine::IDragHandler,
                                       public Engine::IEndDragHandler {
public:
    /// What the current drag does.
    EOperateCgWallEvent _OperateType = EOperateCgWallEvent::Move;
    /// The largest and smallest width, as multiples of the image's native width.
    STORED() float MaxScale = 0.1f;
    STORED() float MinScale = 0.02f;
    /// Reference pixels around a corner that grab it.
    STORED() std::int32_t ScaleTouchPixel = 50;

    void OnBeginDrag(const Engine::Ref<Engine::PointerEventData>& eventData) override;
    void OnDrag(const Engine::Ref<Engine::PointerEventData>& eventData) override;
    void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& eventData) override {}

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    void Pan(Engine::Vector2 delta);
    void Scale(Engine::Vector2 delta);
    float ScaleFactor() const;
    bool Inside(Engine::Vector2 p) const;
    Engine::Vector2 Closest(Engine::Vector2 p) const;
    Engine::Ref<Engine::RectTransform> Rect() const;

    Engine::Ref<Engine::RectTransform> _container;
    Engine::Vector2 _nativeSize;
    Engine::Vector2 _clickPos;
    Engine::Vector2 _clickPointsOffset[4];
    Engine::Bounds _containerBounds;
    Engine::Vector2 _clickPointCenter;
    Engine::Vector2 _clicksizeDelta;
    Engine::Ref<Engine::Camera> _uiCamera;
    Engine::Ref<Engine::CanvasScaler> _canvasScaler;
};
