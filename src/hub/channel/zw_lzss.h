// ZWLZSS: the LZSS coder of the hub's message bodies.
//
// A 4096-byte ring that starts as spaces, matches of 3 to 18 bytes found through binary search
// trees, and a small container around the code:
//
//     flag (1: LZSS code, 0: the bytes stored) | length, 7 bits a byte, low group first | data
//
// The code is exactly what the hub's server speaks, so its bytes must not change. Each call
// has its own work arrays, so calls never see each other's bytes and may run on any thread.
//
//     Bytes packed = ZWLZSS::Compress(body);       // stored form when the code would be longer
//     Bytes body2 = ZWLZSS::Decompress(packed);    // throws FormatError on damaged input
#pragma once
#include "engine/base/bytes.h"
#include "engine/reflect/annotations.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Yarlo {

class SCRIPT(JS) ZWLZSS {
public:
    static constexpr std::int32_t N = 4096;
    static constexpr std::int32_t F = 18;
    static constexpr std::int32_t THRESHOLD = 2;
    /// The tree index that stands for no node.
    static constexpr std::int32_t NIL = N;
    static constexpr std::int32_t TagSize = 1;
    /// No valid code yields more than this many bytes per code byte (a group of eight longest
    /// references), so a larger declared length is refused before anything is allocated.
    static constexpr std::int32_t MaxExpansion = 9;

    /// A new container: flag 1 and the code, or flag 0 and a copy when the code is longer.
    static Engine::Bytes Compress(const Engine::Bytes& bytes);
    /// Flag 1: the decoded bytes; flag 0: a copy of the stored bytes; any other flag: the input
    /// unchanged. Throws FormatError for an empty input, a length that the code cannot
    /// produce, or code that gives more or fewer bytes than the length says.
    static Engine::Bytes Decompress(const Engine::Bytes& bytes);
    /// Decodes len code bytes from off into exactly dstLen bytes; the same checks.
    static Engine::Bytes decode(const Engine::Bytes& bytes, std::int32_t dstLen, std::int32_t len,
                                std::int32_t off);

    /// The code of data (no container) appended to out; its length, 0 for empty data, or -1 as
    /// soon as it would be longer than data (out then holds a part).
    NOSCRIPT static std::int64_t Encode(std::span<const std::uint8_t> data, Engine::Bytes& out);
    /// Decodes code into out, which must already have the expected size.
    NOSCRIPT static void Decode(std::span<const std::uint8_t> code, std::span<std::uint8_t> out);
    /// Appends the length field of value; returns its size.
    NOSCRIPT static std::size_t PutCompactLen(Engine::Bytes& out, std::uint64_t value);
    /// The size of the length field of value.
    NOSCRIPT static std::size_t GetCompactLenSize(std::uint64_t value);
    /// Reads a length field from at most limit bytes; the bytes used, or 0 when they ran out
    /// before the last byte (or the value passes 32 bits).
    NOSCRIPT static std::size_t RestoreCompactLen(std::span<const std::uint8_t> bytes, std::size_t limit,
                                                  std::uint64_t& value);
};

} // namespace Yarlo
