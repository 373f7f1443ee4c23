// FilePathOperation: the file and folder operations of the hot-update cache and of the scripts,
// the scrambling of bundle files and the offset layout of video bundles, and the read of a
// bundle file's bytes. FileDeleteAsyn: deletes a folder tree on a background thread after moving
// it out of the way.
//
// A scrambled bundle has the length of the plain one: with n bytes and k = min(BIT_COUNT, n / 2),
// byte i < k is plain byte i XOR plain byte n - 1 - i; the rest is plain, so the same step
// restores it. A video bundle (".mp4", ".webm") is never scrambled: its file is the bundle's name
// in UTF-16LE followed by the plain bundle, which opens at that name's byte count.
//
//     std::optional<Engine::Bytes> bytes = FilePathOperation::GetDecryptBytes(path);
//
// Deleting never follows links: a link inside a deleted tree goes, its target stays. Everything
// but FileDeleteAsyn's thread runs on the caller's thread (the main thread).
#pragma once
#include "core/threads/thread_pool_manager.h"
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class SCRIPT() FilePathOperation {
public:
    /// Bundle files are scrambled.
    static inline bool ENCRYPT_ASSET_BUNDLE = true;
    /// The most leading bytes the scramble changes; shared with the packer (app.json
    /// "bundles.bitCount", 256 by default). Bundles written with one value read only with it.
    static inline std::int32_t BIT_COUNT = 256;

    /// Every backslash becomes a slash.
    static std::string SameSymbol(const std::string& str);
    /// Creates the folder and its missing parents.
    static void CreatePath(const std::string& path);
    static bool FileExists(const std::string& path);
    /// Moves the folder path to newPath, replacing what is there; false (and nothing touched)
    /// when path is no folder.
    static bool MovePath(const std::string& path, const std::string& newPath);
    /// Deletes the folder with its content, except when it is in ignoreFile; files whose
    /// extension (with the dot) is in skipFileTypeList stay in the top folder (which then stays
    /// too). Failures are logged, never thrown.
    static void ClearFolder(const std::string& path, const std::vector<std::string>& ignoreFile = {},
                            const std::vector<std::string>& skipFileTypeList = {});
    /// Deletes the files directly inside the folder; subfolders stay.
    static void RemoveFolderFiles(const std::string& path);
    /// Copies (or with bCut moves) the tree path into newPath, skipping files of the listed
    /// extensions; an existing target file is replaced only with bOverWrite, at every depth.
    /// With bCut the source folder is removed; files left behind make that fail (IoError).
    static void CopyFold(const std::string& path, const std::string& newPath,
                         const std::vector<std::string>& skipFileTypeList, bool bCut, bool bOverWrite);
    static bool CreateBackup(const std::string& path, const std::string& des);
    static bool CutBackup(const std::string& path, const std::string& des);
    /// The MD5 of the file as 32 upper-case hex digits; "" when there is no file.
    static std::string getMD5(const std::string& path);
    /// Each path with every occurrence of r (slashes made uniform) removed.
    static std::vector<std::string> RepPath(const std::vector<std::string>& pathList, const std::string& r);
    /// Every file below the folder, folder level by folder level.
    static std::vector<std::string> GetPathAllFilePath(const std::string& path);
    static std::vector<std::string> RemoveFilePathBySuffix(const std::vector<std::string>& data,
                                                           const std::vector<std::string>& suffixs);
    static std::vector<std::string> GetFilePathBySuffix(const std::vector<std::string>& data,
                                                        const std::vector<std::string>& suffixs);
    /// Whether the bundle is a video bundle, and the offset of its bundle in the file.
    static bool CheckIsVideo(const std::string& bundleName, std::uint64_t& offset);
    /// The UTF-16 byte count of the name.
    static std::uint64_t GetEncryptOffset(const std::string& bundleName);

    NOSCRIPT static Engine::Bytes& InverterBytes(Engine::Bytes& data);
    NOSCRIPT static void InverterBytes(char* data, std::size_t size);
    NOSCRIPT static void EncryptAssetBundle(const std::string& fileName, const std::string& bundleName);
    NOSCRIPT static void EncryptAssetBundleList(const std::vector<std::string>& names,
                                                const std::string& outPath);
    NOSCRIPT static void OffsettAssetBundle(const std::string& fileName, const std::string& salt);
    NOSCRIPT static void OffsetAssetBundleList(const std::vector<std::string>& names,
                                               const std::string& outPath);
    /// The bytes of a bundle file, unscrambled unless it is a video bundle; none when it cannot
    /// be read.
    NOSCRIPT static std::optional<Engine::Bytes> GetDecryptBytes(const std::string& path);
    NOSCRIPT static std::optional<Engine::Bytes> GetFileBytes(const std::string& path);
    /// A local path, a "file://" address, or a package address "jar:file://...!/assets/x"
    /// (which maps to the app's streaming folder); none when it cannot be read.
    NOSCRIPT static std::optional<Engine::Bytes> GetStreamingPathBytes(const std::string& path);
};

class SCRIPT() FileDeleteAsyn {
public:
    /// Moves sourPath to cachePathRoot and deletes it there on a background thread. An earlier
    /// delete of cachePathRoot that still runs is waited for first.
    NOSCRIPT static void DeleteFile_Thread(const std::string& sourPath, const std::string& cachePathRoot,
                                           Util::ThreadPool::ThreadPriority priority);
    /// Deletes the tree on this thread, reporting curIndex / fileTotal after every file.
    static void DeletePath(const std::string& filePath, Engine::Callback<void(float)> onProgress);
    /// Files in the folder and all its subfolders.
    static std::int32_t GetFilesCount(const std::string& folder);

    static inline std::int32_t curIndex = 0;
    static inline std::int32_t fileTotal = 0;
    static inline std::string _filePath;
    /// Waits for every background delete (the end of the process, tests).
    NOSCRIPT static void WaitAll();

private:
    static inline std::map<std::string, Engine::Ref<Util::ThreadPool::WorkerThread>> _deleteThread;
    static inline Engine::Callback<void(float)> _onProgress;
};
