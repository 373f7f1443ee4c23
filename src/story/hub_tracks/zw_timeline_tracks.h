// The hub's timeline tracks, for its JavaScript:
//
//   ZWCameraShakeTrack  each clip shakes the hub camera (ZWStartup.inst.ZWCamera) with smooth
//                       noise along its right and up directions, amplitude times ease over the
//                       clip's normalized time; the camera goes back where it was when the clip
//                       pauses or stops. The same seed gives the same motion.
//   ZWRadialBlurTrack   clips that only mark time ranges: the hub's scripts read their
//                       iterations, intensity, centre and curve.
//
//     { "$type": "Yarlo.ZWCameraShakeTrack", "clips": [ { "$type": "Engine.TimelineClip",
//       "start": 0, "duration": 1, "asset": { "$type": "Yarlo.ZWCameraShakeAsset", "amplitude": 0.2,
//       "frequency": 8, "seed": 7 } } ] }
//
// Main thread only.
#pragma once
#include "engine/math/curve.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/transform.h"
#include "engine/timeline/playable_director.h"

namespace Yarlo {

class SCRIPT() ZWCameraShakePlayable final : public Engine::PlayableBehaviour {
public:
    float frequency = 1;
    float amplitude = 1;
    Engine::AnimationCurve ease = Engine::AnimationCurve::Linear(0, 1, 1, 1);
    std::int32_t seed = 0;
    /// The camera's local position when the playable was made.
    Engine::Vector3 originalPos;
    float _xOrg1 = 0, _yOrg1 = 0, _xOrg2 = 0, _yOrg2 = 0;
    Engine::Ref<Engine::Transform> _transform;
    /// The position written last.
    Engine::Vector3 _pos;

    void OnBehaviourPlay(const Engine::Ref<Engine::Playable>& playable,
                         const Engine::FrameData& info) override;
    void OnBehaviourPause(const Engine::Ref<Engine::Playable>& playable,
                          const Engine::FrameData& info) override;
    void ProcessFrame(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info,
                      const Engine::Ref<Engine::Object>& playerData) override;
    void OnGraphStop(const Engine::Ref<Engine::Playable>& playable) override;

private:
    void PutBack();
};

class SCRIPT() ZWCameraShakeAsset final : public Engine::PlayableAsset {
public:
    STORED() float frequency = 1;
    STORED() float amplitude = 1;
    /// The amplitude's factor over the clip's normalized time (1 throughout by default).
    STORED() Engine::AnimationCurve ease = Engine::AnimationCurve::Linear(0, 1, 1, 1);
    STORED() std::int32_t seed = 0;
    /// None (logged) while the hub has no camera.
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

class SCRIPT() ZWCameraShakeTrack final : public Engine::TrackAsset {};

class SCRIPT() ZWRadialBlurBehaviour final : public Engine::PlayableBehaviour {};

class SCRIPT() ZWRadialBlurAsset final : public Engine::PlayableAsset {
public:
    STORED() std::int32_t iterations = 3;
    STORED() float intensity = 0.05f;
    STORED() float centerX = 0.5f;
    STORED() float centerY = 0.5f;
    STORED() Engine::AnimationCurve curve = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

class SCRIPT() ZWRadialBlurTrack final : public Engine::TrackAsset {};

} // namespace Yarlo
