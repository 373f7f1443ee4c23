// Pushing and popping a profile a thousand times leaves memory and the number of device-holding
// objects flat: the copies a merge makes end with their entry, and each pipeline copy ends once
// the next is installed. This program counts every allocation, so it runs alone.
#include "render_fixture.h"
#include "support/allocation_counter.h"

#include "engine/graphics/gpu_resource.h"
#include "render/settings/rp_camera_setting.h"
#include "render/settings/rp_environment_setting.h"
#include "render/settings/rp_light_setting.h"
#include "render/settings/rp_pipeline_setting.h"

#include <cstdlib>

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
    auto round = [&](int n) {
        for (int i = 0; i < n; ++i) {
            std::string t = manager->ChangeProfile(fight);
            if (i % 100 == 0) FrameLoop::Step();
            manager->ResetToDefaultProfile(t);
        }
        FrameLoop::Step();
    };
    round(50); // pools, caches and the shaders settle
    long memory = Testing::LiveAllocations();
    int objects = Internal::GpuResourceCount();
    int pooled = RenderTexture::TemporaryCount();
    round(1000);
    EXPECT_EQ(Testing::LiveAllocations(), memory) << "allocations still alive";
    EXPECT_EQ(Internal::GpuResourceCount(), objects);
    EXPECT_EQ(RenderTexture::TemporaryCount(), pooled);
    EXPECT_TRUE(manager->runtimeStack.empty());
}

} // namespace RenderTest
