// The 2D world from the game's Lua: bodies and shapes made and set from a script, stepped by the
// frame loop, bad shapes refused as script errors.
#include "engine/base/log.h"
#include "engine/lua/lua_env.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

using namespace Engine;

// Runs one Lua script against the 2D world and lets the script's own asserts judge the result. The
// C++ side sets the clock and an empty scene, hands the script a way to step the frame loop, and
// tears everything down afterwards.
TEST(Physics2DLua, ScriptsMakeBodiesAndShapes) {
    Log::SetTerminal(false);
    // The clock advances by the same 0.1 as the fixed step, so a frame carries one physics step.
    Time::UseSteppedClock(0.1f);
    Time::Reset();
    Time::fixedDeltaTime(0.1f);
    SceneManager::CreateScene("Lua");
    auto env = MakeRef<LuaEnv>();
    // The loop is stepped from inside the running script, so one chunk can build, wait and check.
    env->SetGlobal("Frames", Value(Ref<Function>(
                                 MakeRef<Reflect::NativeFunction<void, int>>(Callback<void(int)>([](int n) {
                                     for (int i = 0; i < n; ++i) FrameLoop::Step();
                                 })))));
    // The floor's top is at 0.5, so a ball of radius 0.5 rests at 1. Thirty frames are 3 seconds,
    // and the fall of 4 units takes about 0.9.
    env->DoString(R"lua(
        local E = Native.Engine
        E.Physics2D.gravity = E.Vector2(0, -10)
        local floor = E.SceneObject.Create("Floor")
        floor:AddComponent(E.BoxCollider2D).size = E.Vector2(20, 1)
        local ball = E.SceneObject.Create("Ball")
        ball.transform.position = E.Vector3(0, 5, 0)
        local body = ball:AddComponent(E.Rigidbody2D)
        body.bodyType = E.RigidbodyType2D.Dynamic
        ball:AddComponent(E.CircleCollider2D).radius = 0.5
        Frames(30)
        assert(math.abs(ball.transform.position.y - 1) < 0.05, tostring(ball.transform.position))
        assert(body.mass > 0)
        local ok, err = pcall(function() ball:AddComponent(E.PolygonCollider2D).points = {E.Vector2(0, 0), E.Vector2(1, 1)} end)
        assert(not ok and tostring(err):find("3 to 8 points"), tostring(err))
    )lua",
                  "test");
    env->Dispose();
    FrameLoop::Shutdown();
    Log::SetTerminal(true);
}
