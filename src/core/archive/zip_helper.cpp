/*
 * Zips a file or folder tree with a chosen path prefix cut from the entry names, and unzips with
 * progress reports. Zipping a path first collects a file list and then hands it to the list-based
 * method, which can also be called directly.
 */
#include "core/archive/zip_helper.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/io/extract_archive.h"
#include "engine/io/zip_archive.h"

#include <algorithm>
#include <deque>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string Slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

void ZipHelper::ZipFile(const std::string& path, const std::string& outZipPath, const std::string& removePath,
                        int zipLevel) {
    // No value means the path is neither a file nor a folder. An empty folder gives an empty list
    // instead, and so an archive without entries.
    auto files = GetFiles(path);
    if (!files) throw Engine::ArgumentError("路径错误");
    Zip(*files, outZipPath, removePath, zipLevel);
    Engine::Log::Plain("压缩完成");
}

void ZipHelper::Zip(const std::vector<std::string>& fileList, const std::string& outZipPath,
                    const std::string& removePath, int zipLevel) {
    if (removePath.empty()) throw Engine::ArgumentError("removePath must not be empty");
    // Both sides are brought to forward slashes before comparing. Removing "C:\data\" from
    // "C:\data\a\b.txt" leaves "a/b.txt"; without the final separator in removePath the name would
    // start with "/".
    const std::string prefix = Slashes(removePath);
    Engine::ZipWriter zip(outZipPath, zipLevel);
    for (const auto& listed : fileList) {
        // Listed paths that are missing or are not regular files are passed over silently.
        if (!fs::is_regular_file(listed)) continue;
        std::string name = Slashes(listed);
        // Only a leading prefix is removed: the same text inside a name is part of it.
        if (name.starts_with(prefix)) name.erase(0, prefix.size());
        zip.AddFile(name, listed);
    }
    zip.Close();
}

std::int64_t ZipHelper::GetZipFileCount(const std::string& path) {
    return Engine::ZipReader::CountEntries(path);
}

void ZipHelper::UnzipFile(const std::string& path, const std::string& dirPath,
                          Engine::Callback<void(float)> onProcess) {
    if (!fs::is_regular_file(path)) throw Engine::ArgumentError("路径错误");
    Engine::ExtractOptions options;
    options.onEntry = [&](const Engine::ExtractedEntry& e) {
        // Reports a fraction: 3 of 4 gives 0.75. A total of 0 counts as finished, which avoids
        // dividing by zero.
        onProcess(e.total > 0 ? static_cast<float>(e.done) / static_cast<float>(e.total) : 1.f);
    };
    Engine::ExtractArchive(path, Slashes(dirPath), options);
    Engine::Log::Plain("解压完成");
}

// Walks breadth first with a queue: a folder's own files come sorted, ahead of those in its
// subfolders. The error_code overloads make an unreadable path count as not found instead of
// throwing.
std::optional<std::vector<std::string>> ZipHelper::GetFiles(const std::string& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return std::vector<std::string>{path};
    if (!fs::is_directory(path, ec)) return std::nullopt;
    std::vector<std::string> files;
    std::deque<fs::path> folders{path};
    while (!folders.empty()) {
        const fs::path folder = folders.front();
        folders.pop_front();
        std::vector<fs::path> here, below;
        for (const auto& e : fs::directory_iterator(folder))
            (e.is_directory() ? below : here).push_back(e.path());
        std::sort(here.begin(), here.end());
        std::sort(below.begin(), below.end());
        for (const auto& f : here) files.push_back(Slashes(f.string()));
        folders.insert(folders.end(), below.begin(), below.end());
    }
    return files;
}
