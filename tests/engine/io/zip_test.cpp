/*
 * Tests writing, reading and unpacking zip archives inside scratch folders. ZipWriter makes the
 * ordinary archives, while RawZip and bytes put together by hand give the damaged and hostile
 * ones. Extraction is judged by the tree it leaves, the reports to its callbacks and the errors it
 * throws. Through these tests runs one rule: a failed or stopped operation keeps the old file,
 * leaves no temporary one and, where a single entry is to blame, names it.
 */
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/io/extract_archive.h"
#include "engine/io/raw_zip.h"
#include "engine/io/staged_file.h"
#include "engine/io/zip_archive.h"
#include "engine/platform/scratch.h"

#include <gtest/gtest.h>

#include <numeric>
#include <tuple>

using namespace Engine;
using Engine::Testing::RawZip;
using Engine::Testing::RawZipEntry;
using Engine::Testing::ScratchFolder;
namespace fs = std::filesystem;

namespace {
// The same n gives the same text, so tests call it again and need not keep a copy. i / 13 shifts
// the pattern as it goes: at i = 13 the sum is 91 + 1 = 92, and 92 % 26 = 14 gives 'O'.
std::string Big(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + (i * 7 + i / 13) % 26);
    return s;
}

// Sorted, because a directory walk comes in no fixed order. Folders get a trailing slash, so a
// file in the place of a folder would show.
std::vector<std::string> Tree(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST(Zip, WrittenArchivesReadBackWithTheirEntries) {
    ScratchFolder dir;
    WriteFileAtomically(dir / "src.bin", Big(70000));
    // No compression, the strongest, and zlib's default. All three write the same path, so the
    // later rounds also replace an existing archive.
    for (int level : {0, 9, -1}) {
        ZipWriter w(dir / "a.zip", level);
        w.AddFile("bundles/ui.ab", dir / "src.bin");
        w.AddBytes("VersionList.txt", "1.0.0");
        w.AddFolder("empty");
        // The refused duplicate must leave the writer usable and add nothing, as the count of 3
        // below shows.
        EXPECT_THROW(w.AddBytes("VersionList.txt", "again"), ArgumentError);
        // Tied to level 0 because the path is still free in that first round alone; later the
        // previous round's archive is there.
        EXPECT_FALSE(fs::exists(dir / "a.zip") && level == 0); // nothing before Close
        ASSERT_TRUE(w.Close());

        ZipReader r(dir / "a.zip");
        ASSERT_EQ(r.Count(), 3);
        EXPECT_EQ(r.Entry(0).name, "bundles/ui.ab");
        EXPECT_EQ(r.Read(0), Big(70000));
        EXPECT_EQ(r.Read(r.Find("VersionList.txt")), "1.0.0");
        // AddFolder was given "empty", but the stored name ends with a slash and has to be looked
        // up that way.
        EXPECT_TRUE(r.Entry(r.Find("empty/")).isFolder);
        EXPECT_EQ(r.Find("nothing"), -1);
        if (level == 0) EXPECT_EQ(r.Entry(0).compressedSize, 70000);
        if (level == 9) EXPECT_LT(r.Entry(0).compressedSize, 70000);
    }
    // An empty archive is a valid one.
    ASSERT_TRUE(ZipWriter(dir / "empty.zip").Close());
    EXPECT_EQ(ZipReader(dir / "empty.zip").Count(), 0);
}

TEST(Zip, BadNamesAndLevelsAreRefusedWhenWriting) {
    ScratchFolder dir;
    EXPECT_THROW(ZipWriter(dir / "a.zip", 10), ArgumentError);
    ZipWriter w(dir / "a.zip");
    // Empty, absolute, with an empty, "." or ".." part, or with a backslash. One writer gets them
    // all, so each refusal is also tried after earlier ones.
    for (const char* name : {"", "/abs", "a/../b", "..", "a//b", "a\\b", "./a"})
        EXPECT_THROW(w.AddBytes(name, "x"), ArgumentError) << name;
}

TEST(Zip, AStoppedOrUnclosedWriterLeavesTheOldArchive) {
    ScratchFolder dir;
    WriteFileAtomically(dir / "a.zip", "old");
    {
        // Goes out of scope without Close, so its destructor must drop the work and not finish the
        // archive.
        ZipWriter w(dir / "a.zip");
        w.AddBytes("x", "y");
    }
    EXPECT_EQ(ReadFile(dir / "a.zip"), "old");
    std::stop_source stop;
    stop.request_stop();
    ZipWriter w(dir / "a.zip");
    w.AddBytes("x", Big(100000));
    // A stop is an outcome and not an error: Close returns false and does not throw.
    EXPECT_FALSE(w.Close(stop.get_token()));
    EXPECT_EQ(ReadFile(dir / "a.zip"), "old");
}

TEST(Zip, DamagedEntriesAndArchivesAreErrorsNamingThem) {
    ScratchFolder dir;
    WriteFileAtomically(dir / "crc.zip", RawZip({{.name = "ok.txt", .data = "fine"},
                                                 {.name = "bad.txt", .data = "damaged", .wrongCrc = true}}));
    ZipReader r(dir / "crc.zip");
    // One bad entry does not spoil the archive: it opens, and the CRC counts when its own entry is
    // read.
    EXPECT_EQ(r.Read(0), "fine");
    try {
        r.Read(1);
        FAIL() << "a wrong CRC was read";
    } catch (const IoError& e) {
        EXPECT_NE(e.Message().find("bad.txt"), std::string::npos) << e.Message();
    }

    ZipWriter w(dir / "good.zip");
    w.AddBytes("a", Big(5000));
    ASSERT_TRUE(w.Close());
    std::string bytes = ReadFile(dir / "good.zip");
    // The directory lies at the end of a zip, so half a file has lost it and cannot be opened.
    WriteFileAtomically(dir / "cut.zip", bytes.substr(0, bytes.size() / 2));
    EXPECT_THROW(ZipReader(dir / "cut.zip"), IoError);
    EXPECT_THROW(ZipReader(dir / "missing.zip"), IoError);
    WriteFileAtomically(dir / "text.zip", "just text");
    EXPECT_THROW(ZipReader(dir / "text.zip"), IoError);
}

TEST(Zip, EntriesAreCountedFromTheArchivesEnd) {
    ScratchFolder dir;
    ZipWriter w(dir / "three.zip");
    for (const char* name : {"a", "b/c", "d"}) w.AddBytes(name, name);
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(ZipReader::CountEntries(dir / "three.zip"), 3);

    // A comment that holds an end record's signature of its own.
    std::string commented = RawZip({{.name = "x", .data = "1"}, {.name = "y", .data = "2"}});
    // A search back from the end meets this false signature first. Read as a record, the bytes
    // after it would give a comment length of 0x6363 = 25,443 where 12 bytes are left, so the
    // search has to go on to the real one.
    const std::string comment = std::string("PK\x05\x06", 4) + std::string(30, 'c');
    // The comment length is the record's last field, and 34 fits its low byte; the high byte stays
    // 0.
    commented[commented.size() - 2] = static_cast<char>(comment.size());
    WriteFileAtomically(dir / "commented.zip", commented + comment);
    EXPECT_EQ(ZipReader::CountEntries(dir / "commented.zip"), 2);
    EXPECT_EQ(ZipReader(dir / "commented.zip").Count(), 2);

    // More than 65,534 entries: the large-archive record holds the count.
    auto le = [](std::uint64_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
        return out;
    };
    // The count stands at byte 32 of this 56-byte record: 4 bytes of signature, 28 of zeros, then
    // the 8-byte number.
    std::string large = le(0x06064b50, 4) + std::string(28, '\0') + le(70000, 8) + std::string(16, '\0');
    // The locator that leads to the record; its offset is 0 because the record opens the file.
    large += le(0x07064b50, 4) + le(0, 4) + le(0, 8) + le(1, 4);
    // 0xFFFF in the ordinary end record means that the count must be taken from the large one. The
    // file holds no entries, so 70,000 can come from nowhere else.
    large += le(0x06054b50, 4) + std::string(6, '\0') + le(0xFFFF, 2) + std::string(10, '\0');
    WriteFileAtomically(dir / "large.zip", large);
    EXPECT_EQ(ZipReader::CountEntries(dir / "large.zip"), 70000);

    WriteFileAtomically(dir / "text.zip", "just text, no archive at all");
    WriteFileAtomically(dir / "empty.zip", "");
    // No end record, no bytes and no file must look the same to the caller: an IoError.
    for (const char* name : {"text.zip", "empty.zip", "missing.zip"})
        EXPECT_THROW(ZipReader::CountEntries(dir / name), IoError) << name;
}

TEST(Extract, UnpacksTreesAndReportsEveryEntry) {
    ScratchFolder dir;
    ZipWriter w(dir / "a.zip", 6);
    w.AddBytes("a/b/c.txt", "c");
    w.AddFolder("a/empty");
    w.AddBytes("d.txt", Big(100000));
    w.AddBytes("a/e.txt", "e");
    ASSERT_TRUE(w.Close());
    WriteFileAtomically(dir / "old.txt", "x");
    fs::create_directories(dir / "out");
    WriteFileAtomically(dir / "out" / "d.txt", "old content");

    std::vector<float> progress;
    ExtractOptions options;
    options.onEntry = [&](const ExtractedEntry& e) { progress.push_back(float(e.done) / float(e.total)); };
    // A skipped entry still counts as done, so four entries give steps of a quarter although two
    // files and one folder are written.
    options.skip = [](const ZipEntry& e) { return e.name == "a/e.txt"; };
    ExtractResult result = ExtractArchive(dir / "a.zip", dir / "out", options);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.files, 2);
    // Counts the folder stored as an entry; "a" and "a/b", made on the way to a file, are not
    // included.
    EXPECT_EQ(result.folders, 1);
    EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.f}));
    EXPECT_EQ(Tree(dir / "out"), (std::vector<std::string>{"a/", "a/b/", "a/b/c.txt", "a/empty/", "d.txt"}));
    EXPECT_EQ(ReadFile(dir / "out" / "d.txt"), Big(100000));
}

TEST(Extract, EntriesThatLeaveTheFolderOrAreLinksWriteNothing) {
    struct Case {
        const char* why;
        RawZipEntry hostile;
    };
    // The last name is refused because a file with that suffix could later be taken for an
    // abandoned temporary and removed by RemoveStagedLeftovers.
    const Case cases[] = {
        {"parent steps", {.name = "../escape.txt", .data = "x"}},
        {"parent steps inside", {.name = "a/../../escape.txt", .data = "x"}},
        {"backslash parent steps", {.name = "a\\..\\..\\escape.txt", .data = "x"}},
        {"absolute", {.name = "/tmp/escape.txt", .data = "x"}},
        {"a link", {.name = "link", .data = "/etc/passwd", .unixMode = 0120777}},
        {"a temporary name", {.name = std::string("a") + std::string(StagedFile::Suffix), .data = "x"}},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        // The good entry comes first. Its absence afterwards shows that the names are checked
        // before anything is written, not one by one along the way.
        WriteFileAtomically(dir / "h.zip", RawZip({{.name = "first.txt", .data = "1"}, c.hostile}));
        try {
            // Two levels deep, so that "../escape.txt" would land in "out", where the check below
            // looks for it and inside the scratch folder.
            ExtractArchive(dir / "h.zip", dir / "out" / "in");
            ADD_FAILURE() << c.why << " was extracted";
        } catch (const IoError& e) {
            std::string shown = c.hostile.name; // names are shown with forward slashes
            std::replace(shown.begin(), shown.end(), '\\', '/');
            EXPECT_NE(e.Message().find(shown), std::string::npos) << e.Message();
        }
        EXPECT_FALSE(fs::exists(dir / "out" / "in" / "first.txt")) << c.why;
        EXPECT_FALSE(fs::exists(dir / "out" / "escape.txt")) << c.why;
    }
}

TEST(Extract, AWayThroughAnExistingLinkIsRefused) {
    ScratchFolder dir;
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "elsewhere");
    // The entry's name holds no parent step, but "sub" already leads out of the destination.
    // Looking at names is not enough; the path on disk has to be examined.
    fs::create_directory_symlink(dir / "elsewhere", dir / "out" / "sub");
    WriteFileAtomically(dir / "h.zip", RawZip({{.name = "sub/x.txt", .data = "x"}}));
    EXPECT_THROW(ExtractArchive(dir / "h.zip", dir / "out"), IoError);
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "x.txt"));
}

TEST(Extract, ADamagedEntryLeavesTheOldFileAndNoTemporary) {
    ScratchFolder dir;
    fs::create_directories(dir / "out");
    WriteFileAtomically(dir / "out" / "b.txt", "previous");
    WriteFileAtomically(dir / "d.zip", RawZip({{.name = "a.txt", .data = "new a"},
                                               {.name = "b.txt", .data = "new b", .wrongCrc = true}}));
    try {
        ExtractArchive(dir / "d.zip", dir / "out");
        FAIL() << "a damaged entry was extracted";
    } catch (const IoError& e) {
        EXPECT_NE(e.Message().find("b.txt"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(ReadFile(dir / "out" / "b.txt"), "previous");
    // Unlike a bad name, a wrong CRC shows up only when the data is unpacked, so a.txt is already
    // in place and stays.
    EXPECT_EQ(Engine::Testing::FileNames(dir / "out"), (std::vector<std::string>{"a.txt", "b.txt"}));

    // A cut archive is an error before anything is written.
    ZipWriter w(dir / "good.zip");
    w.AddBytes("c.txt", Big(10000));
    ASSERT_TRUE(w.Close());
    std::string bytes = ReadFile(dir / "good.zip");
    // The end record takes 22 bytes, so cutting 30 removes it and part of the directory, while the
    // data of c.txt is still whole.
    WriteFileAtomically(dir / "cut.zip", bytes.substr(0, bytes.size() - 30));
    EXPECT_THROW(ExtractArchive(dir / "cut.zip", dir / "out"), IoError);
    EXPECT_FALSE(fs::exists(dir / "out" / "c.txt"));
}

TEST(Extract, AFileThatCannotBeWrittenGoesWhereTheCallerSays) {
    ScratchFolder dir;
    fs::create_directories(dir / "out" / "busy"); // a folder where the file should go
    WriteFileAtomically(dir / "a.zip",
                        RawZip({{.name = "busy", .data = "content"}, {.name = "next", .data = "n"}}));

    // Without an onWriteFailure callback the failed write ends the extraction.
    EXPECT_THROW(ExtractArchive(dir / "a.zip", dir / "out"), IoError);

    std::vector<fs::path> failed;
    ExtractOptions options;
    // The path returned is where the content goes instead. Its folder "conflict" does not exist
    // yet, so the extraction has to make it.
    options.onWriteFailure = [&](const fs::path& target, const IoError&) -> std::optional<fs::path> {
        failed.push_back(target);
        return dir / "conflict" / "busy";
    };
    ExtractResult result = ExtractArchive(dir / "a.zip", dir / "out", options);
    EXPECT_TRUE(result.completed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], dir / "out" / "busy");
    EXPECT_EQ(ReadFile(dir / "conflict" / "busy"), "content");
    // The run goes on with the entries after the redirected one.
    EXPECT_EQ(ReadFile(dir / "out" / "next"), "n");
}

TEST(Extract, AStopEndsBetweenBlocksAndLeftoversAreSwept) {
    ScratchFolder dir;
    ZipWriter w(dir / "a.zip", 0);
    w.AddBytes("one", "1");
    w.AddBytes("two", Big(1 << 20));
    ASSERT_TRUE(w.Close());
    std::stop_source stop;
    ExtractOptions options;
    options.stop = stop.get_token();
    // The report for "one" asks for the stop, so "two" may not appear, not even as a temporary
    // file.
    options.onEntry = [&](const ExtractedEntry&) { stop.request_stop(); };
    ExtractResult result = ExtractArchive(dir / "a.zip", dir / "out", options);
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(Engine::Testing::FileNames(dir / "out"), std::vector<std::string>{"one"});

    // What a kill leaves behind.
    fs::create_directories(dir / "out" / "deep");
    WriteFileAtomically(dir / "out" / "deep" / ("x" + std::string(StagedFile::Suffix)), "stump");
    // The result is the number of files removed; the folder that held the leftover stays.
    EXPECT_EQ(RemoveStagedLeftovers(dir / "out"), 1);
    EXPECT_EQ(Tree(dir / "out"), (std::vector<std::string>{"deep/", "one"}));
}

TEST(Extract, ThreadsSideBySideWriteWhatOneThreadWrites) {
    ScratchFolder dir;
    ZipWriter w(dir / "many.zip", 1);
    w.AddFolder("empty");
    // Sizes grow from 1000 to 59,823 bytes over three shared folders, so threads finish at
    // different times and may need the same folder at once.
    for (int i = 0; i < 60; ++i)
        w.AddBytes("f" + std::to_string(i % 3) + "/" + std::to_string(i) + ".ab", Big(1000 + i * 997));
    ASSERT_TRUE(w.Close());
    ExtractResult one = ExtractArchive(dir / "many.zip", dir / "one");

    ExtractOptions options;
    options.threads = 4;
    // Filled from the callback without a lock, which works only because callbacks do not overlap.
    std::vector<std::int64_t> done;
    std::vector<fs::path> paths;
    options.onEntry = [&](const ExtractedEntry& e) {
        done.push_back(e.done);
        if (!e.entry.isFolder) paths.push_back(e.path);
    };
    ExtractResult four = ExtractArchive(dir / "many.zip", dir / "four", options);
    EXPECT_TRUE(four.completed);
    EXPECT_EQ(std::tie(four.files, four.folders, four.bytes), std::tie(one.files, one.folders, one.bytes));
    EXPECT_EQ(Tree(dir / "four"), Tree(dir / "one"));
    for (int i = 0; i < 60; ++i) {
        const std::string name = "f" + std::to_string(i % 3) + "/" + std::to_string(i) + ".ab";
        EXPECT_EQ(ReadFile(dir / "four" / name), Big(1000 + i * 997)) << name;
    }
    // The callbacks come one at a time, counting up to the whole archive.
    std::vector<std::int64_t> counting(61);
    // 61 is the one folder plus 60 files, so done must read 1, 2, 3 and so on up to 61, whichever
    // thread finished an entry.
    std::iota(counting.begin(), counting.end(), 1);
    EXPECT_EQ(done, counting);
    EXPECT_EQ(paths.size(), 60u);

    // A damaged entry among them is the error, and no temporary file stays.
    std::vector<RawZipEntry> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back({.name = std::to_string(i), .data = Big(5000), .wrongCrc = i == 23});
    WriteFileAtomically(dir / "damaged.zip", RawZip(entries));
    try {
        // options still asks for four threads. Its callback goes on filling done and paths, which
        // are not looked at again.
        ExtractArchive(dir / "damaged.zip", dir / "damaged", options);
        ADD_FAILURE() << "a damaged entry was extracted";
    } catch (const IoError& e) {
        // The quotes keep 23 from matching inside some other number in the message.
        EXPECT_NE(e.Message().find("\"23\""), std::string::npos) << e.Message();
    }
    // How many good files were finished before the error depends on timing, so the test checks
    // only that no temporary is left and that 23 is missing.
    for (const auto& name : Engine::Testing::FileNames(dir / "damaged"))
        EXPECT_FALSE(name.ends_with(StagedFile::Suffix)) << name;
    EXPECT_FALSE(fs::exists(dir / "damaged" / "23"));

    // A file where a later entry needs a folder: the stored order decides, as with one thread.
    WriteFileAtomically(dir / "clash.zip",
                        RawZip({{.name = "a", .data = "file"}, {.name = "a/b", .data = "b"}}));
    for (int threads : {1, 4}) {
        options.threads = threads;
        // A folder for each thread count, so that the first run's file cannot decide the second.
        const fs::path out = dir / "clash" / std::to_string(threads);
        try {
            ExtractArchive(dir / "clash.zip", out, options);
            ADD_FAILURE() << "a/b was extracted through a file";
        } catch (const IoError& e) {
            EXPECT_NE(e.Message().find("\"a/b\""), std::string::npos) << threads << ": " << e.Message();
        }
        // "a" is stored first and so must win. If a thread wrote "a/b" earlier, "a" would be a
        // folder and the error would name the wrong entry.
        EXPECT_EQ(ReadFile(out / "a"), "file");
    }
}
