/*
 * Writes and reads the big-endian integers of the frames, passes server messages to the dispatcher
 * and reads the scripts' cipher settings from the app manifest. Multi-byte integers go through Put
 * and Take, which call Check before they touch the array; the signed public helpers only cast to
 * and from the unsigned values those two work on. No state is kept here: the position lives in the
 * caller's index and length.
 */
#include "net/protocol/message_head.h"

#include "engine/base/error.h"
#include "engine/platform/app_manifest.h"
#include "net/host/message_processer.h"

namespace Util::Network {
namespace {

// The bytes from index to index + width must lie inside the array.
void Check(const Engine::Bytes& bytes, int index, int width) {
    // The sign is tested first because a negative index cast to std::size_t turns huge and can
    // wrap back into range once width is added. With 13 bytes, index 9 and width 4 pass, index 10
    // throws.
    if (index < 0 || static_cast<std::size_t>(index) + width > bytes.size())
        throw Engine::IndexError("Index was outside the bounds of the array.");
}

// Stores the highest of the low width bytes first: 0x0102 with width 2 becomes 01 02. Bits above
// those bytes are dropped.
void Put(Engine::Bytes& src, int index, std::uint32_t value, int width) {
    Check(src, index, width);
    for (int i = 0; i < width; ++i)
        src[index + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

std::uint32_t Take(const Engine::Bytes& src, int index, int width) {
    Check(src, index, width);
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | src[index + i];
    return v;
}

std::string CipherText(const char* key) {
    if (!Engine::AppManifest::HasCurrent()) return {};
    std::string text = Engine::AppManifest::Current().GetString(key);
    if (text.empty()) return text;
    bool ascii = text.size() == 8;
    for (unsigned char c : text) ascii = ascii && c >= 0x20 && c < 0x7F;
    if (!ascii) throw Engine::FormatError(std::string("app.json: ") + key + " must be 8 ASCII characters");
    return text;
}

} // namespace

void NetTag::Set(Engine::Bytes& src, int& length) const {
    // Checking all nine bytes before the first write leaves both the array and length untouched
    // when there is no room.
    Check(src, length, MessageHead::TAG_HEAD_SIZE);
    src[length] = MessageTag;
    Put(src, length + 1, static_cast<std::uint32_t>(ServerID), 4);
    Put(src, length + 5, static_cast<std::uint32_t>(ClientID), 4);
    length += MessageHead::TAG_HEAD_SIZE;
}

void NetTag::Get(const Engine::Bytes& src, int& length) {
    // A short array throws here, before any field of the record has changed.
    Check(src, length, MessageHead::TAG_HEAD_SIZE);
    MessageTag = src[length];
    ServerID = static_cast<std::int32_t>(Take(src, length + 1, 4));
    ClientID = static_cast<std::int32_t>(Take(src, length + 5, 4));
    length += MessageHead::TAG_HEAD_SIZE;
}

void ProtocolConvert::IntToBytes(std::int32_t value, Engine::Bytes& src, int index) {
    Put(src, index, static_cast<std::uint32_t>(value), 4);
}

// index is a copy, so one variable can serve as both index and length. length moves only after the
// write has succeeded.
void ProtocolConvert::IntToBytes(std::int32_t value, Engine::Bytes& src, int index, int& length) {
    IntToBytes(value, src, index);
    length += 4;
}

void ProtocolConvert::ShortToBytes(std::int16_t value, Engine::Bytes& src, int index) {
    Put(src, index, static_cast<std::uint16_t>(value), 2);
}

void ProtocolConvert::ShortToBytes(std::int16_t value, Engine::Bytes& src, int index, int& length) {
    ShortToBytes(value, src, index);
    length += 2;
}

void ProtocolConvert::ByteToBytes(std::uint8_t value, Engine::Bytes& src, int index, int& length) {
    Put(src, index, value, 1);
    length += 1;
}

std::uint8_t ProtocolConvert::BytesToByte(const Engine::Bytes& values, int index) {
    return static_cast<std::uint8_t>(Take(values, index, 1));
}

std::int16_t ProtocolConvert::BytesToShort(const Engine::Bytes& values, int index) {
    // The cast restores the sign: bytes FF FE come out of Take as 65534 and leave here as -2.
    return static_cast<std::int16_t>(Take(values, index, 2));
}

std::int32_t ProtocolConvert::BytesToInt(const Engine::Bytes& values, int index) {
    return static_cast<std::int32_t>(Take(values, index, 4));
}

void ProtocolConvert::AddMessage(std::int16_t id, Engine::Bytes stream) {
    MessageProcesser::Instance()->AddMessage(OriginalMessage{std::move(stream), id});
}

std::string ProtocolConvert::ProtoKey() {
    return CipherText("protocol.ProtoKey");
}

std::string ProtocolConvert::ProtoIV() {
    return CipherText("protocol.ProtoIV");
}

std::uint8_t ProtocolConvert::ProtoB() {
    if (!Engine::AppManifest::HasCurrent()) return 0;
    // Held as an int until the range test, so 256 is refused rather than cut to 0 by the cast.
    const int b = Engine::AppManifest::Current().GetInt("protocol.ProtoB", 0);
    if (b < 0 || b > 255) throw Engine::FormatError("app.json: protocol.ProtoB must be a byte (0 to 255)");
    return static_cast<std::uint8_t>(b);
}

} // namespace Util::Network
