// Bundle: an opened bundle file (see bundle_format.h), from which assets are taken by name.
//
// A bundle opens from memory (it keeps the bytes, without a copy), from a file, or from a file at
// an offset (video bundles carry a prefix; the payloads stay in the file and are read when
// taken). Opening, and taking assets, can run in the background with a priority: the request
// finishes on the main thread when it is polled (IsDone) or asked for its result, and asking a
// pending request for its result finishes it at once.
//
//     Ref<Bundle> ui = Bundle::LoadFromMemory(std::move(bytes));          // none (logged) when damaged
//     Ref<TextAsset> main = ui->LoadAsset<TextAsset>("LuaMain");
//     auto req = ui->LoadAssetAsync("InitPanel", nullptr, /*priority=*/5);
//     ... req->IsDone() ... req->asset() ...
//     ui->Unload(/*unloadAllLoadedObjects=*/true);                         // its assets end too
//
// Bundles are named (by the packer): two loaded bundles never share a name, and references of
// one bundle's assets into its dependencies find the dependency by name among the loaded ones.
// Asking twice for an asset gives the same object while the bundle holds it.
//
// A bundle lives until Unload. Its handle then tests false; its assets end with it when asked
// to, else they live on while held. Main thread only; the background work touches only bytes.
#pragma once
#include "engine/assets/bundle/bundle_format.h"
#include "engine/base/bytes.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/type_info.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class BundleRequest;
class AssetRequest;
class SceneRequest;
class UnloadUnusedOperation;
struct BundleData;

class SCRIPT() Bundle final : public Object {
public:
    ~Bundle() override;

    /// Opens a bundle from its bytes; none when they are no bundle, or a bundle of that name is
    /// loaded already (both logged).
    static Ref<Bundle> LoadFromMemory(Bytes data);
    /// Opens a bundle that starts at offset in the file; reads only its index now.
    static Ref<Bundle> LoadFromFile(std::string path, std::uint64_t offset = 0);
    static Ref<BundleRequest> LoadFromMemoryAsync(Bytes data, int priority = 0);
    static Ref<BundleRequest> LoadFromFileAsync(std::string path, std::uint64_t offset = 0, int priority = 0);

    /// Every loaded bundle, in the order of loading.
    static std::vector<Ref<Bundle>> GetAllLoadedBundles();
    /// The loaded bundle of that name, or none.
    static Ref<Bundle> FindLoaded(std::string_view name);
    /// Lets go of every asset that only its bundle still holds (in all loaded bundles); the next
    /// load of such an asset makes it anew. The operation is done from the next frame on.
    static Ref<UnloadUnusedOperation> UnloadUnusedAssets();

    PROPERTY const std::string& name() const noexcept;
    PROPERTY std::uint32_t contentVersion() const noexcept;
    /// The names of the bundles that its assets refer into.
    PROPERTY std::vector<std::string> dependencies() const;
    bool Contains(std::string_view assetName) const;
    /// The names of its assets in the stable order of the bundle.
    std::vector<std::string> GetAllAssetNames() const;
    /// The class that an asset's entry names ("" when there is no such asset).
    std::string GetClassName(std::string_view assetName) const;

    /// The asset of that name whose class is type or derives from it (none: any class); none
    /// (logged) when there is none or its payload is damaged.
    Ref<Object> LoadAsset(std::string_view assetName, const Reflect::TypeInfo* type = nullptr);
    /// Every asset (of type, or all), in the stable order of the bundle.
    std::vector<Ref<Object>> LoadAllAssets(const Reflect::TypeInfo* type = nullptr);
    Ref<AssetRequest> LoadAssetAsync(std::string assetName, const Reflect::TypeInfo* type = nullptr,
                                     int priority = 0);
    Ref<AssetRequest> LoadAllAssetsAsync(const Reflect::TypeInfo* type = nullptr, int priority = 0);
    /// Opens the template of that name as a new scene (see Template::OpenScene), loading it in
    /// the background; additive keeps the open scenes.
    Ref<SceneRequest> LoadSceneAsync(std::string sceneName, bool additive = true, int priority = 0);

    /// Closes the bundle; with unloadAllLoadedObjects its assets end as well.
    void Unload(bool unloadAllLoadedObjects);

    /// The first asset of that name that is a T.
    template <class T>
    NOSCRIPT Ref<T> LoadAsset(std::string_view assetName) {
        return Cast<T>(
            LoadWhere(assetName, [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; }));
    }
    /// The first asset of that name that accept takes (decoding only entries that may fit).
    NOSCRIPT Ref<Object> LoadWhere(std::string_view assetName,
                                   const std::function<bool(const Object&)>& accept,
                                   const Reflect::TypeInfo* type = nullptr);
    /// The entries, in bundle order.
    NOSCRIPT const std::vector<BundleEntry>& Entries() const noexcept;
    /// The asset of entry i, decoded on first use; none (logged) when its payload is damaged.
    NOSCRIPT Ref<Object> LoadEntry(std::size_t i);
    /// The bytes held for a memory-backed bundle (none for a file-backed one).
    NOSCRIPT const Bytes* MemoryBytes() const noexcept;
    NOSCRIPT static std::size_t LoadedCount() noexcept;

    /// Made by the loading functions.
    NOSCRIPT explicit Bundle(std::shared_ptr<BundleData> data);

private:
    friend class BundleRequest;
    friend class AssetRequest;
    friend class SceneRequest;
    friend struct AssetSource;
    static Ref<Bundle> Open(std::shared_ptr<BundleData> data);
    bool Fits(std::size_t i, const Reflect::TypeInfo* type) const;
    bool VerifyPayload(std::size_t i);
    std::shared_ptr<BundleData> data_;
    std::vector<Ref<Object>> loaded_;
    std::vector<std::uint8_t> verified_;
};

/// A bundle that opens in the background.
class SCRIPT() BundleRequest final : public Object {
public:
    /// Finishes the request on the main thread once the background work is over.
    bool IsDone();
    /// 0 until done, then 1.
    PROPERTY float progress() { return IsDone() ? 1.f : 0.f; }
    PROPERTY int priority() const noexcept { return priority_; }
    /// Sets the priority; it counts until the work has started.
    PROPERTY void priority(int p);
    /// The bundle (none when it failed); asking before it is done finishes it now.
    PROPERTY Ref<Bundle> bundle();

    struct Job;
    NOSCRIPT BundleRequest(std::shared_ptr<Job> job, int priority);
    ~BundleRequest() override;

private:
    void Finish();
    std::shared_ptr<Job> job_;
    int priority_;
    bool finished_ = false;
    Ref<Bundle> bundle_;
};

/// Assets taken from a bundle in the background.
class SCRIPT() AssetRequest final : public Object {
public:
    bool IsDone();
    PROPERTY float progress() { return IsDone() ? 1.f : 0.f; }
    PROPERTY int priority() const noexcept { return priority_; }
    PROPERTY void priority(int p);
    /// The (first) asset, or none; asking before it is done finishes it now.
    PROPERTY Ref<Object> asset();
    /// Every asset of an all-assets request (or the one asset).
    PROPERTY std::vector<Ref<Object>> allAssets();

    struct Job;
    NOSCRIPT AssetRequest(Ref<Bundle> bundle, std::vector<std::size_t> entries, std::shared_ptr<Job> job,
                          int priority);
    ~AssetRequest() override;

private:
    void Finish();
    Ref<Bundle> bundle_;
    std::vector<std::size_t> entries_;
    std::shared_ptr<Job> job_;
    int priority_;
    bool finished_ = false;
    std::vector<Ref<Object>> assets_;
};

/// A scene that loads in the background (Bundle::LoadSceneAsync).
class SCRIPT() SceneRequest final : public Object {
public:
    bool IsDone();
    PROPERTY float progress() { return IsDone() ? 1.f : 0.f; }
    /// The name of the scene that was opened; empty until done, and when it failed.
    PROPERTY const std::string& sceneName() const noexcept { return sceneName_; }
    /// Finishes the request now.
    void Complete();

    NOSCRIPT SceneRequest(Ref<AssetRequest> asset, std::string sceneName, bool additive);

private:
    Ref<AssetRequest> asset_;
    std::string wanted_;
    bool additive_;
    bool finished_ = false;
    std::string sceneName_;
};

/// The release of unreferenced assets, done from the frame after it began.
class SCRIPT() UnloadUnusedOperation final : public Object {
public:
    bool IsDone() const;
    /// How many assets were let go.
    PROPERTY int released() const noexcept { return released_; }
    NOSCRIPT UnloadUnusedOperation(std::int64_t frame, int released)
        : frame_(frame)
        , released_(released) {}

private:
    std::int64_t frame_;
    int released_;
};

} // namespace Engine
