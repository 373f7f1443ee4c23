// Model and picture manipulation as the Lua scripts set it up: touches injected from Lua into the
// running loop pick a model up, drag, turn and pinch it, and pan and scale a picture inside an
// off-centre frame; screenshots are kept for a person to look at (KALVET_TEST_PICTURES).
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/light.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture.h"
#include "engine/lua/lua_env.h"
#include "engine/physics/collider.h"
#include "engine/platform/input/input.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "scenes/manipulation/drag_rotate_scale.h"
#include "support/pictures.h"
#include "support/scene_builders.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Runs against the scene from BuildModel, with Step and Shot supplied by the fixture. Nothing
// moves between two Step calls, so every injected touch is followed by Frames before a value is
// read. One mode is on at a time, and each phase starts from what the last one left: the swipes
// begin at the box's 30 degrees, and the reset has to come back there from 340. Near-zero values
// are printed as 0 because the outcome is compared as text, where "-0.000" would differ.
// Frames(20) is 0.625 s, enough for the 0.5 s tween to end and call back.
const char* kModel = R"lua(
local E = Native.Engine
local I = E.Input
function Frames(n) for i = 1, n do Step() end end
local model = E.SceneObject.Find("Model")
local t = model.transform
local d = model:AddComponent(Native.DragRotateScale)
d.is_dragable = true
Frames(1)
local cam = E.Camera.main
local function screen(p) local s = cam:WorldToScreenPoint(p) return E.Vector2(s.x, s.y) end
local function f(x) return string.format("%.3f", math.abs(x) < 0.0005 and 0 or x) end
local function v3(p) return f(p.x) .. "," .. f(p.y) .. "," .. f(p.z) end
out = {}

-- A rest of exactly 0.5 s (16 frames of 1/32 s) picks the model up, one frame less does not.
local at = screen(t.position)
I.PressTouch(0, at) Frames(16)
out[#out + 1] = "rest " .. f(t.localScale.x)
Frames(1)
out[#out + 1] = "up " .. f(t.localScale.x)
-- Dragged, it follows the finger on the plane z = 0; in the outer fifth of the screen it stays.
local to = E.Vector2(at.x + 200, at.y + 300)
I.MoveTouch(0, to) Frames(1)
out[#out + 1] = "moved " .. v3(t.position)
Shot("model_dragged")
I.MoveTouch(0, E.Vector2(20, to.y)) Frames(1)
out[#out + 1] = "edge " .. v3(t.position)
I.ReleaseTouch(0, E.Vector2(20, to.y)) Frames(2)
out[#out + 1] = "dropped " .. f(t.localScale.x)
-- Ten more pick-ups and drops leave the size as it was.
for i = 1, 10 do
    local p = screen(t.position)
    I.PressTouch(0, p) Frames(17)
    I.ReleaseTouch(0, p) Frames(2)
end
out[#out + 1] = "ten " .. f(t.localScale.x)

-- Swipes turn it: 20 px turns it by -20 degrees about its own up axis, 5 px does nothing.
d.is_dragable = false
d.is_rotation = true
d.rotation_speed = 1
d.maxRotateSpeed = -30
d.rotateHorizion = true
local s = E.Vector2(200, 1200)
I.PressTouch(0, s) Frames(1)
I.MoveTouch(0, E.Vector2(s.x + 20, s.y)) Frames(1)
out[#out + 1] = "turned " .. f(t.eulerAngles.y) .. " " .. f(d.maxRotateSpeed)
I.MoveTouch(0, E.Vector2(s.x + 25, s.y)) Frames(1)
out[#out + 1] = "five " .. f(t.eulerAngles.y)
I.MoveTouch(0, E.Vector2(s.x + 125, s.y)) Frames(1)
out[#out + 1] = "clamped " .. f(t.eulerAngles.y)
I.ReleaseTouch(0, E.Vector2(s.x + 125, s.y)) Frames(2)
-- Below the band nothing turns.
d.rotation_upmin = 0.5
I.PressTouch(0, E.Vector2(200, 400)) Frames(1)
I.MoveTouch(0, E.Vector2(260, 400)) Frames(1)
I.ReleaseTouch(0, E.Vector2(260, 400)) Frames(2)
out[#out + 1] = "band " .. f(t.eulerAngles.y)
Shot("model_turned")

-- Two fingers scale it; a pinch that would reach max_scale exactly is refused.
d.is_rotation = false
d.is_scale = true
d.min_scale = 0.5
d.max_scale = 2.5
I.PressTouch(0, E.Vector2(300, 500)) Frames(1)
I.PressTouch(1, E.Vector2(700, 500)) Frames(1)
I.MoveTouch(1, E.Vector2(750, 500)) Frames(1)
out[#out + 1] = "pinched " .. f(t.localScale.x) .. "," .. f(t.localScale.y) .. "," .. f(t.localScale.z)
I.MoveTouch(1, E.Vector2(800, 500)) Frames(1)
out[#out + 1] = "refused " .. f(t.localScale.x)
Shot("model_pinched")
I.ReleaseTouch(1, E.Vector2(800, 500)) I.ReleaseTouch(0, E.Vector2(300, 500)) Frames(2)

-- Back to the start: the tween turns it in 0.5 s with the component off, then calls back.
d:ResetTransform(function() out[#out + 1] = "reset " .. f(t.eulerAngles.y) .. " " .. tostring(d.enabled) end)
out[#out + 1] = "resetting " .. tostring(d.enabled)
Frames(20)

-- A finger that comes down over the UI panel (upper left) turns nothing while on it; once off it,
-- it acts.
d.is_scale = false
d.is_rotation = true
d.rotation_upmin = 0
local H = E.Screen.height
local y0 = t.eulerAngles.y
I.PressTouch(0, E.Vector2(100, H - 100)) Frames(1)
I.MoveTouch(0, E.Vector2(160, H - 100)) Frames(1)
out[#out + 1] = "ui " .. f(t.eulerAngles.y - y0)
I.MoveTouch(0, E.Vector2(400, H - 100)) Frames(1)
I.MoveTouch(0, E.Vector2(420, H - 100)) Frames(1)
I.ReleaseTouch(0, E.Vector2(420, H - 100)) Frames(2)
out[#out + 1] = "off " .. f(t.eulerAngles.y - y0)
result = table.concat(out, "; ")
)lua";

// Runs against the scene from BuildPicture. Positions are injected in screen pixels but read back
// in canvas units, 1.5 pixels to one, so a drag of 300 pixels asks for 200 units. The picture's
// centre is worked out again before each drag because the drag before has moved it. The first move
// of 15 and 10 pixels only begins the drag; the expected figures count the second move alone. v2
// rounds halves upward, so -8.5 prints as -8.
const char* kPicture = R"lua(
local E = Native.Engine
local I = E.Input
function Frames(n) for i = 1, n do Step() end end
local pic = E.SceneObject.Find("Picture")
local rt = pic.transform
local op = pic:AddComponent(Native.OperateCgWallEvent)
op.MinScale = 0.2 -- 240 to 960 units wide
op.MaxScale = 0.8
Frames(1)
local uiCam = E.SceneObject.Find("UICamera"):GetComponent(E.Camera)
local function centre() local s = uiCam:WorldToScreenPoint(rt.position) return E.Vector2(s.x, s.y) end
local function v2(p) return string.format("%d,%d", math.floor(p.x + 0.5), math.floor(p.y + 0.5)) end
out = {}
-- A drag that begins 15 px right of and 10 px above where the finger came down, then moves by the
-- given screen pixels.
local function drag(from, by)
    local begin = E.Vector2(from.x + 15, from.y + 10)
    I.PressTouch(0, from) Frames(1)
    I.MoveTouch(0, begin) Frames(1)
    I.MoveTouch(0, E.Vector2(begin.x + by.x, begin.y + by.y)) Frames(1)
    I.ReleaseTouch(0, E.Vector2(begin.x + by.x, begin.y + by.y)) Frames(2)
end
-- Panned 200 reference units right, the picture stops at the frame's right edge; then back 60.
drag(centre(), E.Vector2(300, 0))
out[#out + 1] = "pan " .. v2(rt.anchoredPosition) .. " " .. v2(rt.sizeDelta)
drag(centre(), E.Vector2(-90, 0))
out[#out + 1] = "back " .. v2(rt.anchoredPosition)
Shot("picture_panned")
-- The lower left corner (1.5 screen pixels a reference unit) dragged out by (-60, -40) units
-- scales the picture about its upper right corner.
local c = centre()
drag(E.Vector2(c.x - 120 * 1.5 + 15, c.y - 80 * 1.5 + 10), E.Vector2(-90, -60))
out[#out + 1] = "scaled " .. v2(rt.anchoredPosition) .. " " .. v2(rt.sizeDelta)
Shot("picture_scaled")
result = table.concat(out, "; ")
)lua";

// Gives each test a fresh scene with a camera, a light, an event system and a Lua environment. The
// test adds its own objects with BuildModel or BuildPicture, steps one frame and hands a script to
// Run.
class Manipulation : public ::testing::Test, public TestScene::Builders {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        GraphicsDevice::Open(GraphicsOptions{});
        Input::Reset();
        // 1/32 is exact in binary, so sixteen frames add up to 0.5 s with no rounding error. The
        // test of the rest time depends on that: a step such as 0.03 could land on either side of
        // the limit.
        Time::UseSteppedClock(1.0f / 32);
        Time::Reset();
        SceneManager::CreateScene("Show");
        auto camObject = SceneObject::Create("Main Camera");
        camObject->tag("MainCamera");
        camObject->transform()->position({0, 0, -10});
        auto cam = camObject->AddComponent<Camera>();
        // With the camera 10 units from the plane z = 0, the view is 2 x 10 x tan 30 = 11.547
        // units high there. On a screen 1920 pixels high that makes 0.006014 units a pixel, so a
        // drag of 200 by 300 pixels moves the model by 1.203 and 1.804. Changing the angle or the
        // distance changes those expected values.
        cam->fieldOfView(60);
        cam->clearFlags(CameraClearFlags::SolidColor);
        cam->backgroundColor({0.15f, 0.15f, 0.2f, 1});
        auto sun = SceneObject::Create("Sun");
        sun->transform()->rotation(Quaternion::Euler(40, -30, 0));
        sun->AddComponent<Light>();
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        env = MakeRef<LuaEnv>();
        // Lets the script drive the loop: each call runs one whole frame inside DoString and then
        // returns to Lua, so touches can be injected and results read between frames.
        env->SetGlobal("Step", Value(Ref<Function>(MakeRef<Reflect::NativeFunction<void>>(
                                   Callback<void()>([] { FrameLoop::Step(); })))));
        // Saves a picture under the given name for a person to look at. No expectation reads the
        // file.
        env->SetGlobal("Shot", Value(Ref<Function>(MakeRef<Reflect::NativeFunction<void, std::string>>(
                                   Callback<void(std::string)>([](std::string name) {
                                       ScreenCapture::WriteScreenshot(::Testing::Picture(name + ".png"));
                                   })))));
    }
    void TearDown() override {
        // Goes roughly in the reverse order of SetUp: the script environment first, then the frame
        // loop, and the graphics device only after both.
        env->Dispose();
        FrameLoop::Shutdown();
        Input::Reset();
        GraphicsDevice::Close();
        Log::SetTerminal(true);
    }
    // A lit box, 1.5 units, turned so that two faces show; its collider is the box.
    void BuildModel() {
        auto lit = MakeRef<Material>(Shader::Find("Kalvet/Lit"));
        lit->color({0.9f, 0.4f, 0.2f, 1});
        // The script looks the object up by the name "Model", so the two must change together.
        auto model = Place(Cube(), lit, {0, 0, 0}, "Model");
        model->transform()->localScale({1.5f, 1.5f, 1.5f});
        // The 30 degrees are the start of every turn in the script: 30 - 20 = 10 after the first
        // swipe, and 30 again after the reset.
        model->transform()->rotation(Quaternion::Euler(0, 30, 0));
        model->sceneObject()->AddComponent<BoxCollider>();
        // A second part with another name: rays that meet it first do not pick the model up.
        auto stand = Place(Cube(), lit, {0, -3, 2}, "Stand");
        // Wide and flat, 4 x 0.3 x 4, and below the model, so the touches aimed at the model's
        // centre still meet the model.
        stand->transform()->localScale({4, 0.3f, 4});
        // A UI panel in the upper left corner.
        auto ui = SceneObject::Create("UI");
        // There is no CanvasScaler here, so one unit is one screen pixel and the panel covers the
        // first 300 pixels from the left and from the top. The script's touches at x = 100 and
        // 160, 100 pixels below the top, are on it; those at 400 and 420 are off it.
        ui->AddComponent<Canvas>()->renderMode(RenderMode::ScreenSpaceOverlay);
        ui->AddComponent<GraphicRaycaster>();
        auto panel = UI::CreateObject("Panel", ui->transform());
        // Anchors and pivot all sit in the upper left corner, which keeps the panel there whatever
        // the screen's size.
        panel->anchorMin({0, 1});
        panel->anchorMax({0, 1});
        panel->pivot({0, 1});
        panel->sizeDelta({300, 300});
        // The image gives the raycaster a graphic to hit; an empty rectangle would not count as UI
        // under the finger.
        panel->sceneObject()->AddComponent<Image>();
    }
    // The UI camera with its canvas (scaled for 720 x 1280: 1.5 screen pixels a unit), a frame of
    // 400 x 300 units off the canvas's centre and in it a picture of 240 x 160 units whose sprite
    // is 1200 x 800 units at its native size.
    void BuildPicture() {
        auto camObject = SceneObject::Create("UICamera");
        camObject->tag("UICamera");
        // Stands 100 units to the side, so that the canvas 5 units in front of it lies outside the
        // main camera's view.
        camObject->transform()->position({100, 0, -10});
        auto cam = camObject->AddComponent<Camera>();
        // Clears depth only, which keeps what the main camera has drawn; the higher depth below
        // makes this camera draw after it.
        cam->clearFlags(CameraClearFlags::Depth);
        cam->depth(1);
        auto canvasObject = SceneObject::Create("Canvas");
        canvasObject->transform()->SetParent(camObject->transform());
        auto canvas = canvasObject->AddComponent<Canvas>();
        canvas->renderMode(RenderMode::ScreenSpaceCamera);
        canvas->worldCamera(cam);
        canvas->planeDistance(5);
        auto scaler = canvasObject->AddComponent<CanvasScaler>();
        scaler->uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->referenceResolution({720, 1280});
        canvasObject->AddComponent<GraphicRaycaster>();
        auto frame = UI::CreateObject("Frame", canvasObject->transform());
        // The offset matters to the test: a pan limit measured from the canvas's centre instead of
        // the frame's would give other numbers than those expected.
        frame->anchoredPosition({100, -300});
        frame->sizeDelta({400, 300});
        frame->sceneObject()->AddComponent<Image>()->color({0.3f, 0.3f, 0.35f, 1});
        auto picture = UI::CreateObject("Picture", frame);
        // Leaves (400 - 240) / 2 = 80 units free on either side and (300 - 160) / 2 = 70 above and
        // below. The size is also 0.2 of the native 1200 x 800, the MinScale the script sets, so
        // the picture starts at its smallest and can only grow.
        picture->sizeDelta({240, 160});
        auto texture = MakeRef<Texture2D>(120, 80);
        // Red rises to the right and green with y, while blue alternates in squares of 10 pixels,
        // so a mirrored, shifted or stretched picture is easy to see in the screenshots.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                texture->SetPixel(x, y, Color(x / 119.0f, y / 79.0f, (x / 10 + y / 10) % 2 ? 0.9f : 0.2f, 1));
        texture->Apply();
        auto image = picture->sceneObject()->AddComponent<Image>();
        // At 10 pixels a unit the sprite is 12 x 8 units; with the canvas's 100 reference pixels a
        // unit that gives the native size of 1200 x 800.
        image->sprite(Sprite::Create(texture, {0, 0, 120, 80}, {0.5f, 0.5f}, 10));
    }
    // The script hands its outcome back through the global `result`, one string holding every
    // figure, so a single comparison shows all phases at once.
    std::string Run(const char* script) {
        env->DoString(script, "manipulation");
        return env->GetGlobal("result").AsString();
    }
    Ref<LuaEnv> env;
};

} // namespace

TEST_F(Manipulation, TouchesDragTurnAndPinchAModelAndDropsKeepItsSize) {
    BuildModel();
    // One frame before the script, so that it starts on a scene that has already run.
    FrameLoop::Step();
    // Picking up shrinks the box to 0.98 of its size, 1.5 to 1.47, and dropping restores it. The
    // swipe of 100 pixels is held to the limit of 30 degrees, which was set as -30 but reads back
    // positive: 10 - 30 = -20, shown as 340. Spreading the fingers from 400 to 450 pixels adds 0.5
    // to the scale; another 50 would reach 2.5, the maximum, and is refused. "resetting" comes
    // before "reset" because the callback runs only when the tween ends. Leaving the panel turns
    // nothing by itself: only the last 20 pixels count.
    EXPECT_EQ(Run(kModel), "rest 1.500; up 1.470; moved 1.203,1.804,0.000; edge 1.203,1.804,0.000; "
                           "dropped 1.500; ten 1.500; turned 10.000 30.000; five 10.000; clamped 340.000; "
                           "band 340.000; pinched 2.000,2.000,2.000; refused 2.000; resetting false; "
                           "reset 30.000 true; ui 0.000; off -20.000");
}

TEST_F(Manipulation, DraggingPansAndScalesAPictureInsideAnOffCentreFrame) {
    BuildPicture();
    FrameLoop::Step();
    // The pan asks for 200 units and stops at the 80 that are free; 60 back leaves 20. Scaling
    // adds 57 x 38 units and keeps the 3:2 shape. The centre moves by half of that, to about -8.5
    // and -19, so the upper right corner stays where it was, near (140, 80).
    EXPECT_EQ(Run(kPicture), "pan 80,0 240,160; back 20,0; scaled -8,-19 297,198");
}
