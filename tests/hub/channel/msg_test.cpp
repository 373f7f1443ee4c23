/*
 * Pins how a message body becomes a packet and comes back. BuildPayload puts a flag byte before
 * the body, compresses it from 1024 bytes on and scrambles the result if asked; PackPackage adds
 * the ten-byte header, and ReadPayload reverses the payload step. The scrambling stride and key,
 * the message handler and the id tables are static in ZWMsgM, so what one test changes is seen by
 * the next unless it is put back.
 */
#include "hub/channel/zw_lzss.h"
#include "hub/channel/zw_msg.h"

#include "engine/base/error.h"

#include <gtest/gtest.h>

using Engine::Bytes;
using Yarlo::ZWMsgBase;
using Yarlo::ZWMsgM;

namespace {

// Copies the static stride and key when made and restores them when it goes out of scope, also
// when a failed ASSERT leaves the test early.
struct StrideGuard {
    std::uint8_t step = ZWMsgM::encryptStep, key = ZWMsgM::encryptKey;
    ~StrideGuard() {
        ZWMsgM::encryptStep = step;
        ZWMsgM::encryptKey = key;
    }
};

} // namespace

TEST(HubMsgTest, PacketHeaderAndLengthOrder) {
    // Two magic bytes, four zero bytes, then the payload length with its high byte first, although
    // UInt32ToBytes below writes the low byte first.
    EXPECT_EQ(ZWMsgBase::PackPackage({1, 2, 3}), (Bytes{0x5A, 0x4D, 0, 0, 0, 0, 0, 0, 0, 3, 1, 2, 3}));
    EXPECT_EQ(ZWMsgBase::GetMagic(), 0x5A4D); // this build runs little-endian
    EXPECT_EQ(ZWMsgBase::UInt16ToBytes(0x1234), (Bytes{0x34, 0x12}));
    EXPECT_EQ(ZWMsgBase::UInt32ToBytes(0x12345678), (Bytes{0x78, 0x56, 0x34, 0x12}));

    const struct {
        Bytes header;
        std::uint32_t length;
    } cases[] = {
        {{0x5A, 0x4D, 9, 9, 9, 9, 0, 0, 1, 2}, 0x0102}, // as packed
        {{0x4D, 0x5A, 0, 0, 0, 0, 2, 1, 0, 0}, 0x0102}, // the swapped magic: own order
        {{0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 7}, 7},      // any other magic: as packed
    };
    // The 9s in the first header show that the four bytes between magic and length have no effect
    // on the result.
    for (const auto& c : cases) EXPECT_EQ(ZWMsgBase::ReadPacketLength(c.header), c.length);
}

TEST(HubMsgTest, ScramblingUndoesItselfForEveryLengthAndStride) {
    StrideGuard guard;
    EXPECT_TRUE(ZWMsgM::EncryptData({}).empty());
    ZWMsgM::encryptKey = 0xA5;
    EXPECT_EQ(ZWMsgM::EncryptData({0x0F}), (Bytes{0xAA}));
    // The first byte is mixed with its neighbour (1 ^ 2 = 3) and the last with the key (3 ^ 0xA5 =
    // 0xA6); the middle one stays. The stride is still the one the test started with.
    EXPECT_EQ(ZWMsgM::EncryptData({1, 2, 3}), (Bytes{1 ^ 2, 2, 3 ^ 0xA5})); // stride 3 as set below
    // An int counter, as a uint8_t would wrap from 255 to 0 and never end the loop. With n below
    // 40, many strides are longer than the data.
    for (int step = 1; step <= 255; ++step) {
        ZWMsgM::encryptStep = static_cast<std::uint8_t>(step);
        for (std::size_t n = 0; n < 40; ++n) {
            Bytes x(n);
            for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<std::uint8_t>(i * 37 + step);
            ASSERT_EQ(ZWMsgM::DecryptData(ZWMsgM::EncryptData(x)), x) << step << " " << n;
        }
    }
    ZWMsgM::encryptStep = 0;
    EXPECT_THROW(ZWMsgM::EncryptData({1, 2}), Engine::ArgumentError);
}

TEST(HubMsgTest, PayloadsCompressFrom1024Bytes) {
    StrideGuard guard;
    const Bytes small(1023, 'a'), big(1024, 'a');
    const Bytes p1 = ZWMsgM::BuildPayload(small, false);
    ASSERT_EQ(p1.size(), 1024u);
    EXPECT_EQ(p1[0], 0);
    const Bytes p2 = ZWMsgM::BuildPayload(big, false);
    EXPECT_EQ(p2[0], 1);
    // The whole container follows the payload's flag, so a compressed payload carries two: this
    // one and the container's own.
    EXPECT_EQ(Bytes(p2.begin() + 1, p2.end()), Yarlo::ZWLZSS::Compress(big));

    // What arrives is always unscrambled; the flag decides the rest.
    for (const Bytes* body : {&small, &big})
        EXPECT_EQ(ZWMsgM::ReadPayload(ZWMsgM::BuildPayload(*body, true)), *body);
    // Flag 2 is not the compressed one, so the bytes behind it are the body as they stand.
    EXPECT_EQ(ZWMsgM::ReadPayload(ZWMsgM::EncryptData({2, 'x', 'y'})), (Bytes{'x', 'y'}));

    Bytes got;
    ZWMsgM::addMsg = [&](Bytes b) { got = std::move(b); };
    ZWMsgM::AddMsg(ZWMsgM::BuildPayload(big, true));
    EXPECT_EQ(got, big);
    got.clear();
    ZWMsgM::AddMsg({}); // logged and dropped
    EXPECT_TRUE(got.empty());
    // The handler refers to the local got and must not outlive this test.
    ZWMsgM::addMsg = {};
}

TEST(HubMsgTest, MessageFile) {
    EXPECT_FALSE(ZWMsgM::LoadMessageFile(""));
    // Holds only while no compressed id has been registered in this process, so it has to come
    // before RegisterMsgNo below.
    EXPECT_TRUE(ZWMsgM::IsCompressedMsgNo(0)); // nothing registered as compressed yet
    // Accepted here: a comment line, leading blanks, CRLF, several blanks before the value and
    // either case of 0x. NAME has a decimal value and is passed over without an error.
    EXPECT_TRUE(ZWMsgM::LoadMessageFile(
        "// ids\r\n  #define msg_a 0x10\r\n#define NAME 16\n#define MSG_B   0XffffFFFF\n"));
    EXPECT_EQ(ZWMsgM::MsgID("MSG_A"), 16);
    // Names are stored in upper case but looked up as given, so the lower-case spelling is unknown
    // and yields 0.
    EXPECT_EQ(ZWMsgM::MsgID("msg_a"), 0);
    EXPECT_EQ(ZWMsgM::MsgID("NAME"), 0);
    // 0xFFFFFFFF fills all 32 bits and reads as -1 in a signed id.
    EXPECT_EQ(ZWMsgM::MsgID("MSG_B"), -1);
    EXPECT_EQ(ZWMsgM::MsgName(16), "MSG_A");
    EXPECT_EQ(ZWMsgM::MsgName(99), std::nullopt);
    for (const char* bad : {"#define A\t0x1\n", "#define A 0x1 // c\n", "#define 0x1\n", "#define A 0xZZ\n"})
        EXPECT_THROW(ZWMsgM::LoadMessageFile(bad), Engine::FormatError) << bad;
    EXPECT_THROW(ZWMsgM::LoadMessageFile("#define MSG_C 0x20\n#define X 0x1 y\n"), Engine::FormatError);
    EXPECT_EQ(ZWMsgM::MsgID("MSG_C"), 32); // lines before a bad one stay
    ZWMsgM::RegisterMsgNo("msg_zlib_msg", 7);
    EXPECT_TRUE(ZWMsgM::IsCompressedMsgNo(7));
    EXPECT_FALSE(ZWMsgM::IsCompressedMsgNo(0));
}
