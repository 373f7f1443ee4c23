// The frames of the game connection, and the helpers that write and read them.
//
// One TCP stream carries frames back to back. Every integer is big-endian and signed:
//
//     offset  0  4 bytes  length of the whole frame, these 4 bytes included
//             4  1 byte   tag: 0 data, 1 acknowledgement, 2 reconnect
//             5  4 bytes  ServerID: the server's sequence number
//             9  4 bytes  ClientID: the client's sequence number
//            13  2 bytes  message id          (not in an acknowledgement)
//            15  ...      payload             (not in an acknowledgement)
//
// The client numbers its data frames 1, 2, 3, ... and never reuses a number, so a message resent
// on a new socket keeps its number; its data frames also carry the highest server number it had
// accepted. An acknowledgement from the client carries that number as ServerID; one from the
// server carries the highest client number it acknowledges as ClientID. A reconnect frame has no
// numbers and is never resent. The client reads every server frame whose tag is not 1 as data.
//
//     Engine::Bytes frame(15 + payload.size());
//     int at = 0;
//     ProtocolConvert::IntToBytes(int(frame.size()), frame, at, at);
//     NetTag(NetTag::SEND_TAG, serverId, clientId).Set(frame, at);
//     ProtocolConvert::ShortToBytes(id, frame, at, at);
//
// All of it is plain values and static functions, for native code and the scripts alike. The
// helpers check every index against the array and throw IndexError outside it.
#pragma once
#include "engine/base/bytes.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <string>

namespace Util::Network {

/// The sizes of the frame's parts.
struct SCRIPT(Lua) MessageHead {
    static constexpr int MESSAGE_LENGTH_SIZE = 4;
    /// Tag byte and the two sequence numbers.
    static constexpr int TAG_HEAD_SIZE = 9;
    /// A whole acknowledgement, and the least the reader looks at.
    static constexpr int ONLY_TAG_MESSAGE_HEAD_SIZE = MESSAGE_LENGTH_SIZE + TAG_HEAD_SIZE;
    static constexpr int MESSAGE_ID_SIZE = 2;
    /// The head of a data or reconnect frame.
    static constexpr int MESSAGE_HEAD_SIZE = ONLY_TAG_MESSAGE_HEAD_SIZE + MESSAGE_ID_SIZE;
};

/// The tag byte and the two sequence numbers of a frame, as a value.
struct SCRIPT(Lua) NetTag {
    static constexpr std::uint8_t SEND_TAG = 0;
    static constexpr std::uint8_t RECIEVE_TAG = 1;
    static constexpr std::uint8_t RECONNECT_TAG = 2;

    std::uint8_t MessageTag = 0;
    std::int32_t ServerID = 0;
    std::int32_t ClientID = 0;

    NetTag() = default;
    NetTag(std::uint8_t tag, std::int32_t serverID, std::int32_t clientID)
        : MessageTag(tag)
        , ServerID(serverID)
        , ClientID(clientID) {}

    /// Writes the nine bytes at src[length] and advances length by 9.
    void Set(Engine::Bytes& src, int& length) const;
    /// Reads the nine bytes at src[length] into this record and advances length by 9.
    void Get(const Engine::Bytes& src, int& length);

    friend bool operator==(const NetTag&, const NetTag&) = default;
};

/// Big-endian integers in byte arrays. The overloads with length use it as a cursor: pass the
/// buffer's fill as both index and length and each call appends.
struct SCRIPT(Lua) ProtocolConvert {
    static void IntToBytes(std::int32_t value, Engine::Bytes& src, int index);
    static void IntToBytes(std::int32_t value, Engine::Bytes& src, int index, int& length);
    static void ShortToBytes(std::int16_t value, Engine::Bytes& src, int index);
    static void ShortToBytes(std::int16_t value, Engine::Bytes& src, int index, int& length);
    static void ByteToBytes(std::uint8_t value, Engine::Bytes& src, int index, int& length);
    static std::uint8_t BytesToByte(const Engine::Bytes& values, int index);
    static std::int16_t BytesToShort(const Engine::Bytes& values, int index);
    static std::int32_t BytesToInt(const Engine::Bytes& values, int index);

    /// Hands a server message to the dispatcher (MessageProcesser), which passes it to the
    /// scripts in this frame's dispatch step.
    static void AddMessage(std::int16_t id, Engine::Bytes stream);

    /// The scripts' payload cipher: an 8-character key and initialisation vector and one byte,
    /// from the app's app.json ("protocol": {"ProtoKey": ..., "ProtoIV": ..., "ProtoB": ...}).
    /// Empty (0) when the app sets none; FormatError when a text is not 8 ASCII characters or the
    /// byte is outside 0 to 255. Native code never reads them, and they are never logged.
    PROPERTY static std::string ProtoKey();
    PROPERTY static std::string ProtoIV();
    PROPERTY static std::uint8_t ProtoB();
};

} // namespace Util::Network
