// The frame-rate and memory read-out: its texts, its engine figure (the native heap plus what the
// device holds, which follows textures, render targets and meshes as they come and go), and no
// allocation per frame.
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/texture.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "scenes/measure/profile_statistics.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Needs a real device, though a small one of 64 x 64, because the memory figures come from what
// the device holds.
class Statistics : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0.125f);
        GraphicsOptions o;
        o.width = o.height = 64;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Statistics");
    }
    void TearDown() override {
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
        Log::SetTerminal(true);
    }
};

// Makes a text under the given parent; the panel's fields are filled with these before the first
// Refresh.
Ref<Text> Label(const Ref<Transform>& parent, const char* name) {
    return UI::CreateObject(name, parent)->sceneObject()->AddComponent<Text>();
}

TEST_F(Statistics, ThePanelShowsItsTextsAndAllocatesNothingPerFrame) {
    auto root = SceneObject::Create("Panel");
    root->AddComponent<Canvas>();
    auto stats = root->AddComponent<ProfileStatistics>();
    stats->mLuaMemory = Label(root->transform(), "Lua");
    stats->mMonoMemory = Label(root->transform(), "Mono");
    stats->mUnityMemory = Label(root->transform(), "Unity");
    stats->mFPS = Label(root->transform(), "FPS");
    // Refresh is called directly with its frame time, not through the loop. Eight times 0.125 is
    // exactly 1, so the second closes on the eighth call and the rate is 8 / 1 = 8.
    for (int i = 0; i < 8; ++i) stats->Refresh(0.125f); // one whole second
    EXPECT_EQ(stats->mFPS->text(), "8 FPS");
    EXPECT_EQ(stats->mFrameCount(), 8);
    EXPECT_EQ(stats->mMonoMemory->text(), "Mono:0M");
    EXPECT_EQ(stats->mLuaMemory->text(), "") << "no Lua environment: skipped";
    // Whole mebibytes, rounded down by the integer division.
    EXPECT_EQ(stats->mUnityMemory->text(),
              "Unity:" + std::to_string(ProfileStatistics::EngineBytes() / 1048576) + "M");
    stats->Refresh(0.125f);
    // The running count began again when the second closed, so this ninth call is the first of the
    // next one.
    EXPECT_EQ(stats->mFrames(), 1);

    // Skips only the allocation check; the expectations above have already run.
    if (!Testing::CountsAllocations()) GTEST_SKIP() << "allocations are not counted in this build";
    const long before = Testing::Allocations();
    // Together with the call above these make 101 frames, or twelve full seconds and five frames
    // over, so the count covers the frames that rewrite the texts as well as the plain ones.
    for (int i = 0; i < 100; ++i) stats->Refresh(0.125f);
    EXPECT_EQ(Testing::Allocations() - before, 0);
    EXPECT_EQ(stats->mFPS->text(), "8 FPS");
}

TEST_F(Statistics, TheDeviceFigureFollowsWhatTheDeviceHolds) {
    // The device may hold memory of its own, so everything below is measured as a difference from
    // this.
    const std::int64_t start = GraphicsDevice::allocatedBytes();
    auto texture = MakeRef<Texture2D>(64, 32, TextureFormat::RGBA32, false);
    texture->Apply(false);
    // No mip chain: 64 x 32 pixels of 4 bytes are 8192 bytes.
    EXPECT_EQ(GraphicsDevice::allocatedBytes() - start, 64 * 32 * 4);
    auto target = MakeRef<RenderTexture>(16, 16, 24);
    target->Create();
    // 4 bytes of colour and 4 of depth a pixel add 16 x 16 x 8 = 2048, which makes 10240 in all.
    EXPECT_EQ(GraphicsDevice::allocatedBytes() - start, 64 * 32 * 4 + 16 * 16 * (4 + 4));
    auto mesh = MakeRef<Mesh>();
    mesh->vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh->triangles({0, 1, 2});
    mesh->UploadMeshData(false);
    // Only growth is checked for the mesh, so the test does not depend on how its vertices are
    // laid out.
    EXPECT_GT(GraphicsDevice::allocatedBytes() - start, 64 * 32 * 4 + 16 * 16 * 8);
    // The three are let go in different ways: the texture is destroyed, the target released, and
    // the mesh only loses its last reference here. The figure must return to exactly where it
    // began.
    texture->Destroy();
    target->Release();
    mesh = nullptr;
    texture = nullptr;
    target = nullptr;
    FrameLoop::Step(); // destroyed objects go at the end of the frame
    EXPECT_EQ(GraphicsDevice::allocatedBytes(), start);
}

} // namespace
