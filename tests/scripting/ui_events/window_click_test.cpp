// A real mouse click in a window (under a virtual X server) reaches Lua: the X server gets a
// faked pointer click, the window passes it on as finger 0, the event system and the mediator
// hand it to the Lua callback.
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/lua/lua_env.h"
#include "engine/platform/input/input.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "scripting/ui_events/ui_event_mediator.h"

#include "x_click.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(WindowClick, AMouseClickReachesLua) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display to open a window on";
    ASSERT_TRUE(XClick::Open());
    Log::SetTerminal(false);
    Time::UseSteppedClock(1.0f / 30);
    GraphicsOptions o;
    o.headless = false;
    o.width = 320;
    o.height = 240;
    GraphicsDevice::Open(o);
    SceneManager::CreateScene("UI");
    auto env = MakeRef<LuaEnv>();
    env->DoString(R"lua(
        local E = Native.Engine
        Clicks = 0
        Native.UIEventMediator.OnButtonClickedAction = function(t, data) Clicks = Clicks + 1 end
        local root = E.SceneObject.Create("UI")
        root:AddComponent(E.Canvas)
        root:AddComponent(E.GraphicRaycaster)
        E.SceneObject.Create("EventSystem"):AddComponent(E.EventSystem)
        local b = E.DefaultControls.CreateButton("Click", root.transform)
        b.transform.sizeDelta = E.Vector2(320, 240)   -- the whole window
        Native.UIEventMediator.RegisterButtonClicked(b.transform, 0)
    )lua",
                  "window");
    for (int i = 0; i < 5; ++i) FrameLoop::Step();
    XClick::ButtonAtTopWindowCentre(true);
    for (int i = 0; i < 3; ++i) FrameLoop::Step();
    XClick::ButtonAtTopWindowCentre(false);
    int clicks = 0;
    for (int i = 0; i < 20 && clicks == 0; ++i) {
        FrameLoop::Step();
        clicks = env->Global<int>("Clicks");
    }
    EXPECT_EQ(clicks, 1);
    env->Dispose();
    UIEventMediator::OnButtonClickedAction = nullptr;
    FrameLoop::Shutdown();
    Input::Reset();
    GraphicsDevice::Close();
    XClick::Close();
    Log::SetTerminal(true);
}
