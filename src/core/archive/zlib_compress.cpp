/*
 * Runs bytes, text, streams and files through the engine's zlib codec and turns its failures into
 * a return value: false for files, an empty optional for bytes and text, a null reference for
 * streams. The two byte methods do the work for data in memory; the stream and string forms wrap
 * them, the string form with Base64 around the compressed bytes. No state is kept between calls.
 */
#include "core/archive/zlib_compress.h"

#include "engine/base/base64.h"
#include "engine/io/compression.h"

namespace ZWStringcp::Compress {

namespace {

// A view without a copy: it is valid only while b lives and is not resized.
std::string_view View(const Engine::Bytes& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

Engine::Bytes ToBytes(const std::string& s) {
    return {s.begin(), s.end()};
}

} // namespace

bool ZlibCompress::CompressFile(const std::string& FileName, const std::string& CompressedFileName) {
    try {
        return Engine::CompressFile(Engine::Codec::Zlib, FileName, CompressedFileName);
    } catch (const std::exception&) {
        return false;
    }
}

bool ZlibCompress::DecompressFile(const std::string& CompressedFileName,
                                  const std::string& DecompressFileName) {
    try {
        return Engine::DecompressFile(Engine::Codec::Zlib, CompressedFileName, DecompressFileName);
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<Engine::Bytes> ZlibCompress::CompressBytes(const Engine::Bytes& SourceByte) {
    try {
        return ToBytes(Engine::Compress(Engine::Codec::Zlib, View(SourceByte)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Engine::Bytes> ZlibCompress::DecompressBytes(const Engine::Bytes& SourceByte) {
    try {
        return ToBytes(Engine::Decompress(Engine::Codec::Zlib, View(SourceByte)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {
// The stream form of a byte codec: the rest of the source through it into a new memory stream.
Engine::Ref<Engine::MemoryStream> ThroughStream(const Engine::Ref<Engine::Stream>& source,
                                                std::optional<Engine::Bytes> (*codec)(const Engine::Bytes&)) {
    // The try also covers reading the source and building the result, so a source that throws
    // while being read gives null too.
    try {
        if (!source) return {};
        auto result = codec(source->ReadToEnd());
        if (!result) return {};
        auto out = Engine::MakeRef<Engine::MemoryStream>(std::move(*result));
        // Leaves the position at the end, so a caller that wants to read the result must first set
        // it back to 0.
        out->Position(out->Length());
        return out;
    } catch (const std::exception&) {
        return {};
    }
}
} // namespace

Engine::Ref<Engine::MemoryStream>
ZlibCompress::CompressStream(const Engine::Ref<Engine::Stream>& SourceStream) {
    return ThroughStream(SourceStream, &CompressBytes);
}

Engine::Ref<Engine::MemoryStream>
ZlibCompress::DecompressStream(const Engine::Ref<Engine::Stream>& SourceStream) {
    return ThroughStream(SourceStream, &DecompressBytes);
}

std::optional<std::string> ZlibCompress::CompressString(const std::string& SourceString) {
    auto packed = CompressBytes(ToBytes(SourceString));
    if (!packed) return std::nullopt;
    return Engine::Base64Encode(*packed);
}

std::optional<std::string> ZlibCompress::DecompressString(const std::string& SourceString) {
    // Decoding happens outside the try in DecompressBytes, so a Base64 error reaches the caller as
    // an exception, while a bad zlib stream gives none.
    auto bytes = DecompressBytes(Engine::Base64Decode(SourceString));
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

} // namespace ZWStringcp::Compress
