#include "engine/base/binary.h"

#include "engine/base/error.h"

#include <algorithm>

namespace Engine {

namespace {
void PutLE(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
std::uint64_t GetLE(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
} // namespace

void PutU16(std::string& out, std::uint16_t v) {
    PutLE(out, v, 2);
}
void PutU32(std::string& out, std::uint32_t v) {
    PutLE(out, v, 4);
}
void PutU64(std::string& out, std::uint64_t v) {
    PutLE(out, v, 8);
}

void PutVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

void PutText(std::string& out, std::string_view s) {
    PutVarint(out, s.size());
    out.append(s);
}

void ByteReader::Damaged(const std::string& why) const {
    fail_(why);
    throw FormatError(why); // a failure that returned all the same
}

std::uint8_t ByteReader::Byte() {
    if (pos_ >= bytes_.size()) Damaged("ends inside a number");
    return bytes_[pos_++];
}

std::uint32_t ByteReader::U32() {
    if (bytes_.size() - pos_ < 4) Damaged("ends inside a number");
    auto v = static_cast<std::uint32_t>(GetLE(bytes_.data() + pos_, 4));
    pos_ += 4;
    return v;
}

std::uint64_t ByteReader::U64() {
    if (bytes_.size() - pos_ < 8) Damaged("ends inside a number");
    auto v = GetLE(bytes_.data() + pos_, 8);
    pos_ += 8;
    return v;
}

std::uint64_t ByteReader::Varint() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos_ >= bytes_.size()) Damaged("ends inside a number");
        std::uint8_t b = bytes_[pos_++];
        v |= std::uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
    Damaged("holds a number that is too long");
}

std::size_t ByteReader::Count(std::size_t minItemSize, std::string_view what) {
    std::uint64_t n = Varint();
    if (n > (bytes_.size() - pos_) / std::max<std::size_t>(minItemSize, 1))
        Damaged("claims more " + std::string(what) + " than it holds");
    return static_cast<std::size_t>(n);
}

std::string ByteReader::Text() {
    std::uint64_t n = Varint();
    if (n > bytes_.size() - pos_) Damaged("ends inside a name");
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return s;
}

bool ByteReader::StartsWith(std::string_view magic) {
    if (bytes_.size() - pos_ < magic.size() ||
        !std::equal(
            magic.begin(), magic.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
            [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
        return false;
    pos_ += magic.size();
    return true;
}

void ByteReader::Skip(std::size_t n) {
    if (n > bytes_.size() - pos_) Damaged("ends early");
    pos_ += n;
}

} // namespace Engine
