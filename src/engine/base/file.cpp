#include "engine/base/file.h"

#include "engine/base/error.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void ThrowIo(std::string_view what, const fs::path& path, int err) {
    throw IoError(fmt::format("{} {}: {}", what, path.string(), std::strerror(err)));
}

// Closes a descriptor on every way out of a scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept
        : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const noexcept { return fd_; }
    /// Closes now so that a failing close (which can report a lost write) is seen.
    int Close() noexcept { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A rename is only durable once the folder that holds the name is flushed too.
void SyncFolder(const fs::path& folder) {
    FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) ::fsync(fd.Get());
}

} // namespace

std::string ReadFile(const fs::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) ThrowIo("cannot open", path, errno);
    std::string out;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowIo("cannot read", path, errno);
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

void WriteFileAtomically(const fs::path& path, std::string_view bytes, FileMode mode) {
    static std::atomic<unsigned> counter{0};
    fs::path temp = path;
    temp += fmt::format(".new-{}-{}", ::getpid(), counter.fetch_add(1));
    const auto rights = static_cast<mode_t>(mode);

    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, rights));
    if (fd.Get() < 0) ThrowIo("cannot create", temp, errno);
    int err = 0;
    // The umask may only take rights away, but an owner-only file must be exactly that.
    if (::fchmod(fd.Get(), rights) != 0 || !WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0) err = errno;
    if (fd.Close() != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        ThrowIo("cannot write", path, err);
    }
    SyncFolder(path.parent_path());
}

fs::path SetFileAside(const fs::path& path) {
    for (int n = 1;; ++n) {
        fs::path aside = path;
        aside += fmt::format(".damaged-{}", n);
        // A hard link never replaces an existing name, so two processes cannot pick the same one.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            if (::unlink(path.c_str()) != 0) ThrowIo("cannot set aside", path, errno);
            return aside;
        }
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV) ThrowIo("cannot set aside", path, errno);
        // A file system without hard links: look before the rename.
        std::error_code ec;
        if (fs::exists(aside, ec)) continue;
        if (::rename(path.c_str(), aside.c_str()) != 0) ThrowIo("cannot set aside", path, errno);
        return aside;
    }
}

void CreateFolders(const fs::path& path, bool ownerOnly) {
    if (path.empty()) return;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) throw IoError(fmt::format("not a folder: {}", path.string()));
        return;
    }
    if (errno != ENOENT) ThrowIo("cannot reach", path, errno);
    fs::path parent = path.parent_path();
    if (parent != path) CreateFolders(parent, ownerOnly);
    if (::mkdir(path.c_str(), ownerOnly ? 0700 : 0755) != 0 && errno != EEXIST)
        ThrowIo("cannot create", path, errno);
    if (ownerOnly) ::chmod(path.c_str(), 0700);
}

} // namespace Engine
