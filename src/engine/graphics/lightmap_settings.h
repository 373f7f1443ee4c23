// Lightmaps: light baked into textures, read through a mesh's second UV set. The scene keeps a
// list of them (LightmapSettings::lightmaps); each renderer names its own by index and says
// where its UVs lie in it (Renderer::lightmapIndex, Renderer::lightmapScaleOffset). Setting the
// list updates every renderer at once; a renderer whose index the list lacks draws unbaked.
//
//     auto data = MakeRef<LightmapData>();
//     data->lightmapColor(Texture2D::LoadImage(bytes));
//     auto list = LightmapSettings::lightmaps();
//     list.push_back(data);
//     LightmapSettings::lightmaps(list);
//     renderer->lightmapIndex(static_cast<int>(list.size()) - 1);
//     renderer->lightmapScaleOffset({0.5f, 0.5f, 0, 0.5f});
#pragma once
#include "engine/base/object.h"
#include "engine/graphics/texture.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/scene_object.h"

#include <vector>

namespace Engine {

/// One lightmap of the scene.
class SCRIPT() LightmapData final : public Object {
public:
    PROPERTY Ref<Texture> lightmapColor() const noexcept { return color_; }
    PROPERTY void lightmapColor(const Ref<Texture>& t) noexcept { color_ = t; }

private:
    Ref<Texture> color_;
};

class SCRIPT() LightmapSettings {
public:
    /// A copy of the scene's list.
    PROPERTY static std::vector<Ref<LightmapData>> lightmaps();
    /// Replaces the list; every renderer takes its lightmap from the new one.
    PROPERTY static void lightmaps(std::vector<Ref<LightmapData>> list);
};

/// Static batching: the renderers below a root would be joined into fewer draws. The engine
/// draws them as they are, so Combine changes nothing.
class SCRIPT() StaticBatchingUtility {
public:
    static void Combine(const Ref<SceneObject>& staticBatchRoot) {}
};

namespace Internal {
/// The colour texture of the scene's lightmap at index; none when there is none.
Ref<Texture> LightmapColor(int index);
} // namespace Internal

} // namespace Engine
