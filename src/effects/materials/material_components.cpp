/*
 * Pushes component fields into materials, sprite renderers and the scene's lightmap list, each at
 * its own moment. The sprite range is written on enabling, the dissolve values on every update,
 * and the group's alpha only when it is set to a new value. The lightmap work is done once, at
 * creation.
 */
#include "effects/materials/material_components.h"

#include "engine/graphics/lightmap_settings.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/sprite.h"
#include "engine/scene/scene_object.h"

#include <algorithm>
#include <cmath>

using Engine::Ref;
using Engine::Vector4;

// ---- sprite UV ----

void Yarlo::ZWSetSpriteUV::OnEnable() {
    auto image = GetComponent<Engine::Image>();
    if (!image) return;
    // Starts inverted so that the sprite's vertices pull each bound into place: u values of 0.25
    // and 0.5 give x = 0.25 and y = 0.5. Without a sprite the inverted range itself is sent.
    Vector4 range(1, 0, 1, 0);
    if (auto sprite = image->sprite()) {
        for (const auto& uv : sprite->uv()) {
            range.x = std::min(range.x, uv.x);
            range.y = std::max(range.y, uv.x);
            range.z = std::min(range.z, uv.y);
            range.w = std::max(range.w, uv.y);
        }
    }
    auto material = image->material();
    if (!material) return;
    material->SetVector("_uvRange", range);
    material->SetTexture("_MaskTex", mask);
    material->SetFloat("_Strength", strength);
}

// ---- dissolve ----

void EffectTransitionAnimationSet::OnStart() {
    m_RawImage = GetComponent<Engine::RawImage>();
    m_Image = GetComponent<Engine::Image>();
    if (m_RawImage) material = m_RawImage->material();
    if (m_Image) material = m_Image->material();
}

void EffectTransitionAnimationSet::OnUpdate() {
    if (!material) return;
    material->SetFloat("_Dissolve_Alpha", alpha);
    material->SetFloat("_DissolveValue", dissolveTransition);
    material->SetVector("_DissolveTex_ST", Vector4(tiling.x, tiling.y, offset.x, offset.y));
}

// ---- sprite group ----

void SpriteRenderGroup::OnCreate() {
    kSpriteRenders = sceneObject()->GetComponentsInChildren<Engine::SpriteRenderer>(true);
}

void SpriteRenderGroup::alpha(float value) {
    if (value == kalpha) return;
    // NaN needs its own case because clamp would pass it through.
    kalpha = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    for (const auto& r : kSpriteRenders)
        if (r) r->color(Engine::Color(1, 1, 1, kalpha));
}

// ---- template lightmaps ----

void PrefabSceneAdapter::OnCreate() {
    if (m_RendererInfo.empty()) return;
    auto list = Engine::LightmapSettings::lightmaps();
    // Template indices count from 0: with 5 lightmaps already in the scene, the template's index 2
    // becomes 7.
    const int first = static_cast<int>(list.size());
    for (const auto& texture : m_Lightmaps) {
        auto data = Engine::MakeRef<Engine::LightmapData>();
        data->lightmapColor(texture);
        list.push_back(data);
    }
    for (const auto& info : m_RendererInfo) {
        if (!info.renderer) continue;
        info.renderer->lightmapIndex(first + info.lightmapIndex);
        info.renderer->lightmapScaleOffset(info.lightmapOffsetScale);
    }
    Engine::LightmapSettings::lightmaps(std::move(list));
    // Comes last, once the renderers have their final lightmap index and scale offset.
    Engine::StaticBatchingUtility::Combine(sceneObject());
}
