// Where an app's files live.
//
// The player sets the folders up once at start, from the app folder, the app id of its app.json
// and its --data option; everything else asks here. Without --data the persistent folder is
// $XDG_DATA_HOME/kalvet/<app id> (or ~/.local/share/kalvet/<app id>), so two apps never share
// settings and a new build of the same app finds the old ones.
//
//     Folders::Setup("samples/minimal", manifest.Id());
//     auto prefs = Folders::Persistent() / "prefs.db";
//
// Set up from the main thread before other threads start; read from any thread afterwards.
#pragma once
#include <filesystem>
#include <string_view>

namespace Engine {

class Folders {
public:
    /// Fixes the folders for this process. appId must be a valid app id (see AppManifest);
    /// persistentOverride replaces the persistent folder when not empty. May be called again
    /// (tests do); paths taken earlier keep pointing at the old place.
    static void Setup(const std::filesystem::path& appFolder, std::string_view appId,
                      const std::filesystem::path& persistentOverride = {});
    static bool IsSetUp() noexcept;

    // Each throws StateError before Setup.

    /// The app folder itself: what the packer built, read-only at run time.
    static std::filesystem::path Data();
    /// The packaged files that are read as plain files: "streaming" inside the app folder.
    static std::filesystem::path Streaming();
    /// Settings, secrets and caches that outlive the process; created on first request, for its
    /// owner only when this call creates it (a --data folder that exists is left as it is).
    static std::filesystem::path Persistent();
    /// Files that may vanish between runs: "temp" inside a --data folder, else
    /// $XDG_CACHE_HOME/kalvet/<app id> (or ~/.cache/kalvet/<app id>). Created on first request.
    static std::filesystem::path Temporary();

    /// Where the persistent folder of an app lies without --data.
    static std::filesystem::path DefaultPersistent(std::string_view appId);
};

} // namespace Engine
