// The game's cipher helpers: DES on texts with a caller's key and vector, RSA with a key pair kept
// under a name in the app's secret store, and a one-byte XOR.
//
//     local sealed = Native.Util.Encryption.DESHelper.Encrypt(text, key, iv)   -- Base64
//     local back = Native.Util.Encryption.DESHelper.Decrypt(sealed, key, iv)
//
// Static and stateless but for RSAHelper.s_Key, the key pair's name ("" by default): the first use
// of a name makes a 2048-bit pair and keeps it in the secret store. Any thread.
#pragma once
#include "engine/base/bytes.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Util::Encryption {

class SCRIPT(Lua) DESHelper {
public:
    /// Base64 of the DES (CBC, PKCS#7) of content's UTF-8 bytes; "" for none or empty content. Key
    /// and vector are ASCII, the key's first eight characters only.
    static std::string Encrypt(const std::optional<std::string>& content, const std::string& key,
                               const std::string& IV);
    /// "" for none or empty input, none for text that is no Base64; a wrong key or damaged data
    /// throw. A leading byte-order mark chooses the text's encoding.
    static std::optional<std::string> Decrypt(const std::optional<std::string>& strContent,
                                              const std::string& key, const std::string& IV);
    static Engine::Bytes CreateKey();
    static Engine::Bytes CreateIV();
};

class SCRIPT(Lua) RSAHelper {
public:
    /// PKCS#1 v1.5; Base64 result. A text too long for the key throws.
    static std::string Encrypt(const Engine::Bytes& data);
    /// Of a Base64 text; FormatError for text that is no Base64, CryptographicException for a
    /// wrong key or damaged data.
    static Engine::Bytes Decrypt(const std::string& content);

    /// Name of the key pair in the secret store.
    PROPERTY static std::string s_Key();
    PROPERTY static void s_Key(std::string name);
};

class SCRIPT(Lua) EasyEncryptHelper {
public:
    /// Every byte XOR b, in place.
    static void Encrypt(Engine::Bytes& datas, std::uint8_t b);
};

} // namespace Util::Encryption
