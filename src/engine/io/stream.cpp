/*
 * Moves bytes between callers and either a growing buffer or a C file handle, and converts text
 * between UTF-8 and other encodings. Both streams keep a position that reads and writes advance,
 * and ReadToEnd is built on Read alone. The memory stream tests a flag and the file stream a null
 * handle to refuse use after Close. The encodings that need code points share one tolerant UTF-8
 * decoder, which puts U+FFFD in place of bad input instead of failing.
 */
#include "engine/io/stream.h"

#include "engine/base/error.h"
#include "engine/base/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Engine {

Bytes Stream::ReadToEnd() {
    Bytes all;
    for (;;) {
        // Only an empty block ends the loop, a short one does not: 100000 bytes arrive as 65536,
        // 34464 and then none. An override of Read must therefore return nothing only at the end.
        Bytes block = Read(65536);
        if (block.empty()) return all;
        all.insert(all.end(), block.begin(), block.end());
    }
}

void MemoryStream::Check() const {
    if (closed_) throw StateError("Cannot access a closed Stream.");
}

Bytes MemoryStream::Read(std::int64_t count) {
    Check();
    if (count < 0) throw OutOfRangeError("count must not be negative");
    // The count is cut to what is left: with 10 bytes and position 8, Read(16) gives 2 bytes and
    // moves to 10.
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count),
                                          data_.size() - std::min(position_, data_.size()));
    Bytes out(data_.begin() + static_cast<std::ptrdiff_t>(position_),
              data_.begin() + static_cast<std::ptrdiff_t>(position_ + n));
    position_ += n;
    return out;
}

void MemoryStream::Write(const Bytes& bytes) {
    Check();
    // Grows only by what reaches past the end, and overwrites the rest: 5 bytes written at
    // position 8 of 10 replace two and make the length 13.
    if (position_ + bytes.size() > data_.size()) data_.resize(position_ + bytes.size());
    std::copy(bytes.begin(), bytes.end(), data_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += bytes.size();
}

void MemoryStream::Position(std::int64_t position) {
    Check();
    if (position < 0) throw OutOfRangeError("position must not be negative");
    position_ = static_cast<std::size_t>(position);
}

FileStream::FileStream(std::string path, Mode mode)
    : path_(std::move(path)) {
    // "rb" fails on a missing file, "w+b" empties an existing one and also allows reading, and
    // "ab" puts each write at the end wherever the position was set.
    const char* how = mode == Mode::Open ? "rb" : mode == Mode::Create ? "w+b" : "ab";
    file_ = std::fopen(path_.c_str(), how);
    if (!file_) throw IoError("cannot open " + path_ + ": " + std::strerror(errno));
}

FileStream::~FileStream() {
    // A destructor cannot report that the last buffered bytes failed to reach the file; callers
    // who need to know call Close first.
    if (file_) std::fclose(file_);
}

std::FILE* FileStream::Handle() const {
    if (!file_) throw StateError("Cannot access a closed file.");
    return file_;
}

Bytes FileStream::Read(std::int64_t count) {
    if (count < 0) throw OutOfRangeError("count must not be negative");
    Bytes out(static_cast<std::size_t>(count));
    std::size_t got = std::fread(out.data(), 1, out.size(), Handle());
    // A short count means either the end of the file or an error, and ferror tells them apart.
    // Using file_ directly is fine here, as Handle has already thrown if it was null.
    if (got < out.size() && std::ferror(file_)) throw IoError("cannot read " + path_);
    out.resize(got);
    return out;
}

void FileStream::Write(const Bytes& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), Handle()) != bytes.size())
        throw IoError("cannot write " + path_ + ": " + std::strerror(errno));
}

void FileStream::Flush() {
    if (std::fflush(Handle()) != 0) throw IoError("cannot write " + path_ + ": " + std::strerror(errno));
}

void FileStream::Close() {
    if (!file_) return;
    // The handle is cleared before the result is looked at, because fclose ends the stream even
    // when it fails; a second Close then does nothing. Buffered bytes are written here, so a full
    // disk may show up only now.
    int failed = std::fclose(std::exchange(file_, nullptr));
    if (failed) throw IoError("cannot write " + path_);
}

std::int64_t FileStream::Position() const {
    return std::ftell(Handle());
}
void FileStream::Position(std::int64_t position) {
    if (position < 0 || std::fseek(Handle(), static_cast<long>(position), SEEK_SET) != 0)
        throw OutOfRangeError("cannot seek " + path_);
}
std::int64_t FileStream::Length() const {
    std::FILE* f = Handle();
    long at = std::ftell(f);
    // Seeking to the end also writes out buffered bytes, so they count towards the length. The
    // position is put back afterwards.
    std::fseek(f, 0, SEEK_END);
    long end = std::ftell(f);
    std::fseek(f, at, SEEK_SET);
    return end;
}

Ref<TextEncoding> TextEncoding::UTF8() {
    // Made on the first call and never deleted, so the handle stays valid even while other static
    // objects are being destroyed. Later calls return the same object; the other encodings below
    // work alike.
    static Ref<TextEncoding>& e = *new Ref<TextEncoding>(MakeRef<TextEncoding>(Kind::UTF8));
    return e;
}
Ref<TextEncoding> TextEncoding::ASCII() {
    static Ref<TextEncoding>& e = *new Ref<TextEncoding>(MakeRef<TextEncoding>(Kind::ASCII));
    return e;
}
Ref<TextEncoding> TextEncoding::Unicode() {
    static Ref<TextEncoding>& e = *new Ref<TextEncoding>(MakeRef<TextEncoding>(Kind::Unicode));
    return e;
}
Ref<TextEncoding> TextEncoding::BigEndianUnicode() {
    static Ref<TextEncoding>& e = *new Ref<TextEncoding>(MakeRef<TextEncoding>(Kind::BigEndianUnicode));
    return e;
}
Ref<TextEncoding> TextEncoding::UTF32() {
    static Ref<TextEncoding>& e = *new Ref<TextEncoding>(MakeRef<TextEncoding>(Kind::UTF32));
    return e;
}

namespace {
// Code points of UTF-8 text; bad sequences read as U+FFFD.
std::u32string CodePoints(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow; -1 marks a byte that cannot start a sequence.
        // For C3 A9, extra is 1 and cp starts as 3, then becomes (3 << 6) | 0x29 = 0xE9.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size() + 0;
        if (ok && i + static_cast<std::size_t>(extra) >= text.size()) ok = false;
        for (int k = 1; ok && k <= extra; ++k) {
            auto d = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so decoding resumes at the very next one. A cut-off E2 82
            // at the end gives two U+FFFD.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}
} // namespace

Bytes TextEncoding::GetBytes(const std::string& text) const {
    Bytes out;
    switch (kind_) {
    case Kind::UTF8:
        // Engine text is taken to be UTF-8 already and is copied without a check, whereas
        // GetString repairs bad sequences.
        return Bytes(text.begin(), text.end());
    case Kind::ASCII:
        // Works on code points, so a two-byte character becomes one "?" and not two.
        for (char32_t cp : CodePoints(text)) out.push_back(cp < 0x80 ? static_cast<std::uint8_t>(cp) : '?');
        return out;
    case Kind::Unicode:
    case Kind::BigEndianUnicode:
        for (char16_t u : ToUtf16(text)) {
            // Unit 0x20AC is written as AC 20 for Unicode and as 20 AC for BigEndianUnicode.
            auto lo = static_cast<std::uint8_t>(u & 0xFF), hi = static_cast<std::uint8_t>(u >> 8);
            if (kind_ == Kind::Unicode)
                out.insert(out.end(), {lo, hi});
            else
                out.insert(out.end(), {hi, lo});
        }
        return out;
    case Kind::UTF32:
        // Lowest byte first: U+1F600 becomes 00 F6 01 00.
        for (char32_t cp : CodePoints(text))
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(cp >> (8 * k)));
        return out;
    }
    return out;
}

std::string TextEncoding::GetString(const Bytes& bytes) const {
    std::string out;
    switch (kind_) {
    case Kind::UTF8:
        for (char32_t cp :
             CodePoints(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
            AppendUtf8(out, cp);
        return out;
    case Kind::ASCII:
        for (std::uint8_t b : bytes) out.push_back(b < 0x80 ? static_cast<char>(b) : '?');
        return out;
    case Kind::Unicode:
    case Kind::BigEndianUnicode: {
        std::u16string units;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            units.push_back(kind_ == Kind::Unicode ? static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8))
                                                   : static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]));
        // A last byte without its partner becomes one U+FFFD, so 5 bytes give two units and the
        // mark.
        if (bytes.size() % 2) units.push_back(0xFFFD);
        return FromUtf16(units);
    }
    case Kind::UTF32:
        for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
            // The top byte is widened before its shift, since 0x80 or more shifted by 24 would not
            // fit an int.
            char32_t cp = bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) |
                          (static_cast<char32_t>(bytes[i + 3]) << 24);
            // Values above the Unicode range and lone surrogates have no valid UTF-8 form, so they
            // are replaced before encoding.
            AppendUtf8(out, cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000) ? char32_t(0xFFFD) : cp);
        }
        if (bytes.size() % 4) AppendUtf8(out, 0xFFFD);
        return out;
    }
    return out;
}

} // namespace Engine
