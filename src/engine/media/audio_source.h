// AudioSource: a component that plays clips; AudioListener: the ears of the scene.
//
// A source plays one clip at a time (Play, Pause, UnPause, Stop; looped or once; with a settable
// time), plus any number of one-shots over it (PlayOneShot), which end on their own. Its sound is
// scaled by its volume, by its output group's volume and the groups above it (AudioMixer), and
// by AudioListener::volume. Sounds are not placed in space: every source is heard as if at the
// listener.
//
//     auto source = object->AddComponent<AudioSource>();
//     source->clip(theme);
//     source->loop(true);
//     source->outputAudioMixerGroup(mixer->FindGroup("Music"));
//     source->Play();
//
// Playback follows the output's clock (AudioSystem): the sound device's, or without one the
// game's unscaled clock. A disabled source is silent: disabling stops it, and Play is refused
// (with a warning) until it is enabled again. A source belongs to its scene object; its one-shots
// end with it. Main thread only.
//
// Templates store the clip, volume, pitch, loop, mute, playOnCreate and outputAudioMixerGroup;
// a clone gets them too, and plays on its own from the start when playOnCreate is set.
#pragma once
#include "engine/media/audio_clip.h"
#include "engine/media/audio_mixer.h"
#include "engine/scene/component.h"

#include <memory>
#include <vector>

namespace Engine {

class VideoPlayer;

namespace MediaDetail {
class Voice;
class PcmStream;
void StepSources(std::int64_t mixFrames, int mixRate, bool before);
} // namespace MediaDetail

class SCRIPT() AudioSource final : public Component {
public:
    AudioSource();
    ~AudioSource() override;
    std::string TypeName() const override { return "AudioSource"; }

    STORED() PROPERTY const Ref<AudioClip>& clip() const noexcept { return clip_; }
    /// Another clip stops the one playing.
    PROPERTY void clip(Ref<AudioClip> clip);
    /// 0 to 1.
    STORED() PROPERTY float volume() const noexcept { return volume_; }
    PROPERTY void volume(float volume);
    /// Speed and pitch together; 1 is normal, from 0.01 to 4.
    STORED() PROPERTY float pitch() const noexcept { return pitch_; }
    PROPERTY void pitch(float pitch);
    STORED() PROPERTY bool loop() const noexcept { return loop_; }
    PROPERTY void loop(bool loop);
    /// Silent while set, still playing on.
    STORED() PROPERTY bool mute() const noexcept { return mute_; }
    PROPERTY void mute(bool mute) noexcept { mute_ = mute; }
    /// Plays the clip whenever the source is enabled (templates set it before creation).
    STORED() PROPERTY bool playOnCreate() const noexcept { return playOnCreate_; }
    PROPERTY void playOnCreate(bool on) noexcept { playOnCreate_ = on; }
    /// Where the sound goes; none: straight to the output.
    STORED() PROPERTY const Ref<AudioMixerGroup>& outputAudioMixerGroup() const noexcept { return group_; }
    PROPERTY void outputAudioMixerGroup(Ref<AudioMixerGroup> group) { group_ = std::move(group); }

    /// Plays the clip from the set time (0 after a stop or an end); restarts a playing one and
    /// continues a paused one from where it was.
    void Play();
    void Pause();
    /// Continues after Pause; nothing otherwise.
    void UnPause();
    /// Stops the clip and returns to its start; one-shots go on.
    void Stop();
    /// The clip is sounding: not paused, not stopped, not ended.
    PROPERTY bool isPlaying() const;
    /// Seconds into the clip: where it plays, was paused, or will start.
    PROPERTY float time() const;
    /// Moves within the clip (clamped to its length); for a stopped source, where Play starts.
    PROPERTY void time(float seconds);
    /// Plays clip once over whatever plays, at volume × volumeScale; the source's clip, time and
    /// state are untouched. Refused (with a warning) while disabled.
    void PlayOneShot(const Ref<AudioClip>& clip, float volumeScale = 1.0f);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class VideoPlayer;
    friend void MediaDetail::StepSources(std::int64_t, int, bool);
    /// The video's sound: samples that the player pushes. None ends it.
    void PlayStream(std::shared_ptr<MediaDetail::PcmStream> stream);
    bool StreamAttached() const noexcept { return streaming_; }
    float Gain(float scale) const;
    void BeforeMix(std::int64_t mixFrames, int mixRate);
    void AfterMix();
    bool CanPlay(const char* what) const;

    Ref<AudioClip> clip_;
    Ref<AudioMixerGroup> group_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnCreate_ = true;
    bool streaming_ = false;
    bool registered_ = false;
    std::unique_ptr<MediaDetail::Voice> voice_;
    struct OneShot;
    std::vector<std::unique_ptr<OneShot>> oneShots_;
};

/// The scene's ears. There is one at a time: a second one warns and stays deaf. Its volume
/// scales everything that sources play.
class SCRIPT() AudioListener final : public Component {
public:
    std::string TypeName() const override { return "AudioListener"; }
    /// 0 to 1, for all sound.
    static float volume() noexcept;
    static void volume(float volume);
    /// The listener in charge, or none.
    static Ref<AudioListener> Current();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace Engine
