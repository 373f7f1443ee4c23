#include "engine/platform/app_manifest.h"

#include "engine/base/error.h"
#include "engine/base/file.h"

#include <fmt/format.h>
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
    m.name_ = m.GetString("name", m.id_);
    m.version_ = m.GetString("version", "0.0.0");
    return m;
}

bool AppManifest::IsValidId(std::string_view id) noexcept {
    if (id.empty() || id.size() > 128) return false;
    auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (!alnum(id.front())) return false;
    return std::all_of(id.begin(), id.end(),
                       [&](char c) { return alnum(c) || c == '.' || c == '_' || c == '-'; });
}

namespace {
std::unique_ptr<AppManifest>& CurrentSlot() {
    static std::unique_ptr<AppManifest> current;
    return current;
}
} // namespace

const AppManifest& AppManifest::Current() {
    if (!CurrentSlot()) throw StateError("no app manifest is loaded");
    return *CurrentSlot();
}

void AppManifest::SetCurrent(AppManifest manifest) {
    CurrentSlot() = std::make_unique<AppManifest>(std::move(manifest));
}

bool AppManifest::HasCurrent() noexcept {
    return CurrentSlot() != nullptr;
}

const Json& AppManifest::Find(std::string_view key) const {
    const Json* at = &document_;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = key.find('.', start);
        const std::string_view part = key.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (!at->IsObject()) {
            if (at->IsNull()) return *at;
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
    return v.AsDouble();
}

} // namespace Engine
