// DownloadService: background downloads into files, keyed by their destination, that outlive
// the process.
//
// A download is registered under its key, the destination's path relative to the service's
// folder (the persistent folder for the app's service). The registry is a JSON file that is
// written beside its place and renamed, so a kill never damages it; the next service finds
// every download that was registered and resumes those that had not ended. Bytes go to
// "<destination>.part" and the finished file is renamed into its place, so the destination is
// either missing or whole.
//
// - Start deletes the destination first. With an expected size, an existing ".part" is kept
//   and the transfer resumes from its end with a byte range; a ".part" that already has the
//   expected size is finished without any request; a longer one is deleted. Without an
//   expected size (0) the ".part" is deleted and the download starts from byte 0.
// - A resumed request carries If-Range with the validator of the answer the ".part" began with
//   (a strong ETag, else Last-Modified; kept beside it as "<destination>.part.validator"), so a
//   file published anew since is sent whole. A server that answers a ranged request with the
//   whole file (200) is written from byte 0.
// - A download ends Done when its bytes are all there (the expected size, when given) and
//   Failed otherwise; a failed one keeps its ".part" for a later resume, unless the ".part" is
//   longer than the file. Ended downloads stay registered, with their status, until Dispose.
//
//     auto& downloads = DownloadService::Instance();
//     downloads.Start(url, "HotfixCache/downloadFile/12.zip", size);
//     ...each frame:
//     if (auto d = downloads.Find(key); d && d->status == DownloadService::Status::Done) { ...;
//     downloads.Dispose(key); }
//
// The transfers run on one worker thread of the service (no thread per download); every
// member may be called from any thread and returns at once. Destroying the service (or
// ReleaseInstance) stops the worker promptly; unfinished downloads stay registered.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class DownloadService {
public:
    enum class Status { Downloading, Done, Failed };

    struct Download {
        std::string key;
        std::string url;
        std::int64_t expectedSize = 0;
        Status status = Status::Downloading;
        /// Bytes in the destination's ".part" (or the file, once done).
        std::int64_t received = 0;
        /// The whole file's length when known (the expected size, or what the server said), else -1.
        std::int64_t total = -1;
        /// 0 to 1; 1 once done; 0 while the length is unknown; a length of 0 gives 1.
        float progress = 0;
        /// Why it failed, for logs.
        std::string error;
    };

    /// Downloads below root, registered in the file registry (whose folder must exist).
    /// Reads what an earlier service left there and resumes the unfinished downloads.
    DownloadService(std::filesystem::path root, std::filesystem::path registry);
    ~DownloadService();
    DownloadService(const DownloadService&) = delete;
    DownloadService& operator=(const DownloadService&) = delete;

    /// The app's service: keys relative to the persistent folder, registry "downloads.json"
    /// there. Made on first use; stopped at quit.
    static DownloadService& Instance();
    static void ReleaseInstance();

    /// false when a download is registered under key already. Throws ArgumentError for an
    /// empty address or a key that is absolute or climbs out of the folder.
    bool Start(std::string_view url, std::string_view key, std::int64_t expectedSize = 0);
    bool IsRegistered(std::string_view key) const;
    std::optional<Download> Find(std::string_view key) const;
    /// Every registered download, in the order of registration.
    std::vector<Download> List() const;
    /// Stops the download (its ".part" stays) and removes it from the registry.
    void Dispose(std::string_view key);
    void DisposeAll();

    /// The destination of a key.
    std::filesystem::path PathOf(std::string_view key) const;
    const std::filesystem::path& Root() const noexcept;

    /// Waits until the download has ended (or is not registered), for at most seconds; gives
    /// what Find gives then. For tools and tests: the game polls.
    std::optional<Download> WaitForEnd(std::string_view key, double seconds);

    /// Waits until the registry on disk holds every change made so far (tests, and a clean
    /// shutdown); false when writing it failed.
    bool Flush();

private:
    struct State;
    std::unique_ptr<State> state_;
};

const char* DownloadStatusName(DownloadService::Status status) noexcept;

} // namespace Engine
