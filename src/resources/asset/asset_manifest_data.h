// AssetManifestData: a reader of the bundle manifest ("assetbundle"), which the running game
// does not need but tools and tests do. The manifest's bundle stays loaded while it is current.
#pragma once
#include "engine/assets/bundle/bundle.h"
#include "engine/assets/bundle/bundle_manifest.h"

#include <string>
#include <vector>

namespace Util::Resource {

class SCRIPT() AssetManifestData final : public Engine::Object {
public:
    NOSCRIPT explicit AssetManifestData(Engine::Ref<Engine::BundleManifest> manifest)
        : m_manifest(std::move(manifest)) {}
    AssetManifestData() = default;

    /// Every dependency of the bundle, indirect ones too.
    std::vector<std::string> FindDep(const std::string& bundleName);
    /// Appends the dependencies of bundleName, each moved to the end when met again; a bundle
    /// being expanded is not entered again, so a cycle ends. Nothing for ".otf" bundles.
    void TryGetAllDeps(const std::string& bundleName, std::vector<std::string>& list);

private:
    void Expand(const std::string& bundleName, std::vector<std::string>& list,
                std::vector<std::string>& open);
    Engine::Ref<Engine::BundleManifest> m_manifest;
};

class SCRIPT() AssetManifestDataHelper {
public:
    static Engine::Ref<AssetManifestData> LoadManifest(const std::string& path);
    static Engine::Ref<AssetManifestData> LoadDownloadManifest();
    static Engine::Ref<AssetManifestData> LoadStreamingManifest();
    static void ReleaseHandle();

private:
    static inline Engine::Ref<Engine::Bundle> s_bundle;
};

} // namespace Util::Resource
