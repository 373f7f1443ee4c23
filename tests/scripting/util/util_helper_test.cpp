// UtilHelper in a packed game: HTTP requests against a loopback server with the root's sweep,
// downloads into files, frame timing, and the values and text helpers.
#include "resources/game_fixture.h"

#include "engine/io/http_client.h"
#include "scripting/util/util_helper.h"
#include "support/test_http_server.h"

#include <fstream>

using Engine::Testing::Misbehave;
using Engine::Testing::TestHttpReply;
using Engine::Testing::TestHttpRequest;
using Engine::Testing::TestHttpServer;
using Util::UtilHelper;

namespace {

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string, the same as an empty file.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class HelperTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Play();
        // Lua has to have started before a test body runs, so each test begins with a live
        // GameStart instance.
        EXPECT_TRUE(StepUntil([] { return GameStart::Instance() && GameStart::Instance()->LuaStarted(); }));
        server.ServeFile("/text", "hello");
        server.Route("/none", [](const TestHttpRequest&) { return TestHttpReply{.status = 204}; });
        server.Route("/head", [](const TestHttpRequest&) {
            return TestHttpReply{.headers = {{"X-Version", "7"}}, .body = "x"};
        });
        // The answer is withheld, so a request to this path stays pending until the client gives
        // up on it or TearDown releases it.
        server.Route("/stall", [](const TestHttpRequest&) {
            return TestHttpReply{.misbehave = Misbehave::StallBeforeAnswer};
        });
        // 9000 bytes are promised and the body is cut at 5000, which fails a transfer midway
        // instead of at its status.
        server.Route("/cut", [](const TestHttpRequest&) {
            return TestHttpReply{
                .body = std::string(9000, 'c'), .misbehave = Misbehave::CutBody, .bodyBytes = 5000};
        });
    }
    // The order matters: stalled answers are released before the server stops, and the pending
    // requests drain while the game can still step, so before the base TearDown.
    void TearDown() override {
        server.ReleaseStalls();
        server.Stop();
        StepUntil([] { return UtilHelper::PendingRequests() == 0; }, 60);
        GameTest::TearDown();
    }
    /// Frames until done; the HTTP client moves on between them.
    bool Until(const std::function<bool()>& done, int limit = 100) {
        // The condition is asked before each frame and once more after the loop, so a change in
        // the last frame still counts. It may be called again after it was true and so must have
        // no side effects. A condition that is always false turns this into "run limit frames".
        for (int i = 0; i < limit && !done(); ++i) {
            // Gives the loopback transfer a little real time per frame; without it the frames
            // could run out before an answer arrives.
            Engine::HttpClient::Main().Wait(0.01);
            Engine::FrameLoop::Step();
        }
        return done();
    }
    TestHttpServer server;
};

} // namespace

TEST_F(HelperTest, RequestsAnswerTheirCallbacksOnceByStatus) {
    EXPECT_EQ(UtilHelper::WebRequest(server.Url("/text"), 5).value_or("?"), "hello");
    EXPECT_FALSE(UtilHelper::WebRequest(server.Url("/none"), 5)) << "204 is no answer";
    EXPECT_FALSE(UtilHelper::WebRequest(server.Url("/missing"), 5));

    // An empty success or failStart means that its text is not compared. Failures are matched by
    // their beginning only.
    struct Case {
        const char* path;
        const char* success;
        const char* failStart;
    } cases[] = {{"/text", "hello", ""},
                 {"/none", "", "StatusCode = NoContent, StatusDescription = No Content"},
                 {"/missing", "", "WebException: The remote server returned an error: (404)"}};
    for (auto c : cases) {
        std::vector<std::string> ok, fail;
        UtilHelper::WebRequest_Async(
            server.Url(c.path), [&](std::string t) { ok.push_back(t); },
            [&](std::string t) { fail.push_back(t); }, 5);
        EXPECT_TRUE(ok.empty() && fail.empty()) << "never before the call returns";
        ASSERT_TRUE(Until([&] { return ok.size() + fail.size() > 0; })) << c.path;
        // Three further frames give a second callback the chance to show up; the wait above ends
        // at the first one.
        Until([] { return false; }, 3);
        EXPECT_EQ(ok.size() + fail.size(), 1u) << c.path;
        if (*c.success) EXPECT_EQ(ok.at(0), c.success);
        // rfind with position 0 can match only at the start, so a result of 0 means that the text
        // begins with failStart.
        if (*c.failStart) EXPECT_EQ(fail.at(0).rfind(c.failStart, 0), 0u) << fail.at(0);
    }

    // The optional keeps "answered without a value" apart from "not answered", which adds no
    // element at all.
    std::vector<std::optional<std::string>> heads;
    int headFails = 0;
    UtilHelper::WebHeadRequest(
        server.Url("/head"), "X-Version", [&](std::optional<std::string> v) { heads.push_back(v); },
        [&] { ++headFails; }, 5);
    UtilHelper::WebHeadRequest_Async(
        server.Url("/head"), "X-Missing", [&](std::optional<std::string> v) { heads.push_back(v); },
        [&] { ++headFails; }, 5);
    // The two answers are told apart by arrival alone: the first belongs to X-Version, the second
    // to X-Missing.
    ASSERT_TRUE(Until([&] { return heads.size() == 2; }));
    EXPECT_EQ(heads[0].value_or("?"), "7");
    EXPECT_FALSE(heads[1]) << "a header the response lacks is none";
    EXPECT_EQ(headFails, 0);
}

TEST_F(HelperTest, TheSweepAbortsARequestFiveSecondsOfGameTimeAfterItBegan) {
    std::vector<std::string> fail;
    // The request's own limit of 30 is far above the sweep's five seconds, so the sweep is what
    // ends it.
    UtilHelper::WebRequest_Async(
        server.Url("/stall"), nullptr, [&](std::string t) { fail.push_back(t); }, 30);
    const float began = Engine::Time::time();
    // The server must have seen the request, so that the sweep meets one that is really under way.
    // Frames spent here already count towards the five seconds.
    ASSERT_TRUE(Until([&] { return server.RequestCount("/stall") == 1; }));
    // At 0.1 s of game time a frame, 80 frames are 8 s: enough for the sweep, too few for the
    // limit of 30.
    ASSERT_TRUE(Until([&] { return !fail.empty(); }, 80));
    EXPECT_GT(Engine::Time::time() - began, 5.0f);
    EXPECT_LT(Engine::Time::time() - began, 5.5f);
    EXPECT_EQ(UtilHelper::PendingRequests(), 0u) << "swept entries leave the list";
}

TEST_F(HelperTest, ADownloadWritesExactlyTheBodyOrFailsOnce) {
    const std::string body(10000, 'b');
    server.ServeFile("/big", body);
    server.ServeFile("/empty", "");
    const fs::path folder = work / "data" / "dl" / "deep";
    // old is what the file holds before the download and expect what it holds afterwards. The old
    // 20000 bytes are longer than the new 10000, so a file overwritten without being shortened
    // would show a leftover tail. Both failing cases must leave "kept" untouched.
    struct Case {
        const char* path;
        std::string old;
        bool ok;
        std::string expect;
    } cases[] = {{"/big", std::string(20000, 'o'), true, body},
                 {"/empty", "old", true, ""},
                 {"/missing", "kept", false, "kept"},
                 {"/cut", "kept", false, "kept"}};
    for (auto& c : cases) {
        // Skipping the slash makes "/big" the file "fbig", so each case has a file of its own.
        const fs::path file = folder / ("f" + std::string(c.path + 1));
        if (!c.old.empty()) {
            fs::create_directories(folder);
            // The temporary stream closes at the end of the statement, so the old content is on
            // disk before the download starts.
            std::ofstream(file, std::ios::binary) << c.old;
        }
        std::vector<std::string> ok, fail;
        UtilHelper::DownloadRequest_Async(
            server.Url(c.path), file.string(), [&](std::string p) { ok.push_back(p); },
            [&](std::string t) { fail.push_back(t); }, 5);
        EXPECT_TRUE(fs::is_directory(folder)) << "the folder is made first";
        ASSERT_TRUE(Until([&] { return ok.size() + fail.size() > 0; })) << c.path;
        Until([] { return false; }, 3);
        EXPECT_EQ(ok.size(), c.ok ? 1u : 0u) << c.path;
        EXPECT_EQ(fail.size(), c.ok ? 0u : 1u) << c.path;
        if (c.ok) EXPECT_EQ(ok.at(0), file.string());
        EXPECT_EQ(ReadAll(file), c.expect) << c.path;
        // Holds for failures too: a transfer cut midway must not leave its partial file beside the
        // target.
        EXPECT_FALSE(fs::exists(file.string() + ".download"));
    }
}

TEST_F(HelperTest, FrameTimingNeverCallsBeforeTheCallReturns) {
    std::vector<std::string> order;
    UtilHelper::DelayInvoke([&] { order.push_back("delay0"); }, 0);
    UtilHelper::DelayInvoke([&] { order.push_back("delay0.25"); }, 0.25f);
    UtilHelper::InvokeNextFrame([&] { order.push_back("next"); });
    UtilHelper::InvokeEndOfFrame([&] { order.push_back("end"); });
    EXPECT_TRUE(order.empty());
    // The zero delay, the next-frame call and the end-of-frame call all fall into this one frame,
    // in that order.
    Engine::FrameLoop::Step();
    EXPECT_EQ(order, (std::vector<std::string>{"delay0", "next", "end"}));
    Engine::FrameLoop::Step();
    EXPECT_EQ(order.size(), 3u) << "0.2 s of 0.25";
    // The third step brings 0.3 s, the first frame time past 0.25.
    Engine::FrameLoop::Step();
    EXPECT_EQ(order.back(), "delay0.25");
    std::vector<float> values;
    bool done = false;
    // 0.2 s is about two frames, and five are allowed. Only the last value is fixed: it must land
    // on the target, however the steps before it fall.
    UtilHelper::TweenTo(0, 1, 0.2f, [&](float v) { values.push_back(v); }, [&] { done = true; });
    Until([&] { return done; }, 5);
    EXPECT_TRUE(done);
    ASSERT_FALSE(values.empty());
    EXPECT_FLOAT_EQ(values.back(), 1.f);
}

TEST(UtilHelperValues, NumbersColoursAndTexts) {
    // The unit is picked before rounding to two decimals: 99999999 is below 1亿, so it becomes
    // 9999.9999万 and rounds to 10000万. Trailing zeros go, as in 1.5万.
    struct Count {
        int n;
        const char* text;
    } counts[] = {{9999, "9999"},        {10000, "1万"},     {12345, "1.23万"},     {15000, "1.5万"},
                  {99999999, "10000万"}, {100000000, "1亿"}, {123456789, "1.23亿"}, {-5, "-5"}};
    for (auto c : counts) EXPECT_EQ(UtilHelper::SameNumberStr(c.n), c.text) << c.n;
    auto red = UtilHelper::GetStringColor("#FF000080");
    EXPECT_FLOAT_EQ(red.r, 1.f);
    EXPECT_NEAR(red.a, 128 / 255.f, 1e-4);
    // Text that is no colour gives zero in all four channels, alpha included, and does not throw.
    auto none = UtilHelper::GetStringColor("no colour");
    EXPECT_EQ(none.r + none.g + none.b + none.a, 0.f);
    EXPECT_EQ(UtilHelper::Unescape(std::nullopt), "");
    EXPECT_EQ(UtilHelper::Unescape(std::string("a\\.b")), "a.b");
    // A match anywhere is enough; the pattern need not cover the whole text.
    EXPECT_TRUE(UtilHelper::DoRegex("level 12", "\\d+"));
    EXPECT_EQ(UtilHelper::DaysInMonth(2024, 2), 29);
    // 1900 divides by 100 but not by 400, so it is no leap year, unlike 2024.
    EXPECT_EQ(UtilHelper::DaysInMonth(1900, 2), 28);
    EXPECT_THROW(UtilHelper::DaysInMonth(2024, 13), Engine::ArgumentError);
    // In bits, 110 and 011 share 010, which is 2; below, 100 and 001 join to 101, which is 5.
    EXPECT_EQ(UtilHelper::AndOperation(6, 3), 2);
    EXPECT_EQ(UtilHelper::OrOperation(4, 1), 5);
}
