/*
 * Drives the hub through the calls of ApiV1 and checks, from the host's side, what entering,
 * leaving and failing do to the screen, the scenes and the callbacks. Both ways are spread over
 * frames, so the tests start something and then step frames until a condition holds. The
 * configuration has to be written before Init, and a Load is refused while the hub is entered.
 * Tests that tap or read pixels open a graphics device before they enter, and close it when the
 * test body ends.
 */
#include "hub_fixture.h"

#include "engine/graphics/graphics_device.h"
#include "engine/io/zip_archive.h"
#include "engine/platform/input/input.h"
#include "engine/ui/rect_transform.h"
#include "hub/channel/zw_net_channel.h"
#include "hub/script_host/zw_puerts_manager.h"
#include "hub/sdk/zw_tasdk.h"
#include "hub/startup/hub_scenes.h"
#include "hub/startup/yarlo_launchers.h"
#include "hub/startup/zw_start_loading.h"
#include "support/allocation_counter.h"
#include "support/pictures.h"
#include "ui/widgets/stock_templates.h"

namespace HubTest {
namespace {

using Yarlo::ApiV1;
using Yarlo::ZWStartLoading;

class HubEntry : public HubStart {
protected:
    // The base runs first because it creates the start-up object and the host scene. The listeners
    // hold this fixture by pointer; gtest builds a new fixture for each test, so both counts start
    // at zero.
    void SetUp() override {
        HubStart::SetUp();
        ApiV1::ListenLoaded([this] { ++loaded; });
        ApiV1::ListenUnLoaded([this] { ++unloaded; });
    }
    // Configs comes before Init and Load so that they meet the new text; it also unloads the
    // packaged resources, so a copy cached by an earlier visit is not read again. Nothing is
    // waited for here: the caller steps frames until loaded goes up or a box shows.
    void Enter(const std::string& configs, bool debug = true) {
        Configs(configs);
        ApiV1::Init(InitJson(debug, "acc"));
        ApiV1::Load(EntryJson());
    }
    // All three must hold in the same frame. The entered flag alone would not show that the
    // transition is over or that the scene is gone.
    bool Left() {
        return FramesUntil(
            [&] { return !startup->IsBusy() && !startup->isIn && !SceneManager::GetSceneByName("Yarlo"); });
    }
    /// A finger taps the middle of the object, seen through its canvas's camera.
    void Tap(const Ref<SceneObject>& o) {
        Frames(2); // a box just shown is laid out when it is first drawn
        auto rect = Cast<RectTransform>(o->transform());
        ASSERT_TRUE(rect);
        Vector3 c[4];
        rect->GetWorldCorners(c);
        const Camera* cam = RectTransformUtility::CameraOf(*rect);
        // Corners 0 and 2 lie diagonally opposite, so half their sum is the middle of the object
        // wherever its pivot is.
        const Vector2 at = RectTransformUtility::WorldToScreenPoint(cam, (c[0] + c[2]) * 0.5f);
        // Press and release fall into different frames, so the touch is seen to begin and then to
        // end; the point stays the same, so it is a tap and not a drag.
        Input::PressTouch(1, at);
        Frames(1);
        Input::ReleaseTouch(1, at);
        Frames(1);
    }
    /// Taps the shared box's OK or Cancel button.
    void Click(bool ok) {
        // A failed ASSERT returns from this helper only, as it does in Tap, and the test goes on
        // to its next step.
        auto box = ::ZWAlertBox::GetInstance();
        ASSERT_TRUE(box && box->sceneObject()->activeInHierarchy());
        Tap(ok ? box->BtnOk : box->BtnCancel);
    }
    // Totals over the whole test that are not reset between visits, so an expected count includes
    // the visits before it.
    int loaded = 0, unloaded = 0;
};

// The name "editor" matters: under it the version request gets its answer without a server. The
// version 1.2 is shown filled up to four parts, as 1.2.0.0.
const char* kEditor = R"({"editor": {"serverType": "test", "openHot": "0", "version": "1.2"}})";

TEST_F(HubEntry, EntersOverALandscapeHostAndGivesTheScreenBack) {
    Enter(kEditor);
    ASSERT_TRUE(FramesUntil([&] { return loaded == 1; }));
    EXPECT_TRUE(startup->isIn);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    // The host's 1920 by 1080 is turned upright, so its height has become the width.
    EXPECT_EQ(Screen::width(), 1080);
    ASSERT_TRUE(startup->ZWCamera);
    EXPECT_EQ(startup->ZWCamera->depth(), 4); // over the host's camera
    // EntryJson() sends entry_id 0 unless told otherwise, and that stands for MainYarlo.
    EXPECT_EQ(startup->currEntryType, Yarlo::EntryType::MainYarlo);
    auto loading = ZWStartLoading::Current();
    ASSERT_TRUE(loading);
    // The road goes on to the channel and the script host.
    ASSERT_TRUE(FramesUntil([] { return static_cast<bool>(Yarlo::ZWNetChannel::inst()); })) << log.All();
    EXPECT_EQ(startup->configName, "editor");
    ASSERT_TRUE(loading->TextVersion);
    EXPECT_EQ(loading->TextVersion->text(), "Version: 1.2.0.0");
    EXPECT_GE(loading->progress(), 0.1f);

    ApiV1::Load(EntryJson()); // refused while entered
    // A position of 0 means the line begins with this text; what follows it is left open. Only the
    // last error is read, so the refusal must be the newest one.
    EXPECT_EQ(log.Errors().back().find("Yarlo场景已加载，不能重复加载"), 0u);

    ApiV1::Unload();
    ApiV1::Unload(); // a second one while leaving is ignored
    ASSERT_TRUE(Left());
    EXPECT_EQ(unloaded, 1);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_EQ(startup->currEntryType, Yarlo::EntryType::None);
    EXPECT_FALSE(ZWStartLoading::Current());
}

TEST_F(HubEntry, LeavingAtEveryStageLeavesCleanly) {
    Configs(kEditor);
    ApiV1::Init(InitJson());
    // The stage is the number of frames between Load and Unload: at 0 the hub is told to leave
    // before a frame has run, at 11 after eleven. Init was called once, and each round enters on
    // it again.
    for (int stage = 0; stage < 12; ++stage) {
        const int before = loaded;
        ApiV1::Load(EntryJson());
        Frames(stage);
        ApiV1::Unload();
        ASSERT_TRUE(Left()) << stage;
        // Leaving during the load waits for it: the host hears of both, once.
        EXPECT_EQ(loaded - before, 1) << stage;
        // Both are totals: after stage 3 each stands at 4. A callback that is missing or doubled
        // therefore shows in the later rounds as well.
        EXPECT_EQ(unloaded, loaded) << stage;
        EXPECT_EQ(Screen::width(), 1920) << stage;
    }
}

TEST_F(HubEntry, EnteringAndLeavingAHundredTimesKeepsNothing) {
    Configs(kEditor);
    ApiV1::Init(InitJson());
    // Waits for the channel as well as for isIn, so a round goes far enough in to create the later
    // objects before it leaves. A shorter visit would measure less.
    auto round = [&] {
        ApiV1::Load(EntryJson());
        ASSERT_TRUE(
            FramesUntil([&] { return static_cast<bool>(Yarlo::ZWNetChannel::inst()) && startup->isIn; }));
        Frames(3);
        ApiV1::Unload();
        ASSERT_TRUE(Left());
        Frames(2);
    };
    // Two rounds come before the measurement, so things created once and then kept belong to the
    // baseline and do not look like a leak.
    round();
    // Captured lines would grow with each round and count as kept memory. From here on log refers
    // to a released object and must not be used in this test.
    StopCapture();
    round();
    // Entries still pending in the tracker take up memory, so the baseline waits for none; the
    // same wait stands before the final count.
    ASSERT_TRUE(FramesUntil([] { return ZWTASDK::Instance()->Pending() == 0; }));
    const auto scenes = SceneManager::OpenScenes().size();
    const auto kept = SceneManager::KeptScene()->GetRootObjects().size();
    // Stays 0 in a build that does not count allocations, and the comparison at the end is then
    // skipped.
    const long live = ::Testing::CountsAllocations() ? ::Testing::LiveAllocations() : 0;
    for (int i = 0; i < 100; ++i) round();
    ASSERT_TRUE(FramesUntil([] { return ZWTASDK::Instance()->Pending() == 0; }));
    // Two rounds before the baseline and a hundred after it.
    EXPECT_EQ(unloaded, 102);
    EXPECT_EQ(SceneManager::OpenScenes().size(), scenes);
    EXPECT_EQ(SceneManager::KeptScene()->GetRootObjects().size(), kept);
    // The margin of 64 is smaller than the hundred rounds: one allocation kept per round would
    // exceed it, while a few single ones pass.
    if (::Testing::CountsAllocations())
        EXPECT_LE(::Testing::LiveAllocations() - live, 64)
            << "allocations kept; tracker " << ZWTASDK::Instance()->Pending();
}

TEST_F(HubEntry, TheFailureBoxesLeadOutOfTheHub) {
    // Fingers need drawn canvases: a headless device draws them.
    GraphicsOptions device;
    device.width = 1920;
    device.height = 1080;
    GraphicsDevice::Open(device);
    // A destructor closes the device even when an ASSERT returns early, and it does so before
    // TearDown shuts the frame loop down.
    struct Closed {
        ~Closed() { GraphicsDevice::Close(); }
    } closed;
    TestHttpServer server;
    server.Route("/down", [](const TestHttpRequest&) { return TestHttpReply{.status = 503}; });
    server.Route("/maintain",
                 [](const TestHttpRequest&) { return TestHttpReply{.body = R"({"isMaintain": "1"})"}; });
    server.Route("/badcode", [](const TestHttpRequest&) {
        return TestHttpReply{.body = R"({"isMaintain": "0", "codeVersion": "v2"})"};
    });
    // The server type is "test" because InitJson asks for that one. The list holds a single entry,
    // so one failed request is already a full round of it.
    auto configs = [&](const char* path, const char* hot) {
        return R"({"test": {"serverType": "test", "openHot": ")" + std::string(hot) + R"(", "version": "1",
                   "serverUrl": [")" +
               server.Url(path) + R"("]}})";
    };

    // The version request given up: two retry boxes (code 1001), then the failure text.
    Enter(configs("/down", "0"));
    ASSERT_TRUE(FramesUntil([] { return BoxText().find("1001") != std::string::npos; }));
    Click(true);
    // The count belongs to the wait: a visible box alone could still be the first one, and only
    // with a second request is it the second.
    ASSERT_TRUE(FramesUntil([&] { return server.RequestCount("/down") == 2 && !BoxText().empty(); }));
    Click(true);
    // The device speaks English, so the hub does.
    ASSERT_TRUE(FramesUntil([] { return BoxText() == "Version information request failed!"; }));
    Click(true);
    ASSERT_TRUE(Left());
    EXPECT_EQ(unloaded, 1);

    // Cancel on the retry box leaves at once.
    ApiV1::Load(EntryJson());
    // The configuration and the Init of the first visit still hold, so Load alone was enough. The
    // retry box comes up anew, as the earlier tries are not carried over.
    ASSERT_TRUE(FramesUntil([] { return BoxText().find("1001") != std::string::npos; }));
    Click(false);
    ASSERT_TRUE(Left());
    EXPECT_EQ(unloaded, 2);

    // Maintenance leaves without a box.
    Enter(configs("/maintain", "0"));
    ASSERT_TRUE(Left());
    EXPECT_EQ(unloaded, 3);
    EXPECT_EQ(BoxText(), "");

    // A code version that is no number: "INIT_FAIL".
    Enter(configs("/badcode", "1"));
    ASSERT_TRUE(FramesUntil([] { return BoxText() == "Initialization failed."; }));
    Click(true);
    ASSERT_TRUE(Left());
    EXPECT_EQ(unloaded, 4);

    // No configuration for the server type: the road stops, the exit button still leaves.
    Configs(R"({"a": {"serverType": "live"}, "b": {"serverType": "other"}})");
    // With is_debug false an empty account would be refused, hence "acc". The server type asked
    // for is "test", which neither configuration has, and Init accepts that.
    ApiV1::Init(InitJson(false, "acc"));
    ApiV1::Load(EntryJson());
    // The fifth visit of this test, after the retried one, the cancelled one, maintenance and the
    // bad code version. The host is told of the load although the road goes no further.
    ASSERT_TRUE(FramesUntil([&] { return loaded == 5; }));
    EXPECT_NE(log.All().find("【Yarlo】配置文件格式错误"), std::string::npos);
    auto exit = ZWStartLoading::Current()->ExitLoadButton;
    ASSERT_TRUE(exit);
    Tap(exit->sceneObject());
    ASSERT_TRUE(Left());
    EXPECT_EQ(unloaded, 5);
}

TEST_F(HubEntry, TheLoadingScreenShowsItsSkyBarAndExit) {
    GraphicsOptions device;
    device.width = 960;
    device.height = 540;
    GraphicsDevice::Open(device);
    struct Closed {
        ~Closed() { GraphicsDevice::Close(); }
    } closed;
    Enter(kEditor);
    ASSERT_TRUE(FramesUntil([&] { return loaded == 1; }));
    auto loading = ZWStartLoading::Current();
    ASSERT_TRUE(loading && loading->ProgressBar && loading->TextNote && loading->ExitLoadButton);
    EXPECT_EQ(loading->TextNote->text(), "Checking resources...");
    Frames(3);
    ScreenCapture::WriteScreenshot(::Testing::Picture("hub_loading.png"));
    auto shot = ScreenCapture::CaptureScreenshotAsTexture();
    // The 960 by 540 device is turned, so the picture is 540 wide. An ASSERT, because the
    // positions read below make sense only in an upright picture.
    ASSERT_EQ(shot->width(), 540) << "portrait while the hub is open";
    // The night sky at the top, warmer towards the horizon, the exit button at the top right.
    const Color top = shot->GetPixel(20, shot->height() - 4);
    // Rows count from the bottom, so height - 4 lies near the upper edge and 140 near the lower
    // one.
    EXPECT_NEAR(top.r, 0.07f, 0.02f);
    EXPECT_NEAR(top.b, 0.22f, 0.02f);
    const Color low = shot->GetPixel(20, 140);
    EXPECT_GT(low.r, top.r + 0.2f);
    // Sixty pixels in from the right and the upper edge, so x is 480 of 540. The button only has
    // to be redder than the sky, which leaves its exact colour free.
    const Color exit = shot->GetPixel(shot->width() - 60, shot->height() - 60);
    EXPECT_GT(exit.r, top.r + 0.1f);
}

TEST_F(HubEntry, TheDemoLauncherEntersByItsButtonsAndComesBackWhenTheHubIsLeft) {
    GraphicsOptions device;
    device.width = 960;
    device.height = 540;
    GraphicsDevice::Open(device);
    struct Closed {
        ~Closed() { GraphicsDevice::Close(); }
    } closed;
    for (const char* name : {"Yarlo", "YarloAppStart", "YarloDemoStart"})
        EXPECT_TRUE(StockTemplates::Load(name)) << name << " reads with the hub's types and the stock assets";
    Configs(kEditor);
    hostCamera->enabled(false); // the launcher is the host here: its own camera draws
    auto scene = SceneManager::CreateScene("YarloDemoStart");
    ASSERT_TRUE(Yarlo::BuildHubScene("YarloDemoStart", scene));
    auto root = scene->GetRootObjects();
    Ref<Yarlo::YarloDemoStart> launcher;
    // Only the root objects are searched, so the launcher component has to sit on one of them.
    for (auto& o : root)
        if (auto l = o->GetComponent<Yarlo::YarloDemoStart>()) launcher = l;
    ASSERT_TRUE(launcher);
    ASSERT_TRUE(launcher->list) << "the scene gives the launcher its grid";
    EXPECT_EQ(launcher->list->transform()->childCount(), 6);
    Frames(3);
    ScreenCapture::WriteScreenshot(::Testing::Picture("launcher_demo.png"));
    ASSERT_TRUE(launcher->canvasGroup);
    EXPECT_EQ(launcher->canvasGroup->alpha(), 1);

    Tap(launcher->transform()->Find("Content/Grid/Button2")->sceneObject());
    // The test itself calls neither Init nor Load, so this entry has to come from the tapped
    // button.
    ASSERT_TRUE(FramesUntil([&] { return startup->isIn; })) << log.All();
    EXPECT_EQ(startup->currEntryType, Yarlo::EntryType::Service);
    EXPECT_EQ(launcher->canvasGroup->alpha(), 0) << "the launcher hides under the hub";
    ApiV1::Unload();
    ASSERT_TRUE(Left());
    EXPECT_EQ(launcher->canvasGroup->alpha(), 1);
    EXPECT_FALSE(startup->isIn) << "the demo launcher does not enter again by itself";
}

// Once the scripts run they move the bar themselves, with built-in keys or words of their own.
TEST_F(HubEntry, TheScriptsTakeTheBarOverWithBuiltInKeysOrTheirOwnWords) {
    TestHttpServer server;
    server.Route("/version", [](const TestHttpRequest&) {
        return TestHttpReply{.body =
                                 R"({"isMaintain": "0", "codeVersion": "0", "codeMD5": "", "codeUrls": ""})"};
    });
    // The packaged script bundle (code version 0) and the module the host runs first.
    std::filesystem::create_directories(dir / "app" / "streaming" / "yarlo_release");
    {
        // The inner block destroys the writer before the hub opens the file. Close is checked, so
        // a bundle that was not written whole fails here and not later in the script host.
        ZipWriter bundle(dir / "app" / "streaming" / "yarlo_release" / "zwjs.bundle");
        bundle.AddBytes("zwCode/empty.js", "");
        ASSERT_TRUE(bundle.Close());
    }
    std::filesystem::create_directories(dir / "res" / "puerts");
    // The first call passes a built-in key, the second plain words that are shown as they stand.
    // The first text is put aside on globalThis because the second call replaces it within the
    // same script run.
    WriteFileAtomically(dir / "res" / "puerts" / "appInit.mjs", R"(
        const L = Native.Yarlo.ZWStartLoading;
        L.SetProgress(0.5, 1, "CHECK_RESOURCES", null, true);
        globalThis.builtIn = L.inst.TextNote.text;
        L.SetProgress(0.6, 1, "Loading the map", null, true);
    )");
    // The configuration is not named "editor", so the version request really goes to the server
    // above. Debug is off, and Enter supplies the account that this requires.
    Enter(R"({"test": {"serverType": "test", "openHot": "1", "version": "1", "serverUrl": [")" +
              server.Url("/version") + R"("]}})",
          false);
    ASSERT_TRUE(FramesUntil([] { return static_cast<bool>(ZWPuertsManager::inst()); })) << log.All();
    Frames(2);
    // A box or a failed script start is looked for before the texts, so such a failure is reported
    // with the whole log.
    EXPECT_EQ(BoxText(), "") << log.All();
    EXPECT_EQ(log.All().find("ts初始化失败"), std::string::npos) << log.All();
    auto loading = ZWStartLoading::Current();
    ASSERT_TRUE(loading && loading->TextNote);
    EXPECT_EQ(loading->TextNote->text(), "Loading the map");
    EXPECT_EQ(ZWPuertsManager::inst()->ZWEval<std::string>("globalThis.builtIn", ""),
              "Checking resources...");
    EXPECT_FLOAT_EQ(loading->progress(), 0.6f);
    ApiV1::Unload();
    ASSERT_TRUE(Left());
}

} // namespace
} // namespace HubTest
