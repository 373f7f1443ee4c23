// The hub's HTTP client and tracker against loopback servers: slow, failing and well-behaved.
#include "engine/base/log.h"
#include "engine/base/text.h"
#include "engine/io/http_client.h"
#include "engine/js/environment.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/folders.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "hub/download/zw_downloader.h"
#include "hub/sdk/zw_http_client.h"
#include "hub/sdk/zw_tasdk.h"
#include "hub/startup/zw_build_config.h"
#include "hub/startup/zw_startup.h"
#include "hub/util/zw_util_encrypt.h"
#include "hub/util/zw_util_file.h"
#include "support/test_http_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using Engine::Testing::Misbehave;
using Engine::Testing::TestHttpReply;
using Engine::Testing::TestHttpRequest;

class HubHttp : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        Engine::Time::Reset();
        Engine::Time::UseSteppedClock(0.25f);
        Engine::SceneManager::CreateScene("Test");
    }
    void TearDown() override {
        server.ReleaseStalls();
        server.Stop();
        Engine::FrameLoop::Shutdown();
        Engine::Log::SetTerminal(true);
    }
    void Frame() {
        Engine::FrameLoop::Step();
        Engine::HttpClient::Main().Wait(0.002);
    }
    bool FramesUntil(const std::function<bool()>& done, int limit = 20000) {
        for (int i = 0; i < limit && !done(); ++i) Frame();
        return done();
    }

    Engine::Testing::TestHttpServer server;
};

TEST_F(HubHttp, TextRequestsMeetSlowAndFailingServers) {
    server.Route("/slow", [](const TestHttpRequest&) {
        return TestHttpReply{.misbehave = Misbehave::StallBeforeAnswer};
    });
    server.Route("/echo", [](const TestHttpRequest& r) {
        return TestHttpReply{.body = r.method + " " + r.Header("Content-Type").value_or("-") + " " + r.body};
    });
    server.Route("/empty", [](const TestHttpRequest&) { return TestHttpReply{}; });

    struct Result {
        bool done = false;
        std::optional<std::string> err, text;
    };
    auto collect = [](Result& r) {
        return ZWHttpClient::OnFinishedDownloadText(
            [&r](std::optional<std::string> e, std::optional<std::string> t) { r = {true, e, t}; });
    };
    Result slow, missing, post, get, form, empty;
    auto client = ZWHttpClient::inst();
    client->wwwGet(server.Url("/slow"), std::nullopt, collect(slow), false);
    client->wwwGet(server.Url("/none"), std::nullopt, collect(missing), false);
    client->wwwPostJson(server.Url("/echo"), std::string(R"({"a":1})"), collect(post));
    client->wwwPostJson(server.Url("/echo"), std::string(), collect(get));
    client->wwwPostForm(server.Url("/echo"), Engine::Value::Map{{"k", "v w"}, {"n", 3}}, collect(form));
    client->wwwPostForm(server.Url("/empty"), Engine::Value::EmptyMap(), collect(empty));
    ASSERT_TRUE(FramesUntil(
        [&] { return slow.done && missing.done && post.done && get.done && form.done && empty.done; }));

    EXPECT_EQ(slow.err, "HTTP TIMEOUT");
    EXPECT_EQ(slow.text, std::nullopt);
    EXPECT_EQ(missing.err->rfind("HTTP ERROR: 404", 0), 0u);
    EXPECT_EQ(post.text, R"(POST application/json {"a":1})");
    EXPECT_EQ(get.text, "GET - ");
    EXPECT_EQ(form.text, "POST application/x-www-form-urlencoded k=v+w&n=3");
    EXPECT_EQ(empty.err, "NETWORK_ERROR");
    EXPECT_EQ(ZWHttpClient::MaskSecrets(R"({"a":1,"ta_appid" : "e85c3a17","b":"ta_appid"})"),
              R"({"a":1,"ta_appid" : "***","b":"ta_appid"})");
}

namespace {
struct NoFiles final : Engine::Js::Loader {
    bool FileExists(const std::string&) override { return false; }
    std::string ReadFile(const std::string& specifier, std::string&) override { return specifier; }
};
} // namespace

TEST_F(HubHttp, ScriptsMeetSlowFailingAndBadlyCertifiedServers) {
    const auto folder = std::filesystem::temp_directory_path() / "kalvet_hub_http_certs";
    Engine::Testing::TestAuthority authority(folder);
    Engine::Testing::TestHttpServer rogue(authority.RogueCertificate(), authority.RogueKey());
    rogue.Route("/secret", [](const TestHttpRequest&) { return TestHttpReply{.body = "never read"}; });
    server.Route("/slow", [](const TestHttpRequest&) {
        return TestHttpReply{.misbehave = Misbehave::StallBeforeAnswer};
    });
    server.Route("/empty", [](const TestHttpRequest&) { return TestHttpReply{}; });

    Engine::Js::Environment js(Engine::MakeRef<NoFiles>());
    js.Global().Set("slowUrl", server.Url("/slow"));
    js.Global().Set("missingUrl", server.Url("/none"));
    js.Global().Set("emptyUrl", server.Url("/empty"));
    js.Global().Set("rogueUrl", rogue.Url("/secret"));
    js.Eval(R"(
        globalThis.answers = {};
        const C = Native.ZWHttpClient.inst;
        const keep = (key) => (err, text) => { answers[key] = String(err) + "|" + String(text); };
        C.wwwGet(slowUrl, null, keep("slow"), false);
        C.wwwGet(missingUrl, null, keep("missing"), false);
        C.wwwGet(rogueUrl, null, keep("rogue"), false);
        C.wwwPostForm(emptyUrl, {}, keep("empty"));
    )",
            "requests.js");
    auto answer = [&](const char* key) {
        return js.Eval<std::string>(std::string("answers.") + key + " || ''");
    };
    ASSERT_TRUE(FramesUntil([&] {
        return !answer("slow").empty() && !answer("missing").empty() && !answer("rogue").empty() &&
               !answer("empty").empty();
    }));
    EXPECT_EQ(answer("slow"), "HTTP TIMEOUT|null");
    EXPECT_EQ(answer("missing").rfind("HTTP ERROR: 404", 0), 0u) << answer("missing");
    EXPECT_EQ(answer("rogue").rfind("HTTP ERROR: ", 0), 0u) << answer("rogue");
    EXPECT_EQ(answer("rogue").find("never read"), std::string::npos);
    EXPECT_EQ(answer("empty"), "NETWORK_ERROR|null");
    js.Dispose();
    rogue.Stop();
    std::filesystem::remove_all(folder);
}

// The downloads' certificate handler checks in full, whatever its name says.
TEST_F(HubHttp, TheCertificateHandlerSkipsNothing) {
    const auto folder = std::filesystem::temp_directory_path() / "kalvet_hub_cert_check";
    Engine::Testing::TestAuthority authority(folder);
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return Engine::Bytes(std::istreambuf_iterator<char>(in), {});
    };
    const Engine::Bytes server = read(authority.ServerCertificate()),
                        rogue = read(authority.RogueCertificate());
    const auto before = Engine::HttpClient::Settings();
    // Not yet trusted: the test authority is nobody's.
    EXPECT_FALSE(ZWWebReqSkipCert("127.0.0.1").ValidateCertificate(server));
    auto trusting = before;
    trusting.extraAuthority = authority.AuthorityPem();
    Engine::HttpClient::Configure(trusting);
    struct Case {
        const char* host;
        const Engine::Bytes* certificate;
        bool passes;
    };
    const Engine::Bytes garbage{1, 2, 3, 4};
    const Case cases[] = {
        {"127.0.0.1", &server, true}, {"localhost", &server, true},   {"example.com", &server, false},
        {"127.0.0.1", &rogue, false}, {"127.0.0.1", &garbage, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(ZWWebReqSkipCert(c.host).ValidateCertificate(*c.certificate), c.passes);
    }
    Engine::HttpClient::Configure(before);
    std::filesystem::remove_all(folder);
}

TEST_F(HubHttp, DownloaderTimesOutOnlyWithoutProgress) {
    std::string body(200000, 'x');
    server.Route("/stall", [&](const TestHttpRequest&) {
        return TestHttpReply{.body = body, .misbehave = Misbehave::StallInBody, .bodyBytes = 1000};
    });
    server.ServeFile("/whole", body);
    std::optional<std::string> stallError, wholeError = "unset";
    std::size_t wholeSize = 0;
    auto downloader = ZWDownloader::inst();
    downloader->WWWDownloadFile(
        server.Url("/stall"), 2, std::nullopt, false,
        [&](std::optional<Engine::Bytes> data, std::string error) { stallError = error; }, nullptr);
    std::string path = (std::filesystem::temp_directory_path() / "kalvet_hub_dl" / "whole.bin").string();
    // The whole file only has to arrive. Its limit is long: a frame of the stepped clock is a
    // quarter second, and on a slow or loaded machine a few frames can pass before a byte arrives.
    downloader->WWWDownloadText(
        server.Url("/whole"), 30, path, true,
        [&](std::optional<std::string> text, std::string error) {
            wholeError = error;
            wholeSize = text ? text->size() : 0;
        },
        nullptr);
    ASSERT_TRUE(FramesUntil([&] { return stallError && wholeError != "unset"; }));
    EXPECT_EQ(stallError, "HOT_DOWNLOAD_TIMEOUT");
    EXPECT_EQ(wholeError, "");
    EXPECT_EQ(wholeSize, body.size());                        // handed back plain
    EXPECT_NE(std::filesystem::file_size(path), body.size()); // saved enciphered
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / "kalvet_hub_dl");
}

TEST_F(HubHttp, TrackerSendsRecordsInOrderAndNeverFeedsItself) {
    std::vector<std::string> bodies;
    std::mutex lock;
    server.Route("/sync_data", [&](const TestHttpRequest& r) {
        std::lock_guard hold(lock);
        bodies.push_back(r.body);
        return TestHttpReply{.status = bodies.size() == 2 ? 500 : 200};
    });
    Engine::AppManifest::SetCurrent(Engine::AppManifest::Parse(
        R"({"id": "hub.ta", "hub": {"ta": {"collector": ")" + server.Url("/") + R"("}}})"));
    auto ta = ZWTASDK::Instance();
    ta->EventString("init", std::string("before init")); // dropped: closed
    ta->Init(true);
    ta->EventString("init", std::string("one"));
    ta->EventString("init", std::string("two"));
    Engine::Log::Error("an error line");
    Engine::Log::Warning("a warning line");
    ta->EventString("init", std::nullopt); // dropped, logged
    ASSERT_TRUE(FramesUntil([&] { return ta->Pending() == 0; }));
    for (int i = 0; i < 10; ++i) Frame();
    std::lock_guard hold(lock);
    ASSERT_EQ(bodies.size(), 3u); // the failed second upload wrote a line that did not come back
    EXPECT_NE(bodies[0].find("appid=e85c3a17f09b4d62a7c1e4f08b3d5926&client=0&data="), std::string::npos);
    EXPECT_NE(bodies[0].find("one"), std::string::npos);
    EXPECT_NE(bodies[0].find("yarlo+befor+Login"), std::string::npos);
    EXPECT_NE(bodies[1].find("two"), std::string::npos);
    EXPECT_NE(bodies[2].find("unity_error"), std::string::npos);
    EXPECT_NE(bodies[2].find("an+error+line"), std::string::npos);
    ta->Logout();
    Engine::AppManifest::SetCurrent(Engine::AppManifest());
}

} // namespace

namespace {

// The overseas server type sends to the overseas collector, under the overseas app id.
TEST_F(HubHttp, OverseasTrackerUsesItsOwnCollector) {
    std::vector<std::string> overseas;
    std::mutex lock;
    server.Route("/tw/sync_data", [&](const TestHttpRequest& r) {
        std::lock_guard hold(lock);
        overseas.push_back(r.body);
        return TestHttpReply{};
    });
    server.Route("/cn/sync_data", [&](const TestHttpRequest&) {
        ADD_FAILURE() << "the mainland collector was used";
        return TestHttpReply{};
    });
    Engine::AppManifest::SetCurrent(
        Engine::AppManifest::Parse(R"({"id": "hub.ta", "hub": {"ta": {"collector": ")" + server.Url("/cn") +
                                   R"(", "overseasCollector": ")" + server.Url("/tw/") + R"("}}})"));
    Yarlo::ZWStartup::DoInstance();
    Engine::Value init = Engine::Value::EmptyMap();
    for (const char* key :
         {"game_channel", "account_id", "zwsdk_game_id", "access_token", "game_id", "pay_verify_url"})
        init.Set(key, "");
    init.Set("is_debug", true);
    init.Set("is_zwsdk_login", false);
    init.Set("server_type", "tw");
    Yarlo::ZWStartup::inst->InitParams(init);
    auto ta = ZWTASDK::Instance();
    ta->Init(true);
    EXPECT_EQ(ZWTASDK::RequestUrl(), server.Url("/tw/sync_data"));
    ta->EventString("init", std::string("overseas"));
    ASSERT_TRUE(FramesUntil([&] { return ta->Pending() == 0; }));
    {
        std::lock_guard hold(lock);
        ASSERT_EQ(overseas.size(), 1u);
        EXPECT_NE(overseas[0].find("appid=7d41b09e2c5f48a3b6e1d07c95f2a3e8&"), std::string::npos);
        EXPECT_NE(overseas[0].find("overseas"), std::string::npos);
    }
    // A recorded reply carries its label once ("收到http响应消息，err：", then the text).
    server.Route("/hello", [](const TestHttpRequest&) { return TestHttpReply{.body = "hi"}; });
    bool answered = false;
    ZWHttpClient::inst()->wwwGet(
        server.Url("/hello"), std::nullopt,
        [&](std::optional<std::string>, std::optional<std::string>) { answered = true; }, true);
    ASSERT_TRUE(FramesUntil([&] { return answered && ta->Pending() == 0; }));
    std::lock_guard hold(lock);
    ASSERT_GE(overseas.size(), 2u);
    EXPECT_NE(overseas.back().find(Engine::FormEncode(
                  R"(\u6536\u5230http\u54cd\u5e94\u6d88\u606f\uff0cerr\uff1a\uff0ctext\uff1ahi)")),
              std::string::npos)
        << overseas.back();
    ta->Logout();
    Engine::AppManifest::SetCurrent(Engine::AppManifest());
}

// The browser's read of the build configurations: from the streaming assets, deciphered, and
// logged by its label only.
TEST_F(HubHttp, BrowserConfigurationsComeFromTheStreamingAssets) {
    const auto dir = std::filesystem::temp_directory_path() / "kalvet_hub_streaming_configs";
    std::filesystem::remove_all(dir);
    Engine::Folders::Setup(dir / "app", "hub.streaming", dir / "data");
    std::filesystem::create_directories(Engine::Folders::Streaming());
    const std::string secret = "https://version.example.com";
    std::ofstream(Engine::Folders::Streaming() / "zw_build_config.txt", std::ios::binary)
        << *ZWUtilEncrypt::ZWEncrypt(
               std::optional<std::string>(R"({"test": {"serverType": "test", "serverUrl": [")" + secret +
                                          R"("]}, "cn": {"serverType": "cn"}})"));
    Engine::SceneObject::Create("ZWGameObject");
    std::vector<std::string> lines;
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> listen =
        [&](const std::string& text, const std::string&, Engine::LogLevel) { lines.push_back(text); };
    Engine::Log::Notice().Add(listen);
    std::optional<Engine::Value> got;
    Yarlo::ZWBuildConfig::LoadAll([&](Engine::Value all) { got = std::move(all); });
    ASSERT_TRUE(FramesUntil([&] { return got.has_value(); }));
    Engine::Log::Notice().Remove(listen);
    ASSERT_EQ(got->GetKind(), Engine::Value::Kind::Map);
    ASSERT_EQ(got->AsMap().size(), 2u);
    EXPECT_EQ(got->AsMap()[0].first, Engine::Value("test"));
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "zw_build_config:") != lines.end());
    for (const auto& line : lines) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    std::filesystem::remove_all(dir);
}

TEST_F(HubHttp, AsyncReadTriesAgainUntilItGetsTheText) {
    std::atomic<int> asked{0};
    server.Route("/config", [&](const TestHttpRequest&) {
        return ++asked < 3 ? TestHttpReply{.status = 503} : TestHttpReply{.body = "config text"};
    });
    Engine::SceneObject::Create("ZWGameObject");
    std::optional<std::string> text;
    ZWUtilFile::WWWReadAsyn(server.Url("/config"), true, [&](std::string t) { text = t; });
    ASSERT_TRUE(FramesUntil([&] { return text.has_value(); }));
    EXPECT_EQ(text, "config text");
    EXPECT_EQ(asked.load(), 3);
}

} // namespace
