// Archives both ways: the byte and text codecs, folder and flat zips, prefix removal, progress,
// and the refusal of entries that climb out of their folder.
#include "core/archive/sharp_zip_helper.h"
#include "core/archive/zip_helper.h"
#include "core/archive/zlib_compress.h"
#include "engine/base/base64.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/io/raw_zip.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using ZWStringcp::Compress::ZlibCompress;

namespace {

Engine::Bytes B(std::string_view s) {
    return {s.begin(), s.end()};
}

// Gives each test an empty folder of its own under the temp directory, named after the process and
// the test so that parallel runs stay apart.
class Archives : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kalvet_archive_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Cleared before use as well, because a run that ended without TearDown can leave a folder
        // behind under a process id that comes round again.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Creates the parent folders on the way, so a test can name a nested path directly.
    void Put(const fs::path& rel, const std::string& text) {
        Engine::CreateFolders((dir / rel).parent_path());
        Engine::WriteFileAtomically(dir / rel, text);
    }
    // Maps each path below root, written with forward slashes, to the file's text or to "/" for a
    // folder. Folders are listed too, so comparing two trees also notices a lost empty one.
    std::map<std::string, std::string> Tree(const fs::path& root) {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root))
            out[fs::relative(e.path(), root).generic_string()] =
                e.is_regular_file() ? Engine::ReadFile(e.path()) : "/";
        return out;
    }
    fs::path dir;
};

} // namespace

TEST_F(Archives, ByteAndTextCodecsGoBothWays) {
    // Multi-byte characters show that the text forms keep every byte, and the long run of one
    // letter gives the compressors something to shrink.
    const std::string text = "热更新 " + std::string(5000, 'k');
    // The pointer types pick the right overload from each name: bytes with a flag, or plain
    // strings. The byte forms of gzip return an optional, so small lambdas unwrap it to fit the
    // table.
    struct Codec {
        const char* name;
        Engine::Bytes (*pack)(Engine::Bytes, bool);
        Engine::Bytes (*unpack)(Engine::Bytes, bool);
        std::string (*packText)(const std::string&);
        std::string (*unpackText)(const std::string&);
    } codecs[] = {
        {"zlib", SharpZipHelper::ZipCompress, SharpZipHelper::ZipDeCompress, SharpZipHelper::ZipCompress,
         SharpZipHelper::ZipDeCompress},
        {"gzip", [](Engine::Bytes d, bool c) { return *SharpZipHelper::GZipCompress(std::move(d), c); },
         [](Engine::Bytes d, bool c) { return *SharpZipHelper::GZipDeCompress(std::move(d), c); },
         SharpZipHelper::GZipCompress, SharpZipHelper::GZipDeCompress},
        {"bzip2", SharpZipHelper::BZipCompress, SharpZipHelper::BZipDeCompress, SharpZipHelper::BZipCompress,
         SharpZipHelper::BZipDeCompress},
        {"tar", SharpZipHelper::TarCompress, SharpZipHelper::TarDeCompress, SharpZipHelper::TarCompress,
         SharpZipHelper::TarDeCompress},
    };
    for (const auto& c : codecs) {
        Engine::Bytes packed = c.pack(B(text), false);
        EXPECT_EQ(c.unpack(packed, false), B(text)) << c.name;
        // The packed text is only fed back to its own counterpart; its format is not pinned down
        // here.
        EXPECT_EQ(c.unpackText(c.packText(text)), text) << c.name;
    }
    // The top two bits of a zlib stream's second byte give the level class. 0xDA has both set,
    // which zlib writes for levels 7 to 9.
    EXPECT_EQ(SharpZipHelper::ZipCompress(B("x"), false)[1], 0xDA) << "zlib at level 9";

    Engine::Bytes out = SharpZipHelper::ZipCompress(B("secret"), true);

    // Damage: gzip gives none, a cut zlib stream is an error.
    EXPECT_FALSE(SharpZipHelper::GZipDeCompress(B("not gzip at all"), true).has_value());
    Engine::Bytes cut(out.begin(), out.end() - 3);
    EXPECT_THROW(SharpZipHelper::ZipDeCompress(cut, false), Engine::Error);
}

TEST_F(Archives, ZlibFormsOfTextBytesAndFiles) {
    auto packed = ZlibCompress::CompressString("hello");
    ASSERT_TRUE(packed);
    // The text form is Base64 around a zlib stream, so it is decoded before the header is checked.
    // 0x78 0x9C is what zlib writes at its default level.
    auto raw = Engine::Base64Decode(*packed);
    EXPECT_EQ(raw[0], 0x78);
    EXPECT_EQ(raw[1], 0x9C);
    EXPECT_EQ(ZlibCompress::DecompressString(*packed), "hello");
    // The two kinds of bad input fail differently: valid Base64 that does not inflate gives an
    // empty result, while text that is not Base64 throws.
    EXPECT_FALSE(ZlibCompress::DecompressString("aGVsbG8=").has_value()) << "Base64, but no zlib stream";
    EXPECT_THROW(ZlibCompress::DecompressString("not base64!"), Engine::Error);

    // Streams: from the source's position to its end, into a memory stream left at its end.
    auto source = Engine::MakeRef<Engine::MemoryStream>(B("skip:hello stream"));
    // Position 5 lies just behind "skip:", so only "hello stream" is compressed.
    source->Position(5);
    auto zipped = ZlibCompress::CompressStream(source);
    ASSERT_TRUE(zipped);
    EXPECT_EQ(zipped->Position(), zipped->Length());
    EXPECT_EQ(source->Position(), source->Length());
    // Reading starts at the current position, and CompressStream left that at the end, so without
    // the rewind there would be nothing to unpack.
    zipped->Position(0);
    auto back = ZlibCompress::DecompressStream(zipped);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToArray(), B("hello stream"));
    auto empty = ZlibCompress::CompressStream(source); // at its end: header and trailer only
    ASSERT_TRUE(empty);
    // Having nothing left to read is valid input: the result unpacks to zero bytes instead of
    // failing.
    EXPECT_EQ(ZlibCompress::DecompressBytes(empty->ToArray()), Engine::Bytes());
    EXPECT_FALSE(ZlibCompress::DecompressStream(Engine::MakeRef<Engine::MemoryStream>(B("no zlib"))));
    source->Close();
    EXPECT_FALSE(ZlibCompress::CompressStream(source)) << "a closed stream";

    Put("a.txt", std::string(10000, 'a'));
    Put("keep.z", "old");
    EXPECT_TRUE(ZlibCompress::CompressFile((dir / "a.txt").string(), (dir / "a.z").string()));
    EXPECT_TRUE(ZlibCompress::DecompressFile((dir / "a.z").string(), (dir / "back.txt").string()));
    EXPECT_EQ(Engine::ReadFile(dir / "back.txt"), std::string(10000, 'a'));
    // A missing source leaves the destination as it was.
    EXPECT_FALSE(ZlibCompress::CompressFile((dir / "missing").string(), (dir / "keep.z").string()));
    EXPECT_EQ(Engine::ReadFile(dir / "keep.z"), "old");
}

TEST_F(Archives, FoldersAndListsZipAndUnzip) {
    Put("src/a/b.txt", "b");
    Put("src/c.txt", "c");
    // No file path implies this folder, so it survives the round trip only if the zip records the
    // folder itself.
    fs::create_directories(dir / "src/empty");
    SharpZipHelper::CompressDirectory((dir / "src").string(), (dir / "tree.zip").string());
    int files = 0, folders = 0;
    SharpZipHelper::DecompressDirectory((dir / "tree.zip").string(), (dir / "out").string(),
                                        [&](bool isFile) { ++(isFile ? files : folders); }, {});
    EXPECT_EQ(Tree(dir / "out"), Tree(dir / "src"));
    EXPECT_EQ(files, 2);
    // Only a lower bound: the tree has two folders, a and empty, and the test leaves open how many
    // of them are reported.
    EXPECT_GE(folders, 1);

    // Flat: names without folders; the level is checked before anything is written.
    EXPECT_THROW(SharpZipHelper::ZipCompress({(dir / "src/c.txt").string()}, (dir / "flat.zip").string(), 10),
                 Engine::ArgumentError);
    EXPECT_FALSE(fs::exists(dir / "flat.zip"));
    SharpZipHelper::ZipCompress({(dir / "src/a/b.txt").string(), (dir / "src/c.txt").string()},
                                (dir / "flat.zip").string(), 9);
    // Made beforehand, unlike out above, so the test does not depend on ZipDeCompress creating its
    // destination.
    fs::create_directories(dir / "flat");
    SharpZipHelper::ZipDeCompress((dir / "flat.zip").string(), (dir / "flat").string());
    EXPECT_EQ(Tree(dir / "flat"), (std::map<std::string, std::string>{{"b.txt", "b"}, {"c.txt", "c"}}));

    // The prefix goes only from the start of a name.
    Put("data/x/a/data/x/b.txt", "deep");
    Put("data/x/top.txt", "top");
    // With its trailing slash the prefix takes off the whole absolute path, so
    // data/x/a/data/x/b.txt comes out as a/data/x/b.txt. The inner data/x has to stay.
    const std::string prefix = (dir / "data/x/").string();
    ZipHelper::ZipFile((dir / "data/x").string(), (dir / "x.zip").string(), prefix, 6);
    std::vector<float> progress;
    ZipHelper::UnzipFile((dir / "x.zip").string(), (dir / "xout").string(),
                         [&](float f) { progress.push_back(f); });
    EXPECT_EQ(
        Tree(dir / "xout"),
        (std::map<std::string, std::string>{
            {"a", "/"}, {"a/data", "/"}, {"a/data/x", "/"}, {"a/data/x/b.txt", "deep"}, {"top.txt", "top"}}));
    // Two files; the three folders in the tree above add nothing to the count.
    EXPECT_EQ(ZipHelper::GetZipFileCount((dir / "x.zip").string()), 2);
    // One report per file, as the fraction done: 1/2, then 2/2. Both are exact in a float, so
    // comparing for equality works.
    EXPECT_EQ(progress, (std::vector<float>{0.5f, 1.f}));
    // A folder's own files come before those of its subfolders, hence top.txt first; sorting by
    // path would put a/ ahead of it.
    EXPECT_EQ(*ZipHelper::GetFiles((dir / "data/x").string()),
              (std::vector<std::string>{(dir / "data/x/top.txt").string(),
                                        (dir / "data/x/a/data/x/b.txt").string()}))
        << "folder by folder, level by level";
    // A missing folder gives no list at all, which callers can tell from an empty one.
    EXPECT_FALSE(ZipHelper::GetFiles((dir / "nothing").string()).has_value());
}

TEST_F(Archives, EveryExtractionRefusesAnEntryThatClimbsOut) {
    // The harmless entry comes first on purpose: an extractor that checked each name only as it
    // wrote would leave fine.txt behind and fail the last check.
    Put("evil.zip", Engine::Testing::RawZip({{"fine.txt", "ok"}, {"../escaped.txt", "evil"}}));
    const std::string zip = (dir / "evil.zip").string();
    fs::create_directories(dir / "t1");
    // All three extractors write to the same t1, so the checks at the end cover them together.
    EXPECT_THROW(SharpZipHelper::DecompressDirectory(zip, (dir / "t1").string(), {}, {}), Engine::Error);
    EXPECT_THROW(SharpZipHelper::ZipDeCompress(zip, (dir / "t1").string()), Engine::Error);
    EXPECT_THROW(ZipHelper::UnzipFile(zip, (dir / "t1").string(), {}), Engine::Error);
    // Seen from t1, "../escaped.txt" lands in dir itself, so this is where a leak would show.
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    EXPECT_TRUE(fs::is_empty(dir / "t1")) << "nothing of the archive is written";
}
