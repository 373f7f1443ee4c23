// AudioConfigDef and AudioFadeTypeDef: the scripts' audio configuration, read through two Lua
// functions. "GetAudioConfig" takes a key (a clip's logical name, a scene clip's name, or
// "VideoMixer_" and a video's name) and answers a table {id, name, mixer, vol} or nil;
// "GetAudioFadeType" takes a fade-type id and answers {id, fadeOut, fadeIn, waitTime,
// fadeOutCurType, fadeInCurType} or nil.
//
//     function GetAudioConfig(key) return configs[key] end     -- in LuaMain
//     auto def = AudioConfigDefHelper::GetAudioConfigDef("battle_theme");
//     float volume = def ? def->vol / 100.0f : 1.0f;
//
// The helpers fetch the function at the first lookup that finds one and keep it while its Lua
// environment lives; after a reset disposes that environment the next lookup fetches it again
// from the new one. ReleaseHelper drops it and later lookups answer none until InitHelper.
// A record is a copy: changing it changes nothing in Lua. Main thread only.
#pragma once
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <string>

namespace Util::Audio {

/// One key's audio configuration.
class SCRIPT(Lua) AudioConfigDef final : public Engine::Object {
public:
    std::int32_t id = 0;
    std::string name;
    /// The mixer group's name; empty when the table has none.
    std::string mixer;
    /// Percent: 100 is full volume.
    std::int32_t vol = 100;
};

class SCRIPT(Lua) AudioConfigDefHelper {
public:
    /// The configuration of the key, or none (no Lua function, nil, or a failing function,
    /// which is logged).
    static Engine::Ref<AudioConfigDef> GetAudioConfigDef(const std::string& id);
    /// Lets lookups fetch the Lua function again.
    static void InitHelper();
    /// Drops the Lua function; lookups answer none until InitHelper.
    static void ReleaseHelper();
};

/// A music fade type: times in seconds, curves as ease numbers (0 or less: the default ease).
class SCRIPT(Lua) AudioFadeTypeDef final : public Engine::Object {
public:
    std::int32_t id = 0;
    float fadeOut = 0;
    float fadeIn = 0;
    float waitTime = 0;
    std::int32_t fadeOutCurType = 0;
    std::int32_t fadeInCurType = 0;
};

class SCRIPT(Lua) AudioFadeTypeDefHelper {
public:
    static Engine::Ref<AudioFadeTypeDef> GetAudioFadeTypeDef(std::int32_t id);
    static void InitHelper();
    static void ReleaseHelper();
};

} // namespace Util::Audio
