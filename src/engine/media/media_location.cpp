/*
 * Turns the description of a medium into a reader of its bytes. The static makers only record what
 * they are given and touch no disk or network; Open does that work, so a missing file or a bad
 * range shows up there, as IoError. File ranges and memory are read by the two classes here,
 * addresses by one process-wide opener kept under a lock, and custom media by the caller's
 * function.
 */
#include "engine/media/media_location.h"

#include "engine/base/error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine {
namespace fs = std::filesystem;

namespace {

std::mutex g_openerLock;
UrlReaderOpener g_urlOpener;

// Reads a fixed window of a file through a descriptor of its own, so several readers of one file
// do not disturb each other. begin_ and size_ are set once, after the range is checked.
class FileRangeReader final : public MediaReader {
public:
    FileRangeReader(const fs::path& path, std::int64_t offset, std::int64_t length)
        : name_(path.string()) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw IoError(fmt::format("cannot open {}: {}", name_, std::strerror(errno)));
        struct stat st{};
        // A constructor that throws skips the destructor, so each failing branch from here on must
        // close the descriptor itself.
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd_);
            throw IoError(fmt::format("cannot open {}: not a file", name_));
        }
        // Comparing with st_size - offset avoids the sum offset + length, which could overflow. In
        // a file of 1000 bytes, 900+100 passes and 900+101 is refused; offset 1000 with length -1
        // gives an empty reader.
        if (offset < 0 || offset > st.st_size || (length >= 0 && length > st.st_size - offset)) {
            ::close(fd_);
            throw IoError(fmt::format("the range {}+{} lies outside {} ({} bytes)", offset, length, name_,
                                      static_cast<std::int64_t>(st.st_size)));
        }
        begin_ = offset;
        size_ = length >= 0 ? length : st.st_size - offset;
    }
    ~FileRangeReader() override { ::close(fd_); }

    std::int64_t Size() override { return size_; }

    std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override {
        if (offset < 0 || offset >= size_) return 0;
        // The request is cut to the window, so bytes behind it are not read: with size_ 100,
        // offset 90 and room for 32, want is 10.
        std::size_t want = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(out.size()), size_ - offset));
        std::size_t done = 0;
        while (done < want) {
            ssize_t n = ::pread(fd_, out.data() + done, want - done,
                                begin_ + offset + static_cast<std::int64_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw IoError(fmt::format("cannot read {}: {}", name_, std::strerror(errno)));
            if (n == 0) break; // the file shrank under us
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

private:
    std::string name_;
    int fd_ = -1;
    std::int64_t begin_ = 0;
    std::int64_t size_ = 0;
};

// Holds a share of the bytes, so they outlive the location and the caller's handle.
class MemoryReader final : public MediaReader {
public:
    explicit MemoryReader(std::shared_ptr<const Bytes> bytes)
        : bytes_(std::move(bytes)) {}
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_->size()); }
    std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override {
        // This check must come before the subtraction below, which is unsigned and would wrap for
        // an offset past the end.
        if (offset < 0 || offset >= Size()) return 0;
        std::size_t n = std::min(out.size(), bytes_->size() - static_cast<std::size_t>(offset));
        std::memcpy(out.data(), bytes_->data() + offset, n);
        return n;
    }

private:
    std::shared_ptr<const Bytes> bytes_;
};

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

} // namespace

void SetUrlReaderOpener(UrlReaderOpener opener) {
    std::lock_guard lock(g_openerLock);
    g_urlOpener = std::move(opener);
}

MediaLocation MediaLocation::File(fs::path path) {
    return Range(std::move(path), 0, -1);
}

MediaLocation MediaLocation::Range(fs::path path, std::int64_t offset, std::int64_t length) {
    MediaLocation l;
    l.kind_ = Kind::File;
    l.name_ = path.string();
    l.path_ = std::move(path);
    l.offset_ = offset;
    l.length_ = length;
    return l;
}

MediaLocation MediaLocation::Memory(std::shared_ptr<const Bytes> bytes, std::string name) {
    if (!bytes) throw ArgumentNullError("bytes");
    MediaLocation l;
    l.kind_ = Kind::Memory;
    l.name_ = std::move(name);
    l.bytes_ = std::move(bytes);
    return l;
}

MediaLocation MediaLocation::Url(std::string url) {
    if (StartsWith(url, "file://")) return File(url.substr(7));
    if (!StartsWith(url, "http://") && !StartsWith(url, "https://")) return File(url);
    MediaLocation l;
    l.kind_ = Kind::Url;
    l.name_ = std::move(url);
    return l;
}

MediaLocation MediaLocation::Custom(std::string name, Opener open) {
    if (!open) throw ArgumentNullError("open");
    MediaLocation l;
    l.kind_ = Kind::Custom;
    l.name_ = std::move(name);
    l.open_ = std::move(open);
    return l;
}

std::unique_ptr<MediaReader> MediaLocation::Open(std::stop_token stop) const {
    switch (kind_) {
    case Kind::None:
        throw IoError("no medium was given");
    case Kind::File:
        return std::make_unique<FileRangeReader>(path_, offset_, length_);
    case Kind::Memory:
        return std::make_unique<MemoryReader>(bytes_);
    case Kind::Url: {
        // The opener is copied under the lock and called after its release, so a slow connection
        // cannot hold up other threads that open or install.
        UrlReaderOpener opener;
        {
            std::lock_guard lock(g_openerLock);
            opener = g_urlOpener;
        }
        if (!opener) throw IoError(fmt::format("cannot open {}: no HTTP reader is installed", name_));
        auto reader = opener(name_, stop);
        if (!reader) throw IoError(fmt::format("cannot open {}", name_));
        return reader;
    }
    case Kind::Custom: {
        auto reader = open_(stop);
        if (!reader) throw IoError(fmt::format("cannot open {}", name_));
        return reader;
    }
    }
    return nullptr;
}

} // namespace Engine
