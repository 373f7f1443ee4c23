// Byte streams in zlib, gzip and bzip2 form, both ways, and one-entry tar streams.
//
// Everything here is plain code without shared state: any thread may use it, and a Compressor
// belongs to whoever made it. Failures are IoError: a damaged stream, and a stream that ends
// before its own end marker (a cut download is never taken for a whole one).
//
//     std::string packed = Compress(Codec::Zlib, text);             // 0x78 0x9C ..., level 6
//     std::string again = Decompress(Codec::Zlib, packed);          // IoError when cut or damaged
//     CompressFile(Codec::Gzip, "log.txt", "log.txt.gz");           // beside and renamed
//
//     Compressor z(Codec::Gzip, Compressor::Direction::Decompress);
//     while (read(block)) z.Update(block, [&](std::string_view out) { write(out); });
//     z.Finish([&](std::string_view out) { write(out); });          // IoError when cut
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace Engine {

enum class Codec {
    Zlib,  ///< two-byte header, deflate data, Adler-32 (RFC 1950)
    Gzip,  ///< gzip members (RFC 1952); concatenated members read as one stream
    Bzip2, ///< bzip2 streams; concatenated streams read as one
};

/// The codec's name for errors: "zlib", "gzip" or "bzip2".
const char* CodecName(Codec codec) noexcept;

/// Level of the codec's library when none is given: 6 for zlib and gzip, 9 for bzip2.
inline constexpr int DefaultLevel = -1;

/// A compressing or decompressing stream. Output is handed to a sink as it is made, in pieces
/// of at most a few tens of kilobytes, so memory stays flat whatever the size of the data.
class Compressor {
public:
    enum class Direction { Compress, Decompress };
    using Sink = std::function<void(std::string_view)>;

    /// level: 0 (stored) to 9 (smallest), or DefaultLevel; bzip2 takes 1 to 9 (0 reads as 1).
    /// Throws ArgumentError for a level out of range.
    Compressor(Codec codec, Direction direction, int level = DefaultLevel);
    Compressor(Compressor&&) noexcept;
    Compressor& operator=(Compressor&&) noexcept;
    ~Compressor();

    /// Feeds input. When decompressing, bytes after the end of a zlib stream are an IoError;
    /// after a gzip member or a bzip2 stream they begin the next one.
    void Update(std::string_view input, const Sink& sink);
    /// Ends the stream: compressing writes the trailer; decompressing checks that the stream
    /// ended (IoError "... ends before the end of the stream" otherwise). The compressor cannot
    /// be used afterwards.
    void Finish(const Sink& sink);

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// Whole-buffer forms of Compressor.
std::string Compress(Codec codec, std::string_view data, int level = DefaultLevel);
std::string Decompress(Codec codec, std::string_view data);

/// Reads source through a compressor into destination. The source is opened first, so a
/// missing source leaves the destination as it was; the output is written beside the
/// destination and renamed over it only when it is whole. Returns false when stop was
/// requested (nothing is left behind); throws IoError (naming the file) on failure.
bool CompressFile(Codec codec, const std::filesystem::path& source, const std::filesystem::path& destination,
                  int level = DefaultLevel, std::stop_token stop = {});
bool DecompressFile(Codec codec, const std::filesystem::path& source,
                    const std::filesystem::path& destination, std::stop_token stop = {});

/// A tar stream (POSIX ustar) of one regular file entry named entryName holding data.
std::string TarPack(std::string_view data, std::string_view entryName = "data");
/// The bytes of the first regular file entry of a tar stream; IoError when there is none or the
/// stream is damaged or cut.
std::string TarUnpack(std::string_view tar);

} // namespace Engine
