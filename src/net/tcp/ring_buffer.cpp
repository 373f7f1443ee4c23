/*
 * Puts int-based bounds checks in front of Engine::ByteRing, which does the storing. The overloads
 * taking Engine::Bytes check their arguments and pass a span on to the span overloads, which move
 * the data. Each check comes before the ring is touched, so a refused call leaves the held bytes
 * as they were.
 */
#include "net/tcp/ring_buffer.h"

#include "engine/base/error.h"
#include "engine/base/format.h"

namespace {

// A negative count passes here; the callers with an int count test for it themselves.
void Short(int held, int count) {
    if (held < count) throw Engine::Error("ring buffer exception, read length greater than data length");
}

} // namespace

RingBuffer::RingBuffer(int capacity) {
    if (capacity < 2) throw Engine::ArgumentError("a ring buffer needs a capacity of at least 2");
    // One byte less than asked: a capacity of 2 makes a ring that holds 1.
    ring_ = std::make_unique<Engine::ByteRing>(static_cast<std::size_t>(capacity) - 1);
}

int RingBuffer::Count() const noexcept {
    return ring_ ? static_cast<int>(ring_->Count()) : 0;
}

int RingBuffer::Room() const noexcept {
    return ring_ ? static_cast<int>(ring_->Capacity()) : 0;
}

void RingBuffer::Clear() noexcept {
    if (ring_) ring_->Clear();
}

void RingBuffer::Enqueue(const Engine::Bytes& item, int offset, int count) {
    // The sign tests come first, so the sum is taken in size_t from values that are not negative.
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) + count > item.size())
        throw Engine::IndexError("Index was outside the bounds of the array.");
    Enqueue(std::span<const std::uint8_t>(item.data() + offset, static_cast<std::size_t>(count)));
}

void RingBuffer::Enqueue(std::span<const std::uint8_t> bytes) {
    if (!ring_ || bytes.size() > ring_->Free()) throw Engine::OverflowError("ring buffer overflow");
    ring_->Enqueue(bytes);
}

void RingBuffer::Peek(Engine::Bytes& data, int count) const {
    Short(Count(), count);
    if (count < 0 || data.size() < static_cast<std::size_t>(count))
        throw Engine::IndexError("Index was outside the bounds of the array.");
    Peek(std::span<std::uint8_t>(data.data(), static_cast<std::size_t>(count)));
}

void RingBuffer::Peek(std::span<std::uint8_t> out, int offset) const {
    Short(Count() - offset, static_cast<int>(out.size()));
    if (!out.empty()) ring_->Peek(out, static_cast<std::size_t>(offset));
}

void RingBuffer::Dequeue(Engine::Bytes& data, int count) {
    Short(Count(), count);
    if (count < 0 || data.size() < static_cast<std::size_t>(count))
        throw Engine::Error(Engine::Format("data.Length({0}) < count({1})", data.size(), count));
    Dequeue(std::span<std::uint8_t>(data.data(), static_cast<std::size_t>(count)));
}

void RingBuffer::Dequeue(std::span<std::uint8_t> out) {
    Short(Count(), static_cast<int>(out.size()));
    // A default-built ring has no ring_. Its Count() is 0, so just an empty read gets past Short,
    // and this test keeps that read off the null pointer.
    if (!out.empty()) ring_->Dequeue(out);
}

void RingBuffer::Skip(int count) {
    Short(Count(), count);
    if (count > 0) ring_->Skip(static_cast<std::size_t>(count));
}
