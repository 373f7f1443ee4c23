// ByteRing: a byte queue of fixed capacity between one producer thread and one consumer thread.
//
// A socket completion appends what it received; the main thread cuts whole frames out of it. The
// storage is mapped on the first append and its pages are touched only as bytes arrive, so a large
// ring that never receives anything costs no memory; it is unmapped when the ring ends.
//
//     ByteRing ring(16 << 20);            // nothing allocated yet
//     ring.Enqueue(received);             // producer (an I/O completion)
//     if (ring.Count() >= 4) ring.Peek(lengthBytes);   // consumer (the main thread)
//
// Exactly one thread appends and one thread reads at a time; which threads they are may change
// between uses. Count() may be asked on either side. The ring is not copyable and lives where its
// owner puts it; the producer must be done with it before it is destroyed.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Engine {

class ByteRing {
public:
    /// A ring that holds up to capacity bytes (at least 1). Allocates nothing.
    explicit ByteRing(std::size_t capacity);
    ~ByteRing();
    ByteRing(const ByteRing&) = delete;
    ByteRing& operator=(const ByteRing&) = delete;

    std::size_t Capacity() const noexcept { return capacity_; }
    /// Bytes held. Exact on the consumer's side; on the producer's side a lower bound of the
    /// room that frees up as the consumer reads.
    std::size_t Count() const noexcept;
    /// Room left: Capacity() - Count().
    std::size_t Free() const noexcept { return capacity_ - Count(); }
    bool Empty() const noexcept { return Count() == 0; }
    /// Whether the storage has been mapped (only an append maps it).
    bool IsAllocated() const noexcept { return data_.load(std::memory_order_acquire) != nullptr; }

    // Producer side.

    /// Appends all of bytes, or nothing: OverflowError when they do not fit. Throws IoError when
    /// the storage cannot be mapped.
    void Enqueue(std::span<const std::uint8_t> bytes);

    // Consumer side.

    /// Copies out.size() bytes starting offset bytes after the oldest, leaving them in place.
    /// OutOfRangeError when fewer are held.
    void Peek(std::span<std::uint8_t> out, std::size_t offset = 0) const;
    /// Takes the oldest out.size() bytes. OutOfRangeError when fewer are held.
    void Dequeue(std::span<std::uint8_t> out);
    /// Drops the oldest n bytes. OutOfRangeError when fewer are held.
    void Skip(std::size_t n);
    /// Drops everything held; safe while the producer appends (what it appends later stays).
    void Clear() noexcept;

private:
    void CopyOut(std::uint8_t* out, std::uint64_t from, std::size_t n) const noexcept;
    void Map();

    const std::size_t capacity_;
    std::size_t mapped_ = 0; // bytes mapped, written by the producer before data_ is published
    std::atomic<std::uint8_t*> data_{nullptr};
    // Monotonic byte counts: head is written only by the consumer, tail only by the producer.
    // Each publishes the bytes before it with release, and reads the other's with acquire.
    alignas(64) std::atomic<std::uint64_t> head_{0};
    alignas(64) std::atomic<std::uint64_t> tail_{0};
};

} // namespace Engine
