// RingBuffer: the game connection's receive ring, a byte queue between the socket's completion
// (one producer thread) and the main thread's frame cutter (one consumer).
//
// A ring of capacity C holds at most C - 1 bytes. Its storage is mapped on the first append and
// its pages are touched only as bytes arrive, so a connection that receives nothing costs
// nothing. Not bound for scripts.
//
//     RingBuffer ring(16 << 20);
//     ring.Enqueue(received);                  // the socket's completion
//     if (ring.Count() >= 4) ring.Peek(head);  // the main thread
#pragma once
#include "engine/base/bytes.h"
#include "engine/io/net/byte_ring.h"

#include <memory>
#include <span>

class RingBuffer {
public:
    /// A ring without storage: every append overflows.
    RingBuffer() = default;
    /// capacity at least 2 (ArgumentError otherwise). Allocates nothing yet.
    explicit RingBuffer(int capacity);

    /// Bytes held; either side may ask.
    int Count() const noexcept;
    /// The most bytes the ring can hold: capacity - 1.
    int Room() const noexcept;
    /// Consumer side: drops everything held.
    void Clear() noexcept;

    /// Producer side: appends count bytes of item from offset, or nothing: OverflowError when
    /// they do not fit, IndexError when the block lies outside item.
    void Enqueue(const Engine::Bytes& item, int offset, int count);
    void Enqueue(std::span<const std::uint8_t> bytes);

    /// Consumer side: copies the oldest count bytes into data from index 0 and leaves them.
    /// Throws when fewer are held, or data is shorter than count.
    void Peek(Engine::Bytes& data, int count) const;
    void Peek(std::span<std::uint8_t> out, int offset = 0) const;
    /// The same, and takes them out.
    void Dequeue(Engine::Bytes& data, int count);
    void Dequeue(std::span<std::uint8_t> out);
    /// Drops the oldest count bytes (throws when fewer are held).
    void Skip(int count);

    /// Whether the storage has been mapped.
    bool IsAllocated() const noexcept { return ring_ && ring_->IsAllocated(); }

private:
    std::unique_ptr<Engine::ByteRing> ring_;
};
