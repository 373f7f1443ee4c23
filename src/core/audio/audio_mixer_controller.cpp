/*
 * Loads the mixer asset, indexes its groups by name and writes linear volumes as decibels to its
 * exposed parameters. Init must come first: until it has found the mixer, and again after Release,
 * lookups return none and volume changes do nothing.
 */
#include "core/audio/audio_mixer_controller.h"

#include <algorithm>

namespace Util::Audio {

void AudioMixerController::Init() {
    _op = Resource::ResourceHelper::UnSafeLoadResource<Engine::AudioMixer>("main");
    mixer_ = _op->_obj();
    if (!mixer_) return;
    m_mixerGroups = mixer_->FindMatchingGroups("Master");
    for (auto& g : m_mixerGroups) m_audioMixerGroupDict[g->name()] = g;
}

Engine::Ref<Engine::AudioMixerGroup> AudioMixerController::GetMixerGroup(const std::string& groupName) const {
    auto at = m_audioMixerGroupDict.find(groupName);
    return at == m_audioMixerGroupDict.end() || !at->second ? nullptr : at->second;
}

float AudioMixerController::ToDecibels(float f) noexcept {
    // The scale jumps here: 0.01 gives -80 dB, while 0.02 gives -30 + 0.6 = -29.4 dB.
    if (static_cast<double>(f) <= 0.01) return -80.0f;
    return -30.0f + 30.0f * std::min(std::max(f, 0.0f), 1.0f);
}

void AudioMixerController::SetMixerVol(const std::string& mixerName, float f) {
    if (!mixer_) return;
    mixer_->SetFloat(mixerName + "Vol", ToDecibels(f));
}

void AudioMixerController::Release() {
    if (_op && _op->IsValid()) _op->Release();
    _op = nullptr;
    mixer_ = nullptr;
    m_mixerGroups.clear();
    m_audioMixerGroupDict.clear();
}

} // namespace Util::Audio
