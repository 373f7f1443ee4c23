// The game's small effect helpers, for its Lua scripts:
//
//   EffectControl                 plays, stops and pauses the particle systems and animators
//                                 under it, and tells the effect's length.
// RecordParticleAlpha and Util.ParticleSystemController(l), which fit a system's speed to a
// wanted lifetime, live with the UI's particle components (ui/particles/ui_particle_alpha.h).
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
#include "ui/particles/ui_particle_alpha.h"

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
