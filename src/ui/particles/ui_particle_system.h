// UIParticleSystem: draws the ParticleSystem on its object as part of its canvas, so the particles
// sort among the other graphics in the canvas's order, are scaled with it and are clipped by its
// masks like any graphic. It needs a canvas on its object (adding it adds one), which the scripts
// sort as they sort any canvas. The particles are laid out as quads facing the screen in the
// object's own space (one unit a canvas unit), textured with the main texture of the particle
// renderer's material and tinted with its "_TintColor".
//
// While it is on, the system's own renderer is off; while it is off (or gone), the system's own
// renderer draws again.
//
//     local ui = sparks:AddComponent(Native.UIParticleSystem)   -- sparks has a ParticleSystem
//     sparks:GetComponent(Native.Engine.Canvas).sortingOrder = 15
//
// Belongs to its object. Main thread only.
#pragma once
#include "engine/cpu_particles/particle_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

class SCRIPT() UIParticleSystem final : public Engine::MaskableGraphic {
public:
    using Requires = std::tuple<Engine::Canvas>;

    /// The particle system drawn (the one on this object).
    PROPERTY Engine::Ref<Engine::ParticleSystem> particleSystem() const;
    PROPERTY Engine::Ref<Engine::Texture> mainTexture() const override;
    /// Quads written by the last mesh build.
    PROPERTY int quadCount() const noexcept { return quads_; }

    NOSCRIPT void OnPopulateMesh(Engine::VertexHelper& vh) override;

protected:
    void OnAttached() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;

private:
    Engine::Ref<Engine::ParticleSystemRenderer> renderer_;
    int quads_ = 0;
    bool hadParticles_ = false;
};
