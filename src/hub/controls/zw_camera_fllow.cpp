#include "hub/controls/zw_camera_fllow.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/screen.h"
#include "engine/math/random.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "hub/startup/zw_startup.h"

#include <algorithm>

namespace Yarlo {

using namespace Engine;

namespace {
Ref<Camera> HubCamera() {
    return ZWStartup::inst ? ZWStartup::inst->ZWCamera : Ref<Camera>();
}
constexpr Rect kFullView{0, 0, 1, 1};
} // namespace

Camera& ZWCameraFllow::Cam() const {
    if (!cam) throw StateError("ZWCameraFllow: there is no camera to move (the hub's camera is missing)");
    return *cam;
}

void ZWCameraFllow::OnCreate() {
    player = transform();
    if (!cam) cam = HubCamera();
    Transform* parent = player->Parent();
    Transform* grandparent = parent ? parent->Parent() : nullptr;
    if (grandparent)
        for (auto& child : grandparent->Children())
            if (child->sceneObject()->name() == "followRect") map = Cast<RectTransform>(child);
    if (!map) {
        Log::Error("ZWCameraFllow on \"" + sceneObject()->name() +
                   "\": no UI rectangle \"followRect\" beside the figure's parent; the camera stays still "
                   "until ResetMap");
        return;
    }
    if (!cam) {
        Log::Error("ZWCameraFllow on \"" + sceneObject()->name() + "\": there is no hub camera to move");
        lostReported_ = true;
        return;
    }
    map->GetWorldCorners(edgeCorners);
    SetEdgeValue();
}

void ZWCameraFllow::SetEdgeValue() {
    Camera& c = Cam();
    screenLfetDown = c.ScreenToWorldPoint({0, 0, 0});
    screenRightUp =
        c.ScreenToWorldPoint({static_cast<float>(Screen::width()), static_cast<float>(Screen::height()), 0});
    disX = (screenRightUp.x - screenLfetDown.x) * 0.5f;
    disY = (screenRightUp.y - screenLfetDown.y) * 0.5f;
    leftEdgeValue = edgeCorners[0].x + disX;
    rightEdgeValue = edgeCorners[2].x - disX;
    downEdgeValue = edgeCorners[0].y + disY;
    upEdgeValue = edgeCorners[2].y - disY;
}

void ZWCameraFllow::OnFixedUpdate() {
    // Idle without a map or a camera; a camera lost while following is reported once.
    if (Ready()) {
        ZWSmoothBehaviour::OnFixedUpdate();
        lostReported_ = false;
    } else if (map && !cam && !lostReported_) {
        lostReported_ = true;
        Log::Error("ZWCameraFllow on \"" + sceneObject()->name() +
                   "\": its camera is gone; it follows again once cam is set");
    }
}

void ZWCameraFllow::SmoothUpdate(float detalTime) {
    Transform& c = *Cam().transform();
    const Vector3 p = player->position();
    const Vector3 from = c.position();
    targetPos = from;
    if (leftEdgeValue <= p.x && p.x <= rightEdgeValue) targetPos.x = p.x;
    if (downEdgeValue <= p.y && p.y <= upEdgeValue) targetPos.y = p.y;
    const float t = std::clamp(smooth * detalTime, 0.0f, 1.0f);
    c.position(from + (targetPos - from) * t);
}

void ZWCameraFllow::ResetMap(Ref<RectTransform> mapRect) {
    if (!mapRect) throw ArgumentNullError("ZWCameraFllow.ResetMap: mapRect is none or destroyed");
    if (!player) throw StateError("ZWCameraFllow.ResetMap: the figure is gone");
    Camera& c = Cam();
    lostReported_ = false;
    map = std::move(mapRect);
    c.transform()->position(player->position());
    map->GetWorldCorners(edgeCorners);
    SetEdgeValue();
    ResetCameraPos();
}

void ZWCameraFllow::ResetCameraPos() {
    if (!player) throw StateError("ZWCameraFllow.ResetCameraPos: the figure is gone");
    Transform& c = *Cam().transform();
    const Vector3 p = player->position();
    float x = p.x, y = p.y;
    if (x < leftEdgeValue || x > rightEdgeValue) x = x > rightEdgeValue ? rightEdgeValue : leftEdgeValue;
    if (y < downEdgeValue || y > upEdgeValue) y = y < downEdgeValue ? downEdgeValue : upEdgeValue;
    // On an axis where the map is no larger than the view the camera is centred on the map,
    // wherever the figure stands.
    if (edgeCorners[2].x - edgeCorners[0].x <= 2 * disX) x = (edgeCorners[0].x + edgeCorners[2].x) * 0.5f;
    if (edgeCorners[2].y - edgeCorners[0].y <= 2 * disY) y = (edgeCorners[0].y + edgeCorners[2].y) * 0.5f;
    c.position({x, y, c.position().z});
}

void ZWScreenShake::OnStart() {
    if (!_camera) _camera = HubCamera();
}

void ZWScreenShake::BeginShake(float shakeTime, float shakeDelta, float frameTime, Ref<Camera> camera) {
    // A shake that is under way, on this camera or another, leaves its viewport whole.
    if (_camera) _camera->rect(kFullView);
    _camera = camera ? camera : HubCamera();
    if (!_camera) {
        _isShake = false;
        throw StateError("ZWScreenShake.BeginShake: no camera given and the hub has none");
    }
    _shakeTime = shakeTime;
    _frameTime = frameTime;
    _shakeDelta = shakeDelta;
    _fps = 30;
    _isShake = true;
}

void ZWScreenShake::OnUpdate() {
    if (!_isShake || _shakeTime <= 0) return;
    if (!_camera) {
        _isShake = false;
        Log::Warning("ZWScreenShake: the shaken camera was destroyed; the shake ends");
        return;
    }
    const float dt = Time::deltaTime();
    _shakeTime -= dt;
    if (_shakeTime <= 0) {
        _camera->rect(kFullView);
        _isShake = false;
        return;
    }
    _frameTime += dt;
    if (_frameTime > 1 / _fps) {
        _frameTime = 0;
        const float x = _shakeDelta * (2 * Random::value() - 1);
        const float y = _shakeDelta * (2 * Random::value() - 1);
        _camera->rect(Rect(x, y, 1, 1));
    }
}

} // namespace Yarlo
