/*
 * Moves playback from one music unit to the next, with the outgoing fade and the incoming start
 * running independently. The factory stores both units in the transition before it calls Do, and
 * the delayed start relies on that because it reads m_newMusic. The incoming source stays disabled
 * until its start, which also keeps a clip that loads early from playing.
 */
#include "core/audio/audio_transition.h"

#include "core/audio/audio_config_def.h"
#include "core/time/time_task_manager.h"

namespace Util::Audio {

using Engine::Ref;

namespace {

// Works whether or not the clip has loaded: Play does nothing without one, and the enabled source
// then lets MusicPlayer::LoadOver start it on arrival.
void EnableAndPlay(const Ref<AudioUnitBase>& unit) {
    if (!unit || !unit->m_audioSource) return;
    unit->m_audioSource->enabled(true);
    unit->Play(false);
}

void ReleaseUnit(const Ref<AudioUnitBase>& unit) {
    if (unit) unit->Release();
}

} // namespace

void DelayTransition::Do(Ref<AudioUnitBase> oldMusic, Ref<AudioUnitBase> newMusic, float volume,
                         std::int32_t id) {
    if (newMusic && newMusic->m_audioSource) newMusic->m_audioSource->enabled(false);
    Ref<AudioFadeTypeDef> fade = AudioFadeTypeDefHelper::GetAudioFadeTypeDef(id);
    if (!fade) {
        ReleaseUnit(oldMusic);
        if (newMusic) {
            newMusic->SetVolume(volume);
            EnableAndPlay(newMusic);
        }
        return;
    }
    if (oldMusic) {
        if (fade->fadeOut != 0) {
            Ref<AudioUnitBase> old = oldMusic;
            oldMusic->_VolumeController()->FadeOut(fade->fadeOut, fade->fadeOutCurType, [old] {
                if (old) old->Release();
            });
        } else {
            oldMusic->Release();
        }
    }
    if (!newMusic) return;
    if (fade->fadeIn == 0) {
        newMusic->SetVolume(volume);
        EnableAndPlay(newMusic);
        Complete();
        return;
    }
    // The wait counts from this call, not from the end of the fade-out: with fadeOut 2, waitTime 1
    // and fadeIn 3, the fades overlap from second 1 to 2 and the fade-in ends at second 4.
    if (fade->waitTime > 0) {
        Ref<DelayTransition> self(this);
        const float time = fade->fadeIn;
        const std::int32_t curve = fade->fadeInCurType;
        m_task = TimeTaskManager::Instance()->AddTask(
            [self, volume, time, curve] {
                self->m_task = nullptr;
                self->StartFadeIn(volume, time, curve);
            },
            fade->waitTime);
    } else {
        StartFadeIn(volume, fade->fadeIn, fade->fadeInCurType);
    }
}

void DelayTransition::StartFadeIn(float volume, float time, std::int32_t curve) {
    if (!m_newMusic || m_newMusic->bRelease) return;
    EnableAndPlay(m_newMusic);
    Ref<DelayTransition> self(this);
    m_newMusic->_VolumeController()->FadeIn(volume, time, curve, [self] { self->Complete(); });
}

// A fade-in that has already begun keeps running; only a start still waiting is cancelled.
void DelayTransition::Stop() {
    if (m_oldMusic) m_oldMusic->Release();
    if (m_task) TimeTaskManager::Instance()->RemoveTask(m_task);
    m_task = nullptr;
}

void DelayTransition::Release() {
    Stop();
    ReleaseUnit(m_newMusic);
}

} // namespace Util::Audio
