// The dress-design activity's cloth pieces from Lua: a finger drags a piece over the 3D world at
// the depth it had when pressed, the scripts hear the press and the release, the piece goes back
// home; a mannequin's trigger tells when a piece comes in and goes out.
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/lua/lua_env.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_raycaster.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/input/input.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/event_system.h"
#include "story/character/dress_drag.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(DressDrag, APieceFollowsTheFingerAtItsDepthAndTheMannequinHearsItComeAndGo) {
    Log::SetTerminal(false);
    GraphicsDevice::Open(GraphicsOptions{});
    Input::Reset();
    // Frames are twice as long as physics steps, 1/30 s against 1/60 s, so a frame spans two fixed
    // steps. The stepped clock makes this the same on any machine.
    Time::UseSteppedClock(1.0f / 30);
    Time::fixedDeltaTime(1.0f / 60);
    Time::Reset();
    SceneManager::CreateScene("Dress");
    auto camObject = SceneObject::Create("Main Camera");
    camObject->tag("MainCamera");
    camObject->transform()->position({0, 0, -10});
    auto camera = camObject->AddComponent<Camera>();
    camObject->AddComponent<PhysicsRaycaster>();
    SceneObject::Create("EventSystem")->AddComponent<EventSystem>();

    auto piece = SceneObject::Create("Skirt");
    piece->transform()->position({-2, 0, 0});
    piece->AddComponent<BoxCollider>();
    // The piece carries the one rigidbody of the trigger pair. It is kinematic, so gravity cannot
    // pull it down and its position is the drag's alone.
    piece->AddComponent<Rigidbody>()->isKinematic(true);
    auto mannequin = SceneObject::Create("Mannequin");
    mannequin->transform()->position({2, 0, 0});
    mannequin->AddComponent<BoxCollider>()->isTrigger(true);

    auto env = MakeRef<LuaEnv>();
    env->SetGlobal("Piece", Value(Ref<Object>(piece)));
    env->SetGlobal("Mannequin", Value(Ref<Object>(mannequin)));
    env->DoString(R"lua(
        log = { down = 0, up = 0, enter = 0, out = 0 }
        drag = Piece:AddComponent(Native.DrawClothDragMove)
        drag.OnDown = function() log.down = log.down + 1 end
        drag.OnUp = function() log.up = log.up + 1 end
        local t = Mannequin:AddComponent(Native.DrawClothOnTrigger)
        t.OnTrigger = function() log.enter = log.enter + 1 end
        t.OnTriggerOut = function() log.out = log.out + 1 end
    )lua",
                  "dress");
    auto count = [&](const char* key) { return env->DoString(std::string("return log.") + key)[0].AsInt(); };
    FrameLoop::Step();
    // The z of a screen point is its depth from the camera: the camera stands at z -10 and the
    // piece at 0, so the depth is 10. Both points share it, so an even finger path is an even path
    // in the world.
    const Vector3 from = camera->WorldToScreenPoint({-2, 0, 0});
    const Vector3 onto = camera->WorldToScreenPoint({2, 0.5f, 0});
    Input::PressTouch(0, {from.x, from.y});
    FrameLoop::Step();
    EXPECT_EQ(count("down"), 1);
    // Ten moves of a tenth of the way shift the target by 0.4 in x and 0.05 in y at a time. The
    // piece thus enters the mannequin in passing, not in one jump.
    for (int i = 1; i <= 10; ++i) {
        const Vector3 p = from + (onto - from) * (i / 10.0f);
        Input::MoveTouch(0, {p.x, p.y});
        FrameLoop::Step();
    }
    const Vector3 at = piece->transform()->position();
    EXPECT_NEAR(at.x, 2, 0.02f) << "it followed the finger";
    EXPECT_NEAR(at.y, 0.5f, 0.02f);
    EXPECT_NEAR(at.z, 0, 0.02f) << "at the depth it had when pressed";
    // A touch gives x and y alone; the script sees the press depth kept in z through the whole
    // drag.
    EXPECT_FLOAT_EQ(env->DoString("return drag.curMousePosition.z")[0].AsFloat(), from.z);
    Input::ReleaseTouch(0, {onto.x, onto.y});
    FrameLoop::Step();
    // The second frame also shows that a single release is not heard twice.
    FrameLoop::Step();
    EXPECT_EQ(count("up"), 1);
    EXPECT_EQ(count("enter"), 1) << "the piece came into the mannequin";
    EXPECT_EQ(count("out"), 0);

    env->DoString("drag:ReturnHomePositon()");
    FrameLoop::Step();
    FrameLoop::Step();
    // The comparison is exact: the piece must get back the position it had before the drag, not
    // one close to it.
    EXPECT_EQ(piece->transform()->position(), Vector3(-2, 0, 0));
    EXPECT_EQ(count("out"), 1) << "and went out again";
    EXPECT_EQ(count("enter"), 1);

    // Lua goes first, while the scene objects its globals and callbacks refer to still exist.
    env->Dispose();
    FrameLoop::Shutdown();
    Input::Reset();
    GraphicsDevice::Close();
    Log::SetTerminal(true);
}
