/*
 * Small independent components, each turning one input, such as screen size, touch, gravity or
 * elapsed time, into a camera setting, a transform, a UI size or a callback. They share no state
 * beyond the screen size in GameRenderSettings. Those that move or turn over time keep their own
 * running value and write it out, so changes made to the transform elsewhere are overwritten.
 * Screen size is read at set moments, not every frame, so a later change needs AutoScale's
 * SetScale.
 */
#include "scenes/camera/screen_components.h"

#include "engine/math/quaternion.h"
#include "engine/platform/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "render/device/game_render_settings.h"

#include <cmath>

using namespace Engine;

namespace {
// A float, so that ratios made from it keep their fractions.
float ScreenW() {
    return static_cast<float>(GameRenderSettings::ScreenWidth);
}
float ScreenH() {
    return static_cast<float>(GameRenderSettings::ScreenHeight);
}
} // namespace

// ---- CameraChange ----

void CameraChange::OnStart() {
    camera_ = GetComponent<Camera>();
}

// Rebuilds the whole projection each frame, so changes to the field of view, clip planes or aspect
// carry through.
void CameraChange::OnUpdate() {
    if (!camera_ || !camera_->IsAlive()) return;
    const float phi = camera_->fieldOfView() * 0.017453292f;
    const float n = camera_->nearClipPlane(), f = camera_->farClipPlane(), a = camera_->aspect();
    // Bounds of the view in half heights. With m_off 0.5 they are 1.5 and -0.5, so m(1, 2) becomes
    // 0.5 and the picture moves down by half of a half height; the scale stays the same, as top -
    // bottom is still 2.
    const float left = -a, right = a, top = m_off + 1, bottom = m_off - 1;
    const float k = std::cos(phi / 2) / std::sin(phi / 2);
    Matrix4x4 m = Matrix4x4::zero();
    m(0, 0) = 2 / (right - left) * k;
    m(0, 2) = (left + right) / (right - left);
    m(1, 1) = 2 / (top - bottom) * k;
    m(1, 2) = (top + bottom) / (top - bottom);
    m(2, 2) = -(n + f) / (f - n);
    m(2, 3) = -2 * f * n / (f - n);
    m(3, 2) = -1;
    camera_->projectionMatrix(m);
}

// ---- CameraFOVAdapter ----

void CameraFOVAdapter::OnStart() {
    auto cam = GetComponent<Camera>();
    if (!cam) return;
    const Vector3 local = transform()->localPosition();
    const Vector3 euler = transform()->eulerAngles();
    // Set ahead of the size check, so the clip planes apply even when the fit is skipped.
    cam->nearClipPlane(1);
    cam->farClipPlane(20);
    const float w = ScreenW(), h = ScreenH();
    if (w <= 0 || h <= 0 || ManualWidth <= 0 || ManualHeight <= 0) return;
    // The screen's height once its width is scaled to ManualWidth. A 1080 x 2340 screen gives
    // 2340, and the view becomes 23 * 2340 / 1920, about 28 degrees.
    const float manualHeight = std::round(static_cast<float>(ManualWidth) / w * h);
    const float design = static_cast<float>(ManualHeight);
    if (h / w > design / static_cast<float>(ManualWidth))
        cam->fieldOfView(23 * manualHeight / design);
    else
        cam->fieldOfView(23);
    const float scale = manualHeight / design;
    raised_ = YFactor != 0 ? (local.y * scale * (1 - euler.x / 180) - local.y) / YFactor : 0;
}

// ---- TouchCamera ----

void TouchCamera::OnStart() {
    auto cam = GetComponent<Camera>();
    position_ = cam ? cam->transform()->position() : transform()->position();
}

void TouchCamera::OnUpdate() {
    const auto& touches = Input::Touches();
    if (touches.size() != 1 || touches[0].phase != TouchPhase::Moved) return;
    const Vector2 d = touches[0].deltaPosition;
    const float dt = Time::deltaTime();
    // A drag of 100 pixels in a 0.02 second frame at MoveSpeed -1 moves the camera by -2, against
    // the finger.
    position_ = position_ + Vector3{d.x * dt, d.y * dt, 0} * MoveSpeed;
    transform()->position(position_);
}

// ---- AutoRotation ----

void AutoRotation::OnCreate() {
    angles_ = transform()->eulerAngles();
}

void AutoRotation::OnUpdate() {
    if (m_rotation == Vector3{}) return;
    // Adds to the kept angles instead of reading them back, since one rotation can be written as
    // different Euler angles.
    angles_ = angles_ + m_rotation * Time::deltaTime();
    transform()->eulerAngles(angles_);
}

// ---- AutoScale ----

void AutoScale::OnCreate() {
    rect_ = Cast<RectTransform>(transform());
    width_ = GameRenderSettings::ScreenWidth;
    height_ = GameRenderSettings::ScreenHeight;
}

void AutoScale::OnEnable() {
    Fit();
}

void AutoScale::SetScale() {
    width_ = GameRenderSettings::ScreenWidth;
    height_ = GameRenderSettings::ScreenHeight;
    if (!rect_) rect_ = Cast<RectTransform>(transform());
    Fit();
}

// Takes the larger need of the two directions. With the default target, 1080 x 2340 gives s = 2340
// / 1920, about 1.22, and a size of about 1316 x 2340, which covers the screen.
void AutoScale::Fit() {
    if (!rect_ || width_ <= 0 || m_targetWidth == 0) return;
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    const float s = h / w > m_targetHeight / m_targetWidth ? h / 1920 : w / 1080;
    rect_->anchoredPosition({0, 0});
    rect_->sizeDelta({s * m_targetWidth, s * m_targetHeight});
}

// ---- PerspectiveConstraint ----

void PerspectiveConstraint::OnLateUpdate() {
    if (!target) return;
    // Sets y and z to 0 in world space. A target at x 8 with rate -0.25 puts this object at x 2.
    transform()->position({-rate * target->position().x, 0, 0});
}

// ---- GyroController ----

void GyroController::OnUpdate() {
    const Vector3 g = Input::gravity();
    // Lying nearly flat, x and y say little about the turn, so the last orientation stands.
    if (std::fabs(g.z) > 0.9f) return;
    DeviceOrientation o;
    if (std::fabs(g.x) > std::fabs(g.y))
        o = g.x > 0 ? DeviceOrientation::LandscapeRight : DeviceOrientation::LandscapeLeft;
    else
        o = g.y > 0 ? DeviceOrientation::PortraitUpsideDown : DeviceOrientation::Portrait;
    if (o == current_) return;
    // Stored before the call, so a callback that reads orientation() gets the new value. The first
    // reading also calls back, as it differs from Unknown.
    current_ = o;
    if (OnDeviceRotation) OnDeviceRotation(o);
}
