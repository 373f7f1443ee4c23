// Components that fit cameras and UI to the screen, move a camera by touch, let objects follow or
// turn, and report how the device is held. Each is one behaviour with a few settings; the screen
// size they use is the one GameRenderSettings keeps.
//
//   CameraChange           shifts the camera's lens vertically by m_off half view heights
//   CameraFOVAdapter       widens a 23-degree view on screens taller than the design
//   TouchCamera            one finger moves the camera (MoveSpeed world units a pixel a second)
//   AutoRotation           turns by m_rotation degrees a second
//   AutoScale              sizes its UI rectangle for the screen, as the 1080 x 1920 design scales
//   PerspectiveConstraint  follows a quarter of the target's x (-rate of it), after the updates
//   (LateUpdateConstrain, which sits at an offset from a source after the updates, is the
//   characters' own: story/character/late_update_constrain.h)
//   GyroController         calls OnDeviceRotation when the gyroscope's gravity says the device
//                          turned (not while it lies flat)
//
//     local g = obj:AddComponent(Native.GyroController)
//     g.OnDeviceRotation = function(o) if o == Native.DeviceOrientation.LandscapeLeft then ... end end
//
// Components of their objects; main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/graphics/camera.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/ui/rect_transform.h"
#include "story/character/late_update_constrain.h"

#include <tuple>

/// How the device is held, in the platform's numbering.
enum class SCRIPT(Lua) DeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4
};

class SCRIPT(Lua) CameraChange final : public Engine::Component {
public:
    /// The vertical lens shift, in half view heights.
    STORED() float m_off = 0;

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    Engine::Ref<Engine::Camera> camera_;
};

class SCRIPT(Lua) CameraFOVAdapter final : public Engine::Component {
public:
    using Requires = std::tuple<Engine::Camera>;
    STORED() std::int32_t ManualWidth = 1080;
    STORED() std::int32_t ManualHeight = 1920;
    /// Divides the raised camera height that the fit works out (kept, not applied).
    STORED() float YFactor = 1.8f;
    /// The raised height worked out at start: (height × scale × (1 − pitch / 180) − height) /
    /// YFactor with scale = manualHeight / ManualHeight. The camera does not move by it.
    PROPERTY float raisedHeight() const noexcept { return raised_; }

protected:
    void OnStart() override;

private:
    float raised_ = 0;
};

class SCRIPT(Lua) TouchCamera final : public Engine::Component {
public:
    /// World units per pixel per second of finger movement.
    STORED() float MoveSpeed = -1;

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    Engine::Vector3 position_;
};

class SCRIPT(Lua) AutoRotation final : public Engine::Component {
public:
    /// Degrees per second about x, y and z.
    STORED() Engine::Vector3 m_rotation;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Vector3 angles_;
};

class SCRIPT(Lua) AutoScale final : public Engine::Component {
public:
    STORED() float m_targetWidth = 1080;
    STORED() float m_targetHeight = 1920;
    /// Reads the screen size again and fits.
    void SetScale();

protected:
    void OnCreate() override;
    void OnEnable() override;

private:
    void Fit();
    Engine::Ref<Engine::RectTransform> rect_;
    int width_ = 0, height_ = 0;
};

class SCRIPT(Lua) PerspectiveConstraint final : public Engine::Component {
public:
    Engine::Ref<Engine::Transform> target;
    STORED() float rate = -0.25f;

protected:
    void OnLateUpdate() override;
};

class SCRIPT(Lua) GyroController final : public Engine::Component {
public:
    Engine::Callback<void(DeviceOrientation)> OnDeviceRotation;
    /// The last orientation found; Unknown before the first.
    PROPERTY DeviceOrientation orientation() const noexcept { return current_; }

protected:
    void OnUpdate() override;

private:
    DeviceOrientation current_ = DeviceOrientation::Unknown;
};
