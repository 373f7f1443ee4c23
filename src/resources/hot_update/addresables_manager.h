// AddresablesManager: addressable content for scripts. Beside the resource list, a game may keep
// content under keys of a small JSON catalogue on the content server, below
// ResourceConst::CDNUrl_Addressables ("<base>/Addressables/<AA version>/catalog.json"):
//
//     {"keys": {"hero": [{"name": "hero.ab", "size": 5120, "md5": "<32 hex digits>"}, ...], ...}}
//
// Bundles are fetched into ResourceConst::Resource_AddressablePath, each checked against its
// digest and renamed into place, so the cache holds whole bundles only; the catalogue the cache
// follows is kept there too.
//
//     local aa = Native.Game.HotUpdate.AddresablesManager.Instance
//     aa:UpdateCatalogs(function(names) ... end)          -- {} when up to date or on failure
//     aa:PreDownloadAA("hero", function(bytes) end, function(p) end, function(ok) end)
//
// A plain singleton without state of its own beyond the downloads in flight. Main thread only.
#pragma once
#include "core/singleton/single_instance.h"
#include "engine/base/callback.h"
#include "engine/base/json.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Game::HotUpdate {

class SCRIPT(Lua) AddresablesManager final : public Util::SingleInstance::SingleInstance<AddresablesManager> {
public:
    /// onPrepare(bytes still to fetch), then onProgress(0 to 1) each frame until 1, then
    /// onComplete(every bundle of the key is cached whole). An unknown key completes false.
    void PreDownloadAA(const std::string& name, Engine::Callback<void(std::int64_t)> onPrepare,
                       Engine::Callback<void(float)> onProgress, Engine::Callback<void(bool)> onComplete);
    /// Fetches every key's missing bundles, one key after another; logged, not awaited.
    void PreDownloadAA_All();
    /// Fetches the server's catalogue; when it differs from the cached one it replaces it and
    /// the list names it. A failure is logged and answered with the empty list.
    void UpdateCatalogs(Engine::Callback<void(std::vector<std::string>)> onComplete);

    /// The cached catalogue; none before the first successful update.
    NOSCRIPT static std::optional<Engine::Json> LocalCatalogue();

private:
    friend class Util::SingleInstance::SingleInstance<AddresablesManager>;
    AddresablesManager() = default;
};

} // namespace Game::HotUpdate
