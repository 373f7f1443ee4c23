// Camera pictures and turnaround sheets on the software driver: Lua takes a sheet of an
// off-centre bar and saves it; the PNG decodes into eighteen cells, each showing the bar turned
// by its own angle with its visual centre in the middle. Also the row layout, the file name and
// the failures.
#include "scenes/capture/camera_capture.h"

#include "engine/base/date_time.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/screen.h"
#include "engine/lua/lua_env.h"
#include "engine/platform/folders.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "support/pictures.h"
#include "support/scene_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Each test gets a 96 by 64 device, a fresh scene, an orthographic blue-backed camera and a
// temporary application folder of its own. CameraCapture writes below dir/app, so a test can list
// StreamingAssets to see just what it saved. Notice lines gather in logged, and TearDown also
// fails a test that left errors on the graphics device.
class CameraCaptureTest : public ::testing::Test, public TestScene::Builders {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Log::Notice().Add(lines);
        Time::UseSteppedClock(1.0f / 30);
        GraphicsOptions o;
        o.width = 96;
        o.height = 64;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Capture");
        dir = fs::temp_directory_path() /
              ("kalvet_capture_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // What an aborted run left behind would upset the tests that count files or expect an
        // empty folder.
        fs::remove_all(dir);
        fs::create_directories(dir / "app" / "StreamingAssets");
        Folders::Setup(dir / "app", "test.capture", dir / "data");

        auto camObj = SceneObject::Create("Shot Camera");
        camera = camObj->AddComponent<Camera>();
        camera->orthographic(true);
        // The size is half the visible height: the camera sees 5 units from bottom to top, so a
        // cell 64 pixels high shows 12.8 pixels to the unit.
        camera->orthographicSize(2.5f);
        camera->clearFlags(CameraClearFlags::SolidColor);
        // Pure blue behind pure red shapes lets the tests tell them apart by comparing channels.
        camera->backgroundColor(Color(0, 0, 1, 1));
        camera->enabled(false); // drawn only when the capture asks
    }
    void TearDown() override {
        camera = nullptr;
        FrameLoop::Shutdown();
        // The errors are taken while the device is still open, and after the shutdown, so that
        // errors raised by the shutdown count too.
        EXPECT_EQ(GraphicsDevice::TakeErrors(), std::vector<std::string>{});
        GraphicsDevice::Close();
        // The callback captures this fixture, so it has to leave the log before the fixture is
        // destroyed.
        Log::Notice().Remove(lines);
        Log::SetTerminal(true);
        fs::remove_all(dir);
    }
    Callback<void(const std::string&, const std::string&, LogLevel)> lines{
        [this](const std::string& text, const std::string&, LogLevel) { logged.push_back(text); }};
    std::vector<std::string> logged;
    fs::path dir;
    Ref<Camera> camera;
};

// The bar is 3 long and 1 deep, 2 to the right of its model's pivot, and the model stands away
// from the world's origin: without its own extent the sheet would centre on the origin's side.
TEST_F(CameraCaptureTest, ASheetOfAnOffCentreModelDecodesIntoEighteenViewsEachCentredAndTurned) {
    auto model = SceneObject::Create("Model");
    model->transform()->position({10, 0, 5});
    // Unlit keeps the red the same at every angle, which the colour thresholds below depend on.
    auto bar = Place(Cube(), Unlit(Color(1, 0, 0, 1)), {}, "Bar");
    // With false the bar does not keep its world placement; the local values set next put its
    // centre at (12, 0.5, 5).
    bar->transform()->SetParent(model->transform(), false);
    bar->transform()->localPosition({2, 0.5f, 0});
    bar->transform()->localScale({3, 1, 1});
    // The camera stands in line with the model's pivot, not with the bar, so a cell centred on the
    // pivot would show the bar 2 units, or 25.6 pixels, off the middle in the unturned view.
    camera->transform()->position({10, 0.5f, -10});

    auto env = MakeRef<LuaEnv>();
    env->SetGlobal("Model", Value(Ref<Object>(model)));
    env->SetGlobal("Cam", Value(Ref<Object>(camera)));
    // The width 64.9 is cut to 64, not rounded: the first view is 64 + floor(166.4) = 230 pixels
    // wide. Lua counts the views from 1, the C++ checks below from 0.
    env->DoString(R"lua(
        local capture = Model:AddComponent(Native.CameraCapture)
        capture:ResetCamera(Cam)
        capture:ResetCamera(nil)
        assert(capture.targetCamera == Cam, "an unset camera keeps the one there is")
        capture.targetObject = Model.transform
        capture.captureSize = Native.CameraCapture.CaptureSize.FixedSize
        capture.pixelSize = Native.Engine.Vector2(64.9, 64)
        capture.fileName = "turnaround.png"
        capture:saveCapture()
        local views = capture.RenderValues
        assert(#views == 18, #views)
        assert(views[1].width == 64 + math.floor(2 * 64 * 1.3), views[1].width)
    )lua",
                  "capture");
    auto capture = model->GetComponent<CameraCapture>();
    const auto& views = capture->RenderValues();
    ASSERT_EQ(views.size(), 18u);

    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir / "app" / "StreamingAssets")) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    std::string name = files[0].filename().string();
    // The prefix is 15 digits: two each for month, day, year, hour, minute and second, and three
    // for milliseconds.
    EXPECT_EQ(name.size(), 15 + std::string("turnaround.png").size()) << name;
    EXPECT_TRUE(name.ends_with("turnaround.png")) << name;
    // The 2 by 2 size is only a start; LoadImage gives the texture the size of the picture, as the
    // checks below show.
    auto sheet = MakeRef<Texture2D>(2, 2);
    sheet->LoadImage(ReadFile(files[0]));
    fs::copy_file(files[0], Testing::Picture("turnaround_sheet.png"), fs::copy_options::overwrite_existing);
    // The second turn has the same widths, since the cosine is the same for an angle and its
    // negative. The nine add up to about 3574 pixels, well below the 10800 at which a row breaks,
    // so each turn stays in one row.
    int widest = 0;
    for (int i = 0; i < 9; ++i) widest += views[static_cast<std::size_t>(i)].width;
    EXPECT_EQ(sheet->width(), widest) << "one row for each turn: the wider one";
    EXPECT_EQ(sheet->height(), 128);

    const float pixelsPerUnit = 64 / 5.0f;
    for (std::size_t v = 0; v < views.size(); ++v) {
        const auto& cell = views[v];
        const int i = static_cast<int>(v % 9);
        // Views 0 to 8 turn from 0 to 180 degrees, views 9 to 17 from 0 to -180. View 11, for
        // example, has i = 2 and a turn of -45.
        const float turn = (v < 9 ? 1 : -1) * 22.5f * static_cast<float>(i);
        EXPECT_FLOAT_EQ(cell.rotat.y, turn);
        EXPECT_EQ(cell.offsetHeight, v < 9 ? 0 : 64);
        const double theta = turn * std::numbers::pi / 180;
        // A cell is the picture width, plus 200 for each step past the fourth, plus a share that
        // shrinks with the cosine. For i = 6 (135 degrees) that is 64 + 400 + 117 = 581. One pixel
        // of tolerance covers a product that is cut just below or above a whole number.
        const int expectedWidth =
            64 + std::max(0, i - 4) * 200 + static_cast<int>(2 * std::fabs(std::cos(theta)) * 64 * 1.3);
        EXPECT_NEAR(cell.width, expectedWidth, 1) << "view " << v;
        // The red run across the cell's middle row.
        int first = -1, last = -1;
        // Half of the 64 pixel cell height above the row's offset: y is 32 for the first turn and
        // 96 for the second.
        const int y = cell.offsetHeight + 32;
        for (int x = 0; x < cell.width; ++x) {
            Color c = sheet->GetPixel(cell.offsetWidth + x, y);
            if (c.r > 0.8f && c.b < 0.2f) {
                if (first < 0) first = x;
                last = x;
            }
        }
        ASSERT_GE(first, 0) << "view " << v << " shows the bar";
        const float seen = static_cast<float>(last - first + 1);
        // A 3 by 1 rectangle turned by theta is 3|cos| + |sin| wide as the camera sees it: 38.4
        // pixels at 0 degrees, 36.2 at 45 and 12.8 at 90. A wrong angle therefore shows as a wrong
        // width.
        const float wanted =
            static_cast<float>(3 * std::fabs(std::cos(theta)) + std::fabs(std::sin(theta))) * pixelsPerUnit;
        EXPECT_NEAR(seen, wanted, 2.5f) << "view " << v << " is turned by " << turn;
        EXPECT_NEAR((first + last) / 2.0f, cell.width / 2.0f, 2.0f) << "view " << v << " is centred";
    }
    // Upright on its local ground afterwards.
    EXPECT_NEAR(model->transform()->localPosition().y, 0, 1e-5f);
    // The last view was turned by -180 degrees, so a zero here means that the model was set
    // straight after the sheet.
    EXPECT_NEAR(model->transform()->localEulerAngles().y, 0, 1e-3f);
    // The environment holds the model and the camera as globals, so it goes while the scene and
    // the device still stand.
    env->Dispose();
}

// The target draws nothing and so adds no extent to the widths; only the picture width and the 200
// pixel steps remain, which makes the row arithmetic exact.
TEST_F(CameraCaptureTest, RowsHoldUpTo10800PixelsAndTheNameCarriesTheLocalTime) {
    auto target = SceneObject::Create("Nothing drawn");
    auto capture = target->AddComponent<CameraCapture>();
    capture->targetObject = target->transform();
    auto sheet = capture->capture(camera, 1200, 1);
    ASSERT_TRUE(sheet);
    const auto& views = capture->RenderValues();
    ASSERT_EQ(views.size(), 18u);
    const int widths[] = {1200, 1200, 1200, 1200, 1200, 1400, 1600, 1800, 2000};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(views[static_cast<std::size_t>(i)].width, widths[i]);
    // Five views of 1200 plus 1400, 1600 and 1800 make exactly 10800. The next view, 2000 wide, no
    // longer fits and wraps.
    EXPECT_EQ(views[7].offsetWidth + views[7].width, 10800) << "a row of exactly 10800 is not full";
    EXPECT_EQ(views[7].offsetHeight, 0);
    EXPECT_EQ(views[8].offsetWidth, 0);
    EXPECT_EQ(views[8].offsetHeight, 1) << "the ninth view starts the second row";
    // View 8 fills only 2000 pixels of its row, yet view 9 does not join it. The two turns take
    // two rows each, four in all, and a row is one pixel high here.
    EXPECT_EQ(views[9].offsetHeight, 2) << "the second turn starts a row of its own";
    EXPECT_EQ(views[17].offsetHeight, 3);
    EXPECT_EQ(sheet->width(), 10800);
    EXPECT_EQ(sheet->height(), 4);

    // Small views never fill a row: two rows, as wide as the wider turn.
    capture->capture(camera, 10, 2);
    EXPECT_EQ(capture->LastTexture()->height(), 4);
    // Five views of 10, then 10 plus 200, 400, 600 and 800: 2090 pixels. The height of 4 above is
    // two rows of 2.
    EXPECT_EQ(capture->LastTexture()->width(), 10 * 5 + 210 + 410 + 610 + 810);

    // The month comes first and the year has two digits: 12 18 26, 14 05 09, then 042
    // milliseconds. The folder and the ending are the component's defaults, as neither savePath
    // nor fileName was set.
    EXPECT_EQ(capture->SavePathAt(DateTime(2026, 12, 18, 14, 5, 9, 42)),
              (dir / "app").string() + "/StreamingAssets/121826140509042cameraCapture.png");
}

TEST_F(CameraCaptureTest, APictureAndWhatFails) {
    camera->transform()->position({0, 0, -10});
    Place(Cube(), Unlit(Color(1, 0, 0, 1)), {0, 0, 0}, "Cube");
    auto capture = SceneObject::Create("Capture")->AddComponent<CameraCapture>();
    capture->targetCamera = camera;
    // Without a target object capture takes one plain picture instead of a sheet. At 20 pixels for
    // 5 units the cube is about 4 pixels across, so (20, 10) is inside it and (1, 1) far outside.
    auto picture = capture->capture(camera, 40, 20);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->format(), TextureFormat::RGBA32);
    EXPECT_EQ(picture->filterMode(), FilterMode::Point);
    EXPECT_GT(picture->GetPixel(20, 10).r, 0.8f) << "the cube in the middle";
    EXPECT_GT(picture->GetPixel(1, 1).b, 0.8f) << "the background at the corner";
    EXPECT_FALSE(camera->targetTexture()) << "the camera draws where it drew before";

    // The camera's own size; a folder that is not there names the path.
    camera->targetTexture(nullptr);
    // The path is taken below the application folder, and saving does not create the folder.
    capture->savePath = "missing/";
    // A try block instead of EXPECT_THROW, because the message has to be checked as well.
    try {
        capture->saveCapture();
        ADD_FAILURE() << "written into a missing folder";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("missing/"), std::string::npos) << e.what();
    }
    capture->savePath = "StreamingAssets/";
    capture->captureSize = CameraCapture::CaptureSize::ScreenResolution;
    capture->saveCapture();
    // The failed save wrote nothing here, so the first entry is the picture just saved.
    auto it = fs::directory_iterator(dir / "app" / "StreamingAssets");
    ASSERT_NE(it, fs::directory_iterator());
    auto saved = MakeRef<Texture2D>(2, 2);
    saved->LoadImage(ReadFile(it->path()));
    EXPECT_EQ(saved->width(), Screen::width());

    // A sheet without a camera: the line, no texture, no file.
    fs::remove_all(dir / "app" / "StreamingAssets");
    // Emptied so that the is_empty check below speaks for the failed sheet alone.
    fs::create_directories(dir / "app" / "StreamingAssets");
    // The target object is what turns saveCapture from a single picture to a sheet.
    capture->targetObject = capture->transform();
    capture->targetCamera = nullptr;
    capture->captureSize = CameraCapture::CaptureSize::FixedSize;
    capture->pixelSize = {16, 16};
    capture->saveCapture();
    // The whole line has to match. The failure is reported through the log and does not throw,
    // unlike the bad sizes below.
    EXPECT_NE(std::find(logged.begin(), logged.end(), "不能出图！！！！"), logged.end());
    EXPECT_TRUE(fs::is_empty(dir / "app" / "StreamingAssets"));
    EXPECT_THROW(capture->capture(camera, 0, 16), ArgumentError);
    // Neither NaN nor 1e30 has a value as an int, and converting them would be undefined
    // behaviour, so they have to be refused before the conversion.
    capture->pixelSize = {NAN, 1e30f};
    EXPECT_THROW(capture->saveCapture(), ArgumentError);
    EXPECT_THROW(CameraCapture::saveTexture((dir / "x.png").string(), nullptr), ArgumentNullError);
}

} // namespace
