// A dialogue face's small-model pictures in pixels: the packed face and head textures arrive,
// take the place of the normal face, and the normal face comes back on a reset.
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/screen.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "game_fixture.h"
#include "story/dialogue/role/role_presentation.h"
#include "support/pictures.h"
#include "support/scene_builders.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;

// Opens a graphics device around the game fixture, so that a test can run the game and read back
// what it draws.
class SmallModelTest : public GameTest, public TestScene::Builders {
protected:
    void SetUp() override {
        GameTest::SetUp();
        GraphicsOptions o;
        o.width = 90;
        o.height = 30;
        GraphicsDevice::Open(o);
    }
    void TearDown() override {
        // The reverse of SetUp: the game fixture is torn down while the device is still open.
        GameTest::TearDown();
        GraphicsDevice::Close();
    }
    // Projects a world point to the screen and reads that pixel from the last drawn frame. With 30
    // pixels for two world units, a unit is 15 pixels, so x = -1, 0 and 1 land near columns 30, 45
    // and 60.
    static Color At(const Ref<Camera>& cam, Vector3 world) {
        const Vector3 p = cam->WorldToScreenPoint(world);
        return ScreenCapture::CaptureScreenshotAsTexture()->GetPixel(static_cast<int>(p.x),
                                                                     static_cast<int>(p.y));
    }
};

TEST_F(SmallModelTest, TheFaceAndHeadPicturesReplaceTheNormalFaceUntilAReset) {
    Write("assets/lua/LuaMain.lua", "function Start() end");
    Play();
    auto camObject = SceneObject::Create("Camera");
    camObject->transform()->position({0, 0, -5});
    auto cam = camObject->AddComponent<Camera>();
    cam->orthographic(true);
    cam->orthographicSize(1);
    cam->clearFlags(CameraClearFlags::SolidColor);
    cam->backgroundColor(Color(0, 0, 0, 1));

    // The normal face (green) in the middle; the small-model face left, its head right, both
    // white until their pictures come.
    auto faceObject = SceneObject::Create("Face");
    auto face = faceObject->AddComponent<DialogueFaceControl>();
    auto nor = Place(Quad(0.8f), Unlit(Color(0, 1, 0, 1)), {0, 0, 0}, "NorFace");
    face->norFace = nor->sceneObject();
    auto qFace = Place(Quad(0.8f), Unlit(Color(1, 1, 1, 1)), {-1, 0, 0}, "Q_Face");
    auto qHead = Place(Quad(0.8f), Unlit(Color(1, 1, 1, 1)), {1, 0, 0}, "Q_Head");
    // Both start inactive, which is also what makes the later wait meaningful: their becoming
    // active is the sign that the pictures have arrived.
    for (auto& q : {qFace, qHead}) q->sceneObject()->SetActive(false);
    face->Q_Face = qFace;
    face->Q_Head = qHead;
    FrameLoop::Step();
    EXPECT_GT(At(cam, {0, 0, 0}).g, 0.9f) << "the normal face shows";
    // The quad's own colour is white, so a low red here means it isn't drawn at all.
    EXPECT_LT(At(cam, {-1, 0, 0}).r, 0.1f) << "the small-model face does not";

    face->PlayQModel("wall", "wall"); // the game's red wall picture stands in for both
    // The pictures may take several frames to arrive, so the test steps until both objects are
    // active. The assertion ends the test if they never come, since the pixel checks below would
    // say nothing.
    ASSERT_TRUE(
        StepUntil([&] { return qFace->sceneObject()->activeSelf() && qHead->sceneObject()->activeSelf(); }));
    // One more frame, so the capture shows the state in which both objects are active.
    FrameLoop::Step();
    WriteFileAtomically(::Testing::Picture("small_model_shown.png"),
                        ScreenCapture::CaptureScreenshotAsTexture()->EncodeToPNG());
    const Color left = At(cam, {-1, 0, 0}), right = At(cam, {1, 0, 0}), middle = At(cam, {0, 0, 0});
    // High red alone would also pass for the untextured white quad; only together with low green
    // does it prove that the red picture is in place.
    EXPECT_GT(left.r, 0.9f);
    EXPECT_LT(left.g, 0.1f) << "the face's picture is the red wall";
    EXPECT_GT(right.r, 0.9f);
    EXPECT_LT(right.g, 0.1f) << "and so is the head's";
    EXPECT_LT(middle.g, 0.1f) << "the normal face is hidden";

    // Called with both pictures showing, the reset has to undo both halves of the swap: the green
    // middle returns, and the sides, red until now, go back to the black background.
    face->ResetQModel();
    FrameLoop::Step();
    EXPECT_GT(At(cam, {0, 0, 0}).g, 0.9f) << "the normal face is back";
    EXPECT_LT(At(cam, {-1, 0, 0}).r, 0.1f);
    EXPECT_LT(At(cam, {1, 0, 0}).r, 0.1f);
}

} // namespace
