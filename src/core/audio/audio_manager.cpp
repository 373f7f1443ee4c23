/*
 * Plays one music track and any number of sounds, each as a unit on its own scene object below the
 * manager. A play call creates the unit, starts loading its clip and sets mixer group and volume
 * from the Lua configuration; the clip reaches the unit through a callback. Init must run first,
 * because the play calls do nothing without a mixer controller, and Release brings that state
 * back. Sounds are tracked in m_soundData, and the stop methods for sounds share StopWhere.
 */
#include "core/audio/audio_manager.h"

#include "core/audio/audio_config_def.h"

#include "core/log/debug_helper.h"
#include "core/seams/service_seams.h"
#include "engine/graphics/camera.h"
#include "engine/scene/scene_object.h"

#include <algorithm>

namespace Util::Audio {

using Engine::Ref;

void AudioManager::OnAwake() {
    // The main camera's listener is destroyed at once, before this object looks up or adds its
    // own, so that the two do not listen side by side.
    if (auto camera = Engine::Camera::main())
        if (auto ears = camera->GetComponent<Engine::AudioListener>())
            Engine::SceneObject::DestroyImmediate(ears);
    m_listener = GetComponent<Engine::AudioListener>();
    if (!m_listener) m_listener = sceneObject()->AddComponent<Engine::AudioListener>();
    // The hook looks at s_instance when it is called, not now, so it does nothing when there is no
    // manager at that time.
    Seams::Release::Audio() = [] {
        if (s_instance) s_instance->Release();
    };
}

Ref<Util::Resource::AudioConfig> AudioManager::AudioConfig() const {
    return Util::Resource::ConfigManager::InstanceData()->m_audioConfig;
}
float AudioManager::m_totalVolume() const {
    return AudioConfig()->TotalVolume();
}
float AudioManager::m_musicVolume() const {
    return AudioConfig()->MusicVolume();
}
float AudioManager::m_sfxVolume() const {
    return AudioConfig()->SFXVolume();
}
float AudioManager::m_voiceVolume() const {
    return AudioConfig()->VoiceVolume();
}

// The source is created at the first use. Its volume is the product of both settings at that
// moment, for example 0.5 * 0.8 = 0.4; later calls return the same source without reading the
// settings again.
Ref<Engine::AudioSource> AudioManager::_VidioAudioSource() {
    if (!m_vidioAudioSource) {
        m_vidioAudioSource = sceneObject()->AddComponent<Engine::AudioSource>();
        m_vidioAudioSource->playOnCreate(false);
        m_vidioAudioSource->volume(m_musicVolume() * m_totalVolume());
    }
    return m_vidioAudioSource;
}

// Can be called again: the old controller is released before a new one takes its place. It also
// switches the Lua lookups on again if their helpers were released.
void AudioManager::Init() {
    if (m_mixerContoller) m_mixerContoller->Release();
    m_mixerContoller = Engine::MakeRef<AudioMixerController>();
    m_mixerContoller->Init();
    AudioConfigDefHelper::InitHelper();
    AudioFadeTypeDefHelper::InitHelper();
}

template <class T>
Ref<T> AudioManager::NewUnit(const std::string& name) {
    auto unit = GameObjectUnit::CreateNewGameObject<T>();
    unit->transform()->SetParent(transform());
    unit->ClipName(name);
    return unit;
}

void AudioManager::PlayMusic(const std::string& name, std::int32_t fadeType) {
    // Asking for the track that is already current leaves it running instead of starting it over.
    if (m_musicPlayer && m_musicPlayer->ClipName() == name) return;
    if (!m_mixerContoller) return;
    auto unit = NewUnit<MusicPlayer>(name);
    Ref<MusicPlayer> weak = unit;
    // The unit may be gone by the time the clip arrives, so the callback tests its handle before
    // handing the clip over.
    unit->LoadResourceAsync<Engine::AudioClip>(name, [weak](Ref<Engine::AudioClip> clip) {
        if (weak) weak->LoadOver(std::move(clip));
    });
    float volume = 1;
    Ref<Engine::AudioMixerGroup> group;
    if (auto def = AudioConfigDefHelper::GetAudioConfigDef(name)) {
        group = m_mixerContoller->GetMixerGroup(def->mixer);
        // Percent to factor: a vol of 80 gives 0.8. Without a configuration the volume stays 1 and
        // the mixer group stays null.
        volume = static_cast<float>(def->vol) / 100.0f;
    }
    unit->SetMixer(group);
    unit->SetVolume(volume);
    // Taken before m_musicPlayer is replaced below; it is empty for the first track.
    Ref<AudioUnitBase> previous = m_musicPlayer ? Ref<AudioUnitBase>(m_musicPlayer) : Ref<AudioUnitBase>();
    // Fade types from 1 up hand both tracks to a transition, after stopping one that may still be
    // running. With 0 or less the switch is immediate.
    if (fadeType >= 1) {
        if (m_musicTransition) m_musicTransition->Stop();
        m_musicTransition = AudioTransitionFactory::Create<DelayTransition>(previous, unit, volume, fadeType);
    } else {
        // Without a transition nothing else would ever stop the old track.
        if (m_musicTransition) m_musicTransition->Release();
        m_musicTransition = nullptr;
        if (previous) previous->Release();
    }
    m_musicPlayer = unit;
}

void AudioManager::StopMusic() {
    if (m_musicTransition) m_musicTransition->Stop();
    if (m_musicPlayer) m_musicPlayer->Release();
    m_musicPlayer = nullptr;
}

Ref<SoundPlayer> AudioManager::PlaySound(const std::string& name, bool isLoop, float delay) {
    auto def = AudioConfigDefHelper::GetAudioConfigDef(name);
    // A sound without a configuration still plays, on the "Master" group at volume 1.
    if (!def) return PlaySoundWithMixer(name, "Master", isLoop, delay, false);
    auto unit = PlaySoundWithMixer(name, def->mixer, isLoop, delay, false);
    // Replaces the volume of 1 that PlaySoundWithMixer has set. The unit is null when that call
    // refused the sound.
    if (unit) unit->SetVolume(static_cast<float>(def->vol) / 100.0f);
    return unit;
}

Ref<SoundPlayer> AudioManager::PlaySoundWithMixer(const std::string& name, const std::string& mixerName,
                                                  bool isLoop, float delay, bool subtitle) {
    if (name.empty()) {
        DebugTools::DebugHelper::LogWarning("PlaySFX name is null");
        return nullptr;
    }
    // A name is accepted once between two OnUpdate calls, so several requests for it in one frame
    // give a single sound; the others get null and must be ready for it.
    if (!m_mixerContoller || soundCache.contains(name)) return nullptr;
    soundCache.insert(name);
    auto unit = NewUnit<SoundPlayer>(name);
    unit->_delayPlay = delay;
    unit->needSubtitle = subtitle;
    unit->SetMixer(m_mixerContoller->GetMixerGroup(mixerName));
    unit->SetVolume(1);
    // Listed before loading starts, so the stop methods can reach a sound whose clip has not
    // arrived yet.
    m_soundData.push_back(unit);
    Ref<SoundPlayer> weak = unit;
    unit->LoadResource<Engine::AudioClip>(name, [weak](Ref<Engine::AudioClip> clip) {
        if (weak) weak->LoadOver(std::move(clip));
    });
    if (unit && unit->m_audioSource) unit->m_audioSource->loop(isLoop);
    return unit;
}

// Moves the sounds that stop picks out of m_soundData, then releases them. Handles whose unit is
// already gone are dropped on the way, so stop is called with live units only.
template <class Pred>
void AudioManager::StopWhere(Pred stop) {
    // Releasing a unit can reach back here (its OnDisable), so the list is settled first.
    std::vector<Ref<SoundPlayer>> going;
    std::erase_if(m_soundData, [&](const Ref<SoundPlayer>& s) {
        if (!s) return true;
        if (!stop(s)) return false;
        going.push_back(s);
        return true;
    });
    for (auto& s : going)
        if (s) s->Release();
}

void AudioManager::StopSoundByRef(Ref<SoundPlayer> sound) {
    if (!sound) return;
    StopWhere([&](const Ref<SoundPlayer>& s) { return s == sound; });
    sound->Release();
}

void AudioManager::StopSound(const std::string& name) {
    StopWhere([&](const Ref<SoundPlayer>& s) { return s->sceneObject()->name() == name; });
}

void AudioManager::StopLoopSound(const std::string& name, bool isAll) {
    StopWhere([&](const Ref<SoundPlayer>& s) {
        auto source = s->m_audioSource;
        // A unit without an audio source is never matched. With isAll the name is ignored, but
        // sounds that do not loop are still left alone.
        return source && source->loop() && (isAll || s->sceneObject()->name() == name);
    });
}

void AudioManager::ClearSound() {
    StopWhere([](const Ref<SoundPlayer>&) { return true; });
}

void AudioManager::SetMixerVolume(const std::string& mixerName, float volume) {
    if (m_mixerContoller) m_mixerContoller->SetMixerVol(mixerName, volume);
}

void AudioManager::SetVidioAudioMixer(const std::string& mixerName) {
    Ref<Engine::AudioMixerGroup> group =
        m_mixerContoller ? m_mixerContoller->GetMixerGroup(mixerName) : nullptr;
    _VidioAudioSource()->outputAudioMixerGroup(group);
}

void AudioManager::OnUpdate() {
    // Opens the next round: names played before this call can be played again.
    soundCache.clear();
}

// Units go before the mixer controller whose groups they were given. With the controller gone,
// PlayMusic returns early and sound calls give null until Init makes a new one.
void AudioManager::Release() {
    ClearSound();
    if (m_musicPlayer) m_musicPlayer->Release();
    m_musicPlayer = nullptr;
    if (m_musicTransition) m_musicTransition->Release();
    m_musicTransition = nullptr;
    if (m_mixerContoller) m_mixerContoller->Release();
    m_mixerContoller = nullptr;
}

} // namespace Util::Audio
