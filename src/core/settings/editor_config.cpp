/*
 * Loads the desktop switches from one JSON text in the preference store on first access and keeps
 * them in memory, so later callers share one record. Changes reach the store only through Save.
 */
#include "core/settings/editor_config.h"

#include "core/settings/json_record.h"
#include "engine/platform/preferences.h"

Engine::Ref<EditorConfig> EditorConfig::ToObject(const std::string& json) {
    auto record = Engine::MakeRef<EditorConfig>();
    Util::Resource::ReadJsonRecord(record, Engine::Json::Parse(json));
    return record;
}

std::string EditorConfig::ToJson() const {
    return Util::Resource::WriteJsonRecord(Engine::Ref<Engine::Object>(const_cast<EditorConfig*>(this)))
        .Dump();
}

const std::string EditorConfigManager::guid = "EditorConfig";
Engine::Ref<EditorConfig> EditorConfigManager::s_instance;

Engine::Ref<EditorConfig> EditorConfigManager::Instance() {
    if (s_instance) return s_instance;
    const std::string text = Engine::PreferenceStore::Instance().GetString(guid);
    // Parsing comes before the assignment: a bad text throws, leaves s_instance empty, and the
    // next access tries again.
    s_instance = text.empty() ? Engine::MakeRef<EditorConfig>() : EditorConfig::ToObject(text);
    return s_instance;
}

void EditorConfigManager::Save() {
    if (!s_instance) return;
    auto& prefs = Engine::PreferenceStore::Instance();
    prefs.SetString(guid, s_instance->ToJson());
    prefs.Save();
}
