#include "engine/io/extract_archive.h"

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/io/staged_file.h"

#include <fmt/format.h>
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

ExtractResult ExtractArchive(const fs::path& archive, const fs::path& folder, const ExtractOptions& options) {
    ZipReader zip(archive);
    const std::int64_t total = zip.Count();

    // Every name first, so that a hostile archive writes nothing at all.
    std::vector<fs::path> relative;
    relative.reserve(static_cast<std::size_t>(total));
    for (std::int64_t i = 0; i < total; ++i) relative.push_back(SafeEntryPath(zip.Entry(i), archive));

    CreateFolders(folder);
    FolderGuard guard(folder, archive, options.createFolders);
    ExtractResult result;
    for (std::int64_t i = 0; i < total; ++i) {
        if (options.stop.stop_requested()) return result;
        const ZipEntry& entry = zip.Entry(i);
        fs::path target = folder / relative[static_cast<std::size_t>(i)];
        if (options.skip && options.skip(entry)) {
            if (options.onEntry) options.onEntry(ExtractedEntry{entry, target, i + 1, total});
            continue;
        }
        std::optional<IoError> folderError;
        try {
            if (entry.isFolder) {
                guard.Prepare(entry, relative[static_cast<std::size_t>(i)]);
                ++result.folders;
            } else {
                guard.Prepare(entry, relative[static_cast<std::size_t>(i)].parent_path());
            }
        } catch (const FolderProblem& p) {
            if (entry.isFolder) throw Refused(entry, archive, p.why);
            folderError = IoError(p.why);
        }

        if (!entry.isFolder) {
            // Writes the entry at one path: nothing when it was stopped, the write error when
            // the file could not be written; errors of the archive itself are thrown.
            auto writeAt = [&](const fs::path& path, std::optional<IoError>& writeError) -> bool {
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
                        options.stop);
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
            };

            std::optional<IoError> writeError = folderError;
            if (!writeError && !writeAt(target, writeError)) return result;
            if (writeError) {
                std::optional<fs::path> instead;
                if (options.onWriteFailure) instead = options.onWriteFailure(target, *writeError);
                if (!instead) throw Refused(entry, archive, writeError->Message());
                target = *instead;
                writeError.reset();
                std::error_code ec;
                if (options.createFolders) fs::create_directories(target.parent_path(), ec);
                if (!writeAt(target, writeError)) return result;
                if (writeError) throw Refused(entry, archive, writeError->Message());
            }
            ++result.files;
            result.bytes += entry.size;
        }
        if (options.onEntry) options.onEntry(ExtractedEntry{entry, target, i + 1, total});
    }
    result.completed = true;
    return result;
}

} // namespace Engine
