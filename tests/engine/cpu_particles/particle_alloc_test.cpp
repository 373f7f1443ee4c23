// A playing particle system allocates nothing: from a few frames after Play up to 500 live
// particles with every value over life, born and dying every frame, simulated, meshed and drawn
// by a camera in each draw mode (the mesh is refilled and sent to the device every frame).
#include "engine/base/log.h"
#include "engine/cpu_particles/particle_system.h"
#include "engine/cpu_particles/particle_system_renderer.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/render_texture.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;

TEST(CpuParticleCost, APlayingSystemAllocatesNothing) {
    Log::SetTerminal(false);
    Time::UseSteppedClock(1.0f / 60);
    Time::Reset();
    GraphicsOptions o;
    o.width = o.height = 32;
    GraphicsDevice::Open(o);
    SceneManager::CreateScene("Cost");
    auto quad = MakeRef<Mesh>();
    quad->vertices({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}});
    quad->triangles({0, 2, 1});
    auto cam = SceneObject::Create("Camera")->AddComponent<Camera>();
    cam->transform()->position({0, 0, -10});
    cam->targetTexture(MakeRef<RenderTexture>(32, 32, 24));
    for (auto mode : {ParticleSystemRenderMode::Billboard, ParticleSystemRenderMode::Stretch,
                      ParticleSystemRenderMode::HorizontalBillboard, ParticleSystemRenderMode::Mesh}) {
        auto obj = SceneObject::Create("Effect");
        obj->SetActive(false);
        auto ps = obj->AddComponent<ParticleSystem>();
        ps->maxParticles = 600;
        ps->rateOverTime = MinMaxCurve(500);
        ps->startLifetime = MinMaxCurve(0.8f, 1.2f);
        ps->startSpeed = MinMaxCurve(1, 3);
        ps->simulationSpace = ParticleSystemSimulationSpace::World;
        ps->gravityModifier = 0.5f;
        ps->bursts = {ParticleBurst(0.1f, 5, 10, 0, 0.2f)};
        ps->velocityOverLifetimeEnabled = ps->colorOverLifetimeEnabled = true;
        ps->sizeOverLifetimeEnabled = ps->rotationOverLifetimeEnabled = true;
        ps->sizeOverLifetime = MinMaxCurve::Linear(1, 0);
        ps->textureSheetAnimationEnabled = true;
        ps->tilesX = ps->tilesY = 4;
        auto r = obj->GetComponent<ParticleSystemRenderer>();
        r->renderMode = mode;
        r->mesh = quad;
        obj->SetActive(true);
        // A few frames in, while the count still climbs towards the most that the pool holds.
        for (int i = 0; i < 5; ++i) FrameLoop::Step();
        const long before = Testing::Allocations();
        for (int i = 0; i < 120; ++i) FrameLoop::Step();
        if (Testing::CountsAllocations())
            EXPECT_EQ(Testing::Allocations() - before, 0) << static_cast<int>(mode);
        EXPECT_GT(ps->particleCount(), 400);
        SceneObject::DestroyImmediate(obj);
    }
    FrameLoop::Shutdown();
    GraphicsDevice::Close();
    Log::SetTerminal(true);
}

} // namespace
