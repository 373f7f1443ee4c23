// ZWBuildConfig: one of the hub's named build configurations, and the reader of them all.
//
// A build carries its configurations as the packaged text resource "zw_build_config",
// enciphered with the hub's scrambler: a JSON object from configuration name to an object of
// keys ("serverType", "serverUrl", "openHot", "version", "server_platform", and whatever the
// scripts read). ZWStartup keeps the chosen one; a redirect from the version server replaces
// its address list for as long as the object is in use.
//
//     auto all = ZWBuildConfig::Load();                 // name -> configuration, in order
//     auto cfg = MakeRef<ZWBuildConfig>(all.front().second);
//     cfg->GetServerUrl();                              // the addresses in rotation
//
// Main thread only. Plain object: lives while a handle to it exists.
#pragma once
#include "engine/base/callback.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Yarlo {

class SCRIPT(JS) ZWBuildConfig final : public Engine::Object {
public:
    /// The configurations in the order of the resource: (name, configuration map).
    using ConfigList = std::vector<std::pair<std::string, Engine::Value>>;

    /// dic is a map of the configuration's keys; anything else is kept as an empty map.
    explicit ZWBuildConfig(Engine::Value dic);

    /// The configuration's keys and values.
    Engine::Value dicConfig;
    /// The version-server addresses in use.
    std::vector<std::string> urlsList;

    /// A non-empty list replaces the addresses; none or an empty one rebuilds them from
    /// "serverUrl" when that is a list (else they stay).
    void SetServerUrl(std::vector<std::string> urls = {});
    std::vector<std::string> GetServerUrl() const { return urlsList; }
    /// The value, or none (logged) when the key is absent.
    Engine::Value GetObject(std::string key) const;
    /// The value's text, or none.
    Engine::Value GetStringValue(std::string key) const;
    /// "openHot" reads "1".
    bool IsOpenHot() const;
    /// Only the development tools run inside the editor.
    static bool IsZWEditor() noexcept { return false; }

    /// Reads, deciphers and parses the packaged configurations. A resource that is missing or
    /// whose text is no JSON object gives an empty list (logged); entries that are no objects
    /// are skipped (logged).
    NOSCRIPT static ConfigList Load();
    /// The same as a script value: a map from name to configuration, in order.
    SCRIPT_NAME("Load") static Engine::Value LoadAll();
    /// The browser's form: reads "zw_build_config.txt" from the streaming assets without the
    /// cache, then hands callBack the map that Load gives. The text itself is never logged.
    SCRIPT_NAME("Load") static void LoadAll(Engine::Callback<void(Engine::Value)> callBack);
    /// Parses the deciphered text of the configurations; the reading half of Load, for tests
    /// and tools.
    NOSCRIPT static ConfigList Parse(std::string_view text);

    /// For the development tools only: the section "game_config" of every ".ini" file in
    /// "Assets/Editor/build_configs" (below the working folder), by file name without the
    /// extension. Each file's whole INI is kept in _privateConfig. An empty or unreadable file
    /// logs an error and gives none; so does a missing folder.
    using IniFile = std::map<std::string, std::map<std::string, std::string>>;
    NOSCRIPT static std::optional<std::map<std::string, std::map<std::string, std::string>>>
    GetPrivateConfig();

    /// The resource's logical name.
    static inline const std::string resourceName = "zw_build_config";

    std::string TypeName() const override { return "ZWBuildConfig"; }

private:
    static inline std::map<std::string, IniFile> _privateConfig;
};

} // namespace Yarlo
