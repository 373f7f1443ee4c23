/*
 * Keeps one descriptor, fd_, as the state of a staged write: open while bytes can go in, -1 once
 * Commit or Discard has ended it. A failure in Write or in Commit's flush leaves fd_ open, so the
 * destructor's Discard still removes the temporary file. Once Commit has taken fd_ to close it,
 * Discard does nothing, and Commit's own error paths unlink the file.
 */
#include "engine/io/staged_file.h"

#include "engine/base/error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

namespace Engine {
namespace fs = std::filesystem;

namespace {
[[noreturn]] void ThrowIo(std::string_view what, const fs::path& path, int err) {
    throw IoError(fmt::format("{} {}: {}", what, path.string(), std::strerror(err)));
}
} // namespace

StagedFile::StagedFile(fs::path target)
    : target_(std::move(target)) {
    temp_ = target_;
    // Appended to the full name ("a.bin" gives "a.bin.kalvet.tmp"), so both paths share a folder
    // and the rename need not cross file systems.
    temp_ += std::string(Suffix);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) ThrowIo("cannot create", temp_, errno);
}

StagedFile::~StagedFile() {
    Discard();
}

void StagedFile::Write(std::string_view bytes) {
    if (fd_ < 0) throw StateError("the staged file " + target_.string() + " is closed");
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowIo("cannot write", temp_, errno);
        }
        // write may take fewer bytes than offered: if it accepts 60 of 100, the next round offers
        // the other 40.
        bytes.remove_prefix(static_cast<std::size_t>(n));
        size_ += n;
    }
}

void StagedFile::Commit(bool sync) {
    if (fd_ < 0) throw StateError("the staged file " + target_.string() + " is closed");
    if (sync && ::fsync(fd_) != 0) ThrowIo("cannot flush", temp_, errno);
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        // Saved first, because unlink may overwrite errno.
        int err = errno;
        ::unlink(temp_.c_str());
        ThrowIo("cannot write", temp_, err);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        int err = errno;
        ::unlink(temp_.c_str());
        ThrowIo("cannot replace", target_, err);
    }
    // The rename changes the folder, so the folder is flushed as well. Failures here are ignored,
    // since the target is already replaced.
    if (sync) {
        fs::path folder = target_.parent_path();
        int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
}

void StagedFile::StartWriteback() noexcept {
    // A length of 0 means up to the end of the file.
    if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void StagedFile::Discard() noexcept {
    if (fd_ < 0) return;
    ::close(std::exchange(fd_, -1));
    ::unlink(temp_.c_str());
}

int RemoveStagedLeftovers(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    // Gathered first and removed afterwards, so the walk never runs over a folder that is being
    // changed.
    std::vector<fs::path> found;
    for (auto it =
             fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > StagedFile::Suffix.size() && name.ends_with(StagedFile::Suffix) &&
            !it->is_directory(ec))
            found.push_back(it->path());
    }
    int removed = 0;
    for (const auto& path : found)
        if (fs::remove(path, ec)) ++removed;
    return removed;
}

} // namespace Engine
