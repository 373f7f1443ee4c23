/*
 * Tests the HTTP client against a local server that can stall, cut or misdeclare its answers.
 * Requests take two routes: a blocking Fetch that returns the response, and Send on the main
 * client, whose transfers advance and report as frames are stepped. RunUntil supplies those frames
 * for the polled tests. Client settings and the game clock are shared by the whole process, so the
 * fixture sets both before a test and puts them back after it.
 */
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/base/thread.h"
#include "engine/io/http_client.h"
#include "engine/io/http_status.h"
#include "engine/io/zip_archive.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/scratch.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/time.h"
#include "support/slowdown.h"
#include "support/test_http_server.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace Engine;
using namespace Engine::Testing;
namespace fs = std::filesystem;

namespace {
// Makes n lower-case letters in a fixed order that is easy to compare: index 0 gives 'a', index 1
// gives 31 % 26 = 5 and so 'f', index 7 gives 218 % 26 = 10 and so 'k'.
std::string Content(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 31 + i / 7) % 26);
    return s;
}

class Http : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Time::UseSteppedClock(0); // live sockets run on the real clock
        HttpClient::Configure(HttpSettings{});
    }
    void TearDown() override {
        // Abort only marks a transfer as ended and its report comes with the next step, so the
        // Step has to follow for nothing to be left over for the next test.
        HttpClient::Main().AbortAll();
        HttpClient::Main().Step();
        server.Stop();
        // A test may have set the clock running, lowered the connection limit or added an
        // authority; these lines undo that.
        Time::UseSteppedClock(0);
        FrameLoop::Shutdown();
        HttpClient::Configure(HttpSettings{});
        Log::SetTerminal(true);
    }
    // Runs frames until test holds; false after 20 s of real time (a hang, not a timing).
    static bool RunUntil(const std::function<bool()>& test) {
        auto end = std::chrono::steady_clock::now() + ::Testing::RealSeconds(20);
        while (!test()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // Waits briefly for network activity so that the loop does not spin, then runs one
            // frame. The condition is checked before the first frame, so one that already holds
            // costs none.
            HttpClient::Main().Wait(0.01);
            FrameLoop::Step();
        }
        return true;
    }
    // The polled counterpart of Fetch, for checking that both routes give the same result.
    static Ref<HttpTransfer> SendAndWait(HttpRequest r) {
        Ref<HttpTransfer> t = HttpClient::Main().Send(std::move(r));
        EXPECT_TRUE(RunUntil([&] { return t->IsDone(); }));
        return t;
    }
    TestHttpServer server;
};
} // namespace

TEST(HttpStatus, NamesAndPhrases) {
    EXPECT_EQ(HttpStatusName(200), "OK");
    EXPECT_EQ(HttpStatusName(204), "NoContent");
    EXPECT_EQ(HttpStatusName(404), "NotFound");
    EXPECT_EQ(HttpStatusName(416), "RequestedRangeNotSatisfiable");
    // A code without a name falls back to its digits, also when negative, while the reason phrase
    // of an unknown code is empty.
    EXPECT_EQ(HttpStatusName(799), "799");
    EXPECT_EQ(HttpStatusName(203), "NonAuthoritativeInformation");
    EXPECT_EQ(HttpStatusName(505), "HttpVersionNotSupported");
    EXPECT_EQ(HttpStatusName(-1), "-1");
    EXPECT_EQ(HttpReasonPhrase(500), "Internal Server Error");
    EXPECT_EQ(HttpReasonPhrase(414), "Request-URI Too Long");
    EXPECT_EQ(HttpReasonPhrase(799), "");
    EXPECT_EQ(HttpReasonPhrase(100000), "");
    // A total of zero counts as complete instead of being divided by.
    EXPECT_FLOAT_EQ(ProgressRatio(0, 0), 1.f);
    EXPECT_FLOAT_EQ(ProgressRatio(5, 10), 0.5f);
}

TEST_F(Http, GetHeadRangesAndStatuses) {
    std::string body = Content(100000);
    server.ServeFile("/file", body);
    server.Route("/broken", [](const TestHttpRequest&) {
        return TestHttpReply{.status = 500, .reason = "Broken Here", .body = "sorry"};
    });
    server.Route("/empty", [](const TestHttpRequest&) {
        return TestHttpReply{.status = 204, .headers = {{"X-Kind", "nothing"}}};
    });

    HttpResponse r = HttpClient::Fetch({.url = server.Url("/file")});
    EXPECT_TRUE(r.IsSuccess());
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.reason, "OK");
    EXPECT_EQ(r.body, body);

    // The length comes from the header alone: the server announces 100000 bytes and no body
    // follows.
    HttpResponse head = HttpClient::Fetch({.url = server.Url("/file"), .method = HttpMethod::Head});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.ContentLength(), 100000);
    EXPECT_TRUE(head.body.empty());

    // Starts 10 bytes before the end of 100000, so a client that ignored the range would return
    // far more than the expected tail.
    HttpResponse part = HttpClient::Fetch({.url = server.Url("/file"), .rangeFrom = 99990});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, body.substr(99990));
    EXPECT_EQ(server.Requests().back().Header("Range"), "bytes=99990-");

    // An error status is still a completed exchange: the answer arrived with its body, and only
    // IsSuccess turns false.
    HttpResponse missing = HttpClient::Fetch({.url = server.Url("/nothing")});
    EXPECT_TRUE(missing.Completed());
    EXPECT_FALSE(missing.IsSuccess());
    EXPECT_EQ(missing.Describe(), "404 Not Found");
    EXPECT_EQ(missing.body, "no such thing");

    HttpResponse broken = HttpClient::Fetch({.url = server.Url("/broken")});
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(broken.reason, "Broken Here"); // the server's own words

    HttpResponse empty = HttpClient::Fetch({.url = server.Url("/empty")});
    EXPECT_EQ(HttpStatusName(empty.status), "NoContent");
    // Header names are matched without regard to case; a missing header gives nullopt, which
    // differs from an empty value.
    EXPECT_EQ(empty.Header("x-kind"), "nothing");
    EXPECT_EQ(empty.Header("X-Missing"), std::nullopt);
}

TEST_F(Http, PostsRawBodiesAndForms) {
    // Returns the content type and the body in one string, so a single reply shows both as the
    // server received them.
    server.Route("/echo", [](const TestHttpRequest& r) {
        return TestHttpReply{.body = r.Header("Content-Type").value_or("") + "|" + r.body};
    });
    HttpResponse raw = HttpClient::Fetch(
        {.url = server.Url("/echo"), .method = HttpMethod::Post, .body = "a=1", .contentType = "text/plain"});
    EXPECT_EQ(raw.body, "text/plain|a=1");

    ScratchFolder dir;
    // The eight leading bytes hold line breaks and a byte above 127, so any text conversion on the
    // way into the form would show.
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    WriteFileAtomically(dir / "shot.png", png);
    HttpRequest form{.url = server.Url("/echo"), .method = HttpMethod::Post};
    // One part is read from a file on disk, the other carries its value directly.
    form.form = {
        {.name = "file", .fileName = "shot.png", .contentType = "image/png", .file = dir / "shot.png"},
        {.name = "note", .value = "hello"}};
    HttpResponse sent = HttpClient::Fetch(form);
    // Only the prefix is compared, because the boundary text is chosen by the client.
    EXPECT_TRUE(sent.body.starts_with("multipart/form-data; boundary=")) << sent.body;
    EXPECT_NE(sent.body.find("name=\"file\"; filename=\"shot.png\"\r\nContent-Type: image/png\r\n\r\n" + png),
              std::string::npos);
    EXPECT_NE(sent.body.find("name=\"note\"\r\n\r\nhello"), std::string::npos);
}

TEST_F(Http, RedirectsAreFollowedOnlyToHttp) {
    server.ServeFile("/file", "here");
    // The response must name the address that finally answered, not the one asked for.
    server.Route("/moved", [this](const TestHttpRequest&) {
        return TestHttpReply{.status = 302, .headers = {{"Location", server.Url("/file")}}};
    });
    server.Route("/to-ftp", [](const TestHttpRequest&) {
        return TestHttpReply{.status = 302, .headers = {{"Location", "ftp://127.0.0.1/file"}}};
    });
    HttpResponse moved = HttpClient::Fetch({.url = server.Url("/moved")});
    EXPECT_EQ(moved.body, "here");
    EXPECT_EQ(moved.url, server.Url("/file"));

    // The limit on schemes holds for the target of a redirect as well as for the first address.
    // With followRedirects off, the 302 itself is the result.
    EXPECT_EQ(HttpClient::Fetch({.url = server.Url("/to-ftp")}).error, HttpError::Refused);
    EXPECT_EQ(HttpClient::Fetch({.url = "ftp://127.0.0.1/file"}).error, HttpError::Refused);
    EXPECT_EQ(HttpClient::Fetch({.url = "gopher://127.0.0.1/"}).error, HttpError::Refused);
    EXPECT_EQ(HttpClient::Fetch({.url = server.Url("/moved"), .followRedirects = false}).status, 302);
}

TEST_F(Http, LocalAddressesReadTheDisk) {
    ScratchFolder dir;
    WriteFileAtomically(dir / "data.bin", "0123456789");
    ZipWriter zip(dir / "app.apk");
    zip.AddBytes("assets/config.json", "{}");
    // The archive has to be closed before it is read through the jar address below.
    ASSERT_TRUE(zip.Close());
    const std::string path = (dir / "data.bin").string();

    // A request for a local address and the HTTP status it is given; from = -1 asks for no range.
    struct Case {
        std::string url;
        std::int64_t from;
        int status;
        std::string body;
    };
    // The file has 10 bytes: from 7 leaves "789" with status 206, and from 10 starts just past the
    // last byte, which gives 416 and no body. In a jar address, "!/" parts the archive's path from
    // the entry's name.
    const Case cases[] = {
        {path, -1, 200, "0123456789"},
        {"file://" + path, -1, 200, "0123456789"},
        {"file://" + path, 7, 206, "789"},
        {"file://" + path, 10, 416, ""},
        {"jar:file://" + (dir / "app.apk").string() + "!/assets/config.json", -1, 200, "{}"},
    };
    for (const auto& c : cases) {
        HttpResponse r = HttpClient::Fetch({.url = c.url, .rangeFrom = c.from});
        EXPECT_EQ(r.status, c.status) << c.url;
        EXPECT_EQ(r.body, c.body) << c.url;
    }
    // A missing file and a missing archive entry are both reported as a file error, not as a 404.
    EXPECT_EQ(HttpClient::Fetch({.url = (dir / "missing").string()}).error, HttpError::File);
    EXPECT_EQ(HttpClient::Fetch({.url = "jar:file://" + (dir / "app.apk").string() + "!/nope"}).error,
              HttpError::File);

    // Polled, a local read ends in a later frame like any other transfer.
    bool called = false;
    Ref<HttpTransfer> t =
        HttpClient::Main().Send({.url = path}, [&](const Ref<HttpTransfer>&) { called = true; });
    EXPECT_FALSE(called);
    ASSERT_TRUE(RunUntil([&] { return called; }));
    EXPECT_EQ(t->Response().body, "0123456789");
}

TEST_F(Http, PolledTransfersReportOnceInALaterFrame) {
    std::string body = Content(300000);
    server.ServeFile("/big", body);
    // One counter for each transfer, so that a report given twice cannot hide one that never came.
    std::vector<int> calls(3, 0);
    std::vector<Ref<HttpTransfer>> transfers;
    for (int i = 0; i < 3; ++i)
        transfers.push_back(
            HttpClient::Main().Send({.url = server.Url("/big")}, [&calls, i](const Ref<HttpTransfer>& t) {
                EXPECT_TRUE(IsMainThread());
                EXPECT_TRUE(t->IsDone());
                ++calls[static_cast<std::size_t>(i)];
            }));
    // Send must return before any callback runs, so nothing has been counted yet.
    EXPECT_EQ(calls, (std::vector<int>{0, 0, 0}));
    // A transfer counts as active until it has reported, so the counters are final once this
    // reaches zero.
    ASSERT_TRUE(RunUntil([&] { return HttpClient::Main().ActiveCount() == 0; }));
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 1}));
    for (auto& t : transfers) {
        EXPECT_EQ(t->Response().body, body);
        EXPECT_FLOAT_EQ(t->DownloadProgress(), 1.f);
        t->Abort(); // a finished transfer stays as it is
        EXPECT_EQ(t->Response().error, HttpError::None);
    }
    // An empty address is thrown back at once; no transfer is created that could fail later.
    EXPECT_THROW(HttpClient::Main().Send({.url = ""}), ArgumentError);
}

TEST_F(Http, AbortEndsATransferAndReportsItNextFrame) {
    server.Route("/stall", [](const TestHttpRequest&) {
        return TestHttpReply{.misbehave = Misbehave::StallBeforeAnswer};
    });
    HttpError seen = HttpError::None;
    Ref<HttpTransfer> t = HttpClient::Main().Send(
        {.url = server.Url("/stall")}, [&](const Ref<HttpTransfer>& x) { seen = x->Response().error; });
    // Waits until the request has reached the server, so the abort hits a transfer in flight and
    // not one still waiting to start.
    ASSERT_TRUE(RunUntil([&] { return server.RequestCount("/stall") == 1; }));
    t->Abort();
    EXPECT_TRUE(t->IsDone());
    // The transfer is done at once, but its callback has not run; code that aborts is never called
    // back from inside Abort.
    EXPECT_EQ(seen, HttpError::None);
    HttpClient::Main().Step();
    EXPECT_EQ(seen, HttpError::Aborted);
}

TEST_F(Http, StallsTimeOutOnTheStepClock) {
    server.Route("/silent", [](const TestHttpRequest&) {
        return TestHttpReply{.misbehave = Misbehave::StallBeforeAnswer};
    });
    server.Route("/stuck", [](const TestHttpRequest&) {
        return TestHttpReply{.body = Content(1000), .misbehave = Misbehave::StallInBody, .bodyBytes = 10};
    });
    // Three waits: one limits the time to the answer, one limits gaps in the body, and one sets
    // only the body limit while no answer comes.
    Ref<HttpTransfer> silent = HttpClient::Main().Send({.url = server.Url("/silent"), .responseTimeout = 3});
    Ref<HttpTransfer> stuck = HttpClient::Main().Send({.url = server.Url("/stuck"), .readTimeout = 5});
    Ref<HttpTransfer> patient = HttpClient::Main().Send({.url = server.Url("/silent"), .readTimeout = 5});
    // Two transfers ask for "/silent", hence the count of 2. Until this holds, the clock advances
    // by 0 per frame, so no time-out can fire however slow the connection is.
    ASSERT_TRUE(
        RunUntil([&] { return server.RequestCount("/silent") == 2 && stuck->Progress().received == 10; }));
    // Now that nothing will move any more, let game time run.
    Time::UseSteppedClock(1);
    // Eight frames of 1 each pass both the limit of 3 and the limit of 5.
    for (int i = 0; i < 8; ++i) FrameLoop::Step();
    EXPECT_EQ(silent->Response().error, HttpError::ResponseTimeout);
    EXPECT_EQ(stuck->Response().error, HttpError::ReadTimeout);
    EXPECT_NE(stuck->Response().errorText.find("/stuck"), std::string::npos);
    EXPECT_FALSE(patient->IsDone()); // a read time-out does not cover the wait for the answer
}

TEST_F(Http, ABlockingFetchStopsPromptlyFromAnotherThread) {
    server.Route("/stall", [](const TestHttpRequest&) {
        return TestHttpReply{.misbehave = Misbehave::StallBeforeAnswer};
    });
    // Declared before the worker, so it outlives the thread that writes it. It is read only after
    // join, which orders the write before the read.
    HttpResponse result;
    std::jthread worker(
        [&](std::stop_token stop) { result = HttpClient::Fetch({.url = server.Url("/stall")}, stop); });
    // Ensures that the worker is blocked on an unanswered request when the stop arrives.
    server.WaitForRequests("/stall", 1);
    worker.request_stop();
    worker.join();
    EXPECT_EQ(result.error, HttpError::Aborted);
}

TEST_F(Http, ConnectionsPerHostAreLimited) {
    HttpClient::Configure({.maxConnectionsPerHost = 2});
    server.Route("/stall", [](const TestHttpRequest&) {
        return TestHttpReply{.misbehave = Misbehave::StallBeforeAnswer};
    });
    std::vector<Ref<HttpTransfer>> transfers;
    for (int i = 0; i < 5; ++i) transfers.push_back(HttpClient::Main().Send({.url = server.Url("/stall")}));
    ASSERT_TRUE(RunUntil([&] { return server.RequestCount("/stall") == 2; }));
    // Reaching 2 does not show that the count stays there, so twenty more frames give a third
    // request the chance to appear.
    for (int i = 0; i < 20; ++i) {
        HttpClient::Main().Wait(0.01);
        FrameLoop::Step();
    }
    EXPECT_EQ(server.RequestCount("/stall"), 2u);
    server.ReleaseStalls(); // each connection then closes unanswered, and the next may go
    ASSERT_TRUE(RunUntil([&] { return HttpClient::Main().ActiveCount() == 0; }));
    // The highest number over the whole run, which also covers the moments when waiting requests
    // take over freed connections.
    EXPECT_EQ(server.MaxConcurrentConnections(), 2);
    for (auto& t : transfers) EXPECT_EQ(t->Response().error, HttpError::Transport);
}

// The reader takes at most 4096 bytes a frame, so a body of 1048576 bytes needs at least 256
// frames. The client must hold the network back meanwhile instead of buffering ahead.
TEST_F(Http, APulledBodyWaitsForItsReader) {
    std::string body = Content(1 << 20);
    server.ServeFile("/big", body);
    Ref<HttpTransfer> t =
        HttpClient::Main().Send({.url = server.Url("/big"), .pullBody = true, .pullWindow = 32768});
    std::string got;
    std::size_t most = 0;
    char block[4096];
    auto end = std::chrono::steady_clock::now() + ::Testing::RealSeconds(20);
    // Being done is not enough to stop: the last bytes may have arrived and still be unread.
    while (!(t->IsDone() && t->Available() == 0) && std::chrono::steady_clock::now() < end) {
        if (t->Available() == 0) HttpClient::Main().Wait(0.01); // one block a frame, and no idle frames
        FrameLoop::Step();
        // Measured before the read, when the buffer is at its fullest. The bound is 32768 + 16384
        // = 49152 bytes.
        most = std::max(most, t->Available());
        // Read fills the block and returns the number of bytes; it runs before append copies, so
        // the block already holds the new data.
        got.append(block, t->Read(block));
    }
    EXPECT_EQ(got, body);
    EXPECT_LE(most, 32768u + 16384u); // the window and one block of the library
    EXPECT_EQ(t->Response().error, HttpError::None);
}

TEST_F(Http, CutBodiesAndLyingLengthsAreTransportErrors) {
    server.Route("/cut", [](const TestHttpRequest&) {
        return TestHttpReply{.body = Content(1000), .misbehave = Misbehave::CutBody, .bodyBytes = 100};
    });
    // Declares 50 bytes and sends 4, so the body ends before the promised length.
    server.Route("/short",
                 [](const TestHttpRequest&) { return TestHttpReply{.body = "tiny", .declaredLength = 50}; });
    for (const char* path : {"/cut", "/short"}) {
        HttpResponse r = HttpClient::Fetch({.url = server.Url(path)});
        EXPECT_EQ(r.error, HttpError::Transport) << path;
        // The status line had arrived before the body broke off, so it is kept beside the error.
        EXPECT_EQ(r.status, 200);
    }
    // The same cut answer passes the limit of 50 before it breaks off, so the size error is the
    // one reported.
    HttpResponse big = HttpClient::Fetch({.url = server.Url("/cut"), .maxBodySize = 50});
    EXPECT_EQ(big.error, HttpError::TooLarge);
    EXPECT_EQ(HttpClient::Fetch({.url = "http://127.0.0.1:1/"}).error, HttpError::CannotConnect);
}

TEST_F(Http, AFileSinkNeverMixesTwoAnswers) {
    ScratchFolder dir;
    std::string body = Content(5000);
    server.ServeFile("/ranged", body);
    server.ServeFile("/whole", body, {.honourRanges = false});

    // The first 1000 bytes are there: a ranged answer appends, an ignored range starts over.
    for (const char* path : {"/ranged", "/whole"}) {
        fs::path file = dir / "f.part";
        // The file holds 1010 bytes and the sink is told that 1000 are good, so the ten stale ones
        // must be gone in both cases.
        WriteFileAtomically(file, body.substr(0, 1000) + "stale tail");
        auto sink = std::make_shared<HttpFileSink>(file, 1000);
        HttpResponse r = HttpClient::Fetch({.url = server.Url(path), .rangeFrom = 1000, .sink = sink});
        EXPECT_TRUE(r.IsSuccess()) << path;
        EXPECT_EQ(ReadFile(file), body) << path;
        // Tells where the sink really began: at 1000 for the ranged answer, at 0 when the full
        // body came and replaced everything.
        EXPECT_EQ(sink->Offset(), std::string(path) == "/ranged" ? 1000 : 0);
    }
    // An error page is not written.
    WriteFileAtomically(dir / "keep", "kept");
    HttpClient::Fetch(
        {.url = server.Url("/nothing"), .sink = std::make_shared<HttpFileSink>(dir / "keep", 4)});
    EXPECT_EQ(ReadFile(dir / "keep"), "kept");
    // A sink that cannot write ends the transfer.
    HttpResponse r = HttpClient::Fetch(
        {.url = server.Url("/whole"), .sink = std::make_shared<HttpFileSink>(dir / "no" / "f")});
    EXPECT_EQ(r.error, HttpError::Sink);
}

TEST_F(Http, HttpsTrustsTheExtraAuthorityAndNothingElse) {
    ScratchFolder dir;
    TestAuthority authority(dir / "certs");
    // Both servers speak TLS; the second presents a certificate that the authority does not vouch
    // for.
    TestHttpServer good(authority.ServerCertificate(), authority.ServerKey());
    TestHttpServer rogue(authority.RogueCertificate(), authority.RogueKey());
    good.ServeFile("/v", "secure");
    rogue.ServeFile("/v", "evil");

    // Before the authority is configured, even the good server is refused.
    EXPECT_EQ(HttpClient::Fetch({.url = good.Url("/v")}).error, HttpError::Certificate);

    // The setting comes from app.json, relative to the app folder.
    AppManifest app = AppManifest::Parse(R"({"id": "t", "http": {"extraAuthority": "certs/authority.pem"}})");
    HttpClient::Configure(HttpSettings::FromManifest(app, dir.Path()));
    EXPECT_EQ(HttpClient::Fetch({.url = good.Url("/v")}).body, "secure");
    // The polled route has to use the new authority too, not just the blocking one.
    EXPECT_EQ(SendAndWait({.url = good.Url("/v")})->Response().body, "secure");
    EXPECT_EQ(HttpClient::Fetch({.url = rogue.Url("/v")}).error, HttpError::Certificate);
    // The refusal happens during the handshake, so no request was ever sent to the rogue server.
    EXPECT_EQ(rogue.RequestCount("/v"), 0u);

    // An unusable authority file is reported when it is configured, not at the first request; a
    // missing file and one without a certificate give the same error.
    EXPECT_THROW(HttpClient::Configure({.extraAuthority = dir / "missing.pem"}), IoError);
    WriteFileAtomically(dir / "junk.pem", "no certificate here");
    EXPECT_THROW(HttpClient::Configure({.extraAuthority = dir / "junk.pem"}), IoError);
}
