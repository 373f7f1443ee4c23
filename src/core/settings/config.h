// The player's settings record: one JSON text in the preference store, owned by ConfigManager.
//
// Scripts read and change the record through the bindings and decide when to save:
//
//     local cfg = Native.Util.Resource.ConfigManager.InstanceData
//     cfg.m_audioConfig.MusicVolume = 0.5
//     Native.Util.Resource.ConfigManager.Save()
//
// The record lives for the process (the application's reset keeps it). The stored text holds,
// for each record, its readable properties and then its public fields; enumerations are numbers.
// The login token is a secret: it is kept in the secret store, and every copy of it in the text is
// empty.
#pragma once
#include "engine/base/callback.h"
#include "engine/base/json.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Util::Resource {

enum class SCRIPT() ResrouceLoadWorkMode { Fast = 0, Pack = 1 };

enum class SCRIPT() GameQualityType { LOW = 1, MIDDLE = 2, HIGH = 3 };

enum class SCRIPT() LanguageType {
    None = 0,
    ChineseSimplified = 1,
    ChineseTraditional = 2,
    English = 3,
    Japanese = 4,
    Korea = 5,
    Vietnamese = 6,
    French = 7,
    Spanish = 8,
    Indonesian = 9,
    Italian = 10,
    Thai = 11,
    German = 12,
    Portuguese = 13,
};

/// Where the language rules get the resource list's languages. The asset service fills these in
/// when it reads the resource list; until then the default language is None and only Chinese
/// (simplified) is supported.
struct LanguageSource {
    static Engine::Callback<int()>& DefaultLanguage();
    static Engine::Callback<std::vector<int>()>& SupportedLanguages();
    /// The asset-name suffix of a language ("_cns" for 1 ... "_pt" for 13); empty otherwise.
    static std::string Suffix(int language);
};

/// Whether the device can draw with two-sample multisampling; the render settings answer it.
/// Until they do, the answer is yes.
struct QualityProbe {
    static Engine::Callback<bool()>& SupportMSAA2X();
};

class SCRIPT() ResourceConfig : public Engine::Object {
public:
    int m_curVer = 1;
    ResrouceLoadWorkMode m_workMode = ResrouceLoadWorkMode::Fast;
};

class SCRIPT() NetWorkConfig : public Engine::Object {
public:
    NetWorkConfig();
    /// The game server's IPv4 address; the default comes from the app's settings.
    std::string m_currentIP;
    int m_port = 8887;
};

class SCRIPT() GameConfig : public Engine::Object {
public:
    GameConfig();

    /// Always 1 to 3: setting clamps into that range.
    PROPERTY int GameQuality() const { return m_gameQuality; }
    PROPERTY void GameQuality(int quality);
    PROPERTY std::int64_t NoticeTime() const { return m_noticeTime; }
    PROPERTY void NoticeTime(std::int64_t t) { m_noticeTime = t; }
    PROPERTY int LastLoginServerId() const { return m_lastLoginServerId; }
    PROPERTY void LastLoginServerId(int id) { m_lastLoginServerId = id; }

    std::string m_account;
    /// The login token. Held here while the game runs; stored only in the secret store.
    std::string m_token;
    std::int64_t m_playerId = 0;
    std::map<std::string, std::string> m_dic;
    std::string m_appVer;
    int m_lastLoginServerId = -1;
    std::map<std::string, std::vector<std::string>> m_battleCourse;

    void AddBattleCourse(const std::string& key);
    bool GetBattleCourse(const std::string& key) const;
    /// True when the device reports no network interface, or cannot list them.
    bool IsSimulator() const;
    /// Estimates the quality from the device's hardware (for a first start).
    void CalcGameQualityWhenFirstLaunch();

private:
    int m_gameQuality = 3;
    std::int64_t m_noticeTime = 0;
};

class SCRIPT() LanguageConfig : public Engine::Object {
public:
    /// The chosen language; the first read fixes it to the default when none is chosen.
    PROPERTY int LangType();
    PROPERTY void LangType(int type) { langType = type; }
    /// The resource list's default language, fixed on first read.
    PROPERTY int DefaultLangType();
    /// The name of the stored language ("None" before anything is resolved).
    PROPERTY std::string LangName() const;
    PROPERTY std::string LangSuffix();
    PROPERTY std::vector<int> GetSupportLanguageList();
    /// Chooses a language the resource list supports; false (and no change) for any other.
    bool ChangeLanguageType(int targetType);

private:
    int langType = 0;
    int defaultType = 0;
    std::vector<int> _SupportLanguageList;
    bool supportListMade = false;
};

class SCRIPT() AudioConfig : public Engine::Object {
public:
    PROPERTY float TotalVolume() const { return totalVolume; }
    PROPERTY void TotalVolume(float v) { totalVolume = v; }
    PROPERTY float MusicVolume() const { return musicVolume; }
    PROPERTY void MusicVolume(float v) { musicVolume = v; }
    PROPERTY float SFXVolume() const { return sfxVolume; }
    PROPERTY void SFXVolume(float v) { sfxVolume = v; }
    PROPERTY float VoiceVolume() const { return voiceVolume; }
    PROPERTY void VoiceVolume(float v) { voiceVolume = v; }

private:
    float totalVolume = 1, musicVolume = 1, sfxVolume = 1, voiceVolume = 1;
};

/// The notice marks of one account.
class SCRIPT() WebNoticeHotInfo : public Engine::Object {
public:
    /// When the player last entered the main panel, as the scripts write it.
    PROPERTY std::string LIMPTime() const { return lastIntoMainPanelTime; }
    PROPERTY void LIMPTime(std::string t) { lastIntoMainPanelTime = std::move(t); }

    std::string noticeTime;
    std::vector<std::string> hotInfo;

    bool CheckNoticeTimeEqual(const std::string& cdnTime) const { return noticeTime == cdnTime; }
    void AddValue(const std::string& value) { hotInfo.push_back(value); }
    bool GetValue(const std::string& value) const;
    void RemoveValue(const std::string& value);
    /// Drops the oldest entries until at most maxCount are left (none for a negative count).
    void ClearValues(int maxCount);

private:
    std::string lastIntoMainPanelTime = "0";
};

class SCRIPT() Config : public Engine::Object {
public:
    /// A record with every section at its defaults (quality 3 until the estimate runs).
    Config();

    /// The game section again (the same object as m_gameConfig). Scripts and the stored text
    /// call it "GameConfig".
    PROPERTY Engine::Ref<Util::Resource::GameConfig> GameConfig_() const { return m_gameConfig; }
    PROPERTY GameQualityType GameQuality() const;

    Engine::Ref<ResourceConfig> m_resourceConfig;
    Engine::Ref<NetWorkConfig> m_networkConfig;
    Engine::Ref<Util::Resource::GameConfig> m_gameConfig;
    Engine::Ref<LanguageConfig> m_languageConfig;
    Engine::Ref<AudioConfig> m_audioConfig;
    std::map<std::string, Engine::Ref<WebNoticeHotInfo>> m_noticeHotDic;

    /// Recomputes the game section's quality from the hardware when the section exists.
    void OnFirstLaunch();
    /// The marks of the current account; marks gathered before a login pass to it.
    Engine::Ref<WebNoticeHotInfo> GetWebNoticeHotInfo();
    Engine::Ref<AudioConfig> GetAudioConfig() const { return m_audioConfig; }

    /// Parses a stored text and repairs what it lacks. Throws FormatError on bad text.
    static Engine::Ref<Config> ToObject(const std::string& json);
    /// The stored text; the token is empty in it.
    std::string ToJson() const;

private:
    /// Creates the sections that are missing (or null), in the order of the stored text's repair.
    void Repair();
};

/// Owns the one settings record.
class SCRIPT() ConfigManager {
public:
    /// The preference key of the stored text.
    static const std::string configKey;

    /// The record, loaded on first access.
    PROPERTY static Engine::Ref<Config> InstanceData();
    /// Writes the record under the key and the token to the secret store; then flushes both.
    static void Save();
    /// Deletes the stored text and the stored token. The record in memory stays.
    static void Clear();

    /// Forgets the loaded record (tests; the next access loads it again).
    NOSCRIPT static void Forget();

private:
    static Engine::Ref<Config> s_instance;
};

} // namespace Util::Resource
