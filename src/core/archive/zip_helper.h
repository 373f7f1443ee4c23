// ZipHelper: zip archives of a file or a folder with entry names relative to a removed prefix,
// entry counts, and extraction with progress.
//
//     ZipHelper::ZipFile("/data/x", "/tmp/x.zip", "/data/x/", 6);   // /data/x/a/b.txt -> a/b.txt
//     ZipHelper::UnzipFile("/tmp/x.zip", "/data/y", [](float f) { ... });
//
// Static and stateless: any thread.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SCRIPT() ZipHelper {
public:
    /// Zips path (a file, or every file below a folder). Throws "路径错误" when it is neither.
    static void ZipFile(const std::string& path, const std::string& outZipPath, const std::string& removePath,
                        int zipLevel);
    /// Zips the listed files that exist; each entry is its path without the leading removePath
    /// (backslashes read as slashes). removePath must not be empty (ArgumentError).
    static void Zip(const std::vector<std::string>& fileList, const std::string& outZipPath,
                    const std::string& removePath, int zipLevel);
    /// Entries of the archive's central directory. Throws IoError.
    static std::int64_t GetZipFileCount(const std::string& path);
    /// Extracts below dirPath, calling onProcess with the fraction of entries handled after each.
    /// Throws "路径错误" for a missing archive; a refused entry writes nothing.
    static void UnzipFile(const std::string& path, const std::string& dirPath,
                          Engine::Callback<void(float)> onProcess);
    /// [path] for a file; for a folder every file below it, folder by folder, level by level;
    /// none otherwise.
    static std::optional<std::vector<std::string>> GetFiles(const std::string& path);
};
