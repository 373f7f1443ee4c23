// ParticleSystem: a scene component that simulates its particles on the processor and hands
// them, meshed once a frame, to the ParticleSystemRenderer on the same object (one draw a
// system, one material shared by every system that names it).
//
// Everything is a stored setting, so effects are authored in templates. A system plays on its
// own clock: simulationSpeed scales every step (playback and simulation speed are one value).
// Each start of playback seeds the system's own random sequence, from randomSeed, or with
// useAutoRandomSeed from one draw of the shared generator (Random), so seeding that generator
// makes a whole effect repeat. Particles live in a pool of maxParticles made when playback starts;
// a playing system allocates nothing.
//
//     auto ps = SceneObject::Create("Sparks")->AddComponent<ParticleSystem>();
//     ps->startColor = MinMaxGradient(Color::red());
//     ps->bursts = {ParticleBurst(0, 30)};
//     ps->Play();          // also the children's systems
//     ps->Pause();  ps->Restart();  ps->particleCount();
// From Lua: local ps = obj:GetComponent(Native.Engine.ParticleSystem); ps:Stop(); ps.mainStartColor
#pragma once
#include "engine/cpu_particles/particle_system_renderer.h"
#include "engine/cpu_particles/particle_values.h"
#include "engine/math/matrix.h"
#include "engine/math/random.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

#include <vector>

namespace Engine {

enum class SCRIPT() ParticleSystemSimulationSpace { Local = 0, World = 1 };
/// Where particles are born; the cone opens along the object's z, the circle and the edge lie in
/// its x-y plane.
enum class SCRIPT() ParticleSystemShapeType { Cone = 0, Sphere = 1, Box = 2, Circle = 3, Edge = 4 };

/// One particle, in the system's simulation space.
struct CpuParticle {
    Vector3 position, velocity;
    Color color;
    float size = 1, rotation = 0, angularVelocity = 0;
    float lifetime = 1, age = 0;
    float random = 0; ///< picks between the two curves or colours of the over-life values
};

class SCRIPT() ParticleSystem final : public Component {
public:
    using Requires = std::tuple<ParticleSystemRenderer>;

    // ---- the cycle and what every particle starts with ----
    STORED() float duration = 5;
    STORED() bool looping = true;
    STORED() bool playOnAwake = true;
    /// Seconds before the first cycle starts, drawn when playback starts.
    STORED() MinMaxCurve startDelay { 0 };
    /// The curves of the start values run over the cycle (0 to 1 of duration).
    STORED() MinMaxCurve startLifetime { 5 };
    STORED() MinMaxCurve startSpeed { 5 };
    STORED() MinMaxCurve startSize { 1 };
    /// Degrees, about the axis that faces the camera.
    STORED() MinMaxCurve startRotation { 0 };
    STORED() MinMaxGradient startColor;
    /// Times the downward pull of 9.81 units a second squared.
    STORED() float gravityModifier = 0;
    STORED() ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    /// Scales every step of the system's clock: playback and simulation alike.
    STORED() float simulationSpeed = 1;
    /// The most particles alive at once; read when playback starts.
    STORED() int maxParticles = 1000;
    STORED() bool useAutoRandomSeed = true;
    STORED() int randomSeed = 0;

    // ---- emission ----
    STORED() bool emissionEnabled = true;
    /// Particles a second, a curve over the cycle.
    STORED() MinMaxCurve rateOverTime { 10 };
    /// Particles a unit that the object moves.
    STORED() MinMaxCurve rateOverDistance { 0 };
    STORED() std::vector<ParticleBurst> bursts;

    // ---- shape ----
    STORED() bool shapeEnabled = true;
    STORED() ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    /// Degrees between the cone's axis and its side.
    STORED() float angle = 25;
    /// Of the cone's base, the sphere and the circle; half the edge's length.
    STORED() float radius = 1;
    STORED() Vector3 boxSize { 1, 1, 1 };

    // ---- over each particle's life (curves run 0 to 1 over the life) ----
    STORED() bool velocityOverLifetimeEnabled = false;
    STORED() MinMaxCurve velocityX { 0 };
    STORED() MinMaxCurve velocityY { 0 };
    STORED() MinMaxCurve velocityZ { 0 };
    STORED() bool colorOverLifetimeEnabled = false;
    /// Multiplies the start colour.
    STORED() MinMaxGradient colorOverLifetime;
    STORED() bool sizeOverLifetimeEnabled = false;
    /// Multiplies the start size.
    STORED() MinMaxCurve sizeOverLifetime { 1 };
    STORED() bool rotationOverLifetimeEnabled = false;
    /// Degrees a second.
    STORED() MinMaxCurve rotationOverLifetime { 0 };

    // ---- flip-book: the main texture cut into tilesX x tilesY frames, read left to right, top row first
    // ----
    STORED() bool textureSheetAnimationEnabled = false;
    STORED() int tilesX = 1;
    STORED() int tilesY = 1;
    /// The frame as a share (0 to 1) of all frames, over the life.
    STORED() MinMaxCurve frameOverTime = MinMaxCurve::Linear(0, 1);
    /// How often the frames run through in one life.
    STORED() int sheetCycles = 1;

    // ---- playback; each of these also acts on the systems of the children unless told not to ----
    void Play(bool withChildren = true);
    /// Ends emission; the particles alive live out their lives.
    void Stop(bool withChildren = true);
    /// Freezes the clock and every particle.
    void Pause(bool withChildren = true);
    /// Removes every particle at once.
    void Clear(bool withChildren = true);
    /// Clears and plays from the start, seeding again; what the first moment emits (bursts at
    /// time 0) shows in this very frame. The object is not switched off and on: no component
    /// hears an enable or disable.
    void Restart(bool withChildren = true);
    /// Emits count particles now, playing or not.
    void Emit(int count);
    /// Runs the clock forward by seconds (scaled by simulationSpeed), as frames would.
    void Simulate(float seconds, bool withChildren = true);

    /// Playing: emitting, or started and still with particles; false after Stop and while paused.
    PROPERTY bool isPlaying() const noexcept { return playing_ && !paused_; }
    PROPERTY bool isPaused() const noexcept { return paused_; }
    /// Neither playing nor paused, and no particle left.
    PROPERTY bool isStopped() const noexcept { return !playing_ && !paused_ && count_ == 0; }
    PROPERTY bool isEmitting() const noexcept { return playing_ && emitting_ && !paused_; }
    PROPERTY int particleCount() const noexcept { return count_; }
    /// Seconds into the current cycle.
    PROPERTY float time() const noexcept { return time_; }
    /// The main colour of the start colour (see MinMaxGradient::color); setting it makes the
    /// start colour that one colour.
    PROPERTY Color mainStartColor() const noexcept { return startColor.color; }
    PROPERTY void mainStartColor(Color c) noexcept { startColor = MinMaxGradient(c); }
    /// The number that stays this object's for the life of the process.
    int GetInstanceID() const noexcept { return static_cast<int>(InstanceId()); }

    // For the renderer and the benchmark.
    NOSCRIPT const CpuParticle* particles() const noexcept { return pool_.data(); }
    /// The size of the pool: the most particles that can live until playback starts again.
    NOSCRIPT int capacity() const noexcept { return static_cast<int>(pool_.size()); }
    /// From simulation space to the object's own space (identity in Local space).
    NOSCRIPT Matrix4x4 SimulationToLocal() const;
    /// One step of the system alone (no children), as a frame does.
    NOSCRIPT void Step(float deltaTime);
    /// The colour, size, rotation and flip-book frame of a particle now.
    NOSCRIPT Color ColorOf(const CpuParticle& p) const;
    NOSCRIPT float SizeOf(const CpuParticle& p) const;
    NOSCRIPT int FrameOf(const CpuParticle& p) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    template <class F>
    void ForSelfAndChildren(bool withChildren, F&& f);
    void StartPlayback();
    void Advance(float dt);
    void EmitBursts(float upTo);
    void Spawn(int count);
    void Born(CpuParticle& p);
    void Age(float dt);
    Vector3 WorldPosition() const;

    std::vector<CpuParticle> pool_;
    std::vector<int> burstCycles_;
    RandomStream random_{0};
    int count_ = 0, budget_ = 0;
    bool playing_ = false, paused_ = false, emitting_ = false, started_ = false;
    float time_ = 0, delay_ = 0, rateCarry_ = 0, distanceCarry_ = 0;
    Vector3 lastPosition_;
};

} // namespace Engine
