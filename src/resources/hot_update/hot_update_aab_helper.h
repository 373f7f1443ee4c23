// Store asset packs: content that the store delivers with the app or after it. HotUpdateAABHelper
// holds the table of the app's packs, remembers the folders of delivered packs so that the
// resource service finds bundles in them, keeps a per-app-version error mark, and runs the batch
// retrieval; HotUpdateAABState is the hot update's state that fetches the packs before the
// content-server flow and falls back to that flow when they fail.
//
// The store is reached through AssetPackStore. This platform has no store: FolderAssetPackStore,
// a folder with one subfolder per pack, stands in for it. The shipped table holds only the
// install-time pack, so the hot update never enters the pack state; tests supply another table.
//
// Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/sequence.h"
#include "resources/hot_update/hot_update_manager.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// What the pack state needs of a store. Answers come at once or are polled.
class AssetPackStore {
public:
    /// The store's error codes.
    enum Error : std::int32_t {
        NoError = 0,
        AppUnavailable = 1,
        BundleUnavailable = 2,
        NetworkError = 3,
        AccessDenied = 4,
        InsufficientStorage = 7,
        AssetBundleLoadingError = 8,
        Canceled = 9,
        InternalError = 10,
        PlayStoreNotFound = 11,
        NetworkUnrestricted = 12,
        AppNotOwned = 13,
    };
    struct Request {
        std::string name;
        float progress = 0;
        bool done = false;
        Error error = NoError;
        bool waitsForWifi = false;
    };
    virtual ~AssetPackStore() = default;
    /// (bytes to fetch, error)
    virtual std::pair<std::int64_t, Error> DownloadSize(const std::string& pack) = 0;
    /// Starts fetching the packs; Poll moves them on and gives their state.
    virtual void StartBatch(const std::vector<std::string>& packs) = 0;
    virtual std::vector<Request> Poll() = 0;
    /// Answers the cellular-data question; true when the player accepted.
    virtual bool ConfirmCellularData() { return true; }
    virtual bool IsDownloaded(const std::string& pack) = 0;
    /// The delivered pack's folder; "" when it is not there.
    virtual std::string Location(const std::string& pack) = 0;
    virtual void Cancel(const std::string& pack) = 0;
    virtual void Remove(const std::string& pack) = 0;
};

/// A folder standing in for the store: <source>/<pack>/ is a pack the store offers; fetching
/// copies it to <delivered>/<pack>/ (beside and renamed), which is its location.
class FolderAssetPackStore final : public AssetPackStore {
public:
    FolderAssetPackStore(std::string source, std::string delivered);
    std::pair<std::int64_t, Error> DownloadSize(const std::string& pack) override;
    void StartBatch(const std::vector<std::string>& packs) override;
    std::vector<Request> Poll() override;
    bool IsDownloaded(const std::string& pack) override;
    std::string Location(const std::string& pack) override;
    void Cancel(const std::string& pack) override;
    void Remove(const std::string& pack) override;

private:
    std::string source_, delivered_;
    std::vector<Request> batch_;
};

/// One status report of a pack that DownloadAllAssetPack fetches.
struct SCRIPT(Lua) AssetPackDownloadInfo {
    std::string name;
    /// The store's pack status: 2 downloading, 4 completed, 5 failed, 6 cancelled, 7 waiting
    /// for Wi-Fi.
    std::int32_t status = 0;
    std::int64_t bytesDownloaded = 0;
    std::int64_t totalSize = 0;
};

class SCRIPT(Lua) HotUpdateAABHelper {
public:
    enum class SCRIPT(Lua) EAssetPackType : std::int32_t { EInstallTime = 0, EFastFollow = 1, EOnDemand = 2 };

    static inline const std::string install_time_name = "install_time";
    /// pack -> (type, the small version that a failure of the packs sets).
    NOSCRIPT static const std::map<std::string, std::pair<EAssetPackType, std::int32_t>>& AssetPackDict();
    /// The packs that are not install-time, in table order.
    static std::vector<std::string> DownloadAssetPackNamesArray();
    static inline std::vector<std::string> AssetPackPathsList;

    /// Not in the mainland area, and some pack is not install-time.
    static bool HasGoogleAssetPack();
    /// Whether a pack failure was recorded for this app version.
    PROPERTY static bool IsAABError();
    PROPERTY static void IsAABError(bool value);
    /// The first pack folder holding assetBundlePath.
    static bool TryGetPath(const std::string& assetBundlePath, std::string& aabPath);
    static void TryAddAssetPackPath(const std::string& assetPackName);
    static bool CheckAssetPackReady();
    static void AddAssetPackPath(const std::string& assetPackName);
    static void CancelAssetPackDownload(const std::string& assetPackName);
    /// The packs' states, in a later frame: callback(bytes the packs still need, whether any is
    /// not there). The folders of the packs up to the first missing one are added to the paths.
    static void GetAssetPackSizeAsync(Engine::Callback<void(std::uint64_t, bool)> callback);
    /// Fetches every pack that is not install-time; each change of a pack's status is reported
    /// (a completed pack's folder is added first), until every pack has ended.
    static void DownloadAllAssetPack(Engine::Callback<void(AssetPackDownloadInfo)> callback);
    static void CancelDownloadAllAssetPack();
    /// Asks the store to remove every pack that is not install-time.
    static void CancelCoLoadAssetPackBatch();
    /// The batch: sizes, onStart(total), onProgress(bytes) each frame, onComplete(error).
    NOSCRIPT static Engine::Sequence CoLoadAssetPackBatch(Engine::Callback<void(std::int64_t)> onStart,
                                                          Engine::Callback<void(std::int64_t)> onProgress,
                                                          Engine::Callback<void(std::int32_t)> onComplete);

    /// The store; none on this platform unless a stand-in is set.
    NOSCRIPT static inline std::shared_ptr<AssetPackStore> store;
    /// The table; tests replace it.
    NOSCRIPT static inline std::map<std::string, std::pair<EAssetPackType, std::int32_t>> _assetPackDict = {
        {"install_time", {EAssetPackType::EInstallTime, 8}}};
    NOSCRIPT static inline std::map<std::string, std::int64_t> _batchAssetPackSize;
};

namespace Game::HotUpdate {

/// State GoogleAssetPack.
class HotUpdateAABState final : public IHotUpdateState {
public:
    bool CanEnter(const Engine::Ref<HotUpdateData>&, const Util::StateArgs&) override { return true; }
    bool CanRelease(const Engine::Ref<HotUpdateData>&, const Util::StateArgs&) override { return true; }
    void Enter(const Engine::Ref<HotUpdateData>& data, const Util::StateArgs& args) override;
    void Update(const Engine::Ref<HotUpdateData>&) override {}
    void Release(const Engine::Ref<HotUpdateData>&, const Util::StateArgs&) override;

    std::int32_t _step = 0;
    Engine::Ref<HotUpdateData> _data;

private:
    void Fallback(const Engine::Ref<HotUpdateData>& data);
    Engine::Ref<Engine::SequenceRun> m_run;
};

} // namespace Game::HotUpdate
