// AR placement in the packed test game on a scripted AR device (a device profile names the
// script). Lua checks support and installs, switches AR on, and meets every answer of the
// facade; a tap on a detected plane places a cube there, drawn over the camera's image and under
// the UI, and a tap that begins on the UI reaches nothing. Without AR the checks say so.
#include "game_fixture.h"

#include "engine/ar/ar.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/screen.h"
#include "engine/lua/lua_env.h"
#include "engine/physics/collider.h"
#include "engine/platform/device.h"
#include "engine/platform/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "scenes/ar/ar_helper.h"
#include "support/pictures.h"
#include "support/scene_builders.h"

using namespace Engine;

namespace Engine {
// Lets the failure messages below print colours. It sits in the namespace of Color so that
// argument-dependent lookup finds it from inside the test library too.
inline std::ostream& operator<<(std::ostream& o, const Color& c) {
    return o << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
} // namespace Engine

namespace {

// A floor plane 1.5 below the phone, seen from above and behind; a limited plane; a cloud; an
// image that comes after a second and goes after two.
const char* kScript = R"({
  "support": "needsInstall", "installSucceeds": true, "checkSeconds": 0.3,
  "camera": {"position": [0, 1.5, -3], "rotation": [30, 0, 0], "image": "street.png"},
  "events": [
    {"at": 0, "plane": {"id": "floor", "center": [0, 0, 0], "outline": [[-2, -2], [2, -2], [2, 2], [-2, 2]], "tracking": 2}},
    {"at": 0, "plane": {"id": "shelf", "center": [3, 1, 3], "outline": [[0, 0], [1, 0], [1, 1]], "tracking": 1}},
    {"at": 0, "pointCloud": {"id": "dots", "points": [[0.5, 0, 0.5], [-0.5, 0, 0.2]], "tracking": 2}},
    {"at": 1, "image": {"name": "Poster", "position": [1, 0.5, 2], "rotation": [0, 90, 0], "tracking": 2}},
    {"at": 2, "removeImage": "Poster"}
  ]
})";

// Runs the packed game on a small 120 by 80 picture, so the touch positions and sampled pixels
// below can be written as plain numbers. The AR provider's state is static, so it is reset both
// before and after each test.
class ARTest : public GameTest, public TestScene::Builders {
protected:
    void SetUp() override {
        GameTest::SetUp();
        GraphicsOptions o;
        o.width = 120;
        o.height = 80;
        GraphicsDevice::Open(o);
        Pack();
        ARProvider::Reset();
    }
    void TearDown() override {
        // The environment is missing if a test stopped before making it. It goes first, while the
        // objects its callbacks refer to still exist; the graphics device closes last, in the
        // reverse order of SetUp.
        if (env) env->Dispose();
        env = nullptr;
        Input::Reset();
        ARProvider::Reset();
        DeviceProfile::SetCurrent(DeviceProfile::Desktop());
        GameTest::TearDown();
        GraphicsDevice::Close();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) FrameLoop::Step();
    }
    // Gives the chunk's first return value, or an empty Value if it returns nothing, so chunks run
    // only for their effect can use it as well.
    Value Lua(const std::string& code) {
        auto r = env->DoString(code, "test");
        return r.empty() ? Value() : r[0];
    }
    Ref<LuaEnv> env;
};

TEST_F(ARTest, LuaChecksInstallsAndPlacesACubeOnAPlaneOverTheCameraImageAndUnderTheUI) {
    // The device: a profile naming the script, and the camera's picture of the street (green).
    auto street = MakeRef<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    // Sixteen pixels fill the 4 by 4 texture. This green appears nowhere else in the scene, so a
    // green pixel in the screenshot can only come from the camera's image.
    std::vector<Color> green(16, Color(0, 0.8f, 0, 1));
    street->SetPixels(green);
    CreateFolders(work / "device");
    WriteFileAtomically(work / "device" / "street.png", street->EncodeToPNG());
    WriteFileAtomically(work / "device" / "ar.json", kScript);
    WriteFileAtomically(work / "device" / "phone.json", R"({"arScript": "ar.json"})");
    // The files have to exist before the profile is loaded, and the profile has to be current
    // before the provider is told to use it. The profile names the script, and the script names
    // the picture, all within one folder.
    DeviceProfile::SetCurrent(DeviceProfile::Load(work / "device" / "phone.json"));
    ARProvider::UseDeviceProfile();

    // The game's camera (grey) and a UI strip along the top (blue), with an event system.
    auto game = SceneObject::Create("Game Camera")->AddComponent<Camera>();
    game->clearFlags(CameraClearFlags::SolidColor);
    // Grey, so that a picture drawn by the game camera could not pass for the green street.
    game->backgroundColor(Color(0.5f, 0.5f, 0.5f, 1));
    SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto ui = SceneObject::Create("UI");
    ui->AddComponent<Canvas>();
    ui->AddComponent<GraphicRaycaster>();
    // Anchored to the top edge at full width and 20 high, the strip covers y from 60 to 80 of the
    // 80-pixel picture, as y counts up from the bottom. The tap at y 75 and the sample at y 76
    // both fall inside it.
    auto strip = UI::CreateObject("Strip", ui->transform());
    strip->anchorMin({0, 1});
    strip->anchorMax({1, 1});
    strip->pivot({0.5f, 1});
    strip->sizeDelta({0, 20});
    strip->sceneObject()->AddComponent<Image>()->color(Color(0, 0, 1, 1));
    // Starts far below the view, so the cube can only show in the screenshot if the tap has moved
    // it.
    auto cube = Place(Cube(), Unlit(Color(1, 0, 0, 1)), {0, -50, 0}, "Chair");
    cube->transform()->localScale({0.4f, 0.4f, 0.4f});

    env = MakeRef<LuaEnv>();
    env->SetGlobal("Chair", Value(Ref<Object>(cube->sceneObject())));
    Lua(R"lua(
        local E = Native.Engine
        log = {}
        ARHelper = Native.ARHelper
        ARHelper.CheckARSupport(function(code) log.support = code end)
    )lua");
    // The answer is not immediate: the script sets 0.3 s for the check, and until then the session
    // stays in this state.
    EXPECT_EQ(ARSession::state(), ARSessionState::CheckingAvailability);
    Frames(12);
    EXPECT_EQ(Lua("return log.support").AsInt(), 2) << "needs install";
    EXPECT_FALSE(ARHelper::_ArfoundationController()->sceneObject()->activeSelf()) << "AR stays off";
    // Install codes are separate from support codes. Here 0 means installed, 1 (in the next test)
    // declined and 2 nothing to install, whereas 2 from the support check means an install is
    // needed.
    Lua("ARHelper.CheckARInstall(function(code) log.install = code end)");
    Frames(12);
    EXPECT_EQ(Lua("return log.install").AsInt(), 0);
    Lua("ARHelper.CheckARInstall(function(code) log.again = code end)");
    Frames(1);
    EXPECT_EQ(Lua("return log.again").AsInt(), 2) << "no install needed, at once";

    // The plane callback is set twice on purpose: the second must replace the first, so log.first
    // has to stay nil after the tap. The cube is lifted by 0.2, half its scale of 0.4, to stand on
    // the plane.
    Lua(R"lua(
        ARHelper.EnableAR(true)
        ARHelper.AddEvent_TouchPlane(function(pos, rot) log.first = true end)
        ARHelper.AddEvent_TouchPlane(function(pos, rot) Chair.transform.position = pos + Native.Engine.Vector3(0, 0.2, 0); log.placed = pos end)
        ARHelper.AddEvent_TrackImage(function(name, pos, rot) log.image = name; log.imageX = pos.x end)
    )lua");
    Frames(3);
    EXPECT_EQ(ARSession::state(), ARSessionState::SessionTracking);
    EXPECT_TRUE(Lua("return ARHelper.IsHaveAR_Plane()").AsBool());
    auto controller = ARHelper::_ArfoundationController();
    // The limited shelf counts as found too; tracking quality decides only whether a plane is
    // shown.
    EXPECT_EQ(controller->_ARPlaneManager->trackables().size(), 2u);
    EXPECT_EQ(controller->_ARPointCloudManager->trackables().size(), 1u);
    Lua("ARHelper.ShowAR_Plane(true)");
    for (auto& p : controller->_ARPlaneManager->trackables())
        EXPECT_EQ(p->sceneObject()->activeSelf(), p->trackableId() == "floor")
            << "limited planes stay hidden";
    Lua("ARHelper.ShowAR_Plane(false)");
    auto arCam = controller->_ARCameraManager->camera();
    EXPECT_LT((arCam->transform()->position() - Vector3{0, 1.5f, -3}).magnitude(), 1e-4f)
        << "where the phone looks";

    // A tap on the floor where the camera sees (0.5, 0, 0.5); a tap that begins on the strip.
    Vector3 s = arCam->WorldToScreenPoint({0.5f, 0, 0.5f});
    Input::PressTouch(0, {s.x, s.y});
    // Press and release fall in separate frames, so that the input code sees the touch begin and
    // then end.
    Frames(1);
    Input::ReleaseTouch(0, {s.x, s.y});
    Frames(1);
    EXPECT_TRUE(Lua("return log.first").IsNone()) << "only the newest callback";
    ASSERT_FALSE(Lua("return log.placed").IsNone()) << "the tap hit the floor";
    Vector3 placed = cube->transform()->position();
    EXPECT_NEAR(placed.x, 0.5f, 0.02f);
    EXPECT_NEAR(placed.z, 0.5f, 0.02f);
    // Cleared so that a value found after the next tap could only come from that tap.
    Lua("log.placed = nil");
    Input::PressTouch(1, {60, 75});
    Frames(1);
    Input::ReleaseTouch(1, {60, 75});
    Frames(1);
    EXPECT_TRUE(Lua("return log.placed").IsNone()) << "a tap that begins over the UI reaches no plane";

    auto shot = ScreenCapture::CaptureScreenshotAsTexture();
    ScreenCapture::WriteScreenshot(Testing::Picture("ar_placed.png"));
    Vector3 c = arCam->WorldToScreenPoint(cube->transform()->position());
    Color onCube = shot->GetPixel(static_cast<int>(c.x), static_cast<int>(c.y));
    // The lower left corner lies clear of both the cube and the strip. Its red must stay under
    // 0.2, which also rules out the game camera's grey of 0.5.
    Color image = shot->GetPixel(5, 5);
    Color top = shot->GetPixel(60, 76);
    EXPECT_GT(onCube.r, 0.8f) << "the cube " << onCube;
    EXPECT_GT(image.g, 0.6f) << "the camera's picture behind it " << image;
    EXPECT_LT(image.r, 0.2f) << image;
    EXPECT_GT(top.b, 0.8f) << "the UI over it " << top;

    // The image comes after a second and goes after two; the listener faces away from the camera.
    Frames(12);
    EXPECT_EQ(Lua("return log.image").AsString(), "Poster");
    EXPECT_NEAR(Lua("return log.imageX").AsFloat(), 1, 1e-4);
    auto listener = cube->sceneObject()->AddComponent<ARTouchListener>();
    listener->AutoLookCameraY = true;
    listener->AgainstY = true;
    Frames(1);
    Vector3 toCamera = arCam->transform()->position() - cube->transform()->position();
    // The listener turns only about the vertical axis, so the height difference is removed before
    // comparing. A dot product near -1 means facing directly away.
    toCamera.y = 0;
    EXPECT_LT(Vector3::Dot(cube->transform()->forward(), toCamera.normalized()), -0.999f)
        << "its back to the camera";

    // A touch on the cube reaches its listener through the camera's relay.
    cube->sceneObject()->AddComponent<BoxCollider>();
    int heard = 0;
    listener->onTouchColliderEvent = [&](Ref<Transform> t, Vector3) {
        // One right touch gives 1, a repeated one 2, and a touch reported for another object at
        // least 100, so the single comparison below tells them apart.
        heard += t == cube->transform() ? 1 : 100;
    };
    Frames(1);
    c = arCam->WorldToScreenPoint(cube->transform()->position());
    Input::PressTouch(2, {c.x, c.y});
    Frames(1);
    Input::ReleaseTouch(2, {c.x, c.y});
    Frames(1);
    EXPECT_EQ(heard, 1);

    // No frame runs after this chunk, so both the reset and the switching off must take effect at
    // once. The camera's transform must still be available after the reset.
    Lua(R"lua(
        ARHelper.ResetAR()
        local camT = ARHelper.GetARCameraTrans()
        assert(camT ~= nil)
        ARHelper.EnableAR(false)
    )lua");
    EXPECT_TRUE(controller->_ARPlaneManager->trackables().empty()) << "reset forgets what was found";
    EXPECT_FALSE(controller->sceneObject()->activeSelf());
}

TEST_F(ARTest, WithoutARTheCheckSaysUnsupportedAndTheGameCameraStays) {
    // SetUp has reset the provider and no profile was loaded, so the desktop profile is in force.
    ARProvider::UseDeviceProfile(); // the desktop: no AR
    auto game = SceneObject::Create("Game Camera")->AddComponent<Camera>();
    env = MakeRef<LuaEnv>();
    Lua(R"lua(
        log = {}
        Native.ARHelper.CheckARSupport(function(code) log.support = code end)
    )lua");
    Frames(3);
    EXPECT_EQ(Lua("return log.support").AsInt(), 1);
    EXPECT_TRUE(game->enabled());
    // A device that needs an install which the user declines.
    ARProvider::Reset();
    // The arguments match the script's fields: the support state, whether an install succeeds, and
    // the seconds a check takes.
    ARProvider::SetSupport(ARSessionState::NeedsInstall, false, 0.2f);
    Lua(R"lua(Native.ARHelper.CheckARSupport(function(code) log.needs = code end))lua");
    Frames(4);
    EXPECT_EQ(Lua("return log.needs").AsInt(), 2);
    Lua(R"lua(Native.ARHelper.CheckARInstall(function(code) log.declined = code end))lua");
    Frames(4);
    EXPECT_EQ(Lua("return log.declined").AsInt(), 1) << "declined";
    // Declining leaves the state as it was, so the game may ask for the install again later.
    EXPECT_EQ(ARSession::state(), ARSessionState::NeedsInstall);
    // Installing is a passing state during an install, not something a device can start with, so
    // it is refused as an argument.
    EXPECT_THROW(ARProvider::SetSupport(ARSessionState::Installing, true, 0), ArgumentError);
    WriteFileAtomically(work / "bad.json", R"({"support": "maybe"})");
    EXPECT_THROW(ARProvider::LoadScript((work / "bad.json").string()), FormatError);
    // The support word is valid this time, so the error must come from the plane, whose centre has
    // two numbers instead of three and whose outline is empty.
    WriteFileAtomically(
        work / "bad.json",
        R"({"support": "ready", "events": [{"at": 0, "plane": {"id": "p", "center": [0, 0], "outline": []}}]})");
    EXPECT_THROW(ARProvider::LoadScript((work / "bad.json").string()), FormatError);
}

} // namespace
