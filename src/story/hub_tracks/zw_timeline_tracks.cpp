/*
 * Moves the hub camera by noise while a shake clip plays and puts it back afterwards. The asset
 * copies its settings and the camera's local position into a playable; OnBehaviourPlay picks the
 * noise start points, ProcessFrame writes a new position from them, and pause and graph stop both
 * restore the stored one.
 */
#include "story/hub_tracks/zw_timeline_tracks.h"

#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/math/noise.h"
#include "engine/math/random.h"
#include "engine/scene/scene_object.h"
#include "hub/startup/zw_startup.h"

namespace Yarlo {

using namespace Engine;

namespace {
Ref<Camera> HubCamera() {
    return ZWStartup::inst ? ZWStartup::inst->ZWCamera : nullptr;
}
} // namespace

Ref<PlayableBehaviour> ZWCameraShakeAsset::CreateBehaviour(const Ref<PlayableDirector>&) {
    Ref<Camera> camera = HubCamera();
    if (!camera) {
        Log::Error("CreatePlayable and Main Camera null");
        // A plain behaviour takes the shake's place, so the clip still has a playable but moves
        // nothing.
        return MakeRef<PlayableBehaviour>();
    }
    auto b = MakeRef<ZWCameraShakePlayable>();
    b->frequency = frequency;
    b->amplitude = amplitude;
    b->ease = ease;
    b->seed = seed;
    b->originalPos = camera->transform()->localPosition();
    return b;
}

void ZWCameraShakePlayable::OnBehaviourPlay(const Ref<Playable>&, const FrameData&) {
    Ref<Camera> camera = HubCamera();
    if (!camera) return;
    _transform = camera->transform();
    // The game's shared generator: a clip of one seed shakes the same way every time.
    Random::InitState(seed);
    _xOrg1 = static_cast<float>(Random::Range(0, 99));
    _yOrg1 = static_cast<float>(Random::Range(0, 99));
    _xOrg2 = static_cast<float>(Random::Range(0, 99));
    _yOrg2 = static_cast<float>(Random::Range(0, 99));
}

void ZWCameraShakePlayable::ProcessFrame(const Ref<Playable>& playable, const FrameData&,
                                         const Ref<Object>&) {
    if (!_transform) return;
    const float d = static_cast<float>(playable->duration()), t = static_cast<float>(playable->time());
    const float f = frequency;
    const float noise1 = Noise::Perlin(_xOrg1 + f * t, _yOrg1 + f * t);
    const float noise2 = Noise::Perlin(_xOrg2 + f * t, _yOrg2 + f * t);
    // A clip of zero duration reads the curve at 0 instead of dividing by zero.
    const float s = amplitude * ease.Evaluate(d > 0 ? t / d : 0);
    // Noise of 0.5 gives no shift, and 0.75 with s = 0.2 shifts by 0.1. Adding to originalPos
    // rather than to the current position keeps the shifts from piling up.
    const Vector3 p = originalPos + _transform->right() * ((2 * noise1 - 1) * s) +
                      _transform->up() * ((2 * noise2 - 1) * s);
    _transform->localPosition(p);
    _pos = p;
}

void ZWCameraShakePlayable::PutBack() {
    // _transform is empty until the clip has played, so a graph stopped before that leaves the
    // camera alone.
    if (_transform) _transform->localPosition(originalPos);
}

void ZWCameraShakePlayable::OnBehaviourPause(const Ref<Playable>&, const FrameData&) {
    PutBack();
}

void ZWCameraShakePlayable::OnGraphStop(const Ref<Playable>&) {
    PutBack();
}

Ref<PlayableBehaviour> ZWRadialBlurAsset::CreateBehaviour(const Ref<PlayableDirector>&) {
    return MakeRef<ZWRadialBlurBehaviour>();
}

} // namespace Yarlo
