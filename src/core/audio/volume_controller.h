// VolumeController: fades one audio source's volume in or out over time, for the music
// transitions and for scripts.
//
//     local c = unit._VolumeController
//     c:FadeOut(2, 1, function() unit:Release() end)      -- linear, two seconds, then release
//
// A fade is a tween on the game's scaled time; an ease number of 0 or less takes the tween
// library's default ease. A new fade ends the running one first, so two never write the same
// volume. Complete turns WorkFinish when a fade with an action completes, or on Release, which
// kills a running fade without its action. The controller belongs to its audio unit and lives
// while a handle holds it; a fade over a destroyed source ends silently. Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/media/audio_source.h"
#include "engine/reflect/annotations.h"
#include "engine/tween/tween.h"

namespace Util::Audio {

enum class SCRIPT(Lua) ControllerStatus { None = 0, Working = 1, WorkFinish = 2 };

class SCRIPT(Lua) VolumeController final : public Engine::Object {
public:
    explicit VolumeController(Engine::Ref<Engine::AudioSource> source);

    /// From 0 to volume over time seconds. Without action the status stays Working at the end.
    void FadeIn(float volume, float time, std::int32_t type, Engine::Callback<void()> action);
    /// From the current volume to 0 over time seconds.
    void FadeOut(float time, std::int32_t type, Engine::Callback<void()> action);
    /// Kills a running fade without its action.
    void Release();

    PROPERTY ControllerStatus Complete() const noexcept { return m_complete; }
    PROPERTY Engine::Ref<Engine::AudioSource> Source() const { return m_source; }
    PROPERTY void Source(Engine::Ref<Engine::AudioSource> source) { m_source = std::move(source); }

private:
    void Fade(float from, float to, float time, std::int32_t type, Engine::Callback<void()> action);

    Engine::Ref<Engine::AudioSource> m_source;
    Engine::Ref<Engine::Tween> m_core;
    ControllerStatus m_complete = ControllerStatus::None;
};

} // namespace Util::Audio
