// Three timeline tracks of the hub and the objects they drive:
//
//   ZWMultiMisslesTrack  each clip launches a volley: missileCount copies of a template fly from
//                        a start point to end points picked at random (the children of an end
//                        parent), each along its own cubic Bezier curve, launched interval
//                        seconds apart, so that the last one lands as the clip ends. The same
//                        seed, start, ends and counts give the same volley (the shared random
//                        generator is seeded with it).
//   ZWMotionShadowTrack  each clip leaves shadowCount fading copies of the bound object's first
//                        mesh renderer behind it, at moments that intervalEase spreads over the
//                        clip; each fades to nothing and goes after shadowDuration seconds.
//   ZWEventRecordTrack   clips that only carry an event name and a parameter for the scripts.
//
//     { "$type": "Yarlo.Game.Render.Object.ZWMultiMisslesTrack", "clips": [{ "$type": "Engine.TimelineClip",
//       "start": 0, "duration": 2, "asset": { "$type": "Yarlo.Game.Render.Object.ZWMultiMisslesAsset",
//       "startTransform": {"exposedName": "Gun"}, "endTransform": {"exposedName": "Targets"},
//       "misslePrefab": {"$asset": "Rocket"}, "missleCount": 3, "interval": 0.2 } }] }
//
// A missile is visible only strictly between its launch and its impact. Main thread only.
#pragma once
#include "engine/assets/template.h"
#include "engine/graphics/renderer.h"
#include "engine/math/curve.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/timeline/playable_director.h"
#include "engine/timeline/timeline.h"

#include <string>
#include <vector>

namespace Yarlo::Game::Utils::Math {

/// Cubic Bezier curves, for scripts and missiles.
class SCRIPT(JS) ZWMathUtils final : public Engine::Component {
public:
    /// (1-t)^3 p0 + 3t(1-t)^2 p1 + 3t^2(1-t) p2 + t^3 p3.
    static Engine::Vector3 Bezier(Engine::Vector3 p0, Engine::Vector3 p1, Engine::Vector3 p2,
                                  Engine::Vector3 p3, float t);
    /// The curve's direction at t, normalised.
    static Engine::Vector3 BezierTangent(Engine::Vector3 p0, Engine::Vector3 p1, Engine::Vector3 p2,
                                         Engine::Vector3 p3, float t);
};

} // namespace Yarlo::Game::Utils::Math

namespace Yarlo::Game::Render::Object {

/// One missile's flight.
struct SCRIPT(JS) ZWMissleData {
    /// Launch and target points (world).
    Engine::Vector3 p0, p3;
    /// Control points near the launch point and near the target.
    Engine::Vector3 p1, p2;
    /// Seconds from the clip's start to the launch.
    float delay = 0;
    /// Maps the linear progress to the curve's parameter.
    Engine::AnimationCurve ease;
    /// Which end point it flies to.
    int extIndex = 0;
};

/// A missile of a volley: its first child is what shows.
class SCRIPT(JS) ZWMissle final : public Engine::Component {
public:
    ZWMissleData data;
    /// Takes the first child as the visible part, then Recovery.
    void Initial();
    /// Hidden, back before its launch.
    void Recovery();
    /// Placed for the clip time: visible only strictly between launch and impact, on the curve
    /// and facing along it. A flight time of 0 or less keeps it hidden.
    void SetPos(float time, float flightTime);
    PROPERTY float progress() const noexcept { return _progress; }

private:
    void Show(bool on);
    float _progress = 0;
    Engine::Ref<Engine::SceneObject> _content;
};

class SCRIPT(JS) ZWMultiMisslesPlayable final : public Engine::PlayableBehaviour {
public:
    Engine::Ref<Engine::Transform> startTransform;
    Engine::Ref<Engine::Transform> endTransform;
    Engine::Ref<Engine::Template> misslePrefab;
    int missleCount = 3;
    float interval = 0;
    Engine::Vector2 offsetSize{10, 1};
    Engine::AnimationCurve ease = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    int seed = 10086;
    std::vector<Engine::Ref<Engine::Transform>> _ends;
    /// The missiles of the running volley.
    PROPERTY std::vector<Engine::Ref<ZWMissle>> missles() const { return _missles; }
    PROPERTY std::vector<ZWMissleData> missleDatas() const { return _missleDatas; }

    void OnPlayableCreate(const Engine::Ref<Engine::Playable>& playable) override {}
    void OnPlayableDestroy(const Engine::Ref<Engine::Playable>& playable) override;
    void OnBehaviourPlay(const Engine::Ref<Engine::Playable>& playable,
                         const Engine::FrameData& info) override;
    void ProcessFrame(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info,
                      const Engine::Ref<Engine::Object>& playerData) override;

private:
    void DestroyMissles();
    void PlanVolley();
    std::vector<Engine::Ref<ZWMissle>> _missles;
    std::vector<ZWMissleData> _missleDatas;
};

class SCRIPT(JS) ZWMultiMisslesAsset final : public Engine::PlayableAsset {
public:
    STORED() Engine::ExposedReference startTransform;
    /// Its children are the end points.
    STORED() Engine::ExposedReference endTransform;
    STORED() Engine::Ref<Engine::Template> misslePrefab;
    STORED() int missleCount = 3;
    STORED() float interval = 0;
    /// x: spread of the launch-side control point; y: depth of the target-side one.
    STORED() Engine::Vector2 offsetSize { 10, 1 };
    STORED() Engine::AnimationCurve ease = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    STORED() int seed = 10086;
    /// None, with the error "CreatePlayable and parameters null", without a start, an end parent
    /// or a template.
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

class SCRIPT(JS) ZWMultiMisslesTrack final : public Engine::TrackAsset {};

/// On a shadow object: a copy of one mesh renderer that fades out over lifeTime seconds.
class SCRIPT(JS) ZWMotionShadow final : public Engine::Component {
public:
    Engine::Ref<Engine::SceneObject> originalGo;
    float lifeTime = 0;
    /// Carried to each shadow; the fade starts from the materials' own colour.
    float initialAlpha = 0;
    /// Copies the first active mesh renderer on originalGo or below it (mesh, materials, pose),
    /// fades its colour to clear white and destroys this object lifeTime seconds later.
    void CreateShadow(Engine::Ref<Engine::SceneObject> originalGo, float lifeTime, float initialAlpha);

private:
    static Engine::Sequence DestroyLater(Engine::Ref<Engine::SceneObject> self, float seconds);
    std::vector<Engine::Ref<Engine::MeshRenderer>> _originalRenderers;
};

} // namespace Yarlo::Game::Render::Object

namespace Yarlo::Game::Render::Timeline {

class SCRIPT(JS) ZWMotionShadowPlayable final : public Engine::PlayableBehaviour {
public:
    /// Shadows are made under it: the object that plays the timeline.
    Engine::Ref<Engine::Transform> timelineRoot;
    int shadowCount = 1;
    Engine::AnimationCurve intervalEase = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    float shadowDuration = 0.5f;
    float initialAlpha = 0.8f;
    /// The track's bound object, read every frame.
    PROPERTY Engine::Ref<Engine::SceneObject> originalGo() const noexcept { return _originalGo; }
    /// The shadows of this run that still exist.
    PROPERTY std::vector<Engine::Ref<Engine::SceneObject>> shadows() const;

    NOSCRIPT void Bind(Engine::Ref<Engine::SceneObject> bound) { _originalGo = std::move(bound); }
    void OnPlayableDestroy(const Engine::Ref<Engine::Playable>& playable) override;
    void OnBehaviourPlay(const Engine::Ref<Engine::Playable>& playable,
                         const Engine::FrameData& info) override;
    void ProcessFrame(const Engine::Ref<Engine::Playable>& playable, const Engine::FrameData& info,
                      const Engine::Ref<Engine::Object>& playerData) override;

private:
    void DestroyShadows();
    void MakeShadow(int k);
    Engine::Ref<Engine::SceneObject> _originalGo;
    int _curIndex = 0;
    std::vector<Engine::Ref<Engine::SceneObject>> _shadowsGos;
};

class SCRIPT(JS) ZWMotionShadowAsset final : public Engine::PlayableAsset {
public:
    STORED() int shadowCount = 1;
    /// Maps the shadow's number (0 to 1 over the shadows) to its moment in the clip.
    STORED() Engine::AnimationCurve intervalEase = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    STORED() float shadowDuration = 0.5f;
    STORED() float initialAlpha = 0.8f;
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

/// Bound to the object whose mesh the shadows copy (a scene object or one of its components).
class SCRIPT(JS) ZWMotionShadowTrack final : public Engine::TrackAsset {
public:
    Engine::Ref<Engine::PlayableBehaviour>
    CreateTrackMixer(const Engine::Ref<Engine::PlayableDirector>& d) override;
};

class SCRIPT(JS) ZWEventRecordPlayable final : public Engine::PlayableBehaviour {};

class SCRIPT(JS) ZWEventRecordAsset final : public Engine::PlayableAsset {
public:
    STORED() std::string eventType = "none";
    STORED() std::string eventParam;
    /// The empty playable: the clip only carries data.
    Engine::Ref<Engine::PlayableBehaviour>
    CreateBehaviour(const Engine::Ref<Engine::PlayableDirector>& d) override {
        return nullptr;
    }
};

class SCRIPT(JS) ZWEventRecordTrack final : public Engine::TrackAsset {};

} // namespace Yarlo::Game::Render::Timeline
