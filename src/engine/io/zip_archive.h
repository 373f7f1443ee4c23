// Zip archives: reading entries (CRC checked) and writing new archives.
//
// The reader opens an archive by its central directory, so counting and listing entries does
// not read their data; every entry read to its end has its CRC-32 and size checked, and a
// mismatch is an IoError naming the entry. The writer builds the archive beside its place and
// renames it there when Close succeeds, so a cut write never leaves a damaged archive behind.
// Readers and writers have no shared state: each belongs to one thread at a time, and any
// thread may have its own.
//
//     ZipReader zip("12.zip");
//     for (std::int64_t i = 0; i < zip.Count(); ++i)
//         if (!zip.Entry(i).isFolder) Use(zip.Entry(i).name, zip.Read(i));
//
//     ZipWriter out("update.zip", 9);
//     out.AddFile("bundles/ui.ab", folder / "ui.ab");
//     out.AddBytes("VersionList.txt", text);
//     out.Close();
//
// To unpack an archive into a folder, use ExtractArchive (extract_archive.h): it refuses
// entries that would leave the folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace Engine {

struct ZipEntry {
    /// The name as stored, with forward slashes (backslashes of other tools are turned into them).
    std::string name;
    /// The name exactly as the archive gives it, backslashes and all.
    std::string rawName;
    std::int64_t size = 0;           ///< bytes once extracted
    std::int64_t compressedSize = 0; ///< bytes in the archive
    std::uint32_t crc = 0;
    std::int64_t modified = 0; ///< seconds since 1970 (local time of the archive's writer)
    bool isFolder = false;     ///< the name ends in '/'
    bool isLink = false;       ///< a symbolic link, by the entry's Unix attributes
};

class ZipReader {
public:
    /// Opens the archive and reads its central directory. Throws IoError (naming the file) when
    /// it is missing or not a zip archive, or when its directory is damaged.
    explicit ZipReader(const std::filesystem::path& path);
    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;
    ~ZipReader();

    std::int64_t Count() const noexcept;
    /// The number of entries that the archive's central directory lists, read without opening
    /// the archive's entries (a quick count; ZipReader checks them all). Throws IoError when
    /// the file is missing or no zip archive.
    static std::int64_t CountEntries(const std::filesystem::path& path);
    /// Throws IndexError out of range.
    const ZipEntry& Entry(std::int64_t index) const;
    /// The index of the entry of that exact name, or -1.
    std::int64_t Find(std::string_view name) const noexcept;

    /// The whole entry; IoError when it is damaged (CRC, size) or cannot be read.
    std::string Read(std::int64_t index) const;
    /// Streams the entry to sink in pieces of at most blockSize bytes, checking it the same
    /// way once it is read. Returns false, with part of the entry sent, when stop is requested.
    bool Read(std::int64_t index, const std::function<void(std::string_view)>& sink,
              std::stop_token stop = {}, std::size_t blockSize = 64 * 1024) const;

    const std::filesystem::path& Path() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// Entries in a new archive. Compression level 0 stores the data; 1 to 9 deflate it
/// (DefaultLevel: 6).
class ZipWriter {
public:
    /// Starts a new archive at path (an old one stays until Close). Throws IoError; ArgumentError
    /// for a level outside 0 to 9.
    explicit ZipWriter(const std::filesystem::path& path, int level = -1);
    ZipWriter(ZipWriter&&) noexcept;
    ZipWriter& operator=(ZipWriter&&) noexcept;
    /// Without Close, nothing is written and an old archive at the path stays as it was.
    ~ZipWriter();

    /// Names use forward slashes; they must be relative, without "." or ".." steps (ArgumentError).
    /// A file is read when the archive is closed, streamed; its time is the file's own.
    void AddFile(std::string_view name, const std::filesystem::path& file);
    /// The bytes are copied. modified: seconds since 1970, or now when negative.
    void AddBytes(std::string_view name, std::string_view bytes, std::int64_t modified = -1);
    /// A folder entry ("name/").
    void AddFolder(std::string_view name);
    std::int64_t Count() const noexcept;

    /// Compresses and writes everything, then renames the archive into its place. Returns false
    /// (and writes nothing) when stop was requested. progress, when given, gets 0 to 1.
    /// Throws IoError naming the archive (or the file that could not be read).
    bool Close(std::stop_token stop = {}, const std::function<void(double)>& progress = {});

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// Checks an entry name for writing: relative, forward slashes, no "." or ".." steps, no empty
/// step except a final '/' for folders. Throws ArgumentError naming it.
void CheckZipEntryName(std::string_view name);

} // namespace Engine
