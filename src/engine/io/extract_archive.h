// ExtractArchive: the one routine that unpacks a zip archive into a folder.
//
// Every caller unpacks through it, so every archive gets the same checks:
// - every entry name is checked before anything is written: an absolute name, a ".." step, a
//   name ending in StagedFile's temporary suffix and a symbolic link are refused, and so the
//   archive writes nothing at all;
// - an entry whose way into the folder passes through a symbolic link that is already there is
//   refused too (checked while extracting, as folders appear);
// - each file is written beside its place and renamed into it once its CRC-32 and size are
//   right, so a damaged or cut entry leaves the old file as it was;
// - errors are IoError naming the entry and the archive.
// Entries are handled in stored order (by several threads when asked). A kill leaves at most temporary files
// ending in StagedFile::Suffix; RemoveStagedLeftovers sweeps them.
//
//     ExtractOptions options;
//     options.stop = worker.get_stop_token();
//     options.onEntry = [&](const ExtractedEntry& e) { done.store(e.done); };
//     if (!ExtractArchive(zipPath, updateFolder, options).completed) return; // stopped
//
// Runs on any thread; the callbacks run on the calling thread unless threads is above 1.
#pragma once
#include "engine/io/zip_archive.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace Engine {

class IoError;

struct ExtractedEntry {
    const ZipEntry& entry;
    /// Where it was written (for a folder: the folder).
    const std::filesystem::path& path;
    std::int64_t done;  ///< entries handled so far, this one included
    std::int64_t total; ///< entries of the archive
};

struct ExtractOptions {
    /// Checked between blocks of data: a stop ends the extraction after removing the current
    /// entry's temporary file; files already renamed stay.
    std::stop_token stop;
    /// After each entry, file or folder (skipped ones included).
    std::function<void(const ExtractedEntry&)> onEntry;
    /// Entries for which it returns true are passed over: nothing of them is written (a file
    /// that the caller replaces by its own means, such as a version file).
    std::function<bool(const ZipEntry&)> skip;
    /// A file that cannot be written at its place (a folder in the way, no rights, a full disk):
    /// return another path to write the entry there instead (a failure there ends the
    /// extraction), or nothing to end the extraction with the error.
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path& target,
                                                       const IoError& error)>
        onWriteFailure;
    /// Create the folders that entries need. When false, a missing folder is a write failure.
    bool createFolders = true;
    /// Flush each file to the disk before its rename (only a power cut needs it).
    bool sync = false;
    /// Start writing each file out to the disk once it is whole, without waiting for it: for a
    /// caller that flushes all the files at the end, whose wait is then short.
    bool startWriteback = false;
    /// Files written side by side by this many threads, each reading the archive on its own
    /// (the calling thread is one of them). The callbacks then run on those threads, one at a
    /// time, and entries finish out of stored order. An archive that names one place twice is
    /// always extracted in stored order by the calling thread.
    int threads = 1;
};

struct ExtractResult {
    std::int64_t files = 0;
    std::int64_t folders = 0;
    std::int64_t bytes = 0;
    bool completed = false; ///< false when stopped
};

/// Unpacks the archive into folder (created when missing). Throws IoError: the archive cannot
/// be opened or is damaged, an entry is refused, or a file cannot be written.
ExtractResult ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                             const ExtractOptions& options = {});

/// The entry name as a relative path below a folder, or an IoError saying why it is refused.
/// Backslashes count as separators; "." and empty steps are dropped.
std::filesystem::path SafeEntryPath(const ZipEntry& entry, const std::filesystem::path& archive);

} // namespace Engine
