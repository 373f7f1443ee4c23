/*
 * Turns logical asset names into loaded assets and gives the counts back. A name is looked up in
 * AssetInfoStorage, and the record found leads to the AssetStroage entry for its bundle path,
 * which does the loading and takes the releases. The result lands in a ResHander that also stores
 * the record, so later counts go to the same bundle. ResourceHelper forwards to the
 * ResourceManager singleton and adds instantiation, the list of live instances and the global
 * listeners. Callers balance each load that gave an asset with one release, through the handle or
 * by name.
 */
#include "resources/asset/resource_manager.h"

#include "core/app/game_start.h"
#include "core/log/debug_helper.h"
#include "core/profiler/profiler.h"
#include "engine/assets/template.h"
#include "engine/base/error.h"
#include "engine/base/text.h"
#include "engine/lua/lua_env.h"
#include "resources/asset/version_file.h"
#include "resources/bundle/asset_bundle_handle.h"
#include "resources/bundle/asset_handle_release_manager.h"
#include "resources/observer/resource_observer.h"
#include "resources/scene/game_object_loader.h"
#include "scripting/lua/lua_manager.h"

#include <algorithm>

namespace Util::Resource {

using DebugTools::DebugHelper;
using DebugTools::DebugTypeEnum;
using Engine::Ref;

namespace {
/// " (LuaMain:12)" when a script line asked for the resource, so that a typo in a name can be found.
std::string ScriptPlace() {
    // An empty place is returned as it is, so a message logged outside a script ends without an
    // empty pair of brackets.
    std::string place = Engine::LuaEnv::CallerPlace();
    return place.empty() ? place : " (" + place + ")";
}
} // namespace

// ---- ResHander

bool ResHander::IsAB() {
    return m_loadedInfo || AssetInfoStorage::Instance()->FindAssetBundleInfo(_name);
}

// The record stored by the load wins over a new lookup. If "title" was loaded from one language's
// bundle and the language then changes, this still answers the old bundle's record, which is the
// one holding the count.
Ref<AssetInfo> ResHander::_Info() {
    return m_loadedInfo ? m_loadedInfo : AssetInfoStorage::Instance()->FindAssetBundleInfo(_name);
}

void ResHander::AddRefCount() {
    if (!IsValid()) return;
    // The count goes to the bundle this handle's asset came from, not to whatever variant the
    // name finds now.
    if (Ref<AssetInfo> info = _Info()) {
        // Loading again is how the count goes up. The returned asset is dropped, and obj stays
        // what it was.
        AssetStroage::GetOrCreate(info->Path())->LoadAsset(info, AssetType::Any());
        return;
    }
    // Reached by a handle that has a name and an asset but neither a stored record nor an entry in
    // the list, such as one filled by hand.
    DebugHelper::LogError("Addressables.Load " + _name);
}

void ResHander::Release() {
    // A handle whose load found nothing has no obj, so releasing it ends here without touching a
    // count or logging.
    if (!GameStart::_IsApplicationPlaying || !IsValid()) return;
    if (Ref<AssetInfo> info = _Info()) {
        AssetStroage::Release(info->Path());
        return;
    }
    // Without a bundle record, dropping the operation is the whole release. obj stays set, so a
    // second call gets past the first check, finds _op empty and logs the error below.
    if (_op) {
        _op = nullptr;
        return;
    }
    DebugHelper::LogError("Addressables.Release " + _name);
}

// MakeEmpty is virtual, so copying a ResHander_<T> gives another ResHander_<T> with its typed
// _obj(). The copy adds no count: if both handles are going to be released, AddRefCount must be
// called once for the second. m_orphaned is not carried over and starts as false.
Ref<ResHander> ResHander::Copy() const {
    Ref<ResHander> c = MakeEmpty();
    c->_name = _name;
    c->_op = _op;
    c->obj = obj;
    c->m_loadedInfo = m_loadedInfo;
    return c;
}

// ---- ResourceManager

bool ResourceManager::IsLocalMode() const {
    return VersionFile::GetRootVersion()->GetSimpleVersion() == "0.0.0";
}

void ResourceManager::InitAssetsInfo() {
    AssetInfoStorage::Instance()->Init();
}

// Always returns the handle it was given, never null, so callers test IsValid() or the asset
// instead. For an unknown name the handle is left untouched apart from the log line.
Ref<ResHander> ResourceManager::LoadInto(Ref<ResHander> handle, const AssetType& type) {
    Ref<AssetInfo> info = AssetInfoStorage::Instance()->FindAssetBundleInfo(handle->_name);
    if (!info) {
        DebugHelper::LogError("LoadResource 没有找到资源 " + handle->_name + ScriptPlace(),
                              DebugTypeEnum::ResourseLog);
        return handle;
    }
    handle->m_loadedInfo = info;
    handle->obj = AssetStroage::GetOrCreate(info->Path())->LoadAsset(info, type);
    return handle;
}

// For a known name the callbacks hold the handle until the load ends, and completion runs in a
// fixed order: obj is set, onComplete runs, then the global listener. For an unknown or empty
// name, onComplete and LoadResourceDone run with none before this method returns, so the caller's
// callback must not count on already having the returned handle. Progress is not reported in that
// case.
Ref<ResHander> ResourceManager::LoadAsyncInto(Ref<ResHander> handle, const AssetType& type,
                                              Engine::Callback<void(Ref<Engine::Object>)> onComplete,
                                              int priority, Engine::Callback<void(float)> onProgress) {
    // Each of the two ways out below has its own EndSample; a new early return needs one too, or
    // the profiler samples no longer nest.
    Profiler::Profiler::BeginSample("LoadResourceAsync");
    std::string name = handle->_name;
    Ref<AssetInfo> info = AssetInfoStorage::Instance()->FindAssetBundleInfo(name);
    if (info && !name.empty()) {
        // Set before the load starts because completion callbacks read it: LoadGameObjectAsync
        // passes handle->m_loadedInfo on to the new instance.
        handle->m_loadedInfo = info;
        AssetStroage::GetOrCreate(info->Path())
            ->LoadAssetAsync(
                info,
                [handle, onComplete, name](Ref<Engine::Object> t) {
                    // This has to come before the orphan check. Release does nothing on a handle
                    // without obj, so with the order reversed the count of an orphaned load would
                    // never be given back.
                    handle->obj = t;
                    // The owner went while the load ran: the count goes back, nobody is told.
                    if (handle->m_orphaned) {
                        handle->Release();
                        return;
                    }
                    onComplete(t);
                    ResourceHelper::LoadResourceDone(name, t);
                },
                priority,
                [handle, onProgress, name](float p) {
                    if (handle->m_orphaned) return;
                    onProgress(p);
                    ResourceHelper::LoadResourceProgress(name, p);
                },
                type);
        Profiler::Profiler::EndSample();
        return handle;
    }
    // Only the local copy changes: a name of "" or "  " is logged, and reported to
    // LoadResourceDone, as the placeholder, while handle->_name keeps its value.
    if (Engine::Trim(name).empty()) name = "[资源名字是null]";
    DebugHelper::LogError("LoadResourceAsync 没有找到资源 <" + type.shortName + ">" + name + ScriptPlace(),
                          DebugTypeEnum::ResourseLog);
    onComplete(nullptr);
    ResourceHelper::LoadResourceDone(name, nullptr);
    Profiler::Profiler::EndSample();
    return handle;
}

// Works from the record the name finds now, unlike ResHander::Release, which uses the record of
// the load. The two reach the same bundle only while the name still leads to the same record.
void ResourceManager::ReleaseResource(const std::string& name) {
    Ref<AssetInfo> info = AssetInfoStorage::Instance()->FindAssetBundleInfo(name);
    if (!info) {
        DebugHelper::LogError("ReleaseResource 没有找到资源 " + name + ScriptPlace(),
                              DebugTypeEnum::ResourseLog);
        return;
    }
    AssetStroage::Release(info->Path());
}

namespace {
// Separates two failures for the three scene methods below: an unknown name throws KeyError, while
// a listed asset of another kind gives null, which makes the caller do nothing.
Ref<AssetInfo> SceneRecord(const std::string& name) {
    Ref<AssetInfo> info = AssetInfoStorage::Instance()->FindAssetBundleInfo(name);
    if (!info) throw Engine::KeyError("the scene '" + name + "' is not in the resource list");
    return info->Type() == ResourceType::Scene ? info : nullptr;
}
} // namespace

void ResourceManager::LoadScene(const std::string& name, int) {
    if (auto info = SceneRecord(name)) SceneLoader::LoadScene(info);
}

// When the name belongs to an asset that is not a scene, nothing starts and neither callback is
// called, so a caller waiting for completeAction would wait forever.
void ResourceManager::LoadSceneAsync(const std::string& name,
                                     Engine::Callback<void(Ref<Engine::Object>)> completeAction,
                                     Engine::Callback<void(float)> progressAction) {
    if (auto info = SceneRecord(name))
        SceneLoader::loadSceneAsync(info, std::move(completeAction), std::move(progressAction));
}

void ResourceManager::UnloadScene(const std::string& name) {
    if (auto info = SceneRecord(name)) SceneLoader::unLoadScene(info);
}

std::optional<std::string> ResourceManager::GetRealyPath(const std::string& name) {
    Ref<AssetInfo> info = AssetInfoStorage::Instance()->FindAssetBundleInfo(name);
    if (!info) {
        DebugHelper::LogError("GetRealyPath " + name + " not found!");
        return std::nullopt;
    }
    return info->Path();
}

// ---- ResourceHelper

bool ResourceHelper::IsLoadFromBundle() {
    return ResourceManager::Instance()->IsLoadFromBundle();
}

bool ResourceHelper::IsLocalMode() {
    return ResourceManager::Instance()->IsLocalMode();
}

// Reads the current version, whereas IsLocalMode tests the root version.
std::string ResourceHelper::AppVersion() {
    return VersionFile::GetCurrentVersion()->_VersionStr();
}

void ResourceHelper::ReleaseAllImmediately() {
    AssetHandleReleaseManager::Instance()->ReleaseAllImmediately();
}

// The container is a vector in spite of its name, so this search is what keeps an object from
// being listed twice. Its cost grows with the number of live instances.
void ResourceHelper::AddInstance(const Ref<Engine::Object>& o) {
    if (!o) return;
    if (std::find(AllAssetbundleGoHashSet.begin(), AllAssetbundleGoHashSet.end(), o) ==
        AllAssetbundleGoHashSet.end())
        AllAssetbundleGoHashSet.push_back(o);
}

// Compares addresses only and never uses the object behind o. An object that is not listed changes
// nothing.
void ResourceHelper::RemoveInstance(const Engine::Object* o) {
    auto& set = AllAssetbundleGoHashSet;
    set.erase(
        std::remove_if(set.begin(), set.end(), [o](const Ref<Engine::Object>& e) { return e.Get() == o; }),
        set.end());
}

// The handle is dropped without a Release, so the count taken by the load outlives this call; the
// record goes to CreateInstantiate along with the template.
Ref<Engine::Object> ResourceHelper::LoadGameObject(const std::string& name, Ref<Engine::Object> parent,
                                                   bool instantiateInWorldSpace) {
    auto h = ResourceManager::Instance()->LoadResource<Engine::Template>(name);
    // _obj() casts to Template, so an asset of another kind ends here just like a missing one.
    if (!h->_obj()) {
        DebugHelper::LogError("LoadGameObject 加载资源" + name + " obj is null");
        return nullptr;
    }
    return GameObjectLoader::CreateInstantiate(h->_obj(), name, parent, instantiateInWorldSpace,
                                               h->m_loadedInfo);
}

void ResourceHelper::LoadGameObjectAsync(const std::string& name,
                                         Engine::Callback<void(Ref<Engine::Object>)> onComplete,
                                         Engine::Callback<void(float)> onProgress, Ref<Engine::Object> parent,
                                         bool instantiateInWorldSpace) {
    // The handle is made here, not by LoadResourceAsync, because the completion callback needs it
    // for m_loadedInfo and may run before LoadAsyncInto returns.
    auto handle = Engine::MakeRef<ResHander_<Engine::Template>>(name);
    ResourceManager::Instance()->LoadAsyncInto(
        handle, AssetType::Of<Engine::Template>(),
        [handle, name, onComplete, parent, instantiateInWorldSpace](Ref<Engine::Object> o) {
            Ref<Engine::Object> result;
            if (auto t = Engine::Cast<Engine::Template>(o)) {
                result = GameObjectLoader::CreateInstantiate(t, name, parent, instantiateInWorldSpace,
                                                             handle->m_loadedInfo);
            } else {
                DebugHelper::LogError("LoadGameObjectAsync 加载资源 " + name + " is null");
            }
            // The caller hears first, then LoadGameObjectDone, and LoadResourceDone follows once
            // this callback returns to LoadAsyncInto. A failed load takes the same path with an
            // empty result.
            onComplete(result);
            LoadGameObjectDone(name, result);
        },
        0, onProgress);
}

// Loads like LoadGameObjectAsync, but the finished template becomes a task for the loader's queue.
// LoadResourceDone therefore tells only that the template has arrived; the instance is reported by
// the task's completeAction.
void ResourceHelper::LoadGameObjectAsync_Queue(const std::string& name,
                                               Engine::Callback<void(Ref<Engine::Object>)> onComplete,
                                               Engine::Callback<void(float)> onProgress,
                                               Ref<Engine::Object> parent, bool instantiateInWorldSpace) {
    auto handle = Engine::MakeRef<ResHander_<Engine::Template>>(name);
    ResourceManager::Instance()->LoadAsyncInto(
        handle, AssetType::Of<Engine::Template>(),
        [handle, name, onComplete, parent, instantiateInWorldSpace](Ref<Engine::Object> o) {
            auto t = Engine::Cast<Engine::Template>(o);
            // No task is queued for a missing template or an asset of another kind, so the caller
            // and the listener are answered here; otherwise they would never hear of it.
            if (!t) {
                DebugHelper::LogError("LoadGameObjectAsync 加载资源 " + name + " is null");
                onComplete(nullptr);
                LoadGameObjectDone(name, nullptr);
                return;
            }
            auto task = Engine::MakeRef<GameObjectLoader_Task>();
            task->go = t;
            task->name = name;
            task->par = parent;
            task->instantiateInWorldSpace = instantiateInWorldSpace;
            task->info = handle->m_loadedInfo;
            task->completeAction = [onComplete, name](Ref<Engine::Object> instance) {
                onComplete(instance);
                LoadGameObjectDone(name, instance);
            };
            GameObjectLoader::Queue(task);
        },
        0, onProgress);
}

bool ResourceHelper::DestroyGameObject(Ref<Engine::Object> object) {
    Ref<Engine::SceneObject> go = AsSceneObject(object);
    if (!go) return false;
    // Only objects carrying a ResourceObserver are accepted. Any other scene object is logged and
    // left alive, and an argument that is no scene object gives false without a log line.
    if (!go->GetComponent<ResourceObserver>()) {
        DebugHelper::LogError(go->name() + " not contain ResourceObserver ");
        return false;
    }
    DebugHelper::Log("DestroyGameObject " + go->name());
    Engine::SceneObject::DestroyImmediate(go);
    return true;
}

bool ResourceHelper::DestroyAllGameObject() {
    DebugHelper::Log("ResourceHelper DestroyAllGameObject count = " +
                     std::to_string(AllAssetbundleGoHashSet.size()));
    // Walks a copy because destroying an instance may take it out of the list through
    // RemoveInstance, which would invalidate an iteration over the list itself. The clear
    // afterwards also drops entries that DestroyGameObject refused.
    auto copy = AllAssetbundleGoHashSet;
    for (auto& o : copy)
        if (o) DestroyGameObject(o);
    AllAssetbundleGoHashSet.clear();
    return true;
}

Ref<Engine::Object> ResourceHelper::CopyInstantiate(Ref<Engine::Object> object) {
    Ref<Engine::SceneObject> go = AsSceneObject(object);
    if (!go) return nullptr;
    Ref<Engine::SceneObject> copy = Engine::Template::Clone(go, go->transform()->parent());
    // The copy takes the source's exact name, whatever name Clone gave it.
    copy->name(go->name());
    return copy;
}

void ResourceHelper::LoadProto(const std::string& name) {
    auto h = ResourceManager::Instance()->LoadResource<Engine::TextAsset>(name);
    if (!h->_obj()) throw Engine::ArgumentError("LoadProto: there is no schema '" + name + "'");
    // The text is copied out before the release, since the asset may be unloaded after it.
    // Releasing before the environment check also means that a missing Lua environment throws
    // without leaving a count behind.
    std::string bytes = h->_obj()->text();
    ResourceManager::Instance()->ReleaseResource(name);
    Ref<Engine::LuaEnv> env = Lua::LuaManager::Instance()->Lua();
    if (!env) throw Engine::StateError("LoadProto: the Lua host has no environment");
    env->LoadProtoSchema(bytes);
}

void ResourceHelper::LoadScene(const std::string& name, int loadMode) {
    ResourceManager::Instance()->LoadScene(name, loadMode);
}

void ResourceHelper::LoadSceneAsync(const std::string& name,
                                    Engine::Callback<void(Ref<Engine::Object>)> completeAction,
                                    Engine::Callback<void(float)> progressAction) {
    ResourceManager::Instance()->LoadSceneAsync(name, std::move(completeAction), std::move(progressAction));
}

void ResourceHelper::UnloadScene(const std::string& name) {
    ResourceManager::Instance()->UnloadScene(name);
}

Ref<ResHander> ResourceHelper::UnSafeLoadString(const std::string& name) {
    return ResourceManager::Instance()->LoadResource<Engine::TextAsset>(name);
}

Ref<ResHander>
ResourceHelper::UnSafeLoadStringAsync(const std::string& name,
                                      Engine::Callback<void(std::optional<std::string>)> onComplete,
                                      int priority, Engine::Callback<void(float)> onProgress) {
    return ResourceManager::Instance()->LoadResourceAsync<Engine::TextAsset>(
        name,
        [onComplete](Ref<Engine::TextAsset> t) {
            // None stands for a missing asset, so a caller can tell it from an asset whose text is
            // empty, which arrives as "".
            if (t)
                onComplete(t->text());
            else
                onComplete(std::nullopt);
        },
        priority, std::move(onProgress));
}

// The type argument of this and the similar loads below works twice: it selects the AssetType
// asked of the bundle, and it is the type _obj() casts to.
Ref<ResHander> ResourceHelper::UnSafeLoadSprite(const std::string& name) {
    return ResourceManager::Instance()->LoadResource<Engine::Sprite>(name);
}

Ref<ResHander> ResourceHelper::UnSafeLoadTexture(const std::string& name) {
    return ResourceManager::Instance()->LoadResource<Engine::Texture>(name);
}

Ref<ResHander> ResourceHelper::UnSafeLoadMat(const std::string& name) {
    return ResourceManager::Instance()->LoadResource<Engine::Material>(name);
}

Ref<ResHander> ResourceHelper::UnSafeLoadSpriteAsync(const std::string& name,
                                                     Engine::Callback<void(Ref<Engine::Sprite>)> onComplete,
                                                     int priority, Engine::Callback<void(float)> onProgress) {
    return ResourceManager::Instance()->LoadResourceAsync<Engine::Sprite>(name, std::move(onComplete),
                                                                          priority, std::move(onProgress));
}

Ref<ResHander> ResourceHelper::UnSafeLoadTextureAsync(const std::string& name,
                                                      Engine::Callback<void(Ref<Engine::Texture>)> onComplete,
                                                      int priority,
                                                      Engine::Callback<void(float)> onProgress) {
    return ResourceManager::Instance()->LoadResourceAsync<Engine::Texture>(name, std::move(onComplete),
                                                                           priority, std::move(onProgress));
}

Ref<ResHander> ResourceHelper::UnSafeLoadMatAsync(const std::string& name,
                                                  Engine::Callback<void(Ref<Engine::Material>)> onComplete,
                                                  int priority, Engine::Callback<void(float)> onProgress) {
    return ResourceManager::Instance()->LoadResourceAsync<Engine::Material>(name, std::move(onComplete),
                                                                            priority, std::move(onProgress));
}

Ref<ResHander> ResourceHelper::UnSafeLoadAOC(const std::string& name) {
    return ResourceManager::Instance()->LoadResource<Engine::AnimatorOverrideController>(name);
}

Ref<ResHander>
ResourceHelper::UnSafeLoadAOCAsync(const std::string& name,
                                   Engine::Callback<void(Ref<Engine::AnimatorOverrideController>)> onComplete,
                                   int priority, Engine::Callback<void(float)> onProgress) {
    return ResourceManager::Instance()->LoadResourceAsync<Engine::AnimatorOverrideController>(
        name, std::move(onComplete), priority, std::move(onProgress));
}

Ref<ResHander>
ResourceHelper::UnSafeLoadPlayableAsync(const std::string& name,
                                        Engine::Callback<void(Ref<Engine::TimelineAsset>)> onComplete,
                                        int priority, Engine::Callback<void(float)> onProgress) {
    return ResourceManager::Instance()->LoadResourceAsync<Engine::TimelineAsset>(
        name, std::move(onComplete), priority, std::move(onProgress));
}

// Takes the place of the handle's Release for a load and does not go with it: one load followed by
// both would lower the count twice.
void ResourceHelper::UnSafeReleaseResource(const std::string& name) {
    ResourceManager::Instance()->ReleaseResource(name);
}

} // namespace Util::Resource
