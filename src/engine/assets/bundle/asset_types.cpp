/*
 * Ends a bundle asset once, running OnUnload before its handles die.
 */
#include "engine/assets/bundle/asset_types.h"

namespace Engine {

void BundleAsset::Unload() {
    if (!IsAlive()) return;
    OnUnload();
    MarkDestroyed();
}

} // namespace Engine
