// AudioUnitBase, MusicPlayer and SoundPlayer: one clip playing on a scene object of its own below
// the audio service's object.
//
//     auto unit = AudioManager::Instance()->PlaySound("ui_click", false, 0);
//     if (unit) unit->SetVolume(0.5f);
//
// A unit owns the handle of its clip (as every GameObjectUnit does) and gives it back when its
// object is destroyed; a clip that arrives after that is released on arrival and plays nothing.
// Release runs once: it kills a running fade and destroys the unit's object at the end of the
// frame, so a handle to a unit tests false from the next frame on. The music unit loops; a sound
// unit starts after its delay on the game's scaled time (never while the time scale is 0) and
// releases itself when its clip has ended or it is disabled. Main thread only.
#pragma once
#include "core/app/game_start.h"
#include "core/audio/volume_controller.h"
#include "engine/media/audio_clip.h"
#include "engine/media/audio_mixer.h"
#include "engine/media/audio_source.h"

#include <string>

namespace Util::Audio {

class SCRIPT(Lua) AudioUnitBase : public GameObjectUnit {
public:
    /// The source that the unit plays on now.
    Engine::Ref<Engine::AudioSource> m_audioSource;
    /// Set once the unit has been released.
    bool bRelease = false;
    /// Where the source played at the last frame, seconds.
    float timeCounter = 0;

    /// The clip's logical asset name.
    PROPERTY const std::string& ClipName() const noexcept { return m_clipName; }
    PROPERTY void ClipName(std::string name) { m_clipName = std::move(name); }
    /// Made on first use, over the current source.
    PROPERTY Engine::Ref<VolumeController> _VolumeController();
    PROPERTY Engine::Ref<Engine::AudioSource> Controller() const { return m_audioSource; }

    void SetVolume(float volume);
    /// None plays straight to the output, outside the mixer (warned).
    void SetMixer(Engine::Ref<Engine::AudioMixerGroup> group);
    /// With isCreateNew, a second source takes over the first's settings at timeCounter.
    void Play(bool isCreateNew);
    void Pause();
    virtual void Release();
    virtual void LoadOver(Engine::Ref<Engine::AudioClip> clip) = 0;
    void OnUpdate() override;

protected:
    void OnAwake() override;
    void OnDestroy() override;

    std::string m_clipName;
    Engine::Ref<VolumeController> m_volumeController;
};

class SCRIPT(Lua) MusicPlayer final : public AudioUnitBase {
public:
    void LoadOver(Engine::Ref<Engine::AudioClip> clip) override;
};

class SCRIPT(Lua) SoundPlayer final : public AudioUnitBase {
public:
    /// Seconds still to wait before the first play.
    float _delayPlay = 0;
    bool needSubtitle = false;
    bool bPlayed = false;
    /// The clip is in place.
    bool bInit = false;

    void LoadOver(Engine::Ref<Engine::AudioClip> clip) override;
    void OnUpdate() override;

protected:
    void OnDisable() override;

private:
    /// Tells the dialogue's subtitles that the line starts or ends.
    void Subtitle(bool show);
};

} // namespace Util::Audio
