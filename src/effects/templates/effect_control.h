// The game's small effect helpers, for its Lua scripts:
//
//   EffectControl                 plays, stops and pauses the particle systems and animators
//                                 under it, and tells the effect's length.
//   RecordParticleAlpha           remembers each particle system's authored start alpha and puts
//                                 it back whenever it is enabled or disabled.
//   Util.ParticleSystemControll   fits a system's speed so that a particle lives a given time;
//   Util.ParticleSystemController the same for the system on a scene object.
//
//     local fx = obj:GetComponent(Native.EffectControl)
//     fx:Play()   fx:Pause()   fx:GetLength()
//     Native.Util.ParticleSystemController.SetParticleSpeed(obj, 0.5)
//
// Main thread only.
#pragma once
#include "core/time/time_task.h"
#include "engine/animation/animator.h"
#include "engine/cpu_particles/particle_system.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

#include <utility>
#include <vector>

class SCRIPT(Lua) EffectControl final : public Engine::Component {
public:
    /// Each particle system stopped and played again; each animator restarted from its default
    /// state at speed 1 (its object switched off and on).
    void Play();
    /// Particle systems stopped, animators' objects switched off.
    void Stop();
    /// Particle systems paused, animators at speed 0.
    void Pause();
    /// Seconds; 0 until the effect wakes.
    float GetLength() const noexcept { return m_length; }

    /// A pending timer task that Stop and Pause cancel; nothing here sets it.
    NOSCRIPT Engine::Ref<Util::TimeTask> m_task;

protected:
    void OnCreate() override;

private:
    void CancelTask();
    std::vector<Engine::Ref<Engine::Animator>> m_animatorList;
    std::vector<Engine::Ref<Engine::ParticleSystem>> m_ParticleSystemList;
    float m_length = 0;
    bool m_filled = false;
};

class SCRIPT(Stored) RecordParticleAlpha final : public Engine::Component {
public:
    /// The authored start alpha of a particle system under it; -1 when it is not one of them.
    float CachedAlpha(const Engine::Ref<Engine::ParticleSystem>& ps) const;
    /// The systems under it (active ones when it woke) and their authored alphas.
    NOSCRIPT const std::vector<std::pair<Engine::Ref<Engine::ParticleSystem>, float>>&
    CacheAlphaDic() const noexcept {
        return cacheAlphaDic_;
    }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Restore();
    std::vector<Engine::Ref<Engine::ParticleSystem>> m_ParticleSystems;
    std::vector<std::pair<Engine::Ref<Engine::ParticleSystem>, float>> cacheAlphaDic_;
};

namespace Util {

class SCRIPT(Stored) ParticleSystemControll {
public:
    /// With a constant start lifetime, simulation speed = lifetime / time, so that a particle
    /// lives time seconds; any other lifetime, or a time of 0 or less, changes nothing.
    static void SetParticleSpeed(Engine::Ref<Engine::ParticleSystem> par, float time);
};

class SCRIPT(Lua) ParticleSystemController {
public:
    /// As ParticleSystemControll for the system on obj; without one, an error line.
    static void SetParticleSpeed(Engine::Ref<Engine::SceneObject> obj, float time);
};

} // namespace Util
