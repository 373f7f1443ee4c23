/*
 * Checks the wire format and the message plumbing with bytes written out by hand, without opening
 * a socket. Integers and tags are converted both ways in big-endian order, the ring buffer is
 * driven to its limits, and protobuf messages are compared byte by byte with their expected
 * encoding. Queued messages pass through the dispatcher to the host's handler, a process-wide slot
 * that the test must empty again. The cipher settings likewise follow whichever app manifest is
 * current.
 */
#include "engine/base/error.h"
#include "engine/platform/app_manifest.h"
#include "net/host/host_links.h"
#include "net/host/message_processer.h"
#include "net/protocol/cmd_number.h"
#include "net/protocol/game_messages.pb.h"
#include "net/protocol/message_head.h"
#include "net/tcp/ring_buffer.h"

#include <gtest/gtest.h>

namespace {

using namespace Util::Network;
namespace pb = com::rv::game::kalvet::cmd::protobuf;

// Takes ints so that values such as 0xFF need no cast; anything outside 0 to 255 would keep just
// its low eight bits.
Engine::Bytes B(std::initializer_list<int> values) {
    Engine::Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

TEST(ProtocolConvert, BigEndianIntegersBothWays) {
    struct Case {
        Engine::Bytes bytes;
        std::int32_t asInt;
    };
    // The rows cover the sign bit and both ends of the range: FF FF FF FE is -2 in two's
    // complement, and 00 00 01 00 is 1 * 256.
    const Case cases[] = {
        {B({0xFF, 0xFF, 0xFF, 0xFE}), -2},
        {B({0x00, 0x00, 0x01, 0x00}), 256},
        {B({0x80, 0x00, 0x00, 0x00}), INT32_MIN},
        {B({0x7F, 0xFF, 0xFF, 0xFF}), INT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProtocolConvert::BytesToInt(c.bytes, 0), c.asInt);
        Engine::Bytes out(4);
        ProtocolConvert::IntToBytes(c.asInt, out, 0);
        EXPECT_EQ(out, c.bytes);
    }
    // A short is signed, so 80 00 is the lowest value, while 0D 00 is 13 * 256 = 3328. A single
    // byte stays unsigned: FE reads as 254.
    EXPECT_EQ(ProtocolConvert::BytesToShort(B({0x80, 0x00}), 0), -32768);
    EXPECT_EQ(ProtocolConvert::BytesToShort(B({0x0D, 0x00}), 0), 3328);
    EXPECT_EQ(ProtocolConvert::BytesToByte(B({0, 0xFE}), 1), 0xFE);

    // The cursor forms append; each checks the array's bounds.
    Engine::Bytes frame(14);
    int at = 0;
    // The cursor is passed both as the start and as the place for the new position. It goes 0, 4,
    // 5, and the nine-byte tag then takes it to 14.
    ProtocolConvert::IntToBytes(13, frame, at, at);
    ProtocolConvert::ByteToBytes(1, frame, at, at);
    NetTag(0, 7, -1).Set(frame, at);
    EXPECT_EQ(at, 14);
    EXPECT_EQ(Engine::Bytes(frame.begin(), frame.begin() + 14),
              B({0, 0, 0, 13, 1, 0, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Each call would touch a byte outside the 14: 11 + 4 and 13 + 2 both give 15, and -1 lies
    // before the start.
    EXPECT_THROW(ProtocolConvert::IntToBytes(1, frame, 11), Engine::IndexError);
    EXPECT_THROW(ProtocolConvert::BytesToInt(frame, -1), Engine::IndexError);
    EXPECT_THROW(ProtocolConvert::BytesToShort(frame, 13), Engine::IndexError);

    Engine::Bytes tagBytes(9);
    int cursor = 0;
    NetTag(2, 0x01020304, -2).Set(tagBytes, cursor);
    EXPECT_EQ(tagBytes, B({2, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE}));
    NetTag read;
    // Set left the cursor at 9, so without this reset Get would start past the last byte.
    cursor = 0;
    read.Get(tagBytes, cursor);
    EXPECT_EQ(read, NetTag(2, 0x01020304, -2));
    EXPECT_EQ(cursor, MessageHead::TAG_HEAD_SIZE);
}

TEST(ProtocolConvert, AddMessageReachesTheDispatcherAndAFailingHandlerCostsOneMessage) {
    std::vector<int> seen;
    HostLinks::onNetMessage = [&](int id, const Engine::Bytes& m) {
        seen.push_back(id);
        // The id is recorded before the throw, so 2 still appears in seen. That the third message
        // follows shows the loop goes on after a failure.
        if (id == 2) throw Engine::StateError("handler broke");
    };
    ProtocolConvert::AddMessage(1, B({1}));
    ProtocolConvert::AddMessage(2, B({2}));
    // The lowest 16-bit id must keep its sign when widened to int, and an empty payload is still
    // delivered.
    ProtocolConvert::AddMessage(static_cast<std::int16_t>(-32768), {});
    MessageProcesser::Instance()->Update();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, -32768}));
    MessageProcesser::Instance()->Update(); // nothing is delivered twice
    EXPECT_EQ(seen.size(), 3u);
    HostLinks::onNetMessage = nullptr;
}

TEST(ProtocolConvert, CipherSettingsComeFromTheApp) {
    Engine::AppManifest::SetCurrent(Engine::AppManifest::Parse(
        R"({"id": "proto.test", "protocol": {"ProtoKey": "k3y-Abc9", "ProtoIV": "iv-12345", "ProtoB": 77}})"));
    EXPECT_EQ(ProtocolConvert::ProtoKey(), "k3y-Abc9");
    EXPECT_EQ(ProtocolConvert::ProtoIV(), "iv-12345");
    EXPECT_EQ(ProtocolConvert::ProtoB(), 77);
    Engine::AppManifest::SetCurrent(
        Engine::AppManifest::Parse(R"({"id": "proto.test", "protocol": {"ProtoKey": "short"}})"));
    // Written as try and catch because the error's text is examined too. A malformed key must be
    // reported without being quoted.
    try {
        ProtocolConvert::ProtoKey();
        ADD_FAILURE();
    } catch (const Engine::FormatError& e) {
        EXPECT_EQ(std::string(e.what()).find("short"), std::string::npos) << "the value never shows";
    }
    // Missing settings are no error: they read as empty text and zero. Each getter has followed
    // the newly set manifest, so values are not kept from the previous one.
    Engine::AppManifest::SetCurrent(Engine::AppManifest::Parse(R"({"id": "proto.test"})"));
    EXPECT_EQ(ProtocolConvert::ProtoKey(), "");
    EXPECT_EQ(ProtocolConvert::ProtoB(), 0);
}

TEST(RingBuffer, WrapsKeepsOneByteFreeAndRefusesShortReads) {
    RingBuffer ring(8);
    // Constructing with a capacity does not allocate yet.
    EXPECT_FALSE(ring.IsAllocated());
    Engine::Bytes five = B({1, 2, 3, 4, 5}), out(8);
    ring.Enqueue(five, 0, 5);
    // Leaves one byte, the 5. The next five fill positions 5, 6, 7, 0 and 1, which gives the count
    // of 6.
    ring.Dequeue(out, 4);
    ring.Enqueue(five, 0, 5); // wraps
    EXPECT_EQ(ring.Count(), 6);
    EXPECT_THROW(ring.Enqueue(five, 0, 2), Engine::OverflowError); // 8 bytes would leave none free
    // Copies the last source byte, another 5, and brings the ring to 7, the most that 8 bytes of
    // storage may hold.
    ring.Enqueue(five, 4, 1);
    ring.Peek(out, 7);
    EXPECT_EQ(Engine::Bytes(out.begin(), out.begin() + 7), B({5, 1, 2, 3, 4, 5, 5}));
    EXPECT_THROW(ring.Peek(out, 8), Engine::Error);
    Engine::Bytes small(2);
    EXPECT_THROW(ring.Dequeue(small, 3), Engine::Error);
    // The source has five bytes and 3 + 3 is 6. The ring is full as well, so getting IndexError
    // shows that the source range is checked before the free space.
    EXPECT_THROW(ring.Enqueue(five, 3, 3), Engine::IndexError);
    ring.Clear();
    EXPECT_EQ(ring.Count(), 0);
    EXPECT_THROW(RingBuffer().Enqueue(five, 0, 1), Engine::OverflowError);
}

TEST(ProtocolMessages, UnknownFieldsSurviveAndRepeatedFieldsAreUnpacked) {
    // Chapters under number 1 are not the list (number 2): kept as unknown, written back unchanged.
    pb::MainChapterInfo chapter;
    chapter.set_chapterid(3);
    chapter.set_storyid(4);
    chapter.set_status(1);
    std::string inner = chapter.SerializeAsString();
    // 0x0A is field 1 with wire type 2, that is 1 * 8 + 2; 0x12 below is the same for field 2. The
    // length goes in as one byte, which is a valid varint only below 128.
    std::string underOne = std::string(1, '\x0A') + char(inner.size()) + inner;
    pb::MainChapterInfoList list;
    ASSERT_TRUE(list.ParseFromString(underOne));
    EXPECT_EQ(list.chapterlist_size(), 0);
    EXPECT_EQ(list.SerializeAsString(), underOne);
    std::string underTwo = std::string(1, '\x12') + char(inner.size()) + inner;
    // Parsing clears the message first, so the unknown field from the previous parse is gone.
    ASSERT_TRUE(list.ParseFromString(underTwo));
    ASSERT_EQ(list.chapterlist_size(), 1);
    EXPECT_EQ(list.chapterlist(0).storyid(), 4);

    pb::GMCommonRequest gm;
    EXPECT_EQ(gm.args(), "");
    ASSERT_TRUE(gm.ParseFromString(std::string("\x0A\x02go", 4)));
    EXPECT_EQ(gm.operate(), "go");
    EXPECT_EQ(gm.args(), "");

    pb::DelMarquee del;
    for (std::int64_t id : {1, 2, 300}) del.add_ids(id);
    // Unpacked means the tag 08 is repeated before each value. 300 splits into 44 and 2 * 128, so
    // it is written as AC (44 with the continuation bit) and 02.
    EXPECT_EQ(del.SerializeAsString(), std::string("\x08\x01\x08\x02\x08\xAC\x02", 7));

    pb::ItemDetailInfo item; // int64 as a plain varint: -1 takes ten bytes, not zig-zag's one
    item.set_itemid(-1);
    item.set_templateid(0);
    item.set_number(0);
    item.set_remain(0);
    EXPECT_EQ(item.SerializeAsString().substr(0, 11),
              std::string("\x08\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", 11));
}

TEST(CmdNumber, IdsAreModuleAndMessageBytes) {
    using XFramework::Net::CmdNumber;
    // None is not zero, so a zeroed id does not equal it.
    EXPECT_EQ(static_cast<int>(CmdNumber::None), 2);
    EXPECT_EQ(static_cast<int>(CmdNumber::LoginMsg), 0x0D00);
    // 11521 is 0x2D01: module 0x2D, message 1.
    EXPECT_EQ(static_cast<int>(CmdNumber::AddMarquee), 11521);
    EXPECT_EQ(static_cast<int>(CmdNumber::DressOn), 0x1820);
    EXPECT_EQ(static_cast<int>(CmdNumber::ExitAppointment), 0x280A);
    EXPECT_EQ(static_cast<int>(CmdNumber::ErrorCodeMsg), 0x7F01);
}

} // namespace

namespace {
// Counts the pool's calls, so the test can tell a fresh object from a reused one.
struct PooledMessage final : Engine::Object, Util::Pool::IPoolObjectBase {
    int inits = 0, uninits = 0;
    void PoolInitObject() override { ++inits; }
    void PoolUnInitObject() override { ++uninits; }
};
} // namespace

TEST(MessagePool, NewObjectsAreSetUpPooledOnesComeBackAsTheyWere) {
    Util::Network::MessagePool<PooledMessage> pool;
    auto a = pool.Spawn();
    EXPECT_EQ(a->inits, 1);
    pool.Recycle(a);
    pool.Recycle(a);
    pool.Recycle(nullptr);
    EXPECT_EQ(pool.Count(), 1u) << "recycled twice, pooled once";
    EXPECT_EQ(pool.Spawn(), a);
    // Still one: a reused object is not set up again, so whoever spawns it must overwrite what the
    // last user left.
    EXPECT_EQ(a->inits, 1);
    // Back into the pool first, because the uninit count below is about what Clear does to objects
    // the pool holds.
    pool.Recycle(a);
    pool.Clear();
    EXPECT_EQ(a->uninits, 1);
    EXPECT_EQ(pool.Count(), 0u);
    EXPECT_NE(pool.Spawn(), a);
}
