// The UI event mediator from Lua: injected touches on a button inside a real scroll view give a
// click, a long press and a drag that the scroll view follows; the click rules hold.
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/lua/lua_env.h"
#include "engine/platform/input/input.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/default_controls.h"
#include "scripting/ui_events/ui_event_mediator.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

std::string Source(const std::string& rel) {
    // getenv may return null, which std::string must not be built from; without the variable,
    // paths are relative to the working directory.
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + rel;
}

struct Mediator : ::testing::Test {
    Ref<LuaEnv> env = MakeRef<LuaEnv>();
    void SetUp() override {
        Log::SetTerminal(false);
        // Each frame counts as exactly 0.1 s, so hold times and click intervals below can be
        // reckoned in frames.
        Time::UseSteppedClock(0.1f);
        GraphicsOptions o;
        o.width = 540;
        o.height = 960;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("UI");
        Input::Reset();
    }
    void TearDown() override {
        env->Dispose();
        // The actions are static and outlive a test. One left set could call into the disposed Lua
        // environment, or into a lambda whose captured locals are gone.
        UIEventMediator::OnButtonClickedAction = nullptr;
        UIEventMediator::OnStartPressedAction = nullptr;
        UIEventMediator::OnPressedAction = nullptr;
        UIEventMediator::OnEndPressedAction = nullptr;
        UIEventMediator::OnPointerDownAction = nullptr;
        UIEventMediator::OnPointerUpAction = nullptr;
        FrameLoop::Shutdown();
        Input::Reset();
        GraphicsDevice::Close();
        Log::SetTerminal(true);
    }
    // Turns a script error into a test failure that shows its message. FAIL returns from this
    // helper, not from the test that called it.
    void Run(const std::string& file) {
        try {
            env->DoString(ReadFile(Source(file)), "press_in_scroll");
        } catch (const Error& e) {
            FAIL() << e.Message();
        }
    }
    // Reads the Lua table afresh on each call, so a test can compare what was heard before and
    // after more frames.
    std::vector<std::string> Heard() { return env->GetTable("Heard")->As<std::vector<std::string>>(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) FrameLoop::Step();
    }
    // Averages two opposite corners: (100, 200) and (300, 260) give (200, 230). The world position
    // is used directly as the touch position. The script must have run first, since it provides
    // the global Button.
    Vector2 ButtonCentre() {
        auto b = env->Global<Ref<SceneObject>>("Button");
        Vector3 c[4];
        Cast<RectTransform>(b->transform())->GetWorldCorners(c);
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    Vector2 ContentPosition() { return env->Global<Ref<RectTransform>>("Content")->anchoredPosition(); }
};

} // namespace

TEST_F(Mediator, ATapIsADownAnUpAndAClick) {
    Run("tests/scripting/ui_events/scripts/press_in_scroll.lua");
    Frames(2);
    Vector2 at = ButtonCentre();
    Input::PressTouch(1, at);
    // A frame between press and release lets the press be handled as an event of its own.
    Frames(1);
    Input::ReleaseTouch(1, at);
    Frames(1);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"down:Button", "up:Button", "click:Button"}));
}

TEST_F(Mediator, AHoldStartsALongPressAndSwallowsTheClick) {
    Run("tests/scripting/ui_events/scripts/press_in_scroll.lua");
    Frames(2);
    Vector2 at = ButtonCentre();
    Input::PressTouch(1, at);
    Frames(5); // 0.5 s held: not yet more than the trigger time
    EXPECT_EQ(Heard(), (std::vector<std::string>{"down:Button"}));
    // These two frames bring the hold to 0.7 s, past the trigger time, with room for both the
    // start and a repeat.
    Frames(1);
    Frames(1);
    Input::ReleaseTouch(1, at);
    Frames(1);
    auto h = Heard();
    // Guards the indexing below. The end is checked from the back because the number of "pressed"
    // entries depends on how many frames the hold lasts.
    ASSERT_GE(h.size(), 4u);
    EXPECT_EQ(h[1], "startpress:Button");
    EXPECT_EQ(h[2], "pressed:Button") << "with an interval of 0 it repeats every frame";
    EXPECT_EQ(h[h.size() - 2], "endpress:Button");
    EXPECT_EQ(h.back(), "up:Button") << "no click after a long press";
}

TEST_F(Mediator, ADragOnTheButtonMovesTheScrollViewAndIsNoClick) {
    Run("tests/scripting/ui_events/scripts/press_in_scroll.lua");
    Frames(2);
    Vector2 at = ButtonCentre();
    Vector2 before = ContentPosition();
    Input::PressTouch(1, at);
    Frames(1);
    for (int i = 1; i <= 4; ++i) {
        // Each position is measured from the starting point, not from the last move: 30, 60, 90,
        // then 120. The release happens at 120 too, so it adds no movement.
        Input::MoveTouch(1, at + Vector2{0, 30.0f * i});
        Frames(1);
    }
    Input::ReleaseTouch(1, at + Vector2{0, 120});
    Frames(1);
    Vector2 after = ContentPosition();
    // Asks for less than half of the 120 moved, so the content need not follow the finger one to
    // one.
    EXPECT_GT(after.y, before.y + 50) << "the scroll view followed the finger";
    for (const auto& e : Heard()) EXPECT_NE(e, "click:Button") << "a drag inside a scroll view is no click";
    // The unset drag callbacks were skipped: the press ended normally.
    EXPECT_EQ(Heard().back(), "up:Button");
}

TEST_F(Mediator, ClickIntervalAndMissingToggle) {
    Run("tests/scripting/ui_events/scripts/press_in_scroll.lua");
    Frames(2);
    auto b = env->Global<Ref<SceneObject>>("Button");
    UIEventMediator::RegisterButtonClicked(b->transform(), 0.5f);
    Vector2 at = ButtonCentre();
    int clicks = 0;
    // Replaces whatever action was set before, so from here on clicks are counted here.
    UIEventMediator::OnButtonClickedAction = [&](Ref<Transform>, Ref<PointerEventData>) { ++clicks; };
    // One tap takes two frames, 0.2 s, and its click comes with the second.
    auto tap = [&] {
        Input::PressTouch(1, at);
        Frames(1);
        Input::ReleaseTouch(1, at);
        Frames(1);
    };
    tap();     // t = 0.2
    Frames(1); // 0.3 later: still inside the interval
    tap();
    EXPECT_EQ(clicks, 1);
    // Counted from the first press, the clicks fall at 0.2 and 0.5 s, and the second is dropped as
    // only 0.3 s have passed. Three frames and a tap later it is 1.0 s, which is 0.8 s after the
    // counted click, so this one goes through.
    Frames(3);
    tap();
    EXPECT_EQ(clicks, 2);
    // A toggle that is not there is logged, and registration stops there.
    std::vector<std::string> logged;
    // Kept in a variable because Remove needs the same callback that was added. It writes to the
    // local list, so it must be taken off before the test ends.
    Callback<void(const std::string&, const std::string&, LogLevel)> n =
        [&](const std::string& t, const std::string&, LogLevel) { logged.push_back(t); };
    Log::Notice().Add(n);
    UIEventMediator::RegisterToggleChanged(b->transform());
    Log::Notice().Remove(n);
    // back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("Button have no toggle component"), std::string::npos);
}
