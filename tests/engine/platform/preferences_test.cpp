/*
 * Most tests write through one store, end it by closing or killing it, and open a second one on
 * the same path to see what reached the disk. Setters change what the store answers at once; Save
 * or closing the store carries the changes to the file. Child processes give a real end of
 * process, and scratch folders keep the tests apart. The later tests cover files that cannot be
 * used, the process-wide store and a folder that does not exist.
 */
#include "engine/platform/preferences.h"

#include "engine/base/error.h"
#include "engine/platform/folders.h"
#include "engine/platform/scratch.h"

#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Engine;
using Engine::Testing::FileNames;
using Engine::Testing::LogCapture;
using Engine::Testing::ScratchFolder;

namespace {

// Runs body in a child process and returns how it ended: the signal that ended it, or 0.
template <class F>
int InChild(F body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        body();
        // Leaves without running the exit handlers and static destructors inherited from the
        // parent. Objects local to body are already destroyed by now, so a store opened there has
        // closed.
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by SIGKILL gives that signal's number, a clean exit gives 0, and an exit with
    // another status gives -1.
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    WriteFileAtomically(path, bytes);
}

} // namespace

TEST(PreferenceStore, WhatWasSavedSurvivesAKillAndWhatWasNotIsLost) {
    ScratchFolder dir;
    const auto path = dir / "prefs.db";
    // SIGKILL cannot be caught, so the store's destructor never runs in this child. Only what came
    // before Save may be found later: quality reads 2, not 3.
    int signal = InChild([&] {
        PreferenceStore prefs(path);
        prefs.SetString("account", "ann");
        prefs.SetInt("quality", 2);
        prefs.SetFloat("volume", 0.25f);
        prefs.Save();
        prefs.SetInt("quality", 3); // not saved
        prefs.SetString("later", "lost");
        ::kill(::getpid(), SIGKILL);
    });
    // Without this a child that ended early for another reason could be mistaken for the intended
    // kill.
    ASSERT_EQ(signal, SIGKILL);

    PreferenceStore prefs(path);
    EXPECT_EQ(prefs.GetString("account"), "ann");
    EXPECT_EQ(prefs.GetInt("quality"), 2);
    EXPECT_EQ(prefs.GetFloat("volume"), 0.25f);
    EXPECT_FALSE(prefs.HasKey("later"));
}

TEST(PreferenceStore, ClosingSavesAndTheNextProcessReadsIt) {
    ScratchFolder dir;
    const auto path = dir / "prefs.db";
    ASSERT_EQ(InChild([&] {
                  PreferenceStore prefs(path);
                  prefs.SetString("m", "kept");
                  prefs.SetInt("gone", 1);
                  prefs.Save();
                  // The deletion comes after the only Save, so it reaches the file only if closing
                  // the store writes it.
                  prefs.DeleteKey("gone");
              }),
              0);
    PreferenceStore prefs(path);
    EXPECT_EQ(prefs.GetString("m"), "kept");
    EXPECT_FALSE(prefs.HasKey("gone"));
}

TEST(PreferenceStore, KindsAndTheirReadsAcrossAReopen) {
    ScratchFolder dir;
    const auto path = dir / "prefs.db";
    // Used as key and as value, this text would end the quoted string and drop the table if it
    // were pasted into a statement instead of being bound.
    const std::string injected = "x'); DROP TABLE prefs; --";
    // The length is given because the text holds a zero byte, where a plain C string would stop
    // after one character. The last two bytes are not valid UTF-8, so keys and values must pass
    // through as raw bytes.
    const std::string binary("a\0b\xff\xfe", 5);
    {
        PreferenceStore prefs(path);
        prefs.SetString("s", "text");
        prefs.SetInt("i", 7);
        prefs.SetFloat("f", 1.5f);
        prefs.SetInt("min", std::numeric_limits<int>::min());
        prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        prefs.SetFloat("inf", -std::numeric_limits<float>::infinity());
        prefs.SetString(injected, injected);
        prefs.SetString(binary, binary);
        prefs.SetString("", "empty key");
        prefs.SetString("changes", "first a string");
        prefs.SetInt("changes", 5); // a key holds one kind: the last set
        prefs.Save();
    }
    PreferenceStore prefs(path);
    struct Case {
        const char* key;
        std::string asString;
        int asInt;
        float asFloat;
    };
    // Fallbacks are "-", -1 and -1: a read of another kind gives them, never a conversion.
    const Case cases[] = {
        {"s", "text", -1, -1},   {"i", "-", 7, -1},        {"f", "-", -1, 1.5f},
        {"changes", "-", 5, -1}, {"missing", "-", -1, -1}, {"min", "-", std::numeric_limits<int>::min(), -1},
    };
    // Each key is read as all three kinds: "i" gives "-", 7 and -1, and "missing" gives the three
    // fallbacks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(prefs.GetString(c.key, "-"), c.asString);
        EXPECT_EQ(prefs.GetInt(c.key, -1), c.asInt);
        EXPECT_EQ(prefs.GetFloat(c.key, -1), c.asFloat);
    }
    // NaN is not equal to itself, so EXPECT_EQ could not check this value.
    EXPECT_TRUE(std::isnan(prefs.GetFloat("nan")));
    EXPECT_EQ(prefs.GetFloat("inf"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(prefs.GetString(injected), injected);
    EXPECT_EQ(prefs.GetString(binary), binary);
    EXPECT_EQ(prefs.GetString(""), "empty key");
    EXPECT_EQ(prefs.GetString("missing"), "");
}

TEST(PreferenceStore, DeleteAllThenSetKeepsOnlyTheLaterKeys) {
    ScratchFolder dir;
    const auto path = dir / "prefs.db";
    {
        PreferenceStore prefs(path);
        prefs.SetInt("a", 1);
        prefs.SetInt("b", 2);
        prefs.Save();
        // The clear and the later changes go to disk in one Save. The keys a and b are already in
        // the file and must go, c is set and deleted in between, and d must stay; clearing after
        // writing the new keys would lose d.
        prefs.DeleteAll();
        EXPECT_FALSE(prefs.HasKey("a"));
        prefs.SetInt("c", 3);
        prefs.DeleteKey("c");
        prefs.SetInt("d", 4);
        prefs.Save();
    }
    PreferenceStore prefs(path);
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_FALSE(prefs.HasKey("b"));
    EXPECT_FALSE(prefs.HasKey("c"));
    EXPECT_EQ(prefs.GetInt("d"), 4);
}

TEST(PreferenceStore, ADamagedOrForeignFileIsSetAsideWithOneErrorAndDefaults) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
    };
    const Case cases[] = {
        {"not a database", [](const auto& p) { WriteBytes(p, std::string(5000, 'x')); }},
        {"another program's database",
         [](const auto& p) {
             // This is a sound SQLite file with a table of its own, so the store must judge it by
             // its content and not only by whether it opens.
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE scores(x); INSERT INTO scores VALUES(1)", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
         }},
        {"a page overwritten",
         [](const auto& p) {
             {
                 PreferenceStore prefs(p);
                 // The values alone take 2000 * 40 = 80000 bytes, so the file reaches well past
                 // the three pages of 4096 bytes needed below. Closing the store at the end of the
                 // block writes them.
                 for (int i = 0; i < 2000; ++i)
                     prefs.SetString("key" + std::to_string(i), std::string(40, 'v'));
             }
             std::string bytes = ReadFile(p);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // Overwrites bytes 4104 to 12287. The first 4096 bytes, with the database header,
             // stay as they were, so a check of the header alone would not notice the damage.
             std::fill(bytes.begin() + 4096 + 8, bytes.begin() + 3 * 4096, '\x5a');
             WriteBytes(p, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        const auto path = dir / "prefs.db";
        c.damage(path);
        const std::string damaged = ReadFile(path);
        // The name with number 1 is taken beforehand, so the store must pick 2 and leave the
        // earlier file as it is.
        WriteBytes(dir / "prefs.db.damaged-1", "an earlier one");

        // Capture starts after the damage is done, so the count covers only the stores opened from
        // here on.
        LogCapture log;
        {
            PreferenceStore prefs(path);
            EXPECT_EQ(log.Errors().size(), 1u);
            // In the overwritten page case key1 was stored before the damage; the store starts
            // empty instead of keeping what might still be readable.
            EXPECT_FALSE(prefs.HasKey("key1"));
            EXPECT_EQ(prefs.GetInt("key1", 9), 9);
            prefs.SetInt("fresh", 1);
            prefs.Save();
        }
        EXPECT_EQ(ReadFile(dir / "prefs.db.damaged-1"), "an earlier one");
        EXPECT_EQ(ReadFile(dir / "prefs.db.damaged-2"), damaged);
        EXPECT_EQ(PreferenceStore(path).GetInt("fresh"), 1);
        // The count is still one after the reopen above, so the replacement file was accepted
        // without a new error.
        EXPECT_EQ(log.Errors().size(), 1u);
    }
}

TEST(PreferenceStore, TheProcessWideStoreLivesInThePersistentFolder) {
    ScratchFolder dir;
    // Setup comes before the first Instance call, because the store's path is taken from these
    // folders.
    Folders::Setup(dir / "app", "com.example.prefs", dir / "data");
    PreferenceStore::Instance().SetString("k", "v");
    // Releasing the store makes the next Instance call open the file again, so "v" is read from
    // disk and not from memory.
    PreferenceStore::ReleaseInstance();
    EXPECT_EQ(PreferenceStore::Instance().Path(), dir / "data" / "prefs.db");
    EXPECT_EQ(PreferenceStore::Instance().GetString("k"), "v");
    PreferenceStore::ReleaseInstance();
}

TEST(PreferenceStore, AFolderThatCannotHoldTheFileIsAnIoError) {
    ScratchFolder dir;
    // A missing parent folder is neither created nor treated like a damaged file: the constructor
    // throws instead of going on with defaults.
    EXPECT_THROW(PreferenceStore(dir / "missing" / "prefs.db"), IoError);
}
