// ZWZip as the hub's scripts use it: an archive in memory keeps each entry's name exactly as the
// archive gives it, while listing and unpacking to disk see the normalised names, and unpacking
// still refuses entries that would leave the target folder.
#include "engine/base/file.h"
#include "engine/io/raw_zip.h"
#include "engine/js/js_fixture.h"
#include "engine/platform/folders.h"
#include "engine/platform/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using Engine::Testing::RawZip;
using Engine::Testing::ScratchFolder;

class Zip : public JsTest {
protected:
    void SetUp() override {
        JsTest::SetUp();
        Engine::Folders::Setup(dir / "app", "hub.zip", dir / "data"); // the archive's scratch copy
    }
    // Runs the script with PATH and DIR bound to the archive and the target folder.
    std::string Run(const std::string& script) {
        return env->Eval<std::string>("(() => { const PATH = " + Quoted((dir / "a.zip").string()) +
                                      ", DIR = " + Quoted((dir / "out").string()) + ";\n" + script +
                                      "\n})()");
    }
    static std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
    ScratchFolder dir;
};

const char* kNamesAndTexts = R"(
    const text = (b) => String.fromCharCode(...b);
    const zip = new Native.ZWZip();
    const got = zip.UnZip(Native.ZWUtilFile.IOReadBytes(PATH));
    if (got === null) return "none";
    return Object.keys(got).sort().map((k) => k + "=" + text(got[k])).join("|");
)";

TEST_F(Zip, AnArchiveInMemoryKeepsTheNamesAsStored) {
    Engine::WriteFileAtomically(dir / "a.zip", RawZip({{.name = "a/", .data = ""},
                                                       {.name = "a/b.txt", .data = "bee"},
                                                       {.name = "\\c.txt", .data = "sea"}}));
    EXPECT_EQ(Run(kNamesAndTexts), "\\c.txt=sea|a/b.txt=bee");
    EXPECT_EQ(Run("return new Native.ZWZip().GetZipFileList(PATH).join('|');"), "a/b.txt|c.txt");

    // A name that the archive repeats fails the whole call.
    Engine::WriteFileAtomically(dir / "a.zip",
                                RawZip({{.name = "x.txt", .data = "1"}, {.name = "x.txt", .data = "2"}}));
    EXPECT_EQ(Run(kNamesAndTexts), "none");
}

TEST_F(Zip, UnpackingToDiskStillRefusesEntriesThatLeaveTheFolder) {
    for (const char* hostile : {"../x.txt", "..\\x.txt", "/../x.txt", "a/../../x.txt"}) {
        Engine::WriteFileAtomically(
            dir / "a.zip", RawZip({{.name = "z.txt", .data = "1"}, {.name = hostile, .data = "escaped"}}));
        EXPECT_EQ(Run("return String(new Native.ZWZip().UnZip(PATH, DIR));"), "false") << hostile;
        EXPECT_FALSE(fs::exists(dir / "x.txt")) << hostile;
        EXPECT_FALSE(fs::exists(dir / "out" / "z.txt")) << hostile << ": nothing of the archive is written";
        // In memory nothing is written anywhere: the hostile name is only a key.
        EXPECT_EQ(Run(kNamesAndTexts), std::string(hostile) + "=escaped|z.txt=1") << hostile;
        EXPECT_FALSE(fs::exists(dir / "x.txt")) << hostile;
    }
    Engine::WriteFileAtomically(dir / "a.zip",
                                RawZip({{.name = "a/", .data = ""}, {.name = "a/b.txt", .data = "bee"}}));
    EXPECT_EQ(Run("return String(new Native.ZWZip().UnZip(PATH, DIR));"), "true");
    EXPECT_EQ(Engine::ReadFile(dir / "out" / "a" / "b.txt"), "bee");
}

} // namespace
