// Bundle handles and reference counts.
//
// Two records exist per bundle file, both keyed by its full path: an AssetBundleHandle owns the
// loaded bundle and its count; an Asset ties the loads of that bundle to the dependency handles
// they counted. Every load through the asset service adds one to the bundle and one to each of
// its dependencies; every release takes one from the bundle, and when it is back at 0 the counts
// that its loads took from the dependencies are returned and the bundles wait in the release
// manager for their unload. Content bundles are read unscrambled into memory; video bundles open
// from their file at an offset.
//
//     auto asset = AssetStroage::GetOrCreate(info->Path());
//     Ref<Object> text = asset->LoadAsset(info, AssetType::Of<Engine::TextAsset>());
//     AssetStroage::Release(info->Path());
//
// Handles and records live in process-wide stores until the release manager unloads them or the
// reset releases them. Everything here runs on the main thread; asynchronous bundle and asset
// requests are polled once per frame by the polled-operation service, and every callback runs
// there. A callback that throws is logged; the others are still called, each once.
#pragma once
#include "engine/assets/bundle/bundle.h"
#include "engine/base/callback.h"
#include "resources/asset/asset_info.h"
#include "resources/bundle/asset_type.h"

#include <map>
#include <string>
#include <vector>

namespace Util::Resource {

enum class SCRIPT() AssetBundleHandleState : std::int32_t {
    None = 0,
    LoadFailed = 1,
    LoadingToMemory = 2,
    AsynsLoading = 3,
    LoadComplete = 4,
};

class SCRIPT() AssetBundleHandle final : public Engine::Object {
public:
    using BundleAction = Engine::Callback<void(Engine::Ref<Engine::Bundle>)>;
    using AssetAction = Engine::Callback<void(Engine::Ref<Engine::Object>)>;

    AssetBundleHandle() { Init(); }

    /// Count 0, out of the release queue, no record, no bundle, no waiting callbacks.
    void Init();

    /// The record of the latest load through this handle.
    PROPERTY Engine::Ref<AssetInfo> assetInfo() const { return assetInfo_; }
    /// Its path (empty without a record).
    PROPERTY std::string m_path() const;
    PROPERTY ResourceType m_type() const;
    /// NoRelease once any load named it so, until the handle is released.
    PROPERTY ResourceLoadMode m_loadMode() const;
    PROPERTY AssetBundleHandleState m_state() const noexcept { return state_; }
    PROPERTY std::int32_t Number() const noexcept { return m_number; }
    PROPERTY void Number(std::int32_t n) { m_number = n; }
    PROPERTY Engine::Ref<Engine::Bundle> m_handle() const { return bundle_; }

    bool IsInReleaseManager = false;
    std::int32_t m_number = 0;

    /// Loads the bundle now; with bAddNum the count goes up first (and stays on failure).
    bool LoadBundle(const Engine::Ref<AssetInfo>& info, bool bAddNum);
    /// Loads it in the background; callback gets the bundle (never called after a failure).
    NOSCRIPT bool LoadBundleAsync(const Engine::Ref<AssetInfo>& info, BundleAction callback, int priority,
                                  bool bAddNum);
    NOSCRIPT Engine::Ref<Engine::Object> UnSafeLoadAsset(const Engine::Ref<AssetInfo>& info,
                                                         const AssetType& type);
    NOSCRIPT void UnSafeLoadAssetAsync(const Engine::Ref<AssetInfo>& info, AssetAction callback, int priority,
                                       const AssetType& type);
    std::vector<Engine::Ref<Engine::Object>> UnSafeLoadAllAsset(const Engine::Ref<AssetInfo>& info,
                                                                bool bAddNum);
    NOSCRIPT void UnSafeLoadAllAssetAsync(const Engine::Ref<AssetInfo>& info, AssetAction callback,
                                          const AssetType& type);

    /// Loaded, count exactly 0, and not NoRelease.
    bool CanRelease();
    /// Unloads the bundle (with its assets when asked) and sets the count to 0.
    void ReleaseHandle(bool isIgnoreLog, bool unloadAllLoadedObjects);

    /// The callbacks waiting for an asset key; made when missing.
    NOSCRIPT std::vector<Engine::Callback<void()>>& GetActionList(const std::string& name);
    /// Runs and drops the callbacks of name, each once; failures are logged.
    void DoAction(const std::string& name);

    /// Tells whether an asset is a sprite (for bundles of kind Sprite); none: an Engine::Sprite.
    NOSCRIPT static inline std::function<bool(const Engine::Object&)> s_isSprite;

private:
    bool bundleLoad(const Engine::Ref<AssetInfo>& info);
    bool asyncBundleLoad(const Engine::Ref<AssetInfo>& info, BundleAction callback, int priority);
    Engine::Ref<Engine::Object> CachedSprite(const std::string& name);
    void CacheSprites();
    bool TrackRequest(const std::string& key, Engine::Ref<Engine::AssetRequest> request);

    Engine::Ref<AssetInfo> assetInfo_;
    bool noRelease_ = false;
    Engine::Ref<Engine::Bundle> bundle_;
    std::map<std::string, Engine::Ref<Engine::Object>> m_cacheSpriteDic;
    Engine::Ref<Engine::BundleRequest> m_requset;
    AssetBundleHandleState state_ = AssetBundleHandleState::None;
    std::map<std::string, std::vector<Engine::Callback<void()>>> m_asyncLoadRequest;
    std::map<std::string, Engine::Ref<Engine::AssetRequest>> m_asyncAssetBundleRequestDic;
    std::vector<Engine::Callback<void()>> m_asyncLoadBundleRequest;
};

class SCRIPT() AssetBundleHandleStroage {
public:
    static Engine::Ref<AssetBundleHandle> GetHandle(const std::string& path);
    /// A handle found while it waits in the release queue leaves the queue.
    static bool TryGetHandle(const std::string& path, Engine::Ref<AssetBundleHandle>& handle);
    static Engine::Ref<AssetBundleHandle> CreateHandle();
    static void AddHandle(const std::string& path, Engine::Ref<AssetBundleHandle> handle);
    static void Remove(const std::string& path);
    /// Releases every handle with its assets and empties the store (the reset).
    static void Release();
    PROPERTY static const std::map<std::string, Engine::Ref<AssetBundleHandle>>& Storage() {
        return s_storage;
    }

private:
    static inline std::map<std::string, Engine::Ref<AssetBundleHandle>> s_storage;
};

/// The loads of one bundle file and the dependency counts they took.
class SCRIPT() Asset final : public Engine::Object {
public:
    Asset() = default;
    NOSCRIPT explicit Asset(std::string path)
        : _path(std::move(path)) {}
    /// Forgets the cached handle and the loading mark and sets the path. The dependency counts
    /// taken by earlier loads stay recorded, so they are all returned when the bundle is freed.
    void Reset(const std::string& path);

    PROPERTY Engine::Ref<AssetBundleHandle> AbHandle();
    PROPERTY const std::string& Path() const noexcept { return _path; }

    NOSCRIPT Engine::Ref<Engine::Object> LoadAsset(const Engine::Ref<AssetInfo>& info, const AssetType& type);
    NOSCRIPT void LoadAssetAsync(const Engine::Ref<AssetInfo>& info,
                                 AssetBundleHandle::AssetAction onComplete, int priority,
                                 Engine::Callback<void(float)> onProgress, const AssetType& type);
    void UnSafeLoadBundle(const Engine::Ref<AssetInfo>& info, bool bAddNum);
    /// Frees the bundle when nothing counts it: queues it and its dependencies for unloading.
    bool TryFree();
    void AddDepsBundlesCount(const Engine::Ref<AssetInfo>& info);
    void loadDepsBundles(const Engine::Ref<AssetInfo>& info);
    NOSCRIPT void LoadDepsBundlesAsync(const Engine::Ref<AssetInfo>& info, Engine::Callback<void()> action,
                                       int priority, Engine::Callback<void(float)> onProgress);

    /// The dependency paths counted so far, one per count (empty slots for failures).
    NOSCRIPT const std::vector<std::string>& CountedDeps() const noexcept { return _deps_list; }
    NOSCRIPT bool IsLoading() const noexcept { return _is_loading; }

private:
    void loadSelfBundle(const Engine::Ref<AssetInfo>& info, AssetBundleHandle::AssetAction onComplete,
                        int priority, Engine::Callback<void(float)> onProgress, const AssetType& type);
    Engine::Ref<AssetInfo> DepRecord(const std::string& d, bool create);

    Engine::Ref<AssetBundleHandle> _handle;
    std::vector<std::string> _deps_list;
    std::string _path;
    bool _is_loading = false;
    int _loads_in_flight = 0;
};

class SCRIPT() AssetStroage {
public:
    /// The record of the path (Reset), made when missing.
    static Engine::Ref<Asset> GetOrCreate(const std::string& path);
    static bool Get(const std::string& path, Engine::Ref<Asset>& asset);
    static void Set(const std::string& path, Engine::Ref<Asset> asset);
    static void Remove(const std::string& path);
    /// One release: the bundle's count goes down by one, then TryFree.
    static void Release(const std::string& path);
    NOSCRIPT static const std::map<std::string, Engine::Ref<Asset>>& All() { return s_dic; }
    /// Forgets the record of an unloaded bundle unless a load through it is under way.
    NOSCRIPT static void ForgetIdle(const std::string& path);
    /// Forgets every record (the reset, after the handles went).
    NOSCRIPT static void OnReset() { s_dic.clear(); }

private:
    static inline std::map<std::string, Engine::Ref<Asset>> s_dic;
};

} // namespace Util::Resource
