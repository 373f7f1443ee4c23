/*
 * Checks the stored settings from first start to a later process, and from broken text to Lua
 * scripts. ConfigManager keeps one loaded record; Forget drops it, so the next InstanceData call
 * reads the preference store again, and that is how tests in one process imitate a restart. The
 * tests plant raw text in the store or change the record and save it, then compare record, stored
 * text, secret store and log. Folders, device profile and stores are global, so the fixture sets
 * them up afresh for each test.
 */
#include "core/settings/config.h"
#include "core/settings/editor_config.h"
#include "core/settings/zw_player_prefs.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/lua/lua_env.h"
#include "engine/platform/device.h"
#include "engine/platform/folders.h"
#include "engine/platform/preferences.h"
#include "engine/platform/secrets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace Util::Resource;
using Engine::Json;
namespace fs = std::filesystem;

namespace {
// Each case gets its own persistent folder, a desktop device and no loaded record.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs and neighbouring tests out of each other's
        // files.
        dir = fs::temp_directory_path() / ("kalvet-settings-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "app");
        Engine::Folders::Setup(dir / "app", "com.example.settings", dir / "data");
        Engine::DeviceProfile::SetCurrent(Engine::DeviceProfile::Desktop());
        Engine::Log::Notice().Add(logger);
        // A record loaded by an earlier test would otherwise hide what this one puts in the store.
        ConfigManager::Forget();
    }
    void TearDown() override {
        Engine::Log::Notice().Remove(logger);
        ConfigManager::Forget();
        // Both stores are let go before the folder that holds their files is deleted.
        Engine::PreferenceStore::ReleaseInstance();
        Engine::SecretStore::ReleaseInstance();
        fs::remove_all(dir);
    }
    // Writes under ConfigManager's own key but past its Save, so a test can plant text that Save
    // would not produce, such as damaged JSON.
    void Store(const std::string& text) {
        Engine::PreferenceStore::Instance().SetString(ConfigManager::configKey, text);
        Engine::PreferenceStore::Instance().Save();
    }
    std::string Stored() { return Engine::PreferenceStore::Instance().GetString(ConfigManager::configKey); }

    fs::path dir;
    std::string log;
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> logger =
        [this](const std::string& text, const std::string&, Engine::LogLevel) { log += text + "\n"; };
};

// A desktop profile turned into an Android one, with the four hardware figures left to the caller.
// With interfaces false the list is present but empty, which the quality test uses as a case of
// its own.
Engine::DeviceProfile Phone(int gpu, int ram, int cpus, int mhz, bool interfaces = true) {
    Engine::DeviceProfile d = Engine::DeviceProfile::Desktop();
    d.platform = Engine::PlatformKind::Android;
    d.graphicsInterface = "OpenGLES3";
    d.supportsHdrRenderTexture = true;
    d.renderThread = true;
    d.graphicsMemoryMB = gpu;
    d.systemMemoryMB = ram;
    d.processorCount = cpus;
    d.processorFrequencyMHz = mhz;
    if (interfaces)
        d.networkInterfaces = std::vector<Engine::NetworkInterface>{{"wlan0", "10.0.0.2"}};
    else
        d.networkInterfaces = std::vector<Engine::NetworkInterface>{};
    return d;
}
} // namespace

TEST_F(Settings, FirstStartGivesDefaultsInTheStoredOrder) {
    auto cfg = ConfigManager::InstanceData();
    // This line marks a first start; the damaged-text test relies on its absence.
    EXPECT_NE(log.find("-----------首次登录初始化config"), std::string::npos);
    EXPECT_EQ(cfg->m_resourceConfig->m_curVer, 1);
    EXPECT_EQ(cfg->m_networkConfig->m_port, 8887);
    EXPECT_EQ(cfg->m_gameConfig->GameQuality(), 3);
    EXPECT_EQ(cfg->m_gameConfig->LastLoginServerId(), -1);
    EXPECT_EQ(cfg->m_audioConfig->MusicVolume(), 1);
    EXPECT_TRUE(cfg->m_noticeHotDic.empty());

    Json j = Json::Parse(cfg->ToJson());
    std::vector<std::string> keys;
    for (auto& [k, v] : j.Members()) keys.push_back(k);
    // Comparing a vector pins the order of the keys as well as their names, so reordering the
    // written fields fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"GameConfig", "GameQuality", "m_resourceConfig",
                                              "m_networkConfig", "m_gameConfig", "m_languageConfig",
                                              "m_audioConfig", "m_noticeHotDic"}));
    keys.clear();
    for (auto& [k, v] : j["m_gameConfig"].Members()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"GameQuality", "NoticeTime", "LastLoginServerId", "m_account",
                                              "m_token", "m_playerId", "m_dic", "m_appVer",
                                              "m_lastLoginServerId", "m_battleCourse"}));
    EXPECT_EQ(j["m_resourceConfig"]["m_workMode"].AsInt(), 0);
    // The derived suffix is written, while the language type itself is left out.
    EXPECT_TRUE(j["m_languageConfig"].Has("LangSuffix"));
    EXPECT_FALSE(j["m_languageConfig"].Has("langType"));
    // The quality is repeated at the top level and has to agree with the one in m_gameConfig.
    EXPECT_EQ(j["GameQuality"].AsInt(), 3);
}

TEST_F(Settings, PartialAndOddTextsAreRepaired) {
    struct Case {
        const char* text;
        int quality;
    };
    // Missing or null sections are filled with defaults and an unknown key is ignored. The quality
    // is held to 1 to 3: 7 becomes 3 and 0 becomes 1.
    for (const Case& c :
         {Case{R"({"m_audioConfig":{"MusicVolume":0.25}})", 3},
          Case{R"({"m_gameConfig":{"GameQuality":7}})", 3}, Case{R"({"m_gameConfig":{"GameQuality":0}})", 1},
          Case{R"({"m_gameConfig":null,"m_audioConfig":null,"Unknown":5})", 3}}) {
        auto cfg = Config::ToObject(c.text);
        ASSERT_TRUE(cfg->m_gameConfig) << c.text;
        EXPECT_EQ(cfg->m_gameConfig->GameQuality(), c.quality) << c.text;
        EXPECT_TRUE(cfg->m_networkConfig && cfg->m_resourceConfig && cfg->m_languageConfig &&
                    cfg->m_audioConfig);
        EXPECT_EQ(cfg->m_networkConfig->m_port, 8887);
    }
    EXPECT_EQ(Config::ToObject(R"({"m_audioConfig":{"MusicVolume":0.25}})")->m_audioConfig->MusicVolume(),
              0.25f);
    // ToObject repairs gaps but throws on broken syntax and on a value of the wrong type; falling
    // back to defaults is left to InstanceData, as the next test shows.
    EXPECT_THROW(Config::ToObject("{ not json"), Engine::FormatError);
    EXPECT_THROW(Config::ToObject(R"({"m_networkConfig":{"m_port":"eighty"}})"), Engine::FormatError);
}

TEST_F(Settings, ADamagedTextGivesDefaultsAndStaysUntilTheNextSave) {
    Store("{\"m_gameConfig\": [1, 2");
    auto cfg = ConfigManager::InstanceData();
    EXPECT_EQ(cfg->m_networkConfig->m_port, 8887);
    // Damaged text is not treated as a first start, so the first-start line must not appear.
    EXPECT_EQ(log.find("首次登录"), std::string::npos);
    // Loading leaves the damaged text as it was; only the Save below replaces it with valid JSON.
    EXPECT_EQ(Stored(), "{\"m_gameConfig\": [1, 2");
    ConfigManager::Save();
    EXPECT_NO_THROW(Json::Parse(Stored()));
}

TEST_F(Settings, QualityEstimateFollowsTheHardware) {
    struct Case {
        Engine::DeviceProfile device;
        int quality;
    };
    // The phone with 3000, 6000, 8 and 2000 rates 2. Lowering the clock to 1800 gives 1, raising
    // graphics memory to 7000 gives 3, and four processors give 1 even at 2400. An empty interface
    // list gives 3, like the desktop.
    for (auto& c : {Case{Engine::DeviceProfile::Desktop(), 3}, Case{Phone(3000, 6000, 8, 2000, false), 3},
                    Case{Phone(3000, 6000, 8, 2000), 2}, Case{Phone(3000, 6000, 8, 1800), 1},
                    Case{Phone(7000, 6000, 8, 2000), 3}, Case{Phone(3000, 6000, 4, 2400), 1}}) {
        // The estimate reads the current profile, so this comes first. SetUp puts the desktop back
        // for the next test.
        Engine::DeviceProfile::SetCurrent(c.device);
        GameConfig game;
        game.CalcGameQualityWhenFirstLaunch();
        EXPECT_EQ(game.GameQuality(), c.quality) << c.device.processorFrequencyMHz;
    }
}

TEST_F(Settings, NoticeMarksBattleCoursesAndLanguages) {
    auto cfg = ConfigManager::InstanceData();
    auto early = cfg->GetWebNoticeHotInfo(); // no account yet
    early->AddValue("n1");
    cfg->m_gameConfig->m_account = "A";
    auto marks = cfg->GetWebNoticeHotInfo();
    // Marks collected before login pass to the first account that asks: it gets the same object,
    // so "n1" is kept, and no entry with an empty name is left in the dictionary.
    EXPECT_EQ(marks, early);
    EXPECT_FALSE(cfg->m_noticeHotDic.contains(""));
    for (auto v : {"n2", "n3", "n4", "n5"}) marks->AddValue(v);
    // The argument is how many of the newest to keep: of n1 to n5, n4 and n5 remain.
    marks->ClearValues(2);
    EXPECT_EQ(marks->hotInfo, (std::vector<std::string>{"n4", "n5"}));

    cfg->m_gameConfig->AddBattleCourse("b1");
    EXPECT_TRUE(cfg->m_gameConfig->GetBattleCourse("b1"));
    cfg->m_gameConfig->m_account = "B";
    // Battle courses belong to the account that added them, so after the switch to B the mark from
    // A is not seen.
    EXPECT_FALSE(cfg->m_gameConfig->GetBattleCourse("b1"));

    // These hooks are static and stand in for the real language list. They are reset at the end so
    // that later tests don't see them.
    LanguageSource::SupportedLanguages() = [] { return std::vector<int>{1, 3}; };
    LanguageSource::DefaultLanguage() = [] { return 3; };
    LanguageConfig lang;
    // A new LanguageConfig has no language name yet, though LangType already answers with the
    // default, 3.
    EXPECT_EQ(lang.LangName(), "None");
    EXPECT_EQ(lang.LangType(), 3);
    EXPECT_EQ(lang.LangSuffix(), "_en");
    // 7 is not in the supported list, so the change is refused and the current language stays.
    EXPECT_FALSE(lang.ChangeLanguageType(7));
    EXPECT_EQ(lang.LangType(), 3);
    EXPECT_TRUE(lang.ChangeLanguageType(1));
    EXPECT_EQ(lang.LangName(), "ChineseSimplified");
    LanguageSource::SupportedLanguages().Reset();
    LanguageSource::DefaultLanguage().Reset();
}

TEST_F(Settings, SavedSettingsReachTheNextProcessAndTheTokenStaysSecret) {
    const std::string token = "tok-3c1f9a7e-secret";
    // A real second process shows that the values travel through files and not through memory. The
    // parent has not loaded a record yet, so what it reads below must come from what the child
    // saved.
    pid_t child = ::fork();
    if (child == 0) {
        auto cfg = ConfigManager::InstanceData();
        cfg->m_gameConfig->m_account = "ann";
        cfg->m_gameConfig->m_token = token;
        cfg->m_audioConfig->SFXVolume(0.5f);
        // The child must save before it leaves through _exit, which skips the fixture's TearDown;
        // that would delete the folder the parent still needs.
        ConfigManager::Save();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // WIFEXITED also catches a child that was killed by a signal; the exit status alone would not
    // mean anything then.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto cfg = ConfigManager::InstanceData();
    EXPECT_EQ(cfg->m_gameConfig->m_account, "ann");
    EXPECT_EQ(cfg->m_gameConfig->m_token, token);
    EXPECT_EQ(cfg->m_audioConfig->SFXVolume(), 0.5f);
    EXPECT_EQ(Stored().find(token), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos);
    // Looks through all regular files below the test folder, the secret store's own included, so
    // the token may not lie readable in any of them.
    for (auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            EXPECT_EQ(Engine::ReadFile(entry.path()).find(token), std::string::npos) << entry.path();

    // Clear drops the stored text and the token; Save brings the record back.
    ConfigManager::Clear();
    EXPECT_EQ(Stored(), "");
    EXPECT_EQ(Engine::SecretStore::Instance().Get("ConfigManager.m_token"), "");
    ConfigManager::Save();
    // Clear leaves the loaded record in memory, so the account name can be written again.
    EXPECT_NE(Stored().find("\"ann\""), std::string::npos);
}

TEST_F(Settings, AnOlderTextWithATokenInTheClearMovesIt) {
    // Older text may hold the token inside the JSON. Loading still accepts it, and the next Save
    // takes it out of the text and puts it into the secret store.
    Store(R"({"m_gameConfig":{"m_account":"bo","m_token":"old-clear-token"}})");
    auto cfg = ConfigManager::InstanceData();
    EXPECT_EQ(cfg->m_gameConfig->m_token, "old-clear-token");
    ConfigManager::Save();
    EXPECT_EQ(Stored().find("old-clear-token"), std::string::npos);
    EXPECT_EQ(Engine::SecretStore::Instance().Get("ConfigManager.m_token"), "old-clear-token");
}

TEST_F(Settings, ScriptsReachTheRecordAndTheHubPrefs) {
    EXPECT_EQ(ZWPlayerPrefs::GetString("missing"), "");
    // Reading a preference logs its key, while the check below makes sure that SetString doesn't
    // log the value.
    EXPECT_NE(log.find("【Yarlo】======  ZWPlayerPrefs GetString ======  missing\t"), std::string::npos);
    ZWPlayerPrefs::SetString("k", "hidden-value");
    EXPECT_EQ(log.find("hidden-value"), std::string::npos);

    Engine::LuaEnv lua;
    // InstanceData is read as a property here, without a call. Assignments pass through the same
    // limits as in C++: a GameQuality of 9 ends as 3, which is HIGH, and the top-level GameQuality
    // shows it at once.
    lua.DoString(R"(
        local M = Native.Util.Resource.ConfigManager
        local cfg = M.InstanceData
        cfg.m_audioConfig.MusicVolume = 0.5
        cfg.m_gameConfig.GameQuality = 9
        cfg.m_gameConfig.m_dic["seen"] = "yes"
        assert(cfg.GameQuality == Native.Util.Resource.GameQualityType.HIGH)
        M.Save()
    )");
    // Drops the record the script changed, so the checks below see what its Save wrote and not
    // what was left in memory.
    ConfigManager::Forget();
    auto cfg = ConfigManager::InstanceData();
    EXPECT_EQ(cfg->m_audioConfig->MusicVolume(), 0.5f);
    EXPECT_EQ(cfg->m_gameConfig->GameQuality(), 3);
    EXPECT_EQ(cfg->m_gameConfig->m_dic.at("seen"), "yes");

    auto editor = EditorConfigManager::Instance();
    editor->bForceLocalLua = true;
    EditorConfigManager::Save();
    // Editor settings are stored under a key of their own, and a field the test never touched is
    // written with its default.
    EXPECT_EQ(
        Json::Parse(Engine::PreferenceStore::Instance().GetString("EditorConfig"))["PlatformName"].AsString(),
        "EDITOR");
}
