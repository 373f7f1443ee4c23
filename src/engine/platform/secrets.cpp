/*
 * Keeps named secrets in a map in memory and mirrors the whole map to one encrypted file. Opening
 * a store runs Load, which reads the key file first and then decrypts and parses the sealed file
 * with Open and the Take helpers. Set and Erase change the map under the store's mutex, then Write
 * packs all entries with PutSize, encrypts them with Seal and replaces the file; if that throws,
 * the map is put back as it was. Unreadable stays inside Load, where it leads to setting the file
 * aside, while IoError reaches the caller.
 */
#include "engine/platform/secrets.h"

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/platform/folders.h"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

namespace Engine {
namespace fs = std::filesystem;

namespace {

// Stands at the start of the sealed file and is also fed to the cipher as authenticated data, so
// the tag covers it too.
constexpr std::string_view kSealedMagic = "KVS1";
constexpr std::string_view kKeyMagic = "KVK1";
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr const char* kSealedName = "store.sealed";
constexpr const char* kKeyName = "store.key";

// A sealed file that cannot be opened; the store sets it aside and starts empty.
struct Unreadable {
    // Points at a string literal at each throw, so it stays valid while the exception travels.
    const char* reason;
};

// Plain text of secrets is wiped from memory when it goes.
struct Wiped : std::string {
    using std::string::string;
    // OPENSSL_cleanse is used because a plain memset before destruction may be optimised away.
    // Declaring this destructor also suppresses the implicit move constructor, so a Wiped that is
    // not elided is copied and both buffers get wiped.
    ~Wiped() { OPENSSL_cleanse(data(), size()); }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext NewContext() {
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw IoError("secret store: no cipher context");
    return ctx;
}

// Writes four bytes, lowest first, whatever the machine's byte order: 300 (0x12C) becomes 2C 01 00
// 00.
void PutSize(std::string& out, std::size_t n) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
}

std::size_t TakeSize(std::string_view& in) {
    if (in.size() < 4) throw Unreadable{"its content is cut short"};
    std::size_t n = 0;
    // The step through unsigned char keeps bytes of 0x80 and above from being sign-extended: 0xC8
    // must count as 200, not as a negative number.
    for (int i = 0; i < 4; ++i) n |= static_cast<std::size_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(4);
    return n;
}

// The returned view points into the caller's buffer, so it must be copied before that buffer goes.
// The length is checked against what is left before anything is cut off.
std::string_view TakeBytes(std::string_view& in) {
    std::size_t n = TakeSize(in);
    if (in.size() < n) throw Unreadable{"its content is cut short"};
    std::string_view out = in.substr(0, n);
    in.remove_prefix(n);
    return out;
}

// Lays the result out as magic (4 bytes), nonce (12), ciphertext (as long as the plain text) and
// tag (16), so 12 plain bytes give a 44-byte file.
Wiped Seal(const std::string& key, std::string_view plain) {
    Wiped out(kSealedMagic.begin(), kSealedMagic.end());
    unsigned char nonce[kNonceSize];
    // GCM needs a different nonce for each message under the same key, so one is drawn per call
    // and stored in the clear for Open.
    if (RAND_bytes(nonce, sizeof nonce) != 1) throw IoError("secret store: no random numbers");
    out.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
    const std::size_t head = out.size();
    // The buffer gets its full size before the pointer into it is taken, as a later resize could
    // move it.
    out.resize(head + plain.size() + kTagSize);
    auto* cipher = reinterpret_cast<unsigned char*>(out.data() + head);

    CipherContext ctx = NewContext();
    int n = 0, tail = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    // The call with a null output only authenticates the magic. The next one overwrites n with the
    // ciphertext length, and the tag can be fetched only after the final step.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(kSealedMagic.data()),
                          static_cast<int>(kSealedMagic.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), cipher, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), cipher + n, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + plain.size()) != 1)
        throw IoError("secret store: sealing failed");
    return out;
}

Wiped Open(const std::string& key, std::string_view sealed) {
    // The shortest valid file is 32 bytes, with empty content. This check also keeps the length
    // subtraction below from wrapping: a 37-byte file has a 21-byte body, of which 5 are content.
    if (sealed.size() < kSealedMagic.size() + kNonceSize + kTagSize || !sealed.starts_with(kSealedMagic))
        throw Unreadable{"it is not a sealed secret file"};
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data() + kSealedMagic.size());
    std::string_view body = sealed.substr(kSealedMagic.size() + kNonceSize);
    const std::size_t length = body.size() - kTagSize;
    Wiped plain(length, '\0');

    CipherContext ctx = NewContext();
    int n = 0, tail = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    auto* tag = const_cast<char*>(body.data() + length);
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(kSealedMagic.data()),
                          static_cast<int>(kSealedMagic.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out, &n, reinterpret_cast<const unsigned char*>(body.data()),
                          static_cast<int>(length)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1)
        throw IoError("secret store: opening failed");
    // The tag is compared here, so the decrypted bytes in plain must not be used before this
    // succeeds.
    if (EVP_DecryptFinal_ex(ctx.get(), out + n, &tail) != 1)
        throw Unreadable{"it was changed or sealed under another key"};
    return plain;
}

bool Exists(const fs::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) return true;
    // Only a missing file counts as absent. Another error must throw, or an unreachable key would
    // be taken for a lost one and the sealed file set aside.
    if (errno == ENOENT) return false;
    throw IoError(fmt::format("secret store: cannot reach {}: {}", path.string(), std::strerror(errno)));
}

void LogSetAside(const fs::path& path, std::string_view reason, const fs::path& aside) {
    Log::Error(fmt::format("The secret file {} cannot be used ({}); it was set aside as {} and the secrets "
                           "start empty",
                           path.string(), reason, aside.filename().string()));
}

} // namespace

SecretStore::SecretStore(const fs::path& folder)
    : folder_(folder) {
    CreateFolders(folder_, true);
    // The folder is ours alone, whoever made it.
    if (::chmod(folder_.c_str(), 0700) != 0)
        throw IoError(
            fmt::format("secret store: cannot restrict {}: {}", folder_.string(), std::strerror(errno)));
    Load();
}

SecretStore::~SecretStore() {
    OPENSSL_cleanse(key_.data(), key_.size());
    for (auto& [name, value] : secrets_) OPENSSL_cleanse(value.data(), value.size());
}

// Runs from the constructor, before another thread can have the store, and so takes no lock.
void SecretStore::Load() {
    const fs::path sealedPath = folder_ / kSealedName;
    const fs::path keyPath = folder_ / kKeyName;
    if (Exists(keyPath)) {
        Wiped stored;
        // The cast selects std::string's assignment, which Wiped's own assignment operator hides.
        static_cast<std::string&>(stored) = ReadFile(keyPath);
        if (stored.size() == kKeyMagic.size() + kKeySize && std::string_view(stored).starts_with(kKeyMagic)) {
            key_.assign(stored, kKeyMagic.size());
        } else {
            // The file is moved while the arguments are evaluated, before the message is logged.
            // key_ stays empty, so an existing sealed file is then set aside as well.
            LogSetAside(keyPath, "it is not a key file", SetFileAside(keyPath));
        }
    }
    if (!Exists(sealedPath)) return;
    try {
        if (key_.empty()) throw Unreadable{"its key is lost"};
        Wiped sealed;
        static_cast<std::string&>(sealed) = ReadFile(sealedPath);
        Wiped plain = Open(key_, sealed);
        std::string_view in = plain;
        // Entries gather in a separate map, so content that breaks off halfway leaves secrets_
        // empty rather than partly filled.
        std::map<std::string, std::string, std::less<>> read;
        while (!in.empty()) {
            std::string_view name = TakeBytes(in);
            std::string_view value = TakeBytes(in);
            read.insert_or_assign(std::string(name), std::string(value));
        }
        secrets_ = std::move(read);
    } catch (const Unreadable& u) {
        LogSetAside(sealedPath, u.reason, SetFileAside(sealedPath));
    }
}

// Callers hold mutex_. The key is made here, at the first write, so merely opening an empty store
// creates no key file.
void SecretStore::Write() {
    if (key_.empty()) {
        Wiped made(kKeyMagic.size() + kKeySize, '\0');
        std::copy(kKeyMagic.begin(), kKeyMagic.end(), made.begin());
        if (RAND_bytes(reinterpret_cast<unsigned char*>(made.data() + kKeyMagic.size()), kKeySize) != 1)
            throw IoError("secret store: no random numbers");
        // The key reaches the disk before key_ is set and before anything is sealed with it. If
        // this write throws, key_ stays empty and the next Write makes a new key.
        WriteFileAtomically(folder_ / kKeyName, made, FileMode::OwnerOnly);
        key_.assign(made, kKeyMagic.size());
    }
    Wiped plain;
    // Each entry is name size, name, value size, value: "a" holding "xyz" takes 4 + 1 + 4 + 3 = 12
    // bytes.
    for (const auto& [name, value] : secrets_) {
        PutSize(plain, name.size());
        plain += name;
        PutSize(plain, value.size());
        plain += value;
    }
    WriteFileAtomically(folder_ / kSealedName, Seal(key_, plain), FileMode::OwnerOnly);
}

namespace {
std::mutex g_instanceMutex;
std::unique_ptr<SecretStore> g_instance;
} // namespace

SecretStore& SecretStore::Instance() {
    std::lock_guard lock(g_instanceMutex);
    if (!g_instance) g_instance = std::make_unique<SecretStore>(Folders::Persistent() / "secrets");
    return *g_instance;
}

void SecretStore::ReleaseInstance() {
    // Declared before the lock, so it is destroyed after the mutex is released and the store's
    // destructor runs outside it. References from Instance() dangle from then on.
    std::unique_ptr<SecretStore> gone;
    std::lock_guard lock(g_instanceMutex);
    gone = std::move(g_instance);
}

// Returns a copy, which stays usable after the lock is released. A stored empty value looks like a
// missing one here; Has tells them apart.
std::string SecretStore::Get(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = secrets_.find(name);
    return it == secrets_.end() ? std::string() : it->second;
}

bool SecretStore::Has(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return secrets_.find(name) != secrets_.end();
}

void SecretStore::Set(std::string_view name, std::string_view value) {
    std::lock_guard lock(mutex_);
    auto it = secrets_.find(name);
    std::string old;
    const bool had = it != secrets_.end();
    if (had) {
        // The old value is kept until the write has succeeded, for the rollback below.
        old = std::move(it->second);
        it->second = value;
    } else {
        it = secrets_.emplace(std::string(name), std::string(value)).first;
    }
    try {
        Write();
    } catch (...) {
        // What is in memory must match the file, or a later write would store a failed change.
        if (had)
            it->second = std::move(old);
        else
            secrets_.erase(it);
        throw;
    }
    OPENSSL_cleanse(old.data(), old.size());
}

void SecretStore::Erase(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto it = secrets_.find(name);
    if (it == secrets_.end()) return;
    // Extracting keeps the entry's node alive outside the map, so a failed write can put it back
    // without allocating.
    auto node = secrets_.extract(it);
    try {
        Write();
    } catch (...) {
        secrets_.insert(std::move(node));
        throw;
    }
    OPENSSL_cleanse(node.mapped().data(), node.mapped().size());
}

} // namespace Engine
