// The mini-game parts from Lua in the running loop under Bullet: a jumping body lands on a cell
// and the script hears whether it landed on top; taps and rays name what they hit; a held pointer
// pans; the gyroscope's gravity turns the device; mistakes are script errors.
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/lua/lua_env.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/input/input.h"
#include "engine/platform/scratch.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "render/settings/render_pipeline_setting_manager.h"
#include "scenes/minigame/minigame_parts.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

const char* kJump = R"lua(
local E = Native.Engine
function Frames(n) for i = 1, n do Step() end end
E.Physics.gravity = E.Vector3(0, -10, 0)
local cell = E.SceneObject.Create("Cell")
cell:AddComponent(E.BoxCollider).size = E.Vector3(2, 1, 2)
landings = {}
Native.JumpPlayer.OnCollisionEnterAction = function(info)
    landings[#landings + 1] = info.Transform.name .. ":" .. tostring(info.TopOfCell)
end
local function jumper(name, x, collider)
    local o = E.SceneObject.Create(name)
    o.transform.position = E.Vector3(x, 1.6, 0)
    collider(o)
    local body = o:AddComponent(E.Rigidbody)
    body.freezeRotation = true
    return o:AddComponent(Native.JumpPlayer), body
end
-- A ball lands on the middle of the top face: one contact, straight up.
local ball, ballBody = jumper("Ball", 0, function(o) o:AddComponent(E.SphereCollider).radius = 0.25 end)
Frames(1)
ball:ResetVelocity()
ball:Jump(E.Vector3(1, 0, 0), 0.5)   -- Factor 0: straight up at 4
up = string.format("%.2f,%.2f,%.2f", ballBody.velocity.x, ballBody.velocity.y, ballBody.velocity.z)
ball.Factor = 2
ball:ResetVelocity()
ball:Jump(E.Vector3(0, 0, 3), 0.5)   -- up 4 and 1 along the normalised direction
aimed = string.format("%.2f,%.2f,%.2f", ballBody.velocity.x, ballBody.velocity.y, ballBody.velocity.z)
ball:ResetVelocity()
ball:Jump(E.Vector3(0, 0, 0), 0.5)   -- a zero direction adds only UPForce
zero = string.format("%.2f", ballBody.velocity.y)
ball:ResetVelocity()
Frames(60)
-- A box lands flat on the cell's edge: it touches along a line, two contacts, both normals up.
local box = jumper("Box", 1.3, function(o) o:AddComponent(E.BoxCollider).size = E.Vector3(0.6, 0.2, 0.6) end)
Frames(60)
result = table.concat(landings, " ")
)lua";

// The cubes stand one behind another, so the ray through the screen's middle can meet all six and
// the result depends on the layer alone: layer 0 stops at Cube1, layer 8 passes the first three
// and names Cube4. The list is sorted before it is joined, so the test does not rely on the order
// of the hits. Of the seven gravity samples, four report a turn; the two flat ones and the
// repeated one report nothing, and `orientation` keeps the last value reported.
const char* kRays = R"lua(
local E = Native.Engine
local I = E.Input
function Frames(n) for i = 1, n do Step() end end
local helper = E.SceneObject.Create("Helper"):AddComponent(Native.RayCastHelper)
-- Six cubes in a row along the camera's axis; the fourth on layer 8.
for i = 1, 6 do
    local o = E.SceneObject.Create("Cube" .. i)
    o.transform.position = E.Vector3(0, 0, i * 2)
    o:AddComponent(E.BoxCollider)
    if i == 4 then o.layer = 8 end
end
Frames(1)
local W, H = E.Screen.width, E.Screen.height
first = helper:GetRayCastObj(W / 2, H / 2, 0)
missed = helper:GetRayCastObj(10, 10, 0)
onLayer = helper:GetRayCastObj(W / 2, H / 2, 8)
local all = helper:GetRayCastAll(W / 2, H / 2, 0)
table.sort(all)
listed = #all .. " " .. table.concat(all, ",")
local ok, err = pcall(function() helper:GetRayCastObj(0, 0, 32) end)
badLayer = tostring(err)

-- A tap names what it lands on.
local mole = E.SceneObject.Create("Moles"):AddComponent(Native.Game.MoleGame.MoleClickRay)
taps = {}
mole.moleClickFunc = function(name) taps[#taps + 1] = name end
I.PressTouch(0, E.Vector2(W / 2, H / 2)) Frames(2)
I.ReleaseTouch(0, E.Vector2(W / 2, H / 2)) Frames(1)
I.PressTouch(0, E.Vector2(10, 10)) Frames(1)
I.ReleaseTouch(0, E.Vector2(10, 10)) Frames(1)
tapped = table.concat(taps, ",")

-- A held pointer pans along x by "Mouse X" (0.1 a pixel) x m_Speed x frame time.
local pan = E.SceneObject.Create("Pan")
pan:AddComponent(Native.AndroidTouch)
I.PressTouch(0, E.Vector2(100, 100)) Frames(1)
I.MoveTouch(0, E.Vector2(164, 100)) Frames(1)   -- 6.4 x 10 x 1/32 = 2
axis = string.format("%.3f", I.GetAxis("Mouse X"))
I.ReleaseTouch(0, E.Vector2(164, 100)) Frames(2)
panned = string.format("%.3f", pan.transform.position.x)
I.ScrollMouse(3) Frames(1)
wheel = string.format("%.2f", I.GetAxis("Mouse ScrollWheel"))
Frames(1)
wheel = wheel .. " " .. string.format("%.2f", I.GetAxis("Mouse ScrollWheel"))
ok, err = pcall(function() I.GetAxis("Mouse Z") end)
badAxis = tostring(err)

-- The gyroscope: flat does nothing, then each way the device is turned, once.
local gyro = E.SceneObject.Create("Gyro"):AddComponent(Native.GyroController)
turns = {}
gyro.OnDeviceRotation = function(o) turns[#turns + 1] = o end
for _, g in ipairs({{0, 0, -1}, {0, -1, 0}, {0, -1, 0}, {0.5, 0.5, 0}, {1, 0.2, 0}, {-1, 0.2, 0}, {0.1, 0.1, 0.95}}) do
    I.SetGravity(E.Vector3(g[1], g[2], g[3])) Frames(1)
end
rotations = table.concat(turns, ",") .. " " .. gyro.orientation
)lua";

// Each test gets a new scene, a camera 10 units back and its own Lua environment; the camera is
// kept so that a test can hand it to the setting manager.
class Minigame : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Input::Reset();
        Time::UseSteppedClock(1.0f / 32);
        Time::Reset();
        // Half a frame, so physics runs in whole steps, two to each frame of 1/32 s.
        Time::fixedDeltaTime(1.0f / 64);
        SceneManager::CreateScene("Game");
        auto camObject = SceneObject::Create("Main Camera");
        camObject->tag("MainCamera");
        camObject->transform()->position({0, 0, -10});
        camera = camObject->AddComponent<Camera>();
        env = MakeRef<LuaEnv>();
        // Lets the scripts run the loop frame by frame from inside DoString.
        env->SetGlobal("Step", Value(Ref<Function>(MakeRef<Reflect::NativeFunction<void>>(
                                   Callback<void()>([] { FrameLoop::Step(); })))));
    }
    void TearDown() override {
        env->Dispose();
        // The callback is static and would outlive this test, still holding a function of the
        // environment disposed above.
        JumpPlayer::OnCollisionEnterAction_ = nullptr;
        FrameLoop::Shutdown();
        Input::Reset();
        // The jump script sets gravity to -10 for the whole process, so the usual value is put
        // back for the tests that follow.
        Physics::gravity({0, -9.81f, 0});
        Log::SetTerminal(true);
    }
    // Reads a script's result, which the scripts leave in global variables.
    std::string Global(const char* name) { return env->GetGlobal(name).AsString(); }
    Ref<Camera> camera;
    Ref<LuaEnv> env;
};

} // namespace

TEST_F(Minigame, AJumpingBodyLandsAndTheScriptHearsWhetherOnTop) {
    env->DoString(kJump, "jump");
    EXPECT_EQ(Global("up"), "0.00,4.00,0.00");
    EXPECT_EQ(Global("aimed"), "0.00,4.00,1.00");
    EXPECT_EQ(Global("zero"), "4.00");
    // One entry a landing, and resting on the cell adds no more. The ball's single upward contact
    // counts as the top; the box's two contacts along the edge do not, though both point up as
    // well.
    EXPECT_EQ(Global("result"), "Cell:true Cell:false");
}

TEST_F(Minigame, TapsAndRaysNameWhatTheyHitAndThePointerAndGyroscopeDriveParts) {
    // The casts see from the render setting manager's camera.
    auto managerObject = SceneObject::Create("RPSettingManager");
    // Kept inactive while it is filled in, so that the manager has its profile and its camera by
    // the time it is switched on.
    managerObject->SetActive(false);
    auto manager = managerObject->AddComponent<RPS::RenderPipelineSettingManager>();
    manager->sharedProfile = MakeRef<RPS::RenderPipelineSettingProfile>();
    manager->_managedCamera = camera;
    managerObject->SetActive(true);
    env->DoString(kRays, "rays");
    EXPECT_EQ(Global("first"), "Cube1");
    EXPECT_EQ(Global("missed"), "None");
    EXPECT_EQ(Global("onLayer"), "Cube4");
    // Layer 0 leaves out Cube4, which is on layer 8.
    EXPECT_EQ(Global("listed"), "5 Cube1,Cube2,Cube3,Cube5,Cube6");
    // Layers run from 0 to 31, so 32 is the first number past the end. The error must reach Lua
    // with its text, where pcall catches it.
    EXPECT_NE(Global("badLayer").find("layer 32 is not a layer number"), std::string::npos)
        << Global("badLayer");
    // The press was held for two frames and named the cube once; the tap in the corner met nothing
    // and added no name.
    EXPECT_EQ(Global("tapped"), "Cube1");
    // The pointer moved 64 pixels, and 64 x 0.1 = 6.4. Times the speed of 10 and a frame of 1/32
    // s, that is the pan of 2 checked next.
    EXPECT_EQ(Global("axis"), "6.400");
    EXPECT_EQ(Global("panned"), "2.000");
    // Three notches read as 0.3 in the frame they arrive in and as 0 in the next: the wheel axis
    // holds a change, not a position.
    EXPECT_EQ(Global("wheel"), "0.30 0.00");
    EXPECT_NE(Global("badAxis").find("no input axis named 'Mouse Z'"), std::string::npos)
        << Global("badAxis");
    EXPECT_EQ(Global("rotations"), "1,2,4,3 3");
}

TEST_F(Minigame, WithoutACameraTheHelperSaysSoAndNamesNothing) {
    // Must exist before the script runs, to catch the lines it causes.
    Engine::Testing::LogCapture log;
    env->DoString(R"lua(
        local h = Native.Engine.SceneObject.Create("Helper"):AddComponent(Native.RayCastHelper)
        one = h:GetRayCastObj(1, 1, 0)
        all = #h:GetRayCastAll(1, 1, 0)
    )lua",
                  "nocamera");
    // No manager was made in this test, so the helper finds no camera. It still returns ordinary
    // values, the name "None" and an empty list, and raises no script error.
    EXPECT_EQ(Global("one"), "None");
    EXPECT_EQ(env->GetGlobal("all").AsInt(), 0);
    // The first as an ordinary line, the second on the Base channel.
    const std::string all = log.All();
    // rfind with position 0 matches only at the very start, so the plain line has to come first
    // and carry no prefix.
    EXPECT_EQ(all.rfind("Raycast Camera is NULL!\n", 0), 0u) << all;
    // The first line is 24 characters long with its line break, so a search from 20 starts in its
    // tail and can find only the second message.
    EXPECT_NE(all.find("log :   Raycast Camera is NULL!", 20), std::string::npos) << all;
}
