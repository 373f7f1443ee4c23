// Rays in a steady scene allocate nothing but their results: the helper's names and the pointer
// events' raycaster. Between casts a moved collider is still seen where it went.
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_raycaster.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "render/settings/render_pipeline_setting_manager.h"
#include "scenes/minigame/minigame_parts.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

using namespace Engine;

// Both casts run once before the first count is read, so whatever they set up on first use falls
// outside the measured loop. The loop then repeats the same two calls on a scene in which nothing
// moves.
TEST(RaysAlloc, SteadyCastsAllocateOnlyTheirResultsAndSeeMovesAtOnce) {
    Log::SetTerminal(false);
    Time::UseSteppedClock(0.02f);
    SceneManager::CreateScene("Rays");
    auto camObject = SceneObject::Create("Camera");
    camObject->transform()->position({0, 0, -10});
    auto cam = camObject->AddComponent<Camera>();
    auto raycaster = camObject->AddComponent<PhysicsRaycaster>();
    auto managerObject = SceneObject::Create("RPSettingManager");
    // The object stays inactive until the profile and the camera are filled in, so the manager has
    // both by the time it is activated.
    managerObject->SetActive(false);
    auto manager = managerObject->AddComponent<RPS::RenderPipelineSettingManager>();
    manager->sharedProfile = MakeRef<RPS::RenderPipelineSettingProfile>();
    manager->_managedCamera = cam;
    managerObject->SetActive(true);
    std::vector<Ref<SceneObject>> boxes;
    for (int i = 0; i < 8; ++i) {
        auto o = SceneObject::Create("Box" + std::to_string(i));
        // The boxes stand at z = 0, 2, 4 and so on up to 14, in line with the camera at z = -10.
        // One ray through the centre of the view therefore meets all eight, Box0 first.
        o->transform()->position({0, 0, i * 2.0f});
        o->AddComponent<BoxCollider>();
        boxes.push_back(o);
    }
    auto helper = SceneObject::Create("Helper")->AddComponent<RayCastHelper>();
    FrameLoop::Step();
    const Vector3 centre = cam->WorldToScreenPoint({0, 0, 0});
    auto data = MakeRef<PointerEventData>();
    data->position = {centre.x, centre.y};
    std::vector<RaycastResult> results;
    // Room for 64 is more than the eight hits need, and clear() keeps a vector's capacity, so the
    // list itself never grows inside the counted loop.
    results.reserve(64);
    raycaster->Raycast(*data, results);
    ASSERT_EQ(results.size(), 8u);
    EXPECT_EQ(results.front().gameObject->name(), "Box0") << "nearest first";
    helper->GetRayCastAll(centre.x, centre.y, 0);

    const long before = Testing::Allocations();
    std::size_t names = 0;
    for (int i = 0; i < 100; ++i) {
        names += helper->GetRayCastAll(centre.x, centre.y, 0).size();
        results.clear();
        raycaster->Raycast(*data, results);
    }
    // The count is read before the checks, so nothing they allocate is added to it.
    const long used = Testing::Allocations() - before;
    // The raycaster reports all eight boxes but the helper names five a call, so 100 calls give
    // 500 names.
    EXPECT_EQ(names, 500u) << "five of the eight";
    // The bound is exact: 100 rounds may make 100 allocations, which leaves none for the raycaster
    // or for single names.
    if (Testing::CountsAllocations()) EXPECT_EQ(used, 100) << "one list of names a call";

    // A box moved away between two casts of one frame is not met by the second.
    EXPECT_EQ(helper->GetRayCastObj(centre.x, centre.y, 0), "Box0");
    // No frame is stepped between the move and the next cast, so the cast itself has to pick up
    // the new position. At x = 50 Box0 is off the ray and Box1, at z = 2, becomes the nearest.
    boxes[0]->transform()->position({50, 0, 0});
    EXPECT_EQ(helper->GetRayCastObj(centre.x, centre.y, 0), "Box1");
    boxes[0]->transform()->position({0, 0, 0});
    EXPECT_EQ(helper->GetRayCastObj(centre.x, centre.y, 0), "Box0");
    FrameLoop::Shutdown();
    Log::SetTerminal(true);
}
