// Camera rigs from the game's Lua in the player's loop, checked in pixels: a rig that follows a
// red cube keeps it in the middle of the screen wherever it goes, a rig of higher priority takes
// over, and the host's lens setter zooms the live rig.
#include "engine/base/log.h"
#include "engine/camera/virtual_camera.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/screen.h"
#include "engine/lua/lua_env.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "support/pictures.h"
#include "support/scene_builders.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Derives from the shared builders just to reach Place, Cube and Unlit under a short local name.
struct Shots : TestScene::Builders {};

TEST(VirtualCameraLua, ARigKeepsItsTargetInTheMiddleAndTheLensSetterZoomsIt) {
    Log::SetTerminal(false);
    // Each frame advances the clock by a fixed thirtieth of a second, so the pictures do not
    // depend on how fast the machine runs.
    Time::UseSteppedClock(1.0f / 30);
    Time::Reset();
    GraphicsOptions o;
    o.width = 96;
    o.height = 64;
    GraphicsDevice::Open(o);
    SceneManager::CreateScene("Lua");
    // The cube is unlit pure red and the script clears the background to pure blue, so a sampled
    // pixel can be told apart by its red and blue channels alone.
    auto hero = Shots::Place(Shots::Cube(), Shots::Unlit(Color(1, 0, 0, 1)), {0, 0, 0}, "Hero");

    auto env = MakeRef<LuaEnv>();
    // The script shares this very object: it moves Hero.transform, and the rig has to notice the
    // move.
    env->SetGlobal("Hero", Value(Ref<Object>(hero->sceneObject())));
    // Frame(name) steps one frame and returns the screen as a function of (x, y) giving "r", "b" or "?".
    env->SetGlobal("Frame",
                   Value(Ref<Function>(MakeRef<Reflect::NativeFunction<std::string, std::string>>(
                       Callback<std::string(std::string)>([](std::string name) {
                           // The step must come before the capture, so the string describes the
                           // frame that includes what the script has just changed.
                           FrameLoop::Step();
                           auto shot = ScreenCapture::CaptureScreenshotAsTexture();
                           ScreenCapture::WriteScreenshot(Testing::Picture("rig_" + name + ".png"));
                           std::string rows;
                           (void)name;
                           // Five samples: the middle, then the four corners inset by 4 pixels.
                           const int xs[] = {48, 4, 91, 4, 91}, ys[] = {32, 4, 4, 59, 59};
                           // The string lists the middle first, then the corners, so "rbbbb" means
                           // red in the middle and background around it. A blended or unexpected
                           // colour gives "?", which fails the script's comparison.
                           for (int i = 0; i < 5; ++i) {
                               Color c = shot->GetPixel(xs[i], ys[i]);
                               rows += c.r > 0.8f && c.b < 0.2f ? 'r' : c.b > 0.8f && c.r < 0.2f ? 'b' : '?';
                           }
                           return rows;
                       })))));
    // An orthographic size is half the view height. At 2 the view is 4 units high and the corners
    // show background; at 0.25 it is 0.5 high and 0.75 wide, so the cube covers all five samples.
    // After the move to z = 3 the camera must stand at 3 - 10 = -7. The second rig has no target
    // and stands 100 units along x, hence all blue; disabling it hands the view back to the first,
    // whose lens is still zoomed. A failed assert raises a Lua error out of DoString.
    env->DoString(R"lua(
        local E = Native.Engine
        local U = Native.Util.UnityUtil
        local camObj = E.SceneObject.Create("Main Camera")
        local cam = camObj:AddComponent(E.Camera)
        cam.orthographic = true
        cam.clearFlags = E.CameraClearFlags.SolidColor
        cam.backgroundColor = E.Color(0, 0, 1, 1)
        local brain = camObj:AddComponent(E.CameraBrain)

        local rig = E.SceneObject.Create("Follow Rig"):AddComponent(E.VirtualCamera)
        rig.follow = Hero.transform
        rig.lookAt = Hero.transform
        local lens = rig.lens
        lens.orthographicSize = 2
        rig.lens = lens
        assert(Frame("start") == "rbbbb", "the cube in the middle only")
        assert(brain.ActiveVirtualCamera == rig and rig.isLive)

        Hero.transform.position = E.Vector3(40, -7, 3)
        assert(Frame("moved") == "rbbbb", "it follows the cube within the frame")
        local at = camObj.transform.position
        assert(math.abs(at.x - 40) < 1e-3 and math.abs(at.z - (3 - 10)) < 1e-3, tostring(at))

        U.SetOrthographicSize(rig.transform, 0.25)
        assert(rig.lens.orthographicSize == 0.25)
        assert(Frame("zoomed") == "rrrrr", "a quarter unit high: the cube fills the screen")

        -- A rig of higher priority, standing aside and looking nowhere in particular, takes over.
        local aside = E.SceneObject.Create("Aside")
        aside.transform.position = E.Vector3(100, 0, -10)
        local top = aside:AddComponent(E.VirtualCamera)
        top.priority = 20
        assert(Frame("aside") == "bbbbb", "nothing in view")
        assert(brain.ActiveVirtualCamera == top and not rig.isLive)
        top.enabled = false
        assert(Frame("back") == "rrrrr", "back on the cube, still zoomed")

        local ok, err = pcall(U.SetOrthographicSize, Hero.transform, 3)
        assert(not ok and tostring(err):find("has no VirtualCamera"), tostring(err))
    )lua",
                  "rigs");
    // The environment holds Hero and the Frame function in globals, so it is disposed of first.
    // Then the local handle is dropped, and the frame loop shuts down while the graphics device is
    // still open.
    env->Dispose();
    hero = nullptr;
    FrameLoop::Shutdown();
    // Errors are collected before the device is closed, so any raised during shutdown count too.
    EXPECT_EQ(GraphicsDevice::TakeErrors(), std::vector<std::string>{});
    GraphicsDevice::Close();
    Log::SetTerminal(true);
}

} // namespace
