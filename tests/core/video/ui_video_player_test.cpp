// The host's video component in a packed game on a headless screen: a real MP4 of colour bars
// plays into a UI image (its frames and colours read back from the screen), its sound reaches
// the mixer group that the scripts' configuration names, its callbacks come; damaged or missing
// videos are logged and overtaken loads give their bundles back.
#include "resources/game_fixture.h"

#include "core/audio/audio_manager.h"
#include "core/video/ui_video_player.h"
#include "core/video/zw_video_utils.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/screen.h"
#include "engine/media/audio_system.h"
#include "engine/ui/canvas.h"
#include "resources/bundle/asset_bundle_handle.h"

#include "support/pictures.h"
#include <cmath>

using namespace Util::Video;
using Engine::Ref;

namespace {

std::filesystem::path Fixture(const std::string& name) {
    return std::filesystem::path(KALVET_MEDIA_FIXTURES) / name;
}

/// The media tests' bars: red, green, blue, white across the top half; the bottom half's grey
/// tells the frame.
constexpr float kBars[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
// Brightens by 8 levels a frame and starts again after 28: frame 6 is 64/255, about 0.25, and
// frame 28 looks like frame 0.
float FrameGrey(std::int64_t frame) {
    return static_cast<float>(16 + (frame % 28) * 8) / 255.0f;
}

// The configuration answers for the single key "VideoMixer_bars" and sends it to the mixer group
// "Voice" at volume 50. Start sets up the audio manager, so the game's Lua must be running before
// a video plays with sound.
const char* kLuaMain = R"(
results = {}
function GetAudioConfig(key)
    if key == "VideoMixer_bars" then return { id = 1, name = key, mixer = "Voice", vol = 50 } end
end
function Start() Native.Util.Audio.AudioManager.Instance:Init() end
function Update() end
)";

class VideoTest : public GameTest {
protected:
    static constexpr int kWidth = 320, kHeight = 192;

    void SetUp() override {
        // The base comes first because the files below are written into the game folder it
        // prepares, and they must all be there before Play starts the game.
        GameTest::SetUp();
        Write("assets/lua/LuaMain.lua", kLuaMain);
        Write("assets/audio/main.mixer.json", R"({
            "groups": { "name": "Master", "children": [ { "name": "Music" }, { "name": "Sfx" }, { "name": "Voice" } ] },
            "exposed": { "VoiceVol": "Voice" } })");
        // The same clip is stored twice: once among the assets, to be loaded from a bundle, and
        // once among the streaming files, to be opened by path. The damaged movie exists just as a
        // streaming file.
        std::filesystem::create_directories(work / "src/assets/video");
        std::filesystem::copy_file(Fixture("bars.mp4"), work / "src/assets/video/bars.mp4");
        std::filesystem::create_directories(work / "src/streaming/Movies/DrawClothMovies");
        std::filesystem::copy_file(Fixture("bars.mp4"),
                                   work / "src/streaming/Movies/DrawClothMovies/bars.mp4");
        std::filesystem::copy_file(Fixture("cut_index.mp4"),
                                   work / "src/streaming/Movies/DrawClothMovies/cut_index.mp4");
        Engine::GraphicsOptions o;
        o.width = kWidth;
        o.height = kHeight;
        Engine::GraphicsDevice::Open(o);
        // Loopback keeps the mixed samples in memory, where TakeMixed can fetch them and no sound
        // device is needed.
        Engine::AudioSystem::Open(Engine::AudioOutput::Loopback);
        Play();
        EXPECT_TRUE(StepUntil([] { return GameStart::Instance() && GameStart::Instance()->LuaStarted(); }));
        // From here a frame lasts 1/30 s however long it really takes, so picture and sound
        // advance by known amounts.
        Engine::Time::UseSteppedClock(1.0f / 30);
        // Listening begins after the start-up, so errors holds just what a test itself causes.
        errors.clear();
        listening = [this](const std::string& text, const std::string&, Engine::LogLevel level) {
            if (level == Engine::LogLevel::Error) errors.push_back(text);
        };
        Engine::Log::Notice().Add(listening);
        auto canvas = Engine::SceneObject::Create("VideoCanvas");
        canvas->AddComponent<Engine::Canvas>();
        auto rt = Engine::UI::CreateObject("Video", canvas->transform());
        // Fills the whole canvas, so the sampling points can be worked out from the screen size
        // alone.
        rt->anchorMin({0, 0});
        rt->anchorMax({1, 1});
        rt->sizeDelta({0, 0});
        video = rt->sceneObject()->AddComponent<UIVideoPlayer>();
    }
    void TearDown() override {
        // The callback writes into this fixture, so it is taken off the log before the fixture
        // goes away.
        Engine::Log::Notice().Remove(listening);
        video = nullptr;
        // The audio manager is released while the audio system is still open, and the graphics
        // device closes after the scene is torn down.
        if (Util::Audio::AudioManager::s_instance) Util::Audio::AudioManager::s_instance->Release();
        Engine::AudioSystem::Close();
        GameTest::TearDown();
        Engine::GraphicsDevice::Close();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Background bundle work is finished before each step, so a load arrives at a
            // predictable frame and not whenever a thread gets to it.
            Engine::BundleWork::WaitIdle();
            Engine::FrameLoop::Step();
        }
    }
    static bool Near(Engine::Color a, const float (&b)[3], float tol = 0.08f) {
        return std::fabs(a.r - b[0]) < tol && std::fabs(a.g - b[1]) < tol && std::fabs(a.b - b[2]) < tol;
    }
    /// The screen shows the bars and the grey of the frame the player is at.
    void ExpectFrameOnScreen(const char* when) {
        auto shot = Engine::ScreenCapture::CaptureScreenshotAsTexture();
        for (int bar = 0; bar < 4; ++bar) {
            // The middle of each bar, x 40, 120, 200 and 280, at three quarters of the height.
            // Rows count from the bottom, so this is the upper half with the bars, and the grey is
            // read at a quarter.
            auto c = shot->GetPixel(kWidth * (2 * bar + 1) / 8, kHeight * 3 / 4);
            EXPECT_TRUE(Near(c, kBars[bar]))
                << when << ": bar " << bar << " reads " << c.r << " " << c.g << " " << c.b;
        }
        // No frame is stepped between the capture and this reading, so the number belongs to the
        // picture taken. Neighbouring frames differ by 8/255, about 0.03, so the tolerance of 0.05
        // also admits the frame before or after.
        const float grey = FrameGrey(video->m_videoPlayer->frame());
        const float g[3] = {grey, grey, grey};
        auto c = shot->GetPixel(kWidth / 2, kHeight / 4);
        EXPECT_TRUE(Near(c, g, 0.05f))
            << when << ": frame " << video->m_videoPlayer->frame() << " grey " << grey << " reads " << c.r;
    }
    // The root mean square of the samples, 0 when there are none. A sine of peak a gives a divided
    // by the square root of 2, so a peak of 0.25 reads about 0.177.
    static float Rms(const std::vector<float>& s) {
        double sum = 0;
        for (float v : s) sum += v * v;
        return s.empty() ? 0.f : static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
    }
    /// The counts on the video's bundle.
    static int BarsCount() {
        // Adds up the use counts of the bundles whose path contains "bars"; 0 means that each load
        // has been given back.
        int n = 0;
        for (auto& [path, h] : Util::Resource::AssetBundleHandleStroage::Storage())
            if (path.find("bars") != std::string::npos) n += h->Number();
        return n;
    }

    Ref<UIVideoPlayer> video;
    std::vector<std::string> errors;
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> listening;
};

} // namespace

TEST_F(VideoTest, AClipOfABundlePlaysIntoTheImageWithItsSoundInItsGroup) {
    int prepared = 0, completed = 0;
    // The image is hidden by moving it up by 99999, and the component has already done so here,
    // which is why the visible position comes from subtracting it. Floats of that size lie about
    // 0.008 apart, hence the tolerance of 0.01 later on.
    const float shownY = video->transform()->localPosition().y - 99999;
    video->PlayVideo_InAddressables("bars", [&] { ++completed; }, [&] { ++prepared; });
    EXPECT_GT(video->transform()->localPosition().y, shownY + 1000) << "hidden until prepared";
    ASSERT_TRUE(StepUntil([&] { return prepared == 1; }, 30));
    EXPECT_NEAR(video->transform()->localPosition().y, shownY, 0.01f);
    // Throws away the sound mixed so far, so that the loudness below comes from the next six
    // frames alone.
    Engine::AudioSystem::TakeMixed();
    Frames(6);
    ExpectFrameOnScreen("after 6 frames");
    Engine::ScreenCapture::WriteScreenshot(::Testing::Picture("video_bars.png"));
    // The tone at half scale, times vol 50 of "VideoMixer_bars".
    EXPECT_NEAR(Rms(Engine::AudioSystem::TakeMixed()), 0.25f / std::sqrt(2.f), 0.03f);
    auto source = Util::Audio::AudioManager::Instance()->_VidioAudioSource();
    ASSERT_TRUE(source->outputAudioMixerGroup());
    EXPECT_EQ(source->outputAudioMixerGroup()->name(), "Voice");
    Util::Audio::AudioManager::Instance()->SetMixerVolume("Voice", 0);
    // One frame lets the new volume take effect; what was mixed up to then is thrown away before
    // the silence is measured.
    Frames(1);
    Engine::AudioSystem::TakeMixed();
    Frames(3);
    EXPECT_LT(Rms(Engine::AudioSystem::TakeMixed()), 0.01f) << "the Voice group silenced it";
    Frames(10);
    ExpectFrameOnScreen("after 19 frames");
    ASSERT_TRUE(StepUntil([&] { return completed == 1; }, 40));
    EXPECT_GT(video->transform()->localPosition().y, shownY + 1000) << "hidden after a non-looping end";
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(errors.empty());
    // The clip's bundle stays in use after the video has ended; it is switching the object off
    // that gives it back.
    video->sceneObject()->SetActive(false);
    EXPECT_EQ(BarsCount(), 0) << "disabling gave the clip's bundle back";
}

TEST_F(VideoTest, AStreamingMovieLoopsAndCallsItsCompletionEveryPass) {
    int completed = 0;
    video->SetLoop(true);
    video->PlayVideo_URL("bars", [&] { ++completed; }, nullptr);
    // The movie lasts about 1 s, or 30 frames, and a looping one reports each pass. The second
    // report therefore shows that it started again, and it must still be playing after that.
    ASSERT_TRUE(StepUntil([&] { return completed == 2; }, 90));
    EXPECT_TRUE(video->GetPlayState());
    EXPECT_NEAR(video->GetLength(), 1.0, 0.05);
    ExpectFrameOnScreen("on the second pass");
}

TEST_F(VideoTest, DamagedOrMissingVideosAreLoggedAndOvertakenLoadsGiveTheirBundlesBack) {
    struct Case {
        const char* path;
    } cases[] = {{"/no/such/movie.mp4"}, {"cut_index"}};
    // A path with a leading slash is opened as it stands; a bare name is looked up among the
    // streaming movies, where the file does exist but is damaged. Both have to end in the same
    // error and state.
    for (auto c : cases) {
        errors.clear();
        if (std::string(c.path).front() == '/')
            video->PlayVideo_FullURL(c.path, nullptr, nullptr);
        else
            video->PlayVideo_URL(c.path, nullptr, nullptr);
        // The result is not tested here, because the assertion below fails with the path in its
        // message if no error came.
        StepUntil([&] { return !errors.empty(); }, 60);
        ASSERT_FALSE(errors.empty()) << c.path;
        EXPECT_NE(errors.front().find("Play clip error message"), std::string::npos) << errors.front();
        EXPECT_EQ(video->State(), -1) << c.path;
    }
    errors.clear();
    int prepared = 0;
    // The load is stopped before it can arrive and then overtaken by a request for a clip that
    // does not exist. When the first bundle does come in, nobody wants it any more, so it must
    // call nothing and hand its count back.
    video->PlayVideo_InAddressables("bars", nullptr, [&] { ++prepared; });
    video->StopVideo();
    video->PlayVideo_InAddressables("nothing", nullptr, [&] { ++prepared; });
    Frames(20);
    EXPECT_EQ(prepared, 0) << "the overtaken clip plays nothing";
    EXPECT_EQ(BarsCount(), 0) << "and gave its count back on arrival";
}

TEST_F(VideoTest, TheHubsVideoFadesInAtItsNativeSizeAndCompletesOnce) {
    auto rt = Engine::UI::CreateObject("HubVideo");
    auto canvas = Engine::SceneObject::Create("HubCanvas");
    canvas->AddComponent<Engine::Canvas>();
    rt->SetParent(canvas->transform());
    int begun = 0, completed = 0;
    // The last callback reports the beginning of play and the third argument the end; both are
    // counted, so a repeated call would show.
    auto hub = Yarlo::ZWVideoUtils::OnPlay(
        rt->sceneObject(), "Movies/DrawClothMovies/bars.mp4", [&] { ++completed; }, nullptr, 0, 1,
        [&] { ++begun; });
    ASSERT_TRUE(StepUntil([&] { return begun == 1; }, 30));
    Frames(5);
    EXPECT_GT(hub->image->color().a, 0.1f) << "the picture fades in";
    EXPECT_NEAR(rt->sizeDelta().x, 160, 0.01f) << "narrower than 640: its native size";
    EXPECT_NEAR(hub->getVideoTime(), 1.0, 0.05);
    ASSERT_TRUE(StepUntil([&] { return completed == 1; }, 60));
    // Goes on past the end, to catch a second completion call.
    Frames(3);
    EXPECT_EQ(completed, 1);

    auto taken = Engine::UI::CreateObject("Taken", canvas->transform());
    // The object already carries an image, so the video cannot put its own picture there. The
    // completion callback still runs, before OnPlay returns, so a caller waiting for the end is
    // not left hanging.
    taken->sceneObject()->AddComponent<Engine::Image>();
    int refused = 0;
    Yarlo::ZWVideoUtils::OnPlay(taken->sceneObject(), "Movies/DrawClothMovies/bars.mp4", [&] { ++refused; });
    EXPECT_EQ(refused, 1) << "another graphic on the object: done at once";
}

// Separate from the fixture above, which has already started the game when a test begins; here the
// start itself is what is watched.
class PreLoginVideo : public GameTest {};

TEST_F(PreLoginVideo, TheStartWaitsUntilThePanelsVideoPlays) {
    // The panel carries a video player with the bars as its clip. It has to be in the game folder
    // before Play, as the start-up loads it.
    Write("assets/ui/PreLoginPanel.template.json", R"({ "name": "PreLoginPanel", "roots": [ {
        "name": "PreLoginPanel",
        "components": [ { "$type": "Engine.VideoPlayer", "clip": { "$asset": "bars" } } ] } ] })");
    std::filesystem::create_directories(work / "src/assets/video");
    std::filesystem::copy_file(Fixture("bars.mp4"), work / "src/assets/video/bars.mp4");
    std::vector<std::string> warnings;
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> listen =
        [&](const std::string& text, const std::string&, Engine::LogLevel level) {
            if (level == Engine::LogLevel::Warning) warnings.push_back(text);
        };
    // Added before the game starts, because the warning looked for would come during the start-up.
    Engine::Log::Notice().Add(listen);
    Engine::AudioSystem::Open(Engine::AudioOutput::Loopback);
    Play();
    bool sawPlaying = false;
    ASSERT_TRUE(StepUntil([&] {
        // Looks at the panel before asking whether Lua has started, on each round. The flag stays
        // true once set, so it does not matter if the panel is gone by the time the start is
        // complete.
        if (auto p = Engine::SceneObject::Find("PreLoginPanel"))
            if (auto v = p->GetComponent<Engine::VideoPlayer>()) sawPlaying |= v->isPlaying();
        return GameStart::Instance() && GameStart::Instance()->LuaStarted();
    }));
    EXPECT_TRUE(sawPlaying) << "Lua started only once the video played";
    for (auto& w : warnings) EXPECT_EQ(w.find("no video that plays"), std::string::npos) << w;
    // The callback writes into a local vector, so it must be off the log before the test returns.
    Engine::Log::Notice().Remove(listen);
    Engine::AudioSystem::Close();
}
