// Localization from language assets that the hub's scripts load, frames late: the start from a
// saved or the device's choice, the fallback for a missing language, quick switches, texts that
// follow the language with arguments and phrases, a restart, and damaged translations.
#include "text/language_assets/zw_localization.h"

#include "core/settings/zw_player_prefs.h"
#include "engine/assets/bundle/packaged_resources.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/platform/device.h"
#include "engine/platform/folders.h"
#include "engine/platform/preferences.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "hub/script_host/zw_puerts_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Yarlo;
namespace fs = std::filesystem;

namespace {

// Script state that the tests read and set. A number in delays, keyed by path, overrides the
// common delay of 3 for that path. A test's own handler fills changes. The script runs again when
// a host starts, so the lists begin empty and the delay is 3 again after a restart.
const char* kAppInit = R"(
globalThis.frames = 0;
globalThis.requests = [];
globalThis.pending = [];
globalThis.delay = 3;
globalThis.delays = {};
globalThis.changes = [];
Native.ZWPuertsManager.inited = true;
)";

// ResourceLoadAsync answers after globalThis.delay frames (or a path's own delay; 0 answers
// inside the request) with the packaged asset of that path, or null.
const char* kFunctionCaller = R"(
function answer(p) {
    p.done(Native.Engine.PackagedResources.Load(p.path.replace(/\.asset$/, "")));
}
export function jSUpdate() {
    globalThis.frames++;
    const due = globalThis.pending.filter(p => p.at <= globalThis.frames);
    globalThis.pending = globalThis.pending.filter(p => p.at > globalThis.frames);
    for (const p of due) answer(p);
}
export function jSFixedUpdate() {}
export function appActiveTrue() {}
export function appBeginLoading() {}
export function appDestroy() {}
export function ResourceLoadAsync(path, owner, done) {
    globalThis.requests.push(path + (owner ? " with an owner" : ""));
    const delay = globalThis.delays[path] ?? globalThis.delay;
    const p = { path, done, at: globalThis.frames + delay };
    if (delay === 0) answer(p); else globalThis.pending.push(p);
}
)";

// Builds the JSON of a language asset by hand from phrase and text pairs. Each text is itself a
// JSON object stored as a string, so it is decoded twice: once with the asset and once as a
// translation. No pairs give an empty translations array.
std::string Asset(const std::string& language, std::vector<std::pair<std::string, std::string>> phrases) {
    std::string s =
        R"({"$type": "Yarlo.ZWLanguageSource", "language": ")" + language + R"(", "translations": [)";
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        std::string text;
        // Only quotes are escaped, so {"English":"a rose"} is written as {\"English\":\"a rose\"}.
        // A backslash passes through unchanged and must be doubled by the caller: the two in
        // ONLY_EN become one when the asset is read, which leaves a \n escape for the inner JSON.
        for (char c : phrases[i].second) text += c == '"' ? std::string("\\\"") : std::string(1, c);
        // The comma goes before each entry but the first, since JSON allows none after the last.
        s += (i ? "," : "") + std::string(R"({"$type": "Yarlo.ZWLocalizeTranslation", "phrase": ")") +
             phrases[i].first + R"(", "text": ")" + text + "\"}";
    }
    return s + "]}";
}

// Gives each test its own folder, preference store, scene and script host. The localization
// control, device profile, log and preferences are process-wide, so SetUp puts them in a known
// state and must do so before the host starts.
class Localization : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetTerminal(false);
        // Collects messages of every level, because the tests search this text for what a fallback
        // or a damaged entry logs.
        logHandler = [this](const std::string& text, const std::string&, Engine::LogLevel) {
            log += text + "\n";
        };
        Engine::Log::Notice().Add(logHandler);
        // The test's name keeps the folders of different tests apart.
        dir = fs::temp_directory_path() /
              ("kalvet_l10n_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, so that no old asset or preference
        // is found.
        fs::remove_all(dir);
        const fs::path res = dir / "app" / "resources";
        fs::create_directories(res / "puerts");
        fs::create_directories(res / "zwCode");
        fs::create_directories(res / "Localization");
        Write(res / "puerts" / "appInit.mjs", kAppInit);
        Write(res / "zwCode" / "functionCaller.mjs", kFunctionCaller);
        Write(res / "Localization" / "English.asset.json",
              Asset("English", {{"HELLO", R"({"English":"Hello {0}"})"},
                                {"GIFT", R"({"English":"{0} sends {1}"})"},
                                {"ROSE", R"({"English":"a rose"})"},
                                {"QUOTE", R"({"English":"“Hi”，you"})"},
                                {"ONLY_EN", R"({"English":"only\\nEnglish"})"}}));
        // TWO, NONE, BROKEN and NULL are damaged on purpose: two values, no value, text that is
        // not JSON, and a null value. QUOTE holds the same text as in English, which shows that
        // punctuation is converted for English only.
        Write(res / "Localization" / "ChineseTraditional.asset.json",
              Asset("ChineseTraditional", {{"HELLO", R"({"ChineseTraditional":"你好 {0}"})"},
                                           {"GIFT", R"({"ChineseTraditional":"{0} 送出 {1}"})"},
                                           {"ROSE", R"({"ChineseTraditional":"玫瑰"})"},
                                           {"QUOTE", R"({"ChineseTraditional":"“Hi”，you"})"},
                                           {"TWO", R"({"a":"x","b":"y"})"},
                                           {"NONE", R"({})"},
                                           {"BROKEN", R"(not json)"},
                                           {"NULL", R"({"ChineseTraditional":null})"}}));
        Write(
            res / "Localization" / "Chinese.asset.json",
            Asset("Chinese", {{"HELLO", R"({"Chinese":"你好 {0}"})"}, {"ROSE", R"({"Chinese":"玫瑰花"})"}}));
        // The folders are set before the preference store is released and used again, so that the
        // store opens under this test's data folder.
        Engine::Folders::Setup(dir / "app", "hub.l10n", dir / "data");
        Engine::PackagedResources::SetFolder(res);
        Engine::PreferenceStore::ReleaseInstance(); // the store of this test's folder
        // With no saved language, Init starts from the device's. Tests that need a saved choice
        // write it before they call Init.
        ZWPlayerPrefs::DeleteAll();
        // The profile outlives a test, and the culture test ends with French in it, so the
        // language is set here each time.
        SetDeviceLanguage("English");
        ZWLocalizationControl::ResetForTests();
        Engine::Time::Reset();
        // Fixed time steps make runs repeatable. The answers themselves wait for a count of
        // frames, not for seconds.
        Engine::Time::UseSteppedClock(0.1f);
        Engine::SceneManager::CreateScene("Test");
        // Comes last, since the host needs the script files and the resource folder set up above.
        StartHost();
    }
    // The host goes first, while the frame loop and the assets its scripts may hold still exist.
    // The preferences are deleted before their store is released.
    void TearDown() override {
        if (auto host = ZWPuertsManager::inst()) host->DestroySelf();
        Engine::FrameLoop::Shutdown();
        ZWLocalizationControl::ResetForTests();
        Engine::PackagedResources::UnloadAll();
        ZWPlayerPrefs::DeleteAll();
        Engine::PreferenceStore::ReleaseInstance();
        // The handler captures this fixture, so it must be removed before the fixture is
        // destroyed. Doing it this late still records messages logged during the shutdown.
        Engine::Log::Notice().Remove(logHandler);
        fs::remove_all(dir);
        Engine::Log::SetTerminal(true);
    }

    // Copies the current profile and replaces only the language, so the other device values stay
    // as they were.
    static void SetDeviceLanguage(std::string language) {
        Engine::DeviceProfile p = Engine::DeviceProfile::Current();
        p.language = std::move(language);
        Engine::DeviceProfile::SetCurrent(std::move(p));
    }
    static void Write(const fs::path& p, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(p, std::ios::binary) << text;
    }
    void StartHost() { ZWPuertsManager::Init(false); }
    template <class T = std::string>
    T Js(const std::string& code) {
        return ZWPuertsManager::inst()->ZWEval<T>(code, "");
    }
    void Run(const std::string& code) { ZWPuertsManager::inst()->ZWEval(code); }
    // A request made at frame 0 with delay 3 is due when jSUpdate raises the count to 3, so
    // Frames(4) covers one load and Frames(8) covers two in a row.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::FrameLoop::Step();
    }

    fs::path dir;
    std::string log;
    Engine::Event<const std::string&, const std::string&, Engine::LogLevel>::Handler logHandler;
};

// A label with a text that follows the language, made and driven from JavaScript.
const char* kLabel = R"(
    globalThis.Y = Native.Yarlo;
    globalThis.E = Native.Engine;
    globalThis.label = E.UI.CreateObject("Label").sceneObject;
    globalThis.lb = label.AddComponent(E.Text);
    globalThis.special = label.AddComponent(Y.ZWLocalizationSpecialText);
)";

} // namespace

TEST_F(Localization, FreshEnglishDeviceLoadsOnlyTheDefault) {
    Run("Native.Yarlo.ZWLocalizationManager.Init();");
    EXPECT_EQ(Js("requests.join('|')"), "Localization/English.asset");
    EXPECT_EQ(ZWLocalizationControl::CurrentLanguage(), ""); // unset until the asset answers
    EXPECT_EQ(Js("Native.Yarlo.ZWLocalizationManager.GetTranslationText('HELLO')"),
              "未正确读取到的文本_HELLO");
    Frames(4);
    // Still one request: the device's language is also the default, so the asset already loaded
    // serves both.
    EXPECT_EQ(Js("requests.join('|')"), "Localization/English.asset");
    EXPECT_EQ(Js("Native.Yarlo.ZWLocalizationManager.GetCurrentLanguage()"), "English");
    EXPECT_EQ(Js("Native.Yarlo.ZWLocalizationManager.GetFormatText('GIFT', ['Ann', 'a hat'])"),
              "Ann sends a hat");
    // Straight quotes and an ASCII comma in English; the backslash-n sequence becomes a line break.
    EXPECT_EQ(Js("Native.Yarlo.ZWLocalizationManager.GetTranslationText('QUOTE')"), "\"Hi\",you");
    EXPECT_EQ(Js("Native.Yarlo.ZWLocalizationManager.GetTranslationText('ONLY_EN')"), "only\nEnglish");
    // For an unknown phrase, true returns the bare phrase and false puts the error prefix before
    // it.
    EXPECT_EQ(Js("Native.Yarlo.ZWLocalizationManager.GetTranslationText('NOPE', true)"), "NOPE");
    EXPECT_EQ(Js("Native.Yarlo.ZWLocalizationManager.GetTranslationText('NOPE', false)"),
              "未正确读取到的文本_NOPE");
    // The language taken from the device is saved as well, though no script chose it.
    EXPECT_EQ(ZWPlayerPrefs::GetString("Localization.language1"), "English");
}

// Follows one label through a start, a switch and a restart, with the saved name as the only thing
// carried over the restart.
TEST_F(Localization, SavedChoiceFollowedByTextsAndSurvivingARestart) {
    ZWPlayerPrefs::SetString("Localization.language1", "ChineseTraditional");
    Run(kLabel);
    // The third list names the arguments that are phrases: "" leaves "Ann" as it is, while "ROSE"
    // is replaced by its translation. SetText runs before Init, so the label has to wait for a
    // language.
    Run(R"(
        Y.ZWLocalizationControl.OnLanguageChanged.Add(() => changes.push(Y.ZWLocalizationControl.CurrentLanguage));
        special.SetText("GIFT", ["Ann", "ROSE"], ["", "ROSE"]);
        Y.ZWLocalizationManager.Init();
    )");
    // English is due at frame 3 and only then is the saved language requested, due about frame 6.
    // Frame 4 therefore falls between the event and the arrival of the texts.
    Frames(4); // the default answers; the saved language is requested, the event fires at once
    EXPECT_EQ(Js("changes.join('|')"), "ChineseTraditional");
    EXPECT_EQ(Js("requests.join('|')"), "Localization/English.asset|Localization/ChineseTraditional.asset");
    EXPECT_EQ(Js("lb.text"), ""); // its source has not come yet
    Frames(4);                    // it arrives after the event: the text follows without a second one
    EXPECT_EQ(Js<int>("changes.length"), 1);
    EXPECT_EQ(Js("lb.text"), "Ann 送出 玫瑰");
    EXPECT_EQ(Js("Y.ZWLocalizationManager.GetTranslationText('QUOTE')"), "“Hi”，you");

    // No frames are needed here, because the English source has been loaded since the start.
    Run("Y.ZWLocalizationManager.SetCurrentLanguage('English')");
    EXPECT_EQ(Js("lb.text"), "Ann sends a rose");
    EXPECT_EQ(ZWPlayerPrefs::GetString("Localization.language1"), "English");

    // A restart: the store is closed and opened again, the scripts and the control start anew.
    Run("Y.ZWLocalizationManager.SetCurrentLanguage('ChineseTraditional')");
    Frames(4);
    EXPECT_EQ(ZWPlayerPrefs::GetString("Localization.language1"), "ChineseTraditional");
    // Takes the same steps as TearDown but leaves out DeleteAll, so the saved language is still
    // there when the store opens again.
    ZWPuertsManager::inst()->DestroySelf();
    Engine::FrameLoop::Shutdown();
    Engine::PreferenceStore::ReleaseInstance();
    // Without this the control would keep its language in memory, and the test would not show that
    // the name came from the store.
    ZWLocalizationControl::ResetForTests();
    Engine::SceneManager::CreateScene("Again");
    StartHost();
    Run(kLabel);
    Run("special.SetText('HELLO', ['Bo']); Y.ZWLocalizationManager.Init();");
    Frames(8);
    EXPECT_EQ(ZWLocalizationControl::CurrentLanguage(), "ChineseTraditional") << log;
    EXPECT_EQ(Js("lb.text"), "你好 Bo");
}

// No Japanese asset is written, so the loader answers null. English becomes current while the
// preference still says Japanese.
TEST_F(Localization, MissingLanguageFallsBackAndKeepsTheSavedName) {
    ZWPlayerPrefs::SetString("Localization.language1", "Japanese");
    Run(kLabel);
    Run("special.SetText('HELLO', ['Cy']); Y.ZWLocalizationManager.Init();");
    Frames(8);
    EXPECT_EQ(ZWLocalizationControl::CurrentLanguage(), "English");
    EXPECT_NE(log.find("[【Yarlo】游戏没有此语言：Japanese"), std::string::npos);
    EXPECT_EQ(ZWPlayerPrefs::GetString("Localization.language1"), "Japanese");
    EXPECT_EQ(Js("lb.text"), "Hello Cy");
}

TEST_F(Localization, TwoQuickSwitchesEndInTheSecond) {
    Run(kLabel);
    // The delays are set after Init, so the English request keeps the common delay of 3.
    Run(R"(
        special.SetText("HELLO", ["Di"]);
        Y.ZWLocalizationManager.Init();
        delays["Localization/ChineseTraditional.asset"] = 6;  // the first answers last
        delays["Localization/Chinese.asset"] = 2;
    )");
    Frames(4);
    // Both requests are made at frame 4: Chinese is due at frame 6 and ChineseTraditional at frame
    // 10. The answer to the abandoned choice comes last and must not replace the newer one.
    Run("Y.ZWLocalizationManager.SetCurrentLanguage('ChineseTraditional');"
        "Y.ZWLocalizationManager.SetCurrentLanguage('Chinese');");
    Frames(10);
    EXPECT_EQ(ZWLocalizationControl::CurrentLanguage(), "Chinese");
    // The source is checked as well as the name, since a late answer could change one without the
    // other.
    EXPECT_EQ(ZWLocalizationControl::CurrentSource()->language, "Chinese");
    EXPECT_EQ(Js("Y.ZWLocalizationManager.GetTranslationText('ROSE')"), "玫瑰花");
    EXPECT_EQ(Js("lb.text"), "你好 Di");
    EXPECT_EQ(ZWPlayerPrefs::GetString("Localization.language1"), "Chinese");
}

// With a delay of 0 the callback runs inside ResourceLoadAsync, before the request returns, so
// both loads finish without a single frame.
TEST_F(Localization, SynchronousAnswersAndNoOwner) {
    Run(R"(delay = 0; globalThis.Y = Native.Yarlo; Y.ZWLocalizationManager.Init();
           Y.ZWLocalizationManager.SetCurrentLanguage('ChineseTraditional');)");
    // The script adds " with an owner" to a request that passes one, so this exact match also
    // shows that none was passed.
    EXPECT_EQ(Js("requests.join('|')"), "Localization/English.asset|Localization/ChineseTraditional.asset");
    EXPECT_EQ(Js("Y.ZWLocalizationManager.GetTranslationText('ROSE')"), "玫瑰");
}

TEST_F(Localization, DamagedTranslationsLogOrThrowAndNeverCrash) {
    ZWPlayerPrefs::SetString("Localization.language1", "ChineseTraditional");
    Run(kLabel);
    Run("Y.ZWLocalizationManager.Init();");
    Frames(8);
    // Two values or none give an empty text and a log line with the phrase and its raw JSON, but
    // no exception.
    EXPECT_EQ(Js("Y.ZWLocalizationManager.GetTranslationText('TWO')"), "");
    EXPECT_NE(log.find("请检查TWO 该多语言key下有多条对应值------>{\"a\":\"x\",\"b\":\"y\"}"),
              std::string::npos);
    EXPECT_EQ(Js("Y.ZWLocalizationManager.GetTranslationText('NONE')"), "");
    EXPECT_NE(log.find("请检查NONE 该多语言key下没有对应值------>{}"), std::string::npos);
    // These two throw instead. The script returns the caught exception as text, so an empty result
    // would mean that nothing was thrown.
    for (const char* phrase : {"BROKEN", "NULL"})
        EXPECT_NE(Js("(() => { try { Y.ZWLocalizationManager.GetTranslationText('" + std::string(phrase) +
                     "'); return ''; } catch (e) { return String(e); } })()"),
                  "")
            << phrase;
    EXPECT_NE(
        Js("(() => { try { Y.ZWLocalizationControl.GetTranslationLocalizeTranslation(null); return ''; }"
           " catch (e) { return String(e); } })()")
            .find("trans is null"),
        std::string::npos);
    // A text whose translation is damaged stays as it was.
    Run("lb.text = 'before'; special.SetText('BROKEN');");
    EXPECT_EQ(Js("lb.text"), "before");
    // A label destroyed while its language loads is simply gone when the answer comes.
    Run("Y.ZWLocalizationManager.SetCurrentLanguage('Chinese'); E.SceneObject.Destroy(label);");
    // The load runs to its end and changes the language although the label that listened is gone.
    Frames(8);
    EXPECT_EQ(ZWLocalizationControl::CurrentLanguage(), "Chinese");
}

TEST_F(Localization, TranslationsPhrasesAndCultures) {
    struct Case {
        const char *top, *text, *stored;
    } cases[] = {
        {"English,Chinese", "Hi,你好,extra", R"({"English":"Hi","Chinese":"你好"})"},
        {"English", "Hi", R"({"English":"Hi"})"},
        {"English,Chinese", "Hi", ""},  // fewer texts than languages
        {"English,English", "a,b", ""}, // a language twice
    };
    // Texts pair with languages by position, so the surplus "extra" is dropped. A mismatch the
    // other way, or a repeated language, leaves the stored text empty.
    for (const Case& c : cases)
        EXPECT_EQ(ZWLocalizeTranslation("P", c.top, c.text).text, c.stored) << c.top << " / " << c.text;
    EXPECT_NE(log.find("语言表字段：P 出错"), std::string::npos);

    using Args = std::vector<std::optional<std::string>>;
    // Doubled braces become single ones, and a phrase's place in {[...]} is left for a later step.
    EXPECT_EQ(FormatPositional("{1}-{0} {{x}} {[ROSE]}", Args{"a", "b"}), "b-a {x} {[ROSE]}");
    // An argument without a value prints as nothing, while an index past the end of the list
    // throws.
    EXPECT_EQ(FormatPositional("{0}{1}", Args{"a", std::nullopt}), "a");
    EXPECT_THROW(FormatPositional("{2}", Args{"a"}), Engine::FormatError);

    // Phrase objects on the English source: Format fills "{0}" first, then the phrase's place.
    Run("Native.Yarlo.ZWLocalizationManager.Init();");
    Frames(4);
    // The phrases are looked up on construction, so the source must be loaded by now. An unknown
    // one keeps its position with no value, so the others do not shift.
    auto phrase = Engine::MakeRef<ZWLocalizationTextPhrase>(std::vector<std::string>{"NOPE", "ROSE"});
    EXPECT_EQ(phrase->texts[0], std::nullopt);
    EXPECT_EQ(phrase->texts[1], "a rose");
    EXPECT_EQ(phrase->Format("{0} gives {[ROSE]}", Args{"Ed"}), "Ed gives a rose");
    // Only the last of the seven is a known phrase, and the constructor throws rather than leave
    // it out.
    std::vector<std::string> seven = {"x", "x", "x", "x", "x", "x", "ROSE"};
    EXPECT_THROW(ZWLocalizationTextPhrase{seven}, Engine::IndexError);

    // A duplicate phrase stops the rebuild at that entry and keeps the list.
    auto source = Engine::MakeRef<ZWLanguageSource>();
    source->translations = {Engine::MakeRef<ZWLocalizeTranslation>("A", "English", "1"),
                            Engine::MakeRef<ZWLocalizeTranslation>("A", "English", "2")};
    EXPECT_THROW(source->OnAfterDeserialize(), Engine::ArgumentError);
    // The first "A" was indexed before the second one threw, so it can still be found.
    EXPECT_TRUE(source->GetTranslation("A"));
    EXPECT_EQ(source->translations.size(), 2u);

    // An unlisted culture such as fr-FR gives ChineseTraditional, whereas an unlisted device
    // language below gives English. The two lookups have different fallbacks.
    struct Culture {
        const char *name, *language;
    } cultures[] = {{"zh", "Chinese"},
                    {"zh-TW", "ChineseTraditional"},
                    {"en-PH", "English"},
                    {"fr-FR", "ChineseTraditional"}};
    for (const Culture& c : cultures) {
        ZWLocalizationManager::cultureName(c.name);
        EXPECT_EQ(ZWLocalizationManager::GetCurrentSystemLanguage(), c.language) << c.name;
    }
    // The culture name is static and outlasts this test, so the loop's last value, fr-FR, must not
    // stay in place.
    ZWLocalizationManager::cultureName("en-US");
    struct Device {
        const char *device, *language;
    } devices[] = {{"Chinese", "Chinese"},
                   {"ChineseSimplified", "Chinese"},
                   {"ChineseTraditional", "ChineseTraditional"},
                   {"English", "English"},
                   {"French", "English"}};
    // Plain "Chinese" and "ChineseSimplified" both map to the asset name Chinese; only the
    // traditional one has a name of its own.
    for (const Device& d : devices) {
        SetDeviceLanguage(d.device);
        EXPECT_EQ(ZWLocalizationControl::SystemLanguage(), d.language) << d.device;
    }
}
