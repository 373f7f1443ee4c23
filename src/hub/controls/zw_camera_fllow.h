// The camera of the hub's 2D map scenes: ZWCameraFllow follows the figure it sits on with
// smoothing but never shows what lies past the map rectangle; near an edge it stops following
// on that axis, and on an axis where the map is no larger than the view the camera stays centred
// on the map. ZWScreenShake jitters a camera's viewport for a while. Both default to the hub's
// camera.
//
// The follower finds its map at creation: the UI rectangle named "followRect" among the children
// of the figure's grandparent. Without one it logs one error and stays idle until ResetMap.
// Limits are measured at creation, by SetEdgeValue and by ResetMap; a change of screen or camera
// size needs one of them.
//
//     const follow = hero.GetComponent(Native.Yarlo.ZWCameraFllow);
//     follow.ResetMap(nextMap.GetComponent(Native.Engine.RectTransform));   // jumps there
//     shake.BeginShake(0.5, 0.02, 0, null);                                  // the hub's camera
//
// Main thread only.
#pragma once
#include "core/smooth/zw_smooth_behaviour.h"
#include "engine/graphics/camera.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/ui/rect_transform.h"

#include <vector>

namespace Yarlo {

class SCRIPT(JS) ZWCameraFllow final : public ZWSmoothBehaviour {
public:
    /// The camera moved; the hub's camera when none is set.
    Engine::Ref<Engine::Camera> cam;
    /// The figure followed: this component's own transform.
    Engine::Ref<Engine::Transform> player;
    /// The area the view must stay inside.
    Engine::Ref<Engine::RectTransform> map;
    /// The map's world corners: lower left, upper left, upper right, lower right.
    NOSCRIPT Engine::Vector3 edgeCorners[4];
    /// World points of the screen's corners, as seen when the limits were last measured.
    Engine::Vector3 screenLfetDown, screenRightUp;
    /// Half the view's width and height in world units.
    float disX = 0, disY = 0;
    /// Limits for the camera's centre.
    float leftEdgeValue = 0, rightEdgeValue = 0, downEdgeValue = 0, upEdgeValue = 0;
    /// The position aimed at in the current step.
    Engine::Vector3 targetPos;

    /// Measures the view and the limits again.
    void SetEdgeValue();
    /// Places the camera on a new map at once.
    void ResetMap(Engine::Ref<Engine::RectTransform> mapRect);
    /// Puts the camera on the figure, inside the limits.
    void ResetCameraPos();
    /// One following step.
    void SmoothUpdate(float detalTime) override;
    void FixedUpdate() { OnFixedUpdate(); }

protected:
    void OnCreate() override;
    void OnFixedUpdate() override;

private:
    bool Ready() const { return map && cam && player; }
    Engine::Camera& Cam() const;
    bool lostReported_ = false;
};

class SCRIPT(JS) ZWScreenShake final : public Engine::Component {
public:
    /// Shakes camera (the hub's camera when none) for shakeTime seconds, by up to shakeDelta of
    /// the screen; frameTime counts towards the first jitter. A shake under way is stopped first
    /// and its camera's viewport put back.
    void BeginShake(float shakeTime, float shakeDelta, float frameTime, Engine::Ref<Engine::Camera> camera);

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    float _shakeTime = 0;
    float _fps = 30;
    float _frameTime = 0;
    float _shakeDelta = 0;
    Engine::Ref<Engine::Camera> _camera;
    bool _isShake = false;
};

} // namespace Yarlo
