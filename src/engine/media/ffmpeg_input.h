// The decoders' common ground: a container opened over a MediaReader. Internal to this folder;
// no FFmpeg header here, so that only this folder's .cpp files see the library.
#pragma once
#include "engine/media/media_location.h"
#include "engine/media/video_clip.h"

#include <memory>
#include <stop_token>
#include <string>

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVStream;

namespace Engine::MediaDetail {

/// "Invalid data found when processing input" and the like.
std::string AvErrorText(int code);

/// An opened container. Reads go through the reader, 32 KiB at a time; the container can never
/// reach another file or address on its own (nested references are refused), and only the
/// formats that the engine plays are probed. Throws IoError when the medium cannot be read and
/// FormatError when it is no playable container.
class Input {
public:
    Input(const MediaLocation& location, std::stop_token stop);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    AVFormatContext* Format() const noexcept { return format_; }
    const std::string& Name() const noexcept { return name_; }
    /// The best stream of that kind (AVMEDIA_TYPE_*), or -1.
    int BestStream(int mediaType) const;
    /// A decoder for the stream, opened; threads 0 lets the library choose. Throws FormatError.
    AVCodecContext* OpenDecoder(int streamIndex, int threads) const;
    /// What a failed read or a reader's exception said last, for a better message than EIO.
    std::string TakeReadError();

private:
    static int ReadPacket(void* opaque, std::uint8_t* buf, int size);
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);
    static int Interrupted(void* opaque);

    std::string name_;
    std::unique_ptr<MediaReader> reader_;
    std::stop_token stop_;
    std::int64_t position_ = 0;
    std::string readError_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

/// What the header says of a video stream (the sound tracks of the whole container).
VideoInfo DescribeVideo(const Input& input, int videoStream);

/// Frees a decoder made by OpenDecoder.
void FreeDecoder(AVCodecContext*& decoder) noexcept;

} // namespace Engine::MediaDetail
