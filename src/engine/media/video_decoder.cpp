/*
 * Decodes a video on its own thread into a bounded queue of I420 pictures and a buffer of 16-bit
 * sound, which the player takes through Front, Pop and TakeSound. The Worker owns the library's
 * objects; what both threads touch lies in VideoDecoder under lock_, and changed_ announces each
 * change that a waiting side may need. A seek only raises generation_ and leaves the target: the
 * worker notices, moves, and stamps its pictures with the new number, while Front discards those
 * with an old one. At the end of the file an end mark is queued and decoding starts over from the
 * beginning.
 */
#include "engine/media/video_decoder.h"

#include "engine/base/error.h"
#include "engine/media/ffmpeg_input.h"

#include <cmath>
#include <cstring>
#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace Engine::MediaDetail {

namespace {
constexpr double kMaxSoundAhead = 5.0; // seconds of sound kept when nobody takes it
constexpr double kSoundAhead = 0.5;    // seconds of sound that the reader keeps ready
// Either limit alone ends reading ahead: many small packets reach the count first, a few large
// ones the 8 MiB.
constexpr std::size_t kMaxWaitingPackets = 150;
constexpr std::int64_t kMaxWaitingBytes = 8 << 20;

// Turns a timestamp into seconds: 45000 in a time base of 1/90000 is 0.5.
double Seconds(std::int64_t ts, AVRational tb) {
    return static_cast<double>(ts) * tb.num / tb.den;
}
} // namespace

// Everything that the decoding thread owns. It touches the owner only under its lock.
class VideoDecoder::Worker {
public:
    Worker(VideoDecoder& owner, std::stop_token stop)
        : owner_(owner)
        , stop_(stop)
        , input_(owner.location_, stop) {
        Open();
    }
    ~Worker() {
        DropWaiting();
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        sws_freeContext(scaler_);
        swr_free(&resampler_);
        FreeDecoder(video_);
        FreeDecoder(audio_);
    }

    // Packets are read ahead of the pictures: video packets wait, still compressed, until the
    // picture queue has room, so that sound stored far behind its pictures in the file is still
    // decoded in time. The stock of waiting packets is bounded, so memory stays flat.
    void Run() {
        // Each round does one step and starts again, so that a stop or a seek is noticed between
        // steps. Decoding a waiting packet comes before reading a new one, which keeps the stock
        // small.
        while (!stop_.stop_requested()) {
            FollowSeek();
            if (!waiting_.empty() && RoomForPicture()) {
                AVPacket* next = waiting_.front();
                waiting_.pop_front();
                waitingBytes_ -= next->size;
                // A packet that the decoder refuses is dropped and decoding goes on with the next.
                // One packet may give no picture or several; ReceivePictures waits for room for
                // each of them.
                if (avcodec_send_packet(video_, next) >= 0) ReceivePictures();
                av_packet_free(&next);
                continue;
            }
            if (ended_) {
                // At the end of the file the stock must be decoded before the pass is closed, or
                // its last pictures would come after the end mark.
                if (waiting_.empty())
                    EndOfPass();
                else
                    WaitForRoom();
                continue;
            }
            if (!WantPackets()) {
                WaitForRoom();
                continue;
            }
            int rc = av_read_frame(input_.Format(), packet_);
            if (rc < 0) {
                // The library reports a failing reader only as a code, so the reader's own words
                // are fetched first. A read error ends decoding with an exception; damaged data is
                // only warned of and then treated like the end of the file, so what was read
                // before still plays.
                std::string why = input_.TakeReadError();
                if (stop_.stop_requested()) return;
                if (!why.empty()) throw IoError(fmt::format("cannot read {}: {}", input_.Name(), why));
                if (rc != AVERROR_EOF) Warn(fmt::format("{} is damaged: {}", input_.Name(), AvErrorText(rc)));
                ended_ = true;
                continue;
            }
            if (packet_->stream_index == videoStream_) {
                AVPacket* kept = av_packet_alloc();
                // The data moves to the kept packet and packet_ is left blank, so the unref below
                // does not take it away from the stock.
                av_packet_move_ref(kept, packet_);
                waitingBytes_ += kept->size;
                waiting_.push_back(kept);
            } else if (packet_->stream_index == audioStream_) {
                // Sound is decoded at once and never joins the stock, which is why it can run
                // ahead of a full picture queue.
                if (avcodec_send_packet(audio_, packet_) >= 0) ReceiveSound();
            }
            av_packet_unref(packet_);
        }
    }

private:
    void Open() {
        videoStream_ = input_.BestStream(AVMEDIA_TYPE_VIDEO);
        if (videoStream_ < 0) throw FormatError(fmt::format("{} holds no pictures", input_.Name()));
        AVStream* vs = input_.Format()->streams[videoStream_];
        width_ = vs->codecpar->width;
        height_ = vs->codecpar->height;
        // The upper limit also keeps width_ * height_ within an int: 16384 x 16384 is 268435456.
        if (width_ < 1 || height_ < 1 || width_ > 16384 || height_ > 16384)
            throw FormatError(
                fmt::format("{}: pictures of {} x {} cannot be shown", input_.Name(), width_, height_));
        // Small pictures do not repay the cost of several threads. hardware_concurrency may return
        // 0 when it does not know, and 0 lets the library choose.
        int threads = width_ * height_ >= 640 * 480
                          ? static_cast<int>(std::min(4u, std::thread::hardware_concurrency()))
                          : 1;
        video_ = input_.OpenDecoder(videoStream_, threads);
        videoBase_ = vs->time_base;
        videoStart_ = vs->start_time == AV_NOPTS_VALUE ? 0 : vs->start_time;

        info_ = DescribeVideo(input_, videoStream_);
        // DescribeVideo counts a sound track that merely exists; here it counts only once its
        // decoder is open and its rate is known.
        info_.audioTracks = 0;
        audioStream_ = input_.BestStream(AVMEDIA_TYPE_AUDIO);
        if (audioStream_ >= 0) {
            try {
                audio_ = input_.OpenDecoder(audioStream_, 1);
                AVStream* as = input_.Format()->streams[audioStream_];
                audioBase_ = as->time_base;
                audioStart_ = as->start_time == AV_NOPTS_VALUE ? 0 : as->start_time;
                soundRate_ = audio_->sample_rate;
                // Mono stays mono; any other layout is mixed to two channels by the resampler.
                soundChannels_ = audio_->ch_layout.nb_channels == 1 ? 1 : 2;
                info_.audioTracks = soundRate_ > 0 ? 1 : 0;
            } catch (const FormatError& e) {
                Warn(e.Message()); // the pictures play without their sound
                FreeDecoder(audio_);
                audioStream_ = -1;
            }
            if (soundRate_ <= 0) audioStream_ = -1;
        }
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!packet_ || !frame_) throw IoError("out of memory");
        // Published while the status is still Preparing. Ready follows with the first entry in the
        // queue, so a player that sees Ready finds these values filled in.
        std::lock_guard l(owner_.lock_);
        owner_.info_ = info_;
        owner_.soundRate_ = audioStream_ >= 0 ? soundRate_ : 0;
        owner_.soundChannels_ = soundChannels_;
    }

    // Frees the packets and resets the byte count together; StockFull relies on the two agreeing.
    void DropWaiting() {
        for (AVPacket* p : waiting_) av_packet_free(&p);
        waiting_.clear();
        waitingBytes_ = 0;
    }

    bool RoomForPicture() {
        // A stale generation counts as room, so that a full queue of outdated pictures cannot keep
        // the worker from reaching the seek.
        std::lock_guard l(owner_.lock_);
        return owner_.queue_.size() < kQueued || Stale();
    }

    // Under the lock: the player wants more sound than has been decoded (and a little more).
    bool Hungry() const {
        // Counts sample frames since the last seek. At 48000 Hz with nothing wanted yet, this is
        // true until 24000 frames are decoded; when the player wants 48000, until 72000.
        return audio_ && owner_.soundProduced_ <
                             owner_.soundWanted_ + static_cast<std::int64_t>(kSoundAhead * soundRate_);
    }
    bool StockFull() const {
        return waiting_.size() >= kMaxWaitingPackets || waitingBytes_ >= kMaxWaitingBytes;
    }

    // More packets are read while no picture waits to be decoded, or while the sound runs short
    // and the stock of waiting packets is not too large.
    bool WantPackets() {
        // With an empty stock there is nothing to decode, so a packet is read even when there is
        // sound enough.
        if (waiting_.empty()) return true;
        std::lock_guard l(owner_.lock_);
        bool hungry = Hungry();
        bool stalled = hungry && StockFull();
        // A player in WaitForSound is told when the stock is full. Otherwise it would wait for
        // sound while the worker waits for it to take pictures, and neither would move. Only a
        // change is announced, which spares needless wake-ups.
        if (stalled != owner_.soundStalled_) {
            owner_.soundStalled_ = stalled;
            owner_.changed_.notify_all();
        }
        return hungry && !stalled;
    }

    // Hunger wakes the reader only while there is more of the file to read: at its end the
    // sound is all decoded, and waking for it would spin until the pictures drain.
    void WaitForRoom() {
        std::unique_lock l(owner_.lock_);
        // Each clause matches a step that Run can take: follow a seek, decode a packet, close the
        // pass, read for sound. A clause without such a step would make Run spin, and a step
        // without its clause would leave it asleep. A raised stop token also ends the wait.
        owner_.changed_.wait(l, stop_, [&] {
            return Stale() || (!waiting_.empty() && owner_.queue_.size() < kQueued) ||
                   (ended_ && waiting_.empty()) || (!ended_ && Hungry() && !StockFull());
        });
    }

    void Warn(std::string text) {
        std::lock_guard l(owner_.lock_);
        // The first warning is kept until TakeMessage fetches it, so a later one does not hide the
        // cause.
        if (owner_.message_.empty()) owner_.message_ = std::move(text);
    }

    bool Stale() const { return generation_ != owner_.generation_; } // under the lock

    void FollowSeek() {
        double target;
        {
            // Generation and target are read under one lock so that they belong together. Of
            // several seeks made meanwhile, only the latest is carried out. The lock is released
            // before MoveTo, which may block on the file.
            std::lock_guard l(owner_.lock_);
            if (!Stale()) return;
            generation_ = owner_.generation_;
            target = owner_.seekTo_;
        }
        MoveTo(target);
    }

    void MoveTo(double seconds) {
        // The target becomes a timestamp of the video stream: 2 s in a time base of 1/90000 is
        // 180000, plus the stream's start.
        std::int64_t ts = videoStart_ + static_cast<std::int64_t>(seconds / av_q2d(videoBase_));
        // Decoding can only begin at a key picture, so the seek goes to one at or before the
        // target, and skipUntil_ drops what lies between. If that fails, the file is read again
        // from its beginning and the same skipping applies.
        if (av_seek_frame(input_.Format(), videoStream_, ts, AVSEEK_FLAG_BACKWARD) < 0)
            avformat_seek_file(input_.Format(), -1, INT64_MIN, 0, 0, 0);
        // Both decoders still hold data of the old place, and after EndOfPass they accept no
        // packets until they are flushed. The stock belongs to the old place too.
        avcodec_flush_buffers(video_);
        if (audio_) avcodec_flush_buffers(audio_);
        DropWaiting();
        ended_ = false;
        skipUntil_ = seconds;
        passEnd_ = 0;
    }

    void EndOfPass() {
        // What the decoders still hold, then the end mark, then the next pass from the start.
        avcodec_send_packet(video_, nullptr);
        // The null packet sent above makes the decoder hand out the pictures it held back for
        // reordering; the sound decoder is emptied in the same way.
        ReceivePictures();
        if (audio_) {
            avcodec_send_packet(audio_, nullptr);
            ReceiveSound();
        }
        if (stop_.stop_requested()) return;
        // Without this a file whose pictures all fail to decode would go round forever, queueing
        // nothing but end marks.
        if (pictures_ == 0) throw FormatError(fmt::format("{}: no picture could be decoded", input_.Name()));
        Picture end;
        end.end = true;
        // The end is where the last picture stops showing: at 25 pictures a second, one at 9.96 s
        // ends at 10 s. A pass without pictures, as after a seek beyond the end, uses the header's
        // length.
        end.time = passEnd_ > 0 ? passEnd_ : info_.length;
        Queue(std::move(end));
        // The next pass goes into the queue behind the end mark with the same generation, so
        // playing again from the start needs no seek.
        MoveTo(0);
    }

    void ReceivePictures() {
        while (!stop_.stop_requested()) {
            int rc = avcodec_receive_frame(video_, frame_);
            if (rc < 0) return;
            std::int64_t pts = frame_->best_effort_timestamp;
            double t = pts == AV_NOPTS_VALUE ? static_cast<double>(pictures_) / info_.frameRate
                                             : Seconds(pts - videoStart_, videoBase_);
            double step = 1.0 / info_.frameRate;
            // At 25 pictures a second each shows for 0.04 s. For a target of 1.02 s the picture at
            // 1.00 is kept, as it lasts until 1.04; for a target of 1.00 s the one at 0.96 is
            // dropped. The small margin absorbs rounding.
            if (t + step > skipUntil_ + 1e-4) { // the picture still shows at the target time
                Picture p;
                p.time = std::max(t, 0.0);
                p.index = std::llround(p.time * info_.frameRate);
                // Convert makes the same choice between the two matrices for its tables, so the
                // label and the converted pixels agree; change both together.
                p.matrix = frame_->colorspace == AVCOL_SPC_BT709 ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
                if (TakeBuffer(p.planes)) {
                    Convert(frame_, p.planes);
                    passEnd_ = std::max(passEnd_, p.time + step);
                    pictures_++;
                    Queue(std::move(p));
                }
            }
            av_frame_unref(frame_);
        }
    }

    // While it waits, a player waiting for sound must not wait for it: the sound lies behind.
    void WaitForPictureRoom(std::unique_lock<std::mutex>& l) {
        // The caller holds the lock, and the wait releases it while sleeping. After a return the
        // caller must check for a stop or a seek, since these end the wait without giving room.
        if (owner_.queue_.size() < kQueued || Stale()) return;
        owner_.pictureWait_ = true;
        owner_.changed_.notify_all();
        owner_.changed_.wait(l, stop_, [&] { return owner_.queue_.size() < kQueued || Stale(); });
        owner_.pictureWait_ = false;
    }

    // A free buffer; waits while the queue is full. False when the picture is not wanted any
    // more (a seek or the end came meanwhile).
    bool TakeBuffer(std::vector<std::uint8_t>& planes) {
        std::unique_lock l(owner_.lock_);
        WaitForPictureRoom(l);
        if (stop_.stop_requested() || Stale()) return false;
        // Used buffers come back through Pop and Front and keep their memory. Without a spare one,
        // planes stays empty and Convert allocates it.
        if (!owner_.spare_.empty()) {
            planes = std::move(owner_.spare_.back());
            owner_.spare_.pop_back();
        }
        return true;
    }

    void Queue(Picture p) {
        std::unique_lock l(owner_.lock_);
        if (!p.end) {
            // A picture does not wait here: TakeBuffer has already waited, and only this thread
            // adds to the queue, so the room is still there. A seek during the conversion makes it
            // worthless, and just its buffer is saved.
            if (Stale()) {
                owner_.spare_.push_back(std::move(p.planes));
                return;
            }
        } else {
            WaitForPictureRoom(l);
            if (stop_.stop_requested() || Stale()) return;
        }
        // The stamp is what lets Front tell pictures of the old place from new ones.
        p.generation = generation_;
        owner_.queue_.push_back(std::move(p));
        if (owner_.status_ == Status::Preparing) owner_.status_ = Status::Ready;
        owner_.changed_.notify_all();
    }

    void Convert(AVFrame* f, std::vector<std::uint8_t>& out) {
        out.resize(YuvTexture::FrameBytes(width_, height_));
        // The colour planes are halved and rounded up, so odd sizes keep their last column and
        // row. For 5 x 3, Y takes 15 bytes, U starts at 15 with 3 x 2 bytes, and V starts at 21.
        int cw = (width_ + 1) / 2, ch = (height_ + 1) / 2;
        std::uint8_t* dst[3] = {out.data(), out.data() + static_cast<std::size_t>(width_) * height_, nullptr};
        dst[2] = dst[1] + static_cast<std::size_t>(cw) * ch;
        int dstStride[3] = {width_, cw, cw};
        bool plain = f->format == AV_PIX_FMT_YUV420P && f->color_range != AVCOL_RANGE_JPEG &&
                     f->width == width_ && f->height == height_;
        if (plain) {
            for (int p = 0; p < 3; ++p) {
                int rows = p == 0 ? height_ : ch, bytes = p == 0 ? width_ : cw;
                // Rows are copied one by one because the decoder's rows may be padded: linesize
                // can be larger than the visible width, while the target is packed tightly.
                for (int y = 0; y < rows; ++y)
                    std::memcpy(dst[p] + static_cast<std::size_t>(y) * dstStride[p],
                                f->data[p] + static_cast<std::ptrdiff_t>(y) * f->linesize[p], bytes);
            }
            return;
        }
        // Any other layout, size or range becomes limited-range I420 of the stream's size.
        scaler_ =
            sws_getCachedContext(scaler_, f->width, f->height, static_cast<AVPixelFormat>(f->format), width_,
                                 height_, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler_)
            throw FormatError(fmt::format("{}: cannot convert pictures of {}", input_.Name(),
                                          av_get_pix_fmt_name(static_cast<AVPixelFormat>(f->format))));
        const int* table =
            sws_getCoefficients(f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
        // The same table on both sides leaves the colour matrix unchanged; only the range is
        // converted, from full when the frame says so, to limited.
        sws_setColorspaceDetails(scaler_, table, f->color_range == AVCOL_RANGE_JPEG ? 1 : 0, table, 0, 0,
                                 1 << 16, 1 << 16);
        sws_scale(scaler_, f->data, f->linesize, 0, f->height, dst, dstStride);
    }

    void ReceiveSound() {
        while (!stop_.stop_requested()) {
            int rc = avcodec_receive_frame(audio_, frame_);
            if (rc < 0) return;
            Resample(frame_);
            av_frame_unref(frame_);
        }
    }

    void Resample(AVFrame* f) {
        if (!resampler_) {
            AVChannelLayout in{}, out{};
            // A frame may give only a number of channels, or none. The resampler needs a real
            // layout, so the usual one for that number is taken, with at least one channel.
            if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels <= 0)
                av_channel_layout_default(&in, std::max(f->ch_layout.nb_channels, 1));
            else
                av_channel_layout_copy(&in, &f->ch_layout);
            av_channel_layout_default(&out, soundChannels_);
            int rc = swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, soundRate_, &in,
                                         static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&in);
            av_channel_layout_uninit(&out);
            if (rc < 0 || swr_init(resampler_) < 0) {
                Warn(fmt::format("{}: its sound cannot be converted", input_.Name()));
                swr_free(&resampler_);
                FreeDecoder(audio_);
                audioStream_ = -1;
                return;
            }
        }
        // An upper bound that includes what the resampler still holds, so the buffer is large
        // enough; swr_convert then returns the frames really written.
        int room = swr_get_out_samples(resampler_, f->nb_samples);
        if (room <= 0) return;
        samples_.resize(static_cast<std::size_t>(room) * soundChannels_);
        std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(samples_.data())};
        int got = swr_convert(resampler_, out, room, const_cast<const std::uint8_t**>(f->extended_data),
                              f->nb_samples);
        if (got <= 0) return;
        std::size_t from = 0;
        if (skipUntil_ > 0 && f->best_effort_timestamp != AV_NOPTS_VALUE) {
            // After a seek, the sound before the new place is dropped.
            double t = Seconds(f->best_effort_timestamp - audioStart_, audioBase_);
            // With a target of 1.0 s and a block that starts at 0.99 s, 480 frames are dropped at
            // 48000 Hz. A block that lies wholly before the target is dropped entirely, as from
            // stops at got.
            double early = skipUntil_ - t;
            if (early > 0)
                from = std::min<std::size_t>(static_cast<std::size_t>(early * soundRate_),
                                             static_cast<std::size_t>(got));
        }
        std::lock_guard l(owner_.lock_);
        // Checked under the same lock as the insertion, so sound of the old place cannot slip in
        // after Seek has emptied the buffer.
        if (Stale()) return;
        auto& sound = owner_.sound_;
        sound.insert(sound.end(), samples_.begin() + static_cast<std::ptrdiff_t>(from * soundChannels_),
                     samples_.begin() + static_cast<std::ptrdiff_t>(got) * soundChannels_);
        owner_.soundProduced_ += got - static_cast<std::int64_t>(from);
        owner_.changed_.notify_all();
        std::size_t cap = static_cast<std::size_t>(kMaxSoundAhead * soundRate_) * soundChannels_;
        // The oldest samples go first. At 48000 Hz in stereo the limit is 480000 values;
        // soundProduced_ still counts the dropped ones.
        if (sound.size() > cap)
            sound.erase(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(sound.size() - cap));
    }

    VideoDecoder& owner_;
    std::stop_token stop_;
    Input input_;
    VideoInfo info_;
    int width_ = 0, height_ = 0;
    int videoStream_ = -1, audioStream_ = -1;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVRational videoBase_{1, 1}, audioBase_{1, 1};
    // Subtracted from timestamps, so that both streams count from 0 even when the file's own times
    // begin later.
    std::int64_t videoStart_ = 0, audioStart_ = 0;
    int soundRate_ = 0, soundChannels_ = 2;
    SwsContext* scaler_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    std::vector<std::int16_t> samples_;
    // The seek that this worker has followed last. It changes only in FollowSeek; while it differs
    // from the owner's number, results are thrown away.
    int generation_ = 0;
    double skipUntil_ = 0;
    double passEnd_ = 0;
    std::int64_t pictures_ = 0;
    std::deque<AVPacket*> waiting_;
    std::int64_t waitingBytes_ = 0;
    bool ended_ = false; // the file is read to its end; the waiting packets are still to decode
};

// The thread starts at once and opens the medium itself, so making a decoder does not wait for the
// file; a failure appears later as Status::Failed.
VideoDecoder::VideoDecoder(MediaLocation location)
    : location_(std::move(location))
    , thread_([this](std::stop_token stop) { Run(stop); }) {}

VideoDecoder::~VideoDecoder() {
    // The stop token ends the worker's waits and is passed to the reader as well, so that the join
    // need not wait for a long read.
    thread_.request_stop();
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void VideoDecoder::Run(std::stop_token stop) {
    try {
        Worker worker(*this, stop);
        worker.Run();
    } catch (const std::exception& e) {
        std::lock_guard l(lock_);
        // A stop can make a blocked read throw, and that is no failure to report. Waiting callers
        // are woken in either case.
        if (!stop.stop_requested()) {
            status_ = Status::Failed;
            message_ = e.what();
        }
        changed_.notify_all();
    }
}

VideoDecoder::Status VideoDecoder::GetStatus(bool wait) {
    std::unique_lock l(lock_);
    if (wait) changed_.wait(l, [&] { return status_ != Status::Preparing; });
    return status_;
}

std::string VideoDecoder::TakeMessage() {
    std::lock_guard l(lock_);
    return std::exchange(message_, {});
}

const Picture* VideoDecoder::Front(bool wait) {
    std::unique_lock l(lock_);
    for (;;) {
        // Seek leaves outdated pictures in the queue; they are removed here, their buffers go back
        // to the worker, and the freed room is announced.
        while (!queue_.empty() && queue_.front().generation != generation_) {
            if (!queue_.front().planes.empty()) spare_.push_back(std::move(queue_.front().planes));
            queue_.pop_front();
            changed_.notify_all();
        }
        // Pictures decoded before a failure are still handed out; null comes only after them. The
        // pointer holds until the entry is popped, because adding at the back of a deque does not
        // move its elements.
        if (!queue_.empty()) return &queue_.front();
        if (!wait || status_ == Status::Failed) return nullptr;
        changed_.wait(l);
    }
}

void VideoDecoder::Pop(std::vector<std::uint8_t>& planes) {
    std::lock_guard l(lock_);
    if (queue_.empty()) return;
    Picture& front = queue_.front();
    if (!front.end) {
        // The caller gets the picture and gives its previous buffer in exchange, so the pixels are
        // not copied. An end mark carries none and leaves planes untouched.
        planes.swap(front.planes);
        if (front.planes.capacity() > 0) spare_.push_back(std::move(front.planes));
    }
    queue_.pop_front();
    changed_.notify_all();
}

void VideoDecoder::TakeSound(std::vector<std::int16_t>& out) {
    std::lock_guard l(lock_);
    if (sound_.empty()) return;
    out.insert(out.end(), sound_.begin(), sound_.end());
    sound_.clear();
    changed_.notify_all(); // the reader may go on reading for sound
}

bool VideoDecoder::WaitForSound(std::int64_t frames, bool wait) {
    std::unique_lock l(lock_);
    // frames is a total since the last seek, not an additional amount. The wish only grows until
    // Seek resets it, and raising it may wake the reader.
    if (frames > soundWanted_) {
        soundWanted_ = frames;
        changed_.notify_all();
    }
    if (wait)
        changed_.wait(l, [&] {
            // The last three conditions release the player although the sound is not there, since
            // waiting longer could be in vain; the result is then false.
            return soundProduced_ >= frames || soundStalled_ || pictureWait_ || status_ == Status::Failed;
        });
    return soundProduced_ >= frames;
}

int VideoDecoder::Seek(double seconds) {
    std::lock_guard l(lock_);
    // All of this happens under one lock, so the worker sees the new generation together with its
    // target and with counters starting from 0. The returned number is the one that pictures from
    // the new place will carry.
    generation_++;
    seekTo_ = std::max(seconds, 0.0);
    sound_.clear();
    soundProduced_ = soundWanted_ = 0;
    soundStalled_ = false;
    changed_.notify_all();
    return generation_;
}

} // namespace Engine::MediaDetail
