/*
 * Unpacks zip archives to a folder or into memory, lists their files, and maps or deletes folder
 * trees. Filesystem and archive errors are caught inside the methods and come back as false, an
 * empty optional or a shorter result. The in-memory UnZip goes through a temporary file, which it
 * hands to the reader by path.
 */
#include "hub/download/zw_zip.h"

#include "engine/base/log.h"
#include "engine/io/extract_archive.h"
#include "engine/io/zip_archive.h"
#include "engine/platform/folders.h"
#include "hub/util/zw_utils.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
// Here an entry is a folder by its own name's last character, a slash (not a backslash).
bool IsFolder(const Engine::ZipEntry& e) {
    return e.rawName.ends_with('/');
}

std::string Normalised(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    // A name made of slashes alone has no other character to find and is erased whole;
    // "\dir\a.txt" ends as "dir/a.txt".
    name.erase(0,
               name.find_first_not_of('/') == std::string::npos ? name.size() : name.find_first_not_of('/'));
    return name;
}
} // namespace

bool ZWZip::UnZip(const std::string& zipFilePath, std::string unZipDir) {
    try {
        if (!unZipDir.ends_with("/")) unZipDir += "/";
        // Made before the archive is looked for, so a missing archive returns false but leaves the
        // folder behind.
        fs::create_directories(unZipDir);
        if (!fs::is_regular_file(zipFilePath)) return false;
        Engine::ExtractArchive(zipFilePath, unZipDir);
        return true;
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("【Yarlo】unzip failed: ") + e.what());
        return false;
    }
}

std::optional<std::map<std::string, Engine::Bytes>> ZWZip::UnZip(const Engine::Bytes& zipBytes) {
    fs::path scratch;
    try {
        scratch = Engine::Folders::Temporary() / ("zwzip-" + ZWUtils::UUID() + ".zip");
        {
            // The enclosing block closes the stream before the reader opens the same path.
            std::ofstream out(scratch, std::ios::binary);
            out.write(reinterpret_cast<const char*>(zipBytes.data()),
                      static_cast<std::streamsize>(zipBytes.size()));
            if (!out) throw Engine::IoError("cannot write " + scratch.string());
        }
        std::map<std::string, Engine::Bytes> entries;
        {
            // Likewise closed before the removal, which Windows can refuse for an open file.
            Engine::ZipReader zip(scratch);
            for (std::int64_t i = 0; i < zip.Count(); ++i) {
                const auto& e = zip.Entry(i);
                if (IsFolder(e)) continue;
                std::string data = zip.Read(i);
                // Keys are the raw names, while GetZipFileList returns normalised ones. One
                // repeated name fails the whole archive.
                if (!entries.emplace(e.rawName, Engine::Bytes(data.begin(), data.end())).second)
                    throw Engine::ArgumentError("the archive repeats the entry " + e.rawName);
            }
        }
        fs::remove(scratch);
        return entries;
    } catch (const std::exception& e) {
        std::error_code ec;
        if (!scratch.empty()) fs::remove(scratch, ec);
        Engine::Log::Error(std::string("【Yarlo】unzip failed: ") + e.what());
        return std::nullopt;
    }
}

std::vector<std::string> ZWZip::GetZipFileList(const std::string& zipFilePath) {
    std::vector<std::string> names;
    try {
        if (!fs::is_regular_file(zipFilePath)) return names;
        Engine::ZipReader zip(zipFilePath);
        for (std::int64_t i = 0; i < zip.Count(); ++i)
            if (!IsFolder(zip.Entry(i))) names.push_back(Normalised(zip.Entry(i).rawName));
    } catch (const std::exception&) {
    }
    // After an error this holds the names gathered until then.
    return names;
}

std::map<std::string, std::string> ZWZip::GetAllDirList(const std::string& strBaseDir,
                                                        bool includeBaseDirectory,
                                                        const std::string& namePrefix) {
    std::map<std::string, std::string> result;
    try {
        std::string prefix = namePrefix;
        // With base "/a/b" included, "/a/b/d/e.txt" maps to "b/d/e.txt": the call for d receives
        // the prefix "b/" and adds "d/". A trailing slash on the base makes filename() empty, so
        // the prefix gains a bare "/".
        if (includeBaseDirectory) prefix += fs::path(strBaseDir).filename().string() + "/";
        for (const auto& e : fs::directory_iterator(strBaseDir))
            if (e.is_directory()) result.merge(GetAllDirList(e.path().string(), true, prefix));
        for (const auto& e : fs::directory_iterator(strBaseDir))
            if (e.is_regular_file()) result.emplace(e.path().string(), prefix + e.path().filename().string());
    } catch (const std::exception&) {
    }
    return result;
}

bool ZWZip::DeleteFolder(const std::string& baseDirectory) {
    std::error_code ec;
    fs::remove_all(baseDirectory, ec);
    // A folder that was not there counts as deleted, since remove_all reports no error for it.
    return !ec && !fs::exists(baseDirectory, ec);
}

// Both overloads ignore their arguments, write no archive and report failure.
bool ZWZip::CreatZip(const std::string&, const std::string&, int, bool) {
    Engine::Log::Error("script has delete!");
    return false;
}

bool ZWZip::CreatZip(const std::map<std::string, std::string>&, const std::string&, int) {
    Engine::Log::Error("script has delete!");
    return false;
}
