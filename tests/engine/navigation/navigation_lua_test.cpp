// Navigation from the game's Lua in the player's loop: a script bakes a floor with a crate on it
// and walks an agent round the crate to its destination.
#include "engine/base/log.h"
#include "engine/lua/lua_env.h"
#include "engine/navigation/navigation.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(NavigationLua, AScriptBakesAFloorAndItsAgentArrives) {
    Log::SetTerminal(false);
    // At 0.05 s a frame, the script's limit of 200 frames is 10 s, enough for 30 units at speed 3.
    Time::UseSteppedClock(0.05f);
    Time::Reset();
    SceneManager::CreateScene("Lua");
    auto env = MakeRef<LuaEnv>();
    // The script calls this to run whole frames from inside its single chunk, so it can look at
    // the agent between steps without returning to C++.
    env->SetGlobal("Frames", Value(Ref<Function>(
                                 MakeRef<Reflect::NativeFunction<void, int>>(Callback<void(int)>([](int n) {
                                     for (int i = 0; i < n; ++i) FrameLoop::Step();
                                 })))));
    env->DoString(R"lua(
        local E = Native.Engine
        local room = E.SceneObject.Create("Room")
        local function block(name, at, size)
            local o = E.SceneObject.Create(name)
            o.transform:SetParent(room.transform, false)
            o.transform.position = at
            o:AddComponent(E.BoxCollider).size = size
            o:AddComponent(E.NavMeshSource)
        end
        block("Floor", E.Vector3(0, -0.5, 0), E.Vector3(12, 1, 12))
        block("Crate", E.Vector3(0, 0.75, 0), E.Vector3(3, 1.5, 3))
        local builder = room:AddComponent(E.NavMeshBuilder)
        builder.agentRadius = 0.3
        builder:Bake()
        assert(E.NavMesh.isBaked)

        local hero = E.SceneObject.Create("Hero")
        hero.transform.position = E.Vector3(-4, 0, 0)
        local agent = hero:AddComponent(E.NavMeshAgent)
        agent.speed = 3
        assert(agent.isOnNavMesh)
        assert(agent:SetDestination(E.Vector3(4, 0, 0)))
        Frames(2)
        assert(agent.remainingDistance > 8.2, agent.remainingDistance)   -- round the crate
        local frames = 0
        while agent.remainingDistance > 0.05 and frames < 200 do Frames(1); frames = frames + 1 end
        local at = hero.transform.position
        assert(math.abs(at.x - 4) < 0.1 and math.abs(at.z) < 0.1, tostring(at))

        local empty = E.SceneObject.Create("Empty"):AddComponent(E.NavMeshBuilder)
        local ok, err = pcall(function() empty:Bake() end)
        assert(not ok and tostring(err):find("no box or mesh collider"), tostring(err))
    )lua",
                  "test");
    // The Lua environment is disposed of while the loop and its scene still exist.
    env->Dispose();
    FrameLoop::Shutdown();
    Log::SetTerminal(true);
}
