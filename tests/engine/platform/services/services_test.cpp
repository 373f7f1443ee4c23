/*
 * Drives the desktop versions of the voice, notification, gallery, web view, permission and crash
 * services and checks what a caller can observe. Voice completions wait for Poll, while gallery
 * picks and script results wait for FrameLoop::Step, so those cases first check that nothing has
 * arrived, then pump and look again. Outcomes are prepared through setters such as SetPick and
 * SetScriptResult, and the calls log is compared as text. The gallery and web view cases need a
 * scene and a stepped clock, which they share through one fixture.
 */
#include "engine/base/thread.h"
#include "engine/platform/services/crash_reporter.h"
#include "engine/platform/services/gallery.h"
#include "engine/platform/services/notifications.h"
#include "engine/platform/services/permissions.h"
#include "engine/platform/services/voice_service.h"
#include "engine/platform/services/web_view.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

using Kind = VoiceCompletion::Kind;

TEST(VoiceService, CompletionsComeOnlyFromPollAsTheServiceSendsThem) {
    DesktopVoiceService voice;
    std::vector<VoiceCompletion> got;
    voice.completed.Add([&](const VoiceCompletion& c) { got.push_back(c); });
    EXPECT_EQ(voice.Init("1400000000", "player-1"), 0);
    EXPECT_EQ(voice.StartRecording("/tmp/a.ogg"), 0);
    EXPECT_EQ(voice.StopRecording(), 0);
    EXPECT_EQ(voice.UploadRecordedFile("/tmp/a.ogg"), 0);
    // A return value of 0 only says that the call was accepted; the outcome stays queued until
    // Poll, so the handler has not run yet.
    EXPECT_TRUE(got.empty());
    voice.Poll();
    // Three calls leave two completions: the start and stop pair gives one RecordFile, the upload
    // one UploadFile. ASSERT is needed because the next lines index into the vector.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, Kind::RecordFile);
    EXPECT_EQ(got[0].filePath, "/tmp/a.ogg");
    EXPECT_EQ(got[1].kind, Kind::UploadFile);
    EXPECT_EQ(got[1].fileId, "file-1");

    voice.StartRecordingWithStreamingRecognition("/tmp/b.ogg", "cmn-Hans-CN");
    voice.StopRecording();
    voice.SpeechToText("file-1");
    // Pausing must hold completions back, not lose them: the count stays at 2 through this Poll
    // and reaches 4 with the first Poll after Resume.
    voice.Pause();
    voice.Poll();
    EXPECT_EQ(got.size(), 2u) << "a paused service delivers nothing";
    voice.Resume();
    voice.Poll();
    ASSERT_EQ(got.size(), 4u);
    // A recording started with streaming recognition ends as StreamingSpeech, not as RecordFile.
    EXPECT_EQ(got[2].kind, Kind::StreamingSpeech);
    EXPECT_EQ(got[2].result, "(recognised speech)");
    EXPECT_EQ(got[3].kind, Kind::SpeechToText);
    // For this kind, filePath carries the file id that was passed to SpeechToText.
    EXPECT_EQ(got[3].filePath, "file-1");

    // Told otherwise: a failing code completes nothing; any completion can be injected.
    voice.SetResult("PlayRecordedFile", 4099);
    EXPECT_EQ(voice.PlayRecordedFile("/tmp/a.ogg"), 4099);
    voice.Queue({Kind::DownloadFileAudit, 7, "/tmp/c.ogg", "file-9", "", "blocked"});
    voice.Poll();
    // The refused playback adds nothing, so the count goes from 4 to 5 with the injected
    // completion alone.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[4].auditResult, "blocked");
    EXPECT_EQ(got[4].code, 7);

    auto auth = voice.GenAuthBuffer(1400, "room", "player-1", "secret-key");
    ASSERT_TRUE(auth);
    // Searches the raw bytes, since the key must not appear in the buffer as plain text.
    EXPECT_EQ(std::string(auth->begin(), auth->end()).find("secret-key"), std::string::npos);
    voice.SetAuthAvailable(false);
    EXPECT_FALSE(voice.GenAuthBuffer(1400, "room", "player-1", "secret-key"));
    // GenAuthBuffer was called with the key twice, once successfully and once not; neither call
    // may leave it in the log.
    for (const auto& line : voice.calls.Lines()) EXPECT_EQ(line.find("secret-key"), std::string::npos);
}

TEST(Notifications, ScheduledOnesAreDeliveredExpiredOrCancelled) {
    DesktopNotifications n;
    n.Initialize({{"game_channel", "Game Channel", "Generic notifications"}});
    std::vector<std::string> events;
    n.delivered.Add(
        [&](const PendingNotification& p) { events.push_back("delivered " + p.notification.title); });
    n.expired.Add([&](const PendingNotification& p) { events.push_back("expired " + p.notification.title); });

    auto once = n.CreateNotification();
    ASSERT_TRUE(once);
    once->title = "once";
    // A copy, so the new title and the daily repeat do not reach the notification that is
    // scheduled as a and c.
    auto daily = *once;
    daily.title = "daily";
    daily.repeatsEveryDay = true;
    const int a = n.Schedule(*once), b = n.Schedule(daily), c = n.Schedule(*once);
    n.SetReschedule(b, true);
    // Index 1 is b, because pending notifications keep the order in which they were scheduled.
    EXPECT_TRUE(n.Pending()[1].reschedule);
    EXPECT_TRUE(n.Deliver(a));
    // A one-time notification leaves the pending list when delivered, so its id is no longer found
    // and no second event is raised.
    EXPECT_FALSE(n.Deliver(a));
    EXPECT_TRUE(n.Deliver(b));
    EXPECT_TRUE(n.Expire(c));
    EXPECT_EQ(events, (std::vector<std::string>{"delivered once", "delivered daily", "expired once"}));
    // Three were scheduled: a left by delivery and c by expiry, while b was delivered and still
    // waits for its next day.
    ASSERT_EQ(n.Pending().size(), 1u); // the daily one stays
    n.CancelAll();
    EXPECT_TRUE(n.Pending().empty());
    n.SetCanCreate(false);
    EXPECT_FALSE(n.CreateNotification());
    EXPECT_EQ(n.Channels().at(0).id, "game_channel");
}

// Gives the gallery and web view cases a running scene, which they need because their answers
// arrive during a frame step. Shutdown ends that state so it does not reach the next case.
struct SceneCase : ::testing::Test {
    void SetUp() override {
        Time::UseSteppedClock(0.1f);
        SceneManager::CreateScene("Test");
    }
    void TearDown() override { FrameLoop::Shutdown(); }
};

TEST_F(SceneCase, GalleryPicksAnswerInTheNextFrame) {
    DesktopGallery gallery;
    std::vector<std::string> picked;
    Gallery::PickDone done = [&](const std::string& path) { picked.push_back(path); };
    gallery.SetPick("/sdcard/DCIM/cat.jpg");
    // The permission is the immediate return value; the chosen path comes separately through done
    // in the next frame.
    EXPECT_EQ(gallery.PickImageOrVideo("Select an image or video", done), GalleryPermission::Granted);
    EXPECT_TRUE(picked.empty());
    FrameLoop::Step();
    EXPECT_EQ(picked, std::vector<std::string>{"/sdcard/DCIM/cat.jpg"});

    gallery.SetPermission(GalleryPermission::Denied);
    EXPECT_EQ(gallery.PickImageOrVideo("t", done), GalleryPermission::Denied);
    EXPECT_EQ(gallery.SaveImage({1, 2}, "Album", "a.png"), GalleryPermission::Denied);
    FrameLoop::Step();
    // A denied pick never calls done, not even a frame later, so the count stays at 1; a denied
    // save leaves no record either.
    EXPECT_EQ(picked.size(), 1u);
    EXPECT_TRUE(gallery.Saves().empty());

    struct KindCase {
        const char* path;
        MediaKind kind;
    };
    // The upper-case JPG shows that case is ignored, and a name without a dot falls to Other
    // instead of failing.
    for (auto [path, kind] : {KindCase{"a/b.JPG", MediaKind::Image}, KindCase{"clip.mp4", MediaKind::Video},
                              KindCase{"notes.txt", MediaKind::Other}, KindCase{"noext", MediaKind::Other}})
        EXPECT_EQ(Gallery::KindOf(path), kind) << path;
}

TEST_F(SceneCase, WebViewPlaysThePagesPartAndDropsAnswersForAGoneView) {
    auto object = SceneObject::Create("Web");
    object->AddComponent<DesktopWebView>();
    // The component was added as DesktopWebView but is found through its base type, the way code
    // that knows only WebView would look for it.
    Ref<WebView> view = object->GetComponent<WebView>();
    ASSERT_TRUE(view);
    auto desktop = Cast<DesktopWebView>(view);
    view->Show(true, WebViewEdge::None, 0.4f);
    view->Load("https://example.com/");
    EXPECT_TRUE(desktop->IsShowing());

    int asked = 0;
    // The handler answers through the reference: setting may to false refuses the close, so the
    // view must still be showing afterwards.
    view->shouldClose.Add([&](bool& may) {
        ++asked;
        may = false;
    });
    EXPECT_FALSE(desktop->SimulateCloseRequest());
    EXPECT_TRUE(desktop->IsShowing());
    EXPECT_EQ(asked, 1);

    std::vector<std::string> results;
    WebView::ScriptDone done = [&](const WebViewScriptResult& r) {
        results.push_back(r.resultCode + ":" + r.data);
    };
    desktop->SetScriptResult({"0", "42"});
    view->EvaluateJavaScript("6*7", done);
    EXPECT_TRUE(results.empty());
    FrameLoop::Step();
    EXPECT_EQ(results, std::vector<std::string>{"0:42"});
    // This answer is still waiting when the object is destroyed. It must be dropped, so the
    // following step leaves results at one entry.
    view->EvaluateJavaScript("late", done);
    SceneObject::DestroyImmediate(object);
    FrameLoop::Step();
    EXPECT_EQ(results.size(), 1u);
    EXPECT_FALSE(desktop); // gone, its record still readable through the raw pointer
    // The dropped script call is still logged, because logging happens at the call and not at the
    // answer. The simulated close request leaves no line.
    EXPECT_EQ(desktop.Get()->calls.Lines(),
              (std::vector<std::string>{"Show(true, None, 0.4)", "Load(https://example.com/)",
                                        "EvaluateJavaScript(6*7)", "EvaluateJavaScript(late)"}));
}

TEST(StandIns, PermissionsCrashReportsAndTheServiceSlot) {
    DesktopPermissions p;
    EXPECT_FALSE(p.IsGranted("android.permission.CAMERA"));
    p.Request("android.permission.CAMERA");
    // A request with no prepared answer grants nothing.
    EXPECT_FALSE(p.IsGranted("android.permission.CAMERA"));
    // This only prepares the answer; the permission changes when Request is called again. Grant
    // below sets the state directly, without a request.
    p.AnswerRequest("android.permission.CAMERA", true);
    p.Request("android.permission.CAMERA");
    EXPECT_TRUE(p.IsGranted("android.permission.CAMERA"));
    p.Grant("android.permission.CAMERA", false);
    EXPECT_FALSE(p.IsGranted("android.permission.CAMERA"));

    auto crash = std::make_shared<DesktopCrashReporter>();
    CrashReporter::SetCurrent(crash);
    CrashReporter::Current().Init("bugly-app-id");
    CrashReporter::Current().SetUserId("u1");
    CrashReporter::Current().ReportException("LuaException", "attempt to index a nil value", "stack");
    ASSERT_EQ(crash->Reports().size(), 1u);
    EXPECT_EQ(crash->Reports()[0].userId, "u1");
    // The log notes that an app id was given but does not show its value.
    EXPECT_EQ(crash->calls.Lines()[0], "Init((set))");
    CrashReporter::SetCurrent(nullptr);
    // Passing null does not leave the slot empty: Current then yields another
    // DesktopCrashReporter, so callers can use it without a check.
    EXPECT_NE(&CrashReporter::Current(), crash.get());
    EXPECT_NE(dynamic_cast<DesktopCrashReporter*>(&CrashReporter::Current()), nullptr);
}

} // namespace
} // namespace Engine
