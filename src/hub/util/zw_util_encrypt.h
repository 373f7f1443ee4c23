// ZWUtilEncrypt: the hub's byte scrambler (what the content pipeline applies to the build
// configuration, the served scripts and the bundle containers), with optional zlib, Base64
// texts, DES for the downloads the hub keeps enciphered, Triple DES with a caller's key, and MD5.
//
//     std::string plain = ZWUtilEncrypt::ZWDecrypt(stored);              // Base64 in, text out
//     Engine::Bytes sealed = ZWUtilEncrypt::DESEncrypt(bytes);
//
// The scramble key (five bytes) and the DES key (eight, also the vector) are the app's settings
// "hub.scrambleKey" and "hub.desKey" (hexadecimal), read on first use; the packer reads the same
// ones. Stateless otherwise: any thread.
#pragma once
#include "engine/base/bytes.h"
#include "engine/io/stream.h"
#include "engine/reflect/annotations.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class SCRIPT(JS) ZWUtilEncrypt {
public:
    /// None or empty text comes back unchanged; otherwise Base64 of the scrambled UTF-8 bytes.
    static std::optional<std::string> ZWEncrypt(const std::optional<std::string>& input,
                                                bool needCompress = false);
    /// Scrambles a copy (zlib first with needCompress); none when compression fails.
    static std::optional<Engine::Bytes> ZWEncrypt(const Engine::Bytes& rscBytes, bool needCompress = false);
    /// The reverse; a leading byte-order mark stays in the text. FormatError for text that is no
    /// Base64; IoError when decompression fails.
    static std::optional<std::string> ZWDecrypt(const std::optional<std::string>& input,
                                                bool needDecompress = false);
    /// Unscrambles a copy (then inflates with needDecompress); none when inflating fails.
    static std::optional<Engine::Bytes> ZWDecrypt(const Engine::Bytes& rscBytes, bool needDecompress = false);

    static std::string Base64Encrypt(const std::string& input);
    static std::string Base64Encrypt(const std::string& input,
                                     const Engine::Ref<Engine::TextEncoding>& encode);
    static std::string Base64Decrypt(const std::string& input);
    static std::string Base64Decrypt(const std::string& input,
                                     const Engine::Ref<Engine::TextEncoding>& encode);

    static Engine::Bytes DESEncrypt(const Engine::Bytes& rscBytes);
    /// Enciphers input from its position to its end into output, 4096 bytes at a time.
    static void DESEncrypt(const Engine::Ref<Engine::Stream>& input,
                           const Engine::Ref<Engine::Stream>& output);
    /// CryptographicException for data that are no whole blocks or carry a wrong padding.
    static Engine::Bytes DESDecrypt(const Engine::Bytes& encryptBytes);
    static void DESDecrypt(const Engine::Ref<Engine::Stream>& input,
                           const Engine::Ref<Engine::Stream>& output);

    /// 32 lower-case hexadecimal digits of the UTF-8 bytes (or the bytes in encode).
    static std::string MD5Encrypt(const std::string& input);
    static std::string MD5Encrypt(const std::string& input, const Engine::Ref<Engine::TextEncoding>& encode);
    /// Of the stream from its position to its end.
    static std::string MD5Encrypt(const Engine::Ref<Engine::Stream>& stream);
    /// Digest bytes 4 to 11 as 16 upper-case hexadecimal digits.
    static std::string MD5Encrypt16(const std::string& input,
                                    const Engine::Ref<Engine::TextEncoding>& encode);

    /// Triple DES of the ASCII bytes of data under the ASCII bytes of key (16 or 24), vector of
    /// eight zero bytes; Base64 result. A key of another length throws.
    static std::string DES3Encrypt(const std::string& data, const std::string& key);
    /// The reverse; "" when the text or the cipher fails; a key of another length throws.
    static std::string DES3Decrypt(const std::string& data, const std::string& key);

    /// The scramble pass with a given key: its own inverse.
    NOSCRIPT static Engine::Bytes Scramble(const Engine::Bytes& bytes,
                                           const std::array<std::uint8_t, 5>& key);
    /// The scramble pass's key: the setting "hub.scrambleKey".
    /// The scramble pass's key (the setting "hub.scrambleKey").
    NOSCRIPT static const std::array<std::uint8_t, 5>& _dvEncryptKeys();
    NOSCRIPT static const std::array<std::uint8_t, 8>& DesKey();
};
