/*
 * Loads asset bundles with their dependencies, hands out the assets in them, and gives bundles up
 * by counting uses. An Asset drives one path: it loads or counts the dependencies, then its own
 * bundle, then asks the AssetBundleHandle for the object. Each load adds one to the count of its
 * own handle and of each dependency handle, and notes the dependency paths so that TryFree can
 * return exactly those counts. Handles and Asset records live in two stores keyed by path, and a
 * handle whose count is back at zero goes to the release manager. Asynchronous work is polled, and
 * its callbacks wait in lists on the handle.
 */
#include "resources/bundle/asset_bundle_handle.h"

#include "core/app/game_start.h"
#include "core/async/async_operation_manager.h"
#include "core/log/debug_helper.h"
#include "core/profiler/profiler.h"
#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture.h"
#include "resources/asset/resource_manager.h"
#include "resources/bundle/asset_handle_release_manager.h"
#include "resources/files/file_path_operation.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Util::Resource {

using DebugTools::DebugHelper;
using DebugTools::DebugTypeEnum;
using Engine::Ref;

std::string AssetType::ShortName(const std::string& mangled) {
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter.
    // "N6Engine6SpriteE" becomes "Engine::Sprite" and then "Sprite"; a name that can't be
    // demangled is used as it is.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                             std::free);
    std::string full = status == 0 && d ? d.get() : mangled;
    auto at = full.rfind("::");
    return at == std::string::npos ? full : full.substr(at + 2);
}

namespace {

/// Polls check once per frame and runs finish once it holds.
void Poll(Engine::Callback<bool()> check, Engine::Callback<void()> finish) {
    Engine::MakeRef<BaseAsyncOperation>(std::move(check), std::move(finish));
}

bool IsSprite(const Engine::Object& o) {
    // The s_isSprite hook, when set, decides alone; the dynamic_cast is used only without it.
    if (AssetBundleHandle::s_isSprite) return AssetBundleHandle::s_isSprite(o);
    return dynamic_cast<const Engine::Sprite*>(&o) != nullptr;
}

} // namespace

// ---- AssetBundleHandle

void AssetBundleHandle::Init() {
    m_number = 0;
    IsInReleaseManager = false;
    assetInfo_ = nullptr;
    noRelease_ = false;
    bundle_ = nullptr;
    m_asyncLoadRequest.clear();
    m_asyncLoadBundleRequest.clear();
}

std::string AssetBundleHandle::m_path() const {
    return assetInfo_ ? assetInfo_->Path() : std::string();
}

ResourceType AssetBundleHandle::m_type() const {
    return assetInfo_ ? assetInfo_->Type() : ResourceType::Object;
}

ResourceLoadMode AssetBundleHandle::m_loadMode() const {
    // The sticky flag wins over the current record, because assetInfo_ is replaced on each load
    // and may carry a weaker mode.
    if (noRelease_) return ResourceLoadMode::NoRelease;
    return assetInfo_ ? assetInfo_->LoadMode() : ResourceLoadMode::None;
}

bool AssetBundleHandle::LoadBundle(const Ref<AssetInfo>& info, bool bAddNum) {
    assetInfo_ = info;
    // A bundle that any load named NoRelease stays so until the reset, also when it is later
    // reached as a dependency through a record that does not say so.
    if (info && info->LoadMode() == ResourceLoadMode::NoRelease) noRelease_ = true;
    // The count goes up before the load is tried and stays up when it fails, so a caller that
    // passed bAddNum owes one count back in either case.
    if (bAddNum) ++m_number;
    if (!bundle_) bundleLoad(info);
    return static_cast<bool>(bundle_);
}

bool AssetBundleHandle::bundleLoad(const Ref<AssetInfo>& info) {
    // LoadFailed sticks: later loads return at once without reading the file again, until
    // ReleaseHandle sets the state back to None.
    if (state_ == AssetBundleHandleState::LoadFailed || GameStart::_IsResetting) return false;
    // A synchronous load that meets a running asynchronous one takes the bundle from that request
    // instead of opening it twice. The state stays AsynsLoading; the poll in asyncBundleLoad later
    // finds bundle_ set, keeps it and answers the waiting callbacks.
    if (state_ == AssetBundleHandleState::AsynsLoading) {
        if (m_requset) bundle_ = m_requset->bundle();
        return static_cast<bool>(bundle_);
    }
    if (bundle_) return true;
    std::uint64_t offset = 0;
    const std::string path = info->Path();
    // Paths that CheckIsVideo accepts are opened straight from the file at offset. All others are
    // decrypted as a whole and loaded from memory.
    if (FilePathOperation::CheckIsVideo(info->GetABPathH(), offset)) {
        bundle_ = Engine::Bundle::LoadFromFile(path, offset);
    } else {
        auto bytes = FilePathOperation::GetDecryptBytes(path);
        if (!bytes) {
            DebugHelper::LogError("GetDecryptBytes m_handle == null GetH: " + info->GetABPathH());
            state_ = AssetBundleHandleState::LoadFailed;
            return false;
        }
        bundle_ = Engine::Bundle::LoadFromMemory(std::move(*bytes));
    }
    if (!bundle_) {
        DebugHelper::LogError("bundleLoad m_handle == null GetH: " + info->GetABPathH());
        state_ = AssetBundleHandleState::LoadFailed;
        return false;
    }
    state_ = AssetBundleHandleState::LoadComplete;
    return true;
}

bool AssetBundleHandle::LoadBundleAsync(const Ref<AssetInfo>& info, BundleAction callback, int priority,
                                        bool bAddNum) {
    assetInfo_ = info;
    if (info && info->LoadMode() == ResourceLoadMode::NoRelease) noRelease_ = true;
    if (bAddNum) ++m_number;
    // A loaded bundle calls back before this method returns, so callers must have their own state
    // ready first. A running load queues the callback, and a failed one returns false without
    // calling it, although the count above has been taken.
    switch (state_) {
    case AssetBundleHandleState::LoadComplete:
        callback(bundle_);
        return true;
    case AssetBundleHandleState::AsynsLoading: {
        Ref<AssetBundleHandle> self(this);
        m_asyncLoadBundleRequest.push_back([self, callback] { callback(self->bundle_); });
        return true;
    }
    case AssetBundleHandleState::None:
        return asyncBundleLoad(info, std::move(callback), priority);
    default:
        return false;
    }
}

bool AssetBundleHandle::asyncBundleLoad(const Ref<AssetInfo>& info, BundleAction callback, int priority) {
    if (state_ == AssetBundleHandleState::LoadFailed || GameStart::_IsResetting) return false;
    if (bundle_) return true;
    std::uint64_t offset = 0;
    const std::string path = info->Path();
    Ref<Engine::BundleRequest> request;
    if (FilePathOperation::CheckIsVideo(info->GetABPathH(), offset)) {
        request = Engine::Bundle::LoadFromFileAsync(path, offset, priority);
    } else {
        auto bytes = FilePathOperation::GetDecryptBytes(path);
        if (!bytes) {
            DebugHelper::LogError("GetDecryptBytes m_handle == null GetH: " + info->GetABPathH());
            state_ = AssetBundleHandleState::LoadFailed;
            return false;
        }
        request = Engine::Bundle::LoadFromMemoryAsync(std::move(*bytes), priority);
    }
    if (!request) {
        DebugHelper::LogError("asyncBundleLoad Error GetH: " + info->GetABPathH());
        state_ = AssetBundleHandleState::LoadFailed;
        return false;
    }
    // Request and state are set before the poll is started, because its finish step compares both
    // to tell whether it still belongs to the current load.
    m_requset = request;
    state_ = AssetBundleHandleState::AsynsLoading;
    // The captured reference keeps the handle alive until the callback has run, even if the store
    // drops it in the meantime.
    Ref<AssetBundleHandle> self(this);
    m_asyncLoadBundleRequest.push_back([self, callback] { callback(self->bundle_); });
    const std::string h = info->GetABPathH();
    Poll([request] { return request->IsDone(); },
         [self, request, h] {
             // The handle may have been released, which sets the state to None, or started on
             // another request while this one ran. Its late result must then not overwrite the
             // newer state.
             if (self->state_ != AssetBundleHandleState::AsynsLoading || self->m_requset != request) return;
             // bundle_ is already set when bundleLoad took it from the same request during the
             // wait.
             if (!self->bundle_) self->bundle_ = request->bundle();
             if (!self->bundle_) {
                 DebugHelper::LogError("asyncBundleLoad m_handle == null GetH: " + h);
                 self->state_ = AssetBundleHandleState::LoadFailed;
             } else {
                 self->state_ = AssetBundleHandleState::LoadComplete;
             }
             // The list is moved out because a callback may use this handle again. By now the
             // state is LoadComplete, so such a new load is answered directly and doesn't touch
             // the list being walked.
             auto waiting = std::move(self->m_asyncLoadBundleRequest);
             self->m_asyncLoadBundleRequest.clear();
             self->m_requset = nullptr;
             // A failed bundle answers nobody: the callers' loads end silently.
             if (!self->bundle_) return;
             for (auto& w : waiting) {
                 if (!w.GetTarget()) continue;
                 // Each callback has its own try, so one that throws is logged and the others
                 // still get their bundle.
                 try {
                     w();
                 } catch (const std::exception& e) {
                     Engine::Log::Error(Engine::DescribeException(e));
                 }
             }
         });
    return true;
}

// Null means either an unknown name or an entry that is no sprite. Callers that need to tell them
// apart look at m_cacheSpriteDic.count first.
Ref<Engine::Object> AssetBundleHandle::CachedSprite(const std::string& name) {
    auto it = m_cacheSpriteDic.find(name);
    return it == m_cacheSpriteDic.end() ? nullptr : it->second;
}

void AssetBundleHandle::CacheSprites() {
    // By entry name: sprites are no bundle assets of this layer and carry no name of their own.
    if (!bundle_) return;
    const auto& entries = bundle_->Entries();
    // Loads every entry of the bundle, not just the one asked for. Entries that are no sprites are
    // stored as null, so asking for them again finds the name and doesn't load everything once
    // more; with duplicate names the last entry wins.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Ref<Engine::Object> o = bundle_->LoadEntry(i);
        m_cacheSpriteDic[entries[i].name] = o && IsSprite(*o) ? o : nullptr;
    }
}

Ref<Engine::Object> AssetBundleHandle::UnSafeLoadAsset(const Ref<AssetInfo>& info, const AssetType& type) {
    // Loads the bundle if needed but takes no count; counting is left to the caller, as
    // Asset::LoadAsset does just before.
    LoadBundle(info, false);
    if (!bundle_) {
        // A failed bundle gives none rather than an exception: callers log and carry on.
        DebugHelper::LogError("UnSafeLoadAsset " + info->Name() + ": its bundle " + info->GetABPathH() +
                              " is not loaded");
        return nullptr;
    }
    if (info->Type() == ResourceType::Sprite) {
        if (!m_cacheSpriteDic.count(info->Name())) CacheSprites();
        Ref<Engine::Object> s = CachedSprite(info->Name());
        if (!s) {
            DebugHelper::LogError(info->ABName() + " not contain " + info->Name());
            return nullptr;
        }
        // A sprite of a type the caller doesn't accept gives null without a log line, unlike a
        // missing one.
        return type.Accepts(*s) ? s : nullptr;
    }
    return bundle_->LoadWhere(info->Name(), [&](const Engine::Object& o) { return type.Accepts(o); });
}

// Keeps the request under key until it is done, then runs the callbacks waiting for key.
bool AssetBundleHandle::TrackRequest(const std::string& key, Ref<Engine::AssetRequest> request) {
    if (!request) {
        DebugHelper::LogError("LoadAssetAsync   AssetBundleRequest is null , asset name = " + key);
        return false;
    }
    m_asyncAssetBundleRequestDic[key] = request;
    Ref<AssetBundleHandle> self(this);
    Poll([request] { return request->IsDone(); },
         [self, key] {
             // The entry must go before the callbacks run. A callback that loads the same key
             // would otherwise join the finished request, and its action would wait in a list that
             // no poll runs.
             self->m_asyncAssetBundleRequestDic.erase(key);
             self->DoAction(key);
         });
    return true;
}

void AssetBundleHandle::UnSafeLoadAssetAsync(const Ref<AssetInfo>& info, AssetAction callback, int priority,
                                             const AssetType& type) {
    // Works only on a loaded bundle. In any other state it returns without calling callback, so it
    // belongs inside the callback of LoadBundleAsync, as in loadSelfBundle.
    if (state_ != AssetBundleHandleState::LoadComplete || !bundle_) return;
    const std::string key = info->Name();
    const bool sprite = info->Type() == ResourceType::Sprite;
    // A second load of a name that is still being loaded joins the running request, and its own
    // priority then has no effect. Cached sprites are answered at once, before this method
    // returns.
    if (!m_asyncAssetBundleRequestDic.count(key)) {
        if (sprite && m_cacheSpriteDic.count(key)) {
            Ref<Engine::Object> s = CachedSprite(key);
            callback(s && type.Accepts(*s) ? s : nullptr);
            return;
        }
        // A sprite request loads all assets of the bundle, since CacheSprites fills the cache for
        // all entries in one go.
        if (!TrackRequest(key, sprite ? bundle_->LoadAllAssetsAsync(nullptr, priority)
                                      : bundle_->LoadAssetAsync(key, nullptr, priority))) {
            callback(nullptr);
            return;
        }
    }
    Ref<Engine::AssetRequest> request = m_asyncAssetBundleRequestDic[key];
    Ref<AssetBundleHandle> self(this);
    const std::string abName = info->ABName();
    // The action holds the request itself, because TrackRequest erases the dictionary entry before
    // the actions run.
    GetActionList(key).push_back([self, request, key, sprite, type, callback, abName] {
        Ref<Engine::Object> result;
        if (sprite) {
            request->allAssets();
            self->CacheSprites();
            result = self->CachedSprite(key);
            if (!result) DebugHelper::LogError(abName + " not contain " + key);
        } else {
            // The first object of an accepted type wins, so an asset with several objects under
            // one name gives the one that fits the caller.
            for (auto& o : request->allAssets())
                if (o && type.Accepts(*o)) {
                    result = o;
                    break;
                }
        }
        // The cache holds whatever counts as a sprite, so the caller's type still has to be
        // checked for that branch.
        callback(result && type.Accepts(*result) ? result : nullptr);
    });
}

std::vector<Ref<Engine::Object>> AssetBundleHandle::UnSafeLoadAllAsset(const Ref<AssetInfo>& info,
                                                                       bool bAddNum) {
    LoadBundle(info, bAddNum);
    if (!bundle_) return {};
    return bundle_->LoadAllAssets();
}

void AssetBundleHandle::UnSafeLoadAllAssetAsync(const Ref<AssetInfo>& info, AssetAction callback,
                                                const AssetType& type) {
    if (state_ != AssetBundleHandleState::LoadComplete || !bundle_) return;
    // Keyed by path, where UnSafeLoadAssetAsync uses the asset name, although both share the same
    // request and action maps.
    const std::string key = info->Path();
    if (!m_asyncAssetBundleRequestDic.count(key)) {
        if (!TrackRequest(key, bundle_->LoadAllAssetsAsync(nullptr, 0))) {
            callback(nullptr);
            return;
        }
    }
    Ref<Engine::AssetRequest> request = m_asyncAssetBundleRequestDic[key];
    // callback runs once per accepted object, so several times or not at all. A single call with
    // null comes only when the request could not be started.
    GetActionList(key).push_back([request, type, callback] {
        for (auto& o : request->allAssets())
            if (o && type.Accepts(*o)) callback(o);
    });
}

// True only for a loaded bundle whose count is exactly 0 and that no load has marked NoRelease. A
// negative count means more was given back than taken; it is logged and the bundle stays.
bool AssetBundleHandle::CanRelease() {
    if (!bundle_) return false;
    if (m_loadMode() == ResourceLoadMode::NoRelease) return false;
    if (m_number >= 0) return m_number == 0;
    DebugHelper::LogError(m_path() + " m_handle.Number " + std::to_string(m_number) + " < 0");
    return false;
}

void AssetBundleHandle::ReleaseHandle(bool isIgnoreLog, bool unloadAllLoadedObjects) {
    if (bundle_) {
        Profiler::Profiler::BeginSample("ABhandle.Unload");
        bundle_->Unload(unloadAllLoadedObjects);
        Profiler::Profiler::EndSample();
        bundle_ = nullptr;
    }
    m_cacheSpriteDic.clear();
    // Back at None the handle can be loaded afresh, also after a failure. The sprite cache goes as
    // well, since its objects came from the unloaded bundle.
    state_ = AssetBundleHandleState::None;
    noRelease_ = false;
    // Checked before the count is zeroed. A release that ignores open counts passes isIgnoreLog,
    // as the store's Release does.
    if (m_number != 0 && !isIgnoreLog)
        DebugHelper::LogError("-------ReleaseHandle error ! " + m_path() + " m_handle.Number " +
                              std::to_string(m_number) + " != 0");
    m_number = 0;
}

std::vector<Engine::Callback<void()>>& AssetBundleHandle::GetActionList(const std::string& name) {
    // Creates an empty list for a new name. The reference points into the map, so use it at once
    // and don't keep it across DoAction, which erases the entry.
    return m_asyncLoadRequest[name];
}

void AssetBundleHandle::DoAction(const std::string& name) {
    auto it = m_asyncLoadRequest.find(name);
    if (it == m_asyncLoadRequest.end()) return;
    // Taken out first: a callback that throws or loads again must not see, or rerun, the list.
    std::vector<Engine::Callback<void()>> waiting = std::move(it->second);
    m_asyncLoadRequest.erase(it);
    // A callback may end in Asset::TryFree and drop other references to this handle; this one
    // holds it until the loop is done.
    Ref<AssetBundleHandle> keep(this);
    for (auto& w : waiting) {
        try {
            w();
        } catch (const std::exception& e) {
            Engine::Log::Error(Engine::DescribeException(e));
        }
    }
}

// ---- AssetBundleHandleStroage

Ref<AssetBundleHandle> AssetBundleHandleStroage::GetHandle(const std::string& path) {
    Ref<AssetBundleHandle> h;
    if (TryGetHandle(path, h)) return h;
    h = CreateHandle();
    AddHandle(path, h);
    return h;
}

bool AssetBundleHandleStroage::TryGetHandle(const std::string& path, Ref<AssetBundleHandle>& handle) {
    auto it = s_storage.find(path);
    if (it == s_storage.end()) return false;
    handle = it->second;
    // A handle that is already with the release manager is reported to ReSetHandle when someone
    // asks for it again. Code that searches Storage() directly skips this step.
    if (handle->IsInReleaseManager) AssetHandleReleaseManager::Instance()->ReSetHandle(path);
    return true;
}

Ref<AssetBundleHandle> AssetBundleHandleStroage::CreateHandle() {
    return Engine::MakeRef<AssetBundleHandle>();
}

void AssetBundleHandleStroage::AddHandle(const std::string& path, Ref<AssetBundleHandle> handle) {
    // emplace keeps an existing entry, so adding a second handle for the same path changes
    // nothing.
    s_storage.emplace(path, std::move(handle));
}

void AssetBundleHandleStroage::Remove(const std::string& path) {
    s_storage.erase(path);
}

void AssetBundleHandleStroage::Release() {
    Engine::Log::Warning("-------------Release----- AssetBundleHandleStroage");
    // The store is emptied before the handles are unloaded. CanRelease isn't asked here, so
    // bundles in use and NoRelease ones are unloaded too, together with their loaded objects.
    auto all = std::move(s_storage);
    s_storage.clear();
    for (auto& [path, h] : all) h->ReleaseHandle(true, true);
}

// ---- Asset

void Asset::Reset(const std::string& path) {
    // Drops only the cached handle. Running loads and the noted dependency paths survive, so a
    // reset in the middle of a load doesn't look idle and TryFree can still return every count.
    _handle = nullptr;
    _is_loading = _loads_in_flight > 0;
    _path = path;
}

Ref<AssetBundleHandle> Asset::AbHandle() {
    if (!_handle) {
        _handle = AssetBundleHandleStroage::GetHandle(_path);
    } else {
        // The cached handle may have been unloaded and replaced since: the store's is the one.
        const auto& storage = AssetBundleHandleStroage::Storage();
        auto it = storage.find(_path);
        if (it == storage.end())
            _handle = AssetBundleHandleStroage::GetHandle(_path);
        else if (it->second != _handle)
            _handle = it->second;
    }
    return _handle;
}

Ref<Engine::Object> Asset::LoadAsset(const Ref<AssetInfo>& info, const AssetType& type) {
    Ref<Asset> keep(this);
    // Must be tested before LoadBundle below raises the count. A count above 0 means the bundle is
    // in use and its dependencies were handled by an earlier load, so they are only counted again.
    // Two loads of a bundle with two dependencies leave all three counts at 2 and four paths in
    // _deps_list.
    if (AbHandle()->m_number != 0)
        AddDepsBundlesCount(info);
    else
        loadDepsBundles(info);
    AbHandle()->LoadBundle(info, true);
    return AbHandle()->UnSafeLoadAsset(info, type);
}

void Asset::UnSafeLoadBundle(const Ref<AssetInfo>& info, bool bAddNum) {
    loadDepsBundles(info);
    AbHandle()->LoadBundle(info, bAddNum);
}

// With create false an unknown path gives null, which AddDepsBundlesCount reports; with true a
// record is made and stored for later lookups.
Ref<AssetInfo> Asset::DepRecord(const std::string& d, bool create) {
    auto storage = AssetInfoStorage::Instance();
    Ref<AssetInfo> rec = storage->FindAssetBundleInfo(d);
    if (!rec && create) {
        rec = AssetInfo::CreateInfoByPath(d);
        storage->Add(rec);
    }
    return rec;
}

void Asset::loadDepsBundles(const Ref<AssetInfo>& info) {
    if (!info) {
        DebugHelper::LogError("LoadDependencies info is null ");
        return;
    }
    const auto& deps = info->AllDeps();
    // Runs through AllDeps from the last to the first, as the other dependency loops do.
    for (auto it = deps.rbegin(); it != deps.rend(); ++it) {
        Ref<AssetInfo> rec = DepRecord(*it, true);
        Ref<AssetBundleHandle> handle = AssetBundleHandleStroage::GetHandle(rec->Path());
        bool ok = handle->LoadBundle(rec, true);
        // Noted even when the load failed, because LoadBundle has raised the count by then and
        // TryFree must lower it again.
        _deps_list.push_back(rec->Path());
        if (!ok)
            DebugHelper::LogError("loadDepsBundles " + info->Name() + " 的依赖项 " + rec->Name() +
                                  " 加载失败！！！");
    }
}

void Asset::AddDepsBundlesCount(const Ref<AssetInfo>& info) {
    if (!info) return;
    const auto& deps = info->AllDeps();
    for (auto it = deps.rbegin(); it != deps.rend(); ++it) {
        Ref<AssetInfo> rec = DepRecord(*it, false);
        if (!rec) {
            DebugHelper::LogError(*it + " Bundle Error when load " + info->GetABPathH());
            continue;
        }
        Ref<AssetBundleHandle> handle = AssetBundleHandleStroage::GetHandle(rec->Path());
        // Only the count rises; nothing is loaded here. Each increment is paired with one path in
        // _deps_list, and that pairing is what TryFree relies on.
        ++handle->m_number;
        _deps_list.push_back(rec->Path());
    }
}

bool Asset::TryFree() {
    // AssetStroage::Remove below can drop the last other reference to this record, and the _path
    // passed to it belongs to this object.
    Ref<Asset> keep(this);
    Ref<AssetBundleHandle> handle = AbHandle();
    if (!handle) {
        DebugHelper::LogError("TryFree " + _path + " AbHandle == null");
        return false;
    }
    // An asynchronous load in flight blocks the release even at count 0; loadSelfBundle tries
    // again once the asset has arrived.
    if (_loads_in_flight > 0 || !handle->CanRelease() || handle->IsInReleaseManager) return false;
    auto release = AssetHandleReleaseManager::Instance();
    release->AddHandle(handle);
    // Every count that the loads of this bundle took from its dependencies goes back.
    auto deps = std::move(_deps_list);
    _deps_list.clear();
    // Searched directly instead of through GetHandle, which would create missing handles and call
    // ReSetHandle. A dependency no longer in the store has no count to lower.
    const auto& storage = AssetBundleHandleStroage::Storage();
    for (auto& path : deps) {
        if (path.empty()) continue;
        auto it = storage.find(path);
        if (it == storage.end()) continue;
        Ref<AssetBundleHandle> dep = it->second;
        // One count per noted path. If a path is listed twice and its count is 2, the first pass
        // leaves 1 and only the second reaches 0 and goes on to the release.
        --dep->m_number;
        if (!dep->CanRelease()) continue;
        // A dependency that was also loaded by name frees through its own record, so the counts
        // that those loads took from its own dependencies go back too.
        Ref<Asset> record;
        // When the record's own TryFree succeeds it has already handed the handle to the release
        // manager, so adding it here again is skipped.
        if (AssetStroage::Get(path, record) && record.Get() != this && record->TryFree()) continue;
        release->AddHandle(dep);
    }
    AssetStroage::Remove(_path);
    return true;
}

void Asset::LoadAssetAsync(const Ref<AssetInfo>& info, AssetBundleHandle::AssetAction onComplete,
                           int priority, Engine::Callback<void(float)> onProgress, const AssetType& type) {
    // Raised before any bundle work, so that TryFree refuses this record until the asset callback
    // has lowered it.
    ++_loads_in_flight;
    _is_loading = true;
    if (AbHandle()->m_number != 0) {
        loadSelfBundle(info, onComplete, priority, onProgress, type);
        AddDepsBundlesCount(info);
        return;
    }
    Ref<Asset> self(this);
    LoadDepsBundlesAsync(
        info,
        [self, info, onComplete, priority, onProgress, type] {
            self->loadSelfBundle(info, onComplete, priority, onProgress, type);
        },
        priority, onProgress);
}

void Asset::LoadDepsBundlesAsync(const Ref<AssetInfo>& info, Engine::Callback<void()> action, int priority,
                                 Engine::Callback<void(float)> onProgress) {
    if (!info) {
        DebugHelper::LogError("LoadDependencies info is null ");
        return;
    }
    const auto& deps = info->AllDeps();
    if (deps.empty()) {
        action();
        return;
    }
    struct Progress {
        std::size_t done = 0, total = 0;
    };
    // Shared by the callbacks of all dependencies, which may run after this method has returned.
    auto progress = std::make_shared<Progress>();
    progress->total = deps.size();
    const std::string name = info->Name();
    std::vector<Ref<AssetInfo>> recs;
    for (auto it = deps.rbegin(); it != deps.rend(); ++it) recs.push_back(DepRecord(*it, true));
    // The whole list is noted before the first load starts. LoadBundleAsync can call back at once
    // for a loaded bundle, and the last such call runs action from inside the loop below.
    for (auto& rec : recs) _deps_list.push_back(rec->Path());
    for (auto& rec : recs) {
        Ref<AssetBundleHandle> handle = AssetBundleHandleStroage::GetHandle(rec->Path());
        const std::string depName = rec->Name();
        handle->LoadBundleAsync(
            rec,
            [progress, action, onProgress, name, depName](Ref<Engine::Bundle> bundle) {
                if (!bundle) {
                    DebugHelper::LogError("LoadDepsBundlesAsync " + name + " 的依赖项 " + depName +
                                          " 加载失败！！！");
                    return;
                }
                ++progress->done;
                // Dependencies make up the first 0.9 of the progress: with 1 of 4 done it is
                // 0.225, with all done 0.9. The final 1 is reported by loadSelfBundle.
                float p = static_cast<float>(progress->done) / static_cast<float>(progress->total) * 0.9f;
                ResourceHelper::LoadResourceProgress(name, p);
                onProgress(p);
                // action waits until every dependency has delivered a bundle; one that fails never
                // raises done.
                if (progress->done == progress->total) action();
            },
            priority, true);
    }
}

void Asset::loadSelfBundle(const Ref<AssetInfo>& info, AssetBundleHandle::AssetAction onComplete,
                           int priority, Engine::Callback<void(float)> onProgress, const AssetType& type) {
    Ref<Asset> self(this);
    const std::string h = info->GetABPathH();
    AbHandle()->LoadBundleAsync(
        info,
        [self, info, onComplete, priority, onProgress, type, h](Ref<Engine::Bundle> bundle) {
            if (!bundle) return;
            self->AbHandle()->UnSafeLoadAssetAsync(
                info,
                [self, onComplete, onProgress, h](Ref<Engine::Object> t) {
                    // Lowered before TryFree, which would otherwise refuse because of this very
                    // load.
                    if (self->_loads_in_flight > 0) --self->_loads_in_flight;
                    self->_is_loading = self->_loads_in_flight > 0;
                    // If the callers gave back all their counts while the asset was loading, the
                    // bundle is given up now and neither onProgress nor onComplete is called.
                    if (self->TryFree()) {
                        DebugHelper::Log("------------------提前被释放了 不回复!!!!!! " + h);
                        return;
                    }
                    onProgress(1.f);
                    onComplete(t);
                },
                priority, type);
        },
        priority, true);
}

// ---- AssetStroage

Ref<Asset> AssetStroage::GetOrCreate(const std::string& path) {
    if (auto it = s_dic.find(path); it != s_dic.end()) {
        // An existing record is reused and reset, so the next AbHandle looks its handle up again.
        it->second->Reset(path);
        return it->second;
    }
    auto a = Engine::MakeRef<Asset>(path);
    s_dic.emplace(path, a);
    return a;
}

// Unlike GetOrCreate it neither creates nor resets; on a miss asset keeps its old value.
bool AssetStroage::Get(const std::string& path, Ref<Asset>& asset) {
    auto it = s_dic.find(path);
    if (it == s_dic.end()) return false;
    asset = it->second;
    return true;
}

void AssetStroage::Set(const std::string& path, Ref<Asset> asset) {
    s_dic.emplace(path, std::move(asset));
}

void AssetStroage::Remove(const std::string& path) {
    s_dic.erase(path);
}

void AssetStroage::ForgetIdle(const std::string& path) {
    auto it = s_dic.find(path);
    // A record with noted dependencies must stay, because its list is the only record of which
    // counts TryFree has to return.
    if (it != s_dic.end() && !it->second->IsLoading() && it->second->CountedDeps().empty()) s_dic.erase(it);
}

void AssetStroage::Release(const std::string& path) {
    auto it = s_dic.find(path);
    if (it == s_dic.end()) return;
    // Holds the record while TryFree removes it from the store.
    Ref<Asset> a = it->second;
    // Returns the one count that a load took on its own bundle. The dependency counts follow in
    // TryFree, all together, once this count is 0 and no load is running.
    --a->AbHandle()->m_number;
    a->TryFree();
}

} // namespace Util::Resource
