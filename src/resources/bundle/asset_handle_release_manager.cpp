#include "resources/bundle/asset_handle_release_manager.h"

#include "core/app/game_start.h"
#include "core/log/debug_helper.h"
#include "engine/base/log.h"
#include "engine/scene/time.h"

#include <algorithm>

namespace Util::Resource {

using DebugTools::DebugHelper;
using DebugTools::DebugTypeEnum;
using Engine::Ref;

Ref<AssetHandleReleaseData> AssetHandleReleaseManager::AddHandle(const Ref<AssetBundleHandle>& handle) {
    if (!handle || handle->IsInReleaseManager) return nullptr;
    handle->IsInReleaseManager = true;
    auto data = Engine::MakeRef<AssetHandleReleaseData>();
    data->m_handle = handle;
    data->m_time = Engine::Time::time();
    s_dataDict[handle->m_path()] = data;
    s_dataSoftList.push_back(data);
    return data;
}

void AssetHandleReleaseManager::Drop(const Ref<AssetHandleReleaseData>& data) {
    s_dataSoftList.remove(data);
    s_needRemoveList.remove(data);
    for (auto it = s_dataDict.begin(); it != s_dataDict.end(); ++it)
        if (it->second == data) {
            s_dataDict.erase(it);
            break;
        }
}

Ref<AssetBundleHandle> AssetHandleReleaseManager::ReSetHandle(const std::string& path) {
    auto it = s_dataDict.find(path);
    if (it == s_dataDict.end()) return nullptr;
    Ref<AssetHandleReleaseData> data = it->second;
    data->m_handle->IsInReleaseManager = false;
    Drop(data);
    return data->m_handle;
}

void AssetHandleReleaseManager::OnUpdate() {
    if (GameStart::_IsApplicationPlaying) CheckReleaseHandle();
}

void AssetHandleReleaseManager::CheckReleaseHandle() {
    const auto& storage = AssetBundleHandleStroage::Storage();
    if (static_cast<int>(storage.size()) > MAX_ASSET_COUNT) {
        s_needRemoveList = s_dataSoftList;
        for (int tries = 0; static_cast<int>(storage.size()) > MAX_ASSET_COUNT && !s_needRemoveList.empty() &&
                            tries < MAX_RETYRY_COUNT;
             ++tries)
            ReleaseOne(true);
    }
    const float now = Engine::Time::time();
    if (now - s_preWorkTime > 1.0f && !s_dataSoftList.empty()) {
        s_needRemoveList.clear();
        for (auto& d : s_dataSoftList) {
            if (now - d->m_time < _DelayUnLoad) break;
            s_needRemoveList.push_back(d);
        }
        s_preWorkTime = now;
    }
    ReleaseOne(true);
}

void AssetHandleReleaseManager::ReleaseOne(bool unloadAllLoadedObjects) {
    if (s_needRemoveList.empty()) return;
    Ref<AssetHandleReleaseData> data = s_needRemoveList.front();
    Ref<AssetBundleHandle> handle = data->m_handle;
    const std::string path = handle->m_path();
    if (handle->CanRelease()) {
        handle->ReleaseHandle(false, unloadAllLoadedObjects);
        handle->IsInReleaseManager = false;
        AssetBundleHandleStroage::Remove(path);
        // A record whose bundle lost its last count as a dependency goes with the bundle.
        AssetStroage::ForgetIdle(path);
        Drop(data);
        return;
    }
    // Logged once and out of the queue: it would otherwise block every later entry and log each
    // frame. It is queued again when its count next comes back to 0.
    DebugHelper::LogFatal("AssetHandleReleaseManager.Release Error " + path + " Can not Release",
                          DebugTypeEnum::ResourseLog);
    handle->IsInReleaseManager = false;
    Drop(data);
}

int AssetHandleReleaseManager::ReleaseAllImmediately() {
    if (s_dataSoftList.empty()) return 0;
    const float start = Engine::Time::realtimeSinceStartup();
    const int n = static_cast<int>(s_dataSoftList.size());
    s_needRemoveList = s_dataSoftList;
    for (int tries = 0; !s_needRemoveList.empty() && tries < MAX_RETYRY_COUNT; ++tries) ReleaseOne(true);
    DebugHelper::LogWarning("------- ReleaseAllImmediately useTime = " +
                            std::to_string(Engine::Time::realtimeSinceStartup() - start) +
                            ", count = " + std::to_string(n));
    return n;
}

void AssetHandleReleaseManager::Release() {
    Engine::Log::Warning("-------------Release----- AssetHandleReleaseManager");
    auto all = std::move(s_dataSoftList);
    s_dataSoftList.clear();
    for (auto& d : all) {
        d->m_handle->ReleaseHandle(true, true);
        d->m_handle->IsInReleaseManager = false;
        AssetBundleHandleStroage::Remove(d->m_handle->m_path());
    }
    s_needRemoveList.clear();
    s_dataDict.clear();
}

} // namespace Util::Resource
