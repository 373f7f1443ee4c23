// Little-endian numbers, variable-length integers and length-prefixed texts: the pieces of the
// engine's own binary files (bundles, the resource list). The reader checks every bound and
// reports damage through the failure that its owner gives, so each file names itself.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Engine {

void PutU16(std::string& out, std::uint16_t v);
void PutU32(std::string& out, std::uint32_t v);
void PutU64(std::string& out, std::uint64_t v);
/// Seven bits a byte, low first; the top bit marks that more follow.
void PutVarint(std::string& out, std::uint64_t v);
/// The length as a varint, then the bytes.
void PutText(std::string& out, std::string_view s);

class ByteReader {
public:
    /// Called with what is wrong, worded to follow the file's name ("ends inside a number");
    /// it must throw.
    using Fail = void (*)(const std::string& why);

    ByteReader(std::span<const std::uint8_t> bytes, Fail fail)
        : bytes_(bytes)
        , fail_(fail) {}
    ByteReader(std::string_view bytes, Fail fail)
        : ByteReader(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), fail) {}

    std::uint8_t Byte();
    std::uint32_t U32();
    std::uint64_t U64();
    std::uint64_t Varint();
    /// A count of items of at least minItemSize bytes each, checked against what is left.
    std::size_t Count(std::size_t minItemSize = 1, std::string_view what = "items");
    std::string Text();
    /// Moves past magic, which the bytes must start with.
    bool StartsWith(std::string_view magic);
    void Skip(std::size_t n);
    bool AtEnd() const noexcept { return pos_ == bytes_.size(); }
    std::size_t Position() const noexcept { return pos_; }

private:
    [[noreturn]] void Damaged(const std::string& why) const;
    std::span<const std::uint8_t> bytes_;
    Fail fail_;
    std::size_t pos_ = 0;
};

} // namespace Engine
