// A character steered from Lua by UserControlAI and moved by its motor: a route chained through
// arrival callbacks, then a stop; the start and stop distances; a replaced callback; looking
// through the parent's space; following an object.
#include "engine/base/log.h"
#include "engine/lua/lua_env.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "scenes/ai/user_control_ai.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Each check adds one entry to `out`, and the entries are joined into the global `result`, so one
// string comparison covers the whole walk. Positions are rounded to one decimal, and values under
// 0.05 in size become 0, which keeps "-0.0" out of the text. The checks run on the same hero, so
// each starts where the one before left it.
const char* kRoute = R"lua(
local E = Native.Engine
function Frames(n) for i = 1, n do Step() end end
local function f(x) return string.format("%.1f", math.abs(x) < 0.05 and 0 or x) end
local function v(p) return f(p.x) .. "," .. f(p.z) end
out = {}
local hero = E.SceneObject.Create("Hero")
local ai = hero:AddComponent(Native.UserControlAI)
local motor = hero:AddComponent(Native.CharacterMotor)
ai.characterAnimation = motor
Frames(1)
-- A route of three legs, each set by the previous leg's arrival; then it stops.
local legs = {E.Vector3(4, 0, 0), E.Vector3(4, 0, 4), E.Vector3(0, 0, 4)}
local function go(i)
    ai:GoToPos(legs[i], function()
        out[#out + 1] = "at" .. i .. " " .. v(hero.transform.position)
        if i < #legs then go(i + 1) else ai:Stop() end
    end)
end
go(1)
Frames(400)
out[#out + 1] = "stopped " .. v(hero.transform.position) .. " " .. v(ai.state.move) .. " " .. v(ai.DestinationPos)
out[#out + 1] = "moving " .. string.format("%.2f", E.Vector3.Distance(E.Vector3.zero, ai.Velocity))
-- 0.6 away from a standing character: no move, and the callback on the next frame.
local reached = 0
ai:GoToPos(E.Vector3(0.6, 0, 4), function() reached = reached + 1 end)
Frames(1)
out[#out + 1] = "near " .. reached .. " " .. v(ai.state.move)
-- A second GoToPos before arrival replaces the first callback.
local first, second = 0, 0
ai:GoToPos(E.Vector3(-4, 0, 4), function() first = first + 1 end)
Frames(5)
ai:GoToPos(E.Vector3(-2, 0, 4), function() second = second + 1 end)
Frames(200)
out[#out + 1] = "replaced " .. first .. " " .. second .. " " .. v(hero.transform.position)
-- Facing: the motor turns toward LookAtPos after arriving.
ai:GoToPos(E.Vector3(-2, 0, 4), E.Vector3(-2, 0, 10), nil)
Frames(30)
local fwd = hero.transform.forward
out[#out + 1] = "facing " .. v(fwd)
-- Following: an unset target changes nothing; a target is followed.
ai:FollowTransform(nil, nil)
out[#out + 1] = "mode " .. ai.mode
local flag = E.SceneObject.Create("Flag")
flag.transform.position = E.Vector3(-2, 0, -2)
local caught = 0
ai:FollowTransform(flag.transform, function() caught = caught + 1 end)
Frames(200)
out[#out + 1] = "followed " .. ai.mode .. " " .. caught .. " " .. v(hero.transform.position)
result = table.concat(out, "; ")
)lua";

// The hero keeps its local pose under a moved and turned room, so a point read in the parent's
// space differs from the same numbers read in the world. Only the second LookAt passes true, for
// world space.
const char* kParent = R"lua(
local E = Native.Engine
local room = E.SceneObject.Create("Room")
room.transform.position = E.Vector3(10, 0, 0)
room.transform.eulerAngles = E.Vector3(0, 90, 0)
local hero = E.SceneObject.Create("Hero")
hero.transform:SetParent(room.transform, false)
local ai = hero:AddComponent(Native.UserControlAI)
Step()
local function c(x) return math.abs(x) < 0.05 and 0 or x end
local function v(p) return string.format("%.1f,%.1f", c(p.x), c(p.z)) end
ai:LookAt(E.Vector3(0, 0, 1), false)
local a = v(ai.LookAtPos)
ai:LookAt(E.Vector3(0, 0, 1), true)
ai:GoToPos(E.Vector3(1, 0, 0), nil)
result = a .. " " .. v(ai.LookAtPos) .. " " .. v(ai.DestinationPos) .. " " .. tostring(ai.ForceLookAt)
)lua";

// Gives the Lua scripts a scene, a fixed clock and a Step function, and hands back the text they
// leave in `result`.
class AiMove : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        // A fixed 0.05 s per frame makes every position in the expected texts repeatable; the
        // clock is then reset so that each test starts alike.
        Time::UseSteppedClock(0.05f);
        Time::Reset();
        SceneManager::CreateScene("Walk");
        env = MakeRef<LuaEnv>();
        // Lets a script run whole frames while it is itself still running. Arrival callbacks
        // therefore fire inside Step, and the script can read their effect on its next line.
        env->SetGlobal("Step", Value(Ref<Function>(MakeRef<Reflect::NativeFunction<void>>(
                                   Callback<void()>([] { FrameLoop::Step(); })))));
    }
    void TearDown() override {
        // The Lua environment is disposed before the frame loop shuts down, since the components
        // hold callbacks into it.
        env->Dispose();
        FrameLoop::Shutdown();
        Log::SetTerminal(true);
    }
    // The script must set the global `result` to a string; what the chunk returns is ignored.
    std::string Run(const char* script) {
        env->DoString(script, "ai");
        return env->GetGlobal("result").AsString();
    }
    Ref<LuaEnv> env;
};

} // namespace

TEST_F(AiMove, ARouteChainedThroughArrivalsThenAStop) {
    // Steps of 0.1 (speed 2, frames of 0.05 s): each leg ends within 0.5 of its point.
    EXPECT_EQ(Run(kRoute),
              "at1 3.6,0.0; at2 4.0,3.6; at3 0.5,3.9; stopped 0.5,3.9 0.0,0.0 0.5,3.9; moving 0.00; "
              "near 1 0.0,0.0; replaced 0 1 -1.5,4.0; facing -0.1,1.0; mode 1; followed 0 1 -2.0,-1.6");
}

TEST_F(AiMove, PositionsAreTakenInTheParentsSpaceUnlessWorld) {
    // Turned 90 degrees about y, the room's local z is the world's x.
    EXPECT_EQ(Run(kParent), "11.0,0.0 0.0,1.0 10.0,-1.0 false");
}
