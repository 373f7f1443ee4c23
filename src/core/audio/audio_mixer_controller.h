// AudioMixerController: the mixer asset "main" held for the audio service, its groups by name,
// and linear volumes written as decibels to the exposed parameters "<group>Vol".
//
//     controller->SetMixerVol("Music", 0.5f);   // "MusicVol" = -15 dB
//
// The decibels follow a straight line from -30 dB just above 0.01 to 0 dB at 1; 0.01 and below
// is -80 dB (silence), above 1 is 0 dB. Made by AudioManager::Init, dropped by its Release,
// which gives the mixer's handle back. Group handles end when the mixer's bundle unloads.
// Main thread only.
#pragma once
#include "engine/media/audio_mixer.h"
#include "engine/reflect/annotations.h"
#include "resources/asset/resource_manager.h"

#include <map>
#include <string>
#include <vector>

namespace Util::Audio {

class SCRIPT(Lua) AudioMixerController final : public Engine::Object {
public:
    /// Loads "main" and indexes its groups; without the asset, there are no groups (logged).
    void Init();
    /// The group, or none.
    Engine::Ref<Engine::AudioMixerGroup> GetMixerGroup(const std::string& groupName) const;
    void SetMixerVol(const std::string& mixerName, float f);
    /// Gives the mixer's handle back and forgets the groups.
    void Release();

    /// The decibels of a linear volume.
    static float ToDecibels(float f) noexcept;

    PROPERTY Engine::Ref<Engine::AudioMixer> m_mixer() const { return mixer_; }

private:
    Engine::Ref<Resource::ResHander_<Engine::AudioMixer>> _op;
    Engine::Ref<Engine::AudioMixer> mixer_;
    std::vector<Engine::Ref<Engine::AudioMixerGroup>> m_mixerGroups;
    std::map<std::string, Engine::Ref<Engine::AudioMixerGroup>, std::less<>> m_audioMixerGroupDict;
};

} // namespace Util::Audio
