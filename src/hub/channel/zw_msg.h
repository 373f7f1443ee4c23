// ZWMsgBase and ZWMsgM: what the hub's channel does to a message body on its way.
//
// The framework never looks inside a body; the hub's scripts encode and decode them. A payload
// is one flag byte (0 plain, 1 LZSS container) and the body; bodies of Compress_Size bytes or
// more are compressed, and a payload may be scrambled as a whole. On the TCP stream a payload
// travels behind a 10-byte header (magic 5A 4D, four reserved bytes, the length most
// significant byte first); over a web socket each payload is one binary message.
//
//     Bytes payload = ZWMsgM::BuildPayload(body, /*encrypt=*/true);
//     Bytes packet = ZWMsgBase::PackPackage(payload);      // TCP only
//     ZWMsgM::AddMsg(receivedPayload);                     // to the scripts' receiver
//
// ZWMsgM's state is static and lives for the process; the scripts read and write its fields.
// Main thread only.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace Yarlo {

/// One message: a received payload or a body to send. Plain object.
class SCRIPT(JS) ZWMsgBase final : public Engine::Object {
public:
    explicit ZWMsgBase(Engine::Bytes data)
        : msgData(std::move(data)) {}

    Engine::Bytes msgData;

    static constexpr std::size_t HeaderSize = 10;

    /// The 16-bit value that selects the machine's own order for a packet's length: 0x5A4D
    /// (the bytes 4D 5A) on a little-endian machine. The packer writes 5A 4D.
    static std::uint16_t GetMagic() noexcept;
    /// The header and the payload in one new array.
    static Engine::Bytes PackPackage(const Engine::Bytes& payload);
    /// Least significant byte first.
    static Engine::Bytes UInt16ToBytes(std::uint32_t value);
    static Engine::Bytes UInt32ToBytes(std::uint32_t value);
    /// The payload length of the header at the start of bytes (at least 10 of them): most
    /// significant byte first, unless the magic reads in the machine's own order (then that
    /// order). The reserved word is ignored.
    NOSCRIPT static std::uint32_t ReadPacketLength(std::span<const std::uint8_t> header) noexcept;

    std::string TypeName() const override { return "ZWMsgBase"; }
};

class SCRIPT(JS) ZWMsgM {
public:
    static inline std::map<std::int32_t, std::string> msgID2Name;
    static inline std::map<std::string, std::int32_t> msgName2ID;
    static inline std::uint8_t flag_no_compress = 0;
    static inline std::uint8_t flag_compress = 1;
    /// Bodies of this many bytes or more are compressed.
    static inline std::int32_t Compress_Size = 1024;
    /// The scrambler's key and stride; they must be the values the hub's server uses. The
    /// stride must be at least 1.
    static inline std::uint8_t encryptKey = 0x5A;
    static inline std::uint8_t encryptStep = 3;
    /// The scripts' receivers of raised events and of message bodies.
    NOSCRIPT static inline Engine::Callback<void(std::int32_t)>& addEventMsg =
        *new Engine::Callback<void(std::int32_t)>();
    SCRIPT_NAME("addEventMsg") PROPERTY static Engine::Callback<void(std::int32_t)> AddEventMsgFn() {
        return addEventMsg;
    }
    SCRIPT_NAME("addEventMsg") PROPERTY static void AddEventMsgFn(Engine::Callback<void(std::int32_t)> f) {
        addEventMsg = std::move(f);
    }
    NOSCRIPT static inline Engine::Callback<void(Engine::Bytes)>& addMsg =
        *new Engine::Callback<void(Engine::Bytes)>();
    SCRIPT_NAME("addMsg") PROPERTY static Engine::Callback<void(Engine::Bytes)> AddMsgFn() { return addMsg; }
    SCRIPT_NAME("addMsg") PROPERTY static void AddMsgFn(Engine::Callback<void(Engine::Bytes)> f) {
        addMsg = std::move(f);
    }

    /// Takes the key and stride from the app's settings "hub.encryptKey" and "hub.encryptStep"
    /// when it has them; ArgumentError for a stride of 0.
    NOSCRIPT static void LoadSettings();
    /// Binds the receivers to "returnReceiveEvent" and "returnReceiveMessage" of the running
    /// JavaScript environment. StateError without one.
    static void Init();
    /// Unscrambles the payload, strips the flag, decompresses when it says so, and hands the
    /// body to addMsg. An empty payload, or none to hand to, is logged and dropped.
    static void AddMsg(Engine::Bytes msgData);
    static void AddEventMsg(std::int32_t eventType);
    /// Scramble and unscramble in place; they return the array. ArgumentError for a stride of 0.
    static Engine::Bytes EncryptData(Engine::Bytes data);
    static Engine::Bytes DecryptData(Engine::Bytes data);
    NOSCRIPT static void Encrypt(std::span<std::uint8_t> data);
    NOSCRIPT static void Decrypt(std::span<std::uint8_t> data);
    /// The payload of a body: flag, compression from Compress_Size bytes on, scrambling.
    NOSCRIPT static Engine::Bytes BuildPayload(const Engine::Bytes& body, bool encrypt);
    /// The body of a received payload (unscrambled, flag stripped, decompressed).
    NOSCRIPT static Engine::Bytes ReadPayload(Engine::Bytes payload);

    /// Registers every "#define NAME 0x.." line; false for an empty text. FormatError
    /// "Bad format: <line>" for a counted line that is not three tokens; lines before it stay.
    static bool LoadMessageFile(std::string fileContent);
    /// Stores the upper-cased name under the id and the reverse, replacing earlier entries.
    static void RegisterMsgNo(std::string name, std::int32_t id);
    /// The name, or none.
    static std::optional<std::string> MsgName(std::int32_t id);
    /// The id of exactly that name, or 0.
    static std::int32_t MsgID(std::string name);
    static bool IsCompressedMsgNo(std::int32_t id);
};

} // namespace Yarlo
