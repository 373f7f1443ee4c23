// Screen fitting: the notch reader against a Java side of three API levels (and none), and a
// background that must cover canvases of three phone shapes, read back in pixels.
#include "engine/ui/ui_fixture.h"

#include "engine/platform/java/scripted_java_bridge.h"
#include "ui/adapt/screen_fit.h"

#include <cmath>

using namespace UiTesting;

namespace {

/// A phone's Java side: its API level, insets (bottom, left, right, top) and cutout.
std::shared_ptr<ScriptedJavaBridge> Phone(int api, std::array<int, 4> stable, std::array<int, 4> system,
                                          std::optional<std::array<int, 4>> cutout, int cutoutMode) {
    // Builds the chain of calls a notch reader can walk: activity, window, decor view, root
    // insets, cutout. Each handler returns a new object of the next class, and the values are
    // attached to class and method names, so it does not matter which object is asked.
    auto java = std::make_shared<ScriptedJavaBridge>();
    // The handlers are stored in the bridge itself, so they capture a raw pointer. Capturing the
    // shared_ptr would make the bridge own itself and never be freed.
    auto* j = java.get();
    java->SetActivity("com.example.GameActivity");
    java->DefineClass("android.os.Build$VERSION");
    java->SetStatic(java->FindClass("android.os.Build$VERSION"), "SDK_INT", std::int32_t{api});
    java->On("com.example.GameActivity", "getWindow", [j](const JavaRef&, JavaBridge::Args) {
        return JavaValue(j->MakeObject("android.view.Window"));
    });
    java->On("android.view.Window", "getDecorView",
             [j](const JavaRef&, JavaBridge::Args) { return JavaValue(j->MakeObject("android.view.View")); });
    java->On("android.view.Window", "getAttributes", [j, cutoutMode](const JavaRef&, JavaBridge::Args) {
        JavaRef a = j->MakeObject("android.view.WindowManager$LayoutParams");
        j->Set(a, "layoutInDisplayCutoutMode", std::int32_t{cutoutMode});
        return JavaValue(a);
    });
    java->On("android.view.View", "getRootWindowInsets", [j](const JavaRef&, JavaBridge::Args) {
        return JavaValue(j->MakeObject("android.view.WindowInsets"));
    });
    // This order must match the order of the inset arrays, because one index picks both the method
    // name and the value. With {0, 0, 0, 63}, index 3 makes getStableInsetTop answer 63.
    const char* sides[4] = {"Bottom", "Left", "Right", "Top"};
    for (int i = 0; i < 4; ++i) {
        java->On("android.view.WindowInsets", std::string("getStableInset") + sides[i],
                 [v = stable[i]](const JavaRef&, JavaBridge::Args) { return JavaValue(std::int32_t{v}); });
        java->On("android.view.WindowInsets", std::string("getSystemWindowInset") + sides[i],
                 [v = system[i]](const JavaRef&, JavaBridge::Args) { return JavaValue(std::int32_t{v}); });
        // The safe insets are scripted only for a phone with a cutout; dereferencing the empty
        // optional would be undefined.
        if (cutout)
            java->On(
                "android.view.DisplayCutout", std::string("getSafeInset") + sides[i],
                [v = (*cutout)[i]](const JavaRef&, JavaBridge::Args) { return JavaValue(std::int32_t{v}); });
    }
    // The cutout is captured by copy because the handler runs after Phone has returned. Without
    // one it answers with an empty value instead of an object.
    java->On("android.view.WindowInsets", "getDisplayCutout", [j, cutout](const JavaRef&, JavaBridge::Args) {
        return cutout ? JavaValue(j->MakeObject("android.view.DisplayCutout")) : JavaValue();
    });
    return java;
}

// Every phone here offers the same stable and system insets and cutout mode 1, so apart from the
// cutout, differences between the cases come from the API level alone. Level 22 reads nothing, 26
// reads stable and system insets, and 30 and 33 read the cutout mode but leave those two insets at
// zero.
TEST(NotchScreenAdapt, ReadsWhatTheApiLevelOffers) {
    using V = std::vector<std::int32_t>;
    struct Case {
        int api;
        std::optional<std::array<int, 4>> cutout;
        // In the rows below, V(4) with round brackets means four zeros; V{4} would be a single
        // element of value 4.
        V stable, system, safe;
        bool hasCutout;
        int mode;
    } cases[] = {
        {22, std::nullopt, V(4), V(4), V(4), false, 0},
        {26, std::nullopt, V{0, 0, 0, 63}, V{126, 0, 0, 63}, V(4), false, 0},
        {33, std::array<int, 4>{0, 0, 0, 96}, V(4), V(4), V{0, 0, 0, 96}, true, 1},
        {30, std::nullopt, V(4), V(4), V(4), false, 1},
    };
    for (const Case& c : cases) {
        JavaBridge::SetCurrent(Phone(c.api, {0, 0, 0, 63}, {126, 0, 0, 63}, c.cutout, 1));
        auto notch = MakeRef<ZWNotchScreenAdapt>();
        notch->Init();
        EXPECT_TRUE(notch->isAndroid) << c.api;
        EXPECT_EQ(notch->APILevel, c.api);
        EXPECT_EQ(notch->stableInsets, c.stable) << c.api;
        EXPECT_EQ(notch->systemInsets, c.system) << c.api;
        EXPECT_EQ(notch->safeInsets, c.safe) << c.api;
        EXPECT_EQ(notch->hasDisplayCutout, c.hasCutout) << c.api;
        EXPECT_EQ(notch->layoutInDisplayCutoutMode, c.mode) << c.api;
    }
    // The current bridge is global, so the last phone is removed before other tests run.
    JavaBridge::SetCurrent(nullptr);
}

class Backgrounds : public UiFixture, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        // The size comes from the test parameter and is stored before the base SetUp, so that the
        // base already sees it.
        std::tie(width, height) = GetParam();
        UiFixture::SetUp();
    }
};

// The scaler matches the width only, so the canvas is 1080 units wide on each phone: 540x960 gives
// 1080x1920, 720x1600 gives 1080x2400 and 1200x1600 gives 1080x1440. The picture must grow until
// both sides cover that, plus the extra size.
TEST_P(Backgrounds, APictureCoversTheCanvasAndKeepsItsAspect) {
    auto canvas = MakeCanvas();
    auto scaler = canvas->sceneObject()->AddComponent<CanvasScaler>();
    scaler->uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->referenceResolution({1080, 1920});
    scaler->matchWidthOrHeight(0);
    auto rt = UI::CreateObject("Background", canvas->transform());
    rt->sizeDelta({860, 1386});
    auto img = rt->sceneObject()->AddComponent<Image>();
    img->color(Color(0.9f, 0.3f, 0.2f, 1));
    auto adapter = rt->sceneObject()->AddComponent<ZWBGScaleAdapter>();
    adapter->extraSize = 10;
    Frames(2);
    auto canvasRect = Cast<RectTransform>(canvas->transform())->rect();
    Vector2 size = rt->sizeDelta();
    float aspect = 860.0f / 1386;
    EXPECT_GE(size.x, canvasRect.width);
    EXPECT_GE(size.y, canvasRect.height);
    // Takes the extra 10 units off the height, and their share off the width, before comparing
    // aspects. The tolerance leaves room for rounding: 1192 / 1920 is 0.6208 against 0.6205.
    EXPECT_NEAR((size.x - aspect * 10) / (size.y - 10), aspect, 0.002f);
    // Multiplying crosswise tests for exactly 9:16 without float division. There the height
    // decides: 1920 + 10 = 1930, and the width 1920 * 860 / 1386 = 1191.3 is expected rounded up
    // to 1192, plus its share of the extra.
    if (width * 1920 == height * 1080) {
        EXPECT_FLOAT_EQ(size.y, 1930);
        EXPECT_NEAR(size.x, 1192 + aspect * 10, 0.01f);
    }
    Save("background_" + std::to_string(width) + "x" + std::to_string(height) + ".png");
    auto shot = Shot();
    // The picture is an upright rectangle, so if it shows in all four corner pixels it covers the
    // whole screen.
    for (std::pair<int, int> p : {std::pair{0, 0}, std::pair{width - 1, 0}, std::pair{0, height - 1},
                                  std::pair{width - 1, height - 1}})
        EXPECT_TRUE(Near(shot->GetPixel(p.first, p.second), Color(0.9f, 0.3f, 0.2f, 1)))
            << p.first << "," << p.second;
}

// The first two shapes are tall enough for the height to decide the picture's size; on the third
// the width decides, since 1080 / 860 is more than 1440 / 1386.
INSTANTIATE_TEST_SUITE_P(Phones, Backgrounds,
                         ::testing::Values(std::pair{540, 960}, std::pair{720, 1600}, std::pair{1200, 1600}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

TEST(NotchScreenAdapt, WithoutJavaItLogsAndStops) {
    std::vector<std::string> errors;
    Callback<void(const std::string&, const std::string&, LogLevel)> listen =
        [&](const std::string& text, const std::string&, LogLevel level) {
            if (level >= LogLevel::Error) errors.push_back(text);
        };
    Log::Notice().Add(listen);
    JavaBridge::SetCurrent(nullptr); // no Java side
    auto notch = MakeRef<ZWNotchScreenAdapt>();
    notch->Init();
    // The listener refers to the local errors vector, so it has to be removed before the test
    // returns.
    Log::Notice().Remove(listen);
    // An ASSERT, because the next check reads errors[0] and must not run on an empty list.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ZWNotchScreenAdapt"), std::string::npos);
    EXPECT_EQ(notch->APILevel, 0);
}

} // namespace
