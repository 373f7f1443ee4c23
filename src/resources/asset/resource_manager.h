// The asset service: loads an asset by logical name into a handle, synchronously or in the
// background, and releases it by name; ResourceHelper is its static facade for scripts and the
// rest of the framework (templates, copies, protobuf schemas, scenes, text shortcuts and the
// global load listeners).
//
//     auto h = ResourceManager::Instance()->LoadResource<Engine::TextAsset>("LuaMain");
//     if (h->IsValid()) Use(h->_obj()->text());
//     h->Release();                                      // exactly once per handle that got an asset
//
//     -- Lua
//     local panel = Native.Util.Resource.ResourceHelper.LoadGameObject("InitPanel", nil, false)
//     Native.Util.Resource.ResourceHelper.DestroyGameObject(panel)
//
// A handle is a small object its caller keeps: it names the asset, holds it, and remembers the
// bundle it came from, so its releases and extra counts reach that bundle even after the language
// changed. Releasing a handle twice lowers the count twice. A name that is not in the list gives
// a handle without asset (logged); asynchronous loads answer none at once then. Failures never
// throw to the caller except where noted. Main thread only.
#pragma once
#include "core/singleton/single_instance.h"
#include "engine/animation/animator_controller.h"
#include "engine/assets/bundle/asset_types.h"
#include "engine/base/callback.h"
#include "engine/graphics/material.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture.h"
#include "engine/timeline/timeline.h"
#include "resources/asset/asset_info.h"
#include "resources/bundle/asset_type.h"

#include <optional>
#include <string>
#include <vector>

namespace Util::Resource {

/// The handle of one loaded asset, or of a template instance.
class SCRIPT() ResHander : public Engine::Object {
public:
    ResHander() = default;
    explicit ResHander(std::string name)
        : _name(std::move(name)) {}

    std::string _name;
    /// The addressable-content operation of such handles (none for bundle assets).
    Engine::Ref<Engine::Object> _op;
    /// The asset, or the instance of a template instance's handle.
    Engine::Ref<Engine::Object> obj;

    /// Whether the name is a bundle asset of the list (or the handle came from one).
    PROPERTY bool IsAB();
    PROPERTY Engine::Ref<AssetInfo> _Info();
    /// A name and an asset.
    bool IsValid() const { return !_name.empty() && static_cast<bool>(obj); }
    /// One more count on the bundle the asset came from.
    void AddRefCount();
    /// One release of that bundle; nothing while the application is not playing or when the
    /// handle is not valid. The handle keeps its asset: a second Release releases again.
    void Release();

    /// The record of the load that filled this handle.
    NOSCRIPT Engine::Ref<AssetInfo> m_loadedInfo;
    /// Its owner went while its load ran: the arriving asset is released at once.
    NOSCRIPT bool m_orphaned = false;
    /// A new handle with the same name, asset and bundle (an object copied with its handles).
    NOSCRIPT Engine::Ref<ResHander> Copy() const;
    NOSCRIPT virtual Engine::Ref<ResHander> MakeEmpty() const { return Engine::MakeRef<ResHander>(); }
};

/// A handle typed for C++ callers.
template <class T>
class ResHander_ final : public ResHander {
public:
    ResHander_() = default;
    explicit ResHander_(std::string name)
        : ResHander(std::move(name)) {}
    Engine::Ref<T> _obj() const { return Engine::Cast<T>(obj); }
    void _obj(Engine::Ref<T> o) { obj = std::move(o); }
    Engine::Ref<ResHander> MakeEmpty() const override { return Engine::MakeRef<ResHander_<T>>(); }
};

/// A type without members, kept for scripts that name it.
class SCRIPT() StreamFileResourceHandle final : public Engine::Object {};

class SCRIPT() ResourceManager final : public SingleInstance::SingleInstance<ResourceManager> {
public:
    using LoadDone = Engine::Callback<void(std::string, Engine::Ref<Engine::Object>)>;
    using LoadProgress = Engine::Callback<void(std::string, float)>;

    PROPERTY bool IsLoadFromBundle() const { return true; }
    /// Whether the root version's first three numbers are 0.
    PROPERTY bool IsLocalMode() const;
    void InitAssetsInfo();
    /// One release of the asset's bundle (the record found now).
    void ReleaseResource(const std::string& name);
    /// Instantiates a scene template now (loadMode is not used).
    void LoadScene(const std::string& name, int loadMode);
    void LoadSceneAsync(const std::string& name,
                        Engine::Callback<void(Engine::Ref<Engine::Object>)> completeAction,
                        Engine::Callback<void(float)> progressAction);
    void UnloadScene(const std::string& name);
    /// The full bundle path of the asset; none (logged) when it is not in the list.
    std::optional<std::string> GetRealyPath(const std::string& name);

    /// A synchronous load into handle (its name set); the handle is also returned.
    NOSCRIPT Engine::Ref<ResHander> LoadInto(Engine::Ref<ResHander> handle, const AssetType& type);
    /// An asynchronous load into handle; completion and progress as the Lua facade documents.
    NOSCRIPT Engine::Ref<ResHander>
    LoadAsyncInto(Engine::Ref<ResHander> handle, const AssetType& type,
                  Engine::Callback<void(Engine::Ref<Engine::Object>)> onComplete, int priority,
                  Engine::Callback<void(float)> onProgress);

    template <class T>
    NOSCRIPT Engine::Ref<ResHander_<T>> LoadResource(const std::string& name) {
        auto h = Engine::MakeRef<ResHander_<T>>(name);
        LoadInto(h, AssetType::Of<T>());
        return h;
    }
    template <class T>
    NOSCRIPT Engine::Ref<ResHander_<T>>
    LoadResourceAsync(const std::string& name, Engine::Callback<void(Engine::Ref<T>)> onComplete,
                      int priority = 0, Engine::Callback<void(float)> onProgress = nullptr) {
        auto h = Engine::MakeRef<ResHander_<T>>(name);
        LoadAsyncInto(
            h, AssetType::Of<T>(),
            [onComplete](Engine::Ref<Engine::Object> o) { onComplete(Engine::Cast<T>(o)); }, priority,
            std::move(onProgress));
        return h;
    }

private:
    friend class SingleInstance::SingleInstance<ResourceManager>;
    ResourceManager() = default;
};

class SCRIPT() ResourceHelper {
public:
    /// Told of every finished asynchronous template instantiation: (name, instance or none).
    static inline ResourceManager::LoadDone LoadGameObjectDone;
    /// Told of every finished asynchronous asset load: (name, asset or none).
    static inline ResourceManager::LoadDone LoadResourceDone;
    static inline ResourceManager::LoadProgress LoadResourceProgress;
    /// Every live instance made from a bundle template.
    static inline std::vector<Engine::Ref<Engine::Object>> AllAssetbundleGoHashSet;

    PROPERTY static bool IsLoadFromBundle();
    PROPERTY static bool IsLocalMode();
    /// The text of the current version file.
    PROPERTY static std::string AppVersion();
    static void ReleaseAllImmediately();

    /// Loads the template and instantiates it now, under parent (a scene object or transform).
    static Engine::Ref<Engine::Object>
    LoadGameObject(const std::string& name, Engine::Ref<Engine::Object> parent, bool instantiateInWorldSpace);
    static void LoadGameObjectAsync(const std::string& name,
                                    Engine::Callback<void(Engine::Ref<Engine::Object>)> onComplete,
                                    Engine::Callback<void(float)> onProgress,
                                    Engine::Ref<Engine::Object> parent, bool instantiateInWorldSpace);
    /// The same, instantiated through the one-per-frame queue.
    static void LoadGameObjectAsync_Queue(const std::string& name,
                                          Engine::Callback<void(Engine::Ref<Engine::Object>)> onComplete,
                                          Engine::Callback<void(float)> onProgress,
                                          Engine::Ref<Engine::Object> parent, bool instantiateInWorldSpace);
    /// Destroys an instance made by this service now; false for none or another object.
    static bool DestroyGameObject(Engine::Ref<Engine::Object> object);
    static bool DestroyAllGameObject();
    /// A copy of the object under its parent, keeping its world placement.
    static Engine::Ref<Engine::Object> CopyInstantiate(Engine::Ref<Engine::Object> object);
    /// Gives the Lua environment a compiled protobuf schema (a text asset). Throws when the
    /// name gives no asset.
    static void LoadProto(const std::string& name);
    static void LoadScene(const std::string& name, int loadMode);
    static void LoadSceneAsync(const std::string& name,
                               Engine::Callback<void(Engine::Ref<Engine::Object>)> completeAction,
                               Engine::Callback<void(float)> progressAction);
    static void UnloadScene(const std::string& name);
    static Engine::Ref<ResHander> UnSafeLoadString(const std::string& name);
    /// Typed loads: the handle's obj is the asset of that kind, or none. The caller releases the
    /// handle once.
    static Engine::Ref<ResHander> UnSafeLoadSprite(const std::string& name);
    static Engine::Ref<ResHander> UnSafeLoadTexture(const std::string& name);
    static Engine::Ref<ResHander> UnSafeLoadMat(const std::string& name);
    /// An animator override controller (none when the name is not in the resource list).
    static Engine::Ref<ResHander> UnSafeLoadAOC(const std::string& name);
    /// onComplete gets the asset, or none.
    static Engine::Ref<ResHander>
    UnSafeLoadSpriteAsync(const std::string& name,
                          Engine::Callback<void(Engine::Ref<Engine::Sprite>)> onComplete, int priority,
                          Engine::Callback<void(float)> onProgress);
    static Engine::Ref<ResHander>
    UnSafeLoadTextureAsync(const std::string& name,
                           Engine::Callback<void(Engine::Ref<Engine::Texture>)> onComplete, int priority,
                           Engine::Callback<void(float)> onProgress);
    static Engine::Ref<ResHander>
    UnSafeLoadMatAsync(const std::string& name,
                       Engine::Callback<void(Engine::Ref<Engine::Material>)> onComplete, int priority,
                       Engine::Callback<void(float)> onProgress);
    static Engine::Ref<ResHander>
    UnSafeLoadAOCAsync(const std::string& name,
                       Engine::Callback<void(Engine::Ref<Engine::AnimatorOverrideController>)> onComplete,
                       int priority, Engine::Callback<void(float)> onProgress);
    /// A timeline.
    static Engine::Ref<ResHander>
    UnSafeLoadPlayableAsync(const std::string& name,
                            Engine::Callback<void(Engine::Ref<Engine::TimelineAsset>)> onComplete,
                            int priority, Engine::Callback<void(float)> onProgress);
    /// onComplete gets the text, or none when there is no such asset.
    static Engine::Ref<ResHander>
    UnSafeLoadStringAsync(const std::string& name,
                          Engine::Callback<void(std::optional<std::string>)> onComplete, int priority,
                          Engine::Callback<void(float)> onProgress);
    static void UnSafeReleaseResource(const std::string& name);

    template <class T>
    NOSCRIPT static Engine::Ref<ResHander_<T>> UnSafeLoadResource(const std::string& name) {
        return ResourceManager::Instance()->LoadResource<T>(name);
    }
    template <class T>
    NOSCRIPT static Engine::Ref<ResHander_<T>> UnSafeLoadAssetData(const std::string& name) {
        return ResourceManager::Instance()->LoadResource<T>(name);
    }
    template <class T>
    NOSCRIPT static Engine::Ref<ResHander_<T>>
    UnSafeLoadResourceAsync(const std::string& name, Engine::Callback<void(Engine::Ref<T>)> onComplete,
                            int priority = 0, Engine::Callback<void(float)> onProgress = nullptr) {
        return ResourceManager::Instance()->LoadResourceAsync<T>(name, std::move(onComplete), priority,
                                                                 std::move(onProgress));
    }
    template <class T>
    NOSCRIPT static Engine::Ref<ResHander_<T>>
    UnSafeLoadScriptableObjectAsync(const std::string& name,
                                    Engine::Callback<void(Engine::Ref<T>)> onComplete, int priority = 0,
                                    Engine::Callback<void(float)> onProgress = nullptr) {
        return ResourceManager::Instance()->LoadResourceAsync<T>(name, std::move(onComplete), priority,
                                                                 std::move(onProgress));
    }

    /// Set membership of AllAssetbundleGoHashSet.
    NOSCRIPT static void AddInstance(const Engine::Ref<Engine::Object>& o);
    NOSCRIPT static void RemoveInstance(const Engine::Object* o);
};

} // namespace Util::Resource
