/*
 * Turns a compressed sound into 16-bit interleaved samples through FFmpeg. Refill feeds packets to
 * the codec and takes frames from it, Convert appends their samples to pending_, and Read copies
 * them out from pendingAt_ onwards. Seek has Land jump to a point near the target and then
 * discards the frames before it, leaving in skip_ what Refill still has to drop. All of them share
 * the codec, the resampler and these counters, so calls on one decoder must not overlap.
 */
#include "engine/media/audio_decoder.h"

#include "engine/base/error.h"
#include "engine/base/log.h"

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace Engine::MediaDetail {

namespace {
// A damaged stretch is skipped packet by packet; this many bad packets in a row mean the rest is
// noise, and the stream ends there.
constexpr int kMaxBadPacketsInARow = 64;
} // namespace

AudioDecoder::AudioDecoder(const MediaLocation& location, std::stop_token stop)
    : input_(location, std::move(stop)) {
    stream_ = input_.BestStream(AVMEDIA_TYPE_AUDIO);
    if (stream_ < 0) throw FormatError(fmt::format("{} holds no sound", input_.Name()));
    decoder_ = input_.OpenDecoder(stream_, 1);
    rate_ = decoder_->sample_rate;
    if (rate_ <= 0) {
        // A constructor that throws does not run its own destructor, so the codec context has to
        // be freed here by hand.
        FreeDecoder(decoder_);
        throw FormatError(fmt::format("{}: the sound has no sample rate", input_.Name()));
    }
    // Mono stays mono and anything else comes out as stereo, so a six-channel sound gives 2.
    channels_ = decoder_->ch_layout.nb_channels == 1 ? 1 : 2;
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    AVStream* s = input_.Format()->streams[stream_];
    // The stream's own duration is preferred, counted in its time base. The container's is the
    // fallback, in units of AV_TIME_BASE: 2500000 at 48000 Hz becomes 120000 frames.
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
        declaredFrames_ = av_rescale_q(s->duration, s->time_base, AVRational{1, rate_});
    else if (input_.Format()->duration > 0)
        declaredFrames_ = av_rescale(input_.Format()->duration, rate_, AV_TIME_BASE);
}

AudioDecoder::~AudioDecoder() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    // resampler_ is still null if no frame was ever converted; swr_free accepts that.
    swr_free(&resampler_);
    FreeDecoder(decoder_);
}

void AudioDecoder::Convert(AVFrame* frame) {
    if (!resampler_) {
        AVChannelLayout in{};
        // Some sounds state a number of channels but not their arrangement. The resampler needs
        // one, so the default layout for that count is taken, with at least one channel.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&in, std::max(frame->ch_layout.nb_channels, 1));
        else
            av_channel_layout_copy(&in, &frame->ch_layout);
        AVChannelLayout out{};
        av_channel_layout_default(&out, channels_);
        int rc =
            swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, rate_, &in,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (rc < 0 || swr_init(resampler_) < 0)
            throw FormatError(fmt::format("{}: cannot convert its sound", input_.Name()));
    }
    // This is an upper bound that includes samples the resampler holds back. pending_ grows to it,
    // then shrinks to what really arrived; a failed conversion yields a negative count and adds
    // nothing.
    int room = swr_get_out_samples(resampler_, frame->nb_samples);
    if (room <= 0) return;
    std::size_t base = pending_.size();
    pending_.resize(base + static_cast<std::size_t>(room) * channels_);
    std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(pending_.data() + base)};
    int got = swr_convert(resampler_, out, room, const_cast<const std::uint8_t**>(frame->extended_data),
                          frame->nb_samples);
    pending_.resize(base + static_cast<std::size_t>(std::max(got, 0)) * channels_);
}

bool AudioDecoder::Refill() {
    // The buffer restarts only once all of it was read, which keeps it from growing through a long
    // stream.
    if (pendingAt_ >= pending_.size()) {
        pending_.clear();
        pendingAt_ = 0;
    }
    // Asks the codec for a frame first and reads another packet only when it answers EAGAIN,
    // because one packet may yield several frames or none.
    while (!ended_) {
        int rc = avcodec_receive_frame(decoder_, frame_);
        if (rc == 0) {
            Convert(frame_);
            av_frame_unref(frame_);
            // Finishes a seek whose target lies beyond the first decoded frame. With skip_ at 1500
            // and frames of 1024, the first is dropped whole, leaving 476, and the second gives
            // its last 548.
            if (skip_ > 0) {
                std::size_t frames = (pending_.size() - pendingAt_) / channels_;
                std::size_t drop = static_cast<std::size_t>(
                    std::min<std::int64_t>(skip_, static_cast<std::int64_t>(frames)));
                pendingAt_ += drop * channels_;
                skip_ -= static_cast<std::int64_t>(drop);
            }
            if (pendingAt_ < pending_.size()) return true;
            continue;
        }
        if (rc == AVERROR_EOF) {
            ended_ = true;
            break;
        }
        if (rc != AVERROR(EAGAIN)) {
            // A frame that cannot be decoded is dropped; the stream goes on.
            if (++badPackets_ > kMaxBadPacketsInARow) ended_ = true;
            continue;
        }
        // The codec wants input but the end was already signalled, so nothing more can come.
        if (draining_) {
            ended_ = true;
            break;
        }
        rc = av_read_frame(input_.Format(), packet_);
        if (rc < 0) {
            // A failure of the medium itself is thrown. Any other failure, such as damage in the
            // container, is logged and treated as the end, so the sound decoded so far stays
            // usable.
            std::string why = input_.TakeReadError();
            if (!why.empty()) throw IoError(fmt::format("cannot read {}: {}", input_.Name(), why));
            if (rc != AVERROR_EOF) Log::Warning(fmt::format("{}: {}", input_.Name(), AvErrorText(rc)));
            draining_ = true;
            // A null packet tells the codec that the input is over; it then hands out the frames
            // it still holds before reporting AVERROR_EOF. Without it the last bit of sound could
            // be lost.
            avcodec_send_packet(decoder_, nullptr);
            continue;
        }
        if (packet_->stream_index == stream_) {
            if (avcodec_send_packet(decoder_, packet_) < 0) {
                if (++badPackets_ > kMaxBadPacketsInARow) ended_ = true;
            } else {
                // One accepted packet resets the count, so scattered damage does not add up to an
                // early end.
                badPackets_ = 0;
            }
        }
        // Runs for packets of other streams and refused ones too, since av_read_frame hands over a
        // reference each time.
        av_packet_unref(packet_);
    }
    return pendingAt_ < pending_.size();
}

std::size_t AudioDecoder::Read(std::int16_t* out, std::size_t frames) {
    std::size_t done = 0;
    while (done < frames) {
        if (pendingAt_ >= pending_.size() && !Refill()) break;
        std::size_t have = (pending_.size() - pendingAt_) / channels_;
        std::size_t n = std::min(have, frames - done);
        std::copy_n(pending_.data() + pendingAt_, n * channels_, out + done * channels_);
        pendingAt_ += n * channels_;
        done += n;
    }
    // Counts frames delivered, not frames decoded, so what waits in pending_ does not move the
    // position.
    position_ += static_cast<std::int64_t>(done);
    return done;
}

std::vector<std::int16_t> AudioDecoder::ReadAll() {
    std::vector<std::int16_t> all;
    // Reserves from the declared length plus some slack to save reallocations. It is just a hint:
    // the loop below reads until the stream ends, whatever was declared.
    if (declaredFrames_ > 0)
        all.reserve(static_cast<std::size_t>(declaredFrames_ - position_ + 1024) * channels_);
    std::int16_t block[4096 * 2];
    for (;;) {
        std::size_t n = Read(block, 4096);
        all.insert(all.end(), block, block + n * channels_);
        // Read comes up short only at the end of the stream, so a partial block is the last one.
        if (n < 4096) break;
    }
    return all;
}

// Leaves the first frame after the jump converted in pending_ and returns the sample frame it
// starts at, or -1 when nothing decodes from there. It does not drop anything up to a target; Seek
// does that.
std::int64_t AudioDecoder::Land(std::int64_t ts) {
    AVStream* s = input_.Format()->streams[stream_];
    std::int64_t start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
    // BACKWARD asks for a point at or before ts, since samples can be dropped to reach the target
    // but not brought back. If that fails, the stream's start is tried, then the start of the
    // whole container.
    int rc = av_seek_frame(input_.Format(), stream_, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0 && ts > start) rc = av_seek_frame(input_.Format(), stream_, start, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) rc = avformat_seek_file(input_.Format(), -1, INT64_MIN, 0, 0, 0);
    if (rc < 0) throw IoError(fmt::format("cannot seek in {}: {}", input_.Name(), AvErrorText(rc)));
    // Clears what the codec kept from the old position and also takes it out of draining, so
    // seeking works after the end was reached.
    avcodec_flush_buffers(decoder_);
    // Initialising again discards samples the resampler still holds, which would otherwise sound
    // at the new position.
    if (resampler_) swr_init(resampler_);
    pending_.clear();
    pendingAt_ = 0;
    skip_ = 0;
    draining_ = ended_ = false;
    badPackets_ = 0;

    // The first decoded frame's timestamp tells where the container landed.
    for (;;) {
        int got = avcodec_receive_frame(decoder_, frame_);
        if (got == 0) {
            std::int64_t pts = frame_->best_effort_timestamp;
            std::int64_t landed =
                pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts - start, s->time_base, AVRational{1, rate_});
            Convert(frame_);
            av_frame_unref(frame_);
            return std::max<std::int64_t>(landed, 0);
        }
        if (got != AVERROR(EAGAIN)) break;
        rc = av_read_frame(input_.Format(), packet_);
        if (rc < 0) break;
        if (packet_->stream_index == stream_) avcodec_send_packet(decoder_, packet_);
        av_packet_unref(packet_);
    }
    ended_ = true;
    return -1;
}

void AudioDecoder::Seek(std::int64_t frame) {
    frame = std::max<std::int64_t>(frame, 0);
    AVStream* s = input_.Format()->streams[stream_];
    std::int64_t start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
    // Frames become the stream's time units, counted from its start: frame 96000 at 48000 Hz is
    // 2000 in a time base of 1/1000.
    std::int64_t landed = Land(start + av_rescale_q(frame, AVRational{1, rate_}, s->time_base));
    // A container that lands past the target is read again from the start.
    if (landed > frame) landed = std::min<std::int64_t>(Land(start), 0);
    position_ = frame;
    if (landed < 0) return; // past the end: reads give nothing
    // Drops what it can from the frame Land left behind. For target 5000, landing at 4096 with
    // 1024 frames pending, 904 are dropped and 120 remain. With just 512 pending, all go and skip_
    // keeps 392 for Refill.
    skip_ = frame - landed;
    std::size_t frames = pending_.size() / channels_;
    std::size_t drop =
        static_cast<std::size_t>(std::min<std::int64_t>(skip_, static_cast<std::int64_t>(frames)));
    pendingAt_ = drop * channels_;
    skip_ -= static_cast<std::int64_t>(drop);
}

} // namespace Engine::MediaDetail
