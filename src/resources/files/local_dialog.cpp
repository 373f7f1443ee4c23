/*
 * Rebuilds the debug list from the bundle handle storage on each update, leaving out null handles
 * and empty paths.
 */
#include "resources/files/local_dialog.h"

#include "engine/scene/scene.h"
#include "resources/asset/resource_const.h"
#include "resources/bundle/asset_bundle_handle.h"

namespace Util {

void AssetBundleTestBrowser::OnUpdate() {
    s_storage.clear();
    const std::string stream = ResourceConst::StreamPath;
    for (const auto& [key, handle] : Resource::AssetBundleHandleStroage::Storage()) {
        if (!handle) continue;
        std::string path = handle->m_path();
        if (path.empty()) continue;
        // An empty search text is found at 0 every time, so the loop would never end.
        if (!stream.empty())
            for (std::size_t at; (at = path.find(stream)) != std::string::npos;)
                path.erase(at, stream.size());
        s_storage.push_back({handle->Number(), path});
    }
}

} // namespace Util
