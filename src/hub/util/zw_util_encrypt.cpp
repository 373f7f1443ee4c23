#include "hub/util/zw_util_encrypt.h"

#include "engine/base/base64.h"
#include "engine/base/error.h"
#include "engine/io/cipher.h"
#include "engine/io/compression.h"
#include "engine/platform/app_manifest.h"

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> KeySetting(std::string_view name, std::string_view fallback) {
    std::string hex(fallback);
    if (Engine::AppManifest::HasCurrent()) hex = Engine::AppManifest::Current().GetString(name, fallback);
    Engine::Bytes bytes = Engine::FromHex(hex);
    if (bytes.size() != N)
        throw Engine::FormatError("the setting " + std::string(name) + " must hold " + std::to_string(N) +
                                  " bytes in hexadecimal");
    std::array<std::uint8_t, N> key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

Engine::Bytes AsBytes(const std::string& s) {
    return Engine::Bytes(s.begin(), s.end());
}
std::string AsText(const Engine::Bytes& b) {
    return std::string(b.begin(), b.end());
}

Engine::Bytes Ascii(const std::string& text) {
    return Engine::TextEncoding::ASCII()->GetBytes(text);
}

std::string Hex(std::span<const std::uint8_t> bytes, bool upper) {
    std::string hex = Engine::ToHex(bytes);
    if (upper)
        for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

void CipherStream(Engine::CipherDirection direction, const Engine::Ref<Engine::Stream>& input,
                  const Engine::Ref<Engine::Stream>& output) {
    if (!input || !output) throw Engine::ArgumentNullError("a stream is none");
    const auto& key = ZWUtilEncrypt::DesKey();
    Engine::BlockCipher cipher(Engine::BlockCipher::Kind::Des, direction, key, key);
    Engine::Bytes out;
    for (;;) {
        Engine::Bytes block = input->Read(4096);
        if (block.empty()) break;
        out.clear();
        cipher.Update(block, out);
        if (!out.empty()) output->Write(out);
    }
    out.clear();
    cipher.Finish(out);
    output->Write(out);
    output->Flush();
}

} // namespace

const std::array<std::uint8_t, 5>& ZWUtilEncrypt::_dvEncryptKeys() {
    static const auto key = KeySetting<5>("hub.scrambleKey", "5a57d3a1c4");
    return key;
}

const std::array<std::uint8_t, 8>& ZWUtilEncrypt::DesKey() {
    static const auto key = KeySetting<8>("hub.desKey", "2f8b61d09ec4735a");
    return key;
}

Engine::Bytes ZWUtilEncrypt::Scramble(const Engine::Bytes& bytes, const std::array<std::uint8_t, 5>& key) {
    Engine::Bytes out(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = bytes[i] ^ key[i % 5];
    return out;
}

std::optional<Engine::Bytes> ZWUtilEncrypt::ZWEncrypt(const Engine::Bytes& rscBytes, bool needCompress) {
    if (!needCompress) return Scramble(rscBytes, _dvEncryptKeys());
    try {
        return Scramble(AsBytes(Engine::Compress(Engine::Codec::Zlib, AsText(rscBytes))), _dvEncryptKeys());
    } catch (const Engine::Error&) {
        return std::nullopt;
    }
}

std::optional<Engine::Bytes> ZWUtilEncrypt::ZWDecrypt(const Engine::Bytes& rscBytes, bool needDecompress) {
    Engine::Bytes plain = Scramble(rscBytes, _dvEncryptKeys());
    if (!needDecompress) return plain;
    try {
        return AsBytes(Engine::Decompress(Engine::Codec::Zlib, AsText(plain)));
    } catch (const Engine::Error&) {
        return std::nullopt;
    }
}

std::optional<std::string> ZWUtilEncrypt::ZWEncrypt(const std::optional<std::string>& input,
                                                    bool needCompress) {
    if (!input || input->empty()) return input;
    auto bytes = ZWEncrypt(AsBytes(*input), needCompress);
    if (!bytes) throw Engine::IoError("the text cannot be compressed");
    return Engine::Base64Encode(*bytes);
}

std::optional<std::string> ZWUtilEncrypt::ZWDecrypt(const std::optional<std::string>& input,
                                                    bool needDecompress) {
    if (!input || input->empty()) return input;
    auto bytes = ZWDecrypt(Engine::Base64Decode(*input), needDecompress);
    if (!bytes) throw Engine::IoError("the text cannot be decompressed");
    return Engine::TextEncoding::UTF8()->GetString(*bytes);
}

std::string ZWUtilEncrypt::Base64Encrypt(const std::string& input) {
    return Engine::Base64Encode(input);
}
std::string ZWUtilEncrypt::Base64Encrypt(const std::string& input,
                                         const Engine::Ref<Engine::TextEncoding>& encode) {
    return Engine::Base64Encode((encode ? encode : Engine::TextEncoding::UTF8())->GetBytes(input));
}
std::string ZWUtilEncrypt::Base64Decrypt(const std::string& input) {
    return Base64Decrypt(input, nullptr);
}
std::string ZWUtilEncrypt::Base64Decrypt(const std::string& input,
                                         const Engine::Ref<Engine::TextEncoding>& encode) {
    return (encode ? encode : Engine::TextEncoding::UTF8())->GetString(Engine::Base64Decode(input));
}

Engine::Bytes ZWUtilEncrypt::DESEncrypt(const Engine::Bytes& rscBytes) {
    return Engine::DesCbc(Engine::CipherDirection::Encrypt, DesKey(), DesKey(), rscBytes);
}
Engine::Bytes ZWUtilEncrypt::DESDecrypt(const Engine::Bytes& encryptBytes) {
    return Engine::DesCbc(Engine::CipherDirection::Decrypt, DesKey(), DesKey(), encryptBytes);
}
void ZWUtilEncrypt::DESEncrypt(const Engine::Ref<Engine::Stream>& input,
                               const Engine::Ref<Engine::Stream>& output) {
    CipherStream(Engine::CipherDirection::Encrypt, input, output);
}
void ZWUtilEncrypt::DESDecrypt(const Engine::Ref<Engine::Stream>& input,
                               const Engine::Ref<Engine::Stream>& output) {
    CipherStream(Engine::CipherDirection::Decrypt, input, output);
}

std::string ZWUtilEncrypt::MD5Encrypt(const std::string& input) {
    return Engine::Md5Hex(input);
}
std::string ZWUtilEncrypt::MD5Encrypt(const std::string& input,
                                      const Engine::Ref<Engine::TextEncoding>& encode) {
    return Engine::Md5Hex((encode ? encode : Engine::TextEncoding::UTF8())->GetBytes(input));
}
std::string ZWUtilEncrypt::MD5Encrypt(const Engine::Ref<Engine::Stream>& stream) {
    if (!stream) throw Engine::ArgumentNullError("stream is none");
    Engine::Md5Hasher hasher;
    for (;;) {
        Engine::Bytes block = stream->Read(65536);
        if (block.empty()) break;
        hasher.Update(block);
    }
    return Engine::ToHex(hasher.Finish());
}
std::string ZWUtilEncrypt::MD5Encrypt16(const std::string& input,
                                        const Engine::Ref<Engine::TextEncoding>& encode) {
    Engine::Md5Digest digest = Engine::Md5((encode ? encode : Engine::TextEncoding::UTF8())->GetBytes(input));
    return Hex(std::span(digest).subspan(4, 8), true);
}

namespace {
constexpr std::array<std::uint8_t, 8> kZeroVector{};
}

std::string ZWUtilEncrypt::DES3Encrypt(const std::string& data, const std::string& key) {
    return Engine::Base64Encode(
        Engine::TripleDesCbc(Engine::CipherDirection::Encrypt, Ascii(key), kZeroVector, Ascii(data)));
}

std::string ZWUtilEncrypt::DES3Decrypt(const std::string& data, const std::string& key) {
    Engine::Bytes keyBytes = Ascii(key);
    // An unusable key is the caller's mistake and is raised; damaged data only give "".
    if (keyBytes.size() != 16 && keyBytes.size() != 24)
        throw Engine::CryptoError("Specified key is not a valid size for this algorithm.");
    Engine::Bytes sealed;
    if (!Engine::TryBase64Decode(data, sealed)) return "";
    try {
        return Engine::TextEncoding::ASCII()->GetString(
            Engine::TripleDesCbc(Engine::CipherDirection::Decrypt, keyBytes, kZeroVector, sealed));
    } catch (const Engine::CryptoError&) {
        return "";
    }
}
