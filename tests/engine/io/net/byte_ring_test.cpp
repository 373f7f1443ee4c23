/*
 * Checks a fixed-capacity byte queue from outside: Enqueue appends, while Dequeue, Peek and Skip
 * work from the oldest byte, and Count and Free must add up to the capacity. A seeded random walk
 * compares the ring with a deque, two small tests cover the full and the untouched ring, and the
 * last one runs a producing thread against a consuming one. Calls that cannot be met in full must
 * throw and leave the contents as they were.
 */
#include "engine/io/net/byte_ring.h"

#include "engine/base/error.h"

#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace Engine {
namespace {

// Steps a linear congruential generator once per byte and keeps its top 8 bits, as the low bits of
// such a generator repeat in short cycles. The seed is a reference, so each call goes on where the
// last one stopped.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint32_t& seed) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    return v;
}

// A seeded walk of appends, peeks, takes and skips against a plain queue, across many wraps of a
// ring whose capacity is no power of two.
TEST(ByteRing, MatchesAQueueAcrossWraps) {
    ByteRing ring(97);
    std::deque<std::uint8_t> model;
    std::mt19937 random(7);
    std::uint32_t seed = 1;
    for (int step = 0; step < 20000; ++step) {
        const std::size_t n = random() % 40;
        switch (random() % 4) {
        case 0: {
            auto bytes = Pattern(n, seed);
            if (n > ring.Free()) {
                EXPECT_THROW(ring.Enqueue(bytes), OverflowError);
            } else {
                ring.Enqueue(bytes);
                model.insert(model.end(), bytes.begin(), bytes.end());
            }
            break;
        }
        case 1:
        case 2: {
            std::vector<std::uint8_t> out(n);
            const std::size_t offset = random() % 5;
            // With 10 bytes held, offset 4 and n 6 end at the last byte and pass, while n 7 must
            // throw. An empty peek is bound by this too: offset 3 with n 0 on 2 bytes is out of
            // range.
            if (offset + n > model.size()) {
                EXPECT_THROW(ring.Peek(out, offset), OutOfRangeError);
                break;
            }
            ring.Peek(out, offset);
            ASSERT_TRUE(std::equal(out.begin(), out.end(), model.begin() + offset)) << "step " << step;
            if (offset == 0) {
                std::vector<std::uint8_t> taken(n);
                ring.Dequeue(taken);
                EXPECT_EQ(taken, out);
                model.erase(model.begin(), model.begin() + n);
            }
            break;
        }
        case 3:
            if (n > model.size()) {
                EXPECT_THROW(ring.Skip(n), OutOfRangeError);
            } else {
                ring.Skip(n);
                model.erase(model.begin(), model.begin() + n);
            }
            break;
        }
        // Checked after refused calls too, so an exception that had already moved a position would
        // show up here.
        ASSERT_EQ(ring.Count(), model.size());
        ASSERT_EQ(ring.Free(), 97 - model.size());
    }
}

TEST(ByteRing, HoldsItsWholeCapacityAndRefusesMoreWhole) {
    ByteRing ring(8);
    std::vector<std::uint8_t> five{1, 2, 3, 4, 5}, three{6, 7, 8}, one{9};
    ring.Enqueue(five);
    // 5 + 3 fills the ring to its last byte; a design that keeps one slot free to tell full from
    // empty would throw here.
    ring.Enqueue(three);
    EXPECT_EQ(ring.Count(), 8u);
    EXPECT_THROW(ring.Enqueue(one), OverflowError);
    EXPECT_EQ(ring.Count(), 8u); // nothing of a refused append stays
    std::vector<std::uint8_t> all(8);
    ring.Dequeue(all);
    EXPECT_EQ(all, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(ring.Empty());
}

TEST(ByteRing, AnIdleRingAllocatesNothing) {
    ByteRing ring(16 << 20);
    std::vector<std::uint8_t> none;
    ring.Enqueue(none);
    ring.Clear();
    EXPECT_EQ(ring.Count(), 0u);
    EXPECT_FALSE(ring.IsAllocated());
    std::vector<std::uint8_t> out(1);
    EXPECT_THROW(ring.Peek(out), OutOfRangeError);
    EXPECT_FALSE(ring.IsAllocated());

    std::vector<std::uint8_t> byte{42};
    ring.Enqueue(byte);
    EXPECT_TRUE(ring.IsAllocated());
    ring.Clear();
    EXPECT_TRUE(ring.Empty());
    EXPECT_THROW(ring.Skip(1), OutOfRangeError);
    EXPECT_THROW(ByteRing(0), ArgumentError);
}

// One thread appends a numbered stream in uneven pieces while this one takes it out: every byte
// arrives once, in order.
TEST(ByteRing, OneProducerOneConsumer) {
    constexpr std::size_t total = 4 << 20;
    ByteRing ring(4099);
    std::thread producer([&] {
        std::size_t sent = 0;
        std::uint32_t piece = 1;
        std::vector<std::uint8_t> chunk;
        while (sent < total) {
            piece = piece * 1103515245u + 12345u;
            // Pieces are 1 to 700 bytes. A piece above the capacity of 4099 would wait for room
            // forever.
            const std::size_t n = std::min<std::size_t>(1 + (piece >> 16) % 700, total - sent);
            chunk.resize(n);
            // The value depends on the stream position alone, so the consumer can recompute it:
            // position 10 gives 310 >> 3 = 38.
            for (std::size_t i = 0; i < n; ++i) chunk[i] = static_cast<std::uint8_t>((sent + i) * 31 >> 3);
            while (ring.Free() < n) std::this_thread::yield();
            ring.Enqueue(chunk);
            sent += n;
        }
    });
    std::size_t received = 0;
    std::vector<std::uint8_t> out;
    bool ok = true;
    while (received < total) {
        // Bytes are taken on this thread alone, so Count can only grow before the Dequeue and the
        // n bytes are sure to be there. The producer relies on Free in the same way.
        const std::size_t n = std::min<std::size_t>(ring.Count(), 513);
        if (n == 0) {
            std::this_thread::yield();
            continue;
        }
        out.resize(n);
        ring.Dequeue(out);
        for (std::size_t i = 0; i < n; ++i)
            ok = ok && out[i] == static_cast<std::uint8_t>((received + i) * 31 >> 3);
        received += n;
    }
    producer.join();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(ring.Empty());
}

} // namespace
} // namespace Engine
