// The scene-object utilities on a headless screen: real UI moved, coloured and hidden through
// them (also from Lua), the finished frame captured to a JPEG that decodes to the picture, the
// picture fitter's layouts, and location fixes and failures from the device profile.
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/texture.h"
#include "engine/lua/lua_env.h"
#include "engine/platform/device.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "scripting/util/unity_util.h"
#include "scripting/util/util_helper.h"
#include "ui/widgets/cg_fitter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using Engine::Ref;
using Util::UnityUtil;
using Util::UtilHelper;

namespace {

// Gives each test a 200 x 100 screen, a canvas and one image named Box beneath it, on a clock that
// advances a thirtieth of a second per frame.
class SceneUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        Engine::Time::UseSteppedClock(1.0f / 30);
        Engine::GraphicsOptions o;
        o.width = 200;
        o.height = 100;
        Engine::GraphicsDevice::Open(o);
        Engine::SceneManager::CreateScene("Util");
        // The fast-hiding test expects hidden canvases on this layer number.
        Engine::Layers::SetName(30, "Hidden");
        canvas = Engine::SceneObject::Create("Canvas");
        canvas->AddComponent<Engine::Canvas>();
        auto rt = Engine::UI::CreateObject("Box", canvas->transform());
        box = rt->sceneObject()->AddComponent<Engine::Image>();
    }
    void TearDown() override {
        // Lets go of the scene objects before the frame loop and the device they depend on are
        // shut down.
        box = nullptr;
        canvas = nullptr;
        // The location test replaces the current profile, which is global; this keeps its settings
        // from reaching the next test.
        Engine::DeviceProfile::SetCurrent(Engine::DeviceProfile::Desktop());
        Engine::FrameLoop::Shutdown();
        Engine::GraphicsDevice::Close();
        Engine::Log::SetTerminal(true);
    }
    Ref<Engine::SceneObject> canvas;
    Ref<Engine::Image> box;
};

} // namespace

// With both anchors and the pivot at 0, a 100 x 100 box at the origin covers x from 0 to 100 of
// the 200 wide screen, which is exactly the left half. The samples at x = 50 and x = 150 lie in
// the middle of each half, far from the edge where JPEG compression blurs colours.
TEST_F(SceneUtilTest, LuaMovesAndColoursUiAndTheCapturedJpegShowsIt) {
    auto env = Engine::MakeRef<Engine::LuaEnv>();
    env->SetGlobal("box", Engine::Value(Ref<Engine::Object>(box)));
    env->DoString(R"(
        local U = Native.Util.UnityUtil
        local rt = box.transform
        rt:SetAnchorMin(0, 0)
        rt:SetAnchorMax(0, 0)
        rt:SetPivot(0, 0)
        rt:SetSizeDelta(100, 100)
        rt:SetAnchoredPosition(0, 0)
        box:SetColor(1, 0, 0, 1)
    )",
                  "chunk");
    // The process id keeps runs going on at the same time from overwriting each other's file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kalvet_capture_" + std::to_string(::getpid()) + ".jpg"))
            .string();
    // The capture is only queued here. It runs within the Step below, once the frame is drawn, so
    // the file must not be read before that.
    UtilHelper::InvokeEndOfFrame([&] { UtilHelper::CaptureScreenshotAndSave(0, 0, 200, 100, path); });
    Engine::FrameLoop::Step();
    std::ifstream in(path, std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(in)), {});
    // Also makes sure there is a first byte to look at.
    ASSERT_GT(jpeg.size(), 100u);
    // A JPEG begins with the byte FF. Where char is signed it would read as -1, hence the cast.
    EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
    // The starting size does not matter: LoadImage takes on that of the picture, as the width of
    // 200 shows.
    auto picture = Engine::MakeRef<Engine::Texture2D>(1, 1);
    picture->LoadImage(jpeg);
    EXPECT_EQ(picture->width(), 200);
    auto left = picture->GetPixel(50, 50), right = picture->GetPixel(150, 50);
    // The limits are loose because JPEG does not keep colours exactly.
    EXPECT_GT(left.r, 0.85f);
    EXPECT_LT(left.g + left.b, 0.2f) << "the red box on the left half";
    EXPECT_LT(right.r + right.g + right.b, 0.2f) << "nothing on the right half";
    std::filesystem::remove(path);
}

// Fast hiding leaves the active flag alone and changes the layer; slow hiding makes the image
// transparent and deaf to touches through a CanvasGroup, which the fixture does not add itself.
TEST_F(SceneUtilTest, FastHidingMovesCanvasesToTheHiddenLayerAndSlowHidingUsesAGroup) {
    UnityUtil::SetUIActiveFast(canvas, false);
    EXPECT_TRUE(canvas->activeSelf()) << "an active object stays active";
    EXPECT_EQ(canvas->layer(), 30);
    UnityUtil::SetUIActiveFast(canvas, true);
    EXPECT_EQ(canvas->layer(), UnityUtil::UILayer());

    auto inactive = Engine::SceneObject::Create("Off");
    inactive->SetActive(false);
    // Hiding an object that is already off must not switch it on, while showing it must.
    UnityUtil::SetUIActiveFast(inactive, false);
    EXPECT_FALSE(inactive->activeSelf());
    UnityUtil::SetUIActiveFast(inactive, true);
    EXPECT_TRUE(inactive->activeSelf());

    UnityUtil::SetUIActiveSlow(box->sceneObject(), false);
    auto group = box->GetComponent<Engine::CanvasGroup>();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->alpha(), 0.f);
    EXPECT_FALSE(group->blocksRaycasts());

    auto child = Engine::SceneObject::Create("Child");
    // The parent comes first. Child ends up under Box, which is under Canvas.
    UtilHelper::SetParent(box->transform(), child->transform());
    auto all = UtilHelper::GetAllChild(canvas);
    // The list begins with the object itself, so Canvas, Box and Child make three, and Child alone
    // makes one.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2], child);
    EXPECT_EQ(UtilHelper::GetAllChild(child).size(), 1u);
    EXPECT_EQ(UnityUtil::Replace("a-b-c", "-", "+"), "a+b+c");
}

TEST_F(SceneUtilTest, ThePictureFitterFitsAndCuts) {
    // A 1000 x 1000 parent and a 16:9 picture.
    auto parent = Engine::UI::CreateObject("Parent", canvas->transform());
    parent->sizeDelta({1000, 1000});
    auto rt = Engine::UI::CreateObject("Picture", parent);
    auto raw = rt->sceneObject()->AddComponent<Engine::RawImage>();
    raw->texture(Engine::MakeRef<Engine::Texture2D>(160, 90));
    auto fitter = rt->sceneObject()->AddComponent<CGFitter>();
    // Mode 0 fits the whole picture inside: 1000 wide, 1000 * 90 / 160 = 562.5 high. Mode 1 fills
    // the parent and overhangs: 1000 high, 1000 * 160 / 90 = 1777.78 wide. The offset of 9 grows
    // with the picture, 9 * 1000 / 90 = 100. With flip the picture is fitted as 90 x 160, which
    // swaps the two sides.
    struct Case {
        int mode;
        float ox, oy;
        bool flip;
        Engine::Vector2 size, position;
    } cases[] = {{0, 0, 0, false, {1000, 562.5f}, {0, 0}},
                 {1, 0, 0, false, {1777.78f, 1000}, {0, 0}},
                 {1, 9, 0, false, {1777.78f, 1000}, {100, 0}},
                 {0, 0, 0, true, {562.5f, 1000}, {0, 0}}};
    // All rows use the same fitter, so each refit must fully replace the last; the final row
    // expects the offset of 100 to be gone.
    for (auto c : cases) {
        UnityUtil::CGFitterRefit(fitter, c.mode, c.ox, c.oy, c.flip);
        EXPECT_NEAR(rt->sizeDelta().x, c.size.x, 0.1f) << c.mode << c.flip;
        EXPECT_NEAR(rt->sizeDelta().y, c.size.y, 0.1f) << c.mode << c.flip;
        EXPECT_NEAR(rt->anchoredPosition().x, c.position.x, 0.1f) << c.mode << c.ox;
    }
}

TEST_F(SceneUtilTest, LocationAnswersFromTheDeviceProfile) {
    // A null content marks a row that succeeds and answers under "locationInfo"; the others answer
    // with an error text. The rows with 19 and 20.5 seconds lie on either side of the time limit.
    struct Case {
        bool enabled, hasFix;
        double startSeconds;
        const char* key;
        const char* content;
    } cases[] = {{false, true, 0, "content", "isEnabledByUser value is:False Please turn on the GPS"},
                 {true, false, 0, "content", "Unable to determine device location"},
                 {true, true, 20.5, "content", "Init GPS service time out"},
                 {true, true, 19, "locationInfo", nullptr},
                 {true, true, 0, "locationInfo", nullptr}};
    for (auto c : cases) {
        // Starts from a fresh desktop profile, so no setting carries over from the row before.
        auto profile = Engine::DeviceProfile::Desktop();
        profile.location.enabled = c.enabled;
        profile.location.hasFix = c.hasFix;
        profile.location.startSeconds = c.startSeconds;
        profile.location.latitude = 31.25;
        Engine::DeviceProfile::SetCurrent(profile);
        std::vector<std::string> answers;
        // The answer may come frames later and is written to a local list, so the loop below keeps
        // that list alive while it waits.
        UnityUtil::TryGetGPS([&](std::string json) { answers.push_back(json); });
        // A second's wait at 30 frames a second: 25 seconds of frames cover every wait.
        for (int i = 0; i < 30 * 25 && answers.empty(); ++i) Engine::FrameLoop::Step();
        // Stops here if nothing came, before answers[0] is read.
        ASSERT_EQ(answers.size(), 1u) << c.startSeconds;
        auto j = Engine::Json::Parse(answers[0]);
        ASSERT_TRUE(j.Has(c.key)) << answers[0];
        if (c.content) EXPECT_EQ(j[c.key].AsString(), c.content);
        if (!c.content) {
            // 31.25 has an exact binary form, so it can be compared for equality after its trip
            // through JSON text.
            EXPECT_EQ(j[c.key]["latitude"].AsDouble(), 31.25);
            EXPECT_TRUE(j[c.key].Has("timestamp"));
            EXPECT_TRUE(UnityUtil::LocationRunning());
        }
    }
    // The last row left the location service running; a call without a callback stops it.
    UnityUtil::TryGetGPS(nullptr);
    EXPECT_FALSE(UnityUtil::LocationRunning());
}
