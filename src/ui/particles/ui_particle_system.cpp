/*
 * Turns the live particles of the system on the same object into tinted, textured quads in a
 * canvas mesh. Enabling finds the system's own renderer and switches it off, and disabling
 * switches that same one on again. OnLateUpdate marks the vertices dirty after the particles have
 * moved, and OnPopulateMesh then rebuilds the whole mesh from the particle array. The kept
 * renderer also supplies the material that gives the tint.
 */
#include "ui/particles/ui_particle_system.h"

#include "engine/graphics/material.h"
#include "engine/graphics/texture.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/vertex_helper.h"

#include <algorithm>
#include <cmath>

using namespace Engine;

namespace {

// Particle rotation is in degrees while std::cos and std::sin take radians: 90 becomes about
// 1.5708.
constexpr float kDegrees = 3.14159265358979f / 180.0f;
// Corners of a unit quad around the particle, in drawing order.
constexpr Vector2 kCorners[4] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};

} // namespace

Ref<ParticleSystem> UIParticleSystem::particleSystem() const {
    return Owner() ? Owner()->GetComponent<ParticleSystem>() : nullptr;
}

Ref<Texture> UIParticleSystem::mainTexture() const {
    // Before the first OnEnable renderer_ is empty, so the renderer is looked up on the object. A
    // missing renderer, material, property or texture ends in the Graphic's own texture.
    Ref<ParticleSystemRenderer> r =
        renderer_ ? renderer_ : (Owner() ? Owner()->GetComponent<ParticleSystemRenderer>() : nullptr);
    if (r)
        if (Ref<Material> m = r->sharedMaterial(); m && m->HasProperty("_MainTex"))
            if (Ref<Texture> t = m->GetTexture("_MainTex")) return t;
    return Graphic::mainTexture();
}

void UIParticleSystem::OnAttached() {
    MaskableGraphic::OnAttached();
    if (SceneObject* o = Owner(); o && !o->GetComponent<Canvas>()) o->AddComponent<Canvas>();
}

void UIParticleSystem::OnEnable() {
    MaskableGraphic::OnEnable();
    renderer_ = Owner()->GetComponent<ParticleSystemRenderer>();
    if (renderer_) renderer_->enabled(false);
    SetAllDirty();
}

void UIParticleSystem::OnDisable() {
    if (renderer_) renderer_->enabled(true);
    MaskableGraphic::OnDisable();
}

void UIParticleSystem::OnLateUpdate() {
    // The system stepped in this frame's update: build the quads again while it has particles,
    // and once more when the last one went.
    Ref<ParticleSystem> ps = particleSystem();
    const bool any = ps && ps->particleCount() > 0;
    // With counts 2, 0, 0 over three frames, the first two mark the mesh dirty and the third does
    // not. Without the second, the last quads would stay on screen.
    if (any || hadParticles_) SetVerticesDirty();
    hadParticles_ = any;
}

void UIParticleSystem::OnPopulateMesh(VertexHelper& vh) {
    // Cleared before the early returns, so that without a system or particles the mesh is empty
    // and quadCount is 0.
    vh.Clear();
    quads_ = 0;
    Ref<ParticleSystem> sys = particleSystem();
    if (!sys || !Owner()) return;
    const ParticleSystem& system = *sys;
    const int n = system.particleCount();
    if (n <= 0) return;
    Color tint = color_;
    if (renderer_)
        if (Ref<Material> m = renderer_->sharedMaterial(); m && m->HasProperty("_TintColor")) {
            const Color t = m->GetColor("_TintColor");
            tint = Color(tint.r * t.r, tint.g * t.g, tint.b * t.b, tint.a * t.a);
        }
    const bool world = system.simulationSpace == ParticleSystemSimulationSpace::World;
    // The mesh is in the object's space, so world positions are brought into it. Only the centre
    // goes through the matrix; size and rotation are used as they are.
    const Matrix4x4 worldToLocal =
        world ? Owner()->RawTransform()->worldToLocalMatrix() : Matrix4x4::identity();
    // At least one tile each way keeps the divisions by tx and ty below from dividing by zero.
    const int tx = std::clamp(system.tilesX, 1, 1024), ty = std::clamp(system.tilesY, 1, 1024);
    const CpuParticle* ps = system.particles();
    for (int i = 0; i < n; ++i) {
        const CpuParticle& p = ps[i];
        const Vector3 centre = world ? worldToLocal.MultiplyPoint(p.position) : p.position;
        const float size = system.SizeOf(p);
        const Color pc = system.ColorOf(p);
        const Color32 c =
            Color32::FromColor(Color(pc.r * tint.r, pc.g * tint.g, pc.b * tint.b, pc.a * tint.a));
        const float cs = std::cos(p.rotation * kDegrees), sn = std::sin(p.rotation * kDegrees);
        float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
        if (system.textureSheetAnimationEnabled) {
            // Frames run left to right from the top row, while v grows upwards. On a 4 by 2 sheet
            // frame 5 is column 1, row 1: u 0.25 to 0.5, v 0 to 0.5.
            const int f = system.FrameOf(p), column = f % tx, row = f / tx;
            const float w = 1.0f / static_cast<float>(tx), h = 1.0f / static_cast<float>(ty);
            u0 = static_cast<float>(column) * w, u1 = u0 + w;
            v1 = 1 - static_cast<float>(row) * h, v0 = v1 - h;
        }
        const int first = vh.currentVertCount();
        for (const Vector2 q : kCorners) {
            // Turns the corner, then scales it: at 90 degrees and size 2 the corner (-0.5, -0.5)
            // lands at (1, -1).
            const Vector2 at{(q.x * cs - q.y * sn) * size, (q.x * sn + q.y * cs) * size};
            // The texture side is chosen from the unturned corner, so the picture turns with the
            // quad.
            vh.AddVert(Vector3(centre.x + at.x, centre.y + at.y, centre.z), c,
                       Vector2(q.x < 0 ? u0 : u1, q.y < 0 ? v0 : v1));
        }
        // Both triangles share the diagonal from corner 0 to corner 2.
        vh.AddTriangle(first, first + 1, first + 2);
        vh.AddTriangle(first + 2, first + 3, first);
        ++quads_;
    }
}
