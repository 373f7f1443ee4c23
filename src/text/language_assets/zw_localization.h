// The hub's localization from language assets. Each language has one asset,
// "Localization/{language}.asset", a ZWLanguageSource that maps phrase names to translations.
// ZWLocalizationControl keeps the current and the default language and their sources and has
// the scripts load the assets (the export "ResourceLoadAsync" of the script host), so answers may
// come frames after the request; ZWLocalizationManager starts it, saves the choice under
// "Localization.language1" and answers lookups with fallbacks; ZWLocalizationSpecialText keeps a
// UI text in step with the language.
//
//     Yarlo.ZWLocalizationManager.Init();                   // loads the default language's asset
//     Yarlo.ZWLocalizationManager.SetCurrentLanguage("ChineseTraditional");
//     label.AddComponent(Yarlo.ZWLocalizationSpecialText).SetText("HELLO", ["Ann"]);
//
// Translations come from outside: a broken one is logged and gives empty text or an error, never
// a crash. Main thread only; the control's state lives for the process.
#pragma once
#include "engine/assets/template.h"
#include "engine/base/callback.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/ui/text.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Yarlo {

/// A culture or language name and the language it belongs to.
struct SCRIPT(JS) ZWLanguageCulture {
    ZWLanguageCulture() = default;
    ZWLanguageCulture(std::string Name, std::string Language)
        : Name(std::move(Name))
        , Language(std::move(Language)) {}
    std::string Name;
    std::string Language;
};

/// One phrase: its name and its text per language, as a JSON object of language name to text.
class SCRIPT(JS) ZWLocalizeTranslation final : public Engine::Object {
public:
    ZWLocalizeTranslation() = default;
    /// Pairs the comma-separated language names of top with the comma-separated texts of text;
    /// fewer texts than names, or a name given twice, is logged and leaves text empty.
    ZWLocalizeTranslation(std::string phrase, std::string top, std::string text);
    STORED() std::string phrase;
    STORED() std::string text;
};

/// A language asset: the translations of one language, by phrase name.
class SCRIPT(JS) ZWLanguageSource : public Engine::Object, public Engine::AfterLoad {
public:
    STORED() std::string language;
    /// The stored form; empty once loaded (the dictionary holds the entries).
    STORED() std::vector<Engine::Ref<ZWLocalizeTranslation>> translations;

    /// Fills translations from the dictionary, in its order.
    virtual void OnBeforeSerialize();
    /// Moves translations into the dictionary under their phrases; a phrase given twice throws
    /// (ArgumentException) at that entry, keeping the entries before it and the list.
    virtual void OnAfterDeserialize();
    void SetTranslations(std::map<std::string, Engine::Ref<ZWLocalizeTranslation>> datas);
    /// The entry of that phrase, or none.
    Engine::Ref<ZWLocalizeTranslation> GetTranslation(std::string phraseName) const;

    NOSCRIPT void OnAfterLoad() override { OnAfterDeserialize(); }

private:
    std::vector<std::pair<std::string, Engine::Ref<ZWLocalizeTranslation>>> _dicTranslations;
    std::unordered_map<std::string, std::size_t> _index;
};

class SCRIPT(JS) ZWLocalizationControl {
public:
    /// The built-in culture table.
    NOSCRIPT static std::vector<ZWLanguageCulture> DefaultCultures();

    static inline Engine::Event<> OnLanguageChanged;
    static inline std::vector<std::string> Languages = {"Chinese", "ChineseTraditional", "English"};
    static inline std::vector<ZWLanguageCulture> Cultures = DefaultCultures();

    /// Loads the default language's asset; when it answers, picks the saved or the device's
    /// language.
    static void Init();
    PROPERTY static std::string CurrentLanguage() { return _CurrentLanguage; }
    /// Changes the language when it differs from the current one.
    static void SetCurrentLanguage(std::string newLanguage);
    /// Logs the old default and makes language the default; loads nothing.
    static void SetDefaultLanguage(std::string language);
    /// The device language mapped onto Languages, then Cultures, else the default language.
    static std::string SystemLanguage();
    static Engine::Ref<ZWLocalizeTranslation> GetTranslation(std::string phraseName);
    static std::optional<std::string> GetTranslationText(std::string phraseName, int job = 0);
    static std::optional<std::string> GetDefaultLanguageSource(std::string phraseName, int job = 0);
    /// The one text of a translation; several or none log and give empty text; a text that is
    /// not a JSON object, a null value or no translation throws.
    static std::string GetTranslationLocalizeTranslation(Engine::Ref<ZWLocalizeTranslation> trans,
                                                         int profession = 0);

    /// The whole state back to its start (tests run many starts in one process).
    NOSCRIPT static void ResetForTests();
    NOSCRIPT static const Engine::Ref<ZWLanguageSource>& CurrentSource() { return languageSource; }

private:
    static void SetLanguage(std::string language);
    static void LoadDefaultLanguage();
    static void OnDefaultLoaded(std::uint64_t start, Engine::Ref<Engine::Object> o);
    static void OnLanguageLoaded(std::uint64_t request, std::string language, Engine::Ref<Engine::Object> o);
    static void Request(const std::string& path, Engine::Callback<void(Engine::Ref<Engine::Object>)> done);

    static inline Engine::Ref<ZWLanguageSource> languageSource;
    static inline Engine::Ref<ZWLanguageSource> defaultLanguageSource;
    static inline std::string DefaultLanguage = "English";
    static inline std::string _CurrentLanguage;
    // Each start and each language request counts up, so a late answer to an earlier one is
    // recognised and dropped.
    static inline std::uint64_t startCount_ = 0;
    static inline std::uint64_t requestCount_ = 0;
    static inline bool pending_ = false;
};

/// Up to 6 phrases whose texts fill a format's arguments and "{[phrase]}" places.
class SCRIPT(JS) ZWLocalizationTextPhrase final : public Engine::Object {
public:
    static constexpr int kSlots = 6;
    explicit ZWLocalizationTextPhrase(std::vector<std::string> phrases);
    ZWLocalizationTextPhrase(std::vector<std::string> phrases, std::vector<std::optional<std::string>> args);

    std::vector<Engine::Ref<ZWLocalizeTranslation>> translations;
    std::vector<std::optional<std::string>> texts = std::vector<std::optional<std::string>>(kSlots);

    /// Each translation again from the current source (dropping those it no longer has), and
    /// the texts with them.
    void UpdateTranslations();
    /// Positional formatting of text with args, then each "{[phrase]}" replaced by its text.
    std::string Format(std::string text, std::vector<std::optional<std::string>> args);

private:
    void Fill();
    std::vector<std::string> phrases_;
    std::vector<std::optional<std::string>> args_;
    bool withArgs_ = false;
};

class SCRIPT(JS) ZWLocalizationManager final : public Engine::Component {
public:
    /// A new object "ZWLocalizationManager" with this component, kept across scene loads.
    static void Init();
    void ReloadLocalizationAsset();
    static std::string GetTranslationText(std::string phraseName, bool isReturnBase = false, int job = 0);
    static std::string GetFormatText(std::string phraseName, std::vector<std::optional<std::string>> args);
    static std::string GetCurrentLanguage();
    static void SetCurrentLanguage(std::string newLanguage);
    static void SetDefaultLanguage(std::string defaultLanguage);
    /// The language of the process culture ("zh-CN", "en-US"...), "ChineseTraditional" for any
    /// other culture.
    static std::string GetCurrentSystemLanguage();
    static std::string GetFontPath();

    /// The process culture's name; "en-US" until set.
    PROPERTY static std::string cultureName() { return cultureName_; }
    PROPERTY static void cultureName(std::string name) { cultureName_ = std::move(name); }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void Save();
    std::string language;
    Engine::Callback<void()> save_;
    static inline std::string cultureName_ = "en-US";
};

/// Keeps the UI text of its object showing its phrase in the current language.
class SCRIPT(JS) ZWLocalizationSpecialText : public Engine::Component {
public:
    PROPERTY std::string PhraseName() const { return phraseName; }
    PROPERTY void PhraseName(std::string value);
    void SetText(std::string phrase);
    void SetText(std::string phrase, std::vector<std::optional<std::string>> args);
    void SetText(std::string phrase, std::vector<std::optional<std::string>> args,
                 std::vector<std::string> phrases);
    void SetArgs(std::vector<std::optional<std::string>> args, std::vector<std::string> phrases);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    std::string phraseName;
    Engine::Ref<ZWLocalizeTranslation> trans;

private:
    void FollowLanguage();
    void Resolve();
    void UpdateText();

    std::string currentLanguage;
    std::vector<std::optional<std::string>> args;
    std::vector<std::string> phrases;
    Engine::Ref<ZWLocalizationTextPhrase> textPhrase;
    Engine::Ref<Engine::Text> lb;
    Engine::Callback<void()> follow_, resolve_;
};

/// Holds a phrase name for a UI text; it does not follow the language.
class SCRIPT(JS) ZWLocalizationText : public Engine::Component {
public:
    PROPERTY std::string PhraseName() const { return phraseName; }
    PROPERTY void PhraseName(std::string value) { phraseName = std::move(value); }
    /// Empties the UI text.
    void ClearText();
    void SetArgs(std::vector<std::optional<std::string>> args, std::vector<std::string> phrases) {}
    void SetText(std::string phrase, std::vector<std::optional<std::string>> args) {}
    Engine::Ref<Engine::Text> lb;

protected:
    void OnCreate() override;
    std::string phraseName;
};

/// Marks fields that hold a language name; nothing reads it.
class SCRIPT(JS) ZWLanguageNameAttribute final : public Engine::Object {};

/// Positional formatting: "{0}".."{n}" from args (an absent arg gives empty text), "{{" and
/// "}}" as braces; anything else in braces, such as "{[phrase]}", passes through. An index past
/// args throws FormatError.
NOSCRIPT std::string FormatPositional(std::string_view format,
                                      const std::vector<std::optional<std::string>>& args);
/// Every two-character backslash-n replaced by a line break.
NOSCRIPT std::string ReplaceNewlines(std::string text);

} // namespace Yarlo
