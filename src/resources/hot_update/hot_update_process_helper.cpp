#include "resources/hot_update/hot_update_process_helper.h"

#include "core/archive/zip_helper.h"
#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/io/download_service.h"
#include "engine/io/extract_archive.h"
#include "engine/io/http_client.h"
#include "engine/io/staged_file.h"
#include "engine/io/zip_archive.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/platform/preferences.h"
#include "net/sdk/sdk_helper.h"
#include "resources/asset/resource_const.h"
#include "resources/files/file_path_operation.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <utility>

namespace fs = std::filesystem;
using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;

namespace {

const char* const UnzipMarkKey = "HotUpdateProcessHelper.UnZiping";

// The content server's small texts: one polled request with the flow's 5-second time-out.
void FetchText(const std::string& url, Engine::Callback<void(std::optional<std::string>)> done) {
    Engine::HttpRequest request{.url = url, .connectTimeout = 5, .responseTimeout = 5, .readTimeout = 5};
    Engine::HttpClient::Main().Send(request, [url, done](const Engine::Ref<Engine::HttpTransfer>& t) {
        const auto& r = t->Response();
        if (r.IsSuccess()) {
            done(r.body);
            return;
        }
        DebugHelper::LogWarning(url + " " + r.Describe(), DebugTypeEnum::DownLoadLog);
        done(std::nullopt);
    });
}

} // namespace

void HotUpdateProcessHelper::RequestCdnVersionFile(
    Engine::Callback<void(Engine::Ref<VersionFile>)> callback) {
    FilePathOperation::CreatePath(ResourceConst::Resource_DownloadPath);
    const std::string url =
        ResourceConst::CDNUrl() + "/VersionFile" + ResourceConst::ChannelSuffix() + ".txt";
    FetchText(url, [callback](std::optional<std::string> text) {
        callback(text ? Engine::MakeRef<VersionFile>(*text) : Engine::Ref<VersionFile>());
    });
}

void HotUpdateProcessHelper::RequestZipFilesInfo(
    Engine::Callback<void(std::optional<Engine::Json>)> callback) {
    FetchText(ResourceConst::CDNUrl_AssetBundle() + "/FileInfo.txt",
              [callback](std::optional<std::string> text) {
                  if (!text) {
                      callback(std::nullopt);
                      return;
                  }
                  std::optional<Engine::Json> list;
                  try {
                      list = Engine::Json::Parse(*text);
                      if (!list->IsObject()) throw Engine::FormatError("FileInfo.txt is no JSON object");
                  } catch (const std::exception& e) {
                      DebugHelper::LogError(Engine::DescribeException(e), DebugTypeEnum::DownLoadLog);
                      callback(std::nullopt);
                      return;
                  }
                  try {
                      callback(std::move(list));
                  } catch (const std::exception& e) {
                      DebugHelper::LogError(Engine::DescribeException(e), DebugTypeEnum::DownLoadLog);
                      callback(std::nullopt);
                  }
              });
}

void HotUpdateProcessHelper::EventReport(const std::string& eventName, const std::string& content) {
    Engine::Json json = Engine::Json::Object();
    json.Set("content", Engine::Json(content));
    // Without a Java side every call would only log its failure.
    if (Engine::JavaBridge::Current().HasJava())
        Game::SDKHelper::ClientEventLog_ThinkingData("Hotfix_" + eventName, json.Dump());
}

bool HotUpdateProcessHelper::IsUnZiping() {
    return Engine::PreferenceStore::Instance().GetInt(UnzipMarkKey, 0) == 1;
}

void HotUpdateProcessHelper::IsUnZiping(bool value) {
    auto& prefs = Engine::PreferenceStore::Instance();
    prefs.SetInt(UnzipMarkKey, value ? 1 : 0);
    prefs.Save();
}

bool HotUpdateProcessHelper::IsDiskFull(const std::string& failure) {
    // The errors reach here as text: that of the system's own message for each cause.
    for (int err : {ENOSPC, EDQUOT, EFBIG})
        if (failure.find(std::strerror(err)) != std::string::npos) return true;
    return false;
}

std::string HotUpdateProcessHelper::ZipVersion(const std::string& path) {
    const std::string stem = fs::path(path).stem().string();
    const auto dash = stem.rfind('-');
    return dash == std::string::npos ? stem : stem.substr(dash + 1);
}

void HotUpdateProcessHelper::UnZip_Enqueue(const std::string& path) {
    _unZipTotalCount += ZipHelper::GetZipFileCount(path);
    DebugHelper::Log(Engine::Format("----------PushhToUnZip_Thread filename = {0} _unZipTotalCount = {1}",
                                    fs::path(path).filename().string(), _unZipTotalCount),
                     DebugTypeEnum::DownLoadLog);
    _unZipQueue.push_back(path);
}

bool HotUpdateProcessHelper::ExtractZip(const std::string& zipPath, std::stop_token stop,
                                        std::vector<fs::path>* written) {
    const fs::path update = ResourceConst::Resource_UpdatePath;
    const fs::path conflict = ResourceConst::Resource_ConflictPath;
    Engine::CreateFolders(update);
    Engine::CreateFolders(conflict);
    // Temporary files of an extraction that a kill cut short.
    Engine::RemoveStagedLeftovers(update);

    Engine::ExtractOptions options;
    options.stop = stop;
    // InstallVersion flushes every file before the version file names them.
    options.startWriteback = written != nullptr;
    // A few threads write the files side by side; more only contend for the same folders.
    options.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // The version file is written only once the whole zip is in.
    options.skip = [](const Engine::ZipEntry& e) { return e.name == VersionFile::FileName; };
    options.onEntry = [&](const Engine::ExtractedEntry& e) {
        _unZipCount.fetch_add(1, std::memory_order_relaxed);
        if (e.entry.isFolder || e.entry.name == VersionFile::FileName) return; // nothing was written
        if (written) written->push_back(e.path);
        // A copy that an earlier failure put aside must never be laid over this newer file.
        if (e.path.native().starts_with(update.native())) {
            std::error_code ec;
            fs::remove(conflict / e.path.lexically_relative(update), ec);
        }
    };
    options.onWriteFailure = [&](const fs::path& target, const Engine::IoError&) -> std::optional<fs::path> {
        std::error_code ec;
        const fs::path relative = fs::relative(target, update, ec);
        if (ec || relative.empty() || relative.native().starts_with("..")) return std::nullopt;
        const fs::path aside = conflict / relative;
        DebugHelper::LogWarning("解压发现读写流冲突文件 " + target.string() + " " + aside.string(),
                                DebugTypeEnum::DownLoadLog);
        return aside;
    };
    return Engine::ExtractArchive(zipPath, update, options).completed;
}

namespace {

// Opens a file or folder for flushing; throws IoError.
int OpenToFlush(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) throw Engine::IoError("cannot flush " + path.string() + ": " + std::strerror(errno));
    return fd;
}

// The data of every file goes to the disk (written out as one stream, without a journal commit
// for each), then the folders are flushed, from the deepest up to the roots: that commits the
// names, those of folders the extraction made too, and the disk's cache.
void FlushFiles(const std::vector<fs::path>& files, const std::vector<fs::path>& roots) {
    constexpr std::size_t Batch = 256; // files open at a time
    std::set<fs::path, std::greater<>> folders;
    // The file's own folder and every one above it up to the root that holds it.
    auto addFolders = [&](const fs::path& file) {
        const auto root = std::ranges::find_if(roots, [&](const fs::path& r) {
            const fs::path inside = file.lexically_relative(r);
            return !inside.empty() && *inside.begin() != "..";
        });
        for (fs::path up = file.parent_path(); folders.insert(up).second; up = up.parent_path())
            if (root == roots.end() || up == *root || !up.has_relative_path()) break;
    };
    for (std::size_t from = 0; from < files.size(); from += Batch) {
        const std::size_t to = std::min(files.size(), from + Batch);
        std::vector<int> fds;
        try {
            for (std::size_t i = from; i < to; ++i) {
                fds.push_back(OpenToFlush(files[i], 0));
                ::sync_file_range(fds.back(), 0, 0, SYNC_FILE_RANGE_WRITE);
                addFolders(files[i]);
            }
            for (std::size_t i = from; i < to; ++i)
                if (::sync_file_range(fds[i - from], 0, 0,
                                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                          SYNC_FILE_RANGE_WAIT_AFTER) != 0)
                    throw Engine::IoError("cannot flush " + files[i].string() + ": " + std::strerror(errno));
        } catch (...) {
            for (int fd : fds) ::close(fd);
            throw;
        }
        for (int fd : fds) ::close(fd);
    }
    for (const auto& folder : folders) {
        const int fd = OpenToFlush(folder, O_DIRECTORY);
        const int result = ::fsync(fd);
        const int err = errno;
        ::close(fd);
        if (result != 0) throw Engine::IoError("cannot flush " + folder.string() + ": " + std::strerror(err));
    }
}

} // namespace

// Everything extracted reaches the disk before the version file names it.
void HotUpdateProcessHelper::InstallVersion(const std::vector<fs::path>& written,
                                            const std::string& versionText) {
    FlushFiles(written, {fs::path(ResourceConst::Resource_UpdatePath),
                         fs::path(ResourceConst::Resource_ConflictPath)});
    // The folder is whole again before it is named.
    IsUnZiping(false);
    Engine::WriteFileAtomically(fs::path(ResourceConst::Resource_UpdatePath) / VersionFile::FileName,
                                versionText);
}

void HotUpdateProcessHelper::Worker(std::string path, std::optional<std::string> versionText,
                                    std::stop_token stop) {
    bool extracting = false;
    try {
        const std::string version = ZipVersion(path);
        DebugHelper::Log("----------StartUnZip_Thread version = " + version, DebugTypeEnum::DownLoadLog);
        // Saved before anything is written, so a kill from here on is seen at the next start.
        IsUnZiping(true);
        extracting = true;
        std::vector<fs::path> written;
        if (!ExtractZip(path, stop, &written) || stop.stop_requested())
            return; // cancelled: the mark stays set
        extracting = false;
        if (versionText) InstallVersion(written, *versionText);
        std::lock_guard lock(_lock);
        _unZipSuccessVersion = version;
        DebugHelper::Log("----------UnzipSuccess success version = " + version, DebugTypeEnum::DownLoadLog);
    } catch (const std::exception& e) {
        std::lock_guard lock(_lock);
        _unZipException = Engine::DescribeException(e);
        _unZipDamaged = extracting;
        _unZipSuccessVersion.reset();
    }
}

void HotUpdateProcessHelper::Update() {
    if (_unZipThread && !_unZipThread->IsRunning()) {
        _unZipThread->Join();
        _unZipThread = nullptr;
    }
    std::optional<std::string> version, failure;
    bool damaged = false;
    {
        std::lock_guard lock(_lock);
        version.swap(_unZipSuccessVersion);
        if (!version) failure.swap(_unZipException);
        damaged = std::exchange(_unZipDamaged, false);
    }
    if (version) {
        if (_unZipQueue.empty())
            DebugHelper::LogError("----------PushhToUnZip_Thread Success _unZipQueue.Count == 0",
                                  DebugTypeEnum::DownLoadLog);
        else
            _unZipQueue.pop_front();
        auto complete = OnZipComplete;
        complete(*version);
        return;
    }
    if (failure) {
        DebugHelper::LogError(*failure, DebugTypeEnum::DownLoadLog);
        // A damaged zip of the right length would otherwise count as downloaded for ever; after
        // a failed save or on a full disk the zip is sound and installs at the next run.
        if (damaged && !IsDiskFull(*failure) && !_unZipQueue.empty()) {
            std::error_code ec;
            fs::remove(_unZipQueue.front(), ec);
        }
        auto failed = OnZipFailed;
        failed(*failure);
        return;
    }
    if (!_unZipQueue.empty() && !_unZipThread) {
        const std::string path = _unZipQueue.front();
        std::optional<std::string> versionText;
        if (OnZipVersionText) {
            auto text = OnZipVersionText;
            versionText = text(ZipVersion(path));
        }
        auto worker = Util::ThreadPool::ThreadPoolManager::Instance()->NewThread(
            [path, versionText](std::stop_token stop) { Worker(path, versionText, stop); });
        worker->Priority(Util::ThreadPool::ThreadPriority::Highest);
        _unZipThread = worker;
        worker->Start();
    }
}

void HotUpdateProcessHelper::ResetUnzipTask() {
    if (_unZipThread) {
        _unZipThread->RequestStop();
        _unZipThread->Join();
        _unZipThread = nullptr;
    }
    {
        std::lock_guard lock(_lock);
        _unZipSuccessVersion.reset();
        _unZipException.reset();
        _unZipDamaged = false;
    }
    _unZipQueue.clear();
    OnZipComplete = nullptr;
    OnZipFailed = nullptr;
    OnZipVersionText = nullptr;
    _unZipTotalCount = 0;
    _unZipCount = 0;
}

void HotUpdateProcessHelper::SaveQuitStr(const std::string& text) {
    Engine::WriteFileAtomically(fs::current_path() / "quitcmd", text);
}

// ---------------------------------------------------------------------------------------------

bool BackgroundDownloadHelper::StartDownload(const std::string& url, const std::string& filePath,
                                             std::int64_t size) {
    auto& service = Engine::DownloadService::Instance();
    if (service.IsRegistered(filePath)) return false;
    Engine::Log::Plain(Engine::Format(
        "BackgroundDownloadHelper.StartDownload url = {0}, filePath = {1}, size = {2}", url, filePath, size));
    return service.Start(url, filePath, size);
}

bool BackgroundDownloadHelper::IsDownloading(const std::string& filePath) {
    return Engine::DownloadService::Instance().IsRegistered(filePath);
}

float BackgroundDownloadHelper::GetProgress(const std::string& filePath) {
    auto d = Engine::DownloadService::Instance().Find(filePath);
    return d ? d->progress : 1.f;
}

bool BackgroundDownloadHelper::IsWork() {
    const auto list = Engine::DownloadService::Instance().List();
    DebugHelper::Log(Engine::Format("-------BackgroundDownloadHelper.IsWork count = {0}", list.size()),
                     DebugTypeEnum::DownLoadLog);
    for (const auto& d : list)
        DebugHelper::Log(Engine::Format("-------BackgroundDownloadHelper.IsWork filePath = {0},  pro = {1}",
                                        d.key, d.progress),
                         DebugTypeEnum::DownLoadLog);
    return !list.empty();
}

void BackgroundDownloadHelper::Update() {
    auto& service = Engine::DownloadService::Instance();
    const auto list = service.List();
    if (list.empty()) return;
    std::vector<std::string> needDisposeList;
    for (const auto& d : list) {
        if (d.status == Engine::DownloadService::Status::Downloading) continue;
        if (d.status == Engine::DownloadService::Status::Done) {
            // Nobody to tell yet (a download of an earlier run): it waits for the flow.
            if (!onComplete) continue;
            Engine::Log::Plain("-------BackgroundDownloadHelper.Done url = " + d.url +
                               ", filePath = " + d.key);
            needDisposeList.push_back(d.key);
            auto complete = onComplete;
            complete(service.PathOf(d.key).string(), d.url);
            break;
        }
        if (!onFailed) continue;
        Engine::Log::Warning("-------BackgroundDownloadHelper.Failed url = " + d.url +
                             ", filePath = " + d.key + " " + d.error);
        needDisposeList.push_back(d.key);
        auto failed = onFailed;
        failed(d.key);
    }
    for (const auto& key : needDisposeList) service.Dispose(key);
}

void BackgroundDownloadHelper::Dispose(const std::string& filePath) {
    Engine::DownloadService::Instance().Dispose(filePath);
}

void BackgroundDownloadHelper::DisposeAll() {
    Engine::DownloadService::Instance().DisposeAll();
}
