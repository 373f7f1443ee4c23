/*
 * Collects the renderers, distinct textures and particle systems under its object, then keeps
 * running peaks of draws and particles after each frame's updates. Overdraw is measured only on
 * request, by drawing the collected renderers into a small target and reading the pixels back.
 * That pass uses the renderer list from the last collection, so a changed effect must be collected
 * again first. The display texts only format the stored figures.
 */
#include "scenes/measure/particle_effect_profiler.h"

#include "engine/base/format.h"
#include "engine/cpu_particles/particle_system.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/texture.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"

#include <set>

using namespace Engine;

namespace {

constexpr int kSide = 128; // the counting target

std::int64_t BytesOf(const Texture& t) {
    if (const auto* t2 = dynamic_cast<const Texture2D*>(&t)) {
        // A full mip chain adds a quarter, a sixteenth and so on, about a third in all: 256 x 256
        // at 4 bytes is 262144, or 349525 with mips. Textures of other kinds are counted at 4
        // bytes a pixel.
        const std::int64_t level =
            std::int64_t{t2->width()} * t2->height() * Internal::BytesPerPixel(t2->format());
        return t2->mipmapCount() > 1 ? level * 4 / 3 : level;
    }
    return std::int64_t{t.width()} * t.height() * 4;
}

} // namespace

std::string ParticleEffectProfiler::MemoryText(std::int64_t bytes) {
    // The unit is chosen before rounding, so 1048575 bytes read as "1024.0 KB" and one byte more
    // as "1.00 MB".
    if (bytes < 1024) return Format("{0} B", bytes);
    if (bytes < 1024 * 1024) return Format("{0:F1} KB", static_cast<double>(bytes) / 1024);
    return Format("{0:F2} MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

void ParticleEffectProfiler::OnCreate() {
    Collect();
}

// Replaces the renderers, textures and system count, but leaves the peaks and the overdraw figures
// as they were.
void ParticleEffectProfiler::Collect() {
    SceneObject* o = Owner();
    if (!o) return;
    renderers_ = o->GetComponentsInChildren<Renderer>(true);
    std::set<const Texture*> seen;
    textureBytes_ = 0;
    for (const Ref<Renderer>& r : renderers_)
        for (const Ref<Material>& m : r->sharedMaterials()) {
            if (!m) continue;
            // The insert succeeds only for a texture not met before, so one shared by several
            // materials or renderers is counted once.
            for (const PropertyValue& v : m->values().Values())
                if (v.texture && seen.insert(v.texture.Get()).second) textureBytes_ += BytesOf(*v.texture);
        }
    textureCount_ = static_cast<int>(seen.size());
    systems_ = static_cast<int>(o->GetComponentsInChildren<ParticleSystem>(true).size());
}

void ParticleEffectProfiler::OnLateUpdate() {
    int draws = 0, particles = 0;
    // Looked up afresh on each call, so systems added or switched on after Collect count towards
    // the peaks.
    for (const Ref<ParticleSystem>& ps : Owner()->GetComponentsInChildren<ParticleSystem>(false)) {
        const int n = ps->particleCount();
        particles += n;
        // A system without live particles draws nothing, so it is not a draw.
        if (n == 0) continue;
        if (Ref<ParticleSystemRenderer> r = ps->sceneObject()->GetComponent<ParticleSystemRenderer>();
            r && r->isActiveAndEnabled())
            ++draws;
    }
    maxDraws_ = std::max(maxDraws_, draws);
    maxParticles_ = std::max(maxParticles_, particles);
}

void ParticleEffectProfiler::MeasureOverdraw() {
    Ref<Camera> cam = Camera::main();
    // Without a main camera the earlier figures stay.
    if (!cam) return;
    // Made on first use and shared by all profilers.
    static Ref<Material> meshCount, particleCount;
    if (!meshCount) meshCount = MakeRef<Material>(Shader::Find("Kalvet/Overdraw Count"));
    if (!particleCount) particleCount = MakeRef<Material>(Shader::Find("Kalvet/Overdraw Count Particles"));
    if (!target_) target_ = MakeRef<RenderTexture>(kSide, kSide, 0);
    // The target is kept between measurements, so it is cleared to keep old counts out of the new
    // sums.
    Graphics::Blit(Texture::clear(), target_);
    Ref<RenderTexture> before = RenderTexture::active();
    RenderTexture::active(target_);
    Graphics::SetViewProjection(cam->worldToCameraMatrix(), cam->projectionMatrix());
    // One draw of every renderer that draws now, each fragment counted once.
    for (const Ref<Renderer>& r : renderers_) {
        // A renderer may have gone since Collect, and a canvas is passed over so that UI does not
        // count as overdraw.
        if (!r || !r->isActiveAndEnabled() || dynamic_cast<Canvas*>(r.Get())) continue;
        Mesh* mesh = r->DrawnMesh();
        if (!mesh || mesh->vertexCount() == 0) continue;
        const bool particles = dynamic_cast<ParticleSystemRenderer*>(r.Get()) != nullptr;
        Graphics::DrawMeshNow(Ref<Mesh>(mesh), r->transform()->localToWorldMatrix(),
                              particles ? particleCount : meshCount);
    }
    auto back = MakeRef<Texture2D>(kSide, kSide, TextureFormat::RGBA32, false);
    // Reads from the active target, so the previous one may be restored only afterwards.
    back->ReadPixels(Rect(0, 0, kSide, kSide), 0, 0);
    RenderTexture::active(before);
    std::int64_t fragments = 0, covered = 0;
    for (const Color32& c : back->GetPixels32()) {
        // Red is taken as the number of fragments at the pixel. With 8192 fragments on 4096 of the
        // 16384 pixels, the average is 0.5, the actual average 2 and the rate 0.25, shown as
        // 25.0%.
        fragments += c.r;
        if (c.r) ++covered;
    }
    const double pixels = static_cast<double>(kSide) * kSide;
    average_ = static_cast<float>(fragments / pixels);
    // An effect that covers no pixel gets 0 here instead of a division by zero.
    actual_ = covered ? static_cast<float>(static_cast<double>(fragments) / static_cast<double>(covered)) : 0;
    rate_ = static_cast<float>(static_cast<double>(covered) / pixels);
}

std::vector<std::string> ParticleEffectProfiler::DisplayTexts(const std::string& name) const {
    return {name,
            "贴图内存：" + MemoryText(textureBytes_) + "（" + std::to_string(textureCount_) + "张）",
            "粒子系统数量：" + std::to_string(systems_),
            "最高DrawCall：" + std::to_string(maxDraws_),
            "最大粒子数量：" + std::to_string(maxParticles_),
            Format("平均每像素绘制次数：{0:F2}", average_),
            Format("实际平均每像素绘制次数：{0:F2}", actual_),
            Format("像素占比：{0:F1}%", rate_ * 100)};
}
