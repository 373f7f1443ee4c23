// What a GPU particle system costs the processor: a simulated frame allocates nothing, makes the
// same device calls at 256 x 256 as at 16 x 16 and reads nothing back, drawing issues as many
// draws at both sizes (it adds one a holder), and 100 enables
// and disables leave memory and the count of device objects where they were.
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/gpu_resource.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/particles/gpu_particle_system.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;
using PS = GPUParticleSystem;

class ParticleSystemCost : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(1.0f / 60);
        Time::Reset();
        GraphicsOptions o;
        o.width = 64;
        o.height = 64;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Cost");
    }
    void TearDown() override {
        FrameLoop::Shutdown();
        EXPECT_EQ(GraphicsDevice::TakeErrors(), std::vector<std::string>{});
        GraphicsDevice::Close();
        Log::SetTerminal(true);
    }
    static Ref<PS> Make(int side) {
        auto o = SceneObject::Create("Effect");
        o->SetActive(false);
        auto ps = o->AddComponent<PS>();
        ps->bufferWidth = ps->bufferHeight = side;
        ps->useFixedDeltaTime = true;
        ps->particleType = ParticleType::Billboard;
        ps->sizeOverLifetime.mode = CurveMode::Curve;
        ps->rotationOverLifetime.mode = CurveMode::Smooth;
        ps->useCircularForce = true;
        ps->AddAttractor();
        ps->collisionType = CollisionType::Planes;
        ps->planes[0] = SceneObject::Create("Floor")->transform();
        ps->AddBurst(10, 20, 0.5f, 1, false);
        o->SetActive(true);
        return ps;
    }
};

TEST_F(ParticleSystemCost, AFrameCostsTheSameAtEverySizeAndAllocatesNothing) {
    auto cam = SceneObject::Create("Camera")->AddComponent<Camera>();
    cam->transform()->position({0, 0, -20});
    cam->targetTexture(MakeRef<RenderTexture>(64, 64, 24));
    std::vector<int> draws;
    for (int side : {16, 256}) {
        auto ps = Make(side);
        for (int i = 0; i < 5; ++i) FrameLoop::Step();
        const long before = Testing::Allocations();
        for (int i = 0; i < 20; ++i) FrameLoop::Step(); // a burst and a new cycle among them
        if (Testing::CountsAllocations()) EXPECT_EQ(Testing::Allocations() - before, 0) << side;
        draws.push_back(Graphics::drawCalls() - static_cast<int>(ps->particleMeshes.size()));
        SceneObject::DestroyImmediate(ps->sceneObject());
    }
    EXPECT_EQ(draws[0], draws[1]) << "draws beside the holders' own";
}

TEST_F(ParticleSystemCost, ASimulatedFrameMakesTheSameDeviceCallsAtEverySizeAndReadsNothingBack) {
    // Calls a frame, from the same clock time on, once the system's textures and shaders exist;
    // the first round only makes the shaders.
    std::vector<std::vector<std::uint64_t>> calls;
    for (int round = 0; round < 2; ++round)
        for (int side : {16, 256}) {
            Time::Reset();
            auto ps = Make(side);
            for (int i = 0; i < 30; ++i) FrameLoop::Step();
            std::vector<std::uint64_t> frames;
            for (int i = 0; i < 40; ++i) { // no camera: simulation only
                const Internal::GlCallCounts before = Internal::GlCalls();
                FrameLoop::Step();
                const Internal::GlCallCounts after = Internal::GlCalls();
                EXPECT_EQ(after.readBacks, before.readBacks) << side;
                frames.push_back(after.calls - before.calls);
            }
            if (round == 1) calls.push_back(frames);
            SceneObject::DestroyImmediate(ps->sceneObject());
            FrameLoop::Step();
        }
    EXPECT_GT(calls[0][0], 0u);
    EXPECT_EQ(calls[0], calls[1]);
}

TEST_F(ParticleSystemCost, EnablesAndDisablesLeaveNothingBehind) {
    auto ps = Make(64);
    ps->turbulenceType = TurbulenceType::VectorField;
    std::string fga = "2,2,2,-1,-1,-1,1,1,1,";
    for (int i = 0; i < 8; ++i) fga += "1,0,0,";
    ps->fgaFile = MakeRef<TextAsset>(fga);
    auto cycle = [&] {
        ps->enabled(false);
        ps->enabled(true);
        FrameLoop::Step();
    };
    for (int i = 0; i < 60; ++i) cycle();
    const long live = Testing::LiveAllocations();
    const int objects = Internal::GpuResourceCount();
    // What the earlier test left in the device's pools may still go during these; nothing may come.
    for (int i = 0; i < 100; ++i) cycle();
    EXPECT_LE(Internal::GpuResourceCount(), objects);
    if (Testing::CountsAllocations()) EXPECT_LE(Testing::LiveAllocations() - live, 0);
}

} // namespace
