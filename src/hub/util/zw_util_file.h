// The hub's file layer: ZWUtilPath names every folder and file of the hub, ZWUtilFile reads and
// writes them, ZWUtilIni parses INI text and ZWUtilStream copies streams.
//
//     std::string scripts = ZWUtilPath::JSDownloadDir();           // <persistent>/yarlo_download/zwjs
//     ZWUtilFile::IOWriteBytes(scripts + "/a.js", bytes);          // folders made as needed
//     auto ini = ZWUtilIni::ReadWholeIni(text);                    // section -> key -> value
//
// The derived paths are built anew on every call from the script-writable fields, so a script
// that moves a folder moves every later path. Main thread for the fields; the rest is plain file
// work on the calling thread.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/io/stream.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/sequence.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class SCRIPT(JS) ZWUtilPath {
public:
    static inline std::string DirBuildOut = "Assets/YarloV2/ZWResourcesHot/";
    static inline std::string DirAtlas = "Assets/YarloV2/ZWResourcesHot/ZWAtlas/";
    static inline std::string CommonBuildOut = "Assets/YarloV2/ZWResourcesHot/Common/";
    static inline std::string HotlineBuildOut = "Assets/YarloV2/ZWResourcesHot/Hotline/";
    static inline std::string PeltoBuildOut = "Assets/YarloV2/ZWResourcesHot/MiniGame_Pelto/";
    static inline std::string TSDirRoot = "TSProj/";
    static inline std::string TSDir = "TSProj/src-ts/";
    static inline std::string JSDir = "TSProj/src-js/";
    static inline std::string TSSuffix = ".ts";
    static inline std::string JSSuffix = ".js";
    static inline std::string JSSuffixOut = ".js";
    static inline std::string JSBuildPath = "/yarlo_release/zwjs.bundle";
    static inline std::string ABBuildDir = "/yarlo_release/assetbundles";
    static inline std::string BundleExt = ".ab";
    static inline std::string MP4Ext = ".mp4";
    static inline std::string BundleCookie_TEST_URL = "TEST_BUNDLE_URL";
    static inline const std::string MAIN_BUNDLE_CONFIG = "main_bundle_config.json";
    static inline const std::string MAIN_BUNDLE_VER = "main_bundle_version_v2.txt";

    /// "/YarloV2/Resources/" + buildConfigName.
    PROPERTY SCRIPT_NAME("ZwBuildConfigPath") static std::string buildConfigPath();
    PROPERTY static void buildConfigPath(std::string path);

    static std::string GetDownloadDir();
    PROPERTY static std::string JSDownloadDir();
    PROPERTY static std::string JSDownloadPath();
    PROPERTY static std::string ABDownloadDir();
    PROPERTY static std::string BundleDownloadDir();
    PROPERTY static std::string BundleStreamDirIO();
    PROPERTY static std::string BundleStreamDirWWW();
    static std::string GetStreamAssetsPathWWW();
    static std::string GetStreamAssetsPathIO();
    static std::string CheckWWWPath(const std::string& path) { return path; }
    static std::string GetBundlePlatform(bool isForBuild) { return "android"; }
    /// Editor-only paths: StateError "only editor".
    PROPERTY static std::string JSBuildTempDir();
    PROPERTY static std::string JSBuildTempPath();
    PROPERTY static std::string ABBuildTempDir();

    static std::string GetBundleNameByAssetPath(std::string assetPath);
    static std::string GetAbNameOfDir(const std::string& assetPath, const std::string& rootDir,
                                      int subDirLevel);
    static bool IsZWAtlasSprite(const std::string& assetPath);
    /// From the first "Assets/" (or "Assets\"); none, with an error line, otherwise.
    static std::optional<std::string> FilePathToAssetPath(const std::string& path);

private:
    static inline const std::string buildConfigName = "zw_build_config.txt";
    static std::string& BuildConfigPathField();
};

class SCRIPT(JS) ZWUtilFile {
public:
    enum class SCRIPT(JS) MoveDirType { OverrideSame = 0, SkipSame = 1, AssertNoSame = 2 };
    using CallBackProcessFile = Engine::Callback<bool(std::string)>;

    /// A file path, file:// address or web address, read at once; none (logged) on error.
    static std::optional<Engine::Bytes> WWWReadBytes(const std::string& fullLocalPath, bool logError = true);
    static std::optional<std::string> WWWReadText(const std::string& fullLocalPath, bool logError = true);
    /// Runs ReadAsyn on the hub's sequence host.
    static void WWWReadAsyn(const std::string& fullLocalPath, bool disableCache,
                            Engine::Callback<void(std::string)> callBack = nullptr);
    /// GETs the address; the text goes to callBack. A failure is logged and tried again a second
    /// later, without end: callBack never hears of a failure.
    NOSCRIPT static Engine::Sequence ReadAsyn(std::string fullLocalPath, bool disableCache,
                                              Engine::Callback<void(std::string)> callBack);

    /// The whole file; none when it does not exist; IoError "ReadFile Failed: ..." when unreadable.
    static std::optional<Engine::Bytes> IOReadBytes(const std::string& fullLocalPath);
    /// A byte-order mark stays in the text.
    static std::optional<std::string> IOReadUTF8(const std::string& fullLocalPath);
    /// Creates the folders, replaces the file; false (logged "WriteFile failed: ...") on failure.
    static bool IOWriteBytes(const std::string& fullLocalPath, const Engine::Bytes& bytes);
    static bool IOWriteUTF8(const std::string& fullLocalPath, const std::string& text);

    /// Reads the source first, then replaces the destination and deletes the source; the same
    /// path does nothing. IoError for a missing source.
    static void FileMove(const std::string& sourceFile, const std::string& destFile);
    static void FileReplace(const std::string& sourceFile, const std::string& destFile,
                            const std::string& oldDestFileBackup);
    static void ResetDir(const std::string& dirPath);
    static void CreateDir(const std::string& dirPath);
    static void DeleteDir(const std::string& dirPath);
    static void CopyDir(const std::string& srcPath, const std::string& dstPath, bool isOverride = true,
                        const std::string& suffix = "");
    static void MoveDir(const std::string& srcPath, const std::string& dstPath, MoveDirType moveType);
    /// Megabytes below the folder; 0 when it is missing.
    static float GetDirSize(const std::string& dirPath);
    /// Bytes below the folder.
    static std::int64_t GetDirBytes(const std::string& dirPath);
    static std::optional<Engine::Bytes> FilterBOM(const std::optional<Engine::Bytes>& bytes);
    static std::string FilterBOM(const std::string& text);
    static bool ProcessAllFiles(const std::string& dirPath, CallBackProcessFile callbackProcess,
                                bool isAsset = false);
    static std::optional<std::string> GetMD5HashFromFileIO(const std::string& filePath);
    static std::optional<std::string> GetMD5HashFromBytes(const std::optional<Engine::Bytes>& bytes);
};

class SCRIPT(JS) ZWUtilIni {
public:
    /// Section name -> key -> value. A key line before the first section is a FormatError.
    static std::map<std::string, std::map<std::string, std::string>> ReadWholeIni(const std::string& content);
    static std::map<std::string, std::string> ReadWholeIniWithNoSection(const std::string& content);
};

class SCRIPT(JS) ZWUtilStream {
public:
    /// Blocks of up to 4096 bytes until the input is drained, then flushes the output.
    static void CopyStream(const Engine::Ref<Engine::Stream>& input,
                           const Engine::Ref<Engine::Stream>& output);
};
