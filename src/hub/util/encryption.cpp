#include "hub/util/encryption.h"

#include "engine/base/base64.h"
#include "engine/io/cipher.h"
#include "engine/io/stream.h"
#include "engine/platform/secrets.h"

namespace Util::Encryption {
namespace {

std::string& KeyName() {
    static std::string& name = *new std::string();
    return name;
}

Engine::Bytes KeyBytes(const std::string& text) {
    Engine::Bytes bytes = Engine::TextEncoding::ASCII()->GetBytes(text);
    if (bytes.size() > 8) bytes.resize(8);
    return bytes;
}

Engine::RsaKey ContainerKey() {
    auto& store = Engine::SecretStore::Instance();
    std::string name = "rsa.container." + KeyName();
    std::string pem = store.Get(name);
    if (!pem.empty()) return Engine::RsaKey::FromPem(pem);
    Engine::RsaKey key = Engine::RsaKey::Generate(2048);
    store.Set(name, key.PrivatePem());
    return key;
}

} // namespace

std::string DESHelper::Encrypt(const std::optional<std::string>& content, const std::string& key,
                               const std::string& IV) {
    if (!content || content->empty()) return "";
    return Engine::Base64Encode(Engine::DesCbc(Engine::CipherDirection::Encrypt, KeyBytes(key), KeyBytes(IV),
                                               Engine::Bytes(content->begin(), content->end())));
}

std::optional<std::string> DESHelper::Decrypt(const std::optional<std::string>& strContent,
                                              const std::string& key, const std::string& IV) {
    if (!strContent || strContent->empty()) return "";
    Engine::Bytes sealed;
    if (!Engine::TryBase64Decode(*strContent, sealed)) return std::nullopt;
    Engine::Bytes plain =
        Engine::DesCbc(Engine::CipherDirection::Decrypt, KeyBytes(key), KeyBytes(IV), sealed);
    // A byte-order mark names the encoding and is not part of the text.
    auto starts = [&](std::initializer_list<std::uint8_t> mark) {
        return plain.size() >= mark.size() && std::equal(mark.begin(), mark.end(), plain.begin());
    };
    if (starts({0xEF, 0xBB, 0xBF})) return std::string(plain.begin() + 3, plain.end());
    if (starts({0xFF, 0xFE}))
        return Engine::TextEncoding::Unicode()->GetString(Engine::Bytes(plain.begin() + 2, plain.end()));
    if (starts({0xFE, 0xFF}))
        return Engine::TextEncoding::BigEndianUnicode()->GetString(
            Engine::Bytes(plain.begin() + 2, plain.end()));
    return Engine::TextEncoding::UTF8()->GetString(plain);
}

Engine::Bytes DESHelper::CreateKey() {
    return Engine::RandomBytes(8);
}
Engine::Bytes DESHelper::CreateIV() {
    return Engine::RandomBytes(8);
}

std::string RSAHelper::Encrypt(const Engine::Bytes& data) {
    return Engine::Base64Encode(ContainerKey().Encrypt(data));
}

Engine::Bytes RSAHelper::Decrypt(const std::string& content) {
    Engine::Bytes sealed = Engine::Base64Decode(content);
    return ContainerKey().Decrypt(sealed);
}

std::string RSAHelper::s_Key() {
    return KeyName();
}
void RSAHelper::s_Key(std::string name) {
    KeyName() = std::move(name);
}

void EasyEncryptHelper::Encrypt(Engine::Bytes& datas, std::uint8_t b) {
    for (auto& d : datas) d ^= b;
}

} // namespace Util::Encryption
