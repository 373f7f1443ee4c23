// FlyingCoinSpawner: reward coins that burst sideways and upwards from the spawner and fly on
// curved paths to a target, shrinking as they go. The coins are a pool of the template's
// instances under the spawner, reused by every burst; each has its own path and flight time,
// fixed when it is made, and one random delay is shared by a burst. The random draws come from
// the engine's shared generator (Random.InitState makes a burst repeatable).
//
//     spawner:SetTarget(wallet)    -- Lua
//     spawner:Play()               -- once the delay has run, every coin takes off
//
// Disabling the spawner in flight kills the flights and hides the coins; a coin destroyed in
// flight counts as landed. Coins made before a target was set get their path at burst time.
// Main thread only; it and its coins live with its object.
#pragma once
#include "engine/assets/template.h"
#include "engine/scene/component.h"
#include "engine/scene/sequence.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"

#include <utility>
#include <vector>

class SCRIPT() FlyingCoinSpawner final : public Engine::Component {
public:
    /// A float drawn evenly between two bounds, given in either order.
    struct SCRIPT() RandomFloat {
        float MaxValue = 0;
        float MinValue = 0;
        RandomFloat() = default;
        RandomFloat(float maxValue, float minValue)
            : MaxValue(maxValue)
            , MinValue(minValue) {}
        float GetValue() const;
    };
    /// One coin's flight.
    struct SCRIPT() PathDescriber {
        /// The burst point, a point near the target, the target.
        std::vector<Engine::Vector3> wayPoints;
        float duration = 0;
        Engine::Ease easeType = Engine::Ease::InQuad;
        float originalScale = 1;
    };

    /// Degrees above the horizontal of the burst direction.
    STORED() RandomFloat SpreadAngle { 30, 5 };
    /// World units from the spawner to the burst point.
    STORED() RandomFloat SpreadDistance { 3, 1 };
    STORED() RandomFloat FlyTime { 1, 0.6f };
    STORED() RandomFloat Delay { 0.3f, 0 };
    STORED() Engine::Ease EaseType = Engine::Ease::InQuad;
    STORED() Engine::Ref<Engine::Template> prefab;
    STORED() std::int32_t Amount = 8;

    /// The pool's size (below 0 counts as 0): coins are made or the first ones destroyed.
    void SetAmount(std::int32_t m);
    /// Makes go the target; the paths of coins already made keep their old end.
    void SetTarget(Engine::Ref<Engine::SceneObject> go);
    /// A burst, when a target is set, nothing flies or waits and the spawner is active.
    void Play();
    PROPERTY Engine::Ref<Engine::Transform> Target() const noexcept { return _target; }
    /// Coins now flying.
    PROPERTY std::int32_t tweenCount() const noexcept { return tweenCount_; }
    /// The pool, in order.
    PROPERTY std::vector<Engine::Ref<Engine::SceneObject>> coins() const;
    /// A coin's flight (its path has no points when none could be made).
    PathDescriber PathOf(std::int32_t index) const;
    PROPERTY bool isPending() const noexcept { return static_cast<bool>(c); }

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    struct Coin {
        Engine::Ref<Engine::SceneObject> coin;
        PathDescriber path;
        bool flying = false;
        Engine::Ref<Engine::Tween> move, scale;
    };
    static Engine::Sequence Burst(Engine::Ref<FlyingCoinSpawner> self, float delay);
    PathDescriber MakePath(const Engine::Ref<Engine::SceneObject>& coin);
    Engine::Vector3 BurstPoint(const Engine::Ref<Engine::SceneObject>& coin);
    void RefreshPaths();
    void Fly(Coin& entry);
    void Land(Coin& entry, bool hide);

    STORED() Engine::Ref<Engine::Transform> _target;
    std::vector<Coin> list;
    std::int32_t tweenCount_ = 0;
    Engine::Ref<Engine::SequenceRun> c;
    float _originalScale = 1;
    Engine::Vector3 _lastPos;
    bool _init = false;
};
