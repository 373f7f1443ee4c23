// The ciphers agree with the openssl command both ways; the scrambler and the text forms keep
// the shapes that stored files rely on.
#include "engine/base/base64.h"
#include "engine/base/error.h"
#include "engine/io/cipher.h"
#include "engine/platform/folders.h"
#include "engine/platform/secrets.h"
#include "hub/util/encryption.h"
#include "hub/util/zw_util.h"
#include "hub/util/zw_util_encrypt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string Hex(std::span<const std::uint8_t> b) {
    return Engine::ToHex(b);
}

// Exchanges files with the openssl command in a folder named after the running test, so tests do
// not meet each other's files. It needs a POSIX shell and openssl on the path.
class OpensslCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            fs::temp_directory_path() /
            ("kalvet_cipher_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run may have left; an old output file could otherwise pass
        // for a new one.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void Put(const std::string& name, const Engine::Bytes& bytes) {
        // The stream is a temporary and closes at the end of the statement, so the bytes are on
        // disk before openssl reads them.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // A file that cannot be opened gives empty bytes and no error, so a missing output shows only
    // in the comparison that follows.
    Engine::Bytes Take(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return Engine::Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Error output is joined to the normal output, so openssl's own message appears in the test's
    // output. The ASSERT leaves only this helper, and the calling test goes on.
    void Run(const std::string& args) {
        std::string command = "cd '" + dir.string() + "' && openssl " + args + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    fs::path dir;
};

TEST_F(OpensslCommand, DesAndTripleDesAgreeBothWays) {
    // The same eight bytes serve as key and as initial vector, which is why k is passed to openssl
    // twice.
    const auto& key = ZWUtilEncrypt::DesKey();
    std::string k = Hex(key);
    // The sizes lie around the 8-byte block, and 5000 needs more than one 4096-byte step of the
    // stream form. Openssl pads by default, so 0 bytes seal to 8 and 8 bytes to 16, and equal
    // results mean equal padding.
    for (std::size_t size : {0u, 1u, 7u, 8u, 9u, 5000u}) {
        Engine::Bytes plain(size);
        // The factor 37 is odd, so the pattern (11, 48, 85 and so on) repeats only after 256
        // bytes, and blocks that are swapped or repeated would show.
        for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<std::uint8_t>(i * 37 + 11);
        Put("plain", plain);
        // Single DES sits in the legacy provider of OpenSSL 3, so that one has to be named; naming
        // it turns off the automatic default, which is therefore named as well.
        Run("enc -des-cbc -provider legacy -provider default -K " + k + " -iv " + k +
            " -in plain -out ours.expected");
        EXPECT_EQ(ZWUtilEncrypt::DESEncrypt(plain), Take("ours.expected")) << size;
        Put("sealed", ZWUtilEncrypt::DESEncrypt(plain));
        Run("enc -d -des-cbc -provider legacy -provider default -K " + k + " -iv " + k +
            " -in sealed -out back");
        EXPECT_EQ(Take("back"), plain) << size;

        // Streams go through the same cipher in 4096-byte steps.
        auto in = Engine::MakeRef<Engine::MemoryStream>(plain);
        auto out = Engine::MakeRef<Engine::MemoryStream>();
        ZWUtilEncrypt::DESEncrypt(in, out);
        EXPECT_EQ(out->ToArray(), Take("ours.expected"));
    }

    // Triple DES: ASCII key, eight zero bytes as the vector.
    for (std::string key3 : {"0123456789abcdef", "0123456789abcdefABCDEFGH"}) {
        std::string data = "hub order 42";
        std::string sealed = ZWUtilEncrypt::DES3Encrypt(data, key3);
        Put("sealed3", Engine::Base64Decode(sealed));
        // The key length picks the variant: 16 characters are two DES keys with the first used
        // again as the third, 24 are three separate ones.
        std::string cipher = key3.size() == 16 ? "des-ede-cbc" : "des-ede3-cbc";
        Run("enc -d -" + cipher + " -K " + Engine::ToHex(key3) +
            " -iv 0000000000000000 -in sealed3 -out back3");
        Engine::Bytes back = Take("back3");
        EXPECT_EQ(std::string(back.begin(), back.end()), data);
        EXPECT_EQ(ZWUtilEncrypt::DES3Decrypt(sealed, key3), data);
    }
    // Data that cannot be decrypted gives an empty text: first something that is not Base64, then
    // seven bytes, which are no whole block.
    EXPECT_EQ(ZWUtilEncrypt::DES3Decrypt("not base64!", "0123456789abcdef"), "");
    EXPECT_EQ(ZWUtilEncrypt::DES3Decrypt(Engine::Base64Encode(std::string("1234567")), "0123456789abcdef"),
              "");
    // A key of the wrong length throws even when there is no data. The raw DES form below also
    // throws on a partial block, where the text form above returned an empty string.
    EXPECT_THROW(ZWUtilEncrypt::DES3Decrypt("", "short"), Engine::CryptoError);
    EXPECT_THROW(ZWUtilEncrypt::DESDecrypt(Engine::Bytes(7)), Engine::CryptoError);

    // DESHelper: a caller's key (its first eight characters) and vector.
    std::string sealed =
        Util::Encryption::DESHelper::Encrypt(std::string("文字 text"), "abcdefgh1234", "12345678");
    // Only the first eight characters of the key count, so the four extra digits change nothing.
    EXPECT_EQ(sealed, Util::Encryption::DESHelper::Encrypt(std::string("文字 text"), "abcdefgh", "12345678"));
    Put("sealedh", Engine::Base64Decode(sealed));
    Run("enc -d -des-cbc -provider legacy -provider default -K " + Engine::ToHex(std::string("abcdefgh")) +
        " -iv " + Engine::ToHex(std::string("12345678")) + " -in sealedh -out backh");
    Engine::Bytes back = Take("backh");
    EXPECT_EQ(std::string(back.begin(), back.end()), "文字 text");
    EXPECT_EQ(Util::Encryption::DESHelper::Decrypt(sealed, "abcdefgh", "12345678"), "文字 text");
    // Undecodable text comes back as nullopt here, not as an empty string, while encrypting
    // nullopt gives an empty string.
    EXPECT_EQ(Util::Encryption::DESHelper::Decrypt(std::string("@@"), "abcdefgh", "12345678"), std::nullopt);
    EXPECT_EQ(Util::Encryption::DESHelper::Encrypt(std::nullopt, "abcdefgh", "12345678"), "");
}

TEST_F(OpensslCommand, Md5AndRsaAgree) {
    std::string text = "Yarlo 集合";
    Put("text", Engine::Bytes(text.begin(), text.end()));
    Run("dgst -md5 -r -out digest text");
    Engine::Bytes line = Take("digest");
    // With -r the digest comes first on the line, so the first 32 characters are the hash in
    // lower-case hex.
    std::string expected(line.begin(), line.begin() + 32);
    EXPECT_EQ(ZWUtilEncrypt::MD5Encrypt(text), expected);
    EXPECT_EQ(Yarlo::ZWUtil::md5(text), expected);
    EXPECT_EQ(Yarlo::ZWUtil::md5file((dir / "text").string()), expected);
    std::string upper = expected;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The short form is the middle of the hash in capitals: 16 of the 32 digits, from index 8 to
    // 23.
    EXPECT_EQ(ZWUtilEncrypt::MD5Encrypt16(text, Engine::TextEncoding::UTF8()), upper.substr(8, 16));
    EXPECT_EQ(ZWUtilEncrypt::MD5Encrypt(
                  Engine::MakeRef<Engine::MemoryStream>(Engine::Bytes(text.begin(), text.end()))),
              expected);
    EXPECT_THROW(Yarlo::ZWUtil::md5file((dir / "missing").string()), Engine::Error);

    // RSA: the key pair lives in the secret store under its container name.
    Engine::Folders::Setup(dir, "cipher.test", dir / "data");
    // Drops a store opened earlier, so that the next use opens one under the folders just set.
    Engine::SecretStore::ReleaseInstance();
    Util::Encryption::RSAHelper::s_Key("game");
    // The zero in the middle shows that the data is handled by length and not cut like a C string.
    Engine::Bytes plain{'h', 'i', 0, 1, 2};
    std::string sealed = Util::Encryption::RSAHelper::Encrypt(plain);
    EXPECT_EQ(Util::Encryption::RSAHelper::Decrypt(sealed), plain);
    // The name given to s_Key becomes the end of the entry's name. Encrypt has run by now, so the
    // key pair must exist in the store.
    std::string pem = Engine::SecretStore::Instance().Get("rsa.container.game");
    ASSERT_FALSE(pem.empty());
    Put("key.pem", Engine::Bytes(pem.begin(), pem.end()));
    Put("sealedr", Engine::Base64Decode(sealed));
    // PKCS#1 encryption padding is random, so two sealed texts of the same data differ and cannot
    // be compared. Each side therefore decrypts what the other has sealed.
    Run("pkeyutl -decrypt -inkey key.pem -pkeyopt rsa_padding_mode:pkcs1 -in sealedr -out backr");
    EXPECT_EQ(Take("backr"), plain);
    Run("pkeyutl -encrypt -inkey key.pem -pkeyopt rsa_padding_mode:pkcs1 -in backr -out theirs");
    EXPECT_EQ(Util::Encryption::RSAHelper::Decrypt(Engine::Base64Encode(Take("theirs"))), plain);
    // This padding takes at least 11 bytes, so 300 bytes of data would need a modulus of 311 bytes
    // or more; the key is smaller, and the call throws.
    EXPECT_THROW(Util::Encryption::RSAHelper::Encrypt(Engine::Bytes(300)), Engine::CryptoError);
    // TearDown deletes the folder, so the store that works in it is let go first.
    Engine::SecretStore::ReleaseInstance();
}

TEST(Scrambler, KeyCyclesAndFormsRoundTrip) {
    const auto& key = ZWUtilEncrypt::_dvEncryptKeys();
    // Zero bytes come out as the key itself. The key has five bytes, so positions 5 and 6 use
    // key[0] and key[1] again.
    Engine::Bytes zeros(7);
    auto scrambled = *ZWUtilEncrypt::ZWEncrypt(zeros);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(scrambled[i], key[i % 5]);

    // Both the text form and the byte form must come back unchanged, compressed or not, including
    // the empty text and a leading byte-order mark.
    for (bool compress : {false, true}) {
        for (std::string text : {"", "a", "一段较长的文字 with ascii", "\xEF\xBB\xBFwith mark"}) {
            auto sealed = ZWUtilEncrypt::ZWEncrypt(std::optional<std::string>(text), compress);
            EXPECT_EQ(ZWUtilEncrypt::ZWDecrypt(sealed, compress), text);
            Engine::Bytes bytes(text.begin(), text.end());
            EXPECT_EQ(ZWUtilEncrypt::ZWDecrypt(*ZWUtilEncrypt::ZWEncrypt(bytes, compress), compress), bytes);
        }
    }
    // The ways to fail differ: no text stays no text, bytes that are not compressed data give
    // nullopt, and text that cannot be decoded throws.
    EXPECT_EQ(ZWUtilEncrypt::ZWEncrypt(std::optional<std::string>()), std::nullopt);
    EXPECT_EQ(ZWUtilEncrypt::ZWDecrypt(Engine::Bytes{1, 2, 3}, true), std::nullopt);
    EXPECT_THROW(ZWUtilEncrypt::ZWDecrypt(std::optional<std::string>("@@@"), false), Engine::FormatError);

    // ZWUtil's forms drop a leading byte-order mark on the way back; ZWUtilEncrypt's keep it.
    std::string marked = "\xEF\xBB\xBFtext";
    EXPECT_EQ(Yarlo::ZWUtil::DecryptString(Yarlo::ZWUtil::EncryptString(marked)), "text");
    EXPECT_EQ(Yarlo::ZWUtil::EncryptString(marked),
              *ZWUtilEncrypt::ZWEncrypt(std::optional<std::string>(marked)));
    EXPECT_EQ(Yarlo::ZWUtil::DecryptString(std::string()), "");

    Engine::Bytes data{1, 2, 3};
    Util::Encryption::EasyEncryptHelper::Encrypt(data, 0x5A);
    // Each byte is XORed in place with the key: 1 ^ 0x5A is 0x5B, 2 gives 0x58 and 3 gives 0x59.
    // The same call a second time restores the data, so there is no separate decrypting step.
    EXPECT_EQ(data, (Engine::Bytes{0x5B, 0x58, 0x59}));
    Util::Encryption::EasyEncryptHelper::Encrypt(data, 0x5A);
    EXPECT_EQ(data, (Engine::Bytes{1, 2, 3}));
}

} // namespace
