#include "hub/controls/zw_joystick.h"

#include "engine/base/log.h"
#include "engine/scene/scene_object.h"
#include "hub/startup/zw_startup.h"

#include <algorithm>
#include <cmath>

namespace Yarlo {

using namespace Engine;

namespace {
constexpr float kRadToDeg = 57.29578f;

Vector2 Normalised(Vector2 v) {
    const float m = v.magnitude();
    return m > 1e-5f ? v / m : Vector2{};
}
} // namespace

// The hub's camera, when the hub has started.
static Ref<Camera> HubCamera() {
    return ZWStartup::inst ? ZWStartup::inst->ZWCamera : Ref<Camera>();
}

float ZWJoystick::GetDirDeg(Vector2 dir) {
    if (dir.x == 0 && dir.y == 0) return -1;
    const Vector2 n = Normalised(dir);
    const float angle = std::acos(std::clamp(n.x, -1.0f, 1.0f)) * kRadToDeg;
    return n.y < 0 ? 360 - angle : angle;
}

float ZWJoystick::Horizontal() const {
    return snapX ? SnapFloat(input.x, AxisOptions::Horizontal) : input.x;
}
float ZWJoystick::Vertical() const {
    return snapY ? SnapFloat(input.y, AxisOptions::Vertical) : input.y;
}

float ZWJoystick::SnapFloat(float value, Yarlo::AxisOptions snapAxis) const {
    if (value == 0) return value;
    const float sign = value > 0 ? 1.0f : -1.0f;
    if (axisOptions != AxisOptions::Both) return sign;
    // The angle between the input and straight up, 0 to 180.
    const Vector2 n = Normalised(input);
    const float angle = std::acos(std::clamp(n.y, -1.0f, 1.0f)) * kRadToDeg;
    if (snapAxis == AxisOptions::Horizontal) return angle < 22.5f || angle > 157.5f ? 0 : sign;
    if (snapAxis == AxisOptions::Vertical) return angle > 67.5f && angle < 112.5f ? 0 : sign;
    return value;
}

void ZWJoystick::OnStart() {
    cam = HubCamera();
    HandleRange(handleRange);
    DeadZone(deadZone);
    baseRect = Cast<RectTransform>(transform());
    canvas = sceneObject()->GetComponentInParent<Canvas>();
    if (!canvas) Log::Error("The Joystick is not placed inside a canvas");
    if (!background || !handle) {
        Log::Error("The Joystick on \"" + sceneObject()->name() + "\" has no background or no handle");
        return;
    }
    background->pivot({0.5f, 0.5f});
    handle->anchorMin({0.5f, 0.5f});
    handle->anchorMax({0.5f, 0.5f});
    handle->pivot({0.5f, 0.5f});
    handle->anchoredPosition({0, 0});
}

void ZWJoystick::OnEnable() {
    // The disable step hides the handle; coming back shows it again.
    Show(handle, true);
}

void ZWJoystick::OnDisable() {
    input = {};
    Show(handle, false);
    Show(cursor, false);
}

void ZWJoystick::Show(const Ref<RectTransform>& part, bool on) {
    if (part && part->sceneObject()->activeSelf() != on) part->sceneObject()->SetActive(on);
}

void ZWJoystick::OnDrag(const Ref<PointerEventData>& eventData) {
    if (!Usable() || !eventData) return;
    cam = nullptr;
    if (canvas->renderMode() == RenderMode::ScreenSpaceCamera) cam = canvas->worldCamera();
    const Vector2 position = RectTransformUtility::WorldToScreenPoint(cam.Get(), background->position());
    const Vector2 radius = background->sizeDelta() * 0.5f;
    const float scale = canvas->scaleFactor();
    const Vector2 d = eventData->position - position;
    input = {radius.x != 0 ? d.x / (radius.x * scale) : 0, radius.y != 0 ? d.y / (radius.y * scale) : 0};
    FormatInput();
    HandleInput(input.magnitude(), Normalised(input), radius, cam);
    handle->anchoredPosition({input.x * radius.x * handleRange, input.y * radius.y * handleRange});
    SetCursor(input);
    if (onDrag_) onDrag_(eventData);
}

void ZWJoystick::FormatInput() {
    if (axisOptions == AxisOptions::Horizontal)
        input = {input.x, 0};
    else if (axisOptions == AxisOptions::Vertical)
        input = {0, input.y};
}

void ZWJoystick::HandleInput(float magnitude, Vector2 normalised, Vector2 radius, const Ref<Camera>& cam) {
    if (magnitude > deadZone) {
        if (magnitude > 1) input = normalised;
    } else {
        input = {};
    }
}

void ZWJoystick::OnEndDrag(const Ref<PointerEventData>& eventData) {
    input = {};
    if (handle) handle->anchoredPosition({0, 0});
}

void ZWJoystick::SetCursor(Vector2 value) {
    if (!cursor) return;
    const float d = GetDirDeg(value);
    if (d >= 0) {
        cursor->localEulerAngles({0, 0, d});
        Show(cursor, true);
    } else {
        Show(cursor, false);
    }
}

Vector2 ZWJoystick::ScreenPointToAnchoredPosition(Vector2 screenPosition) const {
    Vector2 local;
    if (!baseRect || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*baseRect, screenPosition,
                                                                               cam.Get(), local))
        return {};
    const Rect r = baseRect->rect();
    const Vector2 size{r.width, r.height};
    const Vector2 anchorMax = background->anchorMax(), pivot = baseRect->pivot();
    return {local.x - anchorMax.x * size.x + pivot.x * size.x,
            local.y - anchorMax.y * size.y + pivot.y * size.y};
}

void ZWJoystick::PlaceBackground(const Ref<PointerEventData>& eventData) {
    if (!Usable() || !eventData) return;
    background->anchoredPosition(ScreenPointToAnchoredPosition(eventData->position));
    Show(background, true);
}

void ZWJoystick::FollowFinger(float magnitude, Vector2 normalised, Vector2 radius, float threshold) {
    if (magnitude <= threshold || !background) return;
    const Vector2 difference{normalised.x * (magnitude - threshold) * radius.x,
                             normalised.y * (magnitude - threshold) * radius.y};
    background->anchoredPosition(background->anchoredPosition() + difference);
}

// Floating: the background shows where the drag begins.
void ZWFloatingJoystick::OnStart() {
    ZWJoystick::OnStart();
    Show(background, false);
}
void ZWFloatingJoystick::OnBeginDrag(const Ref<PointerEventData>& eventData) {
    PlaceBackground(eventData);
    ZWJoystick::OnBeginDrag(eventData);
}
void ZWFloatingJoystick::OnEndDrag(const Ref<PointerEventData>& eventData) {
    Show(background, false);
    ZWJoystick::OnEndDrag(eventData);
}

// Dynamic: as floating, and the background follows a finger pulled beyond its edge.
void ZWDynamicJoystick::OnStart() {
    MoveThreshold(moveThreshold);
    ZWJoystick::OnStart();
    Show(background, false);
}
void ZWDynamicJoystick::OnBeginDrag(const Ref<PointerEventData>& eventData) {
    PlaceBackground(eventData);
    ZWJoystick::OnBeginDrag(eventData);
}
void ZWDynamicJoystick::OnEndDrag(const Ref<PointerEventData>& eventData) {
    Show(background, false);
    ZWJoystick::OnEndDrag(eventData);
}
void ZWDynamicJoystick::HandleInput(float magnitude, Vector2 normalised, Vector2 radius,
                                    const Ref<Camera>& c) {
    FollowFinger(magnitude, normalised, radius, moveThreshold);
    ZWJoystick::HandleInput(magnitude, normalised, radius, c);
}

// Variable: any of the three, and clicks told from drags.
void ZWVariableJoystick::OnCreate() {
    _instance_ = Ref<ZWVariableJoystick>(this);
}
void ZWVariableJoystick::OnStart() {
    ZWJoystick::OnStart();
    if (background) fixedPosition = background->anchoredPosition();
    SetMode(joystickType);
}
void ZWVariableJoystick::OnDisable() {
    ZWJoystick::OnDisable();
    isDraging_ = false;
}
void ZWVariableJoystick::OnPause(bool paused) {
    if (paused) OnEndDrag(nullptr);
}

void ZWVariableJoystick::SetMode(Yarlo::JoystickType type) {
    joystickType = type;
    if (type != JoystickType::Fixed) return;
    if (_followFinger && background) background->anchoredPosition(fixedPosition);
    Show(background, true);
}

void ZWVariableJoystick::OnPointerDown(const Ref<PointerEventData>& eventData) {
    isDown_ = true;
    if (eventData) onDownPointerPosition = eventData->position;
}
void ZWVariableJoystick::OnPointerUp(const Ref<PointerEventData>& eventData) {
    isDown_ = false;
    if (!eventData) return;
    onUpPointerPosition = eventData->position;
    if (mouseDelta > std::fabs(onDownPointerPosition.x - onUpPointerPosition.x) &&
        mouseDelta > std::fabs(onDownPointerPosition.y - onUpPointerPosition.y)) {
        isClicked = true;
        curMousePos = {eventData->position.x, eventData->position.y, 0};
    } else {
        isClicked = false;
    }
}

void ZWVariableJoystick::OnBeginDrag(const Ref<PointerEventData>& eventData) {
    isClicked = false;
    isDraging_ = true;
    if (joystickType != JoystickType::Fixed && _followFinger) PlaceBackground(eventData);
    OnDrag(eventData);
    if (onPointDownUp_) onPointDownUp_(eventData, true);
}

void ZWVariableJoystick::OnEndDrag(const Ref<PointerEventData>& eventData) {
    isDraging_ = false;
    if (joystickType != JoystickType::Fixed && checkHideRule_) Show(cursor, checkHideRule_());
    ZWJoystick::OnEndDrag(eventData);
    if (onPointDownUp_) onPointDownUp_(eventData, false);
}

void ZWVariableJoystick::HandleInput(float magnitude, Vector2 normalised, Vector2 radius,
                                     const Ref<Camera>& c) {
    if (joystickType == JoystickType::Dynamic && _followFinger)
        FollowFinger(magnitude, normalised, radius, moveThreshold);
    ZWJoystick::HandleInput(magnitude, normalised, radius, c);
}

} // namespace Yarlo
