// MediaLocation and MediaReader: where the bytes of a sound or a video come from.
//
// Media are never read whole: decoders ask a MediaReader for the bytes at an offset, a few tens
// of kilobytes at a time. A location is a plain value (a file, a byte range inside a file such as
// a clip in a bundle, bytes in memory, an address, or a reader of the caller's own), so it can be
// copied to the decoding thread, which opens its own reader from it.
//
//     auto clip = VideoClip::Create(MediaLocation::Range(bundlePath, entry.offset, entry.length));
//     auto intro = VideoClip::Create(MediaLocation::Url("https://cdn.example.com/intro.mp4"));
//
// Addresses (http and https) are read through the opener installed with SetUrlReaderOpener,
// which the engine's HTTP client provides, so certificates are checked; without one, opening an
// address fails. "file://" addresses and plain paths are files.
#pragma once
#include "engine/base/bytes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>

namespace Engine {

/// Random access to the bytes of one medium. Used by one decoding thread at a time; it may block.
class MediaReader {
public:
    virtual ~MediaReader() = default;
    /// The length in bytes, or -1 when it is not known (an address without a length).
    virtual std::int64_t Size() = 0;
    /// Copies up to out.size() bytes from offset; fewer only at the end, 0 at or past the end.
    /// Throws IoError when the bytes cannot be had (also when its stop token was raised).
    virtual std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) = 0;
};

/// Opens a reader for an http or https address. Runs on a decoding thread; a raised stop token
/// must end a blocking read promptly (with IoError).
using UrlReaderOpener =
    std::function<std::unique_ptr<MediaReader>(const std::string& url, std::stop_token stop)>;

/// Installs the opener for addresses (none: addresses fail to open). Main thread, before use.
void SetUrlReaderOpener(UrlReaderOpener opener);

class MediaLocation {
public:
    using Opener = std::function<std::unique_ptr<MediaReader>(std::stop_token stop)>;

    MediaLocation() = default;
    /// A whole file.
    static MediaLocation File(std::filesystem::path path);
    /// length bytes of a file from offset; length -1: to the end. Nothing outside is read.
    static MediaLocation Range(std::filesystem::path path, std::int64_t offset, std::int64_t length);
    /// Bytes in memory, shared with the caller.
    static MediaLocation Memory(std::shared_ptr<const Bytes> bytes, std::string name = "memory");
    /// An address: http, https (through the installed opener), file:// or a plain path.
    static MediaLocation Url(std::string url);
    /// A reader of the caller's own; open must be safe to call from another thread.
    static MediaLocation Custom(std::string name, Opener open);

    /// Opens a reader. Throws IoError when the medium cannot be reached.
    std::unique_ptr<MediaReader> Open(std::stop_token stop = {}) const;
    /// The path, address or name, for logs.
    const std::string& Describe() const noexcept { return name_; }
    bool Empty() const noexcept { return kind_ == Kind::None; }

private:
    enum class Kind { None, File, Memory, Url, Custom };
    Kind kind_ = Kind::None;
    std::string name_;
    std::filesystem::path path_;
    std::int64_t offset_ = 0;
    std::int64_t length_ = -1;
    std::shared_ptr<const Bytes> bytes_;
    Opener open_;
};

} // namespace Engine
