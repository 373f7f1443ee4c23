/*
 * Builds clips that either hold all their 16-bit samples or keep just a location to stream from.
 * Load opens a decoder, chooses between the two and passes decoded samples through Create, which
 * checks them; Decode does the decoding step alone. BufferForOutput copies the samples into an
 * OpenAL buffer on first use and notes which output generation it belongs to. The destructor
 * relies on that note to decide whether the buffer may still be deleted.
 */
#include "engine/media/audio_clip.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/media/audio_decoder.h"
#include "engine/media/audio_output.h"
#include "engine/media/voice.h"

#include <fmt/format.h>

#include <AL/al.h>

namespace Engine {

Ref<AudioClip> AudioClip::Load(std::string name, const MediaLocation& location, AudioLoadType loadType) {
    MediaDetail::AudioDecoder decoder(location);
    // An undeclared length becomes -1 second, which is below StreamAbove, so Automatic decodes
    // such a medium whole. 1440000 frames at 48000 Hz make exactly 30 seconds, which is not above
    // the limit and is decoded whole too.
    double seconds = decoder.DeclaredFrames() >= 0
                         ? static_cast<double>(decoder.DeclaredFrames()) / decoder.SampleRate()
                         : -1;
    bool stream = loadType == AudioLoadType::Streaming ||
                  (loadType == AudioLoadType::Automatic && seconds > StreamAbove);
    if (!stream) {
        Pcm pcm{decoder.SampleRate(), decoder.Channels(), decoder.ReadAll()};
        if (pcm.samples.empty())
            throw FormatError(fmt::format("{} holds no sound that can be decoded", location.Describe()));
        return Create(std::move(name), std::move(pcm));
    }
    // A streamed clip knows its length from the container; it must hold at least one sample.
    std::int16_t probe[2];
    // Opening the decoder proves that a sound stream exists, not that it decodes. Reading one
    // frame here reports a bad medium at load instead of at first play. The probe has room for one
    // stereo frame.
    if (decoder.Read(probe, 1) == 0)
        throw FormatError(fmt::format("{} holds no sound that can be decoded", location.Describe()));
    Ref<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->rate_ = decoder.SampleRate();
    clip->channels_ = decoder.Channels();
    // A declared length of -1 or 0 becomes 1, so a streamed clip's frame count is at least 1 but
    // is not a measured one.
    clip->frames_ = std::max<std::int64_t>(decoder.DeclaredFrames(), 1);
    clip->streamed_ = true;
    clip->location_ = location;
    return clip;
}

// Touches neither a clip nor OpenAL; the result goes to Create afterwards. An empty result is no
// error here, unlike in Load.
AudioClip::Pcm AudioClip::Decode(const MediaLocation& location, std::stop_token stop) {
    MediaDetail::AudioDecoder decoder(location, std::move(stop));
    return Pcm{decoder.SampleRate(), decoder.Channels(), decoder.ReadAll()};
}

Ref<AudioClip> AudioClip::Create(std::string name, Pcm pcm) {
    if (pcm.channels != 1 && pcm.channels != 2)
        throw ArgumentError(fmt::format("a clip has 1 or 2 channels, not {}", pcm.channels));
    if (pcm.rate < 1000 || pcm.rate > 384000)
        throw ArgumentError(fmt::format("a clip's rate of {} Hz is out of range", pcm.rate));
    // The channel count was checked above, so this cannot divide by zero.
    if (pcm.samples.size() % pcm.channels != 0) throw ArgumentError("the samples do not fill the last frame");
    Ref<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->rate_ = pcm.rate;
    clip->channels_ = pcm.channels;
    // Counted before the samples are moved away below: 96000 stereo samples are 48000 frames.
    clip->frames_ = static_cast<std::int64_t>(pcm.samples.size()) / pcm.channels;
    clip->pcm_ = std::move(pcm.samples);
    return clip;
}

AudioClip::~AudioClip() {
    // A buffer name means something only to the output it was made for. After the output was
    // reopened the same number could name another buffer, so an older generation's name is left
    // alone.
    if (alBuffer_ != 0 && alGeneration_ == MediaDetail::OutputGeneration() && MediaDetail::OutputReady())
        alDeleteBuffers(1, &alBuffer_);
}

float AudioClip::length() const noexcept {
    // Divides in double because a float holds whole numbers exactly only up to 16777216, under six
    // minutes of frames at 48000 Hz.
    return rate_ > 0 ? static_cast<float>(static_cast<double>(frames_) / rate_) : 0.0f;
}

// Reading past the end fills the rest with silence and still returns true. For a stereo clip,
// offset 100 starts at sample 200. Dividing by 32768 maps -32768 to -1 and 32767 to just under 1.
bool AudioClip::GetData(std::span<float> out, std::int64_t offset) const {
    if (streamed_ || offset < 0) return false;
    std::size_t from = static_cast<std::size_t>(offset) * channels_;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = from + i < pcm_.size() ? static_cast<float>(pcm_[from + i]) / 32768.0f : 0.0f;
    return true;
}

void AudioClip::Unload() {
    MarkDestroyed();
}

unsigned int AudioClip::BufferForOutput() {
    if (streamed_ || !MediaDetail::OutputReady()) return 0;
    if (alBuffer_ != 0 && alGeneration_ == MediaDetail::OutputGeneration()) return alBuffer_;
    // OpenAL keeps an error until it is read, so an old one is cleared first; otherwise the checks
    // below would blame these calls for it.
    alGetError();
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR) return 0;
    std::vector<std::int16_t> scratch;
    MediaDetail::UploadAsStereo(b, pcm_.data(), static_cast<std::size_t>(frames_), channels_, rate_, scratch);
    // On refusal the new buffer is deleted and alBuffer_ is not set to it, so a later call tries
    // again.
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b);
        MediaDetail::Warn(fmt::format("AudioClip {}: the mixer refused its samples", name_));
        return 0;
    }
    alBuffer_ = b;
    alGeneration_ = MediaDetail::OutputGeneration();
    return alBuffer_;
}

} // namespace Engine
