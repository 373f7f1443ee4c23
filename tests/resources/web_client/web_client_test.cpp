// The queued web client against a loopback server: downloads that start, resume, meet a server
// that ignores the range, time out and stop; uploads; URL texts. Each result is reported once.
#include "core/async/async_operation_manager.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "resources/web_client/web_client_task_manager.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace Util::WebClientSystem;
using Engine::MakeRef;
using Engine::Ref;
using Engine::Testing::Misbehave;
using Engine::Testing::TestFileOptions;
using Engine::Testing::TestHttpReply;
using Engine::Testing::TestHttpRequest;
using Engine::Testing::TestHttpServer;

namespace {

// Gives each test its own loopback server, folder and 300000-byte body, and drives the client by
// hand, frame by frame, so that time-outs depend on the number of frames and not on the speed of
// the machine.
class WebClient : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(std::getenv("KALVET_TEST_LOG") != nullptr);
        // Every frame counts as 0.1 s however long it really takes, so 80 frames are 8 s to the
        // client.
        Engine::Time::UseSteppedClock(0.1f);
        Engine::SceneManager::CreateScene("Test");
        dir = fs::temp_directory_path() / ("kalvet_web_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The pattern repeats every 23 bytes, so a resume from the wrong place shows. Byte 1000 is
        // 'l' (1000 % 23 = 11); a tail wrongly started at byte 0 would put 'a' there.
        for (int i = 0; i < 300000; ++i) body += static_cast<char>('a' + i % 23);
    }
    // The client's queue is released before the server stops, so no request is left to see its
    // connection vanish and report a failure. The folder goes after everything that might still
    // write to it.
    void TearDown() override {
        WebClientTaskManager::Instance()->Release();
        server.Stop();
        Engine::FrameLoop::Shutdown();
        Util::AsyncOperationManager::Instance()->Release();
        fs::remove_all(dir);
        Engine::Log::SetTerminal(true);
    }
    // A frame as the root runs it: the frame loop (components, the HTTP client), then the
    // polled operations. Transfers are waited for, since their time-outs count frames.
    static void Frame(bool waitForTransfers = true) {
        // Stepped time runs far ahead of real time, so a healthy transfer could time out unless it
        // is finished first. The 2000 rounds bound the wait; a transfer that never ends would use
        // them all up in every frame, which is why stalling tests pass false.
        auto& http = Engine::HttpClient::Main();
        for (int i = 0; waitForTransfers && i < 2000 && http.ActiveCount() > 0; ++i) {
            http.Wait(0.01);
            http.Step();
        }
        Engine::FrameLoop::Step();
        Util::AsyncOperationManager::Instance()->Update();
    }
    // The condition is tested before each frame and once more after the last. A condition that is
    // never true simply runs `limit` frames, which the tests use to let time pass.
    static bool Until(const std::function<bool()>& done, int limit = 400, bool wait = true) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame(wait);
        }
        return done();
    }

    // Counters and not flags, so that a result reported twice shows up as 2.
    struct Outcome {
        int successes = 0;
        int failures = 0;
    };
    // An empty path gives an empty address, not the server's root. The callbacks share ownership
    // of the outcome, because a queued request can outlive the scope that made it.
    Ref<BaseDownloadRequest> Request(const std::string& path, bool resume, std::int64_t size,
                                     const std::shared_ptr<Outcome>& out, const std::string& file = "f.bin") {
        auto r = MakeRef<BaseDownloadRequest>(path.empty() ? "" : server.Url(path), (dir / file).string(),
                                              resume, size);
        r->SuccessAction([out](std::string, std::string) { ++out->successes; });
        r->FailedAction([out](std::string) { ++out->failures; });
        return r;
    }
    std::string Saved(const std::string& file = "f.bin") { return Engine::ReadFile(dir / file); }

    TestHttpServer server;
    fs::path dir;
    std::string body;
};

} // namespace

TEST_F(WebClient, DownloadsStartResumeAndSurviveAServerThatIgnoresTheRange) {
    server.ServeFile("/whole", body);
    server.ServeFile("/norange", body, TestFileOptions{.honourRanges = false});
    // With a size of 0 the client has to learn the length itself. `ranged` says whether the last
    // request must carry a Range header, which is expected whenever a partial file lies on disk.
    struct Case {
        const char* name;
        const char* path;
        std::string onDisk; // "-" none
        std::int64_t size;  // 0: asked with a HEAD
        int successes;
        bool ranged;
    } cases[] = {
        {"fresh", "/whole", "-", static_cast<std::int64_t>(body.size()), 1, false},
        {"fresh, length asked", "/whole", "-", 0, 1, false},
        {"resumed", "/whole", body.substr(0, 1000), static_cast<std::int64_t>(body.size()), 1, true},
        {"resumed, length asked", "/whole", body.substr(0, 77777), 0, 1, true},
        {"range ignored", "/norange", body.substr(0, 5000), static_cast<std::int64_t>(body.size()), 1, true},
        {"already whole", "/whole", body, static_cast<std::int64_t>(body.size()), 1, false},
    };
    for (const auto& c : cases) {
        // The cases share one file name, so the previous result has to go, or the next fresh
        // download would find a whole file.
        fs::remove(dir / "f.bin");
        if (std::string(c.onDisk) != "-") Engine::WriteFileAtomically(dir / "f.bin", c.onDisk);
        // Several cases use the same path, so only the difference from this count tells whether
        // this case caused traffic.
        const auto before = server.RequestCount(c.path);
        auto out = std::make_shared<Outcome>();
        WebClientTaskManager::Instance()->CreateTask(Request(c.path, true, c.size, out));
        ASSERT_TRUE(Until([&] { return out->successes + out->failures > 0; })) << c.name;
        // One more frame after the first report gives a second one the chance to show in the
        // counts.
        Frame();
        EXPECT_EQ(out->successes, c.successes) << c.name;
        EXPECT_EQ(out->failures, 0) << c.name;
        // When the range is ignored, the server sends all 300000 bytes. Appending them to the 5000
        // on disk would give 305000, so the old part must be replaced.
        EXPECT_EQ(Saved(), body) << c.name;
        if (c.ranged) {
            // If the length was asked first, the HEAD comes before the download, so the last
            // request is the one that should carry the range.
            auto requests = server.Requests();
            EXPECT_TRUE(requests.back().Header("Range").has_value()) << c.name;
        }
        if (std::string(c.name) == "already whole")
            EXPECT_EQ(server.RequestCount(c.path), before) << "no traffic";
    }
}

TEST_F(WebClient, FailedDownloadsAreReportedOnceAndStoppedOnesNotAtAll) {
    server.ServeFile("/whole", body);
    server.Route("/missing", [](const TestHttpRequest&) { return TestHttpReply{.status = 404}; });
    // Sends 100 bytes of the body and then holds the connection open, so only the client's own
    // time-out can end the download.
    server.Route("/stall", [this](const TestHttpRequest&) {
        return TestHttpReply{.body = body, .misbehave = Misbehave::StallInBody, .bodyBytes = 100};
    });
    auto manager = WebClientTaskManager::Instance();
    struct Case {
        const char* name;
        const char* path;
        std::string onDisk;
        // False for the stalled transfer: waiting for it would use up the full wait in each frame,
        // while plain frames move the clock on to the time-out.
        bool waits;
    } cases[] = {
        {"no address", "", "-", true},
        {"not found", "/missing", "-", true},
        {"longer on disk", "/whole", body + "tail", true},
        {"stalls", "/stall", "-", false},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "f.bin");
        if (std::string(c.onDisk) != "-") Engine::WriteFileAtomically(dir / "f.bin", c.onDisk);
        auto out = std::make_shared<Outcome>();
        // The expected size is the true one, so the "longer on disk" file is four bytes too long
        // (300004 against 300000) and must fail even though its beginning is right.
        manager->CreateTask(Request(c.path, true, static_cast<std::int64_t>(body.size()), out));
        ASSERT_TRUE(Until([&] { return out->failures > 0; }, 400, c.waits)) << c.name;
        // Another 80 frames, 8 s of stepped time, in which a late second report would raise the
        // count to 2.
        Until([] { return false; }, 80, c.waits);
        EXPECT_EQ(out->failures, 1) << c.name;
        EXPECT_EQ(out->successes, 0) << c.name;
        // A failed download must also give up its place in the queue, or the manager would never
        // count as finished.
        EXPECT_TRUE(manager->IsDownloadOver()) << c.name;
    }
    server.ReleaseStalls();

    // Stopped through its controller, or released with the queue: nothing is reported.
    auto out = std::make_shared<Outcome>();
    fs::remove(dir / "f.bin");
    // Pushed straight to the proxy because the test needs the controller that PushRequest returns.
    // It is stopped before any frame has run.
    auto controller = manager->m_downloadProxy->PushRequest(Request("/stall", true, 0, out));
    controller->Stop();
    manager->CreateTask(Request("/stall", false, static_cast<std::int64_t>(body.size()), out, "g.bin"));
    manager->Release();
    // 100 frames are 10 s of stepped time, run without waiting, so that a time-out of an abandoned
    // transfer would have room to report.
    Until([] { return false; }, 100, false);
    EXPECT_EQ(out->successes + out->failures, 0);
    // Stopping still completes the controller, so code that polls it does not wait for ever even
    // though neither callback runs.
    EXPECT_TRUE(controller->IsComplete());
}

TEST_F(WebClient, TheDownloadLimitHoldsBackStartsInPushOrder) {
    server.Route("/stall", [this](const TestHttpRequest&) {
        return TestHttpReply{.body = body, .misbehave = Misbehave::StallInBody, .bodyBytes = 10};
    });
    auto manager = WebClientTaskManager::Instance();
    // With a limit of 10 and 12 requests, ten start and two wait. The stalled replies keep the ten
    // from finishing and freeing a place.
    manager->SetNetWorkTaskCount(10);
    auto out = std::make_shared<Outcome>();
    std::vector<Ref<WebNetTaskDownloadRequest>> requests;
    for (int i = 0; i < 12; ++i) requests.push_back(Request("/stall", false, 1000, out, std::to_string(i)));
    manager->CreateDownloadTask(requests, true);
    // No frame has run since the requests were handed over, so the starts happen within
    // CreateDownloadTask itself.
    EXPECT_EQ(manager->m_downloadProxy->m_workingTaskList.size(), 10u);
    EXPECT_EQ(manager->m_downloadProxy->m_requestList.size(), 2u);
    // Indexes 0 to 9 are working, so the head of the waiting list must be index 10, the eleventh
    // pushed.
    EXPECT_EQ(manager->m_downloadProxy->m_requestList.front()->m_downloadInfo, requests[10]);
}

TEST_F(WebClient, UploadsAndUrlTextsReportTheirAnswers) {
    // The answer is a success even for a bad form, so a wrong file name or content type shows as
    // "ok bad form" in the results and not as a failure.
    server.Route("/up", [](const TestHttpRequest& r) {
        return TestHttpReply{.body = r.body.find("filename=\"pic.png\"") != std::string::npos &&
                                             r.body.find("image/png") != std::string::npos
                                         ? "stored"
                                         : "bad form"};
    });
    server.Route("/refuse", [](const TestHttpRequest&) { return TestHttpReply{.status = 500}; });
    server.ServeFile("/text", "hello");
    Engine::WriteFileAtomically(dir / "pic.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels");
    auto manager = WebClientTaskManager::Instance();

    // The callbacks write here by reference, so the test has to wait for all four before it
    // returns.
    std::vector<std::string> results;
    auto upload = [&](const std::string& url, const std::string& file) {
        manager->CreateTask(MakeRef<UploadRequest>(
            url, file, [&](Engine::Bytes b) { results.push_back("ok " + std::string(b.begin(), b.end())); },
            [&](std::string) { results.push_back("failed"); }));
    };
    upload(server.Url("/up"), (dir / "pic.png").string());
    upload(server.Url("/refuse"), (dir / "pic.png").string());
    upload(server.Url("/up"), (dir / "missing.png").string());
    upload("", (dir / "pic.png").string());
    ASSERT_TRUE(Until([&] { return results.size() == 4 && manager->m_uploadProxy->IsWorkOver(); }));
    // Uploads may finish in any order, and those without a file or address need no server at all,
    // so the answers are sorted before comparing.
    std::sort(results.begin(), results.end());
    // The three failures are the status 500, the missing file and the empty address.
    EXPECT_EQ(results, (std::vector<std::string>{"failed", "failed", "failed", "ok stored"}));

    std::vector<std::string> texts;
    for (const char* path : {"/text", "/nothing", ""})
        manager->CreateTask(MakeRef<BaseWebClientUrlGetInfoRequest>(
            *path ? server.Url(path) : "",
            [&](bool ok, std::string text) { texts.push_back(ok ? text : "failed"); }));
    ASSERT_TRUE(Until([&] { return texts.size() == 3; }));
    // Ten more frames, so that a text reported twice would make the list longer than three.
    Until([] { return false; }, 10);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"failed", "failed", "hello"}));
    EXPECT_TRUE(manager->m_webProxy->IsWorkOver());
}
