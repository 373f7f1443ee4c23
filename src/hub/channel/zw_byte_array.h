// ZWByteArray: a growable byte buffer with a read index and a write index, for the hub's
// scripts and for the channel's packets.
//
// Unread bytes lie between readIdx and writeIdx. Writing makes room by compacting or by growing
// to a power of two; the buffer never shrinks below the size it was made with. Scripts may set
// the array and the indexes to anything: every operation checks them first and throws
// OutOfRangeError rather than touch memory outside the array.
//
//     auto b = MakeRef<ZWByteArray>(1024);
//     b->Write(bytes, 0, 6);
//     std::int16_t id = b->ReadInt16();      // least significant byte first; 0 when short
//
// Scripts see bytes live: a Uint8Array over the storage itself, so a script's write is read by
// Read and a Write is seen by the script. A view stays live while the array keeps its storage;
// ReSize, a growing Write and setting bytes move to a new storage, and views taken before keep
// the old bytes (always safe to use, but no longer the array's). Take bytes again after those.
//
// Plain object of the main thread: lives while a handle to it exists.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/marshal.h"

#include <cstdint>
#include <memory>

namespace Yarlo {

class SCRIPT(JS) ZWByteArray final : public Engine::Object {
public:
    static constexpr std::int32_t DEFAULT_SIZE = 1024;

    explicit ZWByteArray(std::int32_t size = DEFAULT_SIZE);
    /// The bytes as already written: readIdx 0, writeIdx and capacity their length.
    explicit ZWByteArray(Engine::Bytes defaultBytes);

    /// The storage itself (a live view for scripts). Setting it copies the bytes into a new
    /// storage and keeps the indexes, which must then still fit.
    PROPERTY Engine::Reflect::SharedBytes bytes() const { return {bytes_}; }
    PROPERTY void bytes(Engine::Bytes value) { bytes_ = std::make_shared<Engine::Bytes>(std::move(value)); }
    PROPERTY std::int32_t readIdx() const noexcept { return readIdx_; }
    PROPERTY void readIdx(std::int32_t value) { readIdx_ = value; }
    PROPERTY std::int32_t writeIdx() const noexcept { return writeIdx_; }
    PROPERTY void writeIdx(std::int32_t value) { writeIdx_ = value; }
    NOSCRIPT std::int32_t capacity() const noexcept { return static_cast<std::int32_t>(bytes_->size()); }
    NOSCRIPT std::int32_t initSize() const noexcept { return initSize_; }
    /// Unread bytes.
    PROPERTY std::int32_t length() const;
    /// Free bytes after the write index.
    PROPERTY std::int32_t remain() const;

    /// Nothing when size is below length or initSize; else a new array of the smallest power
    /// of two not below size, holding the unread bytes at its start.
    void ReSize(std::int32_t size);
    /// Copies count bytes of bs from offset to the write index; returns count.
    std::int32_t Write(const Engine::Bytes& bs, std::int32_t offset, std::int32_t count);
    /// Copies up to count unread bytes into bs at offset (which grows to fit when it is
    /// shorter); returns the bytes copied. Scripts get the filled array back.
    std::int32_t Read(Engine::Bytes& bs, std::int32_t offset, std::int32_t count);
    /// Compacts when 9 or fewer bytes are unread.
    void CheckAndMoveBytes();
    /// Moves the unread bytes to the start.
    void MoveBytes();
    /// Least significant byte first; 0 with nothing consumed when too few bytes are unread.
    std::int16_t ReadInt16();
    std::int32_t ReadInt32();

    /// The unread bytes as a new array.
    NOSCRIPT Engine::Bytes Unread() const;

    std::string TypeName() const override { return "ZWByteArray"; }

private:
    void Check() const;

    Engine::Bytes& Storage() const noexcept { return *bytes_; }

    // Never resized in place: views share it (see above).
    std::shared_ptr<Engine::Bytes> bytes_;
    std::int32_t initSize_ = 0;
    std::int32_t readIdx_ = 0;
    std::int32_t writeIdx_ = 0;
};

/// The smallest power of two not below size (1 for 0 or less); OverflowError past 2^30.
std::int32_t NextPowerOfTwo(std::int64_t size);

} // namespace Yarlo
