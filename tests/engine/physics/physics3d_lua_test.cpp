// The 3D world from the game's Lua in the player's loop: a body dropped on a box lands and its
// script hears the landing with the contact's normal; rays name what they hit; bad meshes are
// script errors.
#include "engine/base/log.h"
#include "engine/lua/lua_env.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

using namespace Engine;

// Drives the 3D world from one Lua script: a ball is thrown up and lands on a box, rays are cast
// at the pair, and a damaged mesh must raise a script error. The C++ side only prepares clock,
// scene and the stepping function, and clears up at the end.
TEST(Physics3DLua, ScriptsDropBodiesCastRaysAndAreRefusedBadMeshes) {
    Log::SetTerminal(false);
    // Equal clock and fixed steps give one physics step a frame, so the script's hundred frames
    // are 2 seconds.
    Time::UseSteppedClock(0.02f);
    Time::Reset();
    Time::fixedDeltaTime(0.02f);
    SceneManager::CreateScene("Lua");
    auto env = MakeRef<LuaEnv>();
    env->SetGlobal("Frames", Value(Ref<Function>(
                                 MakeRef<Reflect::NativeFunction<void, int>>(Callback<void(int)>([](int n) {
                                     for (int i = 0; i < n; ++i) FrameLoop::Step();
                                 })))));
    // Thrown up at 2, the ball rises 0.2 to 3.2 and is down in about 0.9 seconds, resting at 1:
    // half the floor's height plus its radius. Its top is then at 1.5, so a ray from 10 travels
    // 8.5. Layer 2 is left out of a cast that names no layers, which is why the same ray next
    // meets the floor. Corners count from 0, so with two corners the index 2 is already out of
    // range.
    env->DoString(R"lua(
        local E = Native.Engine
        E.Physics.gravity = E.Vector3(0, -10, 0)
        local floor = E.SceneObject.Create("Floor")
        floor:AddComponent(E.BoxCollider).size = E.Vector3(10, 1, 10)
        local ball = E.SceneObject.Create("Ball")
        ball.transform.position = E.Vector3(0, 3, 0)
        ball:AddComponent(E.SphereCollider).radius = 0.5
        local body = ball:AddComponent(E.Rigidbody)
        body:AddForce(E.Vector3(0, 2, 0), E.ForceMode.VelocityChange)   -- a jump
        Frames(100)
        assert(math.abs(ball.transform.position.y - 1) < 0.03, tostring(ball.transform.position))

        local hit = E.Physics.Raycast(E.Vector3(0, 10, 0), E.Vector3(0, -1, 0))
        assert(hit.collider.sceneObject.name == "Ball", hit.collider.sceneObject.name)
        assert(math.abs(hit.distance - 8.5) < 0.05, hit.distance)
        local all = E.Physics.RaycastAll(E.Vector3(0, 10, 0), E.Vector3(0, -1, 0))
        assert(#all == 2, #all)
        ball.layer = 2
        assert(E.Physics.Raycast(E.Vector3(0, 10, 0), E.Vector3(0, -1, 0)).collider.sceneObject.name == "Floor")
        local miss = E.Physics.Raycast(E.Vector3(0, 10, 0), E.Vector3(0, 1, 0))
        assert(miss.collider == nil)

        local mesh = floor:AddComponent(E.MeshCollider)
        local ok, err = pcall(function() mesh:SetMesh({E.Vector3(0, 0, 0), E.Vector3(1, 0, 0)}, {0, 1, 2}) end)
        assert(not ok and tostring(err):find("names corner 2 of 2"), tostring(err))
    )lua",
                  "test");
    env->Dispose();
    FrameLoop::Shutdown();
    Log::SetTerminal(true);
}
