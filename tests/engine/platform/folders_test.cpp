#include "engine/platform/folders.h"

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/platform/scratch.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Engine;
using Engine::Testing::FileNames;
using Engine::Testing::ScratchFolder;
namespace fs = std::filesystem;

namespace {

mode_t Rights(const fs::path& path) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value)
        : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(Folders, TheAppsFoldersAndTheirRights) {
    ScratchFolder dir;
    Folders::Setup(dir / "app", "com.example.f", dir / "data" / "deep");
    EXPECT_EQ(Folders::Data(), dir / "app");
    EXPECT_EQ(Folders::Streaming(), dir / "app" / "streaming");
    EXPECT_FALSE(fs::exists(dir / "data"));
    EXPECT_EQ(Folders::Persistent(), dir / "data" / "deep");
    EXPECT_EQ(Rights(dir / "data" / "deep"), 0700u);
    EXPECT_EQ(Folders::Temporary(), dir / "data" / "deep" / "temp");
    EXPECT_TRUE(fs::is_directory(Folders::Temporary()));

    // A --data folder that exists keeps its rights.
    fs::create_directory(dir / "mine");
    fs::permissions(dir / "mine", fs::perms(0755));
    Folders::Setup(dir / "app", "com.example.f", dir / "mine");
    EXPECT_EQ(Folders::Persistent(), dir / "mine");
    EXPECT_EQ(Rights(dir / "mine"), 0755u);

    EXPECT_THROW(Folders::Setup(dir / "app", "../escape"), ArgumentError);
}

TEST(Folders, TheDefaultPersistentFolderFollowsXdgAndHome) {
    ScratchFolder dir;
    {
        ScopedEnv xdg("XDG_DATA_HOME", (dir / "xdg").c_str());
        EXPECT_EQ(Folders::DefaultPersistent("com.example.f"), dir / "xdg" / "kalvet" / "com.example.f");
    }
    ScopedEnv home("HOME", dir.Path().c_str());
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/data"}) {
        ScopedEnv xdg("XDG_DATA_HOME", value); // unset, empty or relative: ignored
        EXPECT_EQ(Folders::DefaultPersistent("a"), dir / ".local/share/kalvet/a");
    }
    ScopedEnv cache("XDG_CACHE_HOME", nullptr);
    Folders::Setup(dir / "app", "a");
    EXPECT_EQ(Folders::Temporary(), dir / ".cache/kalvet/a");
}

TEST(WriteFileAtomically, ReplacesWholeWithTheAskedRightsAndLeavesNoStrayFile) {
    ScratchFolder dir;
    const mode_t old = ::umask(0);
    WriteFileAtomically(dir / "a", "first", FileMode::OwnerOnly);
    EXPECT_EQ(Rights(dir / "a"), 0600u);
    WriteFileAtomically(dir / "a", std::string("second\0bytes", 12), FileMode::Shared);
    ::umask(old);
    EXPECT_EQ(ReadFile(dir / "a"), std::string("second\0bytes", 12));
    EXPECT_EQ(Rights(dir / "a"), 0644u);
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"a"});

    EXPECT_THROW(WriteFileAtomically(dir / "none" / "b", "x"), IoError);
    // A name taken by a folder cannot be replaced: the error leaves the folder and no stray file.
    fs::create_directory(dir / "taken");
    EXPECT_THROW(WriteFileAtomically(dir / "taken", "x"), IoError);
    EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{"a", "taken"}));
    EXPECT_THROW(ReadFile(dir / "none"), IoError);
}

TEST(SetFileAside, NumbersWithoutOverwriting) {
    ScratchFolder dir;
    for (const char* content : {"one", "two", "three"}) {
        WriteFileAtomically(dir / "f", content);
        SetFileAside(dir / "f");
    }
    EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{"f.damaged-1", "f.damaged-2", "f.damaged-3"}));
    EXPECT_EQ(ReadFile(dir / "f.damaged-2"), "two");
    EXPECT_THROW(SetFileAside(dir / "f"), IoError);
}
