/*
 * Holds the scene's lightmap list, finds colour textures in it by index and refreshes the
 * renderers when it is replaced.
 */
#include "engine/graphics/lightmap_settings.h"

#include "engine/graphics/renderer.h"

namespace Engine {

namespace {

// Allocated once and never deleted, so the references are not released during static destruction
// at exit.
std::vector<Ref<LightmapData>>& List() {
    static auto& list = *new std::vector<Ref<LightmapData>>();
    return list;
}

} // namespace

std::vector<Ref<LightmapData>> LightmapSettings::lightmaps() {
    return List();
}

void LightmapSettings::lightmaps(std::vector<Ref<LightmapData>> list) {
    // Stored before the loop, so a lookup made during a refresh finds the new list.
    List() = std::move(list);
    for (Renderer* r : Internal::AllRenderers())
        if (r->lightmapIndex() >= 0) r->RefreshLightmap();
}

// With two entries, -1 and 2 both give null, as does an empty slot.
Ref<Texture> Internal::LightmapColor(int index) {
    const auto& list = List();
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    const auto& data = list[static_cast<std::size_t>(index)];
    return data ? data->lightmapColor() : nullptr;
}

} // namespace Engine
