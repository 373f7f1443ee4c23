// StagedFile: a file written beside its place and renamed into it when it is whole.
//
// Whoever reads the place, during the write or after a kill, sees the old file or the new one,
// never a stump. The bytes go to "<name>.kalvet.tmp" in the same folder; Commit renames that
// over the place, and a StagedFile that ends without Commit removes it. A kill leaves the
// temporary file behind: RemoveStagedLeftovers sweeps a folder of them at the next start.
//
//     StagedFile out(folder / "a.bin");
//     out.Write(bytes);
//     out.Commit();                // folder / "a.bin" now holds bytes
//
// A StagedFile belongs to one thread at a time. Two writers of one place at once are a mistake.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace Engine {

class StagedFile {
public:
    /// The suffix of temporary files; archive entries ending in it are refused.
    static constexpr std::string_view Suffix = ".kalvet.tmp";

    /// Creates (or empties) the temporary file beside target; its folder must exist.
    /// Throws IoError naming the path.
    explicit StagedFile(std::filesystem::path target);
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    void Write(std::string_view bytes);
    std::int64_t Size() const noexcept { return size_; }
    /// Closes the file and renames it over the target. With sync, the data and the rename are
    /// flushed to the disk first (a kill of the process never needs this; a power cut does).
    /// An existing folder at the target's place is an IoError. Throws IoError.
    void Commit(bool sync = false);
    /// Asks the system to start writing the bytes so far to the disk, and returns at once.
    void StartWriteback() noexcept;
    /// Drops the temporary file now.
    void Discard() noexcept;

    const std::filesystem::path& Target() const noexcept { return target_; }
    const std::filesystem::path& TemporaryPath() const noexcept { return temp_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    std::int64_t size_ = 0;
};

/// Removes every temporary file of StagedFile below folder (a missing folder is fine).
/// Returns how many were removed.
int RemoveStagedLeftovers(const std::filesystem::path& folder);

} // namespace Engine
