// The exhibition's gestures as its Lua scripts use them: touches injected from Lua into the
// running loop over two colliders that carry listeners and a UI panel, the events written down
// by the scripts and compared with the exact sequence; the plane and room casts of the hall.
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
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
#include "scenes/exhibition/ex_gesture.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// The listeners write every event into `log`, one word each; positions as whole pixels, times
// to three places. Broadcast members write "B" words.
const char* kScript = R"lua(
local E = Native.Engine
local X = Native.Game.Exhibition
local L = X.ExGestureEventListener
log = {}
local function put(s) log[#log + 1] = s end
local function v(p) return string.format("%d,%d", math.floor(p.x + 0.5), math.floor(p.y + 0.5)) end
local function t(s) return string.format("%.3f", s) end

gesture = X.ExGesture.Instance
gesture:Init()
local cam = E.SceneObject.Find("Camera"):GetComponent(E.Camera)
gesture.MainCamera = cam
gesture.ExGestureProxy:SetCamera(cam)
local l = gesture:Register()
assert(gesture.ExGestureProxy.Listener == l)
l.onPointDown = function(p, g)
    local names = {}
    for i = 1, #g do names[#names + 1] = g[i].sceneObject.name .. ":" .. g[i]:GetTier() end
    table.sort(names)
    put("down " .. v(p) .. " [" .. table.concat(names, " ") .. "]")
end
l.onClick = function(p) put("click " .. v(p)) end
l.onPointUp = function(p) put("up " .. v(p)) end
l.onDragBegin = function(o, p) put("begin " .. v(o) .. ">" .. v(p)) end
l.onDrag = function(o, p) put("drag " .. v(o) .. ">" .. v(p)) end
l.onDragEnd = function(o, p) put("end " .. v(o) .. ">" .. v(p)) end
l.onZoom = function(d) put("zoom " .. t(d)) end
l.onLongPressStart = function(s) put("lstart " .. t(s)) end
l.onLongPressContinue = function(s) put("lcont " .. t(s)) end
l.onLongPressCancel = function() put("lcancel") end
l.onLongPressSuccess = function() put("lok") end

-- The listeners on the two boxes, with their tiers and predicates.
for i, name in ipairs({"Near", "Far"}) do
    local x = E.SceneObject.Find(name):AddComponent(L)
    x.getTier = function() return i end
    x.canDrag = function() return true end
end

function Frames(n) for i = 1, n do Step() end end
function Take() local s = table.concat(log, "; "); log = {}; return s end
W, H = E.Screen.width, E.Screen.height
C = E.Vector2(W / 2, H / 2)
local I = E.Input

-- 1. A press held still over both boxes: the long press starts after 0.1 s, continues every
-- frame, succeeds past 0.5 s and starts again; the release is a click and cancels the running one.
I.PressTouch(0, C) Frames(22) I.ReleaseTouch(0, C) Frames(2)
held = Take()

-- 2. Exactly 10 px is no drag; 10.01 px is, and cancels the running long press after the begin;
-- the first drag step starts from the press position.
I.PressTouch(0, C) Frames(5)
I.MoveTouch(0, E.Vector2(C.x + 10, C.y)) Frames(1)
I.MoveTouch(0, E.Vector2(C.x + 10.01, C.y)) Frames(1)
I.MoveTouch(0, E.Vector2(C.x + 40, C.y)) Frames(1)
Frames(1)
I.ReleaseTouch(0, E.Vector2(C.x + 40, C.y)) Frames(2)
dragged = Take()

-- 3. A press that begins over the UI panel: only the broadcast members hear it.
L.BroadCast_onClick = function(p) put("Bclick") end
L.BroadCast_onPointDown = function(p, g) put("Bdown") end
local ui = E.Vector2(100, H - 100)
I.PressTouch(0, ui) Frames(1) I.ReleaseTouch(0, ui) Frames(2)
overUi = Take()
L.BroadCast_onClick = nil
L.BroadCast_onPointDown = nil

-- 4. Nothing under the finger: no long press at all, the click still comes.
local empty = E.Vector2(W - 50, 50)
I.PressTouch(0, empty) Frames(25) I.ReleaseTouch(0, empty) Frames(2)
nothing = Take()

-- 5. Two fingers: the later finger's press measures, the first frame both move reports.
local a, b = E.Vector2(W - 300, 200), E.Vector2(W - 100, 200)
I.PressTouch(0, a) Frames(1)
I.PressTouch(1, b) Frames(1)
I.MoveTouch(0, E.Vector2(a.x - 5, a.y)) I.MoveTouch(1, E.Vector2(b.x + 15, b.y)) Frames(1)
I.ReleaseTouch(1, b) I.ReleaseTouch(0, a) Frames(2)
zoomed = Take()

-- The predicates, for the scripts that choose among the listeners.
local near = E.SceneObject.Find("Near"):GetComponent(L)
predicates = tostring(near:CanDrag()) .. " " .. near:GetTier() .. " " .. tostring(near:CanHandle())
near.onDrag = function() end
predicates = predicates .. " " .. tostring(near:CanDrag())
near:Release()
predicates = predicates .. " " .. near:GetTier()
)lua";

// This script runs after kScript in the same environment and uses its globals gesture, W, H and
// Frames. It casts screen points against one plane, a list of planes and the room's planes, then
// unregisters the listener. The helper c turns values within 0.005 of zero into a plain 0, so that
// rounding noise cannot print as -0.00.
const char* kPlanes = R"lua(
local E = Native.Engine
local X = Native.Game.Exhibition
local function c(x) return math.abs(x) < 0.005 and 0 or x end
local function v(p) return string.format("%.2f,%.2f,%.2f", c(p.x), c(p.y), c(p.z)) end
gesture:SetPlane(E.Vector3(0, 1, 0), E.Vector3(0, -1, 0))
floor = v(gesture:RayCast(W / 2, 0)) .. " " .. v(gesture:RayCast(W / 2, H))
gesture:SetPlanes(E.Vector3(0, 0, 1), {E.Vector3(0, 0, 0), E.Vector3(0, 0, 5), E.Vector3(0, 0, -20)})
local list = gesture:RayCastList(E.Vector3(W / 2, H / 2, 0))
local parts = {}
for i = 1, #list do parts[#parts + 1] = v(list[i]) end
gesture:SetPlanes(E.Vector3(1, 0, 0), {E.Vector3(3, 0, 0)})
parts[#parts + 1] = v(gesture:RayCastList(E.Vector3(W / 2, H / 2, 0))[1])
planeList = table.concat(parts, " ")
assert(#gesture:RayCastRoomPlanes(1, 1) == 0)
gesture:SetRoomPlanes({gesture:GetPlaneData(7, E.Vector3(0, 0, 0), E.Vector3(0, 0, -1)),
                       Native.ExPlaneData(8, E.Vector3(0, 0, -20), E.Vector3(0, 0, 1)),
                       Native.ExPlaneData(9, E.Vector3(5, 0, 0), E.Vector3(1, 0, 0))})
local hits = gesture:RayCastRoomPlanes(W / 2, H / 2)
parts = {}
for i = 1, #hits do parts[#parts + 1] = hits[i].Index .. "@" .. v(hits[i].Point) end
room = table.concat(parts, " ")

-- The release: the listener goes with the object, and a new singleton starts clean.
gesture:UnRegister()
Frames(1)
released = tostring(gesture.ExGestureProxy.Listener) .. " " .. tostring(gesture:GetComponent(X.ExGestureEventListener))
)lua";

// The mouse recogniser, stepped by hand: button 0 presses and clicks, the wheel zooms every frame.
const char* kMouse = R"lua(
local E = Native.Engine
local X = Native.Game.Exhibition
local I = E.Input
local w = X.ExGestureWindow()
local l = E.SceneObject.Create("Ears"):AddComponent(X.ExGestureEventListener)
w.Listener = l
w:SetCamera(E.SceneObject.Find("Camera"):GetComponent(E.Camera))
local log = {}
l.onPointDown = function(p, g) log[#log + 1] = "down " .. #g end
l.onClick = function(p) log[#log + 1] = "click" end
l.onPointUp = function(p) log[#log + 1] = "up" end
l.onZoom = function(d) log[#log + 1] = string.format("zoom %.0f", d) end
local function frame() Step() w:Update() end
I.PressMouse(0, E.Vector2(W / 2, H / 2)) frame()
I.ScrollMouse(1) frame()
I.ReleaseMouse(0, E.Vector2(W / 2, H / 2)) frame()
mouse = table.concat(log, "; ")
)lua";

// The fixture builds the hall: two box colliders one behind the other on the camera's axis, so a
// touch at the screen's centre meets both, and a UI panel in the upper left corner. The scripts
// drive the frames themselves through the global Step and leave their findings in global strings,
// which the tests read with Global.
class GestureLua : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        GraphicsOptions o;
        GraphicsDevice::Open(o);
        // Injected touches are shared state of the process, so they are cleared before and after
        // each test.
        Input::Reset();
        Time::UseSteppedClock(1.0f / 32); // exact in binary: the long-press times print exactly
        Time::Reset();
        SceneManager::CreateScene("Hall");
        auto camObject = SceneObject::Create("Camera");
        // From here the camera looks along +z: Near spans z from -1 to 1 and Far from 4 to 6, both
        // across the centre ray.
        camObject->transform()->position({0, 0, -10});
        auto cam = camObject->AddComponent<Camera>();
        cam->fieldOfView(60);
        auto near = SceneObject::Create("Near");
        near->AddComponent<BoxCollider>()->size({2, 2, 2});
        auto far = SceneObject::Create("Far");
        far->transform()->position({0, 0, 5});
        far->AddComponent<BoxCollider>()->size({2, 2, 2});
        // A panel in the upper left corner of an overlay canvas.
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        auto ui = SceneObject::Create("UI");
        ui->AddComponent<Canvas>()->renderMode(RenderMode::ScreenSpaceOverlay);
        ui->AddComponent<GraphicRaycaster>();
        auto panel = UI::CreateObject("Panel", ui->transform());
        // Anchors and pivot all lie in the upper left corner, so the panel covers x from 0 to 300
        // and the top 300 pixels. The script's press at (100, H - 100) lands on it; the centre and
        // (W - 50, 50) do not.
        panel->anchorMin({0, 1});
        panel->anchorMax({0, 1});
        panel->pivot({0, 1});
        panel->sizeDelta({300, 300});
        panel->sceneObject()->AddComponent<Image>();
        env = MakeRef<LuaEnv>();
        // With Step a script can inject input, run a frame and look at the result within a single
        // DoString, so the order of events is fixed by the script alone.
        env->SetGlobal("Step", Value(Ref<Function>(MakeRef<Reflect::NativeFunction<void>>(
                                   Callback<void()>([] { FrameLoop::Step(); })))));
        // One frame runs before any script, so the first injected touch meets a scene that has
        // already been through the loop.
        FrameLoop::Step();
    }
    void TearDown() override {
        env->Dispose();
        // These members are static and outlive the environment whose functions they hold. The
        // script sets them back to nil itself, but one that stops halfway would leave them to the
        // next test.
        Game::Exhibition::ExGestureEventListener::BroadCast_onClick_ = nullptr;
        Game::Exhibition::ExGestureEventListener::BroadCast_onPointDown_ = nullptr;
        FrameLoop::Shutdown();
        Input::Reset();
        GraphicsDevice::Close();
        Log::SetTerminal(true);
    }
    std::string Global(const char* name) { return env->GetGlobal(name).AsString(); }
    Ref<LuaEnv> env;
};

} // namespace

// Each string below is the full log of one numbered step of kScript, so an extra, missing or
// reordered event fails the comparison.
TEST_F(GestureLua, InjectedTouchesGiveTheScriptsTheExactEventSequence) {
    env->DoString(kScript, "gesture");
    // The centre of the screen, which is 1080 by 1920 with the default options.
    const std::string c = "540,960";
    // Frame n after the press: t = n/32 - 0.1 (as the recogniser works it out, in float); the
    // long press starts at n = 4, succeeds at n = 20 (0.525 > 0.5) and starts again at 21.
    auto t = [](int n) {
        char buf[32];
        // The subtraction is done in float and only the result widened for printing, so the digits
        // match those of the recogniser: n = 4 gives 0.125 - 0.1 = 0.025.
        std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(static_cast<float>(n) / 32.0f - 0.1f));
        return std::string(buf);
    };
    // The script sorts the names, so Far comes before Near whatever order the hits arrive in. The
    // numbers are the tiers that getTier returns, the positions in the script's list.
    std::string held = "down " + c + " [Far:2 Near:1]; lstart " + t(4) + "; ";
    // The frame that succeeds, n = 20, still reports a continue before its lok, so the loop
    // includes 20.
    for (int n = 5; n <= 20; ++n) held += "lcont " + t(n) + "; ";
    // The 22 frames held are n = 0 to 21, so the release finds the second long press just started.
    // It gives the click first, then the cancel, then the up.
    held += "lok; lstart " + t(21) + "; click " + c + "; lcancel; up " + c;
    EXPECT_EQ(Global("held"), held);
    // At exactly 10 pixels the long press still continues (n = 5, 0.056). The begin at 10.01
    // pixels prints as 550 after rounding. The frame without movement writes nothing, and a
    // release that ends a drag gives no click.
    EXPECT_EQ(Global("dragged"), "down " + c + " [Far:2 Near:1]; lstart 0.025; lcont 0.056; " +
                                     "begin 540,960>550,960; lcancel; drag 540,960>580,960; " +
                                     "end 580,960>580,960; up 580,960");
    // The listener made by Register stays silent over the UI. There is no word for the release
    // itself, since only the broadcasts for down and click were set.
    EXPECT_EQ(Global("overUi"), "Bdown; Bclick");
    // The 25 frames are longer than the 20 a long press needs to succeed, so its absence is due to
    // the empty list of hits and not to the time.
    EXPECT_EQ(Global("nothing"), "down 1030,50 []; click 1030,50; up 1030,50");
    // The fingers start 200 pixels apart, at x = 780 and 980, and move to 775 and 995, which is
    // 220: a zoom of 20. The second finger gives no down of its own, and its 15 pixels of movement
    // begin no drag.
    EXPECT_EQ(Global("zoomed"), "down 780,200 []; zoom 20.000; click 780,200; up 780,200");
    // CanDrag is false although canDrag returns true, because no onDrag is set yet; setting one
    // makes it true. CanHandle is false throughout what was set here, and after Release the tier
    // falls from 1 to 0.
    EXPECT_EQ(Global("predicates"), "false 1 false true 0");
}

TEST_F(GestureLua, PlaneAndRoomCastsHitTheRightPoints) {
    // Run for its globals and for the camera it hands to the gesture; kPlanes has neither of its
    // own.
    env->DoString(kScript, "gesture");
    env->DoString(kPlanes, "planes");
    // The lower screen edge looks 30 degrees down from (0, 0, -10): the floor y = -1 is met at
    // z = -10 + 1 / tan 30; the upper edge never meets it.
    EXPECT_EQ(Global("floor"), "0.00,-1.00,-8.27 0.00,0.00,0.00");
    // Every plane gets its point, the one behind the camera too; a parallel one gives the ray's
    // origin on the near plane.
    EXPECT_EQ(Global("planeList"), "0.00,0.00,0.00 0.00,0.00,5.00 0.00,0.00,-20.00 0.00,0.00,-9.70");
    // Only plane 7, straight ahead, is hit. Plane 8 lies behind the camera at z = -20 and plane 9
    // is parallel to the centre ray; unlike RayCastList, the room cast leaves such planes out
    // instead of returning a point for them.
    EXPECT_EQ(Global("room"), "7@0.00,0.00,0.00");
    // Read one frame after UnRegister: the proxy has let go of the listener and the component is
    // gone from the gesture's object.
    EXPECT_EQ(Global("released"), "nil nil");
}

// The script makes its own ExGestureWindow and calls Update by hand after each Step, so that the
// recogniser sees the input of the frame just run.
TEST_F(GestureLua, TheMouseRecogniserPressesClicksAndZoomsByTheWheel) {
    // Needed first: it defines W and H and puts the listeners on the two boxes, which are what the
    // "down 2" below counts. The listener on Ears has no collider and only receives the events.
    env->DoString(kScript, "gesture");
    env->DoString(kMouse, "mouse");
    // Three frames: press, wheel, release. Each ends with a zoom, 0 when the wheel rests and 20
    // for one notch, and the release gives click and up before its zoom.
    EXPECT_EQ(Global("mouse"), "down 2; zoom 0; zoom 20; click; up; zoom 0");
}
