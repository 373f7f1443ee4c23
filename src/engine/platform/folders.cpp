#include "engine/platform/folders.h"

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/platform/app_manifest.h"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace Engine {
namespace fs = std::filesystem;

namespace {

struct State {
    std::mutex mutex;
    bool setUp = false;
    fs::path app;
    std::string appId;
    fs::path persistent;
    fs::path temporary;
    bool persistentMade = false;
    bool temporaryMade = false;
};

State& GetState() {
    static State state;
    return state;
}

fs::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    throw IoError("no home folder: HOME is not set and the user has none");
}

// XDG base folders count only when absolute; a relative one is to be ignored.
fs::path XdgFolder(const char* variable, const char* fallbackBelowHome) {
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    return HomeFolder() / fallbackBelowHome;
}

void CheckId(std::string_view appId) {
    // The id names a folder; it is not repeated here, as app ids are never logged.
    if (!AppManifest::IsValidId(appId)) throw ArgumentError("the app id cannot name a folder");
}

fs::path Made(const fs::path& path, bool& made) {
    if (!made) {
        CreateFolders(path, true);
        made = true;
    }
    return path;
}

} // namespace

void Folders::Setup(const fs::path& appFolder, std::string_view appId, const fs::path& persistentOverride) {
    CheckId(appId);
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.app = fs::absolute(appFolder).lexically_normal();
    s.appId = appId;
    if (persistentOverride.empty()) {
        s.persistent = DefaultPersistent(appId);
        s.temporary = XdgFolder("XDG_CACHE_HOME", ".cache") / "kalvet" / appId;
    } else {
        s.persistent = fs::absolute(persistentOverride).lexically_normal();
        s.temporary = s.persistent / "temp";
    }
    s.persistentMade = s.temporaryMade = false;
    s.setUp = true;
}

bool Folders::IsSetUp() noexcept {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.setUp;
}

static State& SetUpState(std::unique_lock<std::mutex>& lock) {
    State& s = GetState();
    lock = std::unique_lock(s.mutex);
    if (!s.setUp) throw StateError("the app's folders are not set up yet");
    return s;
}

fs::path Folders::Data() {
    std::unique_lock<std::mutex> lock;
    return SetUpState(lock).app;
}

fs::path Folders::Streaming() {
    return Data() / "streaming";
}

fs::path Folders::Persistent() {
    std::unique_lock<std::mutex> lock;
    State& s = SetUpState(lock);
    return Made(s.persistent, s.persistentMade);
}

fs::path Folders::Temporary() {
    std::unique_lock<std::mutex> lock;
    State& s = SetUpState(lock);
    return Made(s.temporary, s.temporaryMade);
}

fs::path Folders::DefaultPersistent(std::string_view appId) {
    CheckId(appId);
    return XdgFolder("XDG_DATA_HOME", ".local/share") / "kalvet" / appId;
}

} // namespace Engine
