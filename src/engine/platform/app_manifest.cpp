/*
 * Reads an app's JSON manifest, checks it and answers settings by dotted key. Load passes the
 * file's text to Parse, which validates the id, fills the name and version and has ReadLayers
 * check the layer tables; a failure throws, so no half-read manifest gets out. The typed getters
 * go through Find, where null means missing and yields the fallback. One process-wide manifest
 * sits in CurrentSlot, and SetCurrent hands it to the callbacks collected by OnCurrent.
 */
#include "engine/platform/app_manifest.h"

#include "engine/base/error.h"
#include "engine/base/file.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace Engine {

AppManifest::AppManifest()
    : document_(Json::Object()) {}

AppManifest AppManifest::Load(const std::filesystem::path& appFolder) {
    const std::filesystem::path path = appFolder / "app.json";
    return Parse(ReadFile(path), path.string());
}

AppManifest AppManifest::Parse(std::string_view text, std::string source) {
    AppManifest m;
    m.source_ = std::move(source);
    try {
        m.document_ = Json::Parse(text);
    } catch (const Error& e) {
        // Thrown again with the source in front, because the JSON parser is given just the text
        // and cannot name the file.
        throw FormatError(fmt::format("{}: {}", m.source_, e.Message()));
    }
    if (!m.document_.IsObject())
        throw FormatError(fmt::format("{}: the manifest must be a JSON object", m.source_));
    const Json& id = m.Find("id");
    if (id.IsNull()) throw FormatError(fmt::format("{}: \"id\" is missing", m.source_));
    if (!id.IsString()) m.ThrowKind("id", "a string");
    // The id is not repeated in the message: app ids are never logged.
    if (!IsValidId(id.AsString()))
        throw FormatError(fmt::format("{}: \"id\" must be 1 to 128 letters, digits, '.', '_' or '-', "
                                      "beginning with a letter or digit",
                                      m.source_));
    m.id_ = id.AsString();
    // Needs id_ to be set already, as it is the fallback for the name.
    m.name_ = m.GetString("name", m.id_);
    m.version_ = m.GetString("version", "0.0.0");
    m.ReadLayers();
    return m;
}

void AppManifest::ReadLayers() {
    // The engine's own layers 0 to 5 keep their names.
    static constexpr std::string_view kBuiltIn[] = {"Default", "TransparentFX", "Ignore Raycast", "Water",
                                                    "UI"};
    const Json& layers = Find("layers");
    if (!layers.IsNull()) {
        if (!layers.IsObject()) ThrowKind("layers", "an object of layer numbers by name");
        // Indexed by layer number. The range check below comes first and ThrowKind does not
        // return, so the index stays within 6 to 31. With {"Role": 8, "Enemy": 8} the second entry
        // finds taken[8] set and throws.
        std::vector<bool> taken(32, false);
        for (const auto& [name, number] : layers.Members()) {
            const std::string key = "layers." + name;
            if (name.empty()) throw FormatError(fmt::format("{}: a layer's name is empty", source_));
            if (std::find(std::begin(kBuiltIn), std::end(kBuiltIn), name) != std::end(kBuiltIn))
                throw FormatError(fmt::format("{}: \"{}\" is a built-in layer's name", source_, key));
            if (!number.IsInteger() || number.AsInt64() < 6 || number.AsInt64() > 31)
                ThrowKind(key, "a layer number from 6 to 31");
            if (taken[static_cast<std::size_t>(number.AsInt64())])
                throw FormatError(
                    fmt::format("{}: \"{}\" names a layer that has a name already", source_, key));
            taken[static_cast<std::size_t>(number.AsInt64())] = true;
            layers_.emplace_back(number.AsInt(), name);
        }
    }
    const Json& sorting = Find("sortingLayers");
    if (!sorting.IsNull()) {
        if (!sorting.IsArray()) ThrowKind("sortingLayers", "a list of sorting layer names");
        std::vector<std::string> names;
        for (std::size_t i = 0; i < sorting.Size(); ++i) {
            const std::string key = "sortingLayers[" + std::to_string(i) + "]";
            if (!sorting.At(i).IsString() || sorting.At(i).AsString().empty()) ThrowKind(key, "a name");
            if (std::find(names.begin(), names.end(), sorting.At(i).AsString()) != names.end())
                throw FormatError(fmt::format("{}: \"{}\" repeats a name", source_, key));
            names.push_back(sorting.At(i).AsString());
        }
        // ["Back", "Effects"] becomes ["Default", "Back", "Effects"], and an empty list becomes
        // ["Default"]. A list that names "Default" keeps its own order. Without the setting, the
        // member's initial {"Default"} stands.
        if (std::find(names.begin(), names.end(), "Default") == names.end())
            names.insert(names.begin(), "Default");
        sortingLayers_ = std::move(names);
    }
}

bool AppManifest::IsValidId(std::string_view id) noexcept {
    if (id.empty() || id.size() > 128) return false;
    // Plain ASCII ranges, so the locale has no say and bytes of multi-byte characters are refused.
    auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    // Refuses names such as ".hidden" or "..", which the character check below would let through.
    // The emptiness test above must come first, as front() needs a character.
    if (!alnum(id.front())) return false;
    return std::all_of(id.begin(), id.end(),
                       [&](char c) { return alnum(c) || c == '.' || c == '_' || c == '-'; });
}

namespace {
std::unique_ptr<AppManifest>& CurrentSlot() {
    // Made on the first call, so it can be used even while other files' static objects are being
    // initialised. The same holds for the list in Users().
    static std::unique_ptr<AppManifest> current;
    return current;
}
} // namespace

const AppManifest& AppManifest::Current() {
    if (!CurrentSlot()) throw StateError("no app manifest is loaded");
    // The reference lasts until the next SetCurrent, which destroys the manifest it points to.
    return *CurrentSlot();
}

namespace {
std::vector<std::function<void(const AppManifest&)>>& Users() {
    static std::vector<std::function<void(const AppManifest&)>> users;
    return users;
}
} // namespace

void AppManifest::SetCurrent(AppManifest manifest) {
    CurrentSlot() = std::make_unique<AppManifest>(std::move(manifest));
    // Runs in order of registration, with Current() already giving the new manifest. A callback
    // must not call OnCurrent, since growing the list would invalidate this loop.
    for (auto& use : Users()) use(*CurrentSlot());
}

void AppManifest::OnCurrent(std::function<void(const AppManifest&)> use) {
    // Called before the move below empties it; if it throws, it is not registered. Entries are not
    // removed, so whatever a callback captures must outlive the last SetCurrent.
    if (CurrentSlot()) use(*CurrentSlot());
    Users().push_back(std::move(use));
}

bool AppManifest::HasCurrent() noexcept {
    return CurrentSlot() != nullptr;
}

// Goes down one object per part. For "server.port" the dot is at 6, so the first pass takes
// "server" and sets start to 7; the second finds no further dot and returns "port". A member whose
// own name contains a dot cannot be reached. The result refers into the document, so it must not
// outlive the manifest.
const Json& AppManifest::Find(std::string_view key) const {
    const Json* at = &document_;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = key.find('.', start);
        const std::string_view part = key.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (!at->IsObject()) {
            // A missing or null object on the way counts as a missing setting: without "server",
            // "server.port" gives null and the caller's fallback applies.
            if (at->IsNull()) return *at;
            // The first pass sees the document, which is an object, so start is at least 1 here
            // and start - 1 does not wrap. If "server" is 5, start is 7 and the first six
            // characters, "server", are named as the culprit.
            throw FormatError(fmt::format("{}: \"{}\" is not an object, so it has no \"{}\"", source_,
                                          key.substr(0, start - 1), key));
        }
        at = &(*at)[part];
        if (dot == std::string_view::npos) return *at;
        start = dot + 1;
    }
}

void AppManifest::ThrowKind(std::string_view key, const char* expected) const {
    throw FormatError(fmt::format("{}: \"{}\" must be {}", source_, key, expected));
}

std::string AppManifest::GetString(std::string_view key, std::string_view fallback) const {
    const Json& v = Find(key);
    if (v.IsNull()) return std::string(fallback);
    if (!v.IsString()) ThrowKind(key, "a string");
    return v.AsString();
}

bool AppManifest::GetBool(std::string_view key, bool fallback) const {
    const Json& v = Find(key);
    if (v.IsNull()) return fallback;
    if (!v.IsBool()) ThrowKind(key, "true or false");
    return v.AsBool();
}

int AppManifest::GetInt(std::string_view key, int fallback) const {
    const std::int64_t v = GetInt64(key, fallback);
    // Read as 64 bits first so that 3000000000 is reported instead of being cut down by the cast.
    // The fallback is an int and passes this test.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        ThrowKind(key, "a 32-bit integer");
    return static_cast<int>(v);
}

std::int64_t AppManifest::GetInt64(std::string_view key, std::int64_t fallback) const {
    const Json& v = Find(key);
    if (v.IsNull()) return fallback;
    if (v.GetKind() != Json::Kind::Int) ThrowKind(key, "a 64-bit integer");
    return v.AsInt64();
}

double AppManifest::GetFloat(std::string_view key, double fallback) const {
    const Json& v = Find(key);
    if (v.IsNull()) return fallback;
    if (!v.IsNumber()) ThrowKind(key, "a number");
    // Integers beyond 2^53 may be rounded, as a double has 53 significant bits; GetInt64 keeps
    // them exact.
    return v.AsDouble();
}

} // namespace Engine
