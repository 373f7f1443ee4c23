// The joysticks' values, modes, clicks and the disable, enable and pause steps.
#include "controls_fixture.h"

#include <gtest/gtest.h>

namespace ControlsTest {

class Joysticks : public Controls {};

TEST_F(Joysticks, ValuesFollowTheFingerWithDeadZonesAxesAndSnaps) {
    auto j = Joystick<ZWFixedJoystick>();
    const Vector2 c = Centre(*j);
    const float pi = 3.14159265f;
    // A finger position r pixels from the centre, with the angle counted from straight up towards
    // the right: 30 degrees at 50 pixels is (25, 43.3).
    auto fromUp = [&](float deg, float r) {
        return c + Vector2{std::sin(deg * pi / 180) * r, std::cos(deg * pi / 180) * r};
    };
    // One drag from the centre and what it must give. The set function may be empty, and "to" is a
    // screen position, not an offset. An angle of -1 goes with a stick that reads as at rest.
    struct Case {
        const char* name;
        std::function<void(ZWJoystick&)> set;
        Vector2 to;
        Vector2 direction;
        float deg;
        bool cursorShown;
    } cases[] = {
        {"twice the radius right", {}, c + Vector2{200, 0}, {1, 0}, 0, true},
        {"straight down", {}, c + Vector2{0, -50}, {0, -0.5f}, 270, true},
        {"inside the dead zone",
         [](ZWJoystick& s) { s.DeadZone(0.2f); },
         c + Vector2{10, 0},
         {0, 0},
         -1,
         false},
        {"horizontal only",
         [](ZWJoystick& s) { s.AxisOptions_(AxisOptions::Horizontal); },
         c + Vector2{50, 50},
         {0.5f, 0},
         0,
         true},
        {"snap x at 10 degrees from up",
         [](ZWJoystick& s) { s.SnapX(true); },
         fromUp(10, 50),
         {0, std::cos(10 * pi / 180) * 0.5f},
         90,
         true},
        {"snap x at 30 degrees from up",
         [](ZWJoystick& s) { s.SnapX(true); },
         fromUp(30, 50),
         {1, std::cos(30 * pi / 180) * 0.5f},
         std::atan2(std::cos(30 * pi / 180) * 0.5f, 1.0f) * 180 / pi,
         true},
        {"snap on one axis",
         [](ZWJoystick& s) {
             // The finger at (-30, -20) loses its x to the axis option, and the -0.2 left on y
             // snaps to a full -1, so the angle is 270.
             s.AxisOptions_(AxisOptions::Vertical);
             s.SnapY(true);
         },
         c + Vector2{-30, -20},
         {0, -1},
         270,
         true},
    };
    for (auto& k : cases) {
        // All cases share one stick, so every option goes back to its default first; otherwise a
        // snap or a dead zone would leak into the next case.
        j->DeadZone(0);
        j->AxisOptions_(AxisOptions::Both);
        j->SnapX(false);
        j->SnapY(false);
        if (k.set) k.set(*j);
        Drag(*j, c, k.to);
        EXPECT_NEAR(j->Direction().x, k.direction.x, 1e-3f) << k.name;
        EXPECT_NEAR(j->Direction().y, k.direction.y, 1e-3f) << k.name;
        EXPECT_NEAR(j->Deg(), k.deg, 0.01f) << k.name;
        EXPECT_EQ(Shown(j->cursor), k.cursorShown) << k.name;
        Release(*j, k.to);
        EXPECT_EQ(j->input, Vector2()) << k.name;
        EXPECT_EQ(j->handle->anchoredPosition(), Vector2()) << k.name;
    }
    // The handle travels one radius times the handle range.
    j->AxisOptions_(AxisOptions::Both);
    // A negative range is stored without its sign. The finger 300 pixels out reads as 1, and 1
    // times the radius of 100 times the range of 2 puts the handle at 200.
    j->HandleRange(-2);
    EXPECT_EQ(j->HandleRange(), 2);
    Drag(*j, c, c + Vector2{300, 0});
    EXPECT_NEAR(j->handle->anchoredPosition().x, 200, 1e-3f);
    j->AxisOptions_(AxisOptions::Vertical);
    EXPECT_EQ(j->AxisOptions_(), AxisOptions::Vertical);
}

TEST_F(Joysticks, FloatingAndDynamicBackgroundsShowWhereTheDragBegins) {
    auto floating = Joystick<ZWFloatingJoystick>();
    EXPECT_FALSE(Shown(floating->background));
    const Vector2 c = Centre(*floating);
    // Begins well away from the resting place, so the background has to move. The finger ends 50
    // pixels to the right of it, half a radius.
    Drag(*floating, c + Vector2{100, -300}, c + Vector2{150, -300});
    EXPECT_TRUE(Shown(floating->background));
    // Near (10000, 10000) a world position is good to about 0.001 units, here 0.16 pixels.
    EXPECT_NEAR(Centre(*floating).x, c.x + 100, 0.5f);
    EXPECT_NEAR(Centre(*floating).y, c.y - 300, 0.5f);
    EXPECT_NEAR(floating->Horizontal(), 0.5f, 1e-3f);
    Release(*floating, c);
    EXPECT_FALSE(Shown(floating->background));

    auto dynamic = Joystick<ZWDynamicJoystick>();
    const Vector2 d = Centre(*dynamic);
    Drag(*dynamic, d, d + Vector2{300, 0}); // pulled 3 radii out: the base follows by 2
    EXPECT_NEAR(Centre(*dynamic).x, d.x + 200, 0.5f);
    EXPECT_NEAR(dynamic->Horizontal(), 1, 1e-3f);
}

TEST_F(Joysticks, VariableJoystickSwitchesModesAndTellsClicksFromDrags) {
    auto j = Joystick<ZWVariableJoystick>();
    EXPECT_EQ(ZWVariableJoystick::_instance_, j);
    const Vector2 c = Centre(*j);
    std::vector<std::string> calls;
    ZWVariableJoystick::onPointDownUp_ = [&](Ref<PointerEventData> e, bool down) {
        calls.push_back(std::string(down ? "down" : "up") + (e ? "" : " without data"));
    };
    // Released 3 pixels from the press is a click; 6 on one axis is not.
    j->OnPointerDown(At(c));
    // The handlers are called directly, with no drag between press and release. The release point
    // is kept in curMousePos with z 0.
    j->OnPointerUp(At(c + Vector2{3, -3}));
    EXPECT_TRUE(j->IsClicked());
    EXPECT_EQ(j->curMousePos, Vector3(c.x + 3, c.y - 3, 0));
    j->OnPointerDown(At(c));
    j->OnPointerUp(At(c + Vector2{6, 0}));
    EXPECT_FALSE(j->IsClicked());

    // Fixed: the background stays home; a drag is under way until its end.
    Drag(*j, c + Vector2{0, -400}, c + Vector2{0, -350});
    EXPECT_TRUE(j->IsDraging());
    EXPECT_NEAR(Centre(*j).y, c.y, 0.5f);
    Release(*j, c);
    EXPECT_FALSE(j->IsDraging());
    // Only the drag was reported; the two presses without a drag left nothing in the list.
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "up"}));

    // Dynamic with the finger not followed: pulled beyond the edge, the background stays.
    j->SetMode(JoystickType::Dynamic);
    j->SetBgFollowFinder(false);
    Drag(*j, c, c + Vector2{300, 0});
    EXPECT_NEAR(Centre(*j).x, c.x, 0.5f);
    Release(*j, c);
    j->SetBgFollowFinder(true);
    // The background starts where the drag does, 100 pixels up, and then trails the finger by one
    // radius: 300 - 100 = 200 to the right.
    Drag(*j, c + Vector2{0, 100}, c + Vector2{300, 100});
    EXPECT_NEAR(Centre(*j).x, c.x + 200, 0.5f);
    EXPECT_NEAR(Centre(*j).y, c.y + 100, 0.5f);
    // At the end the scripts' rule keeps or hides the cursor.
    ZWVariableJoystick::checkHideRule_ = [] { return false; };
    // The rule is asked at the release, so it must be set before it. Its false hides the cursor
    // and leaves the background shown.
    Release(*j, c);
    EXPECT_FALSE(Shown(j->cursor));
    EXPECT_TRUE(Shown(j->background));
    // Back to fixed: home again.
    j->SetMode(JoystickType::Fixed);
    // SetMode alone brings the background back from 200 pixels to the right, with no new touch.
    EXPECT_NEAR(Centre(*j).x, c.x, 0.5f);

    // A pause ends a drag with no event data.
    calls.clear();
    Drag(*j, c, c + Vector2{50, 0});
    Application::SendPause(true);
    EXPECT_FALSE(j->IsDraging());
    EXPECT_EQ(j->input, Vector2());
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "up without data"}));
    // The pause state is lifted again so that it does not reach past this test.
    Application::SendPause(false);
}

TEST_F(Joysticks, EnablingShowsTheHandleThatDisablingHid) {
    auto j = Joystick<ZWVariableJoystick>();
    Drag(*j, Centre(*j), Centre(*j) + Vector2{50, 0});
    // The drag has not been released, so disabling must end it as well as hide the parts.
    j->enabled(false);
    EXPECT_FALSE(Shown(j->handle));
    EXPECT_FALSE(Shown(j->cursor));
    EXPECT_FALSE(j->IsDraging());
    j->enabled(true);
    EXPECT_TRUE(Shown(j->handle));
}

TEST_F(Joysticks, AJoystickOutsideACanvasSaysSoOnceAndIgnoresDrags) {
    LogCapture log;
    auto j = Joystick<ZWFixedJoystick>(false);
    // Three drags and three frames each give the stick a chance to complain again, yet the log
    // holds one line.
    for (int i = 0; i < 3; ++i) Drag(*j, {10, 10}, {50, 50});
    Frames(3);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"The Joystick is not placed inside a canvas"}));
    EXPECT_EQ(j->input, Vector2());
}

} // namespace ControlsTest
