#include "hub/startup/zw_startup.h"

#include "core/settings/zw_player_prefs.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/event_system.h"
#include "hub/startup/hub_values.h"
#include "hub/startup/zw_build_config.h"
#include "hub/startup/zw_version.h"

namespace Yarlo {

std::string EntryTypeName(EntryType type) {
    switch (type) {
    case EntryType::MainYarlo:
        return "MainYarlo";
    case EntryType::Service:
        return "Service";
    case EntryType::MiniGame:
        return "MiniGame";
    case EntryType::Live:
        return "Live";
    case EntryType::ActivityRoom:
        return "ActivityRoom";
    case EntryType::SDKMainYarlo:
        return "SDKMainYarlo";
    case EntryType::FansClub:
        return "FansClub";
    case EntryType::None:
        return "None";
    }
    return std::to_string(static_cast<std::int32_t>(type));
}

void ZWStartup::DoInstance() {
    if (inst) return;
    auto object = Engine::SceneObject::Create("ZWGameObject");
    object->KeepAcrossLoads();
    inst = object->AddComponent<ZWStartup>();
    inst->zwVersion = object->GetComponent<ZWVersion>();
    if (!inst->zwVersion) inst->zwVersion = object->AddComponent<ZWVersion>();
}

void ZWStartup::InitParams(Engine::Value value) {
    if (CheckConfig(initParamsList, value)) _initParams = std::move(value);
}

bool ZWStartup::CheckConfig(const std::vector<std::string>& checkList, const Engine::Value& config) {
    const bool isMap = config.GetKind() == Engine::Value::Kind::Map;
    for (const auto& key : checkList) {
        if (!isMap || !config.Find(key)) {
            Engine::Log::Error("【Yarlo】参数" + key + "不应为空");
            return false;
        }
    }
    // Values the framework itself reads must have their kind; the rest are the scripts'.
    auto wrongKind = [&](const char* key, Engine::Value::Kind kind) {
        const Engine::Value* v = config.Find(key);
        if (!v || v->GetKind() == kind) return false;
        Engine::Log::Error(std::string("【Yarlo】参数") + key + "类型错误");
        return true;
    };
    using K = Engine::Value::Kind;
    if (wrongKind("is_debug", K::Bool) || wrongKind("account_id", K::String) ||
        wrongKind("server_type", K::String) || wrongKind("ip_port", K::String) ||
        wrongKind("entry_id", K::Int))
        return false;
    const bool isDebug = config.Find("is_debug")->AsBool();
    const Engine::Value* account = config.Find("account_id");
    if (!isDebug && (!account || account->AsString().empty())) {
        Engine::Log::Error("【Yarlo】非debug模式下，参数account_id不应为空");
        return false;
    }
    return true;
}

void ZWStartup::Load(std::string settingJson, Engine::Callback<void(std::string)>,
                     Engine::Callback<void()> onLoaded, Engine::Callback<void()> onUnloaded) {
    (void)settingJson;
    (void)onLoaded;
    _onUnloaded = std::move(onUnloaded);
}

void ZWStartup::Unload(Engine::Callback<void()> callBack) {
    if (callBack) _onUnloaded = std::move(callBack);
}

void ZWStartup::SetLoadScenceActive(bool isActive) {
    (void)isActive;
}

void ZWStartup::RecoverHostGame() {
    if (!isIn) return;
    isIn = false;
    _onUnloaded();
}

void ZWStartup::LoadConfig(std::string serverType, Engine::Value allConfigs) {
    if (allConfigs.GetKind() != Engine::Value::Kind::Map) return;
    for (const auto& [name, cfg] : allConfigs.AsMap()) {
        if (cfg.GetKind() != Engine::Value::Kind::Map) continue;
        const Engine::Value* type = cfg.Find("serverType");
        if (!type || ValueText(*type) != serverType) continue;
        configName = ValueText(name);
        buildConfig = Engine::MakeRef<ZWBuildConfig>(cfg);
        return;
    }
}

Engine::Value ZWStartup::GetHostGameConfig(std::string key) const {
    if (_settingDic.GetKind() != Engine::Value::Kind::Map) return {};
    const Engine::Value* v = _settingDic.Find(key);
    return v ? *v : Engine::Value();
}

Engine::Value ZWStartup::GetInitParams(std::string key) const {
    if (_initParams.GetKind() != Engine::Value::Kind::Map) return {};
    const Engine::Value* v = _initParams.Find(key);
    return v ? *v : Engine::Value();
}

bool ZWStartup::IsHttpConfigReady() const {
    return static_cast<bool>(versionConfig);
}

std::string ZWStartup::GetHttpConfig(std::string key) const {
    if (!IsHttpConfigReady()) return {};
    return Trim(versionConfig->Get(key));
}

std::string ZWStartup::GetBulidConfig(std::string key) const {
    if (!buildConfig) return {};
    const Engine::Value* v = buildConfig->dicConfig.GetKind() == Engine::Value::Kind::Map
                                 ? buildConfig->dicConfig.Find(key)
                                 : nullptr;
    return v ? Trim(ValueText(*v)) : std::string();
}

bool ZWStartup::IsServerSelectable() {
    return ZWPlayerPrefs::GetInt("yarlo_server_selectable", 0) == 1;
}
void ZWStartup::SetServerSelectable(bool isSelectable) {
    ZWPlayerPrefs::SetInt("yarlo_server_selectable", isSelectable ? 1 : 0);
}

void ZWStartup::LoadingImg() {}

void ZWStartup::AddWorkOrderEvent(Engine::Callback<void(std::int32_t)> callBack, Engine::Value intervalTime) {
    (void)intervalTime;
    _workOrderCb = std::move(callBack);
}

void ZWStartup::CallWorkOrderEvent(std::int32_t tipType) {
    _workOrderCb(tipType);
}

} // namespace Yarlo
