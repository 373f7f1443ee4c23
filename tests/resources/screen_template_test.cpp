// A screen laid out in a template and packed with the game: Lua instantiates it, and its picture
// equals, pixel for pixel, that of the same screen built by Lua calls. Its stored calls answer a
// real touch, and 100 clones of a list cell each click and take their places in the column.
#include "game_fixture.h"

#include "engine/graphics/graphics_device.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/texture.h"
#include "engine/platform/input/input.h"
#include "support/pictures.h"

namespace {

class ScreenTemplate : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Engine::GraphicsOptions o;
        o.width = 540;
        o.height = 960;
        Engine::GraphicsDevice::Open(o);
        const fs::path data = TestData() / "screen";
        fs::copy_file(data / "Screen.template.json", work / "src" / "assets" / "ui" / "Screen.template.json");
        fs::copy_file(data / "quads.png", work / "src" / "assets" / "art" / "quads.png");
        fs::copy_file(data / "ring.sprite.png", work / "src" / "assets" / "art" / "ring.sprite.png");
        fs::copy_file(data / "LuaMain.lua", work / "src" / "assets" / "lua" / "LuaMain.lua",
                      fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        GameTest::TearDown();
        Engine::Input::Reset();
        Engine::GraphicsDevice::Close();
    }
    static void Run(const std::string& lua) {
        Util::Lua::LuaManager::Instance()->Lua()->DoString(lua, "test");
    }
    static std::vector<Engine::Color32> Picture() {
        for (int i = 0; i < 3; ++i) Engine::FrameLoop::Step();
        return Engine::ScreenCapture::CaptureScreenshotAsTexture()->GetPixels32();
    }
    /// A finger down and up at a point of the 1080 x 1920 reference screen.
    static void Tap(Engine::Vector2 reference) {
        const Engine::Vector2 at = reference * 0.5f;
        Engine::Input::PressTouch(0, at);
        Engine::FrameLoop::Step();
        Engine::Input::ReleaseTouch(0, at);
        Engine::FrameLoop::Step();
    }
    static bool BannerShown() {
        Run("results.banner = screen.transform:Find('Banner').sceneObject.activeSelf");
        return LuaResult("banner").AsBool();
    }
};

TEST_F(ScreenTemplate, ATemplatedScreenLooksAsTheSameScreenBuiltByCodeAndItsStoredCallsWork) {
    Play();
    ASSERT_TRUE(StepUntil([] { return LuaResult("started") == Engine::Value(true); }));

    Run("ShowCode()");
    const auto byCode = Picture();
    EXPECT_TRUE(BannerShown());
    Tap({540, 0.68f * 1920});
    EXPECT_FALSE(BannerShown()) << "the run-time handler of the built screen";
    Run("Hide()");

    Run("ShowTemplate()");
    ASSERT_TRUE(LuaResult("fromTemplate").AsBool());
    const auto fromTemplate = Picture();
    Engine::ScreenCapture::WriteScreenshot(::Testing::Picture("screen_template.png"));
    ASSERT_EQ(fromTemplate.size(), byCode.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < byCode.size(); ++i)
        if (!(fromTemplate[i] == byCode[i])) ++differ;
    EXPECT_EQ(differ, 0u) << "pixels that differ between the template and the code";
    // The picture is no empty screen: the red button, the raw image's lower-left quadrant (blue)
    // and the ring's transparent centre.
    auto at = [&](int x, int y) { return fromTemplate[static_cast<std::size_t>(y * 540 + x)]; };
    EXPECT_GT(at(180, 670).r, 200);
    EXPECT_LT(at(180, 670).g, 100);
    EXPECT_GT(at(405, 768).b, 200) << "the raw image shows the quadrant its UV rectangle names";
    EXPECT_LT(at(405, 768).r, 50);
    EXPECT_GT(at(135 + 40, 768).r, 200) << "the ring";
    EXPECT_LT(at(135, 768).r, 60) << "the ring's centre shows the background";

    EXPECT_TRUE(BannerShown());
    Tap({540, 0.68f * 1920});
    EXPECT_FALSE(BannerShown()) << "the button's stored call, from a finger";

    Run("FillList()");
    Engine::FrameLoop::Step();
    Run("PressClones()");
    EXPECT_EQ(LuaResult("marked").AsInt(), 100) << "each clone's call shows its own mark";
    EXPECT_FALSE(LuaResult("originalMarked").AsBool()) << "and not the original's";
    EXPECT_EQ(LuaResult("placed").AsInt(), 100) << "each clone in its place in the column";
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("contentHeight").AsFloat()), 20 + 101 * 110 - 10 + 20);
}

} // namespace
