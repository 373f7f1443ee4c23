// Pushing and popping a profile a thousand times leaves memory and the number of device-holding
// objects flat: the copies a merge makes end with their entry, and each pipeline copy ends once
// the next is installed. This program counts every allocation, so it runs alone.
#include "render_fixture.h"

#include "engine/graphics/gpu_resource.h"
#include "render/settings/rp_camera_setting.h"
#include "render/settings/rp_environment_setting.h"
#include "render/settings/rp_light_setting.h"
#include "render/settings/rp_pipeline_setting.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Blocks handed out and not yet freed. Atomic, because allocations may come from more than one
// thread.
std::atomic<long> g_live{0};
}

// Replaces the global operator for the whole program, so library allocations are counted too. A
// size of 0 asks for one byte, since malloc(0) may return null and that would look like a failure.
void* operator new(std::size_t n) {
    ++g_live;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++g_live;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
// aligned_alloc wants a size that is a multiple of the alignment, so n is rounded up: 100 bytes at
// alignment 64 give 163 / 64 * 64 = 128.
void* operator new(std::size_t n, std::align_val_t a) {
    ++g_live;
    std::size_t al = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(al, ((n ? n : 1) + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return operator new(n, a);
}
// The other forms of delete below forward here, so a block is counted off once whichever form ends
// it. Memory from aligned_alloc is released by free as well. A null was never handed out by new
// and must not lower the count.
void operator delete(void* p) noexcept {
    if (p) --g_live;
    std::free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    operator delete(p);
}

namespace RenderTest {

using namespace RPS;

TEST_F(RenderTest, PushAndPopLeaveMemoryAndDeviceObjectsFlat) {
    RenderHost::hostExists = [] { return true; };
    auto q = MakeRef<RenderPipelineQualityOverride>();
    q->castShadows = true;
    RenderHost::loadAsset = [q](std::string) -> Ref<Object> { return q; };
    auto base = MakeRef<RenderPipelineSettingProfile>();
    auto cam = base->AddSettings<RPCameraSetting>();
    cam->clearFlags.value = CameraClearFlags::SolidColor;
    cam->fieldOfView.value = 60;
    cam->nearClipPlane.value = 0.3f;
    cam->farClipPlane.value = 100;
    cam->cullingMask.value = -1;
    base->AddSettings<RPLightSetting>()->shadowType.value = LightShadows::Soft;
    base->AddSettings<RPEnvironmentSetting>();
    base->AddSettings<RPPipelineSetting>()->urpAsset.value = MakeRef<RenderPipelineAsset>();
    auto camera = MakeCamera();
    auto sun = SceneObject::Create("Sun")->AddComponent<Light>();
    Place(Quad(), Unlit(Color::white()), {0, 0, 0});
    auto manager = MakeManager(base, camera, sun);
    auto fight = MakeRef<RenderPipelineSettingProfile>();
    auto over = fight->AddSettings<RPCameraSetting>();
    over->enabled.value = true;
    over->backgroundColor.Override(Color::red());
    // Each turn pushes and pops once. A frame is drawn with the profile still pushed on turns 0,
    // 100, 200 and so on, so round(1000) draws ten such frames and round(50) one.
    auto round = [&](int n) {
        for (int i = 0; i < n; ++i) {
            std::string t = manager->ChangeProfile(fight);
            if (i % 100 == 0) FrameLoop::Step();
            manager->ResetToDefaultProfile(t);
        }
        // Drawn after the last pop, so both measurements are taken in the same state: the base
        // profile applied and a frame just finished.
        FrameLoop::Step();
    };
    round(50); // pools, caches and the shaders settle
    long memory = g_live.load();
    int objects = Internal::GpuResourceCount();
    int pooled = RenderTexture::TemporaryCount();
    round(1000);
    // The comparison is exact: a single block lost per push would show here as a difference of
    // 1000.
    EXPECT_EQ(g_live.load(), memory) << "allocations still alive";
    EXPECT_EQ(Internal::GpuResourceCount(), objects);
    EXPECT_EQ(RenderTexture::TemporaryCount(), pooled);
    EXPECT_TRUE(manager->runtimeStack.empty());
}

} // namespace RenderTest
