// GpuParticles: a 256 x 256 GPU particle system, every slot alive, simulated and drawn as
// billboards into a 512 x 512 target, one frame an iteration; against the same passes and draws
// made by hand (programs chosen once, plain device calls, none of the system's uploads).
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/raw_draw_baseline.h"
#include "engine/graphics/raw_pass_baseline.h"
#include "engine/particles/gpu_particle_system.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <benchmark/benchmark.h>

using namespace Engine;

namespace {

struct ParticleWorld {
    Ref<Camera> camera;
    Ref<GPUParticleSystem> system;

    ParticleWorld() {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 60);
        GraphicsOptions o;
        o.width = 64;
        o.height = 64;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Bench");
        auto co = SceneObject::Create("Camera");
        co->transform()->position({0, 0, -20});
        camera = co->AddComponent<Camera>();
        camera->clearFlags(CameraClearFlags::SolidColor);
        camera->targetTexture(MakeRef<RenderTexture>(512, 512, 24));
        auto fx = SceneObject::Create("Effect");
        fx->SetActive(false);
        system = fx->AddComponent<GPUParticleSystem>();
        system->useFixedDeltaTime = true;
        system->particleType = ParticleType::Billboard;
        system->emitterShape = EmitterShape::Sphere;
        system->param1 = 6;
        system->startLifetime = FloatCurveBundle(1000, 1000);
        system->startSpeed = FloatCurveBundle(0.1f, 0.5f);
        system->emissionRate = FloatCurveBundle(65536 * 60, 65536 * 60); // the whole ring in the first frame
        system->gravity = SingleFloatCurveBundle(0.5f);
        system->airResistance = SingleFloatCurveBundle(0.1f);
        system->center = {0, 0, 0};
        fx->SetActive(true);
        FrameLoop::Step();
        system->emit = false; // from now on every slot lives and moves
        FrameLoop::Step();
    }
    ~ParticleWorld() {
        system = nullptr;
        camera = nullptr;
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
    }
};

void GpuParticles(benchmark::State& state) {
    ParticleWorld world;
    for (auto _ : state) {
        FrameLoop::Step(); // the system's step, then the camera draws the holders
        benchmark::DoNotOptimize(Graphics::drawCalls());
        GraphicsDevice::TakeErrors();
        GraphicsDevice::Finish(); // as the baseline does
    }
}

void GpuParticles_Baseline(benchmark::State& state) {
    ParticleWorld world;
    world.camera->enabled(false);
    auto& b = *world.system->particleData;
    RawPassBaseline passes;
    passes.Pass(nullptr, b.newParticleBuffer(), Ref<Material>(&b.SpawnPass()));
    passes.Pass(b.metaBuffer_1(), b.metaBuffer_2(), Ref<Material>(&b.MetaPass()));
    passes.Copy(b.metaBuffer_2(), b.metaBuffer_1());
    passes.Pass(b.velocityBuffer_1(), b.velocityBuffer_2(), Ref<Material>(&b.VelocityPass()));
    passes.Copy(b.velocityBuffer_2(), b.velocityBuffer_1());
    passes.Pass(b.positionBuffer_1(), b.positionBuffer_2(), Ref<Material>(&b.PositionPass()));
    passes.Copy(b.positionBuffer_2(), b.positionBuffer_1());
    std::vector<Ref<MeshRenderer>> holders;
    for (auto& h : world.system->particleMeshes) holders.push_back(h->GetComponent<MeshRenderer>());
    RawDrawBaseline draws(*world.camera, holders);
    passes.Run();
    draws.Draw();
    for (auto _ : state) {
        passes.Run();
        draws.Draw(); // waits for the device
    }
}

} // namespace

BENCHMARK(GpuParticles)->Unit(benchmark::kMillisecond);
BENCHMARK(GpuParticles_Baseline)->Unit(benchmark::kMillisecond);
