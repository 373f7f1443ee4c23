/*
 * Converts between message bodies and the hub's wire form, and keeps the table of message names
 * and numbers. BuildPayload puts a flag before the plain or compressed body and can scramble the
 * result; PackPackage adds the packet header. AddMsg takes a received payload through ReadPayload,
 * which undoes those steps, and passes the body to the script function bound by Init. The key and
 * step set by LoadSettings are shared by both directions and must agree with the server's.
 */
#include "hub/channel/zw_msg.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/platform/app_manifest.h"
#include "hub/channel/zw_lzss.h"
#include "hub/script_host/zw_puerts_manager.h"

#include <bit>
#include <cctype>
#include <cstring>

namespace Yarlo {

// Loaded through memory, not written as a number, so that it compares equal to a header starting
// 4D 5A whatever the machine's byte order.
std::uint16_t ZWMsgBase::GetMagic() noexcept {
    const std::uint8_t bytes[2] = {0x4D, 0x5A};
    std::uint16_t v;
    std::memcpy(&v, bytes, 2);
    return v;
}

Engine::Bytes ZWMsgBase::PackPackage(const Engine::Bytes& payload) {
    Engine::Bytes packet;
    packet.reserve(HeaderSize + payload.size());
    const auto n = static_cast<std::uint32_t>(payload.size());
    // Two magic bytes, four zero bytes, then the length from offset 6; a payload of 300 bytes
    // gives 00 00 01 2C.
    packet.insert(packet.end(), {0x5A, 0x4D, 0, 0, 0, 0, std::uint8_t(n >> 24), std::uint8_t(n >> 16),
                                 std::uint8_t(n >> 8), std::uint8_t(n)});
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

Engine::Bytes ZWMsgBase::UInt16ToBytes(std::uint32_t value) {
    // Only the low 16 bits are kept: 0x12345 becomes 45 23.
    return {std::uint8_t(value), std::uint8_t(value >> 8)};
}

Engine::Bytes ZWMsgBase::UInt32ToBytes(std::uint32_t value) {
    return {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
            std::uint8_t(value >> 24)};
}

// The caller must pass at least ten bytes, since the length is read from offsets 6 to 9 without a
// check.
std::uint32_t ZWMsgBase::ReadPacketLength(std::span<const std::uint8_t> h) noexcept {
    std::uint16_t magic;
    std::memcpy(&magic, h.data(), 2);
    // The packer writes the length most significant byte first; only the swapped magic
    // (4D 5A on this machine) selects the machine's own order, as the server expects.
    if (magic != GetMagic())
        return std::uint32_t(h[6]) << 24 | std::uint32_t(h[7]) << 16 | std::uint32_t(h[8]) << 8 | h[9];
    std::uint32_t v;
    std::memcpy(&v, h.data() + 6, 4);
    return v;
}

namespace {

std::size_t Stride() {
    // A step of 0 would keep the loops of Encrypt and Decrypt from advancing.
    if (ZWMsgM::encryptStep == 0) throw Engine::ArgumentError("ZWMsgM.encryptStep must be at least 1");
    return ZWMsgM::encryptStep;
}

} // namespace

void ZWMsgM::Encrypt(std::span<std::uint8_t> d) {
    const std::size_t s = Stride();
    const std::size_t n = d.size();
    if (n == 0) return;
    // Going upward, each byte is combined with a neighbour that is still unchanged. With step 1
    // and a key of 10 hex, 01 02 03 becomes 03 01 13.
    for (std::size_t p = 0; p + 1 < n; p += s) d[p] ^= d[p + 1];
    d[n - 1] ^= encryptKey;
}

void ZWMsgM::Decrypt(std::span<std::uint8_t> d) {
    const std::size_t s = Stride();
    const std::size_t n = d.size();
    if (n == 0) return;
    // The steps of Encrypt are undone in reverse: the last byte first, then downward, so that each
    // neighbour is already restored when it is used.
    d[n - 1] ^= encryptKey;
    if (n < 2) return;
    // Starts at the highest position that Encrypt touched: for 10 bytes and step 3 that is 6,
    // followed by 3 and 0.
    for (std::size_t p = (n - 2) / s * s;; p -= s) {
        d[p] ^= d[p + 1];
        // The index is unsigned, so the loop must stop before a subtraction would wrap below zero.
        if (p < s) break;
    }
}

Engine::Bytes ZWMsgM::EncryptData(Engine::Bytes data) {
    Encrypt(data);
    return data;
}

Engine::Bytes ZWMsgM::DecryptData(Engine::Bytes data) {
    Decrypt(data);
    return data;
}

Engine::Bytes ZWMsgM::BuildPayload(const Engine::Bytes& body, bool encrypt) {
    Engine::Bytes payload;
    if (static_cast<std::int64_t>(body.size()) < Compress_Size) {
        payload.reserve(body.size() + 1);
        payload.push_back(flag_no_compress);
        payload.insert(payload.end(), body.begin(), body.end());
    } else {
        Engine::Bytes packed = ZWLZSS::Compress(body);
        payload.reserve(packed.size() + 1);
        // This flag announces a ZWLZSS container, even one that holds its bytes stored, so the
        // receiver still needs Decompress.
        payload.push_back(flag_compress);
        payload.insert(payload.end(), packed.begin(), packed.end());
    }
    // Runs after the flag is in place and covers it too, which is why ReadPayload must decrypt
    // before it looks at the flag.
    if (encrypt) Encrypt(payload);
    return payload;
}

Engine::Bytes ZWMsgM::ReadPayload(Engine::Bytes payload) {
    if (payload.empty()) throw Engine::FormatError("empty hub message");
    // The server scrambles everything it sends.
    Decrypt(payload);
    const std::uint8_t flag = payload[0];
    Engine::Bytes rest(payload.begin() + 1, payload.end());
    if (flag == flag_compress) return ZWLZSS::Decompress(rest);
    return rest;
}

void ZWMsgM::LoadSettings() {
    if (!Engine::AppManifest::HasCurrent()) return;
    const auto& app = Engine::AppManifest::Current();
    // The present values serve as defaults, so a missing setting changes nothing.
    const int key = app.GetInt("hub.encryptKey", encryptKey);
    const int step = app.GetInt("hub.encryptStep", encryptStep);
    // Both values are checked before either is assigned; a bad one throws and leaves the old pair
    // in force.
    if (key < 0 || key > 255) throw Engine::ArgumentError("hub.encryptKey must be a byte");
    if (step < 1 || step > 255) throw Engine::ArgumentError("hub.encryptStep must lie in 1 to 255");
    encryptKey = static_cast<std::uint8_t>(key);
    encryptStep = static_cast<std::uint8_t>(step);
}

void ZWMsgM::Init() {
    auto host = ZWPuertsManager::inst();
    if (!host) throw Engine::StateError("ZWMsgM.Init: no JavaScript host");
    addEventMsg = host->ZWExecuteModule<Engine::Callback<void(std::int32_t)>>("returnReceiveEvent");
    addMsg = host->ZWExecuteModule<Engine::Callback<void(Engine::Bytes)>>("returnReceiveMessage");
}

void ZWMsgM::AddMsg(Engine::Bytes msgData) {
    if (msgData.empty()) {
        Engine::Log::Error("【Yarlo】收到空消息，已丢弃");
        return;
    }
    if (!addMsg) {
        Engine::Log::Error("【Yarlo】消息接收函数未绑定，已丢弃消息");
        return;
    }
    // A damaged payload throws from here and through DeliverMessages. That message is already off
    // the queue, while those behind it stay queued.
    Engine::Bytes body = ReadPayload(std::move(msgData));
    addMsg(std::move(body));
}

void ZWMsgM::AddEventMsg(std::int32_t eventType) {
    addEventMsg(eventType);
}

namespace {

std::string Upper(std::string s) {
    // The cast matters because toupper is undefined for negative char values other than EOF.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string TrimLine(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n\v\f");
    return std::string(s.substr(first, last - first + 1));
}

std::int32_t ParseHexId(const std::string& text, const std::string& line) {
    std::string_view digits(text);
    // A bare "0x" keeps its prefix here and is then refused at the x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    // Eight digits fill 32 bits exactly, so the shifts below lose nothing; FFFFFFFF comes back as
    // -1.
    if (digits.empty() || digits.size() > 8) throw Engine::FormatError("Bad format: " + line);
    std::uint32_t v = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            throw Engine::FormatError("Bad format: " + line);
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return static_cast<std::int32_t>(v);
}

} // namespace

bool ZWMsgM::LoadMessageFile(std::string fileContent) {
    if (fileContent.empty()) return false;
    std::string_view rest(fileContent);
    for (;;) {
        const auto end = rest.find('\n');
        // Without a further newline, end is npos and substr takes the whole remainder, so an
        // unterminated last line counts too. Trimming also removes the carriage return of CRLF
        // files.
        const std::string line = TrimLine(rest.substr(0, end));
        // Other lines, including defines without a hexadecimal marker, are skipped silently.
        if (line.starts_with("#define") &&
            (line.find("0x") != std::string::npos || line.find("0X") != std::string::npos)) {
            std::vector<std::string> parts;
            std::string_view l(line);
            while (!l.empty()) {
                const auto sp = l.find(' ');
                // Runs of spaces leave no empty parts. "#define MSG_A 0x10" gives three parts and
                // registers MSG_A as 16.
                if (sp != 0) parts.emplace_back(l.substr(0, sp));
                if (sp == std::string_view::npos) break;
                l.remove_prefix(sp + 1);
            }
            // Throwing here leaves the entries of earlier lines registered.
            if (parts.size() != 3) throw Engine::FormatError("Bad format: " + line);
            RegisterMsgNo(parts[1], ParseHexId(parts[2], line));
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return true;
}

void ZWMsgM::RegisterMsgNo(std::string name, std::int32_t id) {
    std::string upper = Upper(std::move(name));
    msgID2Name[id] = upper;
    // A second name for an id replaces the first in msgID2Name, but both names still lead to the
    // id here.
    msgName2ID[upper] = id;
}

std::optional<std::string> ZWMsgM::MsgName(std::int32_t id) {
    auto it = msgID2Name.find(id);
    if (it == msgID2Name.end()) return std::nullopt;
    return it->second;
}

std::int32_t ZWMsgM::MsgID(std::string name) {
    // Names are stored in upper case and looked up as given, so callers must pass upper case; an
    // unknown name gives 0.
    auto it = msgName2ID.find(name);
    return it == msgName2ID.end() ? 0 : it->second;
}

bool ZWMsgM::IsCompressedMsgNo(std::int32_t id) {
    // The number comes from the table, so MSG_ZLIB_MSG must have been registered before this is
    // asked.
    return id == MsgID("MSG_ZLIB_MSG");
}

} // namespace Yarlo
