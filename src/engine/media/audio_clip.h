// AudioClip: a sound that AudioSources play.
//
// A clip is decoded whole into 16-bit samples when it loads, or, for long clips, streamed: then
// every source that plays it decodes its own way through the medium, a fraction of a second
// ahead, and nothing but the location is kept. Ogg (Vorbis, Opus), MP3 and WAV are read.
//
//     auto hit = AudioClip::Load("hit", MediaLocation::File(folder / "hit.ogg"));
//     auto theme = AudioClip::Load("theme", MediaLocation::Range(bundle, offset, length),
//                                  AudioLoadType::Streaming);
//     source->PlayOneShot(hit);
//
// A clip lives while a handle holds it; an asset's clip ends when its bundle unloads (Unload):
// its handles then test false and the sources that play it fall silent.
#pragma once
#include "engine/base/object.h"
#include "engine/media/media_location.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace Engine {

namespace MediaDetail {
class Voice;
}

enum class SCRIPT() AudioLoadType {
    /// Streamed when the medium says it is longer than AudioClip::StreamAbove seconds.
    Automatic = 0,
    DecompressOnLoad = 1,
    Streaming = 2,
};

class SCRIPT() AudioClip final : public Object {
public:
    /// Clips longer than this many seconds are streamed under AudioLoadType::Automatic.
    static constexpr double StreamAbove = 30.0;

    /// Decoded samples: a plain value that any thread may make and hand over.
    struct Pcm {
        int rate = 0;
        int channels = 0;                  ///< 1 or 2
        std::vector<std::int16_t> samples; ///< interleaved
    };

    /// Opens the medium and decodes it (unless it is streamed). Throws IoError when it cannot be
    /// read, FormatError when it holds no sound that can be played.
    NOSCRIPT static Ref<AudioClip> Load(std::string name, const MediaLocation& location,
                                        AudioLoadType loadType = AudioLoadType::Automatic);
    /// Decodes a whole medium; safe on any thread (for loading off the main thread).
    NOSCRIPT static Pcm Decode(const MediaLocation& location, std::stop_token stop = {});
    /// A clip of decoded samples. Throws ArgumentError for a rate or channel count out of range.
    NOSCRIPT static Ref<AudioClip> Create(std::string name, Pcm pcm);

    ~AudioClip() override;
    std::string TypeName() const override { return "AudioClip"; }

    PROPERTY const std::string& name() const noexcept { return name_; }
    /// Seconds.
    PROPERTY float length() const noexcept;
    /// Sample frames (one per channel at a time).
    PROPERTY std::int64_t samples() const noexcept { return frames_; }
    PROPERTY int channels() const noexcept { return channels_; }
    PROPERTY int frequency() const noexcept { return rate_; }
    /// DecompressOnLoad or Streaming: what the clip actually is.
    PROPERTY AudioLoadType loadType() const noexcept {
        return streamed_ ? AudioLoadType::Streaming : AudioLoadType::DecompressOnLoad;
    }

    /// Copies samples as floats from -1 to 1, interleaved, starting at sample frame offset.
    /// False for a streamed clip, which keeps no samples.
    NOSCRIPT bool GetData(std::span<float> out, std::int64_t offset) const;

    /// Ends the clip now (its bundle unloaded it): handles test false, sources stop playing it.
    NOSCRIPT void Unload();

    // The engine's own: decoded samples (empty when streamed) and where a stream reads from.
    NOSCRIPT const std::vector<std::int16_t>& Samples() const noexcept { return pcm_; }
    NOSCRIPT const MediaLocation& Location() const noexcept { return location_; }

private:
    friend class MediaDetail::Voice;
    AudioClip() = default;
    /// The mixer's copy of the samples, made for the sound output that is open now.
    unsigned int BufferForOutput();

    std::string name_;
    int rate_ = 0;
    int channels_ = 0;
    std::int64_t frames_ = 0;
    bool streamed_ = false;
    std::vector<std::int16_t> pcm_;
    MediaLocation location_;
    unsigned int alBuffer_ = 0;
    int alGeneration_ = -1;
};

} // namespace Engine
