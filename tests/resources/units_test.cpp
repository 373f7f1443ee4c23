// The small rules of the resource service: version texts, the scramble, language suffixes and
// the cache-file operations.
#include "resources/asset/resource_info.h"
#include "resources/asset/version_file.h"
#include "resources/files/file_path_operation.h"

#include "engine/base/file.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Util::Resource;
namespace fs = std::filesystem;

TEST(VersionFileTest, ParsesEveryElementAndRebuildsWithoutTheCodeState) {
    struct Case {
        const char* text;
        int main, mid, small, aa, svn, code;
    } cases[] = {
        {"1.4.12_3_20871", 1, 4, 12, 3, 20871, 0},
        {"1.4.12_3_20871_1", 1, 4, 12, 3, 20871, 1},
        {"1.4", 1, 4, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0, 0},
        {"a.b.c", 0, 0, 0, 0, 0, 0},
        {"1.4.12.9_3", 1, 4, 12, 3, 0, 0},
        {" 7 .2.3_4_5", 7, 2, 3, 4, 5, 0},
    };
    for (auto& c : cases) {
        VersionFile v(c.text);
        EXPECT_EQ(v.MainVersion, c.main) << c.text;
        EXPECT_EQ(v.MidVersion, c.mid) << c.text;
        EXPECT_EQ(v.SmallVersion, c.small) << c.text;
        EXPECT_EQ(v.AAVersion, c.aa) << c.text;
        EXPECT_EQ(v.SVNVersion, c.svn) << c.text;
        EXPECT_EQ(v.CodeStateInt, c.code) << c.text;
    }
    // Parsed with code state 1, yet the rebuilt text ends after the SVN number, so the code state
    // never reaches the text.
    VersionFile v("1.4.12_3_20871_1");
    v.Refresh();
    EXPECT_EQ(v._VersionStr(), "1.4.12_3_20871");
    // The process id keeps parallel runs out of each other's folder. Nothing here creates the
    // folder, so UpdateSmallVersion has to do it before writing the file.
    const fs::path dir = fs::temp_directory_path() / ("version_test_" + std::to_string(::getpid()));
    // "x" is kept as text but has no numeric value, so the version string shows it while
    // SmallVersion falls to 0.
    v.UpdateSmallVersion(dir.string(), "x");
    EXPECT_EQ(v._VersionStr(), "1.4.x_3_20871");
    EXPECT_EQ(v.SmallVersion, 0);
    EXPECT_EQ(Engine::ReadFile(dir / "VersionFile.txt"), "1.4.x_3_20871");
    VersionFile other("9.9.9_9_9");
    other.Save(dir.string(), false, false);
    EXPECT_EQ(Engine::ReadFile(dir / "VersionFile.txt"), "1.4.x_3_20871") << "no force: left as it is";
    fs::remove_all(dir);
}

TEST(ScrambleTest, ChangesAtMostBitCountLeadingBytesAndUndoesItself) {
    // BIT_COUNT is shared by the whole process, so the old value is put back at the end; otherwise
    // later tests would run with 256.
    const std::int32_t saved = FilePathOperation::BIT_COUNT;
    Engine::Bytes plain{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int bits : {5, 3, 256}) {
        FilePathOperation::BIT_COUNT = bits;
        Engine::Bytes b = plain;
        FilePathOperation::InverterBytes(b);
        // At most half the array changes: for ten bytes, 3 gives 3, while 5 and 256 both give 5.
        const std::size_t k = std::min<std::size_t>(bits, 5);
        // Each changed byte is XORed with its mirror from the far end: byte 0 becomes 1 ^ 10 = 11.
        // The far half stays as it was, so a second pass finds the same mirror and 11 ^ 10 gives 1
        // again.
        for (std::size_t i = 0; i < b.size(); ++i)
            EXPECT_EQ(b[i], i < k ? plain[i] ^ plain[9 - i] : plain[i]) << bits << " " << i;
        FilePathOperation::InverterBytes(b);
        EXPECT_EQ(b, plain);
    }
    // Half of one byte is zero bytes, so nothing changes; XOR with itself would have given 0.
    Engine::Bytes one{7};
    FilePathOperation::InverterBytes(one);
    EXPECT_EQ(one, Engine::Bytes{7});
    FilePathOperation::BIT_COUNT = saved;
    std::uint64_t offset = 0;
    EXPECT_TRUE(FilePathOperation::CheckIsVideo("intro.mp4", offset));
    EXPECT_EQ(offset, 18u);
    EXPECT_FALSE(FilePathOperation::GetDecryptBytes("/no/such/file"));
}

TEST(LanguageTest, SuffixesAndSourceNames) {
    EXPECT_EQ(ResourceInfo::GetLanguageSuffix(0), "");
    EXPECT_EQ(ResourceInfo::GetLanguageSuffix(14), "");
    EXPECT_EQ(ResourceInfo::GetLanguageSuffix(3), "_en");
    EXPECT_EQ(ResourceInfo::GetLanguageType("ui/title_ko.png"), LanguageType::Korea);
    EXPECT_EQ(ResourceInfo::GetLanguageType("title"), LanguageType::None);
    // A repeated suffix is stripped completely, not just once.
    EXPECT_EQ(ResourceInfo::GetLangSourceName("btn_en_en"), "btn");
    ResourceInfo r;
    r.Init(".lua", "lua");
    EXPECT_EQ(r.t, ResourceType::LuaScript);
    // The same object is initialised again, so values from the first Init must not linger. Here
    // the type comes out as Scene although the extension is .json.
    r.Init(".json", "scene_hall_norelease");
    EXPECT_EQ(r.t, ResourceType::Scene);
    EXPECT_EQ(r.m, ResourceLoadMode::NoRelease);
}

TEST(CacheFilesTest, CopyFoldHonoursOverwriteAtEveryDepthAndMovePathKeepsATargetWithoutSource) {
    const fs::path root = fs::temp_directory_path() / ("cachefiles_" + std::to_string(::getpid()));
    fs::remove_all(root);
    Engine::CreateFolders(root / "from" / "sub");
    Engine::CreateFolders(root / "to" / "sub");
    Engine::WriteFileAtomically(root / "from" / "sub" / "f.txt", "new");
    Engine::WriteFileAtomically(root / "to" / "sub" / "f.txt", "old");
    // Only the last argument differs between the two copies. The file lies one folder down, so the
    // flag has to be passed on through the recursion.
    FilePathOperation::CopyFold((root / "from").string(), (root / "to").string(), {}, false, false);
    EXPECT_EQ(Engine::ReadFile(root / "to" / "sub" / "f.txt"), "old");
    FilePathOperation::CopyFold((root / "from").string(), (root / "to").string(), {}, false, true);
    EXPECT_EQ(Engine::ReadFile(root / "to" / "sub" / "f.txt"), "new");
    // The source has to be checked before the target is touched; clearing the target first would
    // lose the folder although nothing could replace it.
    EXPECT_FALSE(FilePathOperation::MovePath((root / "missing").string(), (root / "to").string()));
    EXPECT_TRUE(fs::exists(root / "to" / "sub" / "f.txt"));
    EXPECT_EQ(FilePathOperation::getMD5((root / "missing.txt").string()), "");
    fs::remove_all(root);
}
