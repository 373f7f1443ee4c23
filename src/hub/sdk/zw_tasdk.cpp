#include "hub/sdk/zw_tasdk.h"

#include "engine/base/date_time.h"
#include "engine/base/json.h"
#include "engine/base/text.h"
#include "engine/io/http_client.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/device.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "hub/startup/hub_values.h"
#include "hub/startup/zw_startup.h"

using Yarlo::ValueText;

namespace {

std::string Setting(std::string_view key, std::string_view fallback = {}) {
    if (!Engine::AppManifest::HasCurrent()) return std::string(fallback);
    return Engine::AppManifest::Current().GetString(key, fallback);
}

// A collector's upload address: its base address (a setting) and the path "/sync_data".
std::string Collector(std::string_view key) {
    std::string base = Setting(key);
    if (base.empty()) return base;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/sync_data";
}

// Set while the tracker writes its own lines, so that they never come back to it as records.
bool g_ownLine = false;
void OwnLine(Engine::LogLevel level, const std::string& text) {
    g_ownLine = true;
    Engine::Log::Write(level, text);
    g_ownLine = false;
}

} // namespace

std::string TADicData::ToJson() const {
    Engine::Json o = Engine::Json::Object();
    for (const auto& [k, v] : dic_) o.Set(k, ValueText(v));
    return ZWTASDK::AsciiJson(o.Dump());
}

Engine::Ref<ZWTASDK> ZWTASDK::Instance() {
    static Engine::Ref<ZWTASDK>& instance = *new Engine::Ref<ZWTASDK>();
    if (!instance) {
        auto object = Engine::SceneObject::Create("ZWTASDK");
        object->KeepAcrossLoads();
        instance = object->AddComponent<ZWTASDK>();
    }
    return instance;
}

std::string ZWTASDK::AsciiJson(const std::string& json) {
    std::string out;
    char buffer[8];
    for (char16_t u : Engine::ToUtf16(json)) {
        if (u >= 0x20 && u < 0x7F) {
            out += static_cast<char>(u);
        } else {
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(u));
            out += buffer;
        }
    }
    return out;
}

std::string ZWTASDK::ReplaceSpecialCharsForJson(std::string s, int remainLength) {
    auto replace = [&](std::string_view from) {
        for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; ++at)
            s.replace(at, from.size(), "*");
    };
    replace("'");
    replace("/");
    replace("\\\\");
    if (remainLength != -1 && static_cast<std::size_t>(remainLength) < Engine::Utf16Length(s))
        s = std::string(Engine::Utf16Substring(s, 0, static_cast<std::size_t>(remainLength)));
    return s;
}

std::string ZWTASDK::DeviceIdentifier() {
    return Engine::DeviceProfile::Current().uniqueIdentifier;
}
std::string ZWTASDK::DeviceModel() {
    return ReplaceSpecialCharsForJson(Engine::DeviceProfile::Current().model, 127);
}
std::string ZWTASDK::SystemVersion() {
    return ReplaceSpecialCharsForJson(Engine::DeviceProfile::Current().operatingSystem, 127);
}

void ZWTASDK::Init(bool useLocal) {
    auto startup = Yarlo::ZWStartup::inst;
    if (useLocal) {
        std::string serverType;
        if (startup) {
            Engine::Value v = startup->GetHostGameConfig("server_type");
            if (v.IsNone()) v = startup->GetInitParams("server_type");
            serverType = ValueText(v);
        }
        if (serverType == "tw") {
            appId = Setting("hub.ta.appIdTw", "7d41b09e2c5f48a3b6e1d07c95f2a3e8");
            requestUrl = Collector("hub.ta.overseasCollector");
        } else {
            appId = serverType == "cn" ? Setting("hub.ta.appIdCn", "b2f90e6d14a7483c9e05d7b1c62a8f43")
                                       : Setting("hub.ta.appIdOther", "e85c3a17f09b4d62a7c1e4f08b3d5926");
            requestUrl = Collector("hub.ta.collector");
        }
    } else {
        std::string open = startup ? startup->GetHttpConfig("is_open_ta") : "";
        // "0" means on.
        isOpenTA = open == "0";
        if (!isOpenTA) {
            OwnLine(Engine::LogLevel::Plain, "未开启TA");
            return;
        }
        appId = startup->GetHttpConfig("ta_appid");
        if (appId.empty()) {
            OwnLine(Engine::LogLevel::Error, "未能获取到埋点的appId");
            return;
        }
        requestUrl = startup->GetHttpConfig("ta_syncdata_url");
        if (requestUrl.empty()) {
            OwnLine(Engine::LogLevel::Error, "未能获取到埋点的上传地址");
            return;
        }
        Engine::Json device = Engine::Json::Object();
        device.Set("DeviceIdentifier", DeviceIdentifier());
        device.Set("DeviceModel", DeviceModel());
        device.Set("SystemVersion", SystemVersion());
        device.Set("GameId", ValueText(startup->GetInitParams("game_id")));
        EventString(TA_EVENT::INIT, device.Dump());
    }
    OpenErrorReceive();
    OwnLine(Engine::LogLevel::Plain, "【Yarlo】TASDK初始化完毕");
    isLintenerOpen = true;
}

void ZWTASDK::EventString(const std::string& eventName, const std::optional<std::string>& strValue) {
    try {
        if (!strValue) throw Engine::ArgumentNullError("Value cannot be null. (Parameter 'value')");
        EventJson(eventName, {{"value", *strValue}});
    } catch (const std::exception& e) {
        OwnLine(Engine::LogLevel::Plain, std::string("【Yarlo】TA入队失败") + e.what());
    }
}

void ZWTASDK::EventJson(const std::string& eventName,
                        const std::vector<std::pair<std::string, std::string>>& params) {
    if (!isLintenerOpen) return;
    Engine::Json record = Engine::Json::Object();
    record.Set("#account_id", account_id.empty() ? std::string("yarlo befor Login") : account_id);
    record.Set("#distinct_id", DeviceIdentifier());
    record.Set("#type", "track");
    record.Set("#ip", ip);
    record.Set("#time", Engine::DateTime::Now().ToString("yyyy-MM-dd HH:mm:ss.fff"));
    record.Set("#event_name", eventName);
    Engine::Json properties = Engine::Json::Object();
    properties.Set("version", Yarlo::ZWStartup::inst ? Yarlo::ZWStartup::inst->configName : std::string());
    std::string text;
    for (const auto& [k, v] : params) {
        properties.Set(k, v);
        text += k + ": " + v + "；";
    }
    record.Set("properties", std::move(properties));
    OwnLine(Engine::LogLevel::Plain, "[Yarlo][TA上报] " + text);
    // Without a collector there is nowhere to send records: they go without a request or a line.
    if (requestUrl.empty()) return;
    sendQueue.push_back(AsciiJson(record.Dump()));
    if (!lockIEnumerator && sceneObject() && sceneObject()->activeInHierarchy())
        StartSequence(Upload(Engine::Ref<ZWTASDK>(this)));
}

Engine::Sequence ZWTASDK::Upload(Engine::Ref<ZWTASDK> self) {
    self->lockIEnumerator = true;
    while (!self->sendQueue.empty()) {
        std::string record = std::move(self->sendQueue.front());
        self->sendQueue.pop_front();
        if (!isOpenTA || requestUrl.empty()) continue;
        Engine::HttpRequest request{.url = requestUrl, .method = Engine::HttpMethod::Post};
        request.body = "appid=" + Engine::FormEncode(appId) + "&client=0&data=" + Engine::FormEncode(record);
        request.contentType = "application/x-www-form-urlencoded";
        Engine::Ref<Engine::HttpTransfer> transfer;
        try {
            transfer = Engine::HttpClient::Main().Send(std::move(request));
        } catch (const std::exception& e) {
            OwnLine(Engine::LogLevel::Plain, std::string("【Yarlo】【TA日志】上报失败:") + e.what());
            continue;
        }
        while (!transfer->IsDone()) co_await Engine::NextFrame();
        if (!transfer->Response().IsSuccess())
            OwnLine(Engine::LogLevel::Plain,
                    "【Yarlo】【TA日志】上报失败:" + transfer->Response().Describe());
    }
    self->lockIEnumerator = false;
}

void ZWTASDK::Login(const std::string& accountId) {
    account_id = accountId;
}

void ZWTASDK::Logout() {
    OwnLine(Engine::LogLevel::Plain, "[Yarlo][Error]关闭error监听");
    CloseErrorReceive();
    account_id.clear();
    isLintenerOpen = false;
}

void ZWTASDK::CloseErrorReceive() {
    if (!isOpenErrorReceive) return;
    Engine::Log::Notice().Remove(hook_);
    hook_ = nullptr;
    isOpenErrorReceive = false;
}

void ZWTASDK::OpenErrorReceive() {
    if (isOpenErrorReceive) return;
    OwnLine(Engine::LogLevel::Plain, "[Yarlo][Error]开启error监听");
    hook_ = Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)>::Bind(
        Engine::Ref<ZWTASDK>(this), &ZWTASDK::ReceivedMsg);
    Engine::Log::Notice().Add(hook_);
    isOpenErrorReceive = true;
}

void ZWTASDK::ReceivedMsg(const std::string& logString, const std::string& stackTrace,
                          Engine::LogLevel type) {
    if (g_ownLine) return;
    const char* kind = type == Engine::LogLevel::Error       ? "Error"
                       : type == Engine::LogLevel::Assert    ? "Assert"
                       : type == Engine::LogLevel::Exception ? "Exception"
                                                             : nullptr;
    if (!kind) return;
    EventJson(TA_EVENT::UNITY_ERROR, {{"type", kind}, {"logString", logString}, {"stackTrace", stackTrace}});
}
