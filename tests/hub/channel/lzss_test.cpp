/*
 * Checks the LZSS coder from both sides: fixed byte strings pin the container layout, and round
 * trips show that packing loses nothing. A container is a flag byte (1 for coded, 0 for stored),
 * the plain length in seven-bit groups, then the code or the raw bytes. Inputs with noise come
 * from seeded generators, so a failing one can be made again. The last test feeds altered and
 * handmade containers and expects an error in place of wrong output.
 */
#include "hub/channel/zw_lzss.h"

#include "engine/base/error.h"

#include <gtest/gtest.h>

#include <random>

using Engine::Bytes;
using Yarlo::ZWLZSS;

namespace {

Bytes Repeat(std::uint8_t value, std::size_t n) {
    return Bytes(n, value);
}

Bytes Random(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(gen());
    return b;
}

// Text with long repeats and some noise, over more than one ring.
Bytes Texty(std::size_t n, unsigned seed) {
    // mt19937 gives the same numbers for a seed with any standard library, and plain % keeps it
    // so; the standard distributions may differ between libraries.
    std::mt19937 gen(seed);
    const std::string words[] = {"hub ", "message ", "player ", "room ", "0x4D5A ", "\n", "live "};
    Bytes b;
    while (b.size() < n) {
        const auto& w = words[gen() % std::size(words)];
        b.insert(b.end(), w.begin(), w.end());
        if (gen() % 17 == 0) b.push_back(static_cast<std::uint8_t>(gen()));
    }
    // The loop may run past n by part of a word or a noise byte, which is cut off here.
    b.resize(n);
    return b;
}

} // namespace

TEST(LzssTest, ContainersHaveTheExactBytes) {
    // Empty input takes the coded form with length 0 and no code behind it; a single byte is
    // stored raw after its length.
    EXPECT_EQ(ZWLZSS::Compress({}), (Bytes{0x01, 0x00}));
    EXPECT_EQ(ZWLZSS::Compress({0x41}), (Bytes{0x00, 0x01, 0x41}));

    // References into the ring's initial spaces: position 4060, length 18.
    const Bytes spaces = ZWLZSS::Compress(Repeat(0x20, 1000));
    // 1000 = 55 * 18 + 10, so 56 references of two bytes (112), one flag byte per eight of them
    // (7), and three bytes of header: 122.
    ASSERT_EQ(spaces.size(), 122u);
    // 0xE8 0x07 is 0x68 + 7 * 128 = 1000. Flag byte 0x00 marks eight references. 0xDC 0xFF holds
    // position 0xFDC = 4060, its high four bits in the second byte's upper half, and length 15 + 3
    // = 18.
    EXPECT_EQ(Bytes(spaces.begin(), spaces.begin() + 6), (Bytes{0x01, 0xE8, 0x07, 0x00, 0xDC, 0xFF}));

    // Three literals, then a reference back to them: "abcabcabc".
    const Bytes abc = ZWLZSS::Compress({'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'});
    // 0x07 has its three lowest bits set for the three literals. 0xEE 0xF6 is position 0xFEE,
    // length 6 + 3 = 9: longer than the three bytes written so far, so the decoder must copy byte
    // by byte and reread what it has just put down.
    EXPECT_EQ(abc, (Bytes{0x01, 0x0C, 0x07, 'a', 'b', 'c', 0xEE, 0xF6}));
}

TEST(LzssTest, LengthFieldsAreSevenBitGroups) {
    const struct {
        std::uint64_t value;
        Bytes bytes;
    } cases[] = {{0, {0x00}},
                 {127, {0x7F}},
                 {128, {0x80, 0x01}},
                 {300, {0xAC, 0x02}},
                 {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}};
    for (const auto& c : cases) {
        Bytes out;
        EXPECT_EQ(ZWLZSS::PutCompactLen(out, c.value), c.bytes.size());
        EXPECT_EQ(out, c.bytes) << c.value;
        EXPECT_EQ(ZWLZSS::GetCompactLenSize(c.value), c.bytes.size());
        // Starts at 1 so that the case of 0 shows the value is really written.
        std::uint64_t back = 1;
        EXPECT_EQ(ZWLZSS::RestoreCompactLen(out, 10, back), c.bytes.size());
        EXPECT_EQ(back, c.value);
    }
    std::uint64_t v = 1;
    const Bytes cut{0x80, 0x80};
    // Both bytes announce another group and the input ends there, which gives 0 as the count of
    // bytes read.
    EXPECT_EQ(ZWLZSS::RestoreCompactLen(cut, 10, v), 0u);
}

TEST(LzssTest, EverythingComesBack) {
    // 17, 18 and 19 lie around the longest reference of 18 bytes.
    std::vector<Bytes> inputs = {Repeat('x', 17), Repeat('x', 18), Repeat('x', 19), Random(19, 1),
                                 Texty(5000, 2),  Texty(70000, 3), Repeat(0, 9000), Random(3000, 4)};
    for (std::size_t n = 0; n < 64; ++n) inputs.push_back(Texty(n, static_cast<unsigned>(n)));
    for (const auto& in : inputs) {
        const Bytes packed = ZWLZSS::Compress(in);
        ASSERT_EQ(ZWLZSS::Decompress(packed), in) << in.size();
    }
    // Noise does not shrink: stored form, data unchanged behind the length.
    const Bytes noise = Random(3000, 4);
    const Bytes stored = ZWLZSS::Compress(noise);
    EXPECT_EQ(stored[0], 0);
    // 3000 needs two length bytes, so the data begins at index 3.
    EXPECT_EQ(Bytes(stored.begin() + 3, stored.end()), noise);
}

TEST(LzssTest, DamagedContainersAreRefused) {
    const Bytes good = ZWLZSS::Compress(Texty(4000, 5));
    ASSERT_EQ(good[0], 1);

    Bytes longer = good; // claims one byte more than the code gives
    // The length 4000 is stored as 0xA0 0x1F; adding or taking 1 gives 4001 or 3999 and leaves the
    // continuation bit alone.
    longer[1] += 1;
    Bytes shorter = good;
    shorter[1] -= 1;
    Bytes cut(good.begin(), good.end() - 5);
    // Claims 4294967295 bytes, followed by a single reference of 18.
    const Bytes huge{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x20, 0x0F};
    const Bytes brokenLength{0x01, 0x80};
    const Bytes storedShort{0x00, 0x05, 'a', 'b'};
    for (const Bytes* bad :
         std::initializer_list<const Bytes*>{&longer, &shorter, &cut, &huge, &brokenLength, &storedShort})
        EXPECT_THROW(ZWLZSS::Decompress(*bad), Engine::FormatError);
    EXPECT_THROW(ZWLZSS::Decompress({}), Engine::FormatError);
    // A range beyond the input is the caller's error and has its own type, apart from damaged
    // data.
    EXPECT_THROW(ZWLZSS::decode(good, 10, 100000, 0), Engine::OutOfRangeError);

    // Other flags are not this coder's: the input comes back.
    const Bytes other{0x02, 0x03, 'a', 'b', 'c'};
    EXPECT_EQ(ZWLZSS::Decompress(other), other);
}
