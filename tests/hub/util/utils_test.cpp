// The general script utilities: the frame capture against a real video's pixels, drawn and read
// back; text width; lists, components and vectors as the hub's scripts reach them.
#include "engine/graphics/graphics_device.h"
#include "engine/js/js_fixture.h"
#include "engine/media/audio_system.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "hub/startup/zw_build_config.h"
#include "hub/util/zw_util.h"
#include "hub/util/zw_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Engine::Ref;

// The folder comes from a macro that the build has to define.
std::string Bars() {
    return (std::filesystem::path(KALVET_MEDIA_FIXTURES) / "bars.mp4").string();
}

// The test videos' frame number, from the grey of the lower half (a readable texture).
int FrameShown(const Ref<Engine::Texture2D>& t) {
    // Row 0 is at the bottom, so a quarter of the height falls in the middle of the lower half.
    const float grey = t->GetPixel(t->width() / 4, t->height() / 4).g * 255.0f;
    // Frame n has a grey of 16 + 8 * n. Adding 4 before the division rounds to the nearest step:
    // for frame 2 the grey is 32, and anything from 28 up to just under 36 still gives 2.
    return static_cast<int>((grey - 16 + 4) / 8);
}

// Runs a video without a window or a sound device: graphics are headless, audio goes to the
// loopback output, and time moves only with the frames that a test steps.
class Capture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        Engine::Time::Reset();
        // Each step adds the same 1/30 s however fast the machine is, so a count of steps stands
        // for a count of pictures.
        Engine::Time::UseSteppedClock(1.0f / 30); // one picture a frame
        Engine::GraphicsOptions o;
        o.headless = true, o.width = 64, o.height = 64;
        Engine::GraphicsDevice::Open(o);
        Engine::AudioSystem::Open(Engine::AudioOutput::Loopback);
        scene = Engine::SceneManager::CreateScene("Capture");
    }
    void TearDown() override {
        // The frame loop goes first, while the audio and graphics that its objects may use are
        // still open. The rest closes in the reverse order of SetUp.
        Engine::FrameLoop::Shutdown();
        Engine::AudioSystem::Close();
        Engine::GraphicsDevice::Close();
        Engine::Log::SetTerminal(true);
    }
    Ref<Engine::VideoPlayer> Player(const char* name) {
        auto p = Engine::SceneObject::Create(name)->AddComponent<Engine::VideoPlayer>();
        // The player must stay idle until the capture starts it; otherwise the checks on isPlaying
        // would say nothing about the capture.
        p->playOnCreate(false);
        p->audioOutputMode(Engine::VideoAudioOutputMode::None);
        return p;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::FrameLoop::Step();
    }
    Ref<Engine::Scene> scene;
};

// The number given to GetOneFrameTex counts shown pictures from 1, while the grey in the video
// counts frames from 0.
TEST_F(Capture, TheChosenFrameIsHandedOverOnceAndThePlayerStops) {
    auto player = Player("Video");
    // Every texture handed over is kept, so a second call would show in the size.
    std::vector<Ref<Engine::Texture>> got;
    ZWUtils::GetOneFrameTex(player, Bars(), 3, [&](Ref<Engine::Texture> t) { got.push_back(t); });
    // Steps one frame at a time and ends as soon as the picture arrives, so the player is checked
    // right after the handover. Ten steps leave room for the video to start.
    for (int i = 0; i < 10 && got.empty(); ++i) Frames(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(player->isPlaying());
    // The callback passes the base type; reading pixels needs the Texture2D beneath it.
    auto frame = Engine::Cast<Engine::Texture2D>(got[0]);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 160);
    EXPECT_EQ(frame->height(), 96);
    EXPECT_EQ(FrameShown(frame), 2); // the third picture shown is frame 2

    // Drawn through a render target and read back, the picture keeps its bars and its frame.
    auto drawn = ZWUtils::TexToTex2D(frame);
    EXPECT_EQ(FrameShown(drawn), 2);
    // Row 72 of 96 lies in the upper half, where the bars are. The limits of 0.9 and 0.1 leave
    // room for what video coding does to pure colours.
    const Engine::Color red = drawn->GetPixel(20, 72), blue = drawn->GetPixel(100, 72);
    EXPECT_GT(red.r, 0.9f);
    EXPECT_LT(red.b, 0.1f);
    EXPECT_GT(blue.b, 0.9f);
    EXPECT_LT(blue.r, 0.1f);

    // A capture that was still listening would hand over another picture during these frames.
    Frames(5);
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(Capture, ALaterCaptureReplacesTheRunningOne) {
    auto first = Player("First"), second = Player("Second");
    int firstCalls = 0, secondCalls = 0;
    Ref<Engine::Texture> picture;
    // Picture 20 is far beyond the two frames stepped next, so this capture is still waiting when
    // the second one begins.
    ZWUtils::GetOneFrameTex(first, Bars(), 20, [&](Ref<Engine::Texture>) { ++firstCalls; });
    Frames(2);
    EXPECT_TRUE(first->isPlaying());
    ZWUtils::GetOneFrameTex(second, Bars(), 1, [&](Ref<Engine::Texture> t) {
        ++secondCalls;
        picture = t;
    });
    // Checked before any further frame: the new call itself stops the earlier player.
    EXPECT_FALSE(first->isPlaying());
    // Thirty frames are more than the first capture's twenty, so it would have called back by now
    // had it stayed alive.
    Frames(30);
    EXPECT_EQ(firstCalls, 0);
    ASSERT_EQ(secondCalls, 1);
    // Picture 1 is frame 0.
    EXPECT_EQ(FrameShown(Engine::Cast<Engine::Texture2D>(picture)), 0);
}

TEST_F(Capture, TextWidthIsTheSumOfTheAdvances) {
    auto canvas = Engine::SceneObject::Create("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    auto text = Engine::SceneObject::Create("Label")->AddComponent<Engine::Text>();
    text->fontSize(24);
    const int a = ZWUtils::CalculateOfText("W", text), b = ZWUtils::CalculateOfText("i", text);
    // The two letters differ in width, so the sum below cannot come out right by counting
    // characters alone.
    EXPECT_GT(a, b);
    EXPECT_GT(b, 0);
    // The widths are whole numbers and add up exactly, with nothing gained or lost between
    // neighbouring letters.
    EXPECT_EQ(ZWUtils::CalculateOfText("WiW", text), 2 * a + b);
    EXPECT_EQ(ZWUtils::CalculateOfText("", text), 0);
    // The style only changes what is drawn: the width is read in the normal style.
    text->fontStyle(Engine::FontStyle::Bold);
    EXPECT_EQ(ZWUtils::CalculateOfText("WiW", text), 2 * a + b);
    text->fontSize(48);
    // The size, unlike the style, is taken from the text component at each call.
    EXPECT_GT(ZWUtils::CalculateOfText("WiW", text), 2 * a + b);
}

TEST(Lists, NullItemsGoAndTheOrderStays) {
    using V = Engine::Value;
    // V() is null, and only null goes: false and 0 stay. The neighbouring nulls catch a loop that
    // skips an item after each removal, and the last row but two has nothing else in it.
    struct Case {
        std::vector<V> in, out;
    };
    const Case cases[] = {
        {{V(1), V(), V(2), V(), V(), V(3)}, {V(1), V(2), V(3)}},
        {{V(), V()}, {}},
        {{}, {}},
        {{V("a"), V(false), V(0)}, {V("a"), V(false), V(0)}},
    };
    for (const auto& c : cases) {
        // The removal works on the list in place, so it gets a copy of the constant row.
        auto list = c.in;
        ZWUtils::RemoveListNullItems(list);
        EXPECT_EQ(list, c.out);
        EXPECT_EQ(ZWUtils::ToList(c.out), c.out);
    }
}

// Gives these tests their own suite name on top of JsTest, whose env runs the scripts.
class Scripts : public JsTest {};

TEST_F(Scripts, ReachTheUtilities) {
    Engine::SceneManager::CreateScene("Scripts");
    // The scripts look this object up by its name, so the name must match the one in the table.
    auto go = Engine::SceneObject::Create("Holder");
    auto gone = Engine::SceneObject::Create("Gone");
    struct Case {
        // The rows share one script environment and one Holder, so their order matters: the canvas
        // that an earlier row adds is the one that U.Add later replaces, leaving a count of 1.
        // Adding to null gives nothing, which join prints as an empty last field. In the random
        // row the whole-number range 2 to 3 leaves out its upper end, so it can only give 2.
        const char* script;
        const char* want;
    };
    const Case cases[] = {
        {"JSON.stringify(Native.ZWUtils.RemoveListNullItems([1, null, 2, null, null, 3]))", "[1,2,3]"},
        {"JSON.stringify(Native.ZWUtils.ToList(['a', 'b']))", "[\"a\",\"b\"]"},
        {"new Native.SVector2(1, 2.5).ToString()", "[1, 2.5]"},
        {"new Native.SVector3(-1, 0, 0.25).ToString()", "[-1, 0, 0.25]"},
        {"String(Native.UnityObjectExt.IsNull(null)) + Native.ObjectExtention.IsNull(null)", "truetrue"},
        {"String(Native.UnityObjectExt.IsNull(Native.Engine.SceneObject.Find('Holder')))", "false"},
        {"const go = Native.Engine.SceneObject.Find('Holder');"
         "const a = go.ZWRequireComponent(Native.Engine.Canvas);"
         "const b = Native.ZWUtils.RequireComponent(go, Native.Engine.Canvas);"
         "String(a === b) + (go.GetComponents(Native.Engine.Canvas).length)",
         "true1"},
        {R"((() => {
            const go = Native.Engine.SceneObject.Find('Holder'), U = Native.Yarlo.ZWUtil, C = Native.Engine.Canvas;
            const canvas = Native.Engine.SceneObject.CreateChild('c', go.transform).AddComponent(C);
            return [U.Get(go, 'c', C) === canvas, U.Get(go.transform, 'c', C) === canvas,
                    U.Get(null, 'c', C) === null, U.Get(go, 'none', C) === null].join();
         })())",
         "true,true,true,true"},
        {R"((() => {
            const go = Native.Engine.SceneObject.Find('Holder'), U = Native.Yarlo.ZWUtil, C = Native.Engine.Canvas;
            const before = go.GetComponent(C), made = U.Add(go.transform, C);
            return [made !== before, go.GetComponents(C).length, U.Add(null, C)].join();
         })())",
         "true,1,"},
        // The engine's generator: the same seed gives the same draws through either name.
        {R"((() => {
            const U = Native.Yarlo.ZWUtil, R = Native.Engine.Random;
            R.InitState(5); const a = [U.Random(0, 100), U.Random(2, 3), U.Random(0.5, 0.75)];
            R.InitState(5); const b = [R.Range(0, 100), R.Range(2, 3), R.Range(0.5, 0.75)];
            return String(a.join() === b.join()) + a[1];
         })())",
         "true2"},
    };
    for (const auto& c : cases) {
        // Names the script in the output when its row fails.
        SCOPED_TRACE(c.script);
        EXPECT_EQ(env->Eval<std::string>(c.script), c.want);
    }
    // A global keeps the script's reference alive after the object itself is destroyed.
    env->Eval("globalThis.kept = Native.Engine.SceneObject.Find('Gone');");
    Engine::SceneObject::DestroyImmediate(gone);
    // The script still holds a reference that is not null in its own terms, so IsNull has to ask
    // about the object behind it.
    EXPECT_EQ(env->Eval<std::string>("String(Native.ObjectExtention.IsNull(globalThis.kept))"), "true");
}

} // namespace

namespace {

// The development tools' configurations: the "game_config" section of each INI file, by name.
TEST(BuildConfigTools, PrivateConfigsComeFromTheIniFolder) {
    // The tool looks for its folder by a relative path, so the test builds that folder in a
    // scratch place and makes this the current directory.
    const auto dir = std::filesystem::temp_directory_path() / "kalvet_private_configs";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Assets/Editor/build_configs");
    // The current directory belongs to the whole process, so it is noted here and put back at the
    // end.
    const auto was = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    auto write = [&](const char* name, const char* text) {
        // The stream is a temporary, so the file is written out and closed before the next
        // statement.
        std::ofstream(dir / "Assets/Editor/build_configs" / name) << text;
    };
    write("test.ini", "[game_config]\nserverType=test\nversion=1.2\n[other]\nx=1\n");
    write("release.ini", "[game_config]\nserverType=cn\n");
    write("notes.txt", "not read");
    std::vector<std::string> errors;
    // The callback has a name because the same one must be handed to Remove later.
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> listen =
        [&](const std::string& text, const std::string&, Engine::LogLevel level) {
            if (level == Engine::LogLevel::Error) errors.push_back(text);
        };
    Engine::Log::Notice().Add(listen);

    auto configs = Yarlo::ZWBuildConfig::GetPrivateConfig();
    ASSERT_TRUE(configs);
    // Two and not three: notes.txt is no INI file. Each entry is named after its file without the
    // extension.
    EXPECT_EQ(configs->size(), 2u);
    EXPECT_EQ((*configs)["test"]["serverType"], "test");
    EXPECT_EQ((*configs)["test"]["version"], "1.2");
    EXPECT_EQ((*configs)["release"]["serverType"], "cn");
    EXPECT_TRUE(errors.empty());

    write("empty.ini", "");
    // One empty file is enough to lose the whole result, though the other two can still be read.
    EXPECT_FALSE(Yarlo::ZWBuildConfig::GetPrivateConfig());
    ASSERT_EQ(errors.size(), 1u);
    // The content part of the message is empty for an empty file; with the folder gone, the
    // message further down says null there.
    EXPECT_EQ(errors[0], "【Yarlo】获取config失败！config内容：，config路径：Assets/Editor/build_configs");

    // Takes away the folder itself, which is a different case from a folder with a bad file in it.
    std::filesystem::remove_all(dir / "Assets");
    EXPECT_FALSE(Yarlo::ZWBuildConfig::GetPrivateConfig());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1],
              "【Yarlo】获取config失败！config内容：null，config路径：Assets/Editor/build_configs");

    // The callback refers to the local errors list, so it must be off the log before the test
    // returns.
    Engine::Log::Notice().Remove(listen);
    // The process leaves the scratch folder before that is deleted.
    std::filesystem::current_path(was);
    std::filesystem::remove_all(dir);
}

} // namespace
