#include "engine/io/compression.h"

#include "engine/base/error.h"
#include "engine/io/staged_file.h"

#include <archive.h>
#include <archive_entry.h>
#include <bzlib.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>
#include <zlib.h>

namespace Engine {
namespace fs = std::filesystem;

const char* CodecName(Codec codec) noexcept {
    switch (codec) {
    case Codec::Zlib:
        return "zlib";
    case Codec::Gzip:
        return "gzip";
    case Codec::Bzip2:
        return "bzip2";
    }
    return "?";
}

namespace {
constexpr std::size_t OutBlock = 32 * 1024;

[[noreturn]] void ThrowDamaged(Codec codec, std::string_view why) {
    throw IoError(fmt::format("damaged {} stream: {}", CodecName(codec), why));
}
} // namespace

// One state for both libraries; only the members of the codec in use are initialised.
struct Compressor::State {
    Codec codec;
    Direction direction;
    int level;
    bool open = false;     // a library stream is initialised
    bool inStream = false; // decompressing: inside a stream (or member) that has not ended
    bool ended = false;    // decompressing: at least one whole stream has been read
    bool finished = false;
    z_stream z{};
    bz_stream bz{};
    char out[OutBlock];

    void Open() {
        if (codec == Codec::Bzip2) {
            bz = {};
            int rc = direction == Direction::Compress ? BZ2_bzCompressInit(&bz, level, 0, 0)
                                                      : BZ2_bzDecompressInit(&bz, 0, 0);
            if (rc != BZ_OK) throw IoError("cannot start a bzip2 stream");
        } else {
            z = {};
            int bits = codec == Codec::Gzip ? 15 + 16 : 15;
            int rc = direction == Direction::Compress
                         ? deflateInit2(&z, level, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY)
                         : inflateInit2(&z, bits);
            if (rc != Z_OK) throw IoError(fmt::format("cannot start a {} stream", CodecName(codec)));
        }
        open = true;
    }
    void Close() noexcept {
        if (!open) return;
        if (codec == Codec::Bzip2) {
            if (direction == Direction::Compress)
                BZ2_bzCompressEnd(&bz);
            else
                BZ2_bzDecompressEnd(&bz);
        } else {
            if (direction == Direction::Compress)
                deflateEnd(&z);
            else
                inflateEnd(&z);
        }
        open = false;
    }

    // Runs the library over input; flush ends the stream when compressing.
    void Run(std::string_view input, bool flush, const Sink& sink) {
        if (codec == Codec::Bzip2)
            RunBzip(input, flush, sink);
        else
            RunZlib(input, flush, sink);
    }

    void RunZlib(std::string_view input, bool flush, const Sink& sink) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        z.avail_in = static_cast<uInt>(input.size());
        for (;;) {
            if (direction == Direction::Decompress && ended && !inStream) {
                if (z.avail_in == 0) return;
                if (codec == Codec::Zlib) ThrowDamaged(codec, "data after the end of the stream");
                inflateReset(&z); // the next gzip member
            }
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            int rc;
            if (direction == Direction::Compress) {
                rc = deflate(&z, flush ? Z_FINISH : Z_NO_FLUSH);
                if (rc == Z_STREAM_ERROR) ThrowDamaged(codec, "internal error");
            } else {
                if (z.avail_in > 0) inStream = true;
                rc = inflate(&z, Z_NO_FLUSH);
                if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_STREAM_ERROR || rc == Z_MEM_ERROR)
                    ThrowDamaged(codec, z.msg ? z.msg : "bad data");
                if (rc == Z_STREAM_END) {
                    inStream = false;
                    ended = true;
                }
            }
            std::size_t made = sizeof out - z.avail_out;
            if (made) sink(std::string_view(out, made));
            if (direction == Direction::Compress) {
                if (flush ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) return;
            } else if (z.avail_in == 0 && z.avail_out != 0) {
                return;
            } else if (rc == Z_BUF_ERROR && made == 0) {
                return;
            }
        }
    }

    void RunBzip(std::string_view input, bool flush, const Sink& sink) {
        bz.next_in = const_cast<char*>(input.data());
        bz.avail_in = static_cast<unsigned>(input.size());
        for (;;) {
            if (direction == Direction::Decompress && ended && !inStream) {
                if (bz.avail_in == 0) return;
                // Another stream follows: bzip2 has no reset, so start afresh.
                char* next = bz.next_in;
                unsigned avail = bz.avail_in;
                Close();
                Open();
                bz.next_in = next;
                bz.avail_in = avail;
            }
            bz.next_out = out;
            bz.avail_out = sizeof out;
            int rc;
            if (direction == Direction::Compress) {
                rc = BZ2_bzCompress(&bz, flush ? BZ_FINISH : BZ_RUN);
                if (rc < 0) ThrowDamaged(codec, "internal error");
            } else {
                if (bz.avail_in > 0) inStream = true;
                rc = BZ2_bzDecompress(&bz);
                if (rc != BZ_OK && rc != BZ_STREAM_END) ThrowDamaged(codec, "bad data");
                if (rc == BZ_STREAM_END) {
                    inStream = false;
                    ended = true;
                }
            }
            std::size_t made = sizeof out - bz.avail_out;
            if (made) sink(std::string_view(out, made));
            if (direction == Direction::Compress) {
                if (flush ? rc == BZ_STREAM_END : (bz.avail_in == 0 && bz.avail_out != 0)) return;
            } else if (bz.avail_in == 0 && bz.avail_out != 0) {
                return;
            }
        }
    }
};

Compressor::Compressor(Codec codec, Direction direction, int level)
    : state_(std::make_unique<State>()) {
    if (level != DefaultLevel && (level < 0 || level > 9))
        throw ArgumentError(fmt::format("compression level {} is not between 0 and 9", level));
    if (codec == Codec::Bzip2)
        level = level == DefaultLevel ? 9 : std::max(level, 1);
    else if (level == DefaultLevel)
        level = Z_DEFAULT_COMPRESSION;
    state_->codec = codec;
    state_->direction = direction;
    state_->level = level;
    state_->Open();
}

Compressor::Compressor(Compressor&&) noexcept = default;
Compressor& Compressor::operator=(Compressor&&) noexcept = default;

Compressor::~Compressor() {
    if (state_) state_->Close();
}

void Compressor::Update(std::string_view input, const Sink& sink) {
    if (!state_ || state_->finished) throw StateError("the compressor has finished");
    if (input.empty()) return;
    state_->Run(input, false, sink);
}

void Compressor::Finish(const Sink& sink) {
    if (!state_ || state_->finished) throw StateError("the compressor has finished");
    state_->finished = true;
    if (state_->direction == Direction::Compress) {
        state_->Run({}, true, sink);
    } else if (state_->inStream || !state_->ended) {
        ThrowDamaged(state_->codec, "it ends before the end of the stream");
    }
    state_->Close();
}

std::string Compress(Codec codec, std::string_view data, int level) {
    std::string out;
    Compressor c(codec, Compressor::Direction::Compress, level);
    auto sink = [&](std::string_view piece) { out.append(piece); };
    c.Update(data, sink);
    c.Finish(sink);
    return out;
}

std::string Decompress(Codec codec, std::string_view data) {
    std::string out;
    Compressor c(codec, Compressor::Direction::Decompress);
    auto sink = [&](std::string_view piece) { out.append(piece); };
    c.Update(data, sink);
    c.Finish(sink);
    return out;
}

namespace {
bool TransformFile(Codec codec, Compressor::Direction direction, int level, const fs::path& source,
                   const fs::path& destination, std::stop_token stop) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw IoError(fmt::format("cannot open {}: {}", source.string(), std::strerror(errno)));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};

    Compressor c(codec, direction, level);
    StagedFile out(destination);
    auto sink = [&](std::string_view piece) { out.Write(piece); };
    char buffer[64 * 1024];
    for (;;) {
        if (stop.stop_requested()) return false;
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError(fmt::format("cannot read {}: {}", source.string(), std::strerror(errno)));
        }
        if (n == 0) break;
        try {
            c.Update(std::string_view(buffer, static_cast<std::size_t>(n)), sink);
        } catch (const IoError& e) {
            throw IoError(source.string() + ": " + e.Message());
        }
    }
    try {
        c.Finish(sink);
    } catch (const IoError& e) {
        throw IoError(source.string() + ": " + e.Message());
    }
    out.Commit();
    return true;
}
} // namespace

bool CompressFile(Codec codec, const fs::path& source, const fs::path& destination, int level,
                  std::stop_token stop) {
    return TransformFile(codec, Compressor::Direction::Compress, level, source, destination, stop);
}

bool DecompressFile(Codec codec, const fs::path& source, const fs::path& destination, std::stop_token stop) {
    return TransformFile(codec, Compressor::Direction::Decompress, DefaultLevel, source, destination, stop);
}

// Tar through the archive library: it knows the header variants that other tools write.
namespace {
struct ArchiveWrite {
    archive* a = archive_write_new();
    ~ArchiveWrite() { archive_write_free(a); }
};
struct ArchiveRead {
    archive* a = archive_read_new();
    ~ArchiveRead() { archive_read_free(a); }
};
struct EntryHolder {
    archive_entry* e = archive_entry_new();
    ~EntryHolder() { archive_entry_free(e); }
};

la_ssize_t AppendToString(archive*, void* client, const void* buffer, size_t length) {
    static_cast<std::string*>(client)->append(static_cast<const char*>(buffer), length);
    return static_cast<la_ssize_t>(length);
}

[[noreturn]] void ThrowTar(archive* a, std::string_view what) {
    const char* text = archive_error_string(a);
    throw IoError(fmt::format("{}: {}", what, text ? text : "unknown error"));
}
} // namespace

std::string TarPack(std::string_view data, std::string_view entryName) {
    if (entryName.empty()) throw ArgumentError("a tar entry needs a name");
    std::string out;
    ArchiveWrite w;
    archive_write_set_format_ustar(w.a);
    archive_write_set_bytes_per_block(w.a, 512);
    if (archive_write_open(w.a, &out, nullptr, AppendToString, nullptr) != ARCHIVE_OK)
        ThrowTar(w.a, "cannot write a tar stream");
    EntryHolder entry;
    std::string name(entryName);
    archive_entry_set_pathname(entry.e, name.c_str());
    archive_entry_set_filetype(entry.e, AE_IFREG);
    archive_entry_set_perm(entry.e, 0644);
    archive_entry_set_size(entry.e, static_cast<la_int64_t>(data.size()));
    if (archive_write_header(w.a, entry.e) != ARCHIVE_OK) ThrowTar(w.a, "cannot write a tar entry");
    if (!data.empty() &&
        archive_write_data(w.a, data.data(), data.size()) != static_cast<la_ssize_t>(data.size()))
        ThrowTar(w.a, "cannot write a tar entry");
    if (archive_write_close(w.a) != ARCHIVE_OK) ThrowTar(w.a, "cannot finish a tar stream");
    return out;
}

std::string TarUnpack(std::string_view tar) {
    ArchiveRead r;
    archive_read_support_format_tar(r.a);
    if (archive_read_open_memory(r.a, tar.data(), tar.size()) != ARCHIVE_OK)
        ThrowTar(r.a, "damaged tar stream");
    archive_entry* entry = nullptr;
    for (;;) {
        int rc = archive_read_next_header(r.a, &entry);
        if (rc == ARCHIVE_EOF) throw IoError("the tar stream holds no file");
        if (rc != ARCHIVE_OK) ThrowTar(r.a, "damaged tar stream");
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        std::string out;
        char buffer[16384];
        for (;;) {
            la_ssize_t n = archive_read_data(r.a, buffer, sizeof buffer);
            if (n < 0) ThrowTar(r.a, "damaged tar stream");
            if (n == 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        if (archive_entry_size_is_set(entry) &&
            static_cast<la_int64_t>(out.size()) != archive_entry_size(entry))
            throw IoError("damaged tar stream: the entry is cut");
        return out;
    }
}

} // namespace Engine
