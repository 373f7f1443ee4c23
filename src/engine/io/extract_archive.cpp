#include "engine/io/extract_archive.h"

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/io/staged_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace Engine {
namespace fs = std::filesystem;

namespace {
IoError Refused(const ZipEntry& entry, const fs::path& archive, std::string_view why) {
    return IoError(fmt::format("cannot extract \"{}\" from {}: {}", entry.name, archive.string(), why));
}

// Thrown through the archive reader to stop it when the target cannot be written.
struct WriteStopped {};
// A folder that an entry needs cannot be made.
struct FolderProblem {
    std::string why;
};

// Folders below the extraction folder known to be real folders, not links, so that each is
// looked at once.
class FolderGuard {
public:
    FolderGuard(const fs::path& root, const fs::path& archive, bool create)
        : root_(root)
        , archive_(archive)
        , create_(create) {}

    // Walks the relative folder path step by step: each step must be a real folder (or missing,
    // then it is created when allowed).
    void Prepare(const ZipEntry& entry, const fs::path& relativeFolder) {
        fs::path at = root_;
        for (const auto& step : relativeFolder) {
            at /= step;
            if (known_.contains(at.native())) continue;
            std::error_code ec;
            fs::file_status st = fs::symlink_status(at, ec);
            if (fs::is_symlink(st)) throw Refused(entry, archive_, "its way into the folder passes a link");
            if (!fs::exists(st)) {
                if (!create_) throw FolderProblem{fmt::format("the folder {} does not exist", at.string())};
                if (!fs::create_directory(at, ec) && ec)
                    throw FolderProblem{
                        fmt::format("cannot create the folder {}: {}", at.string(), ec.message())};
            } else if (!fs::is_directory(st)) {
                throw FolderProblem{fmt::format("{} is in the way of a folder", at.string())};
            }
            known_.insert(at.native());
        }
    }

private:
    fs::path root_;
    fs::path archive_;
    bool create_;
    std::unordered_set<std::string> known_;
};
} // namespace

fs::path SafeEntryPath(const ZipEntry& entry, const fs::path& archive) {
    if (entry.isLink) throw Refused(entry, archive, "it is a link");
    std::string name = entry.name;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty()) throw Refused(entry, archive, "it has no name");
    if (name.front() == '/') throw Refused(entry, archive, "its name is absolute");
    if (name.find('\0') != std::string::npos) throw Refused(entry, archive, "its name holds a zero byte");
    fs::path out;
    std::string_view rest = name;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view step = rest.substr(0, slash);
        if (step == "..") throw Refused(entry, archive, "it leaves the folder");
        if (!step.empty() && step != ".") out /= std::string(step);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (!entry.isFolder && out.empty()) throw Refused(entry, archive, "it has no file name");
    if (!entry.isFolder && out.filename().string().ends_with(StagedFile::Suffix))
        throw Refused(entry, archive, "its name ends like a temporary file");
    return out;
}

namespace {

// What the threads of one extraction share. The lock guards the folder guard, the callbacks and
// the counts, so the callbacks run one at a time.
struct Extraction {
    const fs::path& archive;
    const fs::path& folder;
    const ExtractOptions& options;
    const std::vector<fs::path>& relative;
    FolderGuard guard;
    std::mutex lock;
    ExtractResult result;
    std::int64_t handled = 0;
    std::atomic<std::int64_t> next{0};
    // Requested by the caller's stop or by the failure of one of the threads.
    std::stop_source stop;
    std::exception_ptr failure;

    // After an entry, file or folder, skipped or written (under the lock).
    void Handled(const ZipEntry& entry, const fs::path& target, std::int64_t total) {
        ++handled;
        if (options.onEntry) options.onEntry(ExtractedEntry{entry, target, handled, total});
    }

    // Writes the entry at one path: false when it was stopped; the write error when the file
    // could not be written; errors of the archive itself are thrown.
    bool WriteAt(const ZipReader& zip, std::int64_t i, const fs::path& path,
                 std::optional<IoError>& writeError) {
        std::optional<StagedFile> out;
        try {
            out.emplace(path);
        } catch (const IoError& e) {
            writeError = e;
            return true;
        }
        bool whole;
        try {
            whole = zip.Read(
                i,
                [&](std::string_view piece) {
                    try {
                        out->Write(piece);
                    } catch (const IoError& e) {
                        writeError = e;
                        throw WriteStopped{};
                    }
                },
                stop.get_token());
        } catch (const WriteStopped&) {
            return true;
        }
        if (!whole) return false;
        try {
            if (options.startWriteback) out->StartWriteback();
            out->Commit(options.sync);
        } catch (const IoError& e) {
            writeError = e;
        }
        return true;
    }

    // One entry; false when it was stopped.
    bool Entry(const ZipReader& zip, std::int64_t i) {
        const std::int64_t total = zip.Count();
        const ZipEntry& entry = zip.Entry(i);
        const fs::path& inside = relative[static_cast<std::size_t>(i)];
        fs::path target = folder / inside;
        std::optional<IoError> writeError;
        {
            std::lock_guard l(lock);
            if (options.skip && options.skip(entry)) {
                Handled(entry, target, total);
                return true;
            }
            try {
                guard.Prepare(entry, entry.isFolder ? inside : inside.parent_path());
            } catch (const FolderProblem& p) {
                if (entry.isFolder) throw Refused(entry, archive, p.why);
                writeError = IoError(p.why);
            }
            if (entry.isFolder) {
                ++result.folders;
                Handled(entry, target, total);
                return true;
            }
        }
        if (!writeError && !WriteAt(zip, i, target, writeError)) return false;
        if (writeError) {
            std::optional<fs::path> instead;
            {
                std::lock_guard l(lock);
                if (options.onWriteFailure) instead = options.onWriteFailure(target, *writeError);
            }
            if (!instead) throw Refused(entry, archive, writeError->Message());
            target = *instead;
            writeError.reset();
            std::error_code ec;
            if (options.createFolders) fs::create_directories(target.parent_path(), ec);
            if (!WriteAt(zip, i, target, writeError)) return false;
            if (writeError) throw Refused(entry, archive, writeError->Message());
        }
        std::lock_guard l(lock);
        ++result.files;
        result.bytes += entry.size;
        Handled(entry, target, total);
        return true;
    }

    // Takes entries in stored order until none is left, the extraction is stopped or one fails.
    void Run(const ZipReader& zip) {
        for (std::int64_t i; !stop.stop_requested() && (i = next.fetch_add(1)) < zip.Count();)
            if (!Entry(zip, i)) return;
    }

    // Keeps the first failure (the one thrown now) and stops the other threads.
    void Fail() {
        std::lock_guard l(lock);
        if (!failure) failure = std::current_exception();
        stop.request_stop();
    }
};

// Threads may write entries side by side only when no two entries share a place: not the same
// file twice, and no file where another entry needs a folder. Otherwise the stored order decides.
bool PlacesAreDistinct(const ZipReader& zip, const std::vector<fs::path>& relative) {
    std::unordered_set<std::string> files, folders;
    for (std::size_t i = 0; i < relative.size(); ++i) {
        const bool isFolder = zip.Entry(static_cast<std::int64_t>(i)).isFolder;
        if (!isFolder && !files.insert(relative[i].native()).second) return false;
        for (fs::path up = isFolder ? relative[i] : relative[i].parent_path(); !up.empty();
             up = up.parent_path())
            if (!folders.insert(up.native()).second) break;
    }
    for (const auto& f : files)
        if (folders.contains(f)) return false;
    return true;
}

} // namespace

ExtractResult ExtractArchive(const fs::path& archive, const fs::path& folder, const ExtractOptions& options) {
    ZipReader zip(archive);
    const std::int64_t total = zip.Count();

    // Every name first, so that a hostile archive writes nothing at all.
    std::vector<fs::path> relative;
    relative.reserve(static_cast<std::size_t>(total));
    for (std::int64_t i = 0; i < total; ++i) relative.push_back(SafeEntryPath(zip.Entry(i), archive));

    CreateFolders(folder);
    Extraction run{.archive = archive,
                   .folder = folder,
                   .options = options,
                   .relative = relative,
                   .guard = FolderGuard(folder, archive, options.createFolders)};
    std::stop_callback forward(options.stop, [&run] { run.stop.request_stop(); });

    int threads = std::clamp<int>(options.threads, 1, static_cast<int>(std::max<std::int64_t>(total, 1)));
    if (threads > 1 && !PlacesAreDistinct(zip, relative)) threads = 1;
    {
        // Each helper reads through an archive of its own; the calling thread takes part too.
        std::vector<std::jthread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back([&run, &archive] {
                try {
                    run.Run(ZipReader(archive));
                } catch (...) {
                    run.Fail();
                }
            });
        try {
            run.Run(zip);
        } catch (...) {
            run.Fail();
        }
    }
    if (run.failure) std::rethrow_exception(run.failure);
    run.result.completed = run.handled == total;
    return run.result;
}

} // namespace Engine
