/*
 * Unread bytes lie between two indexes in a shared storage block; reads advance the first index
 * and writes the second. Scripts can set both indexes, so operations run Check, directly or
 * through length, before they touch memory. Reads compact the block once few bytes remain, and
 * Write makes room by compacting or by moving to a larger block.
 */
#include "hub/channel/zw_byte_array.h"

#include "engine/base/error.h"

#include <algorithm>
#include <cstring>

namespace Yarlo {

std::int32_t NextPowerOfTwo(std::int64_t size) {
    // This bound keeps the result within 32 signed bits: 1000 gives 1024, 1024 stays 1024, and
    // 2^30 is the largest size accepted.
    if (size > (std::int64_t(1) << 30)) throw Engine::OverflowError("byte array of more than 1 GiB");
    std::int64_t n = 1;
    while (n < size) n <<= 1;
    return static_cast<std::int32_t>(n);
}

ZWByteArray::ZWByteArray(std::int32_t size) {
    if (size < 0) throw Engine::OutOfRangeError("ZWByteArray size must not be negative");
    bytes_ = std::make_shared<Engine::Bytes>(static_cast<std::size_t>(size));
    initSize_ = size;
}

ZWByteArray::ZWByteArray(Engine::Bytes defaultBytes)
    : bytes_(std::make_shared<Engine::Bytes>(std::move(defaultBytes))) {
    // With the write index at capacity there is no free room, so the next non-empty Write has to
    // compact or grow.
    initSize_ = writeIdx_ = capacity();
}

void ZWByteArray::Check() const {
    if (readIdx_ < 0 || readIdx_ > writeIdx_ || writeIdx_ > capacity())
        throw Engine::OutOfRangeError("ZWByteArray indexes out of range: read " + std::to_string(readIdx_) +
                                      ", write " + std::to_string(writeIdx_) + ", capacity " +
                                      std::to_string(capacity()));
}

std::int32_t ZWByteArray::length() const {
    Check();
    return writeIdx_ - readIdx_;
}

std::int32_t ZWByteArray::remain() const {
    Check();
    return capacity() - writeIdx_;
}

void ZWByteArray::ReSize(std::int32_t size) {
    // Calling length first validates the indexes that the copy below relies on.
    const std::int32_t n = length();
    if (size < n || size < initSize_) return;
    auto fresh = std::make_shared<Engine::Bytes>(static_cast<std::size_t>(NextPowerOfTwo(size)));
    std::memcpy(fresh->data(), Storage().data() + readIdx_, static_cast<std::size_t>(n));
    bytes_ = std::move(fresh);
    readIdx_ = 0;
    writeIdx_ = n;
}

void ZWByteArray::MoveBytes() {
    const std::int32_t n = length();
    // The two ranges can overlap, hence memmove: with indexes 2 and 10, eight bytes move from 2 to
    // 0.
    if (n > 0 && readIdx_ > 0)
        std::memmove(Storage().data(), Storage().data() + readIdx_, static_cast<std::size_t>(n));
    readIdx_ = 0;
    writeIdx_ = n;
}

void ZWByteArray::CheckAndMoveBytes() {
    if (length() <= 9) MoveBytes();
}

std::int32_t ZWByteArray::Write(const Engine::Bytes& bs, std::int32_t offset, std::int32_t count) {
    Check();
    if (offset < 0 || count < 0 ||
        static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > bs.size())
        throw Engine::OutOfRangeError("ZWByteArray.Write outside the source");
    if (remain() < count) {
        // Added in 64 bits because length plus count can pass the 32-bit range. With initSize_
        // 1024, indexes 1000 and 1020 and count 10, wanted is 30 and compacting is enough; a
        // wanted of 1500 grows to 2048. The cap of 2^30 + 1 fits the cast yet still makes
        // NextPowerOfTwo throw.
        const std::int64_t wanted = std::int64_t(length()) + count;
        if (wanted < initSize_)
            MoveBytes();
        else
            ReSize(static_cast<std::int32_t>(std::min<std::int64_t>(wanted, std::int64_t(1) << 30 | 1)));
    }
    // Compacting may not be enough when a script has set a storage smaller than initSize_.
    if (remain() < count) throw Engine::OverflowError("ZWByteArray cannot grow that far");
    if (count > 0)
        std::memcpy(Storage().data() + writeIdx_, bs.data() + offset, static_cast<std::size_t>(count));
    writeIdx_ += count;
    return count;
}

std::int32_t ZWByteArray::Read(Engine::Bytes& bs, std::int32_t offset, std::int32_t count) {
    Check();
    if (offset < 0 || count < 0)
        throw Engine::OutOfRangeError("ZWByteArray.Read with a negative offset or count");
    // Asking for more than is unread is no error; the result tells how much was copied.
    const std::int32_t n = std::min(count, length());
    if (bs.size() < static_cast<std::size_t>(offset) + static_cast<std::size_t>(n))
        bs.resize(static_cast<std::size_t>(offset) + static_cast<std::size_t>(n));
    if (n > 0) std::memcpy(bs.data() + offset, Storage().data() + readIdx_, static_cast<std::size_t>(n));
    readIdx_ += n;
    CheckAndMoveBytes();
    return n;
}

std::int16_t ZWByteArray::ReadInt16() {
    if (length() < 2) return 0;
    // Bytes 34 12 give 0x1234, and FF FF gives -1 through the signed cast.
    const auto v = static_cast<std::int16_t>(Storage()[readIdx_] | Storage()[readIdx_ + 1] << 8);
    readIdx_ += 2;
    CheckAndMoveBytes();
    return v;
}

std::int32_t ZWByteArray::ReadInt32() {
    if (length() < 4) return 0;
    std::uint32_t v = 0;
    // Starts at the most significant byte, which is stored last, and shifts each earlier one in
    // below it.
    for (int i = 3; i >= 0; --i) v = v << 8 | Storage()[readIdx_ + i];
    readIdx_ += 4;
    CheckAndMoveBytes();
    return static_cast<std::int32_t>(v);
}

Engine::Bytes ZWByteArray::Unread() const {
    Check();
    return Engine::Bytes(Storage().begin() + readIdx_, Storage().begin() + writeIdx_);
}

} // namespace Yarlo
