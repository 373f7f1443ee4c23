#include "hub/startup/zw_build_config.h"

#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/log.h"
#include "hub/startup/hub_values.h"
#include "hub/util/zw_util_encrypt.h"

namespace Yarlo {

namespace {

// The resource is enciphered with the hub's scrambler.
std::string Decipher(const std::string& text) {
    return ZWUtilEncrypt::ZWDecrypt(std::optional<std::string>(text)).value_or("");
}

} // namespace

ZWBuildConfig::ZWBuildConfig(Engine::Value dic)
    : dicConfig(dic.GetKind() == Engine::Value::Kind::Map ? std::move(dic) : Engine::Value::EmptyMap()) {
    SetServerUrl();
}

void ZWBuildConfig::SetServerUrl(std::vector<std::string> urls) {
    if (!urls.empty()) {
        urlsList = std::move(urls);
        return;
    }
    if (dicConfig.GetKind() != Engine::Value::Kind::Map) return;
    const Engine::Value value = GetObject("serverUrl");
    if (value.GetKind() != Engine::Value::Kind::List) return;
    urlsList.clear();
    for (const auto& e : value.AsList()) urlsList.push_back(ValueText(e));
}

Engine::Value ZWBuildConfig::GetObject(std::string key) const {
    const Engine::Value* value =
        dicConfig.GetKind() == Engine::Value::Kind::Map ? dicConfig.Find(key) : nullptr;
    if (!value) {
        Engine::Log::Error("【Yarlo】配置文件中没有找到此配置：" + key);
        return {};
    }
    return *value;
}

Engine::Value ZWBuildConfig::GetStringValue(std::string key) const {
    Engine::Value value = GetObject(std::move(key));
    if (value.IsNone()) return {};
    return ValueText(value);
}

bool ZWBuildConfig::IsOpenHot() const {
    return ValueText(GetObject("openHot")) == "1";
}

ZWBuildConfig::ConfigList ZWBuildConfig::Parse(std::string_view text) {
    ConfigList list;
    Engine::Json json;
    try {
        json = Engine::Json::Parse(text);
    } catch (const Engine::Error& e) {
        Engine::Log::Error(std::string("【Yarlo】配置文件格式错误：") + e.what());
        return list;
    }
    if (!json.IsObject()) {
        Engine::Log::Error("【Yarlo】配置文件格式错误");
        return list;
    }
    for (const auto& [name, value] : json.Members()) {
        if (!value.IsObject()) {
            Engine::Log::Error("【Yarlo】配置文件格式错误：" + name);
            continue;
        }
        list.emplace_back(name, JsonToValue(value));
    }
    return list;
}

ZWBuildConfig::ConfigList ZWBuildConfig::Load() {
    auto asset = Engine::PackagedResources::LoadText(resourceName);
    if (!asset) {
        Engine::Log::Error("【Yarlo】配置文件格式错误：没有找到" + resourceName);
        return {};
    }
    try {
        return Parse(Decipher(asset->text()));
    } catch (const Engine::Error& e) {
        Engine::Log::Error(std::string("【Yarlo】配置文件格式错误：") + e.what());
        return {};
    }
}

Engine::Value ZWBuildConfig::LoadAll() {
    Engine::Value map = Engine::Value::EmptyMap();
    for (auto& [name, cfg] : Load()) map.Set(name, std::move(cfg));
    return map;
}

} // namespace Yarlo
