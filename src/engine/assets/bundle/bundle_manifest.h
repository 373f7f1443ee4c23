// BundleManifest: every bundle of an app with the bundles it refers into. The packer writes it
// as the asset "AssetBundleManifest" of the bundle "assetbundle"; tools that need a bundle's
// dependencies without the resource list read it.
#pragma once
#include "engine/assets/bundle/asset_types.h"
#include "engine/reflect/annotations.h"

#include <string>
#include <vector>

namespace Engine {

struct SCRIPT() BundleManifestEntry {
    std::string name;
    /// The bundles this one's assets refer into directly, in name order.
    std::vector<std::string> dependencies;
};

class SCRIPT() BundleManifest final : public BundleAsset {
public:
    STORED() std::vector<BundleManifestEntry> bundles;

    std::vector<std::string> GetAllAssetBundles() const;
    /// The direct dependencies of a bundle (none for an unknown one).
    std::vector<std::string> GetDirectDependencies(const std::string& bundle) const;
};

} // namespace Engine
