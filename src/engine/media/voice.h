// Voice: one sound playing on the mixer, a clip or a stream. Internal to this folder; an
// AudioSource has one for its clip and one for each one-shot. Main thread only.
#pragma once
#include "engine/media/audio_clip.h"
#include "engine/media/pcm_stream.h"

#include <deque>
#include <memory>

namespace Engine::MediaDetail {

/// Gives buffer the samples as stereo (mono on both sides at full level).
void UploadAsStereo(unsigned int buffer, const std::int16_t* samples, std::size_t frames, int channels,
                    int rate, std::vector<std::int16_t>& scratch);

class Voice {
public:
    Voice() = default;
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    /// Starts clip (from its set time, see SetTime). False when it cannot sound: no output, no
    /// mixer voice left, a stream that cannot be opened (then it is logged).
    bool PlayClip(const Ref<AudioClip>& clip);
    /// Starts a stream of samples that someone else pushes.
    bool PlayStream(std::shared_ptr<PcmStream> stream);
    void Pause();
    /// Continues after Pause.
    void Resume();
    void Stop();

    /// Also false once the output that it played on has closed.
    bool Playing() const { return state_ == State::Playing && Current(); }
    bool Paused() const { return state_ == State::Paused && Current(); }
    bool Stopped() const { return !Playing() && !Paused(); }
    /// Seconds into the clip.
    double Time() const;
    /// Moves the playing clip, or sets where the next start begins.
    void SetTime(double seconds);

    void SetLoop(bool loop);
    void SetGain(float gain) noexcept { gain_ = gain; }
    void SetPitch(float pitch) noexcept { pitch_ = pitch; }
    const Ref<AudioClip>& Clip() const noexcept { return clip_; }

    /// Before the mix: applies gain and pitch, keeps a stream ahead of mixFrames output frames.
    void BeforeMix(std::int64_t mixFrames, int mixRate);
    /// After the mix: notices the end of the sound.
    void AfterMix();

private:
    enum class State { Stopped, Playing, Paused };
    struct Queued {
        unsigned int buffer;
        std::int64_t start;
        std::int64_t frames;
    };
    bool EnsureSource();
    bool Current() const; // the AL names still belong to the open output
    void Forget();        // the output that they belonged to is gone
    void Unqueue(bool all);
    void Refill(std::int64_t wantFrames);
    void StartStreamAt(double seconds);
    std::int64_t QueuedFrames() const;
    int AlState() const;
    double StreamTime() const;

    State state_ = State::Stopped;
    unsigned int source_ = 0;
    int generation_ = -1;
    Ref<AudioClip> clip_;
    std::shared_ptr<PcmStream> stream_;
    bool ownStream_ = false; // a streamed clip's decoder, opened by this voice
    int pushedGeneration_ = 0;
    std::deque<Queued> queue_;
    std::vector<unsigned int> spare_;
    std::vector<std::int16_t> scratch_, stereo_;
    double startAt_ = 0;
    bool loop_ = false;
    float gain_ = 1.0f;
    float pitch_ = 1.0f;
};

} // namespace Engine::MediaDetail
