// VideoDecoder: one video decoded on a thread of its own. Internal to this folder.
//
// The thread opens the medium, decodes pictures into plain buffers (I420) and sound into 16-bit
// samples, and hands them over through a short queue: it waits while the queue is full, so memory
// stays flat. At the end of the video it queues an end mark and goes on from the start, so a
// looping player sees no gap. A seek starts a new generation; whatever was queued for an older
// one is dropped. The owner (a VideoPlayer) calls everything else on the main thread.
#pragma once
#include "engine/media/media_location.h"
#include "engine/media/video_clip.h"
#include "engine/media/yuv_texture.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Engine::MediaDetail {

struct Picture {
    bool end = false;       ///< the end mark of a pass; time is then the pass's length
    double time = 0;        ///< seconds from the start of its pass
    std::int64_t index = 0; ///< the picture's number in its pass
    int generation = 0;
    YuvMatrix matrix = YuvMatrix::Bt601;
    std::vector<std::uint8_t> planes; ///< I420
};

class VideoDecoder {
public:
    enum class Status { Preparing, Ready, Failed };
    /// Pictures decoded ahead of the one shown.
    static constexpr std::size_t kQueued = 3;

    explicit VideoDecoder(MediaLocation location);
    /// Stops and joins the thread.
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    /// wait: blocks while the header and the first picture are still on their way.
    Status GetStatus(bool wait);
    /// Valid once Ready.
    const VideoInfo& Info() const noexcept { return info_; }
    int SoundRate() const noexcept { return soundRate_; }
    int SoundChannels() const noexcept { return soundChannels_; }
    /// Why it failed (Failed), or a warning about a damaged stretch that was passed over.
    std::string TakeMessage();

    /// The next item of the current generation, or null when none is there. wait: blocks until
    /// one is there or the decoder fails.
    const Picture* Front(bool wait);
    /// Takes the front item: its planes are swapped into planes, and planes' old buffer is kept
    /// for a later picture.
    void Pop(std::vector<std::uint8_t>& planes);
    /// Appends the sound of the current generation decoded so far (interleaved).
    void TakeSound(std::vector<std::int16_t>& out);
    /// Asks for frames sample frames of sound, counted from the start of the generation; wait:
    /// blocks until they are decoded (or cannot be: the reader is stuck, or failed). True when
    /// they are.
    bool WaitForSound(std::int64_t frames, bool wait);
    /// Starts a new generation that begins at seconds; returns it.
    int Seek(double seconds);

private:
    void Run(std::stop_token stop);
    class Worker;

    MediaLocation location_;
    mutable std::mutex lock_;
    std::condition_variable_any changed_;
    Status status_ = Status::Preparing;
    std::string message_;
    VideoInfo info_;
    int soundRate_ = 0, soundChannels_ = 0;
    std::deque<Picture> queue_;
    std::vector<std::vector<std::uint8_t>> spare_;
    std::vector<std::int16_t> sound_;
    std::int64_t soundProduced_ = 0, soundWanted_ = 0; // sample frames of this generation
    bool soundStalled_ = false; // the reader's stock of packets is full and the sound still short
    bool pictureWait_ = false;  // the reader waits for room in the picture queue
    int generation_ = 0;        // what the main thread wants
    double seekTo_ = 0;
    std::jthread thread_; // last: it starts when everything above exists, and joins first
};

} // namespace Engine::MediaDetail
