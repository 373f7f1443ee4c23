/*
 * The tests write secrets through a store, release it, and then look at the files themselves as
 * well as at what a new store reads back. They check that values persist, that the files are open
 * to their owner only, and that a changed file or key leads to one logged error and an empty store
 * that still works. The last test searches the files and the log for the token's text.
 */
#include "engine/platform/secrets.h"

#include "engine/base/error.h"
#include "engine/platform/folders.h"
#include "engine/platform/preferences.h"
#include "engine/platform/scratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Engine;
using Engine::Testing::FileNames;
using Engine::Testing::LogCapture;
using Engine::Testing::ScratchFolder;

namespace {

mode_t Rights(const std::filesystem::path& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type bits, so a folder reads as 0700 and not 040700.
    return st.st_mode & 07777;
}

const char* kToken = "tok-3f9a1c77e2b54d0e";

} // namespace

TEST(SecretStore, SecretsPersistInOwnerOnlyFiles) {
    ScratchFolder dir;
    const auto folder = dir / "secrets";
    // The umask belongs to the whole process, so the old one is kept and put back after the block.
    const mode_t old = ::umask(0); // the files must be owner-only whatever the umask allows
    {
        SecretStore secrets(folder);
        EXPECT_EQ(secrets.Get("login.token"), "");
        secrets.Set("login.token", kToken);
        secrets.Set("other", "x");
        secrets.Set("other", "y");
        secrets.Set("gone", "z");
        secrets.Erase("gone");
        // Erasing a name that was never set must pass without an error.
        secrets.Erase("never there");
    }
    ::umask(old);
    EXPECT_EQ(Rights(folder), 0700u);
    EXPECT_EQ(Rights(folder / "store.sealed"), 0600u);
    EXPECT_EQ(Rights(folder / "store.key"), 0600u);
    // Comparing the complete listing also shows that no temporary file stays behind.
    EXPECT_EQ(FileNames(folder), (std::vector<std::string>{"store.key", "store.sealed"}));

    SecretStore secrets(folder);
    EXPECT_EQ(secrets.Get("login.token"), kToken);
    EXPECT_EQ(secrets.Get("other"), "y");
    EXPECT_FALSE(secrets.Has("gone"));
}

TEST(SecretStore, ATamperedOrUnreadableFileIsLoggedSetAsideAndEmpty) {
    struct Case {
        const char* name;
        std::function<void(std::string& sealed, const std::filesystem::path& folder)> damage;
    };
    // The first six cases change the sealed bytes and leave the key alone; the last two leave the
    // bytes alone and change the key. Flipping a bit with XOR alters the byte whatever its value
    // was.
    const Case cases[] = {
        {"a byte of the magic", [](std::string& s, const auto&) { s[0] ^= 1; }},
        {"a byte of the nonce", [](std::string& s, const auto&) { s[6] ^= 1; }},
        {"a byte of the sealed text", [](std::string& s, const auto&) { s[20] ^= 1; }},
        {"a byte of the tag", [](std::string& s, const auto&) { s.back() ^= 0x80; }},
        {"cut short", [](std::string& s, const auto&) { s.resize(s.size() - 1); }},
        {"cut to nothing", [](std::string& s, const auto&) { s.clear(); }},
        {"the key replaced",
         [](std::string&, const auto& folder) {
             // The key comes from another working store, so it is well formed but does not belong
             // to this sealed file.
             ScratchFolder other;
             SecretStore(other / "s").Set("a", "b");
             WriteFileAtomically(folder / "store.key", ReadFile(other / "s" / "store.key"),
                                 FileMode::OwnerOnly);
         }},
        {"the key lost",
         [](std::string&, const auto& folder) { std::filesystem::remove(folder / "store.key"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        const auto folder = dir / "secrets";
        // The temporary store is gone at the end of this statement, before its file is read and
        // damaged.
        SecretStore(folder).Set("login.token", kToken);
        std::string sealed = ReadFile(folder / "store.sealed");
        c.damage(sealed, folder);
        WriteFileAtomically(folder / "store.sealed", sealed, FileMode::OwnerOnly);

        LogCapture log;
        {
            SecretStore secrets(folder);
            EXPECT_FALSE(secrets.Has("login.token"));
            ASSERT_EQ(log.Errors().size(), 1u);
            // The error may tell neither the secret nor the name it was stored under.
            EXPECT_EQ(log.All().find(kToken), std::string::npos);
            EXPECT_EQ(log.All().find("login.token"), std::string::npos);
            EXPECT_EQ(ReadFile(folder / "store.sealed.damaged-1"), sealed);
            secrets.Set("login.token", "new");
        }
        // A value set after the failure must be readable by a new store, also where the key was
        // lost or replaced.
        EXPECT_EQ(SecretStore(folder).Get("login.token"), "new");
    }
}

TEST(SecretStore, TheTokenIsInNoFileInTheClearAndNotInTheLog) {
    ScratchFolder dir;
    Folders::Setup(dir / "app", "com.example.secrets", dir / "data");
    // Capture begins before either process-wide store is first used, so lines logged while they
    // open are searched too.
    LogCapture log;
    SecretStore::Instance().Set("login.token", kToken);
    PreferenceStore::Instance().SetString("ConfigManager", R"({"m_account":"ann","m_token":""})");
    PreferenceStore::Instance().Save();
    // Both stores are released so that the token is read back from disk, not from memory.
    PreferenceStore::ReleaseInstance();
    SecretStore::ReleaseInstance();
    EXPECT_EQ(SecretStore::Instance().Get("login.token"), kToken);
    SecretStore::ReleaseInstance();

    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "data")) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_EQ(ReadFile(entry.path()).find(kToken), std::string::npos) << entry.path();
    }
    // Without a minimum count, a scan that found no files would pass the loop above.
    EXPECT_GE(files, 3); // the preferences, the sealed secrets and their key
    EXPECT_EQ(log.All().find(kToken), std::string::npos);
}
