// ZlibCompress: zlib streams (two-byte header, deflate data, Adler-32) of bytes, text and files,
// for the hub's scrambler, its script bundle and JavaScript.
//
//     auto packed = ZlibCompress::CompressString("hello");       // Base64 of 78 9C ...
//     std::string text = *ZlibCompress::DecompressString(*packed);
//
// Static and stateless: any thread.
#pragma once
#include "engine/base/bytes.h"
#include "engine/io/stream.h"
#include "engine/reflect/annotations.h"

#include <optional>
#include <string>

namespace ZWStringcp::Compress {

class SCRIPT(JS) ZlibCompress {
public:
    /// true when the whole file was written as a zlib stream. The source is opened first, and
    /// the destination is replaced only by a whole result.
    static bool CompressFile(const std::string& FileName, const std::string& CompressedFileName);
    static bool DecompressFile(const std::string& CompressedFileName, const std::string& DecompressFileName);
    /// none on failure (for decompression: a damaged or cut stream).
    static std::optional<Engine::Bytes> CompressBytes(const Engine::Bytes& SourceByte);
    static std::optional<Engine::Bytes> DecompressBytes(const Engine::Bytes& SourceByte);
    /// A new memory stream, positioned at its end, holding the zlib stream of the source from
    /// its position to its end (which it reaches); none on any failure.
    static Engine::Ref<Engine::MemoryStream> CompressStream(const Engine::Ref<Engine::Stream>& SourceStream);
    /// The same with the bytes that the source's zlib stream holds.
    static Engine::Ref<Engine::MemoryStream>
    DecompressStream(const Engine::Ref<Engine::Stream>& SourceStream);
    /// Base64 of the zlib stream of the text; none on failure.
    static std::optional<std::string> CompressString(const std::string& SourceString);
    /// Throws FormatError for text that is not Base64; none when it is no zlib stream.
    static std::optional<std::string> DecompressString(const std::string& SourceString);
};

} // namespace ZWStringcp::Compress
