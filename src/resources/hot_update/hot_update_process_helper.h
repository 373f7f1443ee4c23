// HotUpdateProcessHelper: the hot update's requests to the content server, its analytics events
// and the unzip queue with its one worker thread. BackgroundDownloadHelper: the hot update's
// driver of the background download service.
//
// The content server keeps, below ResourceConst::CDNUrl:
//     /VersionFile<ChannelSuffix>.txt     the server's version text
//     /AssetBundle/FileInfo.txt           {"13": 52311, "14": 18822}: zip size of each small version
//     /AssetBundle/<n>.zip                small version n, entries relative to the update folder
//
// The unzip queue extracts one zip at a time into the update folder. While a worker may be
// writing there the mark "HotUpdateProcessHelper.UnZiping" is 1 in the preference store, saved
// by the worker before it writes anything; a cut or failed extraction leaves it set, so the next
// start takes the resource list and bundles from the package alone until a run installs the
// version again. The worker also installs its version: once every extracted file is on the disk
// it clears the mark and replaces the update folder's version file (written beside and renamed),
// so the main thread never waits for the disk. Results are taken over on the main thread by
// Update, once per frame.
//
// Both classes are static and main-thread only, apart from the worker, which shares only the
// entry counter and the result slot (under a lock) with the main thread.
#pragma once
#include "core/threads/thread_pool_manager.h"
#include "engine/base/callback.h"
#include "engine/base/json.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"
#include "resources/asset/version_file.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class SCRIPT(Lua) HotUpdateProcessHelper {
public:
    /// Fetches the server's version text (5-second time-out) and parses it; none on failure.
    /// The callback runs in a later frame.
    static void RequestCdnVersionFile(Engine::Callback<void(Engine::Ref<VersionFile>)> callback);
    /// Fetches the size list; the callback gets none when the fetch fails or the text is no JSON
    /// object. An exception of the callback is logged and the callback is called once more
    /// with none.
    NOSCRIPT static void RequestZipFilesInfo(Engine::Callback<void(std::optional<Engine::Json>)> callback);
    /// Records the analytics event "Hotfix_" + eventName with {"content": content}.
    static void EventReport(const std::string& eventName, const std::string& content);

    /// Queues a zip (a path "<folder>/<n>.zip") for extraction; adds its entries to the total.
    /// Throws IoError when it cannot be read as a zip.
    static void UnZip_Enqueue(const std::string& path);
    /// Hands a finished result to OnZipComplete or OnZipFailed (outside the lock) or starts
    /// the next worker. Once per frame, while extracting.
    static void Update();
    /// Stops and joins the worker, forgets both results, empties the queue, unbinds the
    /// callbacks and zeroes the counters. The unzipping mark stays as it is: a cut extraction
    /// leaves the update folder mixed until the version is installed again.
    static void ResetUnzipTask();
    /// Writes text into "quitcmd" of the current folder.
    static void SaveQuitStr(const std::string& text);

    /// The unzipping mark (saved at once).
    PROPERTY static bool IsUnZiping();
    PROPERTY static void IsUnZiping(bool value);

    static inline std::int64_t _unZipTotalCount = 0;
    /// Entries extracted; written by the worker.
    NOSCRIPT static inline std::atomic<std::int64_t> _unZipCount{0};
    /// The version of the zip the worker finished (n of n.zip, or the last '-' piece of its name).
    /// When OnZipVersionText gave a text, the version file holds it already.
    NOSCRIPT static inline Engine::Callback<void(std::string)> OnZipComplete;
    /// Asked on the main thread as a worker starts, with the version of its zip: the text of the
    /// version file that the worker saves once the zip is whole, or none (out of order) to
    /// extract without installing the version. Unbound: nothing is saved.
    NOSCRIPT static inline Engine::Callback<std::optional<std::string>(std::string)> OnZipVersionText;
    /// The failure text; the failed zip has been deleted.
    NOSCRIPT static inline Engine::Callback<void(std::string)> OnZipFailed;

    /// Zips waiting, head first (the head is the one being extracted).
    NOSCRIPT static inline std::deque<std::string> _unZipQueue;
    NOSCRIPT static inline Engine::Ref<Util::ThreadPool::WorkerThread> _unZipThread;

    /// Whether a failure's text says that the disk (or the file size allowed) is full.
    NOSCRIPT static bool IsDiskFull(const std::string& failure);

    /// The version a zip's file name gives: its stem's last '-' piece ("3-12.zip" gives "12").
    static std::string ZipVersion(const std::string& path);
    /// Extracts one zip into the update folder as the worker does, on the calling thread:
    /// entries that cannot be written at their place go to the conflict folder, an entry
    /// written at its place removes its conflict copy. Throws IoError; false when stopped.
    /// Files written are added to written, when given.
    NOSCRIPT static bool ExtractZip(const std::string& zipPath, std::stop_token stop,
                                    std::vector<std::filesystem::path>* written = nullptr);

private:
    static void Worker(std::string path, std::optional<std::string> versionText, std::stop_token stop);
    static void InstallVersion(const std::vector<std::filesystem::path>& written,
                               const std::string& versionText);

    static inline std::mutex _lock;
    static inline std::optional<std::string> _unZipSuccessVersion; // under _lock
    static inline std::optional<std::string> _unZipException;      // under _lock
    /// The failure lies in the zip itself, which is then deleted; under _lock.
    static inline bool _unZipDamaged = false;
};

/// Downloads of the hot update, keyed by their destination relative to the persistent data
/// folder ("HotfixCache/downloadFile/12.zip"). The registry survives restarts: downloads of an
/// earlier run are found again, and Update reports them once callbacks are bound.
class SCRIPT(Lua) BackgroundDownloadHelper {
public:
    /// false when a download is registered for filePath already.
    static bool StartDownload(const std::string& url, const std::string& filePath, std::int64_t size);
    static bool IsDownloading(const std::string& filePath);
    /// 0 to 1; 1 when nothing is registered for filePath.
    static float GetProgress(const std::string& filePath);
    /// Logs the registered downloads; true when there is any.
    static bool IsWork();
    /// Reports every ended download to the callbacks and disposes it. Downloads whose callback
    /// is not bound stay registered for a later step. Stops after the first success of a step.
    static void Update();
    static void Dispose(const std::string& filePath);
    static void DisposeAll();

    /// (full path, URL) of a finished download.
    NOSCRIPT static inline Engine::Callback<void(std::string, std::string)> onComplete;
    /// (key) of a failed download.
    NOSCRIPT static inline Engine::Callback<void(std::string)> onFailed;
};
