// The sensitive-word check against a loopback word service: each reply gives one verdict.
#include "engine/base/log.h"
#include "engine/io/http_client.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "support/test_http_server.h"
#include "text/sensitive/mask_words_helper.h"

#include <gtest/gtest.h>

using Engine::Testing::TestHttpReply;
using Engine::Testing::TestHttpRequest;
using Engine::Testing::TestHttpServer;
using Util::MaskWordsHelper;

// Sends seven texts through MaskWordsHelper::FilterInvalidString, each to its own route on a
// loopback server, and checks the verdict and result that reach onCallBack. The requests are
// started together, then the HTTP client and the frame loop are turned until the answers are in.
// Answers are matched to cases by text, so their order doesn't matter.
TEST(MaskWords, EveryReplyGivesOneVerdict) {
    Engine::Log::SetTerminal(false);
    Engine::Time::UseSteppedClock(0.1f);
    Engine::SceneManager::CreateScene("Test");
    TestHttpServer server;
    // A text passes when errno is 0, as number or string, and the output equals it: "abd" answered
    // with "abc" fails with "abc". Errno 1 hands back the text itself; an unreadable or failed
    // reply gives an empty result.
    struct Case {
        const char* text;
        int status;
        const char* reply;
        bool passed;
        const char* result;
    } cases[] = {
        {"abc", 200, R"({"errno": 0, "data": {"output": "abc"}})", true, "abc"},
        {"abd", 200, R"({"errno": 0, "data": {"output": "abc"}})", false, "abc"},
        {"txt", 200, R"({"errno": "0", "data": {"output": "txt"}})", true, "txt"},
        {"no", 200, R"({"errno": 1, "data": {}})", false, "no"},
        {"junk", 200, "<html>", false, ""},
        {"lacks", 200, R"({"errno": 0})", false, ""},
        {"down", 500, "", false, ""},
    };
    std::vector<std::tuple<std::string, bool, std::string>> got;
    MaskWordsHelper::onCallBack = [&](std::string text, bool passed, std::string result) {
        got.emplace_back(text, passed, result);
    };
    for (const auto& c : cases) {
        server.Route(std::string("/check/") + c.text, [c](const TestHttpRequest&) {
            return TestHttpReply{.status = c.status, .body = c.reply};
        });
        MaskWordsHelper::FilterInvalidString(server.Url(std::string("/check/") + c.text), c.text);
    }
    auto& http = Engine::HttpClient::Main();
    // The limit of 2000 turns makes a lost callback fail the size check below instead of hanging
    // the test.
    for (int i = 0; i < 2000 && got.size() < std::size(cases); ++i) {
        http.Wait(0.01);
        Engine::FrameLoop::Step();
    }
    ASSERT_EQ(got.size(), std::size(cases));
    for (const auto& c : cases) {
        auto it =
            std::find_if(got.begin(), got.end(), [&](const auto& g) { return std::get<0>(g) == c.text; });
        ASSERT_NE(it, got.end()) << c.text;
        EXPECT_EQ(std::get<1>(*it), c.passed) << c.text;
        EXPECT_EQ(std::get<2>(*it), c.result) << c.text;
    }
    // Despite the name, the result is 32 hex digits and not percent-encoding; the second argument
    // selects capitals.
    EXPECT_EQ(MaskWordsHelper::UrlEncode("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MaskWordsHelper::UrlEncode("abc", true), "900150983CD24FB0D6963F7D28E17F72");
    // The callback is static and its lambda refers to the local vector, so it is cleared before
    // that vector goes.
    MaskWordsHelper::onCallBack = nullptr;
    server.Stop();
    Engine::FrameLoop::Shutdown();
}
