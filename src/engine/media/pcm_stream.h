// PcmStream: samples that a voice takes a fraction of a second ahead of the mix. Internal to this
// folder. Main thread only.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

namespace Engine::MediaDetail {

class PcmStream {
public:
    virtual ~PcmStream() = default;
    virtual int Rate() const = 0;
    virtual int Channels() const = 0;
    /// Up to frames sample frames of one unbroken run; position gets the medium's frame index of
    /// the first one (for the source's time). 0 when nothing is there now.
    virtual std::size_t Read(std::int16_t* out, std::size_t frames, std::int64_t& position) = 0;
    /// Nothing more will ever come.
    virtual bool Ended() const = 0;
    /// Moves to a frame; a stream that cannot seek ignores it.
    virtual void Seek(std::int64_t frame) {}
    /// How fast the stream's own time runs (a video played faster); multiplies the pitch.
    virtual float Speed() const { return 1.0f; }
    /// The producer's own volume; multiplies the voice's gain at the next mix.
    virtual float Gain() const { return 1.0f; }
};

/// Samples pushed by their producer (a video's sound) and taken by the voice in order.
class PushPcmStream final : public PcmStream {
public:
    PushPcmStream(int rate, int channels)
        : rate_(rate)
        , channels_(channels) {}
    int Rate() const override { return rate_; }
    int Channels() const override { return channels_; }
    bool Ended() const override { return false; }
    float Speed() const override { return speed_; }
    void SetSpeed(float speed) { speed_ = speed; }
    float Gain() const override { return gain_; }
    void SetGain(float gain) { gain_ = gain; }

    void Push(const std::int16_t* samples, std::size_t frames) {
        queue_.insert(queue_.end(), samples, samples + frames * channels_);
    }
    void Clear() {
        queue_.clear();
        generation_++;
    }
    /// Bumped by Clear, so a voice knows to drop what it has queued.
    int Generation() const noexcept { return generation_; }
    std::size_t QueuedFrames() const noexcept { return queue_.size() / channels_; }

    std::size_t Read(std::int16_t* out, std::size_t frames, std::int64_t& position) override {
        std::size_t n = std::min(frames, QueuedFrames());
        std::copy_n(queue_.begin(), n * channels_, out);
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n * channels_));
        position = taken_;
        taken_ += static_cast<std::int64_t>(n);
        return n;
    }

private:
    int rate_, channels_;
    float speed_ = 1.0f;
    float gain_ = 1.0f;
    int generation_ = 0;
    std::int64_t taken_ = 0;
    std::deque<std::int16_t> queue_;
};

} // namespace Engine::MediaDetail
