/*
 * Turns play calls into work for voices: one long-lived voice carries the clip or a pushed stream,
 * and each one-shot brings its own. Volume, mute, group and listener changes are only stored;
 * BeforeMix computes the gain anew on each step, so they are heard from the next step on. AfterMix
 * then drops the one-shots that have ended. The output's list holds raw pointers to sources, so
 * the registration made in OnCreate must be undone before a source is gone.
 */
#include "engine/media/audio_source.h"

#include "engine/base/log.h"
#include "engine/media/audio_output.h"
#include "engine/media/voice.h"

#include <cmath>
#include <fmt/format.h>

namespace Engine {

struct AudioSource::OneShot {
    MediaDetail::Voice voice;
    float scale = 1;
};

namespace {
float g_listenerVolume = 1.0f;
AudioListener* g_listener = nullptr;

float Clamp01(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
} // namespace

// Defined here because Voice and OneShot are incomplete types in the header, where unique_ptr
// could not delete them.
AudioSource::AudioSource()
    : voice_(std::make_unique<MediaDetail::Voice>()) {}

// Catches a source that ends without OnDestroy; registered_ sees to it that it is removed only
// once.
AudioSource::~AudioSource() {
    if (registered_) MediaDetail::UnregisterSource(this);
}

void AudioSource::OnCreate() {
    if (registered_) return; // set up again by a pool: it is already mixed
    MediaDetail::RegisterSource(this);
    registered_ = true;
}

void AudioSource::OnEnable() {
    if (playOnCreate_ && clip_) Play();
}

void AudioSource::OnDisable() {
    voice_->Stop();
    oneShots_.clear();
    streaming_ = false;
}

void AudioSource::OnDestroy() {
    voice_->Stop();
    oneShots_.clear();
    if (registered_) MediaDetail::UnregisterSource(this);
    registered_ = false;
}

void AudioSource::clip(Ref<AudioClip> clip) {
    if (clip == clip_) return;
    voice_->Stop();
    streaming_ = false;
    clip_ = std::move(clip);
}

void AudioSource::volume(float volume) {
    volume_ = Clamp01(volume);
}

void AudioSource::pitch(float pitch) {
    pitch_ = std::isnan(pitch) ? 1.0f : std::clamp(pitch, 0.01f, 4.0f);
    voice_->SetPitch(pitch_);
}

void AudioSource::loop(bool loop) {
    loop_ = loop;
    voice_->SetLoop(loop);
}

bool AudioSource::CanPlay(const char* what) const {
    if (isActiveAndEnabled()) return true;
    Log::Warning(fmt::format("AudioSource {}: {} on a disabled source is ignored", name(), what));
    return false;
}

// For example, volume 0.5, scale 0.5, listener 0.8 and a group gain of 0.1 (-20 dB) give 0.02. The
// result may pass 1, since a one-shot's scale has no upper limit and groups can boost.
float AudioSource::Gain(float scale) const {
    if (mute_) return 0;
    float gain = volume_ * scale * g_listenerVolume;
    if (group_) gain *= group_->EffectiveGain();
    return gain;
}

void AudioSource::Play() {
    if (!CanPlay("Play") || !clip_ || !clip_->IsAlive()) return;
    if (voice_->Paused() && voice_->Clip() == clip_ && !streaming_) {
        voice_->Resume();
        return;
    }
    // Read before Stop, which returns the voice to its start. A stopped source set to 12 s starts
    // at 12; one that is playing at 12 s restarts at 0.
    double at = voice_->Stopped() ? voice_->Time() : 0.0;
    streaming_ = false;
    voice_->Stop();
    voice_->SetLoop(loop_);
    voice_->SetPitch(pitch_);
    voice_->SetGain(Gain(1));
    voice_->SetTime(at);
    voice_->PlayClip(clip_);
}

void AudioSource::PlayStream(std::shared_ptr<MediaDetail::PcmStream> stream) {
    voice_->Stop();
    streaming_ = false;
    if (!stream || !isActiveAndEnabled()) return;
    // A stream does not loop; the next Play puts loop_ back.
    voice_->SetLoop(false);
    voice_->SetPitch(pitch_);
    voice_->SetGain(Gain(1));
    streaming_ = voice_->PlayStream(std::move(stream));
}

void AudioSource::Pause() {
    voice_->Pause();
}

void AudioSource::UnPause() {
    voice_->Resume();
}

void AudioSource::Stop() {
    voice_->Stop();
    streaming_ = false;
}

bool AudioSource::isPlaying() const {
    return voice_->Playing();
}

float AudioSource::time() const {
    return static_cast<float>(voice_->Time());
}

void AudioSource::time(float seconds) {
    if (std::isnan(seconds)) return;
    voice_->SetTime(seconds);
}

void AudioSource::PlayOneShot(const Ref<AudioClip>& clip, float volumeScale) {
    if (!CanPlay("PlayOneShot") || !clip || !clip->IsAlive()) return;
    auto shot = std::make_unique<OneShot>();
    // Negative and NaN scales become silence; values above 1 are let through.
    shot->scale = std::isnan(volumeScale) ? 0.0f : std::max(volumeScale, 0.0f);
    shot->voice.SetPitch(pitch_);
    shot->voice.SetGain(Gain(shot->scale));
    if (shot->voice.PlayClip(clip)) oneShots_.push_back(std::move(shot));
}

void AudioSource::BeforeMix(std::int64_t mixFrames, int mixRate) {
    voice_->SetGain(Gain(1));
    voice_->BeforeMix(mixFrames, mixRate);
    for (auto& shot : oneShots_) {
        shot->voice.SetGain(Gain(shot->scale));
        // The pitch setter reaches only the main voice, so running one-shots follow a new pitch
        // from here.
        shot->voice.SetPitch(pitch_);
        shot->voice.BeforeMix(mixFrames, mixRate);
    }
}

void AudioSource::AfterMix() {
    voice_->AfterMix();
    if (streaming_ && voice_->Stopped()) streaming_ = false;
    for (auto& shot : oneShots_) shot->voice.AfterMix();
    std::erase_if(oneShots_, [](const std::unique_ptr<OneShot>& s) { return s->voice.Stopped(); });
}

float AudioListener::volume() noexcept {
    return g_listenerVolume;
}

void AudioListener::volume(float volume) {
    g_listenerVolume = Clamp01(volume);
}

Ref<AudioListener> AudioListener::Current() {
    return Ref<AudioListener>(g_listener);
}

void AudioListener::OnEnable() {
    // A deaf listener does not take over when the one in charge is disabled; it has to be enabled
    // again itself.
    if (g_listener && g_listener != this) {
        Log::Warning(fmt::format("There are 2 audio listeners in the scene; {} stays deaf", name()));
        return;
    }
    g_listener = this;
}

void AudioListener::OnDisable() {
    if (g_listener == this) g_listener = nullptr;
}

} // namespace Engine
