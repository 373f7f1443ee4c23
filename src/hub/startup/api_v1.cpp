#include "hub/startup/api_v1.h"

#include "core/settings/zw_player_prefs.h"
#include "engine/base/log.h"
#include "hub/sdk/zw_tasdk.h"
#include "hub/startup/hub_track.h"
#include "hub/startup/hub_values.h"
#include "hub/startup/zw_build_config.h"
#include "hub/startup/zw_startup.h"
#include "text/localization/zw_language_builtin.h"

namespace Yarlo {

namespace {

// Event tracking with the built-in settings: on for Init's records and for each entry.
void TrackingOn() {
    try {
        ZWTASDK::Instance()->Init(true);
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("【Yarlo】") + e.what());
    }
}

void TrackingOff() {
    try {
        ZWTASDK::Instance()->Logout();
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("【Yarlo】") + e.what());
    }
}

} // namespace

void ApiV1::Init(std::string initParams) {
    ZWLanguageBuiltin::SetLang(true);
    if (ZWStartup::inst) ZWStartup::inst->InitParams(ParseJsonObject(initParams));
    if (!ZWStartup::inst || ZWStartup::inst->InitParams().IsNone()) {
        Engine::Log::Error("【Yarlo】Yarlo初始化参数有误，请检查参数！");
        return;
    }
    TrackingOn();
    TrackInit("初始化Yarlo");
    ZWStartup::inst->LoadConfig(ValueText(ZWStartup::inst->GetInitParams("server_type")),
                                ZWBuildConfig::LoadAll());
    TrackInit("Yarlo初始化成功");
    _isInited = true;
    TrackingOff();
}

void ApiV1::Load(std::string paramJson) {
    if (!_isInited || !ZWStartup::inst) {
        Engine::Log::Error("【Yarlo】加载Yarlo失败， 请确认 Yarlo.ApiV1.Init 是否被成功调用！");
        return;
    }
    TrackingOn();
    ZWStartup::inst->Load(std::move(paramJson), {}, loadedCb, unLoadedCb);
}

void ApiV1::Unload() {
    if (ZWStartup::inst) ZWStartup::inst->Unload();
}

void ApiV1::ListenLoaded(Engine::Callback<void()> callback) {
    loadedCb = std::move(callback);
}
void ApiV1::ListenUnLoaded(Engine::Callback<void()> callback) {
    unLoadedCb = std::move(callback);
}

void ApiV1::ListenWorkOrder(Engine::Callback<void(std::int32_t)> callback) {
    if (!_isInited || !ZWStartup::inst) {
        Engine::Log::Error("【Yarlo】工单监听失败， 请确认 Yarlo.ApiV1.Init 是否被成功调用！");
        return;
    }
    ZWStartup::inst->AddWorkOrderEvent(std::move(callback), Engine::Value());
}

void ApiV1::ListenWorkOrder(Engine::Callback<void(std::int32_t)> callback, std::int32_t intervalTime) {
    if (!_isInited || !ZWStartup::inst) {
        Engine::Log::Error("【Yarlo】工单监听失败， 请确认 Yarlo.ApiV1.Init 是否被成功调用！");
        return;
    }
    ZWStartup::inst->AddWorkOrderEvent(std::move(callback), Engine::Value(intervalTime));
}

std::string ApiV1::GetPurchaseParams() {
    return ZWPlayerPrefs::GetString("ZW_Purchase");
}
std::string ApiV1::GetNotifyUrl() {
    return ZWPlayerPrefs::GetString("ZW_NOTIFY_URL");
}

} // namespace Yarlo
