/*
 * Checks the parts that the hub start is built from: the parameter check, the server's reply, the
 * build configurations, the version request and the polling of work orders. The parsing tests work
 * on plain values, while the others need the start-up object of HubStart. For the requests a build
 * configuration is put straight into that object, the request runs as a sequence over frames, and
 * its callback ends the wait. The loopback server records what it was asked, which shows the way
 * the request took.
 */
#include "hub_fixture.h"

#include "engine/base/json.h"
#include "hub/startup/hub_values.h"
#include "hub/startup/zw_build_config.h"
#include "hub/startup/zw_start_loading.h"
#include "hub/startup/zw_version.h"

namespace HubTest {
namespace {

using Yarlo::ApiV1;
using Yarlo::ZWVersion;
using Yarlo::ZWVersionConfig;

// A faulty case expects exactly one error line, so the check has to stop at the first fault
// instead of listing them all.
TEST(HubParameters, TheCheckReportsTheFirstFault) {
    LogCapture log;
    // Leaves out is_debug and account_id, which the cases vary. It also lacks ip_port, which may
    // be missing but is checked for its type when present. The empty access_token and
    // pay_verify_url are accepted.
    const std::string base =
        R"("game_channel": "c", "zwsdk_game_id": "1", "access_token": "", "is_zwsdk_login": false,
                                "game_id": "g", "pay_verify_url": "", "server_type": "test")";
    // An empty account_id passes only while is_debug is true. The array "[1]" is treated like an
    // object without entries: every parameter is missing, and is_debug is the one reported.
    const struct {
        std::string json;
        bool ok;
        const char* line;
    } cases[] = {
        {"{" + base + R"(, "is_debug": true, "account_id": ""})", true, nullptr},
        {"{" + base + R"(, "is_debug": false, "account_id": "a"})", true, nullptr},
        {"{" + base + R"(, "is_debug": false, "account_id": ""})", false,
         "【Yarlo】非debug模式下，参数account_id不应为空"},
        {"{" + base + R"(, "account_id": ""})", false, "【Yarlo】参数is_debug不应为空"},
        {"{" + base + R"(, "is_debug": "yes", "account_id": "a"})", false,
         "【Yarlo】参数is_debug类型错误：string"},
        {"{" + base + R"(, "is_debug": true, "account_id": 5})", false,
         "【Yarlo】参数account_id类型错误：integer"},
        {"{" + base + R"(, "is_debug": true, "account_id": "", "ip_port": 80})", false,
         "【Yarlo】参数ip_port类型错误：integer"},
        {"[1]", false, "【Yarlo】参数is_debug不应为空"},
    };
    for (const auto& c : cases) {
        // A capture of its own for each case, so that Errors() holds the lines of this case alone.
        LogCapture one;
        EXPECT_EQ(ZWStartup::CheckConfig(ZWStartup::initParamsList, Yarlo::ParseJsonObject(c.json)), c.ok)
            << c.json;
        if (c.line) EXPECT_EQ(one.Errors(), std::vector<std::string>{c.line}) << c.json;
    }
}

TEST(HubServerConfig, PlatformValuesWinAndTextsAreKeptAsTheServerWroteThem) {
    // The same reply in both orders: the value under hot_res.android wins over the plain one
    // wherever it stands, so "7" replaces 1. The hot_res object itself does not stay as an entry.
    for (const char* reply :
         {R"({"codeVersion": 1, "hot_res": {"android": {"codeVersion": "7", "bundleVer": null}}})",
          R"({"hot_res": {"android": {"codeVersion": "7", "bundleVer": null}}, "codeVersion": 1})"}) {
        ZWVersionConfig cfg;
        cfg.SetServerCfg(Yarlo::JsonToValue(Json::Parse(reply)));
        EXPECT_EQ(cfg.Get("codeVersion"), "7") << reply;
        EXPECT_EQ(cfg.Get("bundleVer"), "");
        EXPECT_FALSE(cfg.Has("hot_res"));
    }
    ZWVersionConfig cfg;
    cfg.SetServerCfg(Yarlo::JsonToValue(Json::Parse(
        R"({"trans_http": "", "is_open_ta": true, "n": 12, "loading_img": {"yarlo": "http://h/a.png/t1"}})")));
    EXPECT_FALSE(cfg.Has("trans_http"));
    // Values are kept as text: a boolean becomes "True" with a capital, a number its digits and an
    // object compact JSON. Code that compares them has to expect these forms.
    EXPECT_EQ(cfg.Get("is_open_ta"), "True");
    EXPECT_EQ(cfg.Get("n"), "12");
    EXPECT_EQ(cfg.Get("loading_img"), R"({"yarlo":"http://h/a.png/t1"})");
    cfg.InitNoHot();
    EXPECT_EQ(cfg.Get("isMaintain"), "0");
    EXPECT_EQ(cfg.Get("is_open_ta"), "True"); // a value that came stays
    EXPECT_EQ(cfg.Get("aaa_port"), "8081");
    // Counts the entries that came and the defaults together; a default whose key is already there
    // adds none. Adding a default to InitNoHot changes this number.
    EXPECT_EQ(cfg.serverCfg().size(), 18u);
}

TEST(HubBuildConfig, ServerListsAndOpenHot) {
    LogCapture log;
    // The entry "bad" is a number and not an object, so it is left out. The rest keep their order,
    // which the indexes below rely on.
    auto list = Yarlo::ZWBuildConfig::Parse(R"({"a": {"serverUrl": ["u1", "u2"], "openHot": 1}, "bad": 3,
                                        "b": {"serverUrl": "u", "openHot": "true"}, "c": {}})");
    ASSERT_EQ(list.size(), 3u); // "bad" is skipped
    Yarlo::ZWBuildConfig a(list[0].second), b(list[1].second), c(list[2].second);
    EXPECT_EQ(a.GetServerUrl(), (std::vector<std::string>{"u1", "u2"}));
    // The number 1 switches openHot on, but the text "true" further down does not.
    EXPECT_TRUE(a.IsOpenHot());
    a.SetServerUrl({"x"});
    // An empty list takes the override back: the configured u1 and u2 apply again, not a list
    // without entries.
    a.SetServerUrl({});
    EXPECT_EQ(a.GetServerUrl(), (std::vector<std::string>{"u1", "u2"}));
    // A plain text is not read as a list of one; serverUrl has to be an array.
    EXPECT_TRUE(b.GetServerUrl().empty());
    EXPECT_FALSE(b.IsOpenHot());
    EXPECT_TRUE(c.GetServerUrl().empty());
    EXPECT_NE(log.All().find("【Yarlo】配置文件中没有找到此配置：serverUrl"), std::string::npos);
}

// The version request against loopback servers, without dialogs.
class HubVersion : public HubStart {
protected:
    struct Result {
        bool done = false;
        std::string error;
        Ref<ZWVersionConfig> cfg;
    };
    Result Request(bool needDelay = false) {
        // Shared with the callback, which may still come after a wait that was given up; it then
        // writes into a live object and not into a stack frame that is gone.
        auto result = std::make_shared<Result>();
        startup->StartSequence(startup->zwVersion->RequestVersionInfo(
            [result](Value err, Ref<ZWVersionConfig> cfg) {
                result->done = true;
                result->error = Yarlo::ValueText(err);
                result->cfg = cfg;
            },
            needDelay, false));
        // An EXPECT, since gtest's ASSERT needs a function that returns void. After a time-out the
        // result still has done false and no cfg, so a caller that needs cfg must check it.
        EXPECT_TRUE(FramesUntil([&] { return result->done; }));
        return *result;
    }
    // Bypasses the packed file and Init. It also sets the configuration name, because "editor"
    // would be answered without a request. Each call replaces the previous configuration, so one
    // test can go through several lists.
    void Use(std::vector<std::string> urls) {
        Json cfg = Json::Object();
        Json list = Json::Array();
        for (auto& u : urls) list.Push(u);
        cfg.Set("serverType", "test");
        cfg.Set("serverUrl", list);
        cfg.Set("version", "1.2");
        cfg.Set("server_platform", "android");
        cfg.Set("openHot", "1");
        startup->configName = "test";
        startup->buildConfig = MakeRef<Yarlo::ZWBuildConfig>(Yarlo::JsonToValue(cfg));
    }
    TestHttpServer server;
};

// The server counts requests over the whole test, so the numbers in the later parts include the
// earlier ones.
TEST_F(HubVersion, RotatesFollowsRedirectsAndGivesUp) {
    server.Route("/down", [](const TestHttpRequest&) { return TestHttpReply{.status = 500}; });
    server.Route("/moved", [&](const TestHttpRequest&) {
        return TestHttpReply{.body =
                                 R"({"trans_http": ")" + server.Url("/a") + "," + server.Url("/b") + R"("})"};
    });
    server.Route("/a", [](const TestHttpRequest&) { return TestHttpReply{.body = "{}"}; });
    server.Route("/b", [](const TestHttpRequest&) {
        return TestHttpReply{
            .body =
                R"({"codeVersion": "2", "ta_appid": "secret", "hot_res": {"android": {"codeVersion": "3"}}})"};
    });
    Use({server.Url("/down"), server.Url("/moved")});
    Result r = Request();
    ASSERT_TRUE(r.cfg) << r.error;
    // The way there: /down fails, /moved names two new targets joined by a comma, /a answers with
    // an empty object and is passed over, and /b has the version. Its value for android, 3, wins
    // over the plain 2.
    EXPECT_EQ(r.cfg->Get("codeVersion"), "3");
    EXPECT_EQ(r.cfg->bundleType, Yarlo::ZWBundleType::Split);
    std::vector<std::string> order;
    for (const auto& q : server.Requests()) order.push_back(q.path);
    EXPECT_EQ(order, (std::vector<std::string>{"/down", "/moved", "/a", "/b"}));
    const Json body = Json::Parse(server.Requests()[0].body);
    EXPECT_EQ(body.Dump(), R"({"version":"1.2","server_platform":"android","gameId":""})");
    // The failures met on the way must not stay in the counter once a request has succeeded.
    EXPECT_EQ(startup->zwVersion->countTry, 0);
    // The ta_appid value of the reply must not turn up in the log.
    EXPECT_EQ(log.All().find("secret"), std::string::npos);

    // Every address failing: twice round the list, then the give-up text.
    Use({server.Url("/down")});
    r = Request(true);
    EXPECT_FALSE(r.cfg);
    EXPECT_EQ(r.error, "版本信息请求失败!");
    // One request from the first part and two rounds of a list of one: 1 + 2 = 3.
    EXPECT_EQ(server.RequestCount("/down"), 3u);

    // Servers that redirect to each other give up after five redirects.
    const std::string loop = R"({"trans_http": ")" + server.Url("/loop") + R"("})";
    server.Route("/loop", [loop](const TestHttpRequest&) { return TestHttpReply{.body = loop}; });
    Use({server.Url("/loop")});
    r = Request();
    EXPECT_FALSE(r.cfg);
    // The first request and the five redirects that are followed: 1 + 5 = 6.
    EXPECT_EQ(server.RequestCount("/loop"), 6u);

    // No address at all, and the editor configuration, make no request.
    const auto before = server.Requests().size();
    Use({});
    EXPECT_FALSE(Request().cfg);
    // Has to come after Use, which sets the name to "test".
    startup->configName = "editor";
    r = Request();
    ASSERT_TRUE(r.cfg);
    EXPECT_EQ(r.cfg->Get("codeVersion"), "0");
    EXPECT_EQ(server.Requests().size(), before);
}

TEST_F(HubVersion, WorkOrdersPollAndReport) {
    int answers = 0;
    std::string data = "TRUE";
    const std::string config =
        R"({"query_work_order_status": ")" + server.Url("/orders") + R"(", "query_work_order_time": "1"})";
    server.Route("/config", [config](const TestHttpRequest&) { return TestHttpReply{.body = config}; });
    // Only the second answer is a failure. The lambda reads data by reference at each good answer,
    // so the test can change what the server says next.
    server.Route("/orders", [&](const TestHttpRequest&) {
        ++answers;
        return TestHttpReply{.body = answers == 2 ? R"({"code": -1, "msg": "busy"})"
                                                  : R"({"code": 0, "data": ")" + data + R"("})"};
    });
    Use({server.Url("/config")});
    ASSERT_TRUE(Yarlo::ZWStartup::inst);
    std::vector<int> got;
    startup->AddWorkOrderEvent([&](std::int32_t v) { got.push_back(v); }, Value(3)); // 3 is too short: 1 s
    startup->AddWorkOrderEvent([&](std::int32_t v) { got.push_back(100 + v); }, Value(3)); // only replaces
    ASSERT_TRUE(FramesUntil([&] { return got.size() == 1; }));
    // The listener added last is the one called: 100 + 1, where the first would have given 1. The
    // upper-case "TRUE" counts as 1.
    EXPECT_EQ(got[0], 101);
    // The second answer is the failure and does not use data, so the next value comes from the
    // third answer: 100 + 0.
    data = "false";
    ASSERT_TRUE(FramesUntil([&] { return got.size() == 2; })); // the -1 answer reports nothing
    EXPECT_EQ(got[1], 100);
    // One version request supplies the polling target; the polls after it do not ask for the
    // configuration again.
    EXPECT_EQ(server.RequestCount("/config"), 1u);
    EXPECT_EQ(server.Requests().back().body, R"({"account":""})");
    EXPECT_NE(log.All().find("【Yarlo】查询工单失败:busy"), std::string::npos);
}

TEST_F(HubStart, EntryRefusalsBeforeInit) {
    ApiV1::Load(EntryJson());
    ApiV1::ListenWorkOrder([](std::int32_t) {});
    ApiV1::Init("not json");
    EXPECT_FALSE(ApiV1::IsInited());
    const auto errors = log.Errors();
    // At least three, because the failed Init may log more than its closing line. That line is
    // therefore read with back() and not by index.
    ASSERT_GE(errors.size(), 3u);
    EXPECT_EQ(errors[0], "【Yarlo】加载Yarlo失败， 请确认 Yarlo.ApiV1.Init 是否被成功调用！");
    EXPECT_EQ(errors[1], "【Yarlo】工单监听失败， 请确认 Yarlo.ApiV1.Init 是否被成功调用！");
    EXPECT_EQ(errors.back(), "【Yarlo】Yarlo初始化参数有误，请检查参数！");
    // InitJson asks for the server type "test", which is missing here. Init passes all the same,
    // and the lack is reported only when the work orders need the configuration.
    Configs(R"({"other": {"serverType": "live"}})");
    ApiV1::Init(InitJson());
    EXPECT_TRUE(ApiV1::IsInited()); // no matching configuration is no error here
    ApiV1::ListenWorkOrder([](std::int32_t) {});
    EXPECT_EQ(log.Errors().back(), "【Yarlo】未获取到配置表");
}

} // namespace
} // namespace HubTest

namespace HubTest {
namespace {
// Goes up one layer at a time: the cipher alone, the packaged text against the file, then the
// whole load. The first check that fails shows where the text was lost.
TEST_F(HubStart, BuildConfigsComeFromThePackedResource) {
    Configs(R"({"editor": {"serverType": "test"}, "b": {"serverType": "x"}})");
    const std::string plain = R"({"editor": {"serverType": "test"}, "b": {"serverType": "x"}})";
    // A decryption that yields nothing becomes "none", which differs from the plain text, so it
    // fails as a comparison.
    EXPECT_EQ(::ZWUtilEncrypt::ZWDecrypt(::ZWUtilEncrypt::ZWEncrypt(plain)).value_or("none"), plain);
    // The resource is asked for without its extension and comes out still encrypted; decrypting is
    // left to ZWBuildConfig::Load.
    EXPECT_EQ(PackagedResources::LoadText("zw_build_config")->text(),
              ReadFile(dir / "res" / "zw_build_config.txt"));
    const auto list = Yarlo::ZWBuildConfig::Load();
    ASSERT_EQ(list.size(), 2u) << log.All() << ReadFile(dir / "res" / "zw_build_config.txt");
    EXPECT_EQ(list[0].first, "editor");
}
} // namespace
} // namespace HubTest
