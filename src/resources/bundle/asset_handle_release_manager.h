// AssetHandleReleaseManager: bundles whose count came back to 0 wait here at least a second of
// game time before they unload, one per frame; a bundle asked for again meanwhile stays loaded.
// Above MAX_ASSET_COUNT handles, or on low memory, the wait is skipped.
//
// A singleton component on its own kept object, made on first use; its per-frame step runs while
// the application plays. An entry that cannot be released when its turn comes (counted again,
// no longer loaded) is logged once and leaves the queue. Main thread only.
#pragma once
#include "core/singleton/mono_single_instance.h"
#include "resources/bundle/asset_bundle_handle.h"

#include <list>
#include <map>

namespace Util::Resource {

class SCRIPT() AssetHandleReleaseData final : public Engine::Object {
public:
    Engine::Ref<AssetBundleHandle> m_handle;
    /// Game time (scaled, since start) of queuing.
    float m_time = 0;
};

class SCRIPT() AssetHandleReleaseManager final
    : public SingleInstance::MonoSingleInstanceDontDestroy<AssetHandleReleaseManager> {
public:
    static constexpr int MAX_ASSET_COUNT = 1500;
    static constexpr int MAX_RETYRY_COUNT = 3000;
    static inline float _DelayUnLoad = 1.0f;

    /// Queues the handle; none for no handle or one already queued.
    Engine::Ref<AssetHandleReleaseData> AddHandle(const Engine::Ref<AssetBundleHandle>& handle);
    /// Takes the path out of the queue and gives its handle; none when it is not queued.
    Engine::Ref<AssetBundleHandle> ReSetHandle(const std::string& path);
    void CheckReleaseHandle();
    void ReleaseOne(bool unloadAllLoadedObjects);
    /// Releases every queued handle now; returns how many were queued.
    int ReleaseAllImmediately();
    /// Empties the queue, unloading every queued bundle (the reset); the component stays.
    void Release() override;

    NOSCRIPT std::size_t QueuedCount() const noexcept { return s_dataSoftList.size(); }

protected:
    void OnUpdate() override;

private:
    void Drop(const Engine::Ref<AssetHandleReleaseData>& data);

    std::map<std::string, Engine::Ref<AssetHandleReleaseData>> s_dataDict;
    std::list<Engine::Ref<AssetHandleReleaseData>> s_dataSoftList;
    std::list<Engine::Ref<AssetHandleReleaseData>> s_needRemoveList;
    float s_preWorkTime = 0;
};

} // namespace Util::Resource
