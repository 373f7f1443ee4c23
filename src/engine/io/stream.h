// Stream: bytes read and written in order, for scripts and the code they call. MemoryStream
// grows in memory; FileStream reads and writes one file. TextEncoding turns text into bytes and
// back in the encodings scripts name (UTF-8, ASCII, UTF-16 and UTF-32).
//
//     auto file = MakeRef<FileStream>("save.bin", FileStream::Mode::Create);
//     file->Write(bytes);
//     file->Close();                                     // later calls throw StateError
//     auto memory = MakeRef<MemoryStream>(bytes);
//     Bytes first = memory->Read(16);                     // fewer at the end, none past it
//
// Streams are shared by handle and closed explicitly (or when the last handle goes). Main thread
// only, as handles are; IoError on a failing file.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace Engine {

class SCRIPT(JS) Stream : public Object {
public:
    /// Up to count bytes from the position; fewer at the end.
    virtual Bytes Read(std::int64_t count) = 0;
    virtual void Write(const Bytes& bytes) = 0;
    virtual void Flush() {}
    virtual void Close() = 0;
    PROPERTY virtual std::int64_t Position() const = 0;
    PROPERTY virtual void Position(std::int64_t position) = 0;
    PROPERTY virtual std::int64_t Length() const = 0;
    /// Everything from the position to the end.
    Bytes ReadToEnd();
};

class SCRIPT(JS) MemoryStream final : public Stream {
public:
    MemoryStream() = default;
    /// Starts with a copy of bytes, at position 0.
    explicit MemoryStream(Bytes bytes)
        : data_(std::move(bytes)) {}
    Bytes Read(std::int64_t count) override;
    void Write(const Bytes& bytes) override;
    void Close() override { closed_ = true; }
    PROPERTY std::int64_t Position() const override { return position_; }
    PROPERTY void Position(std::int64_t position) override;
    PROPERTY std::int64_t Length() const override { return static_cast<std::int64_t>(data_.size()); }
    /// A copy of the whole content, also after Close.
    Bytes ToArray() const { return data_; }

private:
    void Check() const;
    Bytes data_;
    std::size_t position_ = 0;
    bool closed_ = false;
};

class SCRIPT(JS) FileStream final : public Stream {
public:
    /// Open: read an existing file; Create: write a new or emptied file; Append: write at the end.
    enum class SCRIPT(JS) Mode { Open = 0, Create = 1, Append = 2 };
    FileStream(std::string path, Mode mode);
    ~FileStream() override;
    Bytes Read(std::int64_t count) override;
    void Write(const Bytes& bytes) override;
    void Flush() override;
    void Close() override;
    PROPERTY std::int64_t Position() const override;
    PROPERTY void Position(std::int64_t position) override;
    PROPERTY std::int64_t Length() const override;

private:
    std::FILE* Handle() const;
    std::string path_;
    std::FILE* file_ = nullptr;
};

/// A text encoding. Decoding replaces what the encoding cannot read with U+FFFD (ASCII: "?"),
/// and keeps a leading byte-order mark as a character.
class SCRIPT(JS) TextEncoding final : public Object {
public:
    enum class SCRIPT(JS) Kind { UTF8 = 0, ASCII = 1, Unicode = 2, BigEndianUnicode = 3, UTF32 = 4 };
    explicit TextEncoding(Kind kind)
        : kind_(kind) {}

    PROPERTY static Ref<TextEncoding> UTF8();
    PROPERTY static Ref<TextEncoding> ASCII();
    /// UTF-16, little-endian.
    PROPERTY static Ref<TextEncoding> Unicode();
    PROPERTY static Ref<TextEncoding> BigEndianUnicode();
    PROPERTY static Ref<TextEncoding> UTF32();

    /// The text's bytes, without a byte-order mark; ASCII writes "?" for anything else.
    Bytes GetBytes(const std::string& text) const;
    std::string GetString(const Bytes& bytes) const;
    PROPERTY Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

} // namespace Engine
