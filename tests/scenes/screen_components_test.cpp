// The camera, screen and transform components at three screen sizes (the render settings' size),
// and the exhibition's data records.
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/platform/device.h"
#include "engine/platform/input/input.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "render/device/game_render_settings.h"
#include "scenes/camera/screen_components.h"
#include "scenes/exhibition/ex_mesh_data.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;

namespace {

// Each row holds a screen size together with the results worked out for it, so a new size needs
// its two expectations computed as well.
struct Screen {
    int width, height;
    float fov;         // CameraFOVAdapter's field of view
    Vector2 autoScale; // AutoScale's size for the default 1080 x 1920 target
};

class ScreenComponents : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Input::Reset();
        Time::UseSteppedClock(0.25f);
        Time::Reset();
        SceneManager::CreateScene("Fit");
        // The size is a static setting and has to be in place before the components run their
        // first frame. TearDown puts it back to zero so that no other test inherits it.
        GameRenderSettings::ScreenWidth = GetParam().width;
        GameRenderSettings::ScreenHeight = GetParam().height;
    }
    void TearDown() override {
        FrameLoop::Shutdown();
        Input::Reset();
        GameRenderSettings::ScreenWidth = GameRenderSettings::ScreenHeight = 0;
        Log::SetTerminal(true);
    }
};

} // namespace

TEST_P(ScreenComponents, FitTheCameraAndTheUiToTheScreen) {
    const Screen s = GetParam();
    auto camObject = SceneObject::Create("Camera");
    camObject->transform()->position({0, 2, -5});
    auto cam = camObject->AddComponent<Camera>();
    // The aspect is set by hand from the row, so the projection has the row's shape whatever the
    // real output size is.
    cam->aspect(static_cast<float>(s.width) / static_cast<float>(s.height));
    camObject->AddComponent<CameraFOVAdapter>();
    auto change = camObject->AddComponent<CameraChange>();
    auto ui = SceneObject::Create("UI");
    ui->AddComponent<Canvas>();
    auto rect = UI::CreateObject("Fit", ui->transform());
    // The start position is deliberately not zero: the later check for (0, 0) then shows that
    // AutoScale moved the rectangle.
    rect->anchoredPosition({30, 40});
    rect->sceneObject()->AddComponent<AutoScale>();
    FrameLoop::Step();

    EXPECT_NEAR(cam->fieldOfView(), s.fov, 0.01f);
    EXPECT_EQ(cam->nearClipPlane(), 1);
    EXPECT_EQ(cam->farClipPlane(), 20);
    EXPECT_EQ(rect->anchoredPosition(), Vector2(0, 0));
    EXPECT_NEAR(rect->sizeDelta().x, s.autoScale.x, 0.01f);
    EXPECT_NEAR(rect->sizeDelta().y, s.autoScale.y, 0.01f);

    // CameraChange with no shift is the camera's own symmetric projection; a shift moves the
    // lens by half view heights.
    const Matrix4x4 own = Matrix4x4::Perspective(cam->fieldOfView(), cam->aspect(), 1, 20);
    const Matrix4x4 changed = cam->projectionMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(changed(r, c), own(r, c), 1e-4f) << r << "," << c;
    change->m_off = 0.5f;
    FrameLoop::Step();
    // Element (1, 2) multiplies the view's z into the clip y, so 0.5 there slides the picture
    // vertically. Element (1, 1) is the vertical scale and must stay as it was: a shift, not a
    // zoom.
    EXPECT_NEAR(cam->projectionMatrix()(1, 2), 0.5f, 1e-6f);
    EXPECT_NEAR(cam->projectionMatrix()(1, 1), own(1, 1), 1e-4f);
}

// The UI size is the 1080 x 1920 target times the larger of the two ratios, so it always covers
// the screen. For 1080 x 2340 the height decides: 2340 / 1920 = 1.21875, giving 1316.25 x 2340 and
// a field of view of about 28.03. For 1200 x 1600 the width decides: 1200 / 1080 = 1.111, giving
// 1200 x 2133.33, while the field of view stays 23.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ScreenComponents,
    ::testing::Values(Screen{1080, 1920, 23, {1080, 1920}},
                      Screen{1080, 2340, 23 * 2340.0f / 1920, {2340 / 1920.0f * 1080, 2340}},
                      Screen{1440, 2560, 23, {1440, 2560}},
                      Screen{1200, 1600, 23, {1200, 1200 / 1080.0f * 1920}}),
    [](const auto& info) {
        // The size becomes part of the test's name, such as 1080x1920. GoogleTest wants such names
        // unique and made of letters and digits, so two rows of one size would clash.
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

TEST(SceneParts, ObjectsFollowTurnAndMoveByTouch) {
    Log::SetTerminal(false);
    Input::Reset();
    Time::UseSteppedClock(0.25f);
    Time::Reset();
    SceneManager::CreateScene("Parts");
    auto target = SceneObject::Create("Target");
    target->transform()->position({8, 3, 1});
    auto follower = SceneObject::Create("Follower");
    follower->AddComponent<PerspectiveConstraint>()->target = target->transform();
    auto rider = SceneObject::Create("Rider");
    auto constrain = rider->AddComponent<LateUpdateConstrain>();
    target->transform()->rotation(Quaternion::Euler(0, 90, 0));
    constrain->source = target->transform();
    // The offset is taken in the source's own axes. The target is turned 90 degrees about y, so 2
    // along its z points along the world's x, and the rider lands at x = 8 + 2 = 10 with z still
    // 1.
    constrain->positionOffset = {0, 0, 2};
    constrain->rotationOffset = {0, 0, 10};
    auto spinner = SceneObject::Create("Spinner");
    // Starting at 10 degrees shows that the spin is added to the present angle: 10 + 2 x 0.25 x 20
    // = 20.
    spinner->transform()->eulerAngles({0, 10, 0});
    spinner->AddComponent<AutoRotation>()->m_rotation = {0, 20, 0};
    auto camObject = SceneObject::Create("TouchCam");
    camObject->AddComponent<Camera>();
    camObject->AddComponent<TouchCamera>();
    FrameLoop::Step();
    FrameLoop::Step();
    // Only x is followed: 8 / 4 = 2, while the target's y of 3 and z of 1 leave no trace.
    EXPECT_EQ(follower->transform()->position(), Vector3(2, 0, 0)) << "a quarter of the target's x";
    const Vector3 at = rider->transform()->position();
    EXPECT_NEAR(at.x, 10, 1e-4f);
    EXPECT_NEAR(at.z, 1, 1e-4f);
    EXPECT_NEAR(rider->transform()->eulerAngles().z, 10, 1e-3f);
    EXPECT_NEAR(spinner->transform()->eulerAngles().y, 20, 1e-3f) << "two frames of 0.25 s at 20 a second";
    // One finger moving 10 px to the right in a frame of 0.25 s: -1 x 10 x 0.25 along x.
    Input::PressTouch(1, {100, 100});
    // The press gets a frame of its own, so the following frame sees a finger that was already
    // down and has moved by 10 px.
    FrameLoop::Step();
    Input::MoveTouch(1, {110, 100});
    FrameLoop::Step();
    // The camera started at x = 0 and the press alone must not move it, so the whole -2.5 comes
    // from the one frame with movement.
    EXPECT_NEAR(camObject->transform()->position().x, -2.5f, 1e-4f);
    Input::ReleaseTouch(1, {110, 100});
    FrameLoop::Step();
    FrameLoop::Shutdown();
    Input::Reset();
    Log::SetTerminal(true);
}

TEST(ExhibitionData, RecordsKeepTheirDefaultsAndTheCatalogueMapsNames) {
    Game::Exhibition::ExRoomCameraParameter room;
    ASSERT_EQ(room.RoomCfgs.size(), 3u);
    EXPECT_EQ(room.RoomCfgs[0].GetState(), 1);
    EXPECT_EQ(room.RoomCfgs[1].GetState(), 2);
    EXPECT_EQ(room.RoomCfgs[2].GetState(), 3);
    Game::Exhibition::ExFurnituresMeshData catalogue;
    // The two sofas share a name and differ in height, so the map's entry shows which of them was
    // kept.
    Game::Exhibition::ExFurniture sofa("sofa"), chair("chair"), bigSofa("sofa");
    sofa.Height = 1;
    bigSofa.Height = 2;
    // The order matters: bigSofa comes last and has to replace the first sofa, which leaves two
    // names for three entries.
    catalogue.Furnitures = {sofa, chair, bigSofa};
    const auto map = catalogue.GetFurnitureMap();
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("sofa").Height, 2) << "the later entry of a name wins";
}

TEST(Gyroscope, GravityComesFromTheDeviceProfileUntilSet) {
    // The profile is shared by the whole process, so it is saved here and put back at the end for
    // the tests that follow.
    const DeviceProfile before = DeviceProfile::Current();
    DeviceProfile::SetCurrent(DeviceProfile::Parse(R"({"gravity": {"x": 1, "y": 0, "z": 0}})", "test"));
    // The input is reset after the new profile is in place and before the controller is made, so
    // no gravity set earlier can hide the profile's.
    Input::Reset();
    SceneManager::CreateScene("Gyro");
    auto gyro = SceneObject::Create("Gyro")->AddComponent<GyroController>();
    FrameLoop::Step();
    EXPECT_EQ(Input::gravity(), Vector3(1, 0, 0));
    EXPECT_EQ(gyro->orientation(), DeviceOrientation::LandscapeRight);
    Input::SetGravity({0, 0, -1}); // flat on the table: no change
    FrameLoop::Step();
    EXPECT_EQ(gyro->orientation(), DeviceOrientation::LandscapeRight);
    // The error comes from Parse alone, so a bad profile never gets as far as becoming the current
    // one.
    EXPECT_THROW(DeviceProfile::Parse(R"({"gravity": {"x": "up"}})", "bad.json"), FormatError);
    FrameLoop::Shutdown();
    Input::Reset();
    DeviceProfile::SetCurrent(before);
}
