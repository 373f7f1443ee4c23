// Ciphers and digests: MD5, DES and Triple DES in CBC mode with PKCS#7 padding, RSA with PKCS#1
// v1.5 padding, and random bytes. All of it is the system's crypto library; nothing is our own.
//
//     Bytes sealed = DesCbc(CipherDirection::Encrypt, key, iv, plain);   // key and iv: 8 bytes
//     std::string hex = Md5Hex(data);                                     // 32 lower-case digits
//     RsaKey key = RsaKey::Generate();                                    // 2048 bits
//     Bytes secret = key.Decrypt(key.Encrypt(plain));
//
// Plain functions without shared state: any thread may call them. Failures (a wrong key size,
// damaged padding, a text too long for an RSA key) throw CryptoError.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/error.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Engine {

class CryptoError : public Error {
public:
    explicit CryptoError(std::string message)
        : Error("CryptographicException", std::move(message)) {}
};

enum class CipherDirection { Encrypt, Decrypt };

using Md5Digest = std::array<std::uint8_t, 16>;

/// MD5 fed in pieces, for files and streams.
class Md5Hasher {
public:
    Md5Hasher();
    ~Md5Hasher();
    Md5Hasher(const Md5Hasher&) = delete;
    Md5Hasher& operator=(const Md5Hasher&) = delete;
    void Update(std::span<const std::uint8_t> bytes);
    /// The digest; the hasher cannot be fed afterwards.
    Md5Digest Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

Md5Digest Md5(std::span<const std::uint8_t> bytes);
/// 32 lower-case hexadecimal digits.
std::string Md5Hex(std::span<const std::uint8_t> bytes);
std::string Md5Hex(std::string_view bytes);

/// Single DES, CBC, PKCS#7 padding. key and iv: 8 bytes each.
Bytes DesCbc(CipherDirection direction, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
             std::span<const std::uint8_t> data);
/// Triple DES, CBC, PKCS#7 padding. key: 16 bytes (two keys) or 24 (three); iv: 8 bytes.
Bytes TripleDesCbc(CipherDirection direction, std::span<const std::uint8_t> key,
                   std::span<const std::uint8_t> iv, std::span<const std::uint8_t> data);

/// Feeds a DES or Triple DES cipher in pieces, for streams.
class BlockCipher {
public:
    enum class Kind { Des, TripleDes };
    BlockCipher(Kind kind, CipherDirection direction, std::span<const std::uint8_t> key,
                std::span<const std::uint8_t> iv);
    ~BlockCipher();
    BlockCipher(const BlockCipher&) = delete;
    BlockCipher& operator=(const BlockCipher&) = delete;
    /// Appends what the input completes to out.
    void Update(std::span<const std::uint8_t> input, Bytes& out);
    /// Appends the last block; CryptoError for a wrong length or padding when decrypting.
    void Finish(Bytes& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// An RSA key pair, kept as PEM text (PKCS#8 for the private key).
class RsaKey {
public:
    /// A new pair of `bits` bits.
    static RsaKey Generate(int bits = 2048);
    /// CryptoError when the text holds no private RSA key.
    static RsaKey FromPem(std::string_view privatePem);
    RsaKey(RsaKey&&) noexcept;
    RsaKey& operator=(RsaKey&&) noexcept;
    ~RsaKey();

    std::string PrivatePem() const;
    std::string PublicPem() const;
    /// PKCS#1 v1.5 padding; CryptoError when data is longer than the key allows.
    Bytes Encrypt(std::span<const std::uint8_t> data) const;
    Bytes Decrypt(std::span<const std::uint8_t> data) const;

private:
    struct State;
    explicit RsaKey(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

/// Bytes from the system's secure random source.
Bytes RandomBytes(std::size_t count);

} // namespace Engine
