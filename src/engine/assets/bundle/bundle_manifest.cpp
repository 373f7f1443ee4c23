/*
 * Answers queries by scanning the stored list in order; the first entry of a name counts, and an
 * unknown name gives an empty list.
 */
#include "engine/assets/bundle/bundle_manifest.h"

namespace Engine {

std::vector<std::string> BundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    for (auto& b : bundles) out.push_back(b.name);
    return out;
}

std::vector<std::string> BundleManifest::GetDirectDependencies(const std::string& bundle) const {
    for (auto& b : bundles)
        if (b.name == bundle) return b.dependencies;
    return {};
}

} // namespace Engine
