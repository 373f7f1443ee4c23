/*
 * Loads phrase tables per language through the script host, turns phrases into text and keeps UI
 * texts in step with the language. ZWLocalizationManager's OnCreate starts the control, which
 * first loads the default language's source, then picks the stored or the system language and
 * requests its source. Sources may arrive inside the request or later, so numbered requests tell a
 * current answer from a stale one. OnLanguageChanged announces the switch and SourceArrived a
 * source that came after it; ZWLocalizationSpecialText listens to both while enabled. The
 * control's state is static, so there is one language for the process.
 */
#include "text/language_assets/zw_localization.h"

#include "core/settings/zw_player_prefs.h"
#include "engine/base/error.h"
#include "engine/base/json.h"
#include "engine/base/log.h"
#include "engine/platform/device.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/text.h"
#include "hub/script_host/zw_puerts_manager.h"

#include <algorithm>

namespace Yarlo {

namespace {

constexpr const char* kPrefKey = "Localization.language1";

// Told when a language's asset arrives after OnLanguageChanged has fired for it, so that the
// texts following the language show the new source without a second event.
Engine::Event<>& SourceArrived() {
    // Allocated and never freed, so that a text disabled while statics are being destroyed still
    // finds the event to unsubscribe from.
    static Engine::Event<>& e = *new Engine::Event<>();
    return e;
}

// Keeps empty pieces: "a,,b" gives three, the middle one empty, and the result has at least one
// element even for empty input.
std::vector<std::string> SplitCommas(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t c = s.find(',', start);
        out.push_back(s.substr(start, c == std::string::npos ? std::string::npos : c - start));
        if (c == std::string::npos) return out;
        start = c + 1;
    }
}

// Searching resumes behind the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty: it would match at every position and the loop would not end while
// to adds characters.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

std::string AssetPath(const std::string& language) {
    return "Localization/" + language + ".asset";
}

} // namespace

// Fills numbered placeholders in one pass; inserted arguments are not scanned again. Alignment and
// format are accepted but ignored: "{0}: {1,5}" with "HP" and "7" gives "HP: 7". Doubled braces
// become single ones, so "{{0}}" gives "{0}", and a null argument adds nothing. An index past the
// arguments throws FormatError.
std::string FormatPositional(std::string_view f, const std::vector<std::optional<std::string>>& args) {
    std::string out;
    out.reserve(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (c == '{' && i + 1 < f.size() && f[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < f.size() && f[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        // "{index}", "{index,alignment}" or "{index:format}": anything else passes through.
        std::size_t j = i + 1;
        std::size_t index = 0;
        bool digits = false;
        // The bound keeps index from overflowing: reading stops after seven significant digits,
        // and a further digit then fails the test below, so "{12345678}" stays as written.
        while (j < f.size() && f[j] >= '0' && f[j] <= '9' && index < 1000000) {
            index = index * 10 + static_cast<std::size_t>(f[j] - '0');
            digits = true;
            ++j;
        }
        std::size_t close = f.find('}', j);
        // Text such as "{[name]}" must come through untouched, because
        // ZWLocalizationTextPhrase::Format replaces it afterwards.
        if (!digits || close == std::string_view::npos || (close != j && f[j] != ',' && f[j] != ':')) {
            out += c;
            continue;
        }
        if (index >= args.size())
            throw Engine::FormatError("Index (zero based) must be greater than or equal to zero and less "
                                      "than the size of the argument list.");
        if (args[index]) out += *args[index];
        i = close;
    }
    return out;
}

std::string ReplaceNewlines(std::string text) {
    ReplaceAll(text, "\\n", "\n");
    return text;
}

// ---- translations and sources --------------------------------------------------------------

ZWLocalizeTranslation::ZWLocalizeTranslation(std::string phrase_, std::string top, std::string text_)
    : phrase(std::move(phrase_)) {
    // Pairs the comma-separated languages with the texts by position: "Chinese,English" with "a,b"
    // becomes {"Chinese":"a","English":"b"}. Surplus texts are ignored; too few texts or a
    // repeated language is logged and leaves text empty instead of failing the construction.
    try {
        const std::vector<std::string> languages = SplitCommas(top);
        const std::vector<std::string> texts = SplitCommas(text_);
        Engine::Json dict = Engine::Json::Object();
        for (std::size_t i = 0; i < languages.size(); ++i) {
            if (i >= texts.size()) throw Engine::IndexError("Index was outside the bounds of the array.");
            if (dict.Has(languages[i]))
                throw Engine::ArgumentError("An item with the same key has already been added. Key: " +
                                            languages[i]);
            dict.Set(languages[i], texts[i]);
        }
        text = dict.Dump();
    } catch (const Engine::Error& e) {
        Engine::Log::Error("语言表字段：" + phrase + " 出错");
        Engine::Log::Exception(e);
        text.clear();
    }
}

void ZWLanguageSource::OnBeforeSerialize() {
    translations.clear();
    for (const auto& [name, t] : _dicTranslations) translations.push_back(t);
}

// Rebuilds the lookup from the stored list, which is emptied afterwards because OnBeforeSerialize
// fills it again. _index holds each phrase's position in _dicTranslations, so the two must change
// together. A null entry or a repeated phrase throws part way.
void ZWLanguageSource::OnAfterDeserialize() {
    _dicTranslations.clear();
    _index.clear();
    for (const auto& t : translations) {
        if (!t) throw Engine::NullError("Object reference not set to an instance of an object.");
        if (_index.contains(t->phrase))
            throw Engine::ArgumentError("An item with the same key has already been added. Key: " +
                                        t->phrase);
        _index.emplace(t->phrase, _dicTranslations.size());
        _dicTranslations.emplace_back(t->phrase, t);
    }
    translations.clear();
}

void ZWLanguageSource::SetTranslations(std::map<std::string, Engine::Ref<ZWLocalizeTranslation>> datas) {
    _dicTranslations.clear();
    _index.clear();
    for (auto& [name, t] : datas) {
        _index.emplace(name, _dicTranslations.size());
        _dicTranslations.emplace_back(name, std::move(t));
    }
}

Engine::Ref<ZWLocalizeTranslation> ZWLanguageSource::GetTranslation(std::string phraseName) const {
    auto it = _index.find(phraseName);
    return it == _index.end() ? nullptr : _dicTranslations[it->second].second;
}

// ---- the control ----------------------------------------------------------------------------

std::vector<ZWLanguageCulture> ZWLocalizationControl::DefaultCultures() {
    std::vector<ZWLanguageCulture> c;
    for (const char* n : {"zh", "zh-CN", "ChineseSimplified"}) c.emplace_back(n, "Chinese");
    for (const char* n : {"zh-HK", "zh-MO", "zh-SG", "zh-TW"}) c.emplace_back(n, "ChineseTraditional");
    for (const char* n : {"en", "en-GB", "en-US", "en-AU", "en-CA", "en-NZ", "en-IE", "en-ZA", "en-JM",
                          "en-en029", "en-BZ", "en-BZ", "en-TT", "en-ZW", "en-PH"})
        c.emplace_back(n, "English");
    return c;
}

void ZWLocalizationControl::ResetForTests() {
    OnLanguageChanged.Clear();
    Languages = {"Chinese", "ChineseTraditional", "English"};
    Cultures = DefaultCultures();
    languageSource = nullptr;
    defaultLanguageSource = nullptr;
    DefaultLanguage = "English";
    _CurrentLanguage.clear();
    // The counters go up instead of back to zero, so that the answer to an earlier request matches
    // neither and is dropped.
    ++startCount_;
    ++requestCount_;
}

// Hands done to the script host's loader; it may run before this returns or long after, so callers
// bump their counter first. Throws StateError without a host.
void ZWLocalizationControl::Request(const std::string& path,
                                    Engine::Callback<void(Engine::Ref<Engine::Object>)> done) {
    Engine::Ref<ZWPuertsManager> host = ZWPuertsManager::inst();
    if (!host) throw Engine::StateError("the script host is not running: cannot load " + path);
    host->ResourceLoadAsync()(path, nullptr, std::move(done));
}

void ZWLocalizationControl::Init() {
    Engine::Log::Plain("执行了 ZWLocalizationControl Init 方法");
    languageSource = nullptr;
    const std::string path = AssetPath(DefaultLanguage);
    Engine::Log::Plain("path = " + path);
    const std::uint64_t start = ++startCount_;
    Request(path, [start](Engine::Ref<Engine::Object> o) { OnDefaultLoaded(start, std::move(o)); });
}

void ZWLocalizationControl::OnDefaultLoaded(std::uint64_t start, Engine::Ref<Engine::Object> o) {
    if (start != startCount_) return; // a later start asked again
    Engine::Ref<ZWLanguageSource> source = Engine::Cast<ZWLanguageSource>(o);
    if (!source) {
        Engine::Log::Error("defaultLanguageSource is null");
        return;
    }
    defaultLanguageSource = source;
    // A stored choice wins over the system language. SetLanguage is called directly because
    // SetCurrentLanguage would skip an unchanged language, and a reload must fetch its source
    // again.
    std::string language = ZWPlayerPrefs::GetString(kPrefKey, "");
    if (language.empty()) language = SystemLanguage();
    SetLanguage(language);
}

void ZWLocalizationControl::SetCurrentLanguage(std::string newLanguage) {
    if (newLanguage != _CurrentLanguage) SetLanguage(std::move(newLanguage));
}

// Until the new source arrives, languageSource still holds the previous one. The request number
// goes up for the default language too, so that a pending answer for another language cannot
// replace the default source.
void ZWLocalizationControl::SetLanguage(std::string language) {
    if (language.empty()) return;
    _CurrentLanguage = language;
    const std::uint64_t request = ++requestCount_;
    if (language == DefaultLanguage) {
        languageSource = defaultLanguageSource;
    } else {
        // While pending_ is set, OnLanguageLoaded does not fire SourceArrived: an answer inside
        // the request is covered by the OnLanguageChanged below. The guard clears the flag even
        // when Request throws.
        pending_ = true;
        struct Clear {
            ~Clear() { pending_ = false; }
        } clear;
        Request(AssetPath(language), [request, language](Engine::Ref<Engine::Object> o) {
            OnLanguageLoaded(request, language, std::move(o));
        });
    }
    OnLanguageChanged.Invoke();
}

void ZWLocalizationControl::OnLanguageLoaded(std::uint64_t request, std::string language,
                                             Engine::Ref<Engine::Object> o) {
    if (request != requestCount_) {
        // The language was changed again meanwhile: this answer would replace the newer source.
        Engine::Log::Plain("[ZWLocalizationControl] dropped the late asset of " + language);
        return;
    }
    if (Engine::Ref<ZWLanguageSource> source = Engine::Cast<ZWLanguageSource>(o)) {
        languageSource = source;
    } else if (!o) {
        languageSource = defaultLanguageSource;
        _CurrentLanguage = DefaultLanguage;
        Engine::Log::Plain("[【Yarlo】游戏没有此语言：" + language);
    } else {
        return;
    }
    if (!pending_) SourceArrived().Invoke();
}

void ZWLocalizationControl::SetDefaultLanguage(std::string language) {
    Engine::Log::Plain("默认语言:" + DefaultLanguage);
    DefaultLanguage = std::move(language);
}

// Tries the device's name as a language, then as a culture, then gives DefaultLanguage. Both lists
// are searched from the back, so a later entry wins. With the default lists "zh-TW" is no language
// but a culture, giving "ChineseTraditional".
std::string ZWLocalizationControl::SystemLanguage() {
    const std::string name = Engine::DeviceProfile::Current().language;
    Engine::Log::Plain("System Language: " + name);
    for (auto it = Languages.rbegin(); it != Languages.rend(); ++it)
        if (*it == name) return *it;
    for (auto it = Cultures.rbegin(); it != Cultures.rend(); ++it)
        if (it->Name == name) return it->Language;
    return DefaultLanguage;
}

Engine::Ref<ZWLocalizeTranslation> ZWLocalizationControl::GetTranslation(std::string phraseName) {
    if (!languageSource) return nullptr;
    return languageSource->GetTranslation(std::move(phraseName));
}

// Looks in the current source only and reports a missing phrase silently, as none; the manager
// does the fallback to the default source.
std::optional<std::string> ZWLocalizationControl::GetTranslationText(std::string phraseName, int) {
    if (phraseName.empty()) return std::nullopt;
    Engine::Ref<ZWLocalizeTranslation> t = GetTranslation(std::move(phraseName));
    if (!t) return std::nullopt;
    return ReplaceNewlines(GetTranslationLocalizeTranslation(t));
}

std::optional<std::string> ZWLocalizationControl::GetDefaultLanguageSource(std::string phraseName, int) {
    if (phraseName.empty()) {
        Engine::Log::Error("phraseName is null");
        return std::nullopt;
    }
    if (!defaultLanguageSource) {
        Engine::Log::Error("defaultLanguageSource is null");
        return std::nullopt;
    }
    Engine::Ref<ZWLocalizeTranslation> t = defaultLanguageSource->GetTranslation(phraseName);
    if (!t) {
        Engine::Log::Error("[ZWLocalizationControl]多语言Error -------> phraseName:" + phraseName +
                           " 的 translation is null");
        return std::nullopt;
    }
    return ReplaceNewlines(GetTranslationLocalizeTranslation(t));
}

// Expects text to be a JSON object with one member, whatever its key: {"English":"Hi"} gives "Hi",
// and a number is given as its JSON text. None or several members are logged and give an empty
// string, which callers take as a found translation, so the default source is not tried. A
// non-object or a null value throws.
std::string ZWLocalizationControl::GetTranslationLocalizeTranslation(Engine::Ref<ZWLocalizeTranslation> trans,
                                                                     int) {
    if (!trans) {
        Engine::Log::Error("trans is null");
        throw Engine::NullError("trans is null");
    }
    const Engine::Json dict = Engine::Json::Parse(trans->text);
    if (!dict.IsObject())
        throw Engine::FormatError("the translation of " + trans->phrase + " is not a JSON object");
    if (dict.Size() == 0) {
        Engine::Log::Error("请检查" + trans->phrase + " 该多语言key下没有对应值------>" + dict.Dump());
        return {};
    }
    if (dict.Size() > 1) {
        Engine::Log::Error("请检查" + trans->phrase + " 该多语言key下有多条对应值------>" + dict.Dump());
        return {};
    }
    const Engine::Json& value = dict.Members()[0].second;
    if (value.IsNull()) throw Engine::NullError("the translation of " + trans->phrase + " is null");
    std::string text = value.IsString() ? value.AsString() : value.Dump();
    // Depends on the loaded source, not on where trans came from: a text of the default source is
    // changed too while an English source is current.
    if (languageSource && languageSource->language == "English") {
        ReplaceAll(text, "，", ",");
        ReplaceAll(text, "“", "\"");
        ReplaceAll(text, "”", "\"");
    }
    return text;
}

// ---- phrases inside texts -------------------------------------------------------------------

ZWLocalizationTextPhrase::ZWLocalizationTextPhrase(std::vector<std::string> phrases)
    : phrases_(std::move(phrases)) {
    Fill();
}

ZWLocalizationTextPhrase::ZWLocalizationTextPhrase(std::vector<std::string> phrases,
                                                   std::vector<std::optional<std::string>> args)
    : phrases_(std::move(phrases))
    , args_(std::move(args))
    , withArgs_(true) {
    Fill();
}

// texts keeps the positions of the phrases, translations only the hits: with "a", "b", "c" and no
// "b", texts 0 and 2 are set and translations has two entries. With arguments given, a null one
// leaves its slot empty and a missing one throws. Phrases without a translation are skipped before
// these checks.
void ZWLocalizationTextPhrase::Fill() {
    translations.clear();
    texts.assign(kSlots, std::nullopt);
    for (std::size_t i = 0; i < phrases_.size(); ++i) {
        Engine::Ref<ZWLocalizeTranslation> t = ZWLocalizationControl::GetTranslation(phrases_[i]);
        if (!t) continue;
        if (withArgs_) {
            if (i >= args_.size()) throw Engine::IndexError("Index was outside the bounds of the array.");
            if (!args_[i]) continue;
        }
        if (i >= static_cast<std::size_t>(kSlots))
            throw Engine::IndexError("a text takes at most 6 phrases: " + phrases_[i] + " is phrase " +
                                     std::to_string(i + 1));
        translations.push_back(t);
        texts[i] = ZWLocalizationControl::GetTranslationLocalizeTranslation(t);
    }
}

// phrases_ is what outlasts a language change: Fill starts again from it, so a phrase the previous
// source lacked appears once a new source has it.
void ZWLocalizationTextPhrase::UpdateTranslations() {
    for (std::size_t i = 0; i < translations.size();) {
        if (!translations[i]) {
            translations.erase(translations.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        translations[i] = ZWLocalizationControl::GetTranslation(translations[i]->phrase);
        ++i;
    }
    // The texts follow the translations, so that a language change shows in the arguments too.
    Fill();
}

// Numbers first, phrases second: "{0} {[hp]}" with "7" and the phrase hp translated as "Health"
// gives "7 Health". As phrases are replaced in the finished string, a "{[hp]}" inside an argument
// is translated too.
std::string ZWLocalizationTextPhrase::Format(std::string text, std::vector<std::optional<std::string>> args) {
    std::string out = FormatPositional(text, args);
    for (const auto& t : translations) {
        if (!t) continue;
        ReplaceAll(out, "{[" + t->phrase + "]}", ZWLocalizationControl::GetTranslationLocalizeTranslation(t));
    }
    return out;
}

// ---- the manager ----------------------------------------------------------------------------

void ZWLocalizationManager::Init() {
    Engine::Ref<Engine::SceneObject> o = Engine::SceneObject::Create("ZWLocalizationManager");
    o->KeepAcrossLoads();
    o->AddComponent<ZWLocalizationManager>();
}

// language is read after Init because the source may already have arrived during that call, before
// Save was subscribed. save_ is kept so that OnDestroy removes the very callback added here.
void ZWLocalizationManager::OnCreate() {
    ZWLocalizationControl::Init();
    language = ZWLocalizationControl::CurrentLanguage();
    save_ = Engine::Callback<void()>::Bind(Engine::Ref<ZWLocalizationManager>(this),
                                           &ZWLocalizationManager::Save);
    ZWLocalizationControl::OnLanguageChanged.Add(save_);
}

void ZWLocalizationManager::OnDestroy() {
    ZWLocalizationControl::OnLanguageChanged.Remove(save_);
}

void ZWLocalizationManager::Save() {
    language = ZWLocalizationControl::CurrentLanguage();
    ZWPlayerPrefs::SetString(kPrefKey, language);
    // Written at once, so that the choice outlives a kill as well as a quit.
    try {
        ZWPlayerPrefs::Save();
    } catch (const Engine::Error& e) {
        Engine::Log::Exception(e);
    }
}

void ZWLocalizationManager::ReloadLocalizationAsset() {
    ZWLocalizationControl::Init();
}

// Asks the current source, then the default one, then falls back to the name itself, or to the
// name behind a visible marker when isReturnBase is false. An error thrown for a damaged
// translation passes to the caller.
std::string ZWLocalizationManager::GetTranslationText(std::string phraseName, bool isReturnBase, int job) {
    std::optional<std::string> t = ZWLocalizationControl::GetTranslationText(phraseName, job);
    if (!t) t = ZWLocalizationControl::GetDefaultLanguageSource(phraseName, job);
    if (t) return *t;
    return isReturnBase ? phraseName : "未正确读取到的文本_" + phraseName;
}

std::string ZWLocalizationManager::GetFormatText(std::string phraseName,
                                                 std::vector<std::optional<std::string>> args) {
    return FormatPositional(GetTranslationText(phraseName), args);
}

std::string ZWLocalizationManager::GetCurrentLanguage() {
    return ZWLocalizationControl::CurrentLanguage();
}
void ZWLocalizationManager::SetCurrentLanguage(std::string l) {
    ZWLocalizationControl::SetCurrentLanguage(std::move(l));
}
void ZWLocalizationManager::SetDefaultLanguage(std::string l) {
    ZWLocalizationControl::SetDefaultLanguage(std::move(l));
}

std::string ZWLocalizationManager::GetCurrentSystemLanguage() {
    // A fixed copy of the culture table: scripts may change the control's lists, not this one.
    static const std::vector<ZWLanguageCulture> table = ZWLocalizationControl::DefaultCultures();
    for (const char* language : {"Chinese", "ChineseTraditional", "English"})
        for (const auto& c : table)
            if (c.Language == language && c.Name == cultureName_) return language;
    return "ChineseTraditional";
}

// Goes by the stored preference, not the current language, so a new choice counts from Save on;
// with nothing stored it is "Chinese".
std::string ZWLocalizationManager::GetFontPath() {
    return ZWPlayerPrefs::GetString(kPrefKey, "Chinese") == "ChineseTraditional"
               ? "Assets/YarloV2/Font/HYZhengYuan-65F.ttf"
               : "Assets/YarloV2/Font/bdt_27.ttf";
}

// ---- texts that follow the language ---------------------------------------------------------

void ZWLocalizationSpecialText::OnCreate() {
    lb = GetComponent<Engine::Text>();
    // Two callbacks for two events: follow_ also notes the new language, resolve_ only looks the
    // phrases up again when their source comes late. Both are members so that OnDisable removes
    // what OnEnable added.
    follow_ = Engine::Callback<void()>::Bind(Engine::Ref<ZWLocalizationSpecialText>(this),
                                             &ZWLocalizationSpecialText::FollowLanguage);
    resolve_ = Engine::Callback<void()>::Bind(Engine::Ref<ZWLocalizationSpecialText>(this),
                                              &ZWLocalizationSpecialText::Resolve);
    FollowLanguage();
}

void ZWLocalizationSpecialText::OnEnable() {
    ZWLocalizationControl::OnLanguageChanged.Add(follow_);
    SourceArrived().Add(resolve_);
    // Catches up on a language change missed while disabled.
    if (currentLanguage != ZWLocalizationControl::CurrentLanguage()) FollowLanguage();
}

void ZWLocalizationSpecialText::OnDisable() {
    ZWLocalizationControl::OnLanguageChanged.Remove(follow_);
    SourceArrived().Remove(resolve_);
}

void ZWLocalizationSpecialText::FollowLanguage() {
    currentLanguage = ZWLocalizationControl::CurrentLanguage();
    Resolve();
}

// Looks up the main phrase and the argument phrases anew. A phrase list without a textPhrase gets
// one here, built without arguments. A failure there is logged and the text is still updated.
void ZWLocalizationSpecialText::Resolve() {
    trans = ZWLocalizationControl::GetTranslation(phraseName);
    try {
        if (textPhrase)
            textPhrase->UpdateTranslations();
        else if (!phrases.empty())
            textPhrase = Engine::MakeRef<ZWLocalizationTextPhrase>(phrases);
    } catch (const Engine::Error& e) {
        Engine::Log::Exception(e);
    }
    UpdateText();
}

void ZWLocalizationSpecialText::UpdateText() {
    if (!trans) return;
    std::string format;
    try {
        format = ZWLocalizationControl::GetTranslationLocalizeTranslation(trans);
    } catch (const Engine::Error& e) {
        // A damaged translation leaves the text as it is.
        Engine::Log::Exception(e);
        return;
    }
    std::string shown = format;
    // Without arguments the format is not parsed, so doubled braces stay doubled.
    if (!args.empty()) {
        try {
            if (!textPhrase) {
                shown = FormatPositional(format, args);
            } else {
                std::vector<std::optional<std::string>> filled(args.size());
                for (std::size_t i = 0; i < args.size(); ++i) {
                    if (i >= textPhrase->texts.size())
                        throw Engine::IndexError("Index was outside the bounds of the array.");
                    // A translated phrase takes precedence over the argument in its position: args
                    // "hp", "7" with phrase "hp" translated as "Health" turn "{0}: {1}" into
                    // "Health: 7".
                    filled[i] = textPhrase->texts[i] ? textPhrase->texts[i] : args[i];
                }
                shown = FormatPositional(format, filled);
            }
        } catch (const Engine::Error&) {
            // With a bad index or more arguments than slots, the unfilled format is shown.
            shown = format;
        }
    }
    // Done last, so that a written backslash-n in an argument breaks the line too.
    if (lb) lb->text(ReplaceNewlines(std::move(shown)));
}

// An unchanged name does nothing; SetText therefore clears phraseName first to force a lookup, and
// an empty phrase passed there looks up nothing.
void ZWLocalizationSpecialText::PhraseName(std::string value) {
    if (value == phraseName) return;
    phraseName = std::move(value);
    Resolve();
}

void ZWLocalizationSpecialText::SetText(std::string phrase) {
    phrases.clear();
    textPhrase = nullptr;
    args.clear();
    phraseName.clear();
    PhraseName(std::move(phrase));
}

void ZWLocalizationSpecialText::SetText(std::string phrase, std::vector<std::optional<std::string>> args_) {
    phrases.clear();
    textPhrase = nullptr;
    args = std::move(args_);
    phraseName.clear();
    PhraseName(std::move(phrase));
}

void ZWLocalizationSpecialText::SetText(std::string phrase, std::vector<std::optional<std::string>> args_,
                                        std::vector<std::string> phrases_) {
    args = std::move(args_);
    phrases = std::move(phrases_);
    // Built with args, so a null argument keeps its phrase untranslated. An IndexError from here
    // reaches the caller before the main phrase has changed.
    textPhrase = Engine::MakeRef<ZWLocalizationTextPhrase>(phrases, args);
    phraseName.clear();
    PhraseName(std::move(phrase));
}

// Keeps the main phrase and its translation, hence UpdateText and not Resolve. textPhrase is built
// without args here, so a phrase is translated even where its argument is null.
void ZWLocalizationSpecialText::SetArgs(std::vector<std::optional<std::string>> args_,
                                        std::vector<std::string> phrases_) {
    args = std::move(args_);
    phrases = std::move(phrases_);
    textPhrase = Engine::MakeRef<ZWLocalizationTextPhrase>(phrases);
    UpdateText();
}

void ZWLocalizationText::OnCreate() {
    lb = GetComponent<Engine::Text>();
}

// Needs a UI text found by OnCreate and throws without one, whereas ZWLocalizationSpecialText's
// UpdateText passes over its absence.
void ZWLocalizationText::ClearText() {
    if (!lb) throw Engine::NullError("ZWLocalizationText has no UI text on its object");
    lb->text("");
}

} // namespace Yarlo
