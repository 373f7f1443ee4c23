/*
 * Packs sample data with each codec, unpacks it and expects the same bytes, through whole strings,
 * through a stream fed in pieces and through files. The other half of the tests is about refusal:
 * cut, damaged or foreign input must throw instead of returning part of the data, and a failed or
 * stopped file operation must leave its destination as it was. A small tar container is checked in
 * the same way.
 */
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/io/compression.h"
#include "engine/platform/scratch.h"

#include <gtest/gtest.h>

using namespace Engine;
using Engine::Testing::ScratchFolder;

namespace {
// Text that compresses, followed by bytes that do not.
std::string Sample(std::size_t n) {
    // The generator starts from a fixed number and wraps in 32 bits, so each run gets the same
    // bytes. Its top byte is used because the low bits of such a generator repeat quickly. For n =
    // 1, n / 2 is 0 and the single byte is noise.
    std::string s;
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s += i < n / 2 ? static_cast<char>('a' + i % 7) : static_cast<char>(x >> 24);
    }
    return s;
}

constexpr Codec Codecs[] = {Codec::Zlib, Codec::Gzip, Codec::Bzip2};
} // namespace

TEST(Compression, EveryCodecGoesBothWaysWhateverTheSizeAndLevel) {
    // Level 0 must work for bzip2 as well, although its library counts levels from 1 to 9.
    for (Codec codec : Codecs)
        for (std::size_t size : {0u, 1u, 4096u, 300000u})
            for (int level : {DefaultLevel, 0, 9}) {
                std::string data = Sample(size);
                std::string packed = Compress(codec, data, level);
                EXPECT_EQ(Decompress(codec, packed), data) << CodecName(codec) << " " << size << " " << level;
            }
}

TEST(Compression, StreamsTakeTheirInputInAnyPieces) {
    std::string data = Sample(200000);
    for (Codec codec : Codecs) {
        std::string packed = Compress(codec, data);
        Compressor z(codec, Compressor::Direction::Decompress);
        std::string out;
        auto sink = [&](std::string_view piece) { out.append(piece); };
        // Pieces of 777 bytes cut the stream without regard to its structure, and the last one is
        // shorter because substr stops at the end.
        for (std::size_t at = 0; at < packed.size(); at += 777)
            z.Update(std::string_view(packed).substr(at, 777), sink);
        z.Finish(sink);
        EXPECT_EQ(out, data) << CodecName(codec);
    }
}

TEST(Compression, ZlibOfTheDefaultLevelBeginsWithItsHeader) {
    std::string packed = Compress(Codec::Zlib, "hello");
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78);
    // Two bytes of header, two for an empty deflate block and four of checksum.
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x9C);
    // An empty input still makes a whole stream: header and trailer.
    EXPECT_EQ(Compress(Codec::Zlib, "").size(), 8u);
}

TEST(Compression, CutDamagedAndForeignStreamsAreErrors) {
    std::string data = Sample(50000);
    for (Codec codec : Codecs) {
        std::string packed = Compress(codec, data);
        SCOPED_TRACE(CodecName(codec));
        // Three bytes less touches only the end of the stream, where the checksum lies. All the
        // data may have been decoded by then, yet the result must still be an error.
        EXPECT_THROW(Decompress(codec, packed.substr(0, packed.size() - 3)), IoError);
        EXPECT_THROW(Decompress(codec, packed.substr(0, packed.size() / 2)), IoError);
        // No bytes at all is not the same as packed empty data, which has a header and a trailer.
        EXPECT_THROW(Decompress(codec, ""), IoError);
        EXPECT_THROW(Decompress(codec, "this is no compressed stream at all"), IoError);
        std::string damaged = packed;
        // The text half packs to very little, so the middle of the stream lies in the noise.
        // Changed bytes there may well decode, and then only the checksum gives them away.
        damaged[damaged.size() / 2] ^= 0x55;
        damaged[damaged.size() / 2 + 1] ^= 0x55;
        EXPECT_THROW(Decompress(codec, damaged), IoError);
    }
    // Zlib data ends with its one stream, so extra bytes are refused.
    EXPECT_THROW(Decompress(Codec::Zlib, Compress(Codec::Zlib, "a") + "tail"), IoError);
}

TEST(Compression, ConcatenatedGzipMembersAndBzip2StreamsReadAsOne) {
    EXPECT_EQ(Decompress(Codec::Gzip, Compress(Codec::Gzip, "one ") + Compress(Codec::Gzip, "two")),
              "one two");
    EXPECT_EQ(Decompress(Codec::Bzip2, Compress(Codec::Bzip2, "one ") + Compress(Codec::Bzip2, "two")),
              "one two");
}

TEST(Compression, LevelsOutsideTheRangeAreRefused) {
    // Ten and -2 lie beyond the two ends of the range, and the constructor already refuses them.
    EXPECT_THROW(Compressor(Codec::Zlib, Compressor::Direction::Compress, 10), ArgumentError);
    EXPECT_THROW(Compressor(Codec::Gzip, Compressor::Direction::Compress, -2), ArgumentError);
}

TEST(Compression, FilesAreReadFirstAndReplacedOnlyWhenWhole) {
    ScratchFolder dir;
    std::string data = Sample(100000);
    WriteFileAtomically(dir / "a.txt", data);
    for (Codec codec : Codecs) {
        EXPECT_TRUE(CompressFile(codec, dir / "a.txt", dir / "a.z"));
        EXPECT_TRUE(DecompressFile(codec, dir / "a.z", dir / "b.txt"));
        EXPECT_EQ(ReadFile(dir / "b.txt"), data);
    }
    // A missing source leaves the destination as it was.
    WriteFileAtomically(dir / "keep", "old");
    EXPECT_THROW(CompressFile(Codec::Zlib, dir / "missing", dir / "keep"), IoError);
    EXPECT_EQ(ReadFile(dir / "keep"), "old");
    // So does a cut stream, and no temporary file stays behind.
    std::string packed = Compress(Codec::Gzip, data);
    WriteFileAtomically(dir / "cut.gz", packed.substr(0, packed.size() - 10));
    EXPECT_THROW(DecompressFile(Codec::Gzip, dir / "cut.gz", dir / "keep"), IoError);
    EXPECT_EQ(ReadFile(dir / "keep"), "old");
    std::stop_source stop;
    // Stopped before the call begins, so the outcome does not depend on timing. A stop is reported
    // as false, not thrown.
    stop.request_stop();
    EXPECT_FALSE(CompressFile(Codec::Zlib, dir / "a.txt", dir / "keep", DefaultLevel, stop.get_token()));
    EXPECT_EQ(ReadFile(dir / "keep"), "old");
    for (const auto& name : Engine::Testing::FileNames(dir.Path()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST(Compression, TarHoldsOneEntryBothWays) {
    std::string data = Sample(5000);
    std::string tar = TarPack(data, "payload.bin");
    // Tar works in blocks of 512 bytes, so the 5000 bytes of data are padded to 5120.
    EXPECT_EQ(tar.size() % 512, 0u);
    EXPECT_EQ(TarUnpack(tar), data);
    EXPECT_EQ(TarUnpack(TarPack("")), "");
    // Keeps the header block and 100 of the 5000 bytes it announces.
    EXPECT_THROW(TarUnpack(tar.substr(0, 512 + 100)), IoError);
    EXPECT_THROW(TarUnpack("not a tar stream"), IoError);
}
