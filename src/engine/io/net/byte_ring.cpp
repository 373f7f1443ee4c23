/*
 * Copies bytes into and out of a fixed-size circular buffer whose two positions only ever grow.
 * Enqueue checks the room, maps the storage on the first append, copies and then moves tail. Peek
 * checks Count and copies through CopyOut; Dequeue, Skip and Clear move head. An index into the
 * buffer is a position modulo the capacity, while the bytes held are tail minus head, so a full
 * ring differs from an empty one.
 */
#include "engine/io/net/byte_ring.h"

#include "engine/base/error.h"

#include <cstring>
#include <fmt/format.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Engine {

ByteRing::ByteRing(std::size_t capacity)
    : capacity_(capacity) {
    // Positions are taken modulo the capacity, so zero would divide by zero.
    if (capacity == 0) throw ArgumentError("a ring needs a capacity of at least one byte");
}

ByteRing::~ByteRing() {
    if (auto* p = data_.load(std::memory_order_acquire)) munmap(p, mapped_);
}

std::size_t ByteRing::Count() const noexcept {
    // Read head first: tail only grows, so the difference never underflows.
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    const std::uint64_t tail = tail_.load(std::memory_order_acquire);
    return static_cast<std::size_t>(tail - head);
}

void ByteRing::Map() {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages: 5000 bytes with 4096-byte pages gives 9095 / 4096 = 2 pages, 8192
    // bytes. Indexes still wrap at 5000.
    const std::size_t size = (capacity_ + page - 1) / page * page;
    // An anonymous mapping: pages cost memory only once written.
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw IoError(fmt::format("cannot map {} bytes for a ring buffer", size));
    mapped_ = size;
    data_.store(static_cast<std::uint8_t*>(p), std::memory_order_release);
}

void ByteRing::Enqueue(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    const std::size_t held = static_cast<std::size_t>(tail - head);
    if (bytes.size() > capacity_ - held)
        throw OverflowError(fmt::format("ring buffer overflow: {} bytes to add, {} free of {}", bytes.size(),
                                        capacity_ - held, capacity_));
    if (!data_.load(std::memory_order_relaxed)) Map();
    std::uint8_t* data = data_.load(std::memory_order_relaxed);
    const std::size_t at = static_cast<std::size_t>(tail % capacity_);
    // With capacity 10, tail 18 and 5 bytes, at is 8 and first is 2: two bytes go to 8 and 9, the
    // other three to 0 through 2.
    const std::size_t first = std::min(bytes.size(), capacity_ - at);
    std::memcpy(data + at, bytes.data(), first);
    std::memcpy(data, bytes.data() + first, bytes.size() - first);
    // Stored after both copies, so a consumer that sees the new tail also sees the bytes.
    tail_.store(tail + bytes.size(), std::memory_order_release);
}

void ByteRing::CopyOut(std::uint8_t* out, std::uint64_t from, std::size_t n) const noexcept {
    if (n == 0) return;
    const std::uint8_t* data = data_.load(std::memory_order_acquire);
    const std::size_t at = static_cast<std::size_t>(from % capacity_);
    const std::size_t first = std::min(n, capacity_ - at);
    std::memcpy(out, data + at, first);
    std::memcpy(out + first, data, n - first);
}

void ByteRing::Peek(std::span<std::uint8_t> out, std::size_t offset) const {
    const std::size_t held = Count();
    // Testing offset first keeps held - offset from wrapping below zero.
    if (offset > held || out.size() > held - offset)
        throw OutOfRangeError(
            fmt::format("ring buffer holds {} bytes, {} asked for at offset {}", held, out.size(), offset));
    CopyOut(out.data(), head_.load(std::memory_order_relaxed) + offset, out.size());
}

void ByteRing::Dequeue(std::span<std::uint8_t> out) {
    // Throws before head moves, so a failed Dequeue takes nothing.
    Peek(out);
    head_.store(head_.load(std::memory_order_relaxed) + out.size(), std::memory_order_release);
}

void ByteRing::Skip(std::size_t n) {
    const std::size_t held = Count();
    if (n > held) throw OutOfRangeError(fmt::format("ring buffer holds {} bytes, {} to skip", held, n));
    head_.store(head_.load(std::memory_order_relaxed) + n, std::memory_order_release);
}

void ByteRing::Clear() noexcept {
    head_.store(tail_.load(std::memory_order_acquire), std::memory_order_release);
}

} // namespace Engine
