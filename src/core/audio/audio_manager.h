// AudioManager: the game's audio service. One current music track (cross-faded by a scripted
// fade type), any number of sounds (one start per name per frame, optionally delayed), the
// mixer "main" and its group volumes, the one listener, and the source that carries video sound.
//
//     local A = Native.Util.Audio.AudioManager.Instance
//     A:Init()                                   -- after start and after every reset
//     A:SetMixerVolume("Music", 0.8)
//     A:PlayMusic("bgm_town", 3)                 -- fade type 3 of GetAudioFadeType
//     local s = A:PlaySound("ui_click", false, 0)
//
// Clips are asset names; their group and volume come from the scripts' "GetAudioConfig"
// (AudioConfigDefHelper). Nothing plays before Init or after Release (the reset's), which stops
// every sound and the music and gives the mixer back; the component, its listener and its video
// source stay. The service is a kept singleton component; its units are child objects of it.
// Main thread only.
#pragma once
#include "core/audio/audio_mixer_controller.h"
#include "core/audio/audio_transition.h"
#include "core/audio/audio_unit_base.h"
#include "core/settings/config.h"
#include "core/singleton/mono_single_instance.h"

#include <set>
#include <string>
#include <vector>

namespace Util::Audio {

class SCRIPT(Lua) AudioManager final : public SingleInstance::MonoSingleInstanceDontDestroy<AudioManager> {
public:
    /// Made on first use.
    PROPERTY static Engine::Ref<AudioManager> Instance() { return GetInstance(); }

    Engine::Ref<Engine::AudioListener> m_listener;

    PROPERTY Engine::Ref<AudioMixerController> MixerContoller() const { return m_mixerContoller; }
    PROPERTY Engine::Ref<Util::Resource::AudioConfig> AudioConfig() const;
    PROPERTY Engine::Ref<MusicPlayer> _MusicPlayer() const { return m_musicPlayer; }
    PROPERTY float m_totalVolume() const;
    PROPERTY float m_musicVolume() const;
    PROPERTY float m_sfxVolume() const;
    PROPERTY float m_voiceVolume() const;
    /// Made on first use, silent until a video plays into it.
    PROPERTY Engine::Ref<Engine::AudioSource> _VidioAudioSource();

    void Init();
    void PlayMusic(const std::string& name, std::int32_t fadeType);
    void StopMusic();
    Engine::Ref<SoundPlayer> PlaySound(const std::string& name, bool isLoop, float delay);
    Engine::Ref<SoundPlayer> PlaySoundWithMixer(const std::string& name, const std::string& mixerName,
                                                bool isLoop, float delay, bool subtitle);
    void StopSound(const std::string& name);
    void StopSoundByRef(Engine::Ref<SoundPlayer> sound);
    /// Looping sounds of that name, or every looping sound with isAll.
    void StopLoopSound(const std::string& name, bool isAll);
    void ClearSound();
    void SetMixerVolume(const std::string& mixerName, float volume);
    void SetVidioAudioMixer(const std::string& mixerName);
    void Release() override;
    void OnAudioConfigurationChanged(bool) {}

    /// The live sound units, in start order.
    NOSCRIPT const std::vector<Engine::Ref<SoundPlayer>>& Sounds() const noexcept { return m_soundData; }
    NOSCRIPT Engine::Ref<AudioTransitionBase> Transition() const { return m_musicTransition; }

protected:
    void OnAwake() override;
    void OnUpdate() override;

private:
    template <class T>
    Engine::Ref<T> NewUnit(const std::string& name);
    template <class Pred>
    void StopWhere(Pred stop);

    Engine::Ref<AudioMixerController> m_mixerContoller;
    Engine::Ref<MusicPlayer> m_musicPlayer;
    Engine::Ref<AudioTransitionBase> m_musicTransition;
    std::vector<Engine::Ref<SoundPlayer>> m_soundData;
    Engine::Ref<Engine::AudioSource> m_vidioAudioSource;
    std::set<std::string, std::less<>> soundCache;
};

} // namespace Util::Audio
