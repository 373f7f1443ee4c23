// ZWUnityEffectController: the component at the root of one of the hub's effect templates
// (particle systems, an animator, renderers and canvases, often shown inside the UI). The hub's
// JavaScript plays it once, hears its end after the effect's length, changes its speed, moves the
// whole effect to a sorting layer and a base order while keeping the authored differences (each
// authored order modulo 200 is added to the base), tints its particles and clips it to a UI
// rectangle or a circle.
//
// It gathers its parts once, when it wakes: parts added later are not seen. Every particle system
// gets a UIParticleSystem (and with it a canvas), so it is drawn inside the UI in its canvas's
// order; a system under a camera inside the effect keeps its own renderer.
//
//     const fx = E.Template ... Instantiate(...).GetComponent(Native.Yarlo.ZWUnityEffectController);
//     fx.SetSortingOrder(300, "FULL-UI");            // authored 205 -> 305, -250 -> 250
//     fx.Play("Open", c => console.log("done"), 0, 2);
//     fx.SetClip2(viewport.transform, 80);            // the rectangle, and a circle of 80 units
//
// The end timer is a linear tween on scaled game time; the finish callback stays registered, so
// enabling the effect again starts the timer again and may call it again. Main thread only.
#pragma once
#include "engine/animation/animator.h"
#include "engine/base/callback.h"
#include "engine/cpu_particles/particle_system.h"
#include "engine/graphics/material.h"
#include "engine/graphics/renderer.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "ui/particles/ui_particle_system.h"

#include <string>
#include <vector>

namespace Yarlo {

class SCRIPT(JS) ZWUnityEffectController final : public Engine::Component {
public:
    using FinishAction = Engine::Callback<void(Engine::Ref<ZWUnityEffectController>)>;

    /// The base sorting order; setting it is SetSortingOrder(value, sortingLayer).
    STORED("_sortingOrder") PROPERTY int sortingOrder() const noexcept { return _sortingOrder; }
    PROPERTY void sortingOrder(int value) { SetSortingOrder(value, _sortingLayer); }
    /// Set in a template, it is applied when the controller wakes.
    STORED("_sortingLayer") PROPERTY std::string sortingLayer() const { return _sortingLayer; }
    PROPERTY void sortingLayer(std::string value) { SetSortingOrder(_sortingOrder, std::move(value)); }
    /// Which parts count for the length: "Anim", "Particle", anything else both.
    STORED("_timeEndType") PROPERTY std::string timeEndType() const { return _timeEndType; }
    PROPERTY void timeEndType(std::string value) { SetTimeEndType(std::move(value)); }
    /// Seconds taken off the computed length.
    STORED("_earlyBreakTime") PROPERTY float earlyBreakTime() const noexcept { return _earlyBreakTime; }
    PROPERTY void earlyBreakTime(float value) noexcept { _earlyBreakTime = value; }
    PROPERTY float playSpeed() const noexcept { return _playSpeed; }
    PROPERTY void playSpeed(float value) { SetSpeed(value); }
    PROPERTY bool isPlaying() { return judgeIsPlaying(); }

    /// Called with the controller when the end timer runs out (and by Stop while playing).
    Engine::Event<Engine::Ref<ZWUnityEffectController>> OnFinishPlayEvent;

    /// Every parts' sorting layer becomes sortingLayerName, its order sortingOrder plus its
    /// authored remainder.
    void SetSortingOrder(int sortingOrder, std::string sortingLayerName = "FULL-UI");
    /// Stores it and starts the end timer again.
    void SetTimeEndType(std::string timeEndType);
    /// The animator's and the active particle systems' speed; the end timer is not restarted.
    void SetSpeed(float newSpeed);
    /// Nothing while the effect is not active. Plays the animator's state animName (when given)
    /// from its start and shows its first pose at once, plays every particle system at speed and
    /// starts the end timer; it waits at least waitCallbackTime seconds. finishPlayEvent replaces
    /// the finish callback (none clears it).
    void Play(std::string animName = "", FinishAction finishPlayEvent = {}, float waitCallbackTime = 0,
              float speed = 1);
    void PlayParticle();
    /// While playing, the finish callback is called and cleared; then finishStopCb is called.
    /// Particles, animator and end timer keep running.
    void Stop(FinishAction finishStopCb);
    /// An active particle system is playing (unless only the animation counts), or else the
    /// animator is.
    bool judgeIsPlaying();
    /// Layer 0's current state has not reached its end (normalised time below 1).
    bool JudgeIfAnimatorIsPlaying();
    /// Advances the animator by targetTime, or when that is 0 by a random part of its current
    /// clip, so looping effects run out of step with each other. OutOfRangeError when the
    /// animator has no current clip.
    void RandomPlayAnimator(float targetTime = 0);
    void SetParticleColor(Engine::Color color);
    /// Clips the effect's renderers to the world rectangle of clipRegionTransform (a rectangle
    /// node), and with circleClipR above 0 also to a circle of that radius about the controller.
    /// The sprite shader comes from the scripts' "ResourceLoadAsync"; an answer that comes after
    /// the controller or the region has gone does nothing.
    void SetClip2(Engine::Ref<Engine::Transform> clipRegionTransform, float circleClipR = 0,
                  bool needReloadShader = true);
    /// Applies the last clip again every frame (a moving region keeps clipping).
    void SetNeedUpdateClip(bool needUpdateClip) noexcept { _needUpdateTransformClip = needUpdateClip; }
    /// Destroys the objects of every controller under t (active ones).
    static void Clean(Engine::Ref<Engine::Transform> t);

    /// The seconds that the end timer counts for the state name (before earlyBreakTime).
    float GetCurEffectLength(const std::string& name);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnUpdate() override;

private:
    void Gather();
    void ApplySpeed(float speed);
    void RestartTimer();
    void KillTimer();
    void ApplyClip(const Engine::Ref<Engine::Object>& loaded, const Engine::Ref<Engine::Transform>& region,
                   float circleClipR, bool needReloadShader);
    static bool OwnObjectActive(const Engine::Ref<Engine::ParticleSystem>& ps);

    std::vector<Engine::Ref<Engine::Canvas>> _otherCanvas;
    std::vector<int> _oC_originalOrder;
    std::vector<Engine::Ref<Engine::Renderer>> _renderers;
    std::vector<int> _renders_originalOrder;
    std::vector<Engine::Ref<UIParticleSystem>> _particles;
    std::vector<Engine::Ref<Engine::Canvas>> _particles_canvas;
    std::vector<Engine::Ref<Engine::ParticleSystem>> particleSystems;
    std::vector<int> _particleSys_originalOrder;
    std::vector<Engine::Ref<Engine::Material>> _materials;
    Engine::Ref<Engine::Transform> _lastClipTrans;
    bool _needUpdateTransformClip = false;
    Engine::Ref<Engine::Animator> _animator;
    std::string _curPlayedAnimName;
    Engine::Ref<Engine::Tween> _curTween;
    float _waitCallbackTime = 0;
    bool _needCircleClip = false;
    int _sortingOrder = 0;
    std::string _sortingLayer;
    std::string _timeEndType;
    float _earlyBreakTime = 0;
    float _playSpeed = 1;
    Engine::Ref<Engine::Transform> _transform;
    bool _gathered = false;
};

} // namespace Yarlo
