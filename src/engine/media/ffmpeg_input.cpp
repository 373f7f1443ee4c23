/*
 * Reads a media location through FFmpeg and opens decoders for its streams. FFmpeg does its
 * reading through ReadPacket and Seek, which share position_ over the location's reader, and polls
 * Interrupted for a stop request. Exceptions cannot pass through the C library, so the callbacks
 * leave their text in readError_ and return an error code. The constructor turns that text back
 * into an IoError; a failure of the library without it becomes a FormatError.
 */
#include "engine/media/ffmpeg_input.h"

#include "engine/base/error.h"

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace Engine::MediaDetail {

namespace {
constexpr int kIoBufferSize = 32 * 1024;

// Only what the engine plays: MP4 and its family, Matroska and WebM, Ogg, MP3 and WAV.
constexpr const char* kFormats = "mov,matroska,ogg,mp3,wav";

// A container may name other files or addresses (playlists, external tracks); none is opened.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// The level holds for the whole process; the static initializer sets it once, even when inputs
// open on several threads.
void QuietLibraryLog() {
    static const bool once = [] {
        av_log_set_level(AV_LOG_FATAL); // failures reach the log through our own messages
        return true;
    }();
    (void)once;
}
} // namespace

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

Input::Input(const MediaLocation& location, std::stop_token stop)
    : name_(location.Describe())
    , stop_(std::move(stop)) {
    QuietLibraryLog();
    reader_ = location.Open(stop_);

    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer) throw IoError("out of memory");
    // The library keeps this pointer for the callbacks, so the Input must stay at one address
    // while the context lives.
    io_ = avio_alloc_context(buffer, kIoBufferSize, 0, this, &Input::ReadPacket, nullptr, &Input::Seek);
    if (!io_) {
        av_free(buffer);
        throw IoError("out of memory");
    }
    format_ = avformat_alloc_context();
    if (!format_) {
        avio_context_free(&io_);
        throw IoError("out of memory");
    }
    format_->pb = io_;
    // Marks the I/O context as ours: closing the format leaves it alone, so it has to be freed
    // separately.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->io_open = &RefuseNestedOpen;
    format_->interrupt_callback.callback = &Input::Interrupted;
    format_->interrupt_callback.opaque = this;
    // Copied with av_strdup because the format context frees these strings itself.
    format_->format_whitelist = av_strdup(kFormats);
    format_->protocol_whitelist = av_strdup("none");

    // On failure avformat_open_input frees the context, not the I/O context.
    int rc = avformat_open_input(&format_, nullptr, nullptr, nullptr);
    // The destructor does not run when the constructor throws, so the contexts are released by
    // hand. The buffer is taken from io_ because the library may have replaced the one allocated
    // above.
    if (rc < 0) {
        format_ = nullptr;
        std::string why = TakeReadError();
        av_freep(&io_->buffer);
        avio_context_free(&io_);
        if (!why.empty()) throw IoError(fmt::format("cannot read {}: {}", name_, why));
        throw FormatError(fmt::format("{} is no playable medium: {}", name_, AvErrorText(rc)));
    }
    // Reads packets to learn what the header leaves out, so read errors and a stop can surface
    // here too.
    rc = avformat_find_stream_info(format_, nullptr);
    if (rc < 0) {
        std::string why = TakeReadError();
        avformat_close_input(&format_);
        av_freep(&io_->buffer);
        avio_context_free(&io_);
        if (!why.empty()) throw IoError(fmt::format("cannot read {}: {}", name_, why));
        throw FormatError(fmt::format("{} is damaged: {}", name_, AvErrorText(rc)));
    }
}

Input::~Input() {
    if (format_) avformat_close_input(&format_);
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

// Folds the library's different negative codes into -1, which is no valid index for OpenDecoder.
int Input::BestStream(int mediaType) const {
    int i = av_find_best_stream(format_, static_cast<AVMediaType>(mediaType), -1, -1, nullptr, 0);
    return i < 0 ? -1 : i;
}

// The caller owns the returned decoder and releases it with FreeDecoder.
AVCodecContext* Input::OpenDecoder(int streamIndex, int threads) const {
    AVStream* stream = format_->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw FormatError(
            fmt::format("{}: no decoder for {}", name_, avcodec_get_name(stream->codecpar->codec_id)));
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    if (!decoder) throw IoError("out of memory");
    int rc = avcodec_parameters_to_context(decoder, stream->codecpar);
    if (rc >= 0) {
        // Both are set before avcodec_open2 so that they hold from the start: the unit of the
        // packets' timestamps, and the thread count, where 0 lets the library choose.
        decoder->pkt_timebase = stream->time_base;
        decoder->thread_count = threads;
        rc = avcodec_open2(decoder, codec, nullptr);
    }
    if (rc < 0) {
        avcodec_free_context(&decoder);
        throw FormatError(fmt::format("{}: cannot decode {}: {}", name_, codec->name, AvErrorText(rc)));
    }
    return decoder;
}

void FreeDecoder(AVCodecContext*& decoder) noexcept {
    if (decoder) avcodec_free_context(&decoder);
}

// Empties the stored text, so that one failed read is not blamed for a later error.
std::string Input::TakeReadError() {
    return std::exchange(readError_, {});
}

int Input::ReadPacket(void* opaque, std::uint8_t* buf, int size) {
    auto* self = static_cast<Input*>(opaque);
    if (self->stop_.stop_requested()) return AVERROR_EXIT;
    try {
        std::size_t n = self->reader_->ReadAt(self->position_, {buf, static_cast<std::size_t>(size)});
        // The end of the data needs its own code. A short read is fine: position_ moves only by
        // what arrived.
        if (n == 0) return AVERROR_EOF;
        self->position_ += static_cast<std::int64_t>(n);
        return static_cast<int>(n);
    } catch (const std::exception& e) {
        // No exception may cross the library's C frames.
        self->readError_ = e.what();
        return AVERROR(EIO);
    }
}

std::int64_t Input::Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<Input*>(opaque);
    try {
        std::int64_t size = self->reader_->Size();
        // AVSEEK_FORCE is a mere hint and is masked off. AVSEEK_SIZE asks for the length and moves
        // nothing; a negative size counts as unknown. With 1000 bytes, SEEK_END and -100 lead to
        // 900.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size >= 0 ? size : AVERROR(ENOSYS);
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += self->position_;
            break;
        case SEEK_END:
            if (size < 0) return AVERROR(ENOSYS);
            offset += size;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (offset < 0) return AVERROR(EINVAL);
        self->position_ = offset;
        return offset;
    } catch (const std::exception& e) {
        self->readError_ = e.what();
        return AVERROR(EIO);
    }
}

int Input::Interrupted(void* opaque) {
    return static_cast<Input*>(opaque)->stop_.stop_requested() ? 1 : 0;
}

} // namespace Engine::MediaDetail
