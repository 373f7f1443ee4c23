// Voice messages, local notifications and web views over the desktop stand-ins.
#include "engine/base/date_time.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/platform/services/notifications.h"
#include "engine/platform/services/voice_service.h"
#include "engine/platform/services/web_view.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "net/sdk/gme_sdk_helper.h"
#include "net/sdk/notification_manager.h"
#include "scripting/util/util_helper.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;

// Collects each notice log line as "Level|text", so a test can assert on what was logged and at
// which level. The stepped clock moves 0.1 seconds per frame, which keeps frame timing independent
// of the machine.
class Services : public ::testing::Test {
protected:
    // The log handler is added last, so lines starts out without anything logged while the clock
    // and the scene are set up.
    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0.1f);
        SceneManager::CreateScene("Test");
        Log::Notice().Add(logged_);
    }
    // The handler captures this, so it has to be removed before the fixture dies. Removing it
    // ahead of Shutdown also keeps shutdown logging out of lines.
    void TearDown() override {
        Log::Notice().Remove(logged_);
        FrameLoop::Shutdown();
        Log::SetTerminal(true);
    }
    // Counts lines, not occurrences: the comparison adds 0 or 1, so a line holding part twice
    // still counts once. Because the level is stored in front, a part such as "Warning|Base time =
    // " selects by level as well.
    int Lines(std::string_view part) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;
    // A member rather than a temporary, because the same callback object is handed to Add in SetUp
    // and to Remove in TearDown.
    Callback<void(const std::string&, const std::string&, LogLevel)> logged_ =
        [this](const std::string& text, const std::string&, LogLevel level) {
            lines.push_back(std::string(LogLevelName(level)) + "|" + text);
        };
};

TEST_F(Services, VoiceCompletionsBecomeJsonOnceEach) {
    using Game::GMESDKHelper;
    // The test needs Queue and SetAuthAvailable, which it reaches through the desktop type. A
    // different current service makes the reference cast throw std::bad_cast and fails the test at
    // once.
    auto& voice = dynamic_cast<DesktopVoiceService&>(VoiceService::Current());
    std::vector<std::string> records, uploads, audits;
    // These slots are static while the lambdas capture vectors local to this test, so they are
    // emptied at the end. Left set, a later Update could write into vectors that no longer exist.
    GMESDKHelper::Action_OnRecordFileComplete = [&](std::string j) { records.push_back(j); };
    GMESDKHelper::Action_OnUploadFileComplete = [&](std::string j) { uploads.push_back(j); };
    GMESDKHelper::Action_OnDownloadFileAuditComplete = [&](std::string j) { audits.push_back(j); };
    EXPECT_EQ(GMESDKHelper::Init("1400", "player-1"), 0);
    EXPECT_EQ(GMESDKHelper::Init("1400", "player-1"), 0); // subscribes nothing twice

    GMESDKHelper::StartRecording("voice/a.ogg");
    GMESDKHelper::StopRecording();
    EXPECT_TRUE(records.empty()) << "completions arrive only inside Update";
    GMESDKHelper::Update();
    // Comparing whole vectors checks the number of deliveries as well as the JSON. Had the second
    // Init subscribed again, the one completion would appear here twice.
    EXPECT_EQ(records, (std::vector<std::string>{R"({"code":0,"filePath":"voice/a.ogg"})"}));
    EXPECT_EQ(Lines("OnRecordFileComplete:0,voice/a.ogg"), 1);

    GMESDKHelper::UploadRecordedFile("voice/a.ogg");
    // Queued next to the upload so that one Update has two kinds of completion to hand out, each
    // to its own callback. The code 7 shows that a nonzero result is still delivered, with the
    // code carried into the JSON.
    voice.Queue({.kind = VoiceCompletion::Kind::DownloadFileAudit,
                 .code = 7,
                 .filePath = "p",
                 .fileId = "f",
                 .auditResult = "ok"});
    GMESDKHelper::Update();
    // The JSON key is "fileid" in lower case although the struct member is fileId. Scripts read
    // the JSON, so the spelling is part of the contract.
    EXPECT_EQ(uploads,
              (std::vector<std::string>{R"({"code":0,"fileid":"file-1","filePath":"voice/a.ogg"})"}));
    EXPECT_EQ(audits,
              (std::vector<std::string>{R"({"code":7,"fileid":"f","filePath":"p","auditResult":"ok"})"}));

    EXPECT_TRUE(GMESDKHelper::GenAuthBuffer("1400", "room", "user", "key-secret"));
    EXPECT_EQ(Lines("ApplyPTTAuthbuffer success"), 1);
    voice.SetAuthAvailable(false);
    EXPECT_FALSE(GMESDKHelper::GenAuthBuffer("1400", "room", "user", "key-secret"));
    EXPECT_EQ(Lines("get ptt token failed"), 1);
    // An app id that is not a number is reported by an exception, not by the false that an
    // unavailable token gives.
    EXPECT_THROW(GMESDKHelper::GenAuthBuffer("14a0", "room", "user", "k"), Engine::FormatError);
    // Both the successful and the refused call above were given this key, so neither path may
    // write it to the log.
    EXPECT_EQ(Lines("key-secret"), 0);
    // The service is the shared current one, not one made for this test, so the flag is put back
    // for whoever uses it next.
    voice.SetAuthAvailable(true);
    GMESDKHelper::Action_OnRecordFileComplete = {};
    GMESDKHelper::Action_OnUploadFileComplete = {};
    GMESDKHelper::Action_OnDownloadFileAuditComplete = {};
}

TEST_F(Services, NotificationsRefuseThePastAndGoToTheGameChannel) {
    using ::Notification::NotificationHelper;
    auto service = std::make_shared<DesktopNotifications>();
    NotificationService::SetCurrent(service);

    // This form takes full local DateTime ticks, unlike the UTC form further down.
    const std::int64_t soonLocal = DateTime::Now().AddHours(2).Ticks();
    NotificationHelper::SendNotificationByTicks("Energy", "Full", soonLocal, true);
    auto manager = NotificationHelper::NotificationManager();
    EXPECT_EQ(NotificationHelper::NotificationManager(), manager) << "one manager while its object lives";
    ASSERT_EQ(service->Channels().size(), 1u);
    EXPECT_EQ(service->Channels()[0].id, "game_channel");
    EXPECT_EQ(service->Channels()[0].name, "Game Channel");
    ASSERT_EQ(service->Pending().size(), 1u);
    EXPECT_EQ(service->Pending()[0].notification.group, "game_channel");
    EXPECT_TRUE(service->Pending()[0].notification.repeatsEveryDay);
    EXPECT_EQ(Lines("-----NotificationManager deliveryTime "), 1);

    // One second ago, and the epoch itself: refused with the times and their kinds.
    NotificationHelper::SendNotificationByTicks("Late", "x", DateTime::Now().AddSeconds(-1).Ticks(), false);
    // Zero ticks in the UTC form is the start of 1970, so it lies in the past and nothing is
    // scheduled.
    NotificationHelper::SendNotificationByUtcTicks("Epoch", "x", 0, false);
    // The log is never cleared within a test, so this counts from its start: three warning lines,
    // two of which hold the " Local < " comparison.
    EXPECT_EQ(Lines("Warning|Base time = "), 3);
    EXPECT_EQ(Lines(" Local < "), 2);
    EXPECT_EQ(service->Pending().size(), 1u);

    // The UTC form counts ticks from the Unix epoch, hence the subtraction. Passing full DateTime
    // ticks would land far in the future.
    const std::int64_t inAnHourUtc = (DateTime::UtcNow().AddHours(1).Ticks() - DateTime::UnixEpochTicks);
    NotificationHelper::SendNotificationByUtcTicks("Later", "y", inAnHourUtc, false);
    ASSERT_EQ(service->Pending().size(), 2u);
    // The cast drops fractions, so 3599.9 seconds becomes 3599. The tolerance of 5 covers that and
    // the time the test itself takes.
    const auto due = std::chrono::duration_cast<std::chrono::seconds>(
        service->Pending()[1].notification.deliveryTime - std::chrono::system_clock::now());
    EXPECT_NEAR(static_cast<double>(due.count()), 3600.0, 5.0);

    service->Deliver(service->Pending()[0].id);
    EXPECT_EQ(Lines("-----NotificationManager OnDelivered Energy Full"), 1);

    // Disabling the manager cancels everything; a destroyed manager is made again on next use.
    manager->sceneObject()->SetActive(false);
    EXPECT_TRUE(service->Pending().empty());
    SceneObject::DestroyImmediate(manager->sceneObject());
    EXPECT_NE(NotificationHelper::NotificationManager(), manager);
    EXPECT_EQ(service->Channels().size(), 1u) << "the new manager registers the channel again";

    // A template's sample button schedules the sample notification while its manager lives.
    auto button = SceneObject::Create("send")->AddComponent<Button>();
    auto holder = SceneObject::Create("sample");
    // The object is inactive while the component is added and its button assigned, so sendButton
    // is already set when the manager becomes active.
    holder->SetActive(false);
    auto sample = holder->AddComponent<::Notification::NotificationManager>();
    sample->sendButton = button;
    holder->SetActive(true);
    // This is zero: disabling the first manager emptied the list and nothing was scheduled since.
    // That is why the final check can expect the same number after a cancel of everything.
    const std::size_t before = service->Pending().size();
    button->onClick.Invoke();
    ASSERT_EQ(service->Pending().size(), before + 1);
    EXPECT_EQ(service->Pending().back().notification.title, "标题");
    EXPECT_EQ(service->Pending().back().notification.body, "内容哈哈哈");
    EXPECT_TRUE(service->Pending().back().notification.repeatsEveryDay);
    SceneObject::DestroyImmediate(holder);
    button->onClick.Invoke();
    EXPECT_EQ(service->Pending().size(), before) << "its disabling cancelled all; no click schedules now";
    NotificationService::SetCurrent(nullptr);
}

TEST_F(Services, WebViewFunctionsDriveTheComponentAndGuardTheSystemOpen) {
    using Util::UtilHelper;
    auto opener = std::make_shared<DesktopUrlOpener>();
    UrlOpener::SetCurrent(opener);
    auto go = SceneObject::Create("Notice");
    auto view = go->AddComponent<DesktopWebView>();

    UtilHelper::UniWebViewLoadUrl(go, "https://example.com/n", false);
    EXPECT_TRUE(view->IsShowing());
    EXPECT_EQ(view->Url(), "https://example.com/n");
    // Loading an address also shows the view: no Show was requested here, yet it is the first call
    // recorded.
    EXPECT_EQ(view->calls.Lines()[0], "Show(false, None, 0.4)");
    UtilHelper::UniWebView_SetAlpha(go, 0.25f);
    EXPECT_EQ(view->Alpha(), 0.25f);

    int closes = 0;
    UtilHelper::BindUniWebViewCloseEvent(go, [&] { ++closes; });
    EXPECT_FALSE(view->SimulateCloseRequest()) << "the view never closes itself";
    EXPECT_EQ(closes, 1);

    std::vector<std::string> messages;
    UtilHelper::BindUniWebViewMessageReceived(go, [&](std::string m) { messages.push_back(m); }, true);
    // The upper-case scheme is accepted and reaches the opener in lower case. The next two
    // messages are not web addresses, so they go to the script but never to the system.
    view->SimulateMessage("HTTPS://example.com/pay?x=1");
    view->SimulateMessage("not an address; rm -rf /");
    view->SimulateMessage("javascript");
    EXPECT_EQ(messages.size(), 3u) << "the script gets every message";
    EXPECT_EQ(opener->calls.Lines(), (std::vector<std::string>{"Open(https://example.com/pay?x=1)"}));

    std::vector<std::string> results;
    UtilHelper::EvaluateUniWebView_JavaScript(go, "1+1", [&](std::string r) { results.push_back(r); });
    // The result is changed between the calls while frames run only afterwards, so each evaluation
    // must keep the result that was set when it was called. Read later, all of them would yield
    // "2".
    view->SetScriptResult({"5", "broken"});
    UtilHelper::EvaluateUniWebView_JavaScript(go, "bad()", [&](std::string r) { results.push_back(r); });
    view->SetScriptResult({"0", "2"});
    UtilHelper::EvaluateUniWebView_JavaScript(go, "1+1", [&](std::string r) { results.push_back(r); });
    for (int i = 0; i < 3; ++i) FrameLoop::Step();
    // Three evaluations give two results: the one with code 5 is logged and its callback is not
    // run.
    EXPECT_EQ(results, (std::vector<std::string>{"", "2"}));
    EXPECT_EQ(Lines("EvaluateJavaScript error payLoad.resultCode = 5"), 1);

    // Without the component: the looks log a warning, the rest do nothing.
    auto plain = SceneObject::Create("Plain");
    UtilHelper::UniWebView_SetAlpha(plain, 0.5f);
    UtilHelper::UniWebView_SimpleMode(plain);
    UtilHelper::UniWebViewLoadUrl(plain, "https://x", true);
    UtilHelper::BindUniWebViewCloseEvent(plain, [&] { ++closes; });
    EXPECT_EQ(Lines("not found UniWebView Plain---"), 2);
    UrlOpener::SetCurrent(nullptr);
}

} // namespace
