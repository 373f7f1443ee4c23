/*
 * Passes each call straight to the process's one preference store and caches nothing, so its keys
 * share one space with the other users of that store, such as EditorConfigManager.
 */
#include "core/settings/zw_player_prefs.h"

#include "core/log/zw_debug.h"
#include "engine/platform/preferences.h"

namespace {
Engine::PreferenceStore& Store() {
    return Engine::PreferenceStore::Instance();
}
} // namespace

std::string ZWPlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    ZWDebug::Log("【Yarlo】======  ZWPlayerPrefs GetString ======  " + key);
    return Store().GetString(key, defaultValue);
}

void ZWPlayerPrefs::SetString(const std::string& key, const std::string& value) {
    // Only the key goes to the log, because a stored string may be private.
    ZWDebug::Log("【Yarlo】======  ZWPlayerPrefs SetString ====== " + key);
    Store().SetString(key, value);
}

int ZWPlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    return Store().GetInt(key, defaultValue);
}
float ZWPlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    return Store().GetFloat(key, defaultValue);
}
void ZWPlayerPrefs::SetInt(const std::string& key, int value) {
    Store().SetInt(key, value);
}
void ZWPlayerPrefs::SetFloat(const std::string& key, float value) {
    Store().SetFloat(key, value);
}
bool ZWPlayerPrefs::HasKey(const std::string& key) {
    return Store().HasKey(key);
}
void ZWPlayerPrefs::DeleteKey(const std::string& key) {
    Store().DeleteKey(key);
}
// This also removes texts that other code keeps in the store, such as the EditorConfig record. A
// copy already loaded in memory stays and is written again by its next Save.
void ZWPlayerPrefs::DeleteAll() {
    Store().DeleteAll();
}
void ZWPlayerPrefs::Save() {
    Store().Save();
}
