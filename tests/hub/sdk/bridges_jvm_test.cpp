// Purchases, system bars and the other bridges reach the Java side with the stated arguments.
#include "core/settings/zw_player_prefs.h"
#include "engine/base/log.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/folders.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/platform/java/jni_bridge.h"
#include "engine/platform/services/handheld.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "hub/sdk/zw_application_chrome.h"
#include "hub/sdk/zw_charge.h"
#include "hub/startup/zw_startup.h"
#include "hub/util/zw_utils.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Engine::JavaBridge;

JavaBridge& Java() {
    static bool started = [] {
        auto app = Engine::AppManifest::Parse(R"({"id": "hub.bridges", "java": {
            "classPath": ["kalvet-sdk-standin.jar"], "activity": "com.kalvet.sample.HubActivity"}})");
        Engine::JniOptions extra;
        extra.output = [](std::string_view) {};
        JavaBridge::StartForApp(app, KALVET_JAVA_DIR, extra);
        return true;
    }();
    (void)started;
    return JavaBridge::Current();
}

// The calls the hub's Java classes received, after the UI thread has run what it was given.
std::string TakeCalls() {
    JavaBridge& java = Java();
    java.Call(java.CurrentActivity(), "waitForUiThread", {});
    return java.CallStatic(java.FindClass("com.kalvet.sample.HubCalls"), "takeCalls", {}).AsString();
}

class Bridges : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        Engine::Folders::Setup(std::filesystem::temp_directory_path() / "kalvet_hub_bridges", "hub.bridges",
                               std::filesystem::temp_directory_path() / "kalvet_hub_bridges" / "data");
        Java();
        TakeCalls();
        Engine::SceneManager::CreateScene("Test");
    }
    void TearDown() override {
        Engine::FrameLoop::Shutdown();
        Engine::Log::SetTerminal(true);
    }
};

TEST_F(Bridges, PurchasesServiceAndApps) {
    ZWCharge::Pay(R"({"productId":"p1","price":6})");
    EXPECT_EQ(TakeCalls(), R"(ZWPlatform.pay({"productId":"p1","price":6}))");
    EXPECT_EQ(ZWPlayerPrefs::GetString("ZW_Purchase"), R"({"productId":"p1","price":6})");
    ZWCharge::PurchaseUpdate(); // not overseas: no Java call
    EXPECT_EQ(TakeCalls(), "");

    ZW7FishService::OpenService();
    ZWSkipApp::DySkip("u42");
    EXPECT_EQ(TakeCalls(), "ZWPlatform.openServiceChat()\nZWPlatform.openLiveRoom(u42, douyin)");

    EXPECT_FALSE(DVWebViewInterface::OpenWebUrl("https://example.com", false));
    EXPECT_TRUE(DVWebViewInterface::OpenApplicationUrl("partner://open", false));
    EXPECT_EQ(TakeCalls(), "DVSDKOpenApp.openApp(partner://open)");

    auto view = Engine::SceneObject::Create("web")->AddComponent<Yarlo::ZWWebView>();
    view->Show("https://a.example");
    view->Show("https://b.example"); // closes the first one
    EXPECT_EQ(TakeCalls(), "WebEntrace.onStartService(https://a.example, false, 0, 0, 0, 0)\n"
                           "WebEntrace.shutdownService()\n"
                           "WebEntrace.onStartService(https://b.example, false, 0, 0, 0, 0)");
    EXPECT_EQ(Yarlo::ZWWebView::Placement(100, 200, 500, 800, 1920),
              (std::array<int, 4>{600, 400, 100, 1120}));

    int got = 0;
    auto oversea = Yarlo::ZWOverseaManager::inst();
    EXPECT_EQ(oversea, Yarlo::ZWOverseaManager::inst());
    oversea->chargeCallback = [&](std::string data) { got += data == "x" ? 1 : 100; };
    oversea->DataCallback(R"({"event":"googlePayCallBack","data":"x"})");
    oversea->DataCallback(R"({"event":"other","data":"x"})");
    EXPECT_EQ(got, 1);

    EXPECT_EQ(ZWUtils::AndroidApiLevel(), 33);
}

// The overseas server type "tw" takes the abroad SDK for purchases, unfinished orders, customer
// service and product checks.
TEST_F(Bridges, OverseasServerTypeTakesTheAbroadSdk) {
    Yarlo::ZWStartup::DoInstance();
    auto startup = Yarlo::ZWStartup::inst;
    startup->isDownloading = true; // entered without loading the hub's scene
    startup->Load(R"({"is_debug": true, "game_channel": "c", "account_id": "", "zwsdk_game_id": "68",
                      "access_token": "", "is_zwsdk_login": false, "game_id": "yarlo", "pay_verify_url": "",
                      "server_type": "tw", "entry_id": 0, "zone": "z", "role_id": "r",
                      "bg_music_open": true, "effect_music_open": true})",
                  {}, {}, {});
    ASSERT_TRUE(startup->isIn);
    ASSERT_EQ(ZWCharge::ServerType(), "tw");

    ZWCharge::Pay(R"({"productId":"p9","price":30})");
    EXPECT_EQ(TakeCalls(), "abroad.ZWPlatform.iabPurchase(p9)");
    EXPECT_EQ(ZWPlayerPrefs::GetString("ZW_Purchase"), R"({"productId":"p9","price":30})");
    EXPECT_THROW(ZWCharge::Pay(R"({"price":30})"), Engine::KeyError);
    ZWCharge::PurchaseUpdate();
    ZW7FishService::OpenService();
    EXPECT_EQ(TakeCalls(),
              "abroad.ZWPlatform.iabPurchaseUpdate()\nabroad.ZWPlatform.openServiceChat(aihelp)");

    auto oversea = Yarlo::ZWOverseaManager::inst();
    EXPECT_THROW(oversea->VerifyProduct("{}"), Engine::StateError); // no store object yet
    Yarlo::ZWOverseaManager::overseaInst = Engine::JavaObject::Wrap(ZWCharge::Sdk(true));
    oversea->VerifyProduct(R"({"sku":"p9"})");
    EXPECT_EQ(TakeCalls(), R"(abroad.ZWPlatform.VerifyProduct({"sku":"p9"}))");
    std::string query;
    oversea->queryCallback = [&](std::string data) { query = data; };
    oversea->DataCallback(R"({"event":"QuerySkuDetailsCallBack","data":"p9:30"})");
    EXPECT_EQ(query, "p9:30");
    Yarlo::ZWOverseaManager::overseaInst = nullptr;
}

TEST_F(Bridges, SystemBarsSendTheirFlags) {
    ZWApplicationChrome::Reset();
    ZWApplicationChrome::statusBarState(ZWApplicationChrome::States::Hidden);
    // The first use sends both colours; the hidden status bar sends flags 0x500 and no bits.
    EXPECT_EQ(TakeCalls(), "Window.setStatusBarColor(-16777216)\nWindow.setNavigationBarColor(-16777216)\n"
                           "Window.setFlags(1280, -1)");
    EXPECT_FALSE(Engine::Handheld::Current().FullScreen());

    ZWApplicationChrome::dimmed(true);
    ZWApplicationChrome::navigationBarState(ZWApplicationChrome::States::Hidden);
    EXPECT_EQ(TakeCalls(), "View.setSystemUiVisibility(1)\nView.setSystemUiVisibility(4103)");
    ZWApplicationChrome::dimmed(true); // no change, nothing sent
    EXPECT_EQ(TakeCalls(), "");

    ZWApplicationChrome::statusBarColor(0xFF102030);
    EXPECT_EQ(TakeCalls(), "Window.setStatusBarColor(-15720400)\nWindow.setNavigationBarColor(-16777216)\n"
                           "Window.setFlags(-2147482368, -1)");

    ZWApplicationChrome::Reset();
    ZWApplicationChrome::statusBarState(ZWApplicationChrome::States::TranslucentOverContent);
    ZWApplicationChrome::statusBarState(ZWApplicationChrome::States::Hidden);
    EXPECT_NE(ZWApplicationChrome::FlagsValue() & ZWApplicationChrome::WINDOW_FLAG_TRANSLUCENT_STATUS, 0);
    TakeCalls();
}

} // namespace
