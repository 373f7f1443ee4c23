// ParticleSystems: 100 processor particle systems of 500 live particles each, moving under
// gravity and turning, simulated and meshed as billboards, one frame an iteration; against a
// plain loop that advances the same 50 000 particles and writes the same vertices into arrays.
#include "engine/base/log.h"
#include "engine/cpu_particles/particle_system.h"
#include "engine/cpu_particles/particle_system_renderer.h"
#include "engine/graphics/graphics_device.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace Engine;

namespace {

constexpr int kSystems = 100, kParticles = 500;
constexpr float kStep = 1.0f / 60;

// The world both benchmarks start from. The constructor leaves every system filled and one frame
// old; the baseline then copies its particles out, so both sides work on the same data.
struct Systems {
    std::vector<Ref<ParticleSystem>> all;

    Systems() {
        Log::SetTerminal(false);
        Time::UseSteppedClock(kStep);
        GraphicsOptions o;
        o.width = o.height = 64;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Bench");
        for (int i = 0; i < kSystems; ++i) {
            auto fx = SceneObject::Create("Effect");
            // Inactive while it is configured, so the system first becomes active with all its
            // settings in place.
            fx->SetActive(false);
            auto ps = fx->AddComponent<ParticleSystem>();
            ps->maxParticles = kParticles;
            ps->rateOverTime = MinMaxCurve(0);
            // One burst at time 0 fills the system to maxParticles, and the zero rate adds nothing
            // later. With a lifetime of a million seconds, about 60 million steps, no particle
            // dies during a run and the count stays at 500.
            ps->bursts = {ParticleBurst(0, kParticles)};
            ps->startLifetime = MinMaxCurve(1e6f);
            ps->startSpeed = MinMaxCurve(0.5f, 2);
            ps->startRotation = MinMaxCurve(0, 360);
            ps->gravityModifier = 0.1f;
            ps->shapeType = ParticleSystemShapeType::Sphere;
            ps->rotationOverLifetimeEnabled = true;
            ps->rotationOverLifetime = MinMaxCurve(45);
            fx->SetActive(true);
            all.push_back(ps);
        }
        // Lets the bursts go off before any timing and before the baseline copies the particles.
        FrameLoop::Step();
    }
    ~Systems() {
        // The references go first, then the scene, and the device last, after the objects that use
        // it.
        all.clear();
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
    }
};

void ParticleSystems(benchmark::State& state) {
    Systems world;
    for (auto _ : state) {
        FrameLoop::Step(); // every system steps and meshes; no camera draws
        benchmark::DoNotOptimize(world.all.back()->particleCount());
    }
}

void ParticleSystems_Baseline(benchmark::State& state) {
    Systems world; // the same particles, copied out once
    std::vector<CpuParticle> particles;
    for (auto& s : world.all)
        particles.insert(particles.end(), s->particles(), s->particles() + s->particleCount());
    // Every array is sized from the particles really copied: 50,000 of them need 200,000 vertices
    // and 300,000 indices.
    const std::size_t n = particles.size();
    std::vector<Vector3> positions(n * 4), velocities(n * 4);
    std::vector<Color> colors(n * 4);
    std::vector<Vector2> uv(n * 4), corners(n * 4), modes(n * 4);
    std::vector<int> indices(n * 6);
    // Both steps are worked out ahead of the loop: gravity changes the velocity by about 0.01635 a
    // frame, and the rotation grows by 0.75 degrees.
    const Vector3 pull{0, -9.81f * 0.1f * kStep, 0};
    const float turn = 45 * kStep, toRadians = 3.14159265f / 180;
    const Vector2 quad[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    // Two triangles that share the edge between corners 1 and 2 and wind the same way.
    const int order[6] = {0, 2, 1, 1, 2, 3};
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            CpuParticle& p = particles[i];
            p.age += kStep;
            p.velocity = p.velocity + pull;
            // Uses the velocity already changed by this step's gravity, so the order of these
            // lines affects the path.
            p.position = p.position + p.velocity * kStep;
            p.rotation += turn;
            const float c = std::cos(p.rotation * toRadians), s = std::sin(p.rotation * toRadians);
            for (int k = 0; k < 4; ++k) {
                const std::size_t v = i * 4 + static_cast<std::size_t>(k);
                const Vector2 q = quad[k];
                positions[v] = p.position;
                velocities[v] = p.velocity;
                colors[v] = p.color;
                uv[v] = {q.x < 0 ? 0.0f : 1.0f, q.y < 0 ? 0.0f : 1.0f};
                // Turns the corner, then scales it. At 90 degrees and size 2, corner (0.5, 0.5)
                // becomes (-1, 1). The centre is stored apart, the same for all four vertices.
                corners[v] = {(q.x * c - q.y * s) * p.size, (q.x * s + q.y * c) * p.size};
                modes[v] = {1, 0};
            }
            // Particle 2 starts at vertex 8, so its indices are 8, 10, 9, 9, 10, 11.
            for (int k = 0; k < 6; ++k)
                indices[i * 6 + static_cast<std::size_t>(k)] = static_cast<int>(i * 4) + order[k];
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(corners.data());
        // With the two pointers handed over above, this keeps the compiler from dropping writes to
        // those arrays as unread.
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(ParticleSystems)->Unit(benchmark::kMillisecond);
BENCHMARK(ParticleSystems_Baseline)->Unit(benchmark::kMillisecond);
