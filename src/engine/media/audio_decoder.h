// AudioDecoder: a sound's samples as 16-bit interleaved PCM, mono or stereo, at the medium's own
// rate. Internal to this folder. Owned by one thread at a time; holds no handle.
#pragma once
#include "engine/media/ffmpeg_input.h"

#include <cstdint>
#include <vector>

struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace Engine::MediaDetail {

class AudioDecoder {
public:
    /// Opens the medium's best sound stream. Throws IoError or FormatError.
    explicit AudioDecoder(const MediaLocation& location, std::stop_token stop = {});
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    int SampleRate() const noexcept { return rate_; }
    /// 1 or 2: more channels are mixed down to two.
    int Channels() const noexcept { return channels_; }
    /// Length in sample frames as the container states it, or -1 when it does not.
    std::int64_t DeclaredFrames() const noexcept { return declaredFrames_; }
    /// The position, in sample frames from the start, of the next frame Read returns.
    std::int64_t Position() const noexcept { return position_; }

    /// Fills out with up to frames sample frames; fewer only at the end of the stream. A damaged
    /// stretch is skipped; a medium that cannot be read any more throws IoError.
    std::size_t Read(std::int16_t* out, std::size_t frames);
    /// Moves to a sample frame exactly (the samples before it are decoded and dropped).
    void Seek(std::int64_t frame);
    /// Everything from the current position to the end.
    std::vector<std::int16_t> ReadAll();

private:
    bool Refill();                             // false at the end
    std::int64_t Land(std::int64_t timestamp); // seeks; the frame it landed on, or -1
    void Convert(AVFrame* frame);

    Input input_;
    int stream_ = -1;
    AVCodecContext* decoder_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    std::int64_t declaredFrames_ = -1;
    std::int64_t position_ = 0;
    std::int64_t skip_ = 0; // frames still to drop after a seek
    bool draining_ = false, ended_ = false;
    int badPackets_ = 0;
    std::vector<std::int16_t> pending_;
    std::size_t pendingAt_ = 0; // in samples
};

} // namespace Engine::MediaDetail
