// Whole-file reads and the writes that must survive a kill.
//
// A file that must survive a kill is written beside its place and renamed into it: a reader, or
// the next start after a crash, sees the old content or the new one, never a mix or a stump.
//
//     WriteFileAtomically(folder / "state.json", json.Dump(), FileMode::OwnerOnly);
//     std::string text = ReadFile(folder / "state.json");  // throws IoError when unreadable
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

/// Rights of a new file: anybody may read it, or only its owner (for secrets).
enum class FileMode { Shared = 0644, OwnerOnly = 0600 };

/// The whole file. Throws IoError (naming the path and the reason) when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

/// Writes bytes to a new file beside path, flushes it to the disk, renames it over path and
/// flushes the folder, so that path holds the old content or the new one whatever happens.
/// The folder must exist. Throws IoError; the old file is then untouched and no stray file stays.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         FileMode mode = FileMode::Shared);

/// Moves a damaged file out of the way as "<name>.damaged-<n>", with the smallest n that is not
/// taken, so an earlier one is never overwritten. Returns the new path; throws IoError.
std::filesystem::path SetFileAside(const std::filesystem::path& path);

/// Creates a folder (and its parents) when missing. A folder that this call creates gets rights
/// for its owner only when ownerOnly is set; an existing one is left as it is. Throws IoError.
void CreateFolders(const std::filesystem::path& path, bool ownerOnly = false);

} // namespace Engine
