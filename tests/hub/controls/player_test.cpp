// The 2D figure: eight sectors, stick walks, tap walks that end on their target, contact relays,
// and a joystick or camera that is missing.
#include "controls_fixture.h"
#include "engine/physics/collider2d.h"
#include "hub/controls/zw_joystick_player_controller.h"

#include <gtest/gtest.h>

namespace ControlsTest {

using PD = ZWJoystickPlayerController::PlayerDirection;

class Figure : public Controls {
protected:
    Ref<ZWJoystickPlayerController> Hero(Vector3 at = {10000, 10000, -10}) {
        auto o = SceneObject::Create("Hero");
        o->transform()->position(at);
        auto rb = o->AddComponent<Rigidbody2D>();
        rb->gravityScale(0);
        rb->freezeRotation(true);
        o->AddComponent<CircleCollider2D>()->radius(0.2f);
        auto hero = o->AddComponent<ZWJoystickPlayerController>();
        hero->CanMove(true);
        return hero;
    }
    /// The screen point of a world point, for taps.
    Vector3 ScreenOf(Vector3 world) const {
        Vector3 s = hubCamera->WorldToScreenPoint(world);
        return {s.x, s.y, 0};
    }
};

TEST_F(Figure, DirectionsFollowTheEightSectors) {
    struct Case {
        float deg;
        PD expected;
    } cases[] = {{90, PD::Up},        {30, PD::UpRight},       {22.5f, PD::Right}, {22.6f, PD::UpRight},
                 {337.6f, PD::Right}, {337.5f, PD::DownRight}, {180, PD::Left},    {135, PD::UpLeft},
                 {225, PD::DownLeft}, {270, PD::Down},         {0, PD::Right},     {359.9f, PD::Right}};
    for (auto c : cases) EXPECT_EQ(ZWJoystickPlayerController::DirectionOfAngle(c.deg), c.expected) << c.deg;
    EXPECT_EQ(ZWJoystickPlayerController::GetDirection({0, 0, 0}), PD::None);
    EXPECT_EQ(ZWJoystickPlayerController::GetDirection({-1, -1, 0}), PD::DownLeft);
    EXPECT_EQ(ZWJoystickPlayerController::GetDirection({0, 1, 0}), PD::Up);
}

TEST_F(Figure, TheStickWalksTheFigureAtItsSpeedInItsDirection) {
    auto stick = Joystick<ZWVariableJoystick>();
    auto hero = Hero();
    hero->speed = 2;
    EXPECT_EQ(hero->variableJoystick, stick);
    const Vector2 c = Centre(*stick);
    Drag(*stick, c, c + Vector2{0, 30}); // a small push up: full speed all the same
    Frames(5);
    EXPECT_EQ(hero->Direction(), PD::Up);
    EXPECT_NEAR(hero->transform()->position().y, 10001, 2e-3f);
    EXPECT_NEAR(hero->transform()->position().x, 10000, 2e-3f);
    // Inside the dead zone: no step and no direction.
    stick->DeadZone(0.5f);
    stick->OnDrag(At(c + Vector2{10, 0}));
    Frames(2);
    EXPECT_EQ(hero->Direction(), PD::None);
    EXPECT_NEAR(hero->transform()->position().y, 10001, 2e-3f);
    // CanMove false stops it at once.
    stick->DeadZone(0);
    stick->OnDrag(At(c + Vector2{-50, -50}));
    Frames(1);
    EXPECT_EQ(hero->Direction(), PD::DownLeft);
    const Vector3 stopped = hero->transform()->position();
    hero->CanMove(false);
    EXPECT_EQ(hero->Direction(), PD::None);
    Frames(3);
    EXPECT_EQ(hero->transform()->position(), stopped);
}

TEST_F(Figure, TapWalksEndOnTheirTarget) {
    auto hero = Hero();
    std::vector<Vector3> clicks;
    hero->onClick = [&](Ref<Transform>, Vector3 target) { clicks.push_back(target); };
    // A tap 0.05 away calls onClick and moves nothing.
    hero->curMousePos = ScreenOf({10000.05f, 10000, 0});
    hero->isClickMap = true;
    Frames(1);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(hero->Direction(), PD::None);
    EXPECT_NEAR(hero->transform()->position().x, 10000, 1e-3f);
    // A fast figure (a step of 1 unit) stops on a target 2.5 away instead of walking round it.
    hero->speed = 10;
    hero->curMousePos = ScreenOf({10000, 10002.5f, 0});
    hero->isClickMap = true;
    Frames(1);
    EXPECT_EQ(hero->Direction(), PD::Up);
    Frames(4);
    EXPECT_NEAR(hero->transform()->position().y, 10002.5f, 2e-3f);
    EXPECT_EQ(hero->Direction(), PD::None);
    // The target takes the camera's z (the figure stands in the camera's plane here).
    EXPECT_FLOAT_EQ(hero->targetPos().z, -10);
}

TEST_F(Figure, AClickOnTheJoystickStartsAWalkAtTheNextStep) {
    auto stick = Joystick<ZWVariableJoystick>();
    auto hero = Hero();
    hero->speed = 1;
    const Vector3 target = ScreenOf({10001, 10000, 0});
    stick->OnPointerDown(At({target.x, target.y}));
    stick->OnPointerUp(At({target.x + 1, target.y}));
    ASSERT_TRUE(stick->IsClicked());
    Frames(1);
    EXPECT_FALSE(stick->IsClicked());
    EXPECT_EQ(hero->Direction(), PD::Right);
    EXPECT_GT(hero->transform()->position().x, 10000.05f);
}

TEST_F(Figure, AMissingOrDestroyedJoystickCountsAsIdle) {
    LogCapture log;
    auto stick = Joystick<ZWVariableJoystick>();
    auto hero = Hero();
    SceneObject::Destroy(stick->sceneObject());
    Frames(2);
    hero->curMousePos = ScreenOf({10001, 10000, 0});
    hero->isClickMap = true; // tap walks still run
    Frames(3);
    EXPECT_GT(hero->transform()->position().x, 10000.01f);
    hero->variableJoystick = nullptr;
    Frames(2);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});
    // Without a hub camera a tap fails once, not at every step.
    ZWStartup::inst->ZWCamera = nullptr;
    hero->isClickMap = true;
    Frames(5);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(Figure, RelaysHandContactsToTheScripts) {
    auto hero = Hero();
    std::vector<std::string> heard, relayed;
    auto noteInto = [](std::vector<std::string>& into, const char* what) {
        return [&into, what](Ref<SceneObject> o) { into.push_back(std::string(what) + ":" + o->name()); };
    };
    auto note = [&](const char* what) { return noteInto(heard, what); };
    hero->onTriggerEnter = note("enter");
    hero->onTriggerExit = note("exit");
    hero->onCollisionEnter = note("hit");
    auto zone = SceneObject::Create("Zone");
    zone->transform()->position({10001, 10000, 0});
    zone->AddComponent<BoxCollider2D>()->isTrigger(true);
    auto zoneRelay = zone->AddComponent<ZWPlayerMonoCtrl>();
    zoneRelay->onTriggerEnter2D = noteInto(relayed, "zone enter");
    auto wall = SceneObject::Create("Wall");
    wall->transform()->position({10003, 10000, 0});
    wall->AddComponent<BoxCollider2D>();
    auto wallRelay = wall->AddComponent<ZWPlayerColliderController>();
    wallRelay->onCollisionEnter = noteInto(relayed, "wall hit");
    hero->speed = 1;
    hero->curMousePos = ScreenOf({10004, 10000, 0});
    hero->isClickMap = true;
    Frames(40);
    EXPECT_EQ(heard, (std::vector<std::string>{"enter:Zone", "exit:Zone", "hit:Wall"}));
    EXPECT_EQ(relayed, (std::vector<std::string>{"zone enter:Hero", "wall hit:Hero"}));
    EXPECT_NEAR(hero->transform()->position().x, 10002.3f, 0.02f); // against the wall's face
}

TEST_F(Figure, TheIdleModelKeepsTheAnimatorOfItsObject) {
    auto model = SceneObject::Create("Model");
    auto animator = model->AddComponent<Animator>();
    auto idle = model->AddComponent<ZWModelIdle>();
    EXPECT_EQ(idle->animator.Get(), animator.Get());
    idle->RandomPlay(); // draws and plays nothing
    EXPECT_FALSE(SceneObject::Create("Bare")->AddComponent<ZWModelIdle>()->animator);
}

} // namespace ControlsTest
