#include "hub/startup/zw_version.h"

#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/platform/app_manifest.h"
#include "hub/startup/hub_http.h"
#include "hub/startup/hub_track.h"
#include "hub/startup/hub_values.h"
#include "hub/startup/zw_build_config.h"
#include "hub/startup/zw_startup.h"
#include "text/localization/zw_language_builtin.h"
#include "ui/widgets/zw_alert.h"

#include <memory>

namespace Yarlo {

namespace {

std::string Setting(const char* key, const char* fallback) {
    if (!Engine::AppManifest::HasCurrent()) return fallback;
    return Engine::AppManifest::Current().GetString(key, fallback);
}

std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(at, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

} // namespace

std::string ZWVersionConfig::Get(const std::string& key) const {
    auto it = _serverCfg.find(key);
    return it == _serverCfg.end() ? std::string() : it->second;
}

void ZWVersionConfig::SetServerCfg(Engine::Value resDic) {
    if (resDic.GetKind() != Engine::Value::Kind::Map) return;
    for (const auto& [k, value] : resDic.AsMap()) {
        const std::string key = ValueText(k);
        if (key == "trans_http") continue;
        if (key == "hot_res") {
            const Engine::Value* android =
                value.GetKind() == Engine::Value::Kind::Map ? value.Find("android") : nullptr;
            if (!android || android->GetKind() != Engine::Value::Kind::Map) continue;
            // The platform's own values win over the reply's top level, whichever comes first.
            for (const auto& [pk, pv] : android->AsMap())
                _serverCfg.insert_or_assign(ValueText(pk), ValueText(pv));
            continue;
        }
        if (key == "loading_img" || key == "loading_components") {
            _serverCfg.emplace(key, ValueToJson(value).Dump());
            continue;
        }
        _serverCfg.emplace(key, ValueText(value));
    }
}

void ZWVersionConfig::InitNoHot() {
    const std::pair<const char*, std::string> values[] = {
        {"isMaintain", "0"},
        {"maintainMsg", ""},
        {"codeVersion", "0"},
        {"codeUrls", ""},
        {"codeMD5", ""},
        {"bundleUrl", ""},
        {"bundleVer", "0"},
        {"aaa_ip", "127.0.0.1"},
        {"aaa_port", "8081"},
        {"notify_url", ""},
        {"open_gd", "1"},
        {"open_log", "1"},
        {"ta_appid", Setting("hub.ta.appIdOther", "e85c3a17f09b4d62a7c1e4f08b3d5926")},
        {"ta_syncdata_url", Setting("hub.ta.syncDataUrl", "")},
        {"is_open_ta", "0"},
        {"allow_play_video", "1"},
    };
    for (const auto& [key, value] : values) _serverCfg.emplace(key, value);
}

// One attempt's reply, filled by the HTTP client's callback.
struct ZWVersion::Attempt : Engine::Object {
    bool done = false;
    std::optional<std::string> error, reply;
};

Engine::Sequence ZWVersion::RequestVersionInfo(Completed callback, bool needDelay, bool showRetryTip) {
    return Request(Engine::Ref<ZWVersion>(this), std::move(callback), needDelay, showRetryTip);
}

Engine::Ref<Engine::SequenceRun> ZWVersion::StartRequestVersionInfo(Completed callback, bool needDelay,
                                                                    bool showRetryTip) {
    return StartSequence(RequestVersionInfo(std::move(callback), needDelay, showRetryTip));
}

Engine::Sequence ZWVersion::Request(Engine::Ref<ZWVersion> self, Completed callback, bool needDelay,
                                    bool showRetryTip) {
    TrackInit("开始请求版本信息，第" + std::to_string(self->countTry) + "次");
    auto startup = ZWStartup::inst;
    if (startup && startup->configName == "editor") {
        Engine::Log::Plain("////// 不需要请求热更版本信息 ////");
        auto cfg = Engine::MakeRef<ZWVersionConfig>();
        cfg->InitNoHot();
        cfg->bundleType = ZWBundleType::Split;
        callback(Engine::Value(), cfg);
        TrackInit("忽略版本请求");
        co_return;
    }
    std::vector<std::string> urls;
    const Engine::Value ipPort = startup ? startup->GetHostGameConfig("ip_port") : Engine::Value();
    if (ipPort.GetKind() == Engine::Value::Kind::String && !ipPort.AsString().empty())
        urls.push_back(ipPort.AsString());
    else if (startup && startup->buildConfig)
        urls = startup->buildConfig->GetServerUrl();

    if (urls.empty() || self->countTry >= 2 * static_cast<std::int32_t>(urls.size())) {
        TrackInit("版本请求次数超限");
        self->countTry = 0;
        self->redirects_ = 0;
        callback(Engine::Value(ZWLanguageBuiltin::Get("VERSION_INFOMATION_REQUEST_FAILED")), nullptr);
        co_return;
    }
    const std::string url = urls[static_cast<std::size_t>(self->countTry) % urls.size()];
    ++self->countTry;
    if (url.empty()) {
        Engine::Log::Error("暂未配置版本信息地址，2秒后重试");
        TrackInit("暂未配置版本信息地址，2秒后重试");
        self->Retry("1000", std::move(callback), needDelay, showRetryTip);
        co_return;
    }
    if (needDelay) co_await Engine::Seconds(0.5f);

    const std::string version = startup && startup->buildConfig ? startup->GetBulidConfig("version") : "";
    Engine::Json body = Engine::Json::Object();
    body.Set("version", version);
    body.Set("server_platform", startup ? startup->GetBulidConfig("server_platform") : "");
    body.Set("gameId", startup ? ValueText(startup->GetInitParams("game_id")) : "");
    auto attempt = Engine::MakeRef<Attempt>();
    HubHttp::PostJson(url, body.Dump(),
                      [attempt](std::optional<std::string> err, std::optional<std::string> text) {
                          attempt->error = std::move(err);
                          attempt->reply = std::move(text);
                          attempt->done = true;
                      });
    co_await Engine::Until([attempt] { return attempt->done; });

    const std::string replyText = attempt->reply.value_or("");
    TrackInit("获得的版本信息，err：" + attempt->error.value_or("") + "，rst：" + MaskSecrets(replyText));
    if (attempt->error) {
        Engine::Log::Plain("请求版本信息失败，2秒后重试下载，此次错误信息：" + *attempt->error);
        self->Retry("1001", std::move(callback), needDelay, showRetryTip);
        co_return;
    }
    Engine::Json reply;
    try {
        reply = Engine::Json::Parse(replyText);
    } catch (const std::exception& e) {
        Engine::Log::Error(e.what());
    }
    if (!reply.IsObject()) {
        Engine::Log::Error("版本信息解析失败，提示手动重试");
        TrackInit("版本信息解析失败，提示手动重试");
        self->Retry("1002", std::move(callback), needDelay, showRetryTip);
        co_return;
    }
    if (reply.Size() == 0) {
        Engine::Log::Error("无此配置：" + version);
        TrackInit("无此配置：" + version);
        self->Retry("1003", std::move(callback), needDelay, showRetryTip);
        co_return;
    }
    const Engine::Json& redirect = reply["trans_http"];
    if (redirect.IsString() && !redirect.AsString().empty()) {
        TrackInit("服务器转发：" + redirect.AsString());
        self->countTry = 0;
        // Servers that send each other round would keep the hub waiting for ever.
        if (++self->redirects_ > maxRedirects) {
            Engine::Log::Error("版本请求转发次数超限");
            self->redirects_ = 0;
            callback(Engine::Value(ZWLanguageBuiltin::Get("VERSION_INFOMATION_REQUEST_FAILED")), nullptr);
            co_return;
        }
        if (startup && startup->buildConfig)
            startup->buildConfig->SetServerUrl(Split(redirect.AsString(), ','));
        self->StartSequence(Request(self, std::move(callback), true, showRetryTip));
        co_return;
    }
    auto cfg = Engine::MakeRef<ZWVersionConfig>();
    cfg->SetServerCfg(JsonToValue(reply));
    cfg->bundleType = startup && startup->buildConfig && startup->buildConfig->IsOpenHot()
                          ? ZWBundleType::Split
                          : ZWBundleType::AssetDatabase;
    self->countTry = 0;
    self->redirects_ = 0;
    TrackInit("版本请求处理完毕");
    callback(Engine::Value(), cfg);
}

void ZWVersion::Retry(std::string tipCode, Completed callback, bool needDelay, bool showRetryTip) {
    if (showRetryTip) {
        RetryTip(std::move(tipCode), std::move(callback));
        return;
    }
    StartSequence(Request(Engine::Ref<ZWVersion>(this), std::move(callback), needDelay, false));
}

void ZWVersion::RetryTip(std::string tipCode, Completed callback) {
    std::string text = ZWLanguageBuiltin::Get("GET_CONFIG_FAIL");
    if (auto at = text.find("#code"); at != std::string::npos) text.replace(at, 5, tipCode);
    Engine::Ref<ZWVersion> self(this);
    ZWAlert::ShowModal(
        text,
        [self, callback] {
            TrackInit("点击重试");
            if (self) self->StartSequence(Request(self, callback, false, true));
        },
        [] {
            if (ZWStartup::inst) ZWStartup::inst->Unload();
        },
        ZWLanguageBuiltin::Get("CLICK_RETRY"), ZWLanguageBuiltin::Get("QUIT_YARLO"));
}

} // namespace Yarlo
