// The raw YUV player on a headless screen: frames one per engine frame until the data ends,
// pause and play, refused sizes and rates, and colour bars that read back right.
#include "core/video/get_yuv.h"
#include "core/video/test_code.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/screen.h"
#include "engine/io/http_client.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include "support/pictures.h"
#include <cmath>

using Engine::Ref;

namespace {

class YuvTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        // One step lasts as long as one video frame at 30 fps, so the tests can count pictures in
        // engine steps.
        Engine::Time::UseSteppedClock(1.0f / 30);
        Engine::GraphicsOptions o;
        o.width = 160;
        o.height = 160;
        Engine::GraphicsDevice::Open(o);
        Engine::SceneManager::CreateScene("Yuv");
        auto canvas = Engine::SceneObject::Create("Canvas");
        canvas->AddComponent<Engine::Canvas>();
        auto rt = Engine::UI::CreateObject("Raw", canvas->transform());
        // Spans the screen's width at half its height. The height of 10 does not last: the picture
        // tests expect the 96 rows of the video centred on row 80.
        rt->anchorMin({0, 0.5f});
        rt->anchorMax({1, 0.5f});
        rt->sizeDelta({0, 10});
        yuv = rt->sceneObject()->AddComponent<GetYUV>();
    }
    void TearDown() override {
        // The reference is dropped first, then the scene goes, and the graphics device closes last
        // because the scene's objects draw with it.
        yuv = nullptr;
        Engine::FrameLoop::Shutdown();
        Engine::GraphicsDevice::Close();
        Engine::Log::SetTerminal(true);
    }
    // The picture's version goes up by one with each frame shown, so tests compare it with an
    // earlier reading. It is 0 while there is no picture.
    std::uint64_t Shown() const { return yuv->Picture() ? yuv->Picture()->version() : 0; }

    Ref<GetYUV> yuv;
};

/// One limited-range BT.601 sample of a colour.
void ToYuv(float r, float g, float b, std::uint8_t& y, std::uint8_t& u, std::uint8_t& v) {
    // Luma covers 16 to 235 and chroma 128 plus or minus 112. White gives y 235 with u and v at
    // 128; red has l = 0.299 and gives y 81, u 90 and v 240.
    const float l = 0.299f * r + 0.587f * g + 0.114f * b;
    y = static_cast<std::uint8_t>(std::lround(16 + 219 * l));
    u = static_cast<std::uint8_t>(std::lround(128 + 224 * (b - l) / 1.772f));
    v = static_cast<std::uint8_t>(std::lround(128 + 224 * (r - l) / 1.402f));
}

/// One 160 x 96 frame: four bars across the top half, black below.
constexpr int kW = 160, kH = 96;
constexpr float kBarColours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
Engine::Bytes BarsFrame() {
    // One full plane of luma, then two chroma planes of a quarter the size: 15360 + 3840 + 3840 =
    // 23040 bytes.
    Engine::Bytes frame(static_cast<std::size_t>(kW * kH * 3 / 2));
    std::uint8_t* Y = frame.data();
    std::uint8_t* U = Y + kW * kH;
    std::uint8_t* V = U + kW * kH / 4;
    for (int row = 0; row < kH; ++row)
        for (int x = 0; x < kW; ++x) {
            // Each bar is 40 pixels wide: x 39 still belongs to bar 0, and x 40 starts bar 1.
            const float* c = kBarColours[x * 4 / kW];
            std::uint8_t y, u, v;
            if (row < kH / 2)
                ToYuv(c[0], c[1], c[2], y, u, v);
            else
                ToYuv(0, 0, 0, y, u, v);
            Y[row * kW + x] = y;
            // Four pixels share one chroma sample, and each of them writes it. That is harmless
            // because the edges lie at even positions (every 40 columns, and row 48), so a 2 x 2
            // block has a single colour.
            U[(row / 2) * (kW / 2) + x / 2] = u;
            V[(row / 2) * (kW / 2) + x / 2] = v;
        }
    return frame;
}

/// The screen shows the bars in the image's upper half (the image spans y 32 to 128).
void ExpectBarsOnScreen(const char* when) {
    auto shot = Engine::ScreenCapture::CaptureScreenshotAsTexture();
    for (int bar = 0; bar < 4; ++bar) {
        // Samples the middle of each bar, x 20, 60, 100 and 140, far from the blended edges. Rows
        // count from the bottom, so 104 lies in the upper half of the image and 56 in the lower.
        auto c = shot->GetPixel(kW * (2 * bar + 1) / 8, 104);
        EXPECT_NEAR(c.r, kBarColours[bar][0], 0.06f) << when << " bar " << bar;
        EXPECT_NEAR(c.g, kBarColours[bar][1], 0.06f) << when << " bar " << bar;
        EXPECT_NEAR(c.b, kBarColours[bar][2], 0.06f) << when << " bar " << bar;
    }
    auto below = shot->GetPixel(80, 56);
    EXPECT_LT(below.r + below.g + below.b, 0.1f) << when << ": the lower half is black";
}

} // namespace

TEST_F(YuvTest, FramesComeOnePerEngineFrameUntilTheDataEnds) {
    yuv->loadedVideoDic["v"] = Engine::Bytes(36, 128); // three 4 x 2 frames of 12 bytes
    // The read position in bytes; playing starts from here and moves it on.
    yuv->videoPlayIndex["v"] = 0;
    yuv->PlayYUV("v", 4, 2, 30);
    const std::uint64_t before = Shown();
    Engine::FrameLoop::Step();
    EXPECT_EQ(Shown(), before) << "the first frame comes 1/fps seconds after the call";
    Engine::FrameLoop::Step();
    EXPECT_EQ(Shown(), before + 1);
    // The step during the pause shows nothing and skips nothing: the two steps after Play bring
    // frames two and three.
    yuv->Pause();
    Engine::FrameLoop::Step();
    yuv->Play();
    Engine::FrameLoop::Step();
    Engine::FrameLoop::Step();
    EXPECT_EQ(Shown(), before + 3) << "after a pause it goes on with the next unread frame";
    EXPECT_TRUE(yuv->IsPlaying());
    Engine::FrameLoop::Step();
    EXPECT_FALSE(yuv->IsPlaying()) << "the fourth step finds no whole frame";
    EXPECT_TRUE(yuv->playingVideo.empty());
    // The failed fourth read still moved the position on by 12 bytes, past the 36 that exist.
    EXPECT_EQ(yuv->videoPlayIndex["v"], 48);
}

// The chroma planes have half the width and height, so both sizes must be even. The case -2 is
// even and shows that the sign is tested too, and a rate of 0 would leave no frame interval.
TEST_F(YuvTest, OddSizesAndRatesBelowOneAreRefused) {
    struct Case {
        int w, h, fps;
    } cases[] = {{3, 2, 30}, {4, 3, 30}, {0, 2, 30}, {-2, 2, 30}, {4, 2, 0}};
    for (auto c : cases)
        EXPECT_THROW(yuv->PlayYUV("v", c.w, c.h, c.fps), Engine::ArgumentError)
            << c.w << "x" << c.h << "@" << c.fps;
    EXPECT_FALSE(yuv->IsPlaying());
    // Large enough for a 4 x 2 frame, so the -1 comes from nothing being played and not from the
    // buffer.
    Engine::Bytes frame(12);
    EXPECT_EQ(yuv->ReadBytes(frame), -1) << "nothing plays";
}

TEST_F(YuvTest, RawColourBarsShowTheirColoursTopRowFirst) {
    yuv->loadedVideoDic["bars"] = BarsFrame();
    yuv->videoPlayIndex["bars"] = 0;
    yuv->PlayYUV("bars", kW, kH, 30);
    // The first step just lets the frame interval pass; the second shows the picture.
    Engine::FrameLoop::Step();
    Engine::FrameLoop::Step();
    // Written before the check, so the picture is there to look at when the colours do not match.
    Engine::ScreenCapture::WriteScreenshot(::Testing::Picture("yuv_bars.png"));
    ExpectBarsOnScreen("from memory");
}

TEST_F(YuvTest, TheTestScreenPlaysRawBarsServedOverHttp) {
    Engine::Testing::TestHttpServer server;
    const Engine::Bytes frame = BarsFrame();
    server.ServeFile("/raw/output1.yuv", std::string(frame.begin(), frame.end()));
    // The text file beside the video gives its width, height and rate, which raw data cannot tell.
    server.ServeFile("/raw/output1.txt", "160,96,30");
    auto canvas = yuv->transform()->Parent();
    auto button = Engine::UI::CreateObject("Test", Engine::Ref<Engine::Transform>(canvas));
    button->anchoredPosition({1000, 1000}); // out of the picture
    auto button_ = button->sceneObject()->AddComponent<Engine::Button>();
    auto label = Engine::UI::CreateObject("Text", button)->sceneObject()->AddComponent<Engine::Text>();
    auto screen = yuv->sceneObject()->AddComponent<testCode>();
    screen->baseUrl = server.Url("/raw/");
    screen->testButton = button_;
    Engine::FrameLoop::Step(); // it wires its buttons before its first frame
    button_->onClick.Invoke();
    // The download goes on outside the frame loop, so each round waits briefly for the network and
    // then steps a frame that can take up the result. The limit of 200 ends the test when nothing
    // arrives.
    for (int i = 0; i < 200 && !yuv->IsPlaying(); ++i) {
        Engine::HttpClient::Main().Wait(0.01);
        Engine::FrameLoop::Step();
    }
    ASSERT_TRUE(yuv->IsPlaying()) << screen->Label();
    EXPECT_EQ(screen->Label(), " 播放第 1 个视频");
    // The served file holds a single frame, and these two steps bring it to the screen just as in
    // the test from memory.
    Engine::FrameLoop::Step();
    Engine::FrameLoop::Step();
    ExpectBarsOnScreen("over HTTP");
    button_->onClick.Invoke(); // output2 is not there
    for (int i = 0; i < 200 && screen->Label() != " 没有下一个视频了 "; ++i) {
        Engine::HttpClient::Main().Wait(0.01);
        Engine::FrameLoop::Step();
    }
    EXPECT_EQ(screen->Label(), " 没有下一个视频了 ");
}
