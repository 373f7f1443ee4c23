// A map scene with its stick, figure, follower, relays and shake, entered and left 100 times,
// leaves memory flat.
#include "controls_fixture.h"
#include "engine/physics/collider2d.h"
#include "hub/controls/zw_camera_fllow.h"
#include "hub/controls/zw_joystick_player_controller.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

namespace ControlsTest {

class MapMemory : public Controls {};

TEST_F(MapMemory, EnteringAndLeavingAMapSceneLeavesMemoryFlat) {
    if (!::Testing::CountsAllocations()) GTEST_SKIP();
    // One full visit: build the scene, use it and close it. The objects made after SetActiveScene
    // belong to the map's scene and go with it.
    auto visit = [&] {
        auto map = SceneManager::CreateScene("Map");
        SceneManager::SetActiveScene(map);
        auto stick = Joystick<ZWVariableJoystick>();
        auto root = SceneObject::Create("MapRoot");
        auto rect = SceneObject::Create("followRect");
        rect->transform()->SetParent(root->transform(), false);
        rect->AddComponent<RectTransform>()->sizeDelta({20, 40});
        auto layer = SceneObject::Create("Figures");
        layer->transform()->SetParent(root->transform(), false);
        auto hero = SceneObject::Create("Hero");
        hero->transform()->SetParent(layer->transform(), false);
        hero->AddComponent<Rigidbody2D>()->gravityScale(0);
        hero->AddComponent<CircleCollider2D>();
        auto walker = hero->AddComponent<ZWJoystickPlayerController>();
        walker->CanMove(true);
        // An empty callback still has to be released with its figure.
        walker->onTriggerEnter = [](Ref<SceneObject>) {};
        hero->AddComponent<ZWCameraFllow>();
        auto zone = SceneObject::Create("Zone");
        zone->AddComponent<BoxCollider2D>()->isTrigger(true);
        zone->AddComponent<ZWPlayerMonoCtrl>();
        SceneObject::Create("Shake")->AddComponent<ZWScreenShake>()->BeginShake(0.1f, 0.01f, 0, nullptr);
        // There is no release after this drag, so the scene closes with a touch still under way,
        // the harder case for clearing up.
        Drag(*stick, Centre(*stick), Centre(*stick) + Vector2{50, 0});
        Frames(5);
        SceneManager::CloseScene(map);
        // Destruction completes at the end of a frame, so one must run before anything is counted.
        Frames(1);
    };
    // The first visits may allocate things that are kept for good, so ten of them run before the
    // count starts.
    for (int i = 0; i < 10; ++i) visit();
    const long before = ::Testing::LiveAllocations();
    for (int i = 0; i < 100; ++i) visit();
    // The margin of 10 absorbs small variations, while a single allocation lost per visit would
    // add up to 100.
    EXPECT_LE(::Testing::LiveAllocations() - before, 10);
    EXPECT_EQ(Physics2D::bodyCount(), 0);
}

} // namespace ControlsTest
