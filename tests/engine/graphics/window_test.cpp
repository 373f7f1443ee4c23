// The lit scene in a real window (run under a virtual X server): what the window shows is read
// back from the window's own surface.
#include "graphics_fixture.h"

namespace GraphicsTest {

class WindowTest : public GraphicsTest {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display to open a window on";
        Time::UseSteppedClock(1.0f / 30);
        GraphicsOptions o;
        o.headless = false;
        o.width = 320;
        o.height = 240;
        o.checkEveryDraw = true;
        GraphicsDevice::Open(o);
        SceneManager::CreateScene("Test");
    }
    void TearDown() override {
        if (GraphicsDevice::IsOpen()) GraphicsTest::TearDown();
    }
};

TEST_F(WindowTest, TheLitSceneShowsInAWindow) {
    EXPECT_FALSE(GraphicsDevice::IsHeadless());
    auto scene = BuildLitScene();
    for (int i = 0; i < 3; ++i) FrameLoop::Step(); // drawn and presented
    auto shown = ScreenCapture::CaptureWindow();
    ASSERT_EQ(shown->width(), 320);
    WriteFileAtomically(Picture("window.png"), shown->EncodeToPNG());
    ExpectLitAndShadowed(*shown, scene);
    // A screen resolution apart from the window's size: the window shows it scaled.
    Screen::SetResolution(160, 120);
    FrameLoop::Step();
    auto scaled = ScreenCapture::CaptureWindow();
    EXPECT_EQ(scaled->width(), 320);
    ExpectLitAndShadowed(*scaled, scene, 2);
}

} // namespace GraphicsTest
