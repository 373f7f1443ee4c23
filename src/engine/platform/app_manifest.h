// AppManifest: the app's own description and settings, its "app.json" (see docs/app.md).
//
// Keys, app ids and service addresses live here rather than in code, so one build serves every
// app. Settings are read by dotted key: "server.port" is the member "port" of the object
// "server". A missing setting gives the caller's fallback; a setting of the wrong kind is an
// error naming the file and the key, as it is a mistake in the app to be fixed, not guessed
// around. Values of settings are never put into errors or the log.
//
//     AppManifest app = AppManifest::Load("samples/minimal");   // reads samples/minimal/app.json
//     int port = app.GetInt("server.port", 8887);
//     AppManifest::SetCurrent(std::move(app));
//
// A manifest is a plain value. The current one is set on the main thread before other threads
// start and may then be read from any thread.
#pragma once
#include "engine/base/json.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

/// Scripts read the running app's manifest (AppManifest.Current()); only the player sets it.
class SCRIPT() AppManifest {
public:
    /// An empty manifest: id "app", nothing else.
    AppManifest();

    /// Reads "app.json" in the app folder. Throws IoError when it cannot be read and FormatError
    /// (naming the file, and the key where there is one) when it is not a valid manifest.
    NOSCRIPT static AppManifest Load(const std::filesystem::path& appFolder);
    /// The same from text; source names it in errors.
    static AppManifest Parse(std::string_view text, std::string source = "app.json");

    /// 1 to 128 letters, digits, '.', '_' or '-', beginning with a letter or digit: the id names
    /// the app's folders, so nothing else is taken.
    static bool IsValidId(std::string_view id) noexcept;

    /// The manifest of the running app. Throws StateError before SetCurrent.
    static const AppManifest& Current();
    NOSCRIPT static void SetCurrent(AppManifest manifest);
    static bool HasCurrent() noexcept;
    /// Calls use with every manifest that becomes the current one from now on (and with the
    /// current one at once, when there is one): how the layers above take the app's settings.
    NOSCRIPT static void OnCurrent(std::function<void(const AppManifest&)> use);

    /// "id": the app's identifier (required), e.g. "com.example.tiles".
    PROPERTY const std::string& Id() const noexcept { return id_; }
    /// "name": shown to players; the id when absent.
    PROPERTY const std::string& Name() const noexcept { return name_; }
    /// "version": the app's version text, "0.0.0" when absent.
    PROPERTY const std::string& Version() const noexcept { return version_; }

    /// The value at the dotted key, or a null value when there is none.
    /// Throws FormatError when a part of the key on the way is not an object.
    NOSCRIPT const Json& Find(std::string_view key) const;
    bool Has(std::string_view key) const { return !Find(key).IsNull(); }

    // Typed settings: the fallback when the key is missing (or null); FormatError when it holds
    // another kind. An integer reads as a float; a float never reads as an integer.
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    bool GetBool(std::string_view key, bool fallback = false) const;
    int GetInt(std::string_view key, int fallback = 0) const;
    std::int64_t GetInt64(std::string_view key, std::int64_t fallback = 0) const;
    double GetFloat(std::string_view key, double fallback = 0) const;

    /// "layers": names of the layers 6 to 31, {"Role": 8, ...}; checked when the manifest is read
    /// (a number out of range, a name used twice or one of the built-in layers' is an error).
    NOSCRIPT const std::vector<std::pair<int, std::string>>& LayerNames() const noexcept { return layers_; }
    /// "sortingLayers": the sorting layers back to front, ["Background", "Default", "Effects"];
    /// "Default" is first when the list leaves it out. Checked when the manifest is read.
    NOSCRIPT const std::vector<std::string>& SortingLayerNames() const noexcept { return sortingLayers_; }

    /// The whole document as it was read.
    NOSCRIPT const Json& Document() const noexcept { return document_; }
    /// What errors call the manifest: its path, or the source given to Parse.
    const std::string& Source() const noexcept { return source_; }

private:
    [[noreturn]] void ThrowKind(std::string_view key, const char* expected) const;
    void ReadLayers();

    Json document_;
    std::string source_ = "app.json";
    std::string id_ = "app";
    std::string name_ = "app";
    std::string version_ = "0.0.0";
    std::vector<std::pair<int, std::string>> layers_;
    std::vector<std::string> sortingLayers_{"Default"};
};

} // namespace Engine
