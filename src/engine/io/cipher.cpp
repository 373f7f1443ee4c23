#include "engine/io/cipher.h"

#include "engine/base/base64.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <mutex>

namespace Engine {
namespace {

std::string LastError(std::string_view what) {
    unsigned long code = ERR_get_error();
    std::string text(what);
    if (code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    ERR_clear_error();
    return text;
}

// Single DES lives only in the legacy provider; it is loaded into a context of our own so the
// process's default context stays as the system configures it.
OSSL_LIB_CTX* LegacyContext() {
    static OSSL_LIB_CTX* context = [] {
        OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
        if (!ctx || !OSSL_PROVIDER_load(ctx, "legacy") || !OSSL_PROVIDER_load(ctx, "default"))
            throw CryptoError(LastError("the legacy cipher provider cannot be loaded"));
        return ctx;
    }();
    return context;
}

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct CipherTypeDeleter {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};

} // namespace

struct Md5Hasher::State {
    EVP_MD_CTX* ctx = nullptr;
    ~State() { EVP_MD_CTX_free(ctx); }
};

Md5Hasher::Md5Hasher()
    : state_(std::make_unique<State>()) {
    state_->ctx = EVP_MD_CTX_new();
    if (!state_->ctx || !EVP_DigestInit_ex(state_->ctx, EVP_md5(), nullptr))
        throw CryptoError(LastError("MD5 is not available"));
}
Md5Hasher::~Md5Hasher() = default;

void Md5Hasher::Update(std::span<const std::uint8_t> bytes) {
    if (!EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()))
        throw CryptoError(LastError("MD5 failed"));
}

Md5Digest Md5Hasher::Finish() {
    Md5Digest digest{};
    unsigned int length = 0;
    if (!EVP_DigestFinal_ex(state_->ctx, digest.data(), &length) || length != digest.size())
        throw CryptoError(LastError("MD5 failed"));
    return digest;
}

Md5Digest Md5(std::span<const std::uint8_t> bytes) {
    Md5Hasher hasher;
    hasher.Update(bytes);
    return hasher.Finish();
}

std::string Md5Hex(std::span<const std::uint8_t> bytes) {
    return ToHex(Md5(bytes));
}
std::string Md5Hex(std::string_view bytes) {
    return Md5Hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

struct BlockCipher::State {
    std::unique_ptr<EVP_CIPHER, CipherTypeDeleter> type;
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx;
};

BlockCipher::BlockCipher(Kind kind, CipherDirection direction, std::span<const std::uint8_t> key,
                         std::span<const std::uint8_t> iv)
    : state_(std::make_unique<State>()) {
    const char* name = nullptr;
    OSSL_LIB_CTX* lib = nullptr;
    if (kind == Kind::Des) {
        if (key.size() != 8) throw CryptoError("Specified key is not a valid size for this algorithm.");
        name = "DES-CBC";
        lib = LegacyContext();
    } else if (key.size() == 16) {
        name = "DES-EDE-CBC";
    } else if (key.size() == 24) {
        name = "DES-EDE3-CBC";
    } else {
        throw CryptoError("Specified key is not a valid size for this algorithm.");
    }
    if (iv.size() != 8)
        throw CryptoError(
            "Specified initialization vector (IV) does not match the block size for this algorithm.");
    state_->type.reset(EVP_CIPHER_fetch(lib, name, nullptr));
    state_->ctx.reset(EVP_CIPHER_CTX_new());
    if (!state_->type || !state_->ctx ||
        !EVP_CipherInit_ex2(state_->ctx.get(), state_->type.get(), key.data(), iv.data(),
                            direction == CipherDirection::Encrypt ? 1 : 0, nullptr))
        throw CryptoError(LastError(std::string(name) + " is not available"));
}

BlockCipher::~BlockCipher() = default;

void BlockCipher::Update(std::span<const std::uint8_t> input, Bytes& out) {
    std::size_t at = out.size();
    out.resize(at + input.size() + 8);
    int written = 0;
    if (!EVP_CipherUpdate(state_->ctx.get(), out.data() + at, &written, input.data(),
                          static_cast<int>(input.size())))
        throw CryptoError(LastError("the cipher failed"));
    out.resize(at + static_cast<std::size_t>(written));
}

void BlockCipher::Finish(Bytes& out) {
    std::size_t at = out.size();
    out.resize(at + 8);
    int written = 0;
    if (!EVP_CipherFinal_ex(state_->ctx.get(), out.data() + at, &written)) {
        out.resize(at);
        throw CryptoError(LastError("Padding is invalid or the data is not a whole number of blocks"));
    }
    out.resize(at + static_cast<std::size_t>(written));
}

namespace {
Bytes RunCipher(BlockCipher::Kind kind, CipherDirection direction, std::span<const std::uint8_t> key,
                std::span<const std::uint8_t> iv, std::span<const std::uint8_t> data) {
    BlockCipher cipher(kind, direction, key, iv);
    Bytes out;
    out.reserve(data.size() + 8);
    cipher.Update(data, out);
    cipher.Finish(out);
    return out;
}
} // namespace

Bytes DesCbc(CipherDirection direction, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
             std::span<const std::uint8_t> data) {
    return RunCipher(BlockCipher::Kind::Des, direction, key, iv, data);
}

Bytes TripleDesCbc(CipherDirection direction, std::span<const std::uint8_t> key,
                   std::span<const std::uint8_t> iv, std::span<const std::uint8_t> data) {
    return RunCipher(BlockCipher::Kind::TripleDes, direction, key, iv, data);
}

struct RsaKey::State {
    EVP_PKEY* key = nullptr;
    ~State() { EVP_PKEY_free(key); }
};

RsaKey::RsaKey(std::unique_ptr<State> state)
    : state_(std::move(state)) {}
RsaKey::RsaKey(RsaKey&&) noexcept = default;
RsaKey& RsaKey::operator=(RsaKey&&) noexcept = default;
RsaKey::~RsaKey() = default;

RsaKey RsaKey::Generate(int bits) {
    auto state = std::make_unique<State>();
    state->key = EVP_RSA_gen(static_cast<unsigned int>(bits));
    if (!state->key) throw CryptoError(LastError("an RSA key cannot be made"));
    return RsaKey(std::move(state));
}

RsaKey RsaKey::FromPem(std::string_view privatePem) {
    auto state = std::make_unique<State>();
    BIO* bio = BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size()));
    if (bio) state->key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!state->key || EVP_PKEY_get_base_id(state->key) != EVP_PKEY_RSA)
        throw CryptoError(LastError("the text holds no private RSA key"));
    return RsaKey(std::move(state));
}

namespace {
std::string BioText(BIO* bio) {
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return text;
}

struct KeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
} // namespace

std::string RsaKey::PrivatePem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio || !PEM_write_bio_PrivateKey(bio, state_->key, nullptr, nullptr, 0, nullptr, nullptr)) {
        BIO_free(bio);
        throw CryptoError(LastError("the RSA key cannot be written"));
    }
    return BioText(bio);
}

std::string RsaKey::PublicPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio || !PEM_write_bio_PUBKEY(bio, state_->key)) {
        BIO_free(bio);
        throw CryptoError(LastError("the RSA key cannot be written"));
    }
    return BioText(bio);
}

Bytes RsaKey::Encrypt(std::span<const std::uint8_t> data) const {
    std::unique_ptr<EVP_PKEY_CTX, KeyCtxDeleter> ctx(EVP_PKEY_CTX_new(state_->key, nullptr));
    std::size_t length = 0;
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &length, data.data(), data.size()) <= 0)
        throw CryptoError(LastError("RSA encryption failed"));
    Bytes out(length);
    if (EVP_PKEY_encrypt(ctx.get(), out.data(), &length, data.data(), data.size()) <= 0)
        throw CryptoError(LastError("RSA encryption failed (is the text too long for the key?)"));
    out.resize(length);
    return out;
}

Bytes RsaKey::Decrypt(std::span<const std::uint8_t> data) const {
    std::unique_ptr<EVP_PKEY_CTX, KeyCtxDeleter> ctx(EVP_PKEY_CTX_new(state_->key, nullptr));
    std::size_t length = 0;
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_decrypt(ctx.get(), nullptr, &length, data.data(), data.size()) <= 0)
        throw CryptoError(LastError("RSA decryption failed"));
    Bytes out(length);
    if (EVP_PKEY_decrypt(ctx.get(), out.data(), &length, data.data(), data.size()) <= 0)
        throw CryptoError(LastError("RSA decryption failed (wrong key or damaged data)"));
    out.resize(length);
    return out;
}

Bytes RandomBytes(std::size_t count) {
    Bytes out(count);
    if (count && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
        throw CryptoError(LastError("no random bytes"));
    return out;
}

} // namespace Engine
