// ZWZip: unpacks zip archives for the hub (the script bundle, and archives the scripts fetch),
// lists their files and deletes folders. Unpacking goes through the engine's one checked
// extraction routine: an entry that would leave the folder, or a link, refuses the whole archive
// before anything is written, and every file is checked (length and CRC) before it replaces
// anything. No failure escapes: results say it.
//
//     ZWZip zip;
//     bool ok = zip.UnZip(bundlePath, ZWUtilPath::JSDownloadDir());
//
// Stateless; the calling thread.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class SCRIPT(JS) ZWZip final : public Engine::Object {
public:
    ZWZip() = default;
    /// True when every file entry was written below the folder (created when missing).
    bool UnZip(const std::string& zipFilePath, std::string unZipDir);
    /// Entry name exactly as the archive gives it ("\c.txt" stays so) -> bytes, for every entry
    /// whose name does not end in "/"; none when anything fails, a repeated name included.
    std::optional<std::map<std::string, Engine::Bytes>> UnZip(const Engine::Bytes& zipBytes);
    /// Names of the file entries, backslashes turned into "/" and leading "/" dropped.
    std::vector<std::string> GetZipFileList(const std::string& zipFilePath);
    /// Full path -> name inside an archive, for every file below the folder.
    std::map<std::string, std::string> GetAllDirList(const std::string& strBaseDir,
                                                     bool includeBaseDirectory = false,
                                                     const std::string& namePrefix = "");
    /// True when the folder is gone afterwards (or never existed).
    bool DeleteFolder(const std::string& baseDirectory);
    /// Creating archives was removed: logs "script has delete!" and fails.
    bool CreatZip(const std::string& sourceDirectoryName, const std::string& destinationArchiveFileName,
                  int compressionLevel = 0, bool includeBaseDirectory = true);
    bool CreatZip(const std::map<std::string, std::string>& sourceDirectoryName,
                  const std::string& destinationArchiveFileName, int compressionLevel = 0);
};
