/*
 * Keeps the settings as one record of sections, stored as JSON text in the preferences, with the
 * login token apart in the secret store. InstanceData loads the record once, or makes a new one
 * and rates the device, and then hands out the same object. Changes stay in memory until Save
 * writes both stores. Config turns the record into text and back and fills in absent sections,
 * while the language and quality sections ask callbacks for what other code has to supply.
 */
#include "core/settings/config.h"

#include "core/log/debug_helper.h"
#include "core/settings/json_record.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/platform/app_manifest.h"
#include "engine/platform/device.h"
#include "engine/platform/preferences.h"
#include "engine/platform/secrets.h"

#include <algorithm>

namespace Util::Resource {

using Engine::MakeRef;
using Engine::Ref;

namespace {
// Load, Save and Clear must use the same name, and a token stored under another one is not found.
constexpr const char* kTokenSecret = "ConfigManager.m_token";

// Both tables are indexed by the language number, 0 to 13, so their order must stay the same and a
// new language needs an entry in each as well as wider range checks.
const char* const kLanguageNames[] = {
    "None",   "ChineseSimplified", "ChineseTraditional", "English", "Japanese", "Korea",  "Vietnamese",
    "French", "Spanish",           "Indonesian",         "Italian", "Thai",     "German", "Portuguese"};
const char* const kSuffixes[] = {"",    "_cns", "_cnt", "_en", "_jp", "_ko", "_vi",
                                 "_fr", "_es",  "_id",  "_it", "_th", "_de", "_pt"};

std::string AppVersion() {
    return Engine::AppManifest::HasCurrent() ? Engine::AppManifest::Current().Version()
                                             : std::string("0.0.0");
}
} // namespace

// --- seams -------------------------------------------------------------------------------------

Engine::Callback<int()>& LanguageSource::DefaultLanguage() {
    // Starts empty, so DefaultLangType tests it before the call.
    static Engine::Callback<int()> source;
    return source;
}

Engine::Callback<std::vector<int>()>& LanguageSource::SupportedLanguages() {
    static Engine::Callback<std::vector<int>()> source;
    return source;
}

std::string LanguageSource::Suffix(int language) {
    // Numbers outside 1 to 13 have no suffix; 3 gives "_en".
    if (language < 1 || language > 13) return {};
    return kSuffixes[language];
}

Engine::Callback<bool()>& QualityProbe::SupportMSAA2X() {
    static Engine::Callback<bool()> probe = [] { return true; };
    return probe;
}

// --- sections ----------------------------------------------------------------------------------

NetWorkConfig::NetWorkConfig() {
    // The default game server is a setting of the build.
    m_currentIP = Engine::AppManifest::HasCurrent()
                      ? Engine::AppManifest::Current().GetString("network.defaultGameServer", "127.0.0.1")
                      : std::string("127.0.0.1");
}

GameConfig::GameConfig()
    : m_appVer(AppVersion()) {}

void GameConfig::GameQuality(int quality) {
    // Values out of range go to the nearer end: 0 becomes 1 and 7 becomes 3.
    m_gameQuality = std::clamp(quality, 1, 3);
}

void GameConfig::AddBattleCourse(const std::string& key) {
    // Entries are filed under the current account, whose list is made on first use. A key added
    // twice is stored twice.
    m_battleCourse[m_account].push_back(key);
}

bool GameConfig::GetBattleCourse(const std::string& key) const {
    auto it = m_battleCourse.find(m_account);
    return it != m_battleCourse.end() &&
           std::find(it->second.begin(), it->second.end(), key) != it->second.end();
}

bool GameConfig::IsSimulator() const {
    const auto& interfaces = Engine::DeviceProfile::Current().networkInterfaces;
    // An unknown interface list counts the same as an empty one.
    return !interfaces || interfaces->empty();
}

// The order of the tests decides: a device that is not mobile gets 3, one without the needed
// graphics features 1, and a simulator 3 before its hardware figures are looked at.
void GameConfig::CalcGameQualityWhenFirstLaunch() {
    const Engine::DeviceProfile& d = Engine::DeviceProfile::Current();
    if (!d.IsMobile()) {
        GameQuality(3);
        return;
    }
    if (d.IsOpenGlEs2() || !d.supportsHdrRenderTexture || !d.renderThread) {
        GameQuality(1);
        return;
    }
    using Util::DebugTools::DebugHelper;
    DebugHelper::Log("-----------设备信息硬件如下：");
    DebugHelper::Log("-----------graphicsMemorySize " + std::to_string(d.graphicsMemoryMB));
    DebugHelper::Log("-----------systemMemorySize " + std::to_string(d.systemMemoryMB));
    DebugHelper::Log("-----------processorCount " + std::to_string(d.processorCount));
    DebugHelper::Log("-----------processorFrequency " + std::to_string(d.processorFrequencyMHz));
    if (IsSimulator()) {
        DebugHelper::Log("-----------未能获取网卡信息 当前为模拟器！！！");
        GameQuality(3);
        return;
    }
    // One weak figure is enough for 1: a phone with 4 processors gets it however much memory it
    // has.
    if (d.graphicsMemoryMB < 2000 || d.systemMemoryMB < 4000 || d.processorCount <= 4 ||
        d.processorFrequencyMHz <= 1843) {
        GameQuality(1);
        return;
    }
    // One strong figure is enough here, as the others have passed the lower limits. With 3000 MB
    // graphics, 6000 MB system memory, 8 processors and 2400 MHz none is strong and the result is
    // 2; at 2800 MHz the probe decides.
    if ((d.graphicsMemoryMB > 6000 || d.systemMemoryMB > 8000 || d.processorCount > 8 ||
         d.processorFrequencyMHz > 2559) &&
        QualityProbe::SupportMSAA2X()()) {
        return; // a high-end device keeps what it has
    }
    GameQuality(2);
}

int LanguageConfig::LangType() {
    // 0 stands for not chosen yet. The default is taken over once and kept, so a later change of
    // the default does not alter it.
    if (langType == 0) langType = DefaultLangType();
    return langType;
}

int LanguageConfig::DefaultLangType() {
    // While no source is set the type stays 0, and the next call asks again.
    if (defaultType == 0 && LanguageSource::DefaultLanguage())
        defaultType = LanguageSource::DefaultLanguage()();
    return defaultType;
}

std::string LanguageConfig::LangName() const {
    // Reads the stored number without resolving it, so the name is "None" until LangType or
    // ChangeLanguageType has set one. A number beyond the table comes out as digits.
    if (langType >= 0 && langType <= 13) return kLanguageNames[langType];
    return std::to_string(langType);
}

std::string LanguageConfig::LangSuffix() {
    return LanguageSource::Suffix(LangType());
}

std::vector<int> LanguageConfig::GetSupportLanguageList() {
    if (!supportListMade) {
        // The source is asked once only; one that is set after the first call is not consulted.
        supportListMade = true;
        if (LanguageSource::SupportedLanguages())
            _SupportLanguageList = LanguageSource::SupportedLanguages()();
        if (_SupportLanguageList.empty())
            _SupportLanguageList = {static_cast<int>(LanguageType::ChineseSimplified)};
    }
    return _SupportLanguageList;
}

bool LanguageConfig::ChangeLanguageType(int targetType) {
    auto list = GetSupportLanguageList();
    // An unsupported language leaves the current one in place.
    if (std::find(list.begin(), list.end(), targetType) == list.end()) return false;
    langType = targetType;
    return true;
}

bool WebNoticeHotInfo::GetValue(const std::string& value) const {
    return std::find(hotInfo.begin(), hotInfo.end(), value) != hotInfo.end();
}

void WebNoticeHotInfo::RemoveValue(const std::string& value) {
    auto it = std::find(hotInfo.begin(), hotInfo.end(), value);
    // Removes the first match only, so a value stored twice is still found afterwards.
    if (it != hotInfo.end()) hotInfo.erase(it);
}

void WebNoticeHotInfo::ClearValues(int maxCount) {
    if (maxCount < 0) maxCount = 0;
    // Keeps the last maxCount entries: of five with a limit of 2, the first three go. The size
    // test keeps the end of the erased range from falling before the beginning.
    if (hotInfo.size() > static_cast<std::size_t>(maxCount))
        hotInfo.erase(hotInfo.begin(), hotInfo.end() - maxCount);
}

// --- the record --------------------------------------------------------------------------------

Config::Config()
    : m_resourceConfig(MakeRef<ResourceConfig>())
    , m_networkConfig(MakeRef<NetWorkConfig>())
    , m_gameConfig(MakeRef<Util::Resource::GameConfig>())
    , m_languageConfig(MakeRef<LanguageConfig>())
    , m_audioConfig(MakeRef<AudioConfig>()) {}

GameQualityType Config::GameQuality() const {
    return static_cast<GameQualityType>(m_gameConfig ? m_gameConfig->GameQuality() : 3);
}

void Config::OnFirstLaunch() {
    if (m_gameConfig) m_gameConfig->CalcGameQualityWhenFirstLaunch();
}

Ref<WebNoticeHotInfo> Config::GetWebNoticeHotInfo() {
    const std::string account = m_gameConfig ? m_gameConfig->m_account : std::string();
    // A null entry counts as none and is replaced below.
    if (auto it = m_noticeHotDic.find(account); it != m_noticeHotDic.end() && it->second) return it->second;
    Ref<WebNoticeHotInfo> info;
    if (auto empty = m_noticeHotDic.find(std::string()); empty != m_noticeHotDic.end() && empty->second) {
        // The handle is copied before the erase, so the marks outlive their entry. They pass to
        // one account only; the next new account starts with an empty record.
        info = empty->second; // marks gathered before the login pass to the account
        m_noticeHotDic.erase(empty);
    } else {
        info = MakeRef<WebNoticeHotInfo>();
    }
    m_noticeHotDic[account] = info;
    return info;
}

void Config::Repair() {
    // A null section of a hand-edited text is repaired like an absent one.
    if (!m_gameConfig) {
        // A new game section also needs its quality rated, as on a first start; the other sections
        // are complete with their defaults.
        m_gameConfig = MakeRef<Util::Resource::GameConfig>();
        m_gameConfig->CalcGameQualityWhenFirstLaunch();
    }
    if (!m_networkConfig) m_networkConfig = MakeRef<NetWorkConfig>();
    if (!m_resourceConfig) m_resourceConfig = MakeRef<ResourceConfig>();
    if (!m_languageConfig) m_languageConfig = MakeRef<LanguageConfig>();
    if (!m_audioConfig) m_audioConfig = MakeRef<AudioConfig>();
    std::erase_if(m_noticeHotDic, [](const auto& entry) { return !entry.second; });
}

Ref<Config> Config::ToObject(const std::string& json) {
    // An exception from reading the text is left to the caller; InstanceData answers it with a new
    // record.
    Engine::Json text = Engine::Json::Parse(json);
    Ref<Config> config = MakeRef<Config>();
    // Sections the text lacks must come out as new ones: start from none.
    config->m_gameConfig = nullptr;
    config->m_networkConfig = nullptr;
    config->m_resourceConfig = nullptr;
    config->m_languageConfig = nullptr;
    config->m_audioConfig = nullptr;
    ReadJsonRecord(config, text);
    config->Repair();
    return config;
}

std::string Config::ToJson() const {
    // The writer takes a handle to a non-const object, hence the cast.
    Engine::Json out = WriteJsonRecord(Ref<Engine::Object>(const_cast<Config*>(this)));
    // The token never reaches the text, in either copy of the game section.
    for (const char* section : {"GameConfig", "m_gameConfig"})
        if (auto* game = out.Find(section); game && game->IsObject() && game->Has("m_token"))
            game->Set("m_token", "");
    return out.Dump();
}

// --- the manager -------------------------------------------------------------------------------

const std::string ConfigManager::configKey = "ConfigManager.com.Brinmoor.kalvet";
Ref<Config> ConfigManager::s_instance;

Ref<Config> ConfigManager::InstanceData() {
    if (s_instance) return s_instance;
    auto& prefs = Engine::PreferenceStore::Instance();
    const std::string text = prefs.GetString(configKey);
    Ref<Config> config;
    if (text.empty()) {
        Engine::Log::Plain("-----------首次登录初始化config");
    } else {
        try {
            config = Config::ToObject(text);
        } catch (const std::exception&) {
            config = nullptr; // the same as a first start, without its line
        }
    }
    // Reached without a stored text and after an unreadable one, so both get the quality rating.
    if (!config) {
        config = MakeRef<Config>();
        config->OnFirstLaunch();
    }
    // The token lives in the secret store; one found in the clear (an older text) moves there
    // at the next Save.
    if (config->m_gameConfig->m_token.empty()) {
        // A token that came with the text takes precedence. A failing secret store costs only the
        // login: the error is logged and the settings still load.
        try {
            config->m_gameConfig->m_token = Engine::SecretStore::Instance().Get(kTokenSecret);
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("the login token could not be read: ") + e.what());
        }
    }
    s_instance = config;
    return s_instance;
}

void ConfigManager::Save() {
    if (!s_instance) return;
    auto& prefs = Engine::PreferenceStore::Instance();
    const std::string& token = s_instance->m_gameConfig ? s_instance->m_gameConfig->m_token : std::string();
    auto& secrets = Engine::SecretStore::Instance();
    // Erasing matters after a logout, as InstanceData would otherwise fetch the old token again at
    // the next load.
    if (token.empty())
        secrets.Erase(kTokenSecret);
    else
        secrets.Set(kTokenSecret, token);
    // Written after the secret: if storing the token throws, the earlier text is still in place,
    // with any token it held.
    prefs.SetString(configKey, s_instance->ToJson());
    prefs.Save();
}

// The loaded record stays in memory, so a later Save writes it out again unless Forget is called
// first.
void ConfigManager::Clear() {
    auto& prefs = Engine::PreferenceStore::Instance();
    prefs.DeleteKey(configKey);
    prefs.Save();
    Engine::SecretStore::Instance().Erase(kTokenSecret);
}

void ConfigManager::Forget() {
    // Unsaved changes are dropped with the record unless another handle holds it; the next
    // InstanceData reads the stores again.
    s_instance = nullptr;
}

} // namespace Util::Resource
