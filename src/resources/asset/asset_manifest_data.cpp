#include "resources/asset/asset_manifest_data.h"

#include "core/log/debug_helper.h"
#include "resources/asset/resource_const.h"

#include <algorithm>
#include <filesystem>

namespace Util::Resource {

std::vector<std::string> AssetManifestData::FindDep(const std::string& bundleName) {
    std::vector<std::string> list;
    TryGetAllDeps(bundleName, list);
    return list;
}

void AssetManifestData::TryGetAllDeps(const std::string& bundleName, std::vector<std::string>& list) {
    std::vector<std::string> open;
    Expand(bundleName, list, open);
}

void AssetManifestData::Expand(const std::string& bundleName, std::vector<std::string>& list,
                               std::vector<std::string>& open) {
    if (std::filesystem::path(bundleName).extension() == ".otf" || !m_manifest) return;
    if (std::find(open.begin(), open.end(), bundleName) != open.end()) return;
    open.push_back(bundleName);
    for (auto& d : m_manifest->GetDirectDependencies(bundleName)) {
        list.erase(std::remove(list.begin(), list.end(), d), list.end());
        list.push_back(d);
        Expand(d, list, open);
    }
    open.pop_back();
}

Engine::Ref<AssetManifestData> AssetManifestDataHelper::LoadManifest(const std::string& path) {
    ReleaseHandle();
    Engine::Ref<Engine::Bundle> b = Engine::Bundle::LoadFromFile(path);
    if (!b) {
        DebugTools::DebugHelper::Log("AssetManifestData 加载失败  :path is " + path);
        return nullptr;
    }
    auto manifest = b->LoadAsset<Engine::BundleManifest>("AssetBundleManifest");
    if (!manifest) {
        b->Unload(true);
        return nullptr;
    }
    s_bundle = b;
    return Engine::MakeRef<AssetManifestData>(manifest);
}

Engine::Ref<AssetManifestData> AssetManifestDataHelper::LoadDownloadManifest() {
    ResourceConst::Init();
    const std::string path = ResourceConst::Resource_UpdatePath + "/" + ResourceConst::ManifestFileName;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return nullptr;
    return LoadManifest(path);
}

Engine::Ref<AssetManifestData> AssetManifestDataHelper::LoadStreamingManifest() {
    ResourceConst::Init();
    return LoadManifest(ResourceConst::StreamPath + "/" + ResourceConst::ManifestFileName);
}

void AssetManifestDataHelper::ReleaseHandle() {
    if (s_bundle) s_bundle->Unload(true);
    s_bundle = nullptr;
}

} // namespace Util::Resource
