/*
 * Looks up audio records by calling global Lua functions and copies the answered tables into new
 * objects. Each helper class works through one process-wide LuaLookup, which caches its function
 * and can be switched off by Release and on again by Init. A missing function, a failing call or
 * an answer that is no table gives a null record; a missing or mistyped field gives only that
 * field's default.
 */
#include "core/audio/audio_config_def.h"

#include "core/log/debug_helper.h"
#include "engine/base/callback.h"
#include "engine/reflect/value.h"
#include "scripting/lua/lua_manager.h"

namespace Util::Audio {

namespace {

/// One Lua lookup function, fetched again whenever the one held has gone with its environment.
template <class Key>
class LuaLookup {
public:
    explicit LuaLookup(const char* global)
        : global_(global) {}

    /// The table the function answers for key, as a map; none otherwise.
    Engine::Value Find(const Key& key) {
        // Checked before fetching; otherwise the first lookup after Release would fetch the
        // function again and undo it.
        if (released_) return {};
        if (!function_) Lua::LuaManager::Instance()->GetLuaFunc(global_, function_);
        if (!function_) return {};
        try {
            Engine::Value v = function_(key);
            // A nil answer, or any other value that is not a table, becomes none here, so callers
            // need just the one IsNone test.
            return v.GetKind() == Engine::Value::Kind::Map ? v : Engine::Value();
        } catch (const Engine::Error& e) {
            // The function stays cached after an error, so the next lookup calls it again.
            DebugTools::DebugHelper::LogWarning(std::string(global_) + " " + e.what());
            return {};
        }
    }
    void Init() { released_ = false; }
    void Release() {
        function_ = {};
        released_ = true;
    }

private:
    const char* global_;
    Engine::Callback<Engine::Value(Key)> function_;
    bool released_ = false;
};

LuaLookup<std::string>& Configs() {
    // Created at the first use and never deleted, so no destructor touches the held Lua function
    // while the program exits.
    static LuaLookup<std::string>& l = *new LuaLookup<std::string>("GetAudioConfig");
    return l;
}
LuaLookup<std::int32_t>& FadeTypes() {
    static LuaLookup<std::int32_t>& l = *new LuaLookup<std::int32_t>("GetAudioFadeType");
    return l;
}

// A numeric string such as "80" is not converted: it gives the fallback, like a missing key.
double Number(const Engine::Value& table, std::string_view key, double fallback) {
    const Engine::Value* v = table.Find(key);
    if (!v || (v->GetKind() != Engine::Value::Kind::Int && v->GetKind() != Engine::Value::Kind::Float))
        return fallback;
    return v->AsFloat();
}

std::string Text(const Engine::Value& table, std::string_view key) {
    const Engine::Value* v = table.Find(key);
    return v && v->GetKind() == Engine::Value::Kind::String ? v->AsString() : std::string();
}

} // namespace

Engine::Ref<AudioConfigDef> AudioConfigDefHelper::GetAudioConfigDef(const std::string& id) {
    Engine::Value t = Configs().Find(id);
    if (t.IsNone()) return nullptr;
    auto def = Engine::MakeRef<AudioConfigDef>();
    def->id = static_cast<std::int32_t>(Number(t, "id", 0));
    def->name = Text(t, "name");
    def->mixer = Text(t, "mixer");
    // A table without vol plays at full volume, and the cast drops a fraction, so 79.5 becomes 79.
    def->vol = static_cast<std::int32_t>(Number(t, "vol", 100));
    return def;
}
void AudioConfigDefHelper::InitHelper() {
    Configs().Init();
}
void AudioConfigDefHelper::ReleaseHelper() {
    Configs().Release();
}

Engine::Ref<AudioFadeTypeDef> AudioFadeTypeDefHelper::GetAudioFadeTypeDef(std::int32_t id) {
    Engine::Value t = FadeTypes().Find(id);
    if (t.IsNone()) return nullptr;
    auto def = Engine::MakeRef<AudioFadeTypeDef>();
    def->id = static_cast<std::int32_t>(Number(t, "id", 0));
    def->fadeOut = static_cast<float>(Number(t, "fadeOut", 0));
    def->fadeIn = static_cast<float>(Number(t, "fadeIn", 0));
    def->waitTime = static_cast<float>(Number(t, "waitTime", 0));
    def->fadeOutCurType = static_cast<std::int32_t>(Number(t, "fadeOutCurType", 0));
    def->fadeInCurType = static_cast<std::int32_t>(Number(t, "fadeInCurType", 0));
    return def;
}
void AudioFadeTypeDefHelper::InitHelper() {
    FadeTypes().Init();
}
void AudioFadeTypeDefHelper::ReleaseHelper() {
    FadeTypes().Release();
}

} // namespace Util::Audio
