/*
 * Answers two account settings straight from the app manifest through one lookup helper, keeping
 * no copy.
 */
#include "resources/hot_update/hot_update_define.h"

#include "engine/platform/app_manifest.h"

namespace Game::HotUpdate {

namespace {
// HasCurrent is asked first, so a missing manifest yields an empty string.
std::string Setting(const char* key) {
    return Engine::AppManifest::HasCurrent() ? Engine::AppManifest::Current().GetString(key) : std::string();
}
} // namespace

std::string HotUpdateDefine::ServerAccount() {
    return Setting("hotUpdate.serverAccount");
}

std::string HotUpdateDefine::ServerPassword() {
    return Setting("hotUpdate.serverPassword");
}

} // namespace Game::HotUpdate
