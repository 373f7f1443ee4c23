// Components that feed values to the materials of single objects, placed in scenes and
// templates; animations may drive their fields.
//
// - ZWSetSpriteUV: when enabled, tells its image's material where the sprite lies in its atlas
//   ("_uvRange": minimum u, maximum u, minimum v, maximum v), with "_MaskTex" and "_Strength";
//   the stock "Kalvet/UI SpriteUVMask" shader reads them.
// - EffectTransitionAnimationSet: every frame gives its graphic's material "_Dissolve_Alpha",
//   "_DissolveValue" and "_DissolveTex_ST" (the stock "Kalvet/UI Dissolve" reads them). The
//   material is the graphic's own asset, so every graphic sharing it dissolves together.
// - SpriteRenderGroup: fades the sprite renderers below it together through alpha.
// - PrefabSceneAdapter: a template that carries its own baked lightmaps appends them to the
//   scene's list when it is created and points its renderers at them, so several templates
//   baked apart can be placed in one scene. The list only grows.
#pragma once
#include "engine/graphics/renderer.h"
#include "engine/graphics/texture.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/ui/image.h"

#include <vector>

namespace Yarlo {

class SCRIPT() ZWSetSpriteUV final : public Engine::Component {
public:
    STORED() Engine::Ref<Engine::Texture> mask;
    STORED() float strength = 0;

protected:
    void OnEnable() override;
};

} // namespace Yarlo

class SCRIPT() EffectTransitionAnimationSet final : public Engine::Component {
public:
    /// The object's own graphics, taken when the component starts.
    Engine::Ref<Engine::RawImage> m_RawImage;
    Engine::Ref<Engine::Image> m_Image;
    /// Receives the values: the raw image's material, or the image's when there is an image.
    Engine::Ref<Engine::Material> material;
    /// "_Dissolve_Alpha".
    STORED() float alpha = 1;
    /// "_DissolveValue": 0 whole, 1 gone.
    STORED() float dissolveTransition = 0;
    /// "_DissolveTex_ST" x, y and z, w.
    STORED() Engine::Vector2 tiling { 1, 1 };
    STORED() Engine::Vector2 offset { 0, 0 };

protected:
    void OnStart() override;
    void OnUpdate() override;
};

class SCRIPT() SpriteRenderGroup final : public Engine::Component {
public:
    /// The group's alpha, 0..1.
    STORED() float kalpha = 1;
    /// The sprite renderers below the object, inactive ones included, taken when created.
    std::vector<Engine::Ref<Engine::SpriteRenderer>> kSpriteRenders;
    PROPERTY float alpha() const noexcept { return kalpha; }
    /// Clamped to 0..1; every renderer of the group turns white at that alpha (their own tint is
    /// replaced). The value already held changes nothing.
    PROPERTY void alpha(float value);

protected:
    void OnCreate() override;
};

class SCRIPT() PrefabSceneAdapter final : public Engine::Component {
public:
    struct SCRIPT() RendererInfo {
        Engine::Ref<Engine::Renderer> renderer;
        /// Among the template's own lightmaps.
        int lightmapIndex = 0;
        /// Scale x, scale y, offset x, offset y in that lightmap.
        Engine::Vector4 lightmapOffsetScale{1, 1, 0, 0};
    };
    STORED() std::vector<RendererInfo> m_RendererInfo;
    /// The template's lightmap colour textures.
    STORED() std::vector<Engine::Ref<Engine::Texture2D>> m_Lightmaps;

protected:
    void OnCreate() override;
};
