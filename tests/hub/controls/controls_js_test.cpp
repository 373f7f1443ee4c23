// The hub's controls as the hub's JavaScript uses them in the running loop: touches injected
// into the input, frames drawn headless on portrait screens, values read and options set from
// JavaScript, screenshots kept for a person to look at (KALVET_TEST_PICTURES).
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/render_texture.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/texture.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/platform/folders.h"
#include "engine/platform/input/input.h"
#include "engine/platform/scratch.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "hub/controls/zw_camera_fllow.h"
#include "hub/controls/zw_joystick.h"
#include "hub/controls/zw_joystick_player_controller.h"
#include "hub/script_host/zw_puerts_manager.h"
#include "hub/startup/zw_build_config.h"
#include "hub/startup/zw_startup.h"
#include "hub/startup/zw_version.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace Engine;
using namespace Yarlo;

// What the hub's scripts keep: the four sticks, the figure's journal of contacts and taps.
const char* kAppInit = R"(
const Y = Native.Yarlo;
const E = Native.Engine;
globalThis.stick = name => E.SceneObject.Find(name).GetComponent(Y[name]);
globalThis.fmt = v => (Math.abs(v) < 0.005 ? 0 : v).toFixed(2);
globalThis.values = s => [fmt(s.Horizontal), fmt(s.Vertical), Math.round(s.Deg)].join(" ");
globalThis.journal = [];
globalThis.note = what => other => globalThis.journal.push(what + ":" + (other ? other.name : "none"));
Native.ZWPuertsManager.inited = true;
)";
// Each export is empty, so the scripts do no work of their own from frame to frame. Whatever a
// test reads was put there by its own Run and Js calls or by the C++ components.
const char* kFunctionCaller = R"(
export function jSUpdate() {}
export function jSFixedUpdate() {}
export function appDestroy() {}
export function returnReceiveEvent(e) {}
export function returnFire(event, reason) {}
export function returnReceiveMessage(body) {}
)";

// The handle, the cursor and the background are the colours compared with pixels. They lie much
// further apart than Near's tolerance (background 0.6 against handle 1), so one cannot pass for
// another. Keep such gaps when changing a colour.
struct Colors {
    static constexpr Color area{0.2f, 0.2f, 0.3f, 0.25f}, background{0.6f, 0.6f, 0.6f, 1}, handle{1, 1, 1, 1},
        cursor{0.9f, 0.1f, 0.1f, 1}, map{0.1f, 0.45f, 0.15f, 1}, hero{0.1f, 0.3f, 0.95f, 1},
        zone{0.95f, 0.85f, 0.1f, 1}, wall{0.5f, 0.3f, 0.1f, 1}, narrow{0.15f, 0.3f, 0.5f, 1},
        clear{0.05f, 0.05f, 0.08f, 1};
};

// The parameter is the screen's size in pixels, so each test body runs once per size. Distances in
// the tests are written in reference units and go through Ref720, which lets the same numbers hold
// on both screens.
class HubControls : public ::testing::TestWithParam<Vector2> {
protected:
    // The order matters: the device is open before anything draws, the script files are on disk
    // before the script host starts, and the scene with its sticks stands before a script looks
    // for them by name.
    void SetUp() override {
        Log::SetTerminal(false);
        const Vector2 size = GetParam();
        width = static_cast<int>(size.x);
        height = static_cast<int>(size.y);
        GraphicsOptions o;
        o.width = width;
        o.height = height;
        GraphicsDevice::Open(o);
        Input::Reset();
        // The process id keeps test processes running side by side out of each other's folder.
        // Tests within one process share the name, so the folder is emptied here first and removed
        // again in TearDown.
        dir = fs::temp_directory_path() / ("kalvet_hub_controls_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "app" / "resources" / "puerts");
        fs::create_directories(dir / "app" / "resources" / "zwCode");
        Folders::Setup(dir / "app", "hub.controls", dir / "data");
        PackagedResources::SetFolder(dir / "app" / "resources");
        WriteFileAtomically(dir / "app" / "resources" / "puerts" / "appInit.mjs", kAppInit);
        WriteFileAtomically(dir / "app" / "resources" / "zwCode" / "functionCaller.mjs", kFunctionCaller);
        // The frame and the physics step are both 0.02 s, so frame counts translate into time
        // whatever the machine's speed: 50 frames are one second.
        Time::UseSteppedClock(0.02f);
        Time::fixedDeltaTime(0.02f);
        SceneManager::CreateScene("Yarlo");
        // Gravity is global to the physics, not part of the scene, which is why TearDown sets it
        // back to -9.81 for tests that come later in the process.
        Physics2D::gravity({0, 0});
        auto hub = SceneObject::Create("ZWGameObject");
        ZWStartup::inst = hub->AddComponent<ZWStartup>();
        auto camObject = SceneObject::Create("ZWCamera");
        camObject->transform()->position({10000, 10000, -10});
        cam = camObject->AddComponent<Camera>();
        cam->orthographic(true);
        // Half the view's height in world units: the camera sees 10 units from top to bottom. Both
        // screens have the ratio 0.45, so it sees 4.5 units across on either of them. The camera
        // limits in the map test rest on these numbers.
        cam->orthographicSize(5);
        cam->clearFlags(CameraClearFlags::SolidColor);
        cam->backgroundColor(Colors::clear);
        ZWStartup::inst->ZWCamera = cam;
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        BuildUi();
        ZWPuertsManager::Init(true);
        // The parts given to the sticks in BuildUi are in place before these first frames run.
        Frames(2);
    }
    // The script host goes first, while the scene its scripts refer to still exists, and the
    // graphics device closes only after the frame loop has shut down. The check on the host lets
    // this run when none was made.
    void TearDown() override {
        if (auto host = ZWPuertsManager::inst()) host->DestroySelf();
        FrameLoop::Shutdown();
        // These three are static and outlive the scene. Left set, they would carry a callback or a
        // stick from one test into the next.
        ZWVariableJoystick::onPointDownUp_ = nullptr;
        ZWVariableJoystick::checkHideRule_ = nullptr;
        ZWVariableJoystick::_instance_ = nullptr;
        Input::Reset();
        GraphicsDevice::Close();
        fs::remove_all(dir);
        Physics2D::gravity({0, -9.81f});
        Log::SetTerminal(true);
    }

    // Both anchors are the same point, so the size delta is the box's full size and the position
    // is its offset from that point. A caller that later spreads the anchors, as the quarters do,
    // changes what the size delta means.
    static Ref<Image> Box(const char* name, const Ref<Transform>& parent, Vector2 at, Vector2 size, Color c,
                          Vector2 anchor = {0.5f, 0.5f}) {
        auto rect = UI::CreateObject(name, parent);
        rect->anchorMin(anchor);
        rect->anchorMax(anchor);
        rect->sizeDelta(size);
        rect->anchoredPosition(at);
        auto image = rect->sceneObject()->AddComponent<Image>();
        image->color(c);
        return image;
    }

    // The screen's canvas as the hub's: drawn by the hub's camera, scaled for 720 x 1600, one
    // stick in each quarter; then the map in the world, with the figure.
    void BuildUi() {
        auto ui = SceneObject::Create("UI");
        auto canvas = ui->AddComponent<Canvas>();
        canvas->renderMode(RenderMode::ScreenSpaceCamera);
        canvas->worldCamera(cam);
        // The camera stands at z -10, so the canvas lies at z -5, in front of the map at z 0. The
        // sticks are therefore drawn over the map.
        canvas->planeDistance(5);
        auto scaler = ui->AddComponent<CanvasScaler>();
        scaler->uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
        // The two screens share the reference's proportions, so the scale is exactly 1 at 720 x
        // 1600 and 1.5 at 1080 x 2400, the same factor Ref720 applies.
        scaler->referenceResolution({720, 1600});
        ui->AddComponent<GraphicRaycaster>();
        // The order of this table is the order of the sticks vector, and the tests use its
        // indexes: 0 fixed, 1 floating, 2 dynamic, 3 variable. The minimum anchor places the
        // quarter, with y 0 at the bottom.
        struct Quarter {
            const char* name;
            Vector2 min;
        } quarters[] = {{"ZWFixedJoystick", {0, 0}},
                        {"ZWFloatingJoystick", {0.5f, 0}},
                        {"ZWDynamicJoystick", {0, 0.5f}},
                        {"ZWVariableJoystick", {0.5f, 0.5f}}};
        for (auto& q : quarters) {
            auto area = Box(q.name, ui->transform(), {0, 0}, {0, 0}, Colors::area);
            auto rect = Cast<RectTransform>(area->transform());
            rect->anchorMin(q.min);
            // With anchors half a screen apart and a zero size delta the area fills its quarter,
            // 360 x 800 reference units. That whole area takes the touches, not just the
            // background.
            rect->anchorMax(q.min + Vector2{0.5f, 0.5f});
            // 200 units wide gives the stick a radius of 100, so an offset of 50 units reads as
            // 0.5 in the tests.
            auto bg = Cast<RectTransform>(
                Box("Background", rect, {0, 0}, {200, 200}, Colors::background)->transform());
            auto handle =
                Cast<RectTransform>(Box("Handle", bg, {0, 0}, {80, 80}, Colors::handle)->transform());
            auto cursor =
                Cast<RectTransform>(Box("Cursor", bg, {0, 0}, {140, 16}, Colors::cursor)->transform());
            // The pivot at the middle of its left end makes the cursor turn about the background's
            // centre and reach 140 units outwards from it.
            cursor->pivot({0, 0.5f});
            // The first sibling is drawn first, so the handle covers the cursor where they
            // overlap.
            cursor->SetAsFirstSibling();
            Ref<ZWJoystick> stick;
            const std::string name = q.name;
            // The object's name picks the component's type, and the scripts' stick() relies on the
            // same match: it finds the object by name and then asks for the component of that
            // name.
            if (name == "ZWFixedJoystick") stick = area->sceneObject()->AddComponent<ZWFixedJoystick>();
            if (name == "ZWFloatingJoystick") stick = area->sceneObject()->AddComponent<ZWFloatingJoystick>();
            if (name == "ZWDynamicJoystick") stick = area->sceneObject()->AddComponent<ZWDynamicJoystick>();
            if (name == "ZWVariableJoystick") stick = area->sceneObject()->AddComponent<ZWVariableJoystick>();
            stick->background = bg;
            stick->handle = handle;
            stick->cursor = cursor;
            sticks.push_back(stick);
        }
        BuildMap();
    }
    void BuildMap() {
        auto mapObject = SceneObject::Create("Map");
        // The map shares the camera's centre at (10000, 10000). Subtracting 10000 from a world
        // position gives the map offset, as the scripts' heroX and camX do.
        mapObject->transform()->position({10000, 10000, 0});
        auto canvas = mapObject->AddComponent<Canvas>();
        canvas->renderMode(RenderMode::WorldSpace);
        canvas->worldCamera(cam);
        Cast<RectTransform>(mapObject->transform())->sizeDelta({20, 40});
        Box("followRect", mapObject->transform(), {0, 0}, {20, 40}, Colors::map);
        // Kept inactive until the test of a narrow map needs it: 3 units wide, less than the 4.5
        // the camera sees.
        Box("narrowRect", mapObject->transform(), {0, 0}, {3, 40}, Colors::narrow)
            ->sceneObject()
            ->SetActive(false);
        auto figures = UI::CreateObject("Figures", mapObject->transform());
        auto zone = Box("Zone", figures, {2, 0}, {1, 3}, Colors::zone);
        // As a trigger the zone lets the figure pass through and only reports it. The wall's
        // collider below is solid and stops the figure.
        zone->sceneObject()->AddComponent<BoxCollider2D>()->isTrigger(true);
        zone->sceneObject()->AddComponent<ZWPlayerMonoCtrl>();
        auto wall = Box("Wall", figures, {4, 0}, {1, 6}, Colors::wall);
        wall->sceneObject()->AddComponent<BoxCollider2D>();
        wall->sceneObject()->AddComponent<ZWPlayerColliderController>();
        auto hero = Box("Hero", figures, {0, 0}, {0.5f, 0.5f}, Colors::hero);
        auto rb = hero->sceneObject()->AddComponent<Rigidbody2D>();
        rb->gravityScale(0);
        // Without this a push against the wall could turn the figure.
        rb->freezeRotation(true);
        hero->sceneObject()->AddComponent<CircleCollider2D>()->radius(0.25f);
        hero->sceneObject()->AddComponent<ZWJoystickPlayerController>();
        hero->sceneObject()->AddComponent<ZWCameraFllow>();
        SceneObject::Create("Shaker")->AddComponent<ZWScreenShake>();
    }

    // String() around the expression brings numbers, booleans and arrays back as text; an array
    // comes out joined with commas. It takes an expression, not statements, since it stands inside
    // a call.
    std::string Js(const std::string& expression) {
        return ZWPuertsManager::inst()->ZWEval<std::string>("String(" + expression + ")", "");
    }
    // The braces give each call its own block, so several calls can declare the same const, such
    // as s. Anything a later call needs must be put on globalThis.
    void Run(const std::string& code) { ZWPuertsManager::inst()->ZWEval("{" + code + "}"); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) FrameLoop::Step();
    }
    /// The screen point of a stick's background centre.
    Vector2 Centre(int stick) const {
        // Reads the background where it is now. The floating, dynamic and variable sticks may move
        // it, so a test that needs the resting place must take it before the touch.
        return RectTransformUtility::WorldToScreenPoint(
            cam.Get(), sticks[static_cast<std::size_t>(stick)]->background->position());
    }
    /// The screen point of an offset in reference units (720 x 1600).
    Vector2 Ref720(Vector2 v) const { return v * (static_cast<float>(width) / 720); }
    /// Presses at from and drags to to by way of the midpoint, where the drag begins (the finger
    /// has moved beyond the drag threshold there); returns that midpoint.
    Vector2 Touch(Vector2 from, Vector2 to) {
        // Each step gets a frame of its own, so press, drag begin and drag are handled one after
        // the other. The finger stays down at the end, which lets a test look at the held stick;
        // the caller must end the touch with Lift.
        Input::PressTouch(0, from);
        Frames(1);
        Input::MoveTouch(0, from + (to - from) * 0.5f);
        Frames(1);
        Input::MoveTouch(0, to);
        Frames(1);
        return from + (to - from) * 0.5f;
    }
    void Lift(Vector2 at) {
        Input::ReleaseTouch(0, at);
        Frames(2);
    }
    std::string Shot(const std::string& name) {
        // The size in the name keeps the runs on the two screens from overwriting each other's
        // pictures.
        const std::string file = name + "_" + std::to_string(width) + "x" + std::to_string(height) + ".png";
        ScreenCapture::WriteScreenshot(::Testing::Picture(file));
        return file;
    }
    // Captures the whole frame for a single pixel. The coordinates are those of
    // WorldToScreenPoint, cut to whole pixels, with no flip between screen and texture.
    Color Pixel(Vector2 at) {
        auto shot = ScreenCapture::CaptureScreenshotAsTexture();
        return shot->GetPixel(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    // Compares channel by channel and leaves alpha out. The default tolerance of 0.08 is about 20
    // steps of an 8-bit channel.
    static bool Near(Color a, Color b, float tol = 0.08f) {
        return std::fabs(a.r - b.r) < tol && std::fabs(a.g - b.g) < tol && std::fabs(a.b - b.b) < tol;
    }

    int width = 720, height = 1600;
    fs::path dir;
    Ref<Camera> cam;
    // Filled by BuildUi in the order of its quarters; Centre and the tests index it directly.
    std::vector<Ref<ZWJoystick>> sticks;
};

TEST_P(HubControls, TouchesDriveEachJoystickAndJavaScriptReadsIt) {
    // Fixed: a drag to twice the radius right reads (1, 0) at 0 degrees; the handle sits one
    // radius out and the cursor points right.
    const Vector2 fixed = Centre(0);
    Touch(fixed, fixed + Ref720({200, 0}));
    // 200 units over a radius of 100 would be 2, but the value is held to a length of 1. The three
    // parts are horizontal, vertical and whole degrees; fmt turns tiny negatives into 0 so that
    // "-0.00" cannot appear.
    EXPECT_EQ(Js("values(stick('ZWFixedJoystick'))"), "1.00 0.00 0");
    EXPECT_TRUE(Near(Pixel(fixed + Ref720({100, 0})), Colors::handle));
    // The handle, centred at 100 and 80 wide, covers 60 to 140. At 30 the cursor is in plain view.
    EXPECT_TRUE(Near(Pixel(fixed + Ref720({30, 0})), Colors::cursor));
    Shot("fixed_right");
    Lift(fixed + Ref720({200, 0}));
    // A resting stick has -1 for its angle, which keeps it apart from 0, the angle of pointing
    // right.
    EXPECT_EQ(Js("values(stick('ZWFixedJoystick'))"), "0.00 0.00 -1");
    EXPECT_TRUE(Near(Pixel(fixed), Colors::handle)); // back in the middle

    // Dead zone, one axis and snaps, set from the scripts.
    Run("const s = stick('ZWFixedJoystick'); s.DeadZone = -0.2;");
    // 10 units are 0.1 of the radius, inside the dead zone of 0.2, so both values and the angle
    // read as at rest. DeadZone reads back as 0.20 although -0.2 was set: the sign is dropped.
    Touch(fixed, fixed + Ref720({10, 0}));
    EXPECT_EQ(Js("fmt(stick('ZWFixedJoystick').DeadZone) + ' ' + values(stick('ZWFixedJoystick'))"),
              "0.20 0.00 0.00 -1");
    EXPECT_FALSE(Near(Pixel(fixed + Ref720({30, 0})), Colors::cursor)); // hidden
    Lift(fixed);
    // The same stick serves the whole sequence and keeps its options, so each step must undo the
    // one before. Here the dead zone goes back to 0 before the axis is limited.
    Run("const s = stick('ZWFixedJoystick'); s.DeadZone = 0; s.AxisOptions = "
        "Native.Yarlo.AxisOptions.Horizontal;");
    // Up and right by half a radius each. With the horizontal axis alone the vertical half is
    // dropped and the angle becomes 0 instead of 45.
    Touch(fixed, fixed + Ref720({50, 50}));
    EXPECT_EQ(Js("values(stick('ZWFixedJoystick')) + ' ' + stick('ZWFixedJoystick').AxisOptions"),
              "0.50 0.00 0 1");
    Lift(fixed);
    Run("const s = stick('ZWFixedJoystick'); s.AxisOptions = Native.Yarlo.AxisOptions.Both; s.SnapX = true;");
    Touch(fixed, fixed + Ref720({17, 49})); // about 19 degrees from up
    EXPECT_EQ(Js("fmt(stick('ZWFixedJoystick').Horizontal)"), "0.00");
    Lift(fixed);
    // Here x is 0.29 of the radius and snaps to a full 1, while the 0.17 of the touch before
    // snapped to 0. The angle from up decides, and the switch lies somewhere between these two.
    Touch(fixed, fixed + Ref720({29, 50})); // about 30 degrees from up
    EXPECT_EQ(Js("fmt(stick('ZWFixedJoystick').Horizontal)"), "1.00");
    Lift(fixed);

    // Floating: the background comes where the finger lands and goes at the release.
    const Vector2 floating = Centre(1) + Ref720({60, -150});
    // The drag begins at the midpoint, 60 units down, and the background is placed there. The
    // finger then goes 60 further, which is why the stick reads -0.60 and not -1.20.
    const Vector2 landed = Touch(floating, floating + Ref720({0, -120}));
    EXPECT_EQ(Js("values(stick('ZWFloatingJoystick'))"), "0.00 -0.60 270");
    EXPECT_NEAR(Centre(1).x, landed.x, 1.5f);
    EXPECT_NEAR(Centre(1).y, landed.y, 1.5f);
    // The handle covers 20 to 100 units below the centre and the cursor points down too, so 85
    // above the centre shows bare background.
    EXPECT_TRUE(Near(Pixel(landed + Ref720({0, 85})), Colors::background));
    EXPECT_TRUE(Near(Pixel(landed + Ref720({0, -60})), Colors::handle));
    Shot("floating_down");
    Lift(floating);
    EXPECT_FALSE(Near(Pixel(landed + Ref720({0, 85})), Colors::background));

    // Dynamic: pulled three radii out, the background follows two.
    const Vector2 dynamic = Centre(2);
    Touch(dynamic, dynamic + Ref720({-300, 0}));
    EXPECT_EQ(Js("values(stick('ZWDynamicJoystick'))"), "-1.00 0.00 180");
    // The background ends one radius behind the finger: 300 out less 100 is 200. Because it trails
    // the finger, the result does not depend on where the drag began.
    EXPECT_NEAR(Centre(2).x, dynamic.x - Ref720({200, 0}).x, 1.5f);
    Shot("dynamic_pulled_left");
    Lift(dynamic);

    // Variable: a click, then a drag reported to the scripts; in floating mode the background
    // follows the finger; a disable hides handle and cursor, an enable shows the handle again;
    // a pause ends the drag with no event data.
    Run(R"(
      const V = Native.Yarlo.ZWVariableJoystick;
      globalThis.downUp = [];
      V.onPointDownUp = (data, down) => globalThis.downUp.push((down ? "down" : "up") + (data ? "" : "-nodata"));
    )");
    const Vector2 variable = Centre(3);
    Input::PressTouch(0, variable);
    Frames(1);
    // Let go one reference unit from the press on each axis, near enough to count as a click.
    Lift(variable + Ref720({2, 2}) * 0.5f);
    EXPECT_EQ(Js("stick('ZWVariableJoystick').IsClicked"), "true");
    // IsClicked stays true until someone clears it. It is cleared here so that the check after the
    // drag shows that a drag does not set it.
    Run("stick('ZWVariableJoystick').IsClicked = false; "
        "stick('ZWVariableJoystick').SetMode(Native.Yarlo.JoystickType.Floating)");
    const Vector2 at = variable + Ref720({-80, -100});
    // Half of (140, 140) goes into beginning the drag, so the stick sees (70, 70) from its new
    // centre. Its length of 0.99 is just under 1 and is not shortened, hence 0.70 on both axes at
    // 45 degrees.
    const Vector2 base = Touch(at, at + Ref720({140, 140}));
    // The list holds a single "down": the click before it was not reported, only the beginning of
    // the drag.
    EXPECT_EQ(Js("stick('ZWVariableJoystick').IsDraging + ' ' + stick('ZWVariableJoystick').IsClicked + ' ' "
                 "+ downUp"),
              "true false down");
    EXPECT_TRUE(Near(Pixel(base + Ref720({-85, 0})), Colors::background));
    EXPECT_TRUE(Near(Pixel(base + Ref720({70, 70})), Colors::handle));
    EXPECT_EQ(Js("values(stick('ZWVariableJoystick'))"), "0.70 0.70 45");
    Shot("variable_floating_up_right");
    // Disabled while the finger is still down, so the stick has to clear up without a release
    // event.
    Run("stick('ZWVariableJoystick').enabled = false");
    Frames(1);
    EXPECT_FALSE(Near(Pixel(base + Ref720({70, 70})), Colors::handle));
    EXPECT_FALSE(Near(Pixel(base + Ref720({30, 30})), Colors::cursor));
    Shot("variable_disabled");
    Run("stick('ZWVariableJoystick').enabled = true");
    Frames(1);
    Shot("variable_enabled");
    EXPECT_EQ(Js("stick('ZWVariableJoystick').handle.sceneObject.activeSelf"), "true");
    Application::SendPause(true);
    Frames(1);
    // There is exactly one "up" for the one "down", though the stick was disabled, enabled and
    // paused within the same press. The missing event data shows as "-nodata", so a script
    // callback must be ready for null.
    EXPECT_EQ(Js("stick('ZWVariableJoystick').IsDraging + ' ' + downUp + ' ' + "
                 "values(stick('ZWVariableJoystick'))"),
              "false down,up-nodata 0.00 0.00 -1");
    Application::SendPause(false);
    Lift(at);
    Shot("variable_after_pause");
}

// The figure on its Box2D map, walked by the stick and by taps from the scripts; the camera
// follows inside the map and shakes.
TEST_P(HubControls, TheFigureWalksTheMapAndTheCameraFollowsInsideIt) {
    if (width != 720) GTEST_SKIP() << "one screen is enough for the map";
    cam->nearClipPlane(-50); // a tap's target takes the camera's z: the figure walks into its plane
    // The mark function adds a line only when it differs from the last one, so the Stay call of
    // each step leaves one entry instead of dozens. The figure's own contacts go to journal, those
    // seen by the zone and the wall to relayed.
    Run(R"(
      const Y = Native.Yarlo, E = Native.Engine;
      const hero = E.SceneObject.Find("Hero");
      globalThis.hero = hero.GetComponent(Y.ZWJoystickPlayerController);
      globalThis.follow = hero.GetComponent(Y.ZWCameraFllow);
      globalThis.shake = E.SceneObject.Find("Shaker").GetComponent(Y.ZWScreenShake);
      globalThis.relayed = [];
      const mark = (what, into = journal) => other => {
        const line = what + ":" + (other ? other.name : "none");
        if (into[into.length - 1] !== line) into.push(line);
      };
      for (const kind of ["Enter", "Stay", "Exit"]) {
        globalThis.hero["onTrigger" + kind] = mark("trigger" + kind);
        globalThis.hero["onCollision" + kind] = mark("collision" + kind);
      }
      E.SceneObject.Find("Zone").GetComponent(Y.ZWPlayerMonoCtrl).onTriggerEnter2D = mark("zone sees", relayed);
      E.SceneObject.Find("Wall").GetComponent(Y.ZWPlayerColliderController).onCollisionEnter = mark("wall feels", relayed);
      globalThis.hero.speed = 3;
      globalThis.hero.CanMove = true;
      globalThis.heroX = () => hero.transform.position.x - 10000;
      globalThis.heroY = () => hero.transform.position.y - 10000;
      globalThis.camX = () => follow.cam.transform.position.x - 10000;
      globalThis.camY = () => follow.cam.transform.position.y - 10000;
    )");
    // Nothing in the test hands the stick to the figure; the controller found it by itself. The
    // strict comparison also shows that both paths give the scripts the same object.
    EXPECT_EQ(Js("hero.variableJoystick === stick('ZWVariableJoystick')"), "true");
    // The stick in eight directions: Direction follows the sectors.
    const Vector2 c = Centre(3);
    std::string directions;
    for (int i = 0; i < 8; ++i) {
        // Steps of 45 degrees counted from the right towards up. Right reads 8, up-right 1, up 2,
        // and so on round to 7 for down-right; 0 is left for standing still.
        const float a = static_cast<float>(i) * 3.14159265f / 4;
        Touch(c, c + Ref720({std::cos(a) * 80, std::sin(a) * 80}));
        directions += Js("hero.Direction") + " ";
        Lift(c + Ref720({std::cos(a) * 80, std::sin(a) * 80})); // away from the press: no click
    }
    EXPECT_EQ(directions, "8 1 2 3 4 5 6 7 ");
    // The eight touches moved the figure, so it goes back to the start. Setting the length to 0
    // empties the journal in place; the same array stays in use.
    Run("hero.transform.position = new Native.Engine.Vector3(10000, 10000, 0); journal.length = 0;");
    Frames(1);
    // Right by the stick, through the zone and against the wall.
    Touch(c, c + Ref720({100, 0}));
    // 120 frames are 2.4 s, enough for 7.2 units at speed 3. The wall stops the figure after 3.25,
    // so it spends the rest of the time pressed against it.
    Frames(120);
    // The order is the path itself: into the zone, through it, out, then the wall. No
    // collisionExit follows because the stick still pushes the figure against the wall.
    EXPECT_EQ(Js("journal.join()"),
              "triggerEnter:Zone,triggerStay:Zone,triggerExit:Zone,collisionEnter:Wall,collisionStay:Wall");
    EXPECT_EQ(Js("relayed.join()"), "zone sees:Hero,wall feels:Hero");
    EXPECT_NEAR(std::stof(Js("heroX()")), 3.25f, 0.02f); // the wall's face at 3.5, the figure's radius 0.25
    Shot("figure_at_the_wall");
    // CanMove false stops it in that very step.
    Run("hero.CanMove = false; globalThis.stoppedAt = heroX();");
    // The stick is still held, now straight up, yet Direction must read 0: CanMove outweighs the
    // stick.
    Input::MoveTouch(0, c + Ref720({0, 100}));
    Frames(3);
    EXPECT_EQ(Js("hero.Direction + ' ' + (heroX() === stoppedAt)"), "0 true");
    Lift(c + Ref720({0, 100}));
    // A fast figure sent by a tap stops on its target.
    auto screenOf = [&](float x, float y) {
        // Turns a map offset into text for the script's Vector3. It uses the camera where it
        // stands at the moment of the call, so it has to be called anew for each tap, after the
        // camera has moved.
        const Vector3 s = cam->WorldToScreenPoint({10000 + x, 10000 + y, 0});
        return std::to_string(s.x) + ", " + std::to_string(s.y);
    };
    // At speed 40 one step is 0.8 units, so the figure could easily jump past its target. It has
    // about 3.6 units to go from the wall to (0, 1.5), under five steps; the 25 frames leave time
    // to show that it stays there.
    Run("hero.CanMove = true; hero.speed = 40; globalThis.taps = [];"
        "hero.onClick = (t, target) => taps.push(target.y.toFixed(1));"
        "hero.curMousePos = new Native.Engine.Vector3(" +
        screenOf(0, 1.5f) + ", 0); hero.isClickMap = true;");
    Frames(25);
    // The single entry in taps shows that onClick ran once for the tap, with the target in world
    // coordinates.
    EXPECT_EQ(Js("fmt(heroY()) + ' ' + hero.Direction + ' ' + taps"), "1.50 0 10001.5");
    // The camera follows, halts at each edge of the map and shows nothing beyond it.
    Run("Native.Engine.SceneObject.Find('Wall').SetActive(false); hero.speed = 10;");
    // The figure's target as a map offset, the script expression for the axis to look at, and the
    // furthest the camera may go on it. The limit is half the map less half the view: 10 - 2.25 =
    // 7.75 across and 20 - 5 = 15 upwards.
    struct Edge {
        const char* name;
        float x, y;
        const char* axis;
        float limit;
    } edges[] = {{"left", -9.8f, 1.5f, "camX()", -7.75f},
                 {"right", 9.8f, 1.5f, "camX()", 7.75f},
                 {"top", 0, 19.8f, "camY()", 15},
                 {"bottom", 0, -19.8f, "camY()", -15}};
    for (auto& e : edges) {
        Run("hero.curMousePos = new Native.Engine.Vector3(" + screenOf(e.x, e.y) +
            ", 0); hero.isClickMap = true;");
        // Five seconds at speed 10 cover 50 units, more than the longest walk here, the 39.6 from
        // top to bottom.
        Frames(250);
        const float at = std::stof(Js(e.axis));
        // It stops where it last followed: at most the figure's lead (speed / smooth) short.
        EXPECT_LE(std::fabs(at), std::fabs(e.limit) + 1e-3f) << e.name;
        EXPECT_GT(std::fabs(at), std::fabs(e.limit) - 1.1f) << e.name;
        Shot(std::string("camera_at_the_") + e.name + "_edge");
    }
    // A map narrower than the view: centred wherever the figure stands.
    Run("const n = Native.Engine.SceneObject.Find('Map').transform.Find('narrowRect');"
        "n.sceneObject.SetActive(true); hero.transform.position = new Native.Engine.Vector3(10001, 10000, "
        "-10);"
        "follow.ResetMap(n);");
    // Read before any frame runs: ResetMap itself centres the camera. The frames after it show
    // that the follower does not pull it towards the figure at x 1.
    EXPECT_EQ(Js("fmt(camX())"), "0.00");
    Frames(30);
    EXPECT_EQ(Js("fmt(camX())"), "0.00");
    Shot("camera_on_a_narrow_map");

    // A shake changes the frame and then restores it pixel for pixel, also when restarted on
    // another camera or with no time.
    Run("hero.CanMove = false;");
    // The figure and the camera must be at rest before the reference picture is taken, since the
    // later frames are compared with it exactly, without tolerance.
    Frames(60);
    const auto before = ScreenCapture::CaptureScreenshotAsTexture()->GetPixels32();
    auto otherObject = SceneObject::Create("Other");
    auto other = otherObject->AddComponent<Camera>();
    // Drawing into its own texture keeps this camera off the screen, so shaking it cannot change
    // the screenshots.
    other->targetTexture(MakeRef<RenderTexture>(64, 64, 16));
    Run("shake.BeginShake(0.5, 0.05, 0, null);");
    // The shake lasts 0.5 s, which is 25 frames. Five frames in it is under way, and 30 more take
    // it past its end.
    Frames(5);
    Shot("shaken");
    EXPECT_NE(ScreenCapture::CaptureScreenshotAsTexture()->GetPixels32(), before);
    Frames(30);
    EXPECT_EQ(ScreenCapture::CaptureScreenshotAsTexture()->GetPixels32(), before);
    Run("shake.BeginShake(1, 0.05, 0, null);");
    Frames(5);
    Run("shake.BeginShake(1, 0.05, 0, "
        "Native.Engine.SceneObject.Find('Other').GetComponent(Native.Engine.Camera));");
    // The first shake had 45 of its 50 frames left. Moving to the other camera must put the first
    // one back at once, so a single frame is enough to match the reference.
    Frames(1);
    EXPECT_EQ(ScreenCapture::CaptureScreenshotAsTexture()->GetPixels32(), before);
    Run("shake.BeginShake(1, 0.05, 0, null);");
    Frames(5);
    // A shake of no length still ends the running one and restores the camera.
    Run("shake.BeginShake(0, 0.05, 0, null);");
    Frames(1);
    EXPECT_EQ(ScreenCapture::CaptureScreenshotAsTexture()->GetPixels32(), before);
    Shot("shake_restored");
}

TEST_P(HubControls, MistakesGiveOneClearLineOrAScriptError) {
    if (width != 720) GTEST_SKIP() << "one screen is enough";
    Engine::Testing::LogCapture log;
    Run(R"(
      const Y = Native.Yarlo, E = Native.Engine;
      globalThis.hero = E.SceneObject.Find("Hero").GetComponent(Y.ZWJoystickPlayerController);
      globalThis.follow = E.SceneObject.Find("Hero").GetComponent(Y.ZWCameraFllow);
      globalThis.shake = E.SceneObject.Find("Shaker").GetComponent(Y.ZWScreenShake);
      hero.CanMove = true;
    )");
    // Gives the error's text, or an empty string when the script ran through, so a check against
    // "" means that the call was refused.
    auto scriptError = [&](const std::string& code) {
        try {
            Run(code);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_NE(scriptError("follow.ResetMap(42)"), "");
    EXPECT_NE(scriptError("follow.ResetMap(null)"), "");
    EXPECT_NE(scriptError("shake.BeginShake('long', 0.1, 0, null)"), "");
    EXPECT_NE(scriptError("hero.SetClick('here')"), "");
    // A destroyed joystick is idle; a tap walk still runs.
    SceneObject::Destroy(sticks[3]->sceneObject());
    // The destroyed stick is the one the figure holds. With CanMove true the figure asks for its
    // input in these steps and must find it gone without an error.
    Frames(20);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});
    // The camera destroyed under the follower and the figure: one line, not one a step.
    SceneObject::Destroy(cam->sceneObject());
    Frames(1); // gone at the end of this frame
    // A tap is given in screen pixels and needs the camera to become a place on the map, so this
    // sets off the figure's own complaint beside the follower's.
    Run("hero.curMousePos = new Native.Engine.Vector3(10, 10, 0); hero.isClickMap = true;");
    Frames(20);
    EXPECT_EQ(log.Errors().size(), 2u) << log.All(); // the follower's and the tap's
    // A joystick outside a canvas says so once.
    auto loose = SceneObject::Create("Loose");
    loose->AddComponent<ZWFixedJoystick>();
    Frames(5);
    // The log is never emptied, so the counts add up: two lines from before and two from the loose
    // stick, unchanged after five frames.
    EXPECT_EQ(log.Errors().size(), 4u) << log.All(); // no canvas; no background or handle
}

INSTANTIATE_TEST_SUITE_P(Screens, HubControls, ::testing::Values(Vector2{720, 1600}, Vector2{1080, 2400}),
                         [](const auto& info) {
                             // The cast to whole numbers keeps a decimal point out of the name, as
                             // GoogleTest accepts only letters, digits and underscores there.
                             return std::to_string(static_cast<int>(info.param.x)) + "x" +
                                    std::to_string(static_cast<int>(info.param.y));
                         });

} // namespace
