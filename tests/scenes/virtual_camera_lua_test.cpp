// Virtual cameras as the hall's Lua scripts steer them: the brain follows the rig of highest
// priority, the hall's shared setting zooms and shifts the rendered hall until ResetSetting, the
// controller of a state-driven rig sets targets and restarts children; screenshots are kept for
// a person to look at (KALVET_TEST_PICTURES).
#include "engine/base/log.h"
#include "engine/camera/virtual_camera.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/texture.h"
#include "engine/lua/lua_env.h"
#include "engine/platform/scratch.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "render/device/game_render_settings.h"
#include "scenes/camera/virtual_camera_parts.h"
#include "support/pictures.h"
#include "support/scene_builders.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// The script steps frames itself and joins its findings in result, which Run reads. f prints tiny
// values as 0, so "-0.00" cannot upset the comparison. The zoom moves the aim by 2 and 1 at a
// distance of 10: (2, 1, 10) normalized is about (0.20, 0.10). A second setting is made just
// before ResetSetting, so the reset has to return to the rig's first state and not to the setting
// before the last.
const char* kHall = R"lua(
local E = Native.Engine
function Frames(n) for i = 1, n do Step() end end
local function f(x) return string.format("%.2f", math.abs(x) < 0.005 and 0 or x) end
out = {}
local cam = E.Camera.main
cam.sceneObject:AddComponent(E.CameraBrain)
-- The hall's shared rig looks at the hall's centre from the front, orthographic.
local rig = E.SceneObject.Find("HallRig")
local vcam = rig:AddComponent(E.VirtualCamera)
vcam.follow = E.SceneObject.Find("Centre").transform
vcam.lookAt = vcam.follow
local body = vcam.body
body.followOffset = E.Vector3(0, 0, -10)
vcam.body = body
local lens = vcam.lens
lens.orthographicSize = 4
vcam.lens = lens
local setting = rig:AddComponent(Native.ExHallMainShareCameraSetting)
Frames(1)
out[#out + 1] = "made " .. f(cam.orthographicSize) .. " " .. f(cam.transform.position.z)
Shot("hall_made")
setting:SetSizeAndOffset(2, 2, 1, 0)
Frames(1)
local fwd = cam.transform.forward
out[#out + 1] = "zoomed " .. f(cam.orthographicSize) .. " " .. f(fwd.x) .. "," .. f(fwd.y)
Shot("hall_zoomed")
setting:SetSizeAndOffset(3, -2, 0, 0)
setting:ResetSetting()
Frames(1)
fwd = cam.transform.forward
out[#out + 1] = "reset " .. f(cam.orthographicSize) .. " " .. f(fwd.x) .. "," .. f(fwd.y) .. "," .. f(fwd.z)
Shot("hall_reset")
-- A rig of higher priority takes over; disabled, it gives the camera back.
local close = E.SceneObject.Create("Close"):AddComponent(E.VirtualCamera)
close.priority = 20
close.transform.position = E.Vector3(1, 1, -3)
Frames(1)
out[#out + 1] = "close " .. f(cam.transform.position.z) .. " " .. tostring(close.isLive) .. " " .. tostring(vcam.isLive)
close.enabled = false
Frames(1)
out[#out + 1] = "back " .. f(cam.transform.position.z)
-- The utilities: the lens by transform, the field of view by object (nothing without a rig).
Native.Util.UnityUtil.SetOrthographicSize(rig.transform, 5)
Native.Game.Exhibition.ExNextCameraParameter.SetCinemachineVirtualCamera_Fov(rig, 35)
Native.Game.Exhibition.ExNextCameraParameter.SetCinemachineVirtualCamera_Fov(E.SceneObject.Find("Centre"), 10)
out[#out + 1] = "lens " .. f(vcam.lens.orthographicSize) .. " " .. f(vcam.lens.fieldOfView)
local ok, err = pcall(function() Native.Util.UnityUtil.SetOrthographicSize(E.SceneObject.Find("Centre").transform, 1) end)
out[#out + 1] = tostring(err):match("has no VirtualCamera") or tostring(err)
result = table.concat(out, "; ")
)lua";

// The root is inactive while the rig, its children and the controller are put together, so the
// controller finds all of them when it is activated. The hero stands at x = 5, so the main
// camera's x shows that SetFollow reached the live child, Walk. The second controller is looked
// for only after a frame, by which time its object has been destroyed and Find answers nil.
const char* kController = R"lua(
local E = Native.Engine
function Frames(n) for i = 1, n do Step() end end
out = {}
E.Camera.main.sceneObject:AddComponent(E.CameraBrain)
local C = Native.Game.VirtualCameraController
local root = E.SceneObject.Create("Rigs")
root:SetActive(false)
local driven = root:AddComponent(E.StateDrivenCamera)
for _, name in ipairs({"Walk", "Talk"}) do
    local child = E.SceneObject.Create(name)
    child.transform:SetParent(root.transform, false)
    child:AddComponent(E.VirtualCamera)
end
local controller = root:AddComponent(C)
root:SetActive(true)
out[#out + 1] = tostring(C.Instance == controller) .. " " .. tostring(controller.m_virtualCamera == driven)
-- The children's rigs follow the state-driven rig's target.
local hero = E.SceneObject.Create("Hero")
hero.transform.position = E.Vector3(5, 0, 0)
controller:SetFollow(hero.transform)
Frames(1)
out[#out + 1] = "follow " .. E.Camera.main.transform.position.x .. " " .. driven.LiveChild.sceneObject.name
-- Restarting a child disables and enables it; an unknown name does nothing.
local talk = E.SceneObject.Find("Talk"):GetComponent(E.VirtualCamera)
controller:ResetCM("Talk")
controller:ResetCM("Nobody")
controller:PlayChildAnimation("Walk", "Run") -- no animator there: nothing
out[#out + 1] = "restarted " .. tostring(talk.isActiveAndEnabled)
-- A second controller leaves the first registered and destroys its own object.
local other = E.SceneObject.Create("Other")
other:AddComponent(C)
Frames(1)
out[#out + 1] = "second " .. tostring(C.Instance == controller) .. " " .. tostring(E.SceneObject.Find("Other"))
result = table.concat(out, "; ")
)lua";

// The fixture opens a device, a scene with one orthographic main camera and a Lua environment with
// two functions of its own, Step and Shot. A test builds its objects, runs a script through Run
// and compares one line of text, while the pictures are kept in shots.
class VirtualCameras : public ::testing::Test, public TestScene::Builders {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        GraphicsDevice::Open(GraphicsOptions{});
        // A frame of 1/32 s is exact in binary floating point, so adding up frame times brings in
        // no rounding.
        Time::UseSteppedClock(1.0f / 32);
        Time::Reset();
        SceneManager::CreateScene("Hall");
        auto camObject = SceneObject::Create("Main Camera");
        // The scripts reach this camera through E.Camera.main, which needs the tag. They add the
        // CameraBrain themselves.
        camObject->tag("MainCamera");
        auto cam = camObject->AddComponent<Camera>();
        cam->orthographic(true);
        cam->clearFlags(CameraClearFlags::SolidColor);
        cam->backgroundColor({0.1f, 0.1f, 0.15f, 1});
        env = MakeRef<LuaEnv>();
        // Stepping from inside the script lets one chunk change a rig, run a frame and read the
        // result, so a whole scenario stays in one piece.
        env->SetGlobal("Step", Value(Ref<Function>(MakeRef<Reflect::NativeFunction<void>>(
                                   Callback<void()>([] { FrameLoop::Step(); })))));
        // A shot is used twice: written to a file for a person to look at, and kept as pixels
        // under its name for the test to compare. The function captures this fixture, so it must
        // not be called after the fixture has gone.
        env->SetGlobal("Shot", Value(Ref<Function>(MakeRef<Reflect::NativeFunction<void, std::string>>(
                                   Callback<void(std::string)>([this](std::string name) {
                                       ScreenCapture::WriteScreenshot(::Testing::Picture(name + ".png"));
                                       shots[name] =
                                           ScreenCapture::CaptureScreenshotAsTexture()->GetPixels32();
                                   })))));
    }
    void TearDown() override {
        // The environment goes first, while the scene and the device that its functions and
        // globals refer to are still there.
        env->Dispose();
        FrameLoop::Shutdown();
        GraphicsDevice::Close();
        // One test sets this static size for its rows. Clearing it here keeps the last row from
        // reaching other tests.
        GameRenderSettings::ScreenWidth = GameRenderSettings::ScreenHeight = 0;
        Log::SetTerminal(true);
    }
    // A hall of coloured panels on a wall at z = 0: a row of rooms.
    void BuildHall() {
        // The script finds these two objects by name, so BuildHall has to run before it. Both stay
        // at the origin, in the middle of the panels.
        SceneObject::Create("Centre");
        SceneObject::Create("HallRig");
        const Color colours[] = {{0.9f, 0.3f, 0.2f, 1},
                                 {0.2f, 0.7f, 0.3f, 1},
                                 {0.2f, 0.4f, 0.9f, 1},
                                 {0.9f, 0.8f, 0.2f, 1},
                                 {0.7f, 0.3f, 0.8f, 1}};
        // The panels stand 2 apart and are 1.8 wide, so the background shows between them. Panels
        // side by side or one above the other differ by 1 in i + j and so in colour, which means
        // that even a shift by one whole panel changes the picture.
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 3; ++j)
                Place(Cube(), Unlit(colours[(i + j) % 5]), {(i - 2) * 2.0f, (j - 1) * 2.0f, 0}, "Room")
                    ->transform()
                    ->localScale({1.8f, 1.8f, 0.2f});
    }
    // The script has to leave its text in the global result as its last act.
    std::string Run(const char* script) {
        env->DoString(script, "rigs");
        return env->GetGlobal("result").AsString();
    }
    Ref<LuaEnv> env;
    std::map<std::string, std::vector<Color32>> shots;
};

} // namespace

TEST_F(VirtualCameras, TheHallZoomsAndShiftsUntilResetSetting) {
    BuildHall();
    EXPECT_EQ(Run(kHall), "made 4.00 -10.00; zoomed 2.00 0.20,0.10; reset 4.00 0.00,0.00,1.00; "
                          "close -3.00 true false; back -10.00; lens 5.00 35.00; has no VirtualCamera");
    // The zoomed picture has to differ first: otherwise equal pictures before and after the reset
    // could simply mean that nothing was drawn. A name that was never shot would give an empty
    // list, so two missing shots fail this check as well.
    EXPECT_NE(shots["hall_zoomed"], shots["hall_made"]);
    EXPECT_EQ(shots["hall_reset"], shots["hall_made"]) << "the hall as it was made";
}

TEST_F(VirtualCameras, TheControllerSteersItsStateDrivenRig) {
    // The parts show, in order, that the controller registered itself and found its rig, that the
    // target reached the live child, that the restarted child is enabled again, and that the first
    // controller outlasts the second.
    EXPECT_EQ(Run(kController), "true true; follow 5.0 Walk; restarted true; second true nil");
}

TEST_F(VirtualCameras, SizesFollowTheScreenAndTwinChildrenAreRefused) {
    // At 1920 high the size is 2.5, and a taller screen scales it: 2.5 x 2400 / 1920 = 3.125. The
    // same rule would give 2.083 for 1600, but there the size is 2.3, so a shorter screen does not
    // simply shrink it in proportion.
    for (auto [w, h, size] : {std::tuple{1080, 1920, 2.5f}, {1080, 1600, 2.3f}, {1080, 2400, 3.125f}}) {
        GameRenderSettings::ScreenWidth = w;
        GameRenderSettings::ScreenHeight = h;
        auto o = SceneObject::Create("Sized");
        // The static size is set first and the object is activated only when both components are
        // on it, so the size is worked out with the rig already present. Each row makes a new
        // object and checks its own rig.
        o->SetActive(false);
        auto rig = o->AddComponent<VirtualCamera>();
        o->AddComponent<SetVirtualCameraSize>();
        o->SetActive(true);
        EXPECT_NEAR(rig->lens().orthographicSize, size, 1e-4f) << w << "x" << h;
    }
    // The capture has to exist before the root is activated, since the message about the twins is
    // logged during activation.
    Engine::Testing::LogCapture log;
    auto root = SceneObject::Create("Rigs");
    root->SetActive(false);
    // B comes after the second A on purpose. Registration stops at the twin, so the dictionary
    // keeps only the first A and its size is 1, not 2.
    for (const char* name : {"A", "A", "B"})
        SceneObject::Create(name)->transform()->SetParent(root->transform());
    auto controller = root->AddComponent<Game::VirtualCameraController>();
    root->SetActive(true);
    EXPECT_EQ(controller->m_childCMDic.size(), 1u) << "the children after the twin are not registered";
    EXPECT_NE(log.All().find("two children are named 'A'"), std::string::npos) << log.All();
    // Destroying the root at once has to clear the static instance too, or the next controller
    // would find one already registered.
    SceneObject::DestroyImmediate(root);
    EXPECT_FALSE(Game::VirtualCameraController::Instance_);
}
