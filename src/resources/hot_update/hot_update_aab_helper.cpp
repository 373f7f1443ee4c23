/*
 * Fetches store asset packs and makes their folders searchable for bundles. The store pointer, the
 * pack table and AssetPackPathsList are static and shared, so the size query, the reporting
 * download and the batch coroutine work on the same packs and add folders to the one list that
 * TryGetPath searches. In the update flow, HotUpdateAABState::Enter starts the coroutine, which
 * calls onStart, then onProgress after each poll, then onComplete. Success leads straight to
 * GetUpdateFile; failure first removes the packs, sets the small version and records the error
 * mark, then goes to the same state.
 */
#include "resources/hot_update/hot_update_aab_helper.h"

#include "core/app/game_start.h"
#include "core/async/async_operation_manager.h"
#include "core/async/coroutine_loader.h"
#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/format.h"
#include "engine/platform/preferences.h"
#include "engine/scene/scene.h"
#include "resources/asset/resource_const.h"
#include "resources/hot_update/hot_update_process_helper.h"

#include <filesystem>
#include <map>
#include <memory>

namespace fs = std::filesystem;
using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;

namespace {

const char* const ErrorVersionKey = "HotUpdateAABHelper.AABErrorVersion";

std::string ErrorName(std::int32_t error) {
    switch (error) {
    case AssetPackStore::NoError:
        return "NoError";
    case AssetPackStore::AppUnavailable:
        return "AppUnavailable";
    case AssetPackStore::BundleUnavailable:
        return "BundleUnavailable";
    case AssetPackStore::NetworkError:
        return "NetworkError";
    case AssetPackStore::AccessDenied:
        return "AccessDenied";
    case AssetPackStore::InsufficientStorage:
        return "InsufficientStorage";
    case AssetPackStore::AssetBundleLoadingError:
        return "AssetBundleLoadingError";
    case AssetPackStore::Canceled:
        return "Canceled";
    case AssetPackStore::InternalError:
        return "InternalError";
    case AssetPackStore::PlayStoreNotFound:
        return "PlayStoreNotFound";
    case AssetPackStore::NetworkUnrestricted:
        return "NetworkUnrestricted";
    case AssetPackStore::AppNotOwned:
        return "AppNotOwned";
    default:
        return std::to_string(error);
    }
}

// Sums regular files at every depth. The iterator is built without an error_code and throws if the
// folder cannot be opened, so DownloadSize tests is_directory first.
std::int64_t TreeBytes(const fs::path& folder) {
    std::int64_t sum = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) sum += static_cast<std::int64_t>(e.file_size());
    return sum;
}

} // namespace

FolderAssetPackStore::FolderAssetPackStore(std::string source, std::string delivered)
    : source_(std::move(source))
    , delivered_(std::move(delivered)) {}

// A delivered pack costs 0 bytes; one missing from the source also gives 0, but with
// BundleUnavailable, so the size alone does not tell the two apart.
std::pair<std::int64_t, AssetPackStore::Error> FolderAssetPackStore::DownloadSize(const std::string& pack) {
    std::error_code ec;
    if (!fs::is_directory(fs::path(source_) / pack, ec)) return {0, BundleUnavailable};
    return {IsDownloaded(pack) ? 0 : TreeBytes(fs::path(source_) / pack), NoError};
}

void FolderAssetPackStore::StartBatch(const std::vector<std::string>& packs) {
    batch_.clear();
    for (const auto& p : packs) batch_.push_back({.name = p});
}

// Brings the first unfinished request to its end and returns a copy of the whole batch. With packs
// A and B, the first poll ends A and leaves B at progress 0, and the second ends B.
std::vector<AssetPackStore::Request> FolderAssetPackStore::Poll() {
    // One pack a poll, so a batch takes some frames, as a store's does.
    for (auto& r : batch_) {
        if (r.done) continue;
        const fs::path from = fs::path(source_) / r.name, to = fs::path(delivered_) / r.name;
        std::error_code ec;
        if (!fs::is_directory(from, ec)) {
            r.error = BundleUnavailable;
        } else {
            // The copy is made beside the target and renamed last, so a folder under the pack's
            // own name is a finished copy, which IsDownloaded relies on. A staged folder left by
            // an interrupted copy is removed first.
            const fs::path staged = to.string() + ".part";
            fs::remove_all(staged, ec);
            Engine::CreateFolders(staged.parent_path());
            fs::copy(from, staged, fs::copy_options::recursive, ec);
            // Each step runs only if the one before left ec clear, so a failed copy leaves the
            // earlier delivered folder in place. The old folder has to go before the rename,
            // because renaming onto a non-empty directory fails.
            if (!ec) fs::remove_all(to, ec);
            if (!ec) fs::rename(staged, to, ec);
            if (ec) r.error = InsufficientStorage;
        }
        // Failed requests also end with progress 1 and done, so callers must read error to tell
        // failure from success.
        r.progress = 1;
        r.done = true;
        break;
    }
    return batch_;
}

bool FolderAssetPackStore::IsDownloaded(const std::string& pack) {
    std::error_code ec;
    return fs::is_directory(fs::path(delivered_) / pack, ec);
}

std::string FolderAssetPackStore::Location(const std::string& pack) {
    return IsDownloaded(pack) ? (fs::path(delivered_) / pack).string() : "";
}

// Changes only a request that is not done yet; a finished pack keeps its result, and Poll skips
// the cancelled one from then on.
void FolderAssetPackStore::Cancel(const std::string& pack) {
    for (auto& r : batch_)
        if (r.name == pack && !r.done) {
            r.done = true;
            r.error = Canceled;
        }
}

void FolderAssetPackStore::Remove(const std::string& pack) {
    std::error_code ec;
    fs::remove_all(fs::path(delivered_) / pack, ec);
}

// ---------------------------------------------------------------------------------------------

const std::map<std::string, std::pair<HotUpdateAABHelper::EAssetPackType, std::int32_t>>&
HotUpdateAABHelper::AssetPackDict() {
    return _assetPackDict;
}

std::vector<std::string> HotUpdateAABHelper::DownloadAssetPackNamesArray() {
    std::vector<std::string> names;
    for (const auto& [name, row] : _assetPackDict)
        if (row.first != EAssetPackType::EInstallTime) names.push_back(name);
    return names;
}

bool HotUpdateAABHelper::HasGoogleAssetPack() {
    try {
        if (ResourceConst::Area() == ResourceConstHelper::ToNumString(0)) return false;
    } catch (const std::exception&) {
        // No area in the channel description: not the mainland.
    }
    return !DownloadAssetPackNamesArray().empty();
}

// The stored value is a version, not a flag: a mark saved under another app version does not
// match, so it lapses with an app update without being deleted.
bool HotUpdateAABHelper::IsAABError() {
    const std::string version = VersionFile::GetRootVersion()->GetSimpleVersion();
    return Engine::PreferenceStore::Instance().GetString(ErrorVersionKey, "") == version;
}

void HotUpdateAABHelper::IsAABError(bool value) {
    if (value)
        Engine::Preferences::SetString(ErrorVersionKey, VersionFile::GetRootVersion()->GetSimpleVersion());
    else
        Engine::Preferences::DeleteKey(ErrorVersionKey);
    Engine::Preferences::Save();
}

// Folders are tried in the order they were added, so the earlier pack wins when two hold the same
// bundle path. The file is tested on each call, so a listed folder whose content is gone gives no
// match.
bool HotUpdateAABHelper::TryGetPath(const std::string& assetBundlePath, std::string& aabPath) {
    for (const auto& folder : AssetPackPathsList) {
        const std::string path = Engine::Format("{0}/{1}", folder, assetBundlePath);
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) {
            aabPath = path;
            return true;
        }
    }
    aabPath.clear();
    return false;
}

// No store, an empty location or a folder already listed leaves the list unchanged, so the size
// query and the download reports can call this repeatedly for one pack.
void HotUpdateAABHelper::TryAddAssetPackPath(const std::string& assetPackName) {
    if (!store) return;
    const std::string folder = store->Location(assetPackName);
    if (folder.empty()) return;
    for (const auto& p : AssetPackPathsList)
        if (p == folder) return;
    DebugHelper::LogWarning("-------AndroidAssetPacks.GetAssetPackPath name = " + assetPackName +
                                " path = " + folder,
                            DebugTypeEnum::Base);
    AssetPackPathsList.push_back(folder);
}

// Stops at the first pack that is not delivered; by then the folders of the packs before it are
// already in the list. With a store but no pack to download, the answer is true.
bool HotUpdateAABHelper::CheckAssetPackReady() {
    if (!store) return false;
    for (const auto& name : DownloadAssetPackNamesArray()) {
        if (!store->IsDownloaded(name)) return false;
        AddAssetPackPath(name);
    }
    return true;
}

// Appends without comparing, unlike TryAddAssetPackPath, so a pack added twice is listed twice.
// CoLoadAssetPackBatch empties the list before it uses this.
void HotUpdateAABHelper::AddAssetPackPath(const std::string& assetPackName) {
    if (!store) return;
    const std::string location = store->Location(assetPackName);
    DebugHelper::LogInfo("-------PlayAssetDelivery.GetAssetLocation  " + assetPackName + " " + location,
                         DebugTypeEnum::Base);
    AssetPackPathsList.push_back(location);
}

void HotUpdateAABHelper::CancelAssetPackDownload(const std::string& assetPackName) {
    if (store) store->Cancel(assetPackName);
}

void HotUpdateAABHelper::GetAssetPackSizeAsync(Engine::Callback<void(std::uint64_t, bool)> callback) {
    // The store answers in a later frame.
    Engine::MakeRef<Util::BaseAsyncOperation>(
        [callback] {
            // With A delivered and B still needing 300 bytes, the callback gets (300, true) and
            // A's folder is listed. Without a store the size is 0, and any downloadable pack makes
            // needDownload true.
            const auto packs = DownloadAssetPackNamesArray();
            std::uint64_t size = 0;
            if (store)
                for (const auto& name : packs)
                    size += static_cast<std::uint64_t>(store->DownloadSize(name).first);
            DebugHelper::LogWarning(
                Engine::Format("-------AndroidAssetPacks.GetAssetPackStateAsync size = {0}", size),
                DebugTypeEnum::Base);
            bool needDownload = false;
            for (const auto& name : packs) {
                if (!store || !store->IsDownloaded(name)) {
                    needDownload = true;
                    break;
                }
                TryAddAssetPackPath(name);
            }
            callback(size, needDownload);
            return true;
        },
        Engine::Callback<void()>());
}

namespace {
// The store's pack statuses that the reports carry.
constexpr std::int32_t Downloading = 2, Completed = 4, Failed = 5, Canceled = 6, WaitingForWifi = 7;

// The error is tested before done, because Poll sets done on failed requests too. The store's
// error 9 (Canceled) becomes status 6, and any other error becomes 5.
std::int32_t StatusOf(const AssetPackStore::Request& r) {
    if (r.error == AssetPackStore::Canceled) return Canceled;
    if (r.error != AssetPackStore::NoError) return Failed;
    if (r.done) return Completed;
    return r.waitsForWifi ? WaitingForWifi : Downloading;
}
} // namespace

void HotUpdateAABHelper::DownloadAllAssetPack(Engine::Callback<void(AssetPackDownloadInfo)> callback) {
    if (!store) return;
    const auto packs = DownloadAssetPackNamesArray();
    std::map<std::string, std::int64_t> sizes;
    // Sizes are taken before the batch starts: FolderAssetPackStore answers 0 for a pack once it
    // is delivered, and the completion report still needs the full size.
    for (const auto& name : packs) sizes[name] = store->DownloadSize(name).first;
    store->StartBatch(packs);
    // The last status of each pack must survive between polls, and the closure is not mutable, so
    // the map sits behind a shared pointer.
    auto last = std::make_shared<std::map<std::string, std::int32_t>>();
    Engine::MakeRef<Util::BaseAsyncOperation>(
        [callback, sizes, last] {
            if (!store) return true;
            bool ended = true;
            for (const auto& r : store->Poll()) {
                AssetPackDownloadInfo info{.name = r.name, .status = StatusOf(r)};
                const auto size = sizes.find(r.name);
                info.totalSize = size == sizes.end() ? 0 : size->second;
                info.bytesDownloaded =
                    static_cast<std::int64_t>(r.progress * static_cast<float>(info.totalSize));
                // This has to come before the skip below, or a pack that keeps downloading with an
                // unchanged status would let the operation end early.
                if (info.status == Downloading || info.status == WaitingForWifi) ended = false;
                // A pack met for the first time starts at 0, which StatusOf never returns, so its
                // first state is reported. With A and B in the folder store, poll one reports A as
                // 4 and B as 2; poll two reports only B as 4 and ends.
                auto& seen = (*last)[r.name];
                if (seen == info.status) continue;
                seen = info.status;
                DebugHelper::LogWarning(
                    Engine::Format(
                        "-------AndroidAssetPacks.DownloadAssetPackAsync name = {0} status = {1} ({2}/{3})",
                        info.name, info.status, info.bytesDownloaded, info.totalSize),
                    DebugTypeEnum::Base);
                if (info.status == Completed) TryAddAssetPackPath(info.name);
                callback(info);
            }
            return ended;
        },
        Engine::Callback<void()>());
}

void HotUpdateAABHelper::CancelDownloadAllAssetPack() {
    if (!store) return;
    for (const auto& name : DownloadAssetPackNamesArray()) store->Cancel(name);
}

void HotUpdateAABHelper::CancelCoLoadAssetPackBatch() {
    if (!store) return;
    for (const auto& name : DownloadAssetPackNamesArray()) store->Remove(name);
}

Engine::Sequence HotUpdateAABHelper::CoLoadAssetPackBatch(Engine::Callback<void(std::int64_t)> onStart,
                                                          Engine::Callback<void(std::int64_t)> onProgress,
                                                          Engine::Callback<void(std::int32_t)> onComplete) {
    _batchAssetPackSize.clear();
    AssetPackPathsList.clear();
    if (!store) {
        onComplete(AssetPackStore::PlayStoreNotFound);
        co_return;
    }
    std::int64_t total = 0;
    const auto names = DownloadAssetPackNamesArray();
    for (const auto& name : names) {
        auto [size, error] = store->DownloadSize(name);
        // One pack without a size ends the run before onStart and before anything is fetched.
        if (error != AssetPackStore::NoError) {
            DebugHelper::Log(
                Engine::Format("-------PlayAssetDelivery.GetDownloadSize error = {0}", ErrorName(error)),
                DebugTypeEnum::Base);
            onComplete(error);
            co_return;
        }
        _batchAssetPackSize[name] = size;
        total += size;
        DebugHelper::LogInfo(
            Engine::Format("-------PlayAssetDelivery.GetDownloadSize name = {0} downloadSize = {1}", name,
                           size),
            DebugTypeEnum::Base);
    }
    onStart(total);
    DebugHelper::LogInfo("-------PlayAssetDelivery.RetrieveAssetPackBatchAsync -----", DebugTypeEnum::Base);
    store->StartBatch(names);
    std::vector<AssetPackStore::Request> requests;
    for (;;) {
        requests = store->Poll();
        bool done = true;
        std::int64_t current = 0;
        for (const auto& r : requests) {
            // Progress is weighted by size: with A of 100 bytes done and B of 300 not begun,
            // current is 100 of 400. A pack whose size was 0 adds nothing to either figure.
            current +=
                static_cast<std::int64_t>(r.progress * static_cast<float>(_batchAssetPackSize[r.name]));
            if (r.waitsForWifi && !store->ConfirmCellularData())
                DebugHelper::LogError("LoadAssetPackCoroutine User not allowed !", DebugTypeEnum::Base);
            done = done && r.done;
        }
        onProgress(current);
        if (done) break;
        co_await Engine::NextFrame();
    }
    // Results are read in batch order and the first failure ends the run. Packs before it are
    // already in the path list; those after it are not looked at.
    for (const auto& r : requests) {
        if (r.error == AssetPackStore::NoError) {
            AddAssetPackPath(r.name);
            continue;
        }
        DebugHelper::Log(
            Engine::Format("-------PlayAssetDelivery.RetrieveAssetPackBatchAsync error ----- {0} error = {1}",
                           r.name, ErrorName(r.error)),
            DebugTypeEnum::Base);
        onComplete(r.error);
        co_return;
    }
    onComplete(AssetPackStore::NoError);
}

// ---------------------------------------------------------------------------------------------

namespace Game::HotUpdate {

void HotUpdateAABState::Enter(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs&) {
    _step = 1;
    _data = data;
    data->m_GooglebyteCount_Total = 0;
    data->m_GooglebyteCount_Download = 0;
    HotUpdateManager::Instance()->ExcuteProgress(static_cast<std::int32_t>(HotUpdateProEnum::GoogleAssetPack),
                                                 1);
    Engine::Ref<HotUpdateAABState> self(this);
    // The coroutine can finish after the machine was stopped, replaced or moved to another state.
    // Stop nulls m_manager, so that is tested before use, and a late completion then changes
    // nothing.
    auto live = [data] {
        return data->m_manager && data->m_manager->IsCurrent() &&
               data->m_manager->GetCurType() == HotUpdateStateEnum::GoogleAssetPack;
    };
    auto sequence = HotUpdateAABHelper::CoLoadAssetPackBatch(
        [data](std::int64_t total) { data->m_GooglebyteCount_Total = static_cast<std::uint64_t>(total); },
        [data](std::int64_t bytes) {
            data->m_GooglebyteCount_Download = static_cast<std::uint64_t>(bytes);
            // A total of 0, as when the packs are already delivered, counts as full progress and
            // avoids dividing by zero. Otherwise 100 of 400 bytes gives 0.25.
            const float share = data->m_GooglebyteCount_Total == 0
                                    ? 1.f
                                    : static_cast<float>(static_cast<double>(bytes) /
                                                         static_cast<double>(data->m_GooglebyteCount_Total));
            HotUpdateManager::Instance()->ExcuteProgress(
                static_cast<std::int32_t>(HotUpdateProEnum::GoogleAssetPack), share);
        },
        [self, data, live](std::int32_t error) {
            if (!live()) return;
            if (error == AssetPackStore::NoError) {
                DebugHelper::LogWarning(
                    "--------------HotUpdateAABHelper.DownloadAllAssetPack All Prepared!-----------------",
                    DebugTypeEnum::Base);
                data->m_manager->ChangeState(HotUpdateStateEnum::GetUpdateFile);
                return;
            }
            HotUpdateAABHelper::CancelCoLoadAssetPackBatch();
            HotUpdateProcessHelper::EventReport(Engine::Format("GoogleAssetPackFailed_{0}", ErrorName(error)),
                                                "");
            self->Fallback(data);
        });
    if (auto root = ::GameStart::Instance())
        m_run = root->StartSequence(std::move(sequence));
    else
        m_run = Util::CoroutineLoader::Instance()->Do([&sequence] { return std::move(sequence); });
}

// The small version comes from the install-time row, 8 in the shipped table, or 0 without such a
// row. If writing it throws, the error is logged and the flow still goes on to GetUpdateFile.
void HotUpdateAABState::Fallback(const Engine::Ref<HotUpdateData>& data) {
    const auto& row = HotUpdateAABHelper::AssetPackDict().find(HotUpdateAABHelper::install_time_name);
    const std::int32_t small = row == HotUpdateAABHelper::AssetPackDict().end() ? 0 : row->second.second;
    try {
        data->m_curVersionFile->UpdateSmallVersion(ResourceConst::Resource_UpdatePath, std::to_string(small));
    } catch (const std::exception& e) {
        DebugHelper::LogError(Engine::DescribeException(e), DebugTypeEnum::DownLoadLog);
    }
    HotUpdateAABHelper::IsAABError(true);
    data->m_manager->ChangeState(HotUpdateStateEnum::GetUpdateFile);
}

// Nothing is cancelled on leaving; the live test in Enter keeps a late completion from acting.
void HotUpdateAABState::Release(const Engine::Ref<HotUpdateData>&, const Util::StateArgs&) {}

} // namespace Game::HotUpdate
