#include "hub/startup/zw_build_config.h"

#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/log.h"
#include "hub/startup/hub_values.h"
#include "hub/util/zw_util_encrypt.h"
#include "hub/util/zw_util_file.h"

#include <algorithm>
#include <filesystem>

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

namespace {
Engine::Value ToMap(ZWBuildConfig::ConfigList list) {
    Engine::Value map = Engine::Value::EmptyMap();
    for (auto& [name, cfg] : list) map.Set(name, std::move(cfg));
    return map;
}
} // namespace

Engine::Value ZWBuildConfig::LoadAll() {
    return ToMap(Load());
}

void ZWBuildConfig::LoadAll(Engine::Callback<void(Engine::Value)> callBack) {
    const std::string path = ZWUtilPath::GetStreamAssetsPathWWW() + "/" + resourceName + ".txt";
    ZWUtilFile::WWWReadAsyn(path, true, [callBack](std::string text) {
        const std::string plain = Decipher(text);
        // Only the label: the configurations hold the build's addresses and ids.
        Engine::Log::Plain("zw_build_config:");
        callBack(ToMap(Parse(plain)));
    });
}

std::optional<std::map<std::string, std::map<std::string, std::string>>> ZWBuildConfig::GetPrivateConfig() {
    const std::string folder = "Assets/Editor/build_configs";
    const auto fail = [&](const char* content) {
        Engine::Log::Error(std::string("【Yarlo】获取config失败！config内容：") + content + "，config路径：" +
                           folder);
        return std::nullopt;
    };
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".ini") files.push_back(it->path());
    if (ec) return fail("null");
    std::sort(files.begin(), files.end());
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const auto& file : files) {
        auto text = ZWUtilFile::IOReadUTF8(file.string());
        if (!text) return fail("null");
        if (text->empty()) return fail("");
        IniFile ini;
        try {
            ini = ZWUtilIni::ReadWholeIni(*text);
        } catch (const Engine::Error&) {
            return fail("");
        }
        const std::string name = file.stem().string();
        out[name] = ini["game_config"];
        _privateConfig[name] = std::move(ini);
    }
    return out;
}

} // namespace Yarlo
