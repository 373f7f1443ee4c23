/*
 * Reads and writes zip archives through libzip, with each reader or writer owning one zip_t inside
 * its State. The reader lists all entries when it opens, and later looks them up and streams their
 * content by the same index. The writer only registers sources while entries are added; the
 * content is read and compressed in Close, so files and buffers must last until then. A State
 * destroyed with its archive still open discards it, which for a writer means that nothing is
 * written. CountEntries stands apart and parses the end of the file itself, without libzip.
 */
#include "engine/io/zip_archive.h"

#include "engine/base/error.h"
#include "engine/base/file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <fmt/format.h>
#include <fstream>
#include <sys/stat.h>
#include <zip.h>

namespace Engine {
namespace fs = std::filesystem;

namespace {
// zip_open reports failure as a bare code, as there is no archive to ask for a message. The text
// is copied before zip_error_fini, which may free it.
std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}
} // namespace

// Accepts relative names with forward slashes whose steps are all real names, so that a name
// joined to a folder stays below it. Each refuse throws, and later lines rely on that: front and
// back need a name that is not empty.
void CheckZipEntryName(std::string_view name) {
    auto refuse = [&](const char* why) {
        throw ArgumentError(fmt::format("\"{}\" cannot name a zip entry: {}", name, why));
    };
    if (name.empty()) refuse("it is empty");
    if (name.front() == '/') refuse("it is absolute");
    if (name.find('\\') != std::string_view::npos) refuse("it holds a backslash");
    // The name goes to libzip as a C string, which would end at a zero byte.
    if (name.find('\0') != std::string_view::npos) refuse("it holds a zero byte");
    std::string_view rest = name;
    // One closing slash marks a folder and is allowed: "a/b/" is checked as "a" and "b". "a//"
    // still fails, because an empty step remains after "a".
    if (rest.back() == '/') rest.remove_suffix(1);
    while (true) {
        std::size_t slash = rest.find('/');
        std::string_view step = rest.substr(0, slash);
        if (step.empty()) refuse("it has an empty step");
        if (step == "." || step == "..") refuse("it has a \".\" or \"..\" step");
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
}

// ----- reading

struct ZipReader::State {
    fs::path path;
    zip_t* zip = nullptr;
    std::vector<ZipEntry> entries;
    ~State() {
        // Lets go of the archive without writing. It also runs when the constructor throws
        // halfway, since state_ is already built by then.
        if (zip) zip_discard(zip);
    }
};

ZipReader::ZipReader(const fs::path& path)
    : state_(std::make_unique<State>()) {
    state_->path = path;
    int code = 0;
    state_->zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!state_->zip)
        throw IoError(fmt::format("cannot open the zip archive {}: {}", path.string(), ZipErrorText(code)));
    zip_int64_t count = zip_get_num_entries(state_->zip, 0);
    state_->entries.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry that cannot be listed fails the whole archive. Skipping it would shift the
        // later ones, and a position in entries must equal libzip's index.
        if (zip_stat_index(state_->zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME))
            throw IoError(fmt::format("damaged zip archive {}: entry {} cannot be read", path.string(), i));
        ZipEntry e;
        e.rawName = st.name;
        e.name = e.rawName;
        // Some tools store "dir\a.txt"; it is listed as "dir/a.txt", while rawName keeps the
        // stored form. This must come before the isFolder test, so that a closing backslash counts
        // too.
        std::replace(e.name.begin(), e.name.end(), '\\', '/');
        // A size that libzip does not give is kept as 0, and Read then fails such an entry at its
        // first byte.
        e.size = (st.valid & ZIP_STAT_SIZE) ? static_cast<std::int64_t>(st.size) : 0;
        e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? static_cast<std::int64_t>(st.comp_size) : 0;
        e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
        e.modified = (st.valid & ZIP_STAT_MTIME) ? static_cast<std::int64_t>(st.mtime) : 0;
        e.isFolder = !e.name.empty() && e.name.back() == '/';
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(state_->zip, static_cast<zip_uint64_t>(i), 0, &system,
                                             &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX)
            e.isLink = S_ISLNK(attributes >> 16);
        state_->entries.push_back(std::move(e));
    }
}

namespace {
std::uint64_t LittleEndian(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    // Starts from the last byte, which is the highest: 34 12 gives 0x12, then 0x1234. At most 8
    // bytes fit.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
} // namespace

// Only the end of the archive is read: its end record (a signature, the entry count at byte 10
// and the comment's length at byte 20, which must reach the end of the file exactly) and, for a
// count of 0xFFFF, the large-archive record that its locator points to (the count at byte 32).
std::int64_t ZipReader::CountEntries(const fs::path& path) {
    constexpr std::size_t EndRecord = 22, Locator = 20, LargeRecord = 56;
    const auto notZip = [&] {
        return IoError(fmt::format("cannot open the zip archive {}: Not a zip archive", path.string()));
    };
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw IoError(fmt::format("cannot open the zip archive {}: {}", path.string(), std::strerror(errno)));
    const auto size = static_cast<std::uint64_t>(in.tellg());
    // The comment's length has 16 bits, so the end record starts at most 22 + 65535 = 65557 bytes
    // before the end of the file.
    const std::uint64_t tailSize = std::min<std::uint64_t>(size, EndRecord + 0xFFFF);
    std::vector<unsigned char> tail(tailSize);
    auto readAt = [&](unsigned char* into, std::size_t n, std::uint64_t at) {
        in.seekg(static_cast<std::streamoff>(at));
        // False when fewer than n bytes could be read, so a record that runs past the end counts
        // as damage.
        return static_cast<bool>(in.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(n)));
    };
    if (tailSize < EndRecord || !readAt(tail.data(), tail.size(), size - tailSize)) throw notZip();
    // Searches backwards from the last place where a whole record fits; without a comment the
    // first try matches. Starting one higher lets at-- reach 0 without wrapping below it.
    for (std::size_t at = tailSize - EndRecord + 1; at-- > 0;) {
        const unsigned char* r = tail.data() + at;
        if (LittleEndian(r, 4) != 0x06054b50 || at + EndRecord + LittleEndian(r + 20, 2) != tailSize)
            continue;
        const std::uint64_t count = LittleEndian(r + 10, 2);
        // 0xFFFF may stand for "see the large-archive record" or be the true count. Without a
        // locator's signature just before the end record it is taken as 65535 entries.
        if (count != 0xFFFF) return static_cast<std::int64_t>(count);
        if (at < Locator) throw notZip();
        const unsigned char* locator = r - Locator;
        if (LittleEndian(locator, 4) != 0x07064b50) return static_cast<std::int64_t>(count);
        unsigned char large[LargeRecord];
        if (!readAt(large, sizeof large, LittleEndian(locator + 8, 8)) ||
            LittleEndian(large, 4) != 0x06064b50)
            throw notZip();
        // The field is unsigned and has 64 bits, so it is capped to fit the signed result.
        return static_cast<std::int64_t>(std::min<std::uint64_t>(LittleEndian(large + 32, 8), INT64_MAX));
    }
    throw notZip();
}

// Defaulted here, where State is a complete type, as destroying state_ needs it. A reader that was
// moved from has no State and can only be assigned to or destroyed.
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

std::int64_t ZipReader::Count() const noexcept {
    return static_cast<std::int64_t>(state_->entries.size());
}

const ZipEntry& ZipReader::Entry(std::int64_t index) const {
    // Also guards both forms of Read, which fetch their entry through here before they touch the
    // archive.
    if (index < 0 || index >= Count())
        throw IndexError(fmt::format("entry {} of {} entries in {}", index, Count(), state_->path.string()));
    return state_->entries[static_cast<std::size_t>(index)];
}

// Compares exactly, including case, against the names with forward slashes. The first match wins,
// and each call walks the whole list.
std::int64_t ZipReader::Find(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < state_->entries.size(); ++i)
        if (state_->entries[i].name == name) return static_cast<std::int64_t>(i);
    return -1;
}

const fs::path& ZipReader::Path() const noexcept {
    return state_->path;
}

std::string ZipReader::Read(std::int64_t index) const {
    std::string out;
    // The recorded size is only the archive's claim, so at most 64 MiB is reserved ahead; a longer
    // entry grows the string as its bytes arrive.
    out.reserve(static_cast<std::size_t>(std::min<std::int64_t>(Entry(index).size, 64 << 20)));
    Read(index, [&](std::string_view piece) { out.append(piece); });
    return out;
}

// Hands the content to sink block by block. A piece is valid only during its call, because the
// buffer is reused. When this returns false or throws, sink may already have received part of the
// entry, and the caller must drop it.
bool ZipReader::Read(std::int64_t index, const std::function<void(std::string_view)>& sink,
                     std::stop_token stop, std::size_t blockSize) const {
    const ZipEntry& entry = Entry(index);
    auto fail = [&](const std::string& why) -> IoError {
        return IoError(fmt::format("cannot read \"{}\" from {}: {}", entry.name, state_->path.string(), why));
    };
    zip_file_t* file = zip_fopen_index(state_->zip, static_cast<zip_uint64_t>(index), 0);
    if (!file) throw fail(zip_strerror(state_->zip));
    // Closes the entry on every way out, also when sink throws.
    struct Closer {
        zip_file_t* f;
        ~Closer() { zip_fclose(f); }
    } closer{file};
    // A block size of 0 is raised to 1, since a read of no bytes would look like the end of the
    // entry.
    std::vector<char> buffer(std::max<std::size_t>(blockSize, 1));
    std::int64_t total = 0;
    for (;;) {
        if (stop.stop_requested()) return false;
        zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) throw fail(zip_file_strerror(file));
        if (n == 0) break;
        total += n;
        // Checked before sink is called, so sink never gets more than entry.size bytes, however
        // far the data expands.
        if (total > entry.size) throw fail("it is longer than its recorded size");
        sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    if (total != entry.size) throw fail("it is shorter than its recorded size");
    return true;
}

// ----- writing

struct ZipWriter::State {
    fs::path path;
    zip_t* zip = nullptr;
    int level = -1;
    // A deque, because libzip keeps pointers into these strings and emplace_back leaves the
    // existing elements where they are. In a growing vector, short strings would move together
    // with their bytes.
    std::deque<std::string> buffers; // bytes of AddBytes, kept until the archive is written
    std::stop_token stop;
    // Points to the function that the caller gave Close, and is used only while that call runs.
    const std::function<void(double)>* progress = nullptr;
    ~State() {
        if (zip) zip_discard(zip);
    }

    [[noreturn]] void Throw(std::string_view what) const {
        throw IoError(fmt::format("{} in the zip archive {}: {}", what, path.string(), zip_strerror(zip)));
    }

    // Finishes an addition: turns a negative index into an exception, with ArgumentError for a
    // name already present, and otherwise sets the compression. Level 0 stores, -1 means deflate
    // at 6, and 1 to 9 are passed on.
    void Added(zip_int64_t index, std::string_view name) {
        if (index < 0) {
            if (zip_error_code_zip(zip_get_error(zip)) == ZIP_ER_EXISTS)
                throw ArgumentError(
                    fmt::format("\"{}\" is in the zip archive {} already", name, path.string()));
            Throw(fmt::format("cannot add \"{}\"", name));
        }
        auto i = static_cast<zip_uint64_t>(index);
        int rc = level == 0 ? zip_set_file_compression(zip, i, ZIP_CM_STORE, 0)
                            : zip_set_file_compression(zip, i, ZIP_CM_DEFLATE,
                                                       static_cast<zip_uint32_t>(level < 0 ? 6 : level));
        if (rc != 0) Throw(fmt::format("cannot set the compression of \"{}\"", name));
    }
};

ZipWriter::ZipWriter(const fs::path& path, int level)
    : state_(std::make_unique<State>()) {
    // Tested before the archive is opened, so a bad level leaves the path alone.
    if (level < -1 || level > 9)
        throw ArgumentError(fmt::format("compression level {} is not between 0 and 9", level));
    state_->path = path;
    state_->level = level;
    int code = 0;
    state_->zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!state_->zip)
        throw IoError(fmt::format("cannot create the zip archive {}: {}", path.string(), ZipErrorText(code)));
}

ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

void ZipWriter::AddFile(std::string_view name, const fs::path& file) {
    if (!state_->zip) throw StateError("the zip writer is closed");
    CheckZipEntryName(name);
    if (name.back() == '/') throw ArgumentError(fmt::format("\"{}\" names a folder", name));
    std::error_code ec;
    // The file is opened for its content only in Close, so a wrong path is caught here, where the
    // caller can still tell which one it was.
    if (!fs::is_regular_file(file, ec))
        throw IoError(
            fmt::format("cannot add {} to {}: it is not a file", file.string(), state_->path.string()));
    zip_error_t error;
    zip_error_init(&error);
    // From offset 0 with length -1, which means the whole file.
    zip_source_t* source = zip_source_file_create(file.c_str(), 0, -1, &error);
    if (!source) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw IoError(fmt::format("cannot read {}: {}", file.string(), text));
    }
    zip_error_fini(&error);
    std::string n(name);
    zip_int64_t index = zip_file_add(state_->zip, n.c_str(), source, ZIP_FL_ENC_UTF_8);
    // Once added, the source belongs to the archive; after a failure it is still ours to free.
    if (index < 0) zip_source_free(source);
    state_->Added(index, name);
}

void ZipWriter::AddBytes(std::string_view name, std::string_view bytes, std::int64_t modified) {
    if (!state_->zip) throw StateError("the zip writer is closed");
    CheckZipEntryName(name);
    if (name.back() == '/') throw ArgumentError(fmt::format("\"{}\" names a folder", name));
    // Copies the bytes, so the caller's may go at once. The final 0 in the next call tells libzip
    // not to free them, as the deque owns them.
    const std::string& kept = state_->buffers.emplace_back(bytes);
    zip_source_t* source = zip_source_buffer(state_->zip, kept.data(), kept.size(), 0);
    if (!source) state_->Throw("cannot add bytes");
    std::string n(name);
    zip_int64_t index = zip_file_add(state_->zip, n.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) zip_source_free(source);
    state_->Added(index, name);
    // A negative time means now. The index is usable here only because Added has thrown for a
    // negative one.
    time_t when = modified < 0 ? std::time(nullptr) : static_cast<time_t>(modified);
    zip_file_set_mtime(state_->zip, static_cast<zip_uint64_t>(index), when, 0);
}

void ZipWriter::AddFolder(std::string_view name) {
    if (!state_->zip) throw StateError("the zip writer is closed");
    std::string n(name);
    // "a" and "a/" name the same folder. An empty name becomes "/" and is then refused as
    // absolute.
    if (n.empty() || n.back() != '/') n += '/';
    CheckZipEntryName(n);
    if (zip_dir_add(state_->zip, n.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
        if (zip_error_code_zip(zip_get_error(state_->zip)) == ZIP_ER_EXISTS)
            throw ArgumentError(
                fmt::format("\"{}\" is in the zip archive {} already", n, state_->path.string()));
        state_->Throw(fmt::format("cannot add \"{}\"", n));
    }
}

std::int64_t ZipWriter::Count() const noexcept {
    return state_->zip ? zip_get_num_entries(state_->zip, 0) : 0;
}

// Writes the archive and ends the writer: whether it succeeds, is stopped or fails, zip is null
// afterwards and further additions throw StateError. Returns false only when stop was requested.
bool ZipWriter::Close(std::stop_token stop, const std::function<void(double)>& progress) {
    if (!state_->zip) throw StateError("the zip writer is closed");
    state_->stop = stop;
    state_->progress = progress ? &progress : nullptr;
    // The callbacks run inside zip_close and get the State, which stays in place on the heap. A
    // result other than 0 makes zip_close fail with ZIP_ER_CANCELLED.
    zip_register_cancel_callback_with_state(
        state_->zip,
        [](zip_t*, void* ud) -> int { return static_cast<State*>(ud)->stop.stop_requested() ? 1 : 0; },
        nullptr, state_.get());
    if (progress)
        zip_register_progress_callback_with_state(
            state_->zip, 0.01, [](zip_t*, double p, void* ud) { (*static_cast<State*>(ud)->progress)(p); },
            nullptr, state_.get());
    // An archive without entries is not written at all by the library; write the empty form.
    if (zip_get_num_entries(state_->zip, 0) == 0) {
        zip_discard(std::exchange(state_->zip, nullptr));
        // No callback runs on this path, so the stop request is tested by hand.
        if (stop.stop_requested()) return false;
        // A lone end record of 22 bytes with all its counts zero, which CountEntries reads as 0
        // entries.
        static const char empty[22] = {'P', 'K', 5, 6};
        WriteFileAtomically(state_->path, std::string_view(empty, sizeof empty));
        return true;
    }
    if (zip_close(state_->zip) != 0) {
        bool cancelled = zip_error_code_zip(zip_get_error(state_->zip)) == ZIP_ER_CANCELLED;
        // Copied before the discard, because the text belongs to the archive. A failed zip_close
        // leaves the archive open, so it must be discarded here.
        std::string text = zip_strerror(state_->zip);
        zip_discard(std::exchange(state_->zip, nullptr));
        if (cancelled) return false;
        throw IoError(fmt::format("cannot write the zip archive {}: {}", state_->path.string(), text));
    }
    // A successful zip_close has freed the archive, so the pointer is only cleared; otherwise the
    // destructor would discard it again. The buffers can go now that their bytes are written.
    state_->zip = nullptr;
    state_->buffers.clear();
    return true;
}

} // namespace Engine
