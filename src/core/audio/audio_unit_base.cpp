/*
 * Runs one clip on one scene object, from its arrival in LoadOver to the object's destruction. A
 * music unit plays as soon as its clip is there and its source is enabled. A sound unit leaves the
 * start to its per-frame update, which counts the delay down, plays the clip and later notices its
 * end. A sound that fails to load, ends or is disabled goes through the manager's StopSoundByRef,
 * whereas a music unit without a clip releases itself.
 */
#include "core/audio/audio_unit_base.h"

#include "core/audio/audio_manager.h"
#include "core/log/debug_helper.h"
#include "core/seams/service_seams.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Util::Audio {

using Engine::Ref;

void AudioUnitBase::OnAwake() {
    m_audioSource = GetComponent<Engine::AudioSource>();
    if (!m_audioSource) {
        m_audioSource = sceneObject()->AddComponent<Engine::AudioSource>();
        m_audioSource->playOnCreate(false);
    }
}

void AudioUnitBase::OnDestroy() {
    // A load still on its way would otherwise keep its count when it arrives.
    for (auto& h : Handles())
        if (!h->IsValid()) h->m_orphaned = true;
    GameObjectUnit::OnDestroy();
}

Ref<VolumeController> AudioUnitBase::_VolumeController() {
    if (!m_volumeController) m_volumeController = Engine::MakeRef<VolumeController>(m_audioSource);
    return m_volumeController;
}

void AudioUnitBase::SetVolume(float volume) {
    if (m_audioSource) m_audioSource->volume(volume);
}

void AudioUnitBase::SetMixer(Ref<Engine::AudioMixerGroup> group) {
    // The missing group is still assigned below, so the warning does not preserve the earlier
    // routing.
    if (!group)
        DebugTools::DebugHelper::LogWarning("----------------" + m_clipName + " 没有配置音轨！！！！！！");
    if (m_audioSource) m_audioSource->outputAudioMixerGroup(std::move(group));
}

void AudioUnitBase::Play(bool isCreateNew) {
    if (!m_audioSource) return;
    if (isCreateNew) {
        Ref<Engine::AudioSource> old = m_audioSource;
        auto fresh = sceneObject()->AddComponent<Engine::AudioSource>();
        fresh->playOnCreate(false);
        fresh->outputAudioMixerGroup(old->outputAudioMixerGroup());
        fresh->volume(old->volume());
        fresh->clip(old->clip());
        fresh->loop(old->loop());
        // timeCounter is the old source's position at the last update, so the new source can
        // resume slightly behind it.
        fresh->time(timeCounter);
        m_audioSource = fresh;
    }
    if (m_audioSource->clip()) m_audioSource->Play();
}

void AudioUnitBase::Pause() {
    if (m_audioSource && m_audioSource->clip()) m_audioSource->Pause();
}

void AudioUnitBase::Release() {
    if (bRelease) return;
    // Set before the teardown, so that a repeated call, such as a transition's Stop after the
    // fade-out action has released the unit, does nothing.
    bRelease = true;
    if (m_volumeController) m_volumeController->Release();
    if (auto object = sceneObject()) Engine::SceneObject::Destroy(object);
}

void AudioUnitBase::OnUpdate() {
    if (m_audioSource) timeCounter = m_audioSource->time();
}

void MusicPlayer::LoadOver(Ref<Engine::AudioClip> clip) {
    if (!clip || bRelease) {
        Release();
        return;
    }
    sceneObject()->name(m_clipName);
    m_audioSource->clip(clip);
    m_audioSource->loop(true);
    // A transition keeps the incoming track's source disabled until its fade-in starts.
    if (m_audioSource->enabled()) Play(false);
}

void SoundPlayer::LoadOver(Ref<Engine::AudioClip> clip) {
    if (!clip) {
        AudioManager::Instance()->StopSoundByRef(Ref<SoundPlayer>(this));
        return;
    }
    sceneObject()->name(m_clipName);
    m_audioSource->clip(clip);
    m_audioSource->loop(false);
    // Set last, because OnUpdate begins the countdown on this flag; loading time therefore adds to
    // the delay.
    bInit = true;
}

void SoundPlayer::OnUpdate() {
    AudioUnitBase::OnUpdate();
    if (!bInit || bRelease) return;
    if (!bPlayed) {
        // With a delay of 0.05 s and frames of 0.02 s the remainder goes 0.03, 0.01, -0.01, so the
        // third update plays the clip.
        _delayPlay -= Engine::Time::deltaTime();
        // "Below 0", not "at 0": while the time scale is 0 nothing starts.
        if (_delayPlay < 0) {
            _delayPlay = 0;
            bPlayed = true;
            Play(false);
            if (needSubtitle) Subtitle(true);
        }
        return;
    }
    if (m_audioSource && m_audioSource->clip() && !m_audioSource->isPlaying())
        AudioManager::Instance()->StopSoundByRef(Ref<SoundPlayer>(this));
}

void SoundPlayer::OnDisable() {
    // Reads s_instance because Instance() would make a manager on first use, which a disable
    // during teardown must not cause.
    if (auto manager = AudioManager::s_instance) manager->StopSoundByRef(Ref<SoundPlayer>(this));
    if (needSubtitle) Subtitle(false);
}

void SoundPlayer::Subtitle(bool show) {
    Ref<Engine::AudioClip> clip = m_audioSource ? m_audioSource->clip() : nullptr;
    auto& seam = Seams::Dialogue::Subtitle();
    if (!clip || !seam) return;
    // The hide call carries the same clip name with a length of 0.
    seam(clip->name(), show, show ? clip->length() : 0.0f);
}

} // namespace Util::Audio
