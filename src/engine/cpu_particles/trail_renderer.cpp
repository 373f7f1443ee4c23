/*
 * Records where a moving object has been and turns those points into a ribbon mesh. Each late
 * update advances a private clock, drops expired points, may add a new one and then rebuilds the
 * vertex arrays. DrawnMesh copies those arrays into the mesh only when it is asked for and
 * something has changed. The clock and the birth times in the points belong together, so enabling
 * resets both.
 */
#include "engine/cpu_particles/trail_renderer.h"

#include "engine/base/error.h"
#include "engine/cpu_particles/particle_mesh.h"
#include "engine/graphics/shader.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

#include <algorithm>
#include <fmt/format.h>

namespace Engine {

TrailRenderer::TrailRenderer() {
    // Made once, by the first trail constructed, and then shared by the trails that follow.
    static Ref<Material> shared = Internal::MakeParticleMaterial("Trail-Default");
    sharedMaterial(shared);
    shadowCastingMode(ShadowCastingMode::Off);
    receiveShadows(false);
}

void TrailRenderer::Clear() {
    points_.clear();
    Rebuild();
}

Vector3 TrailRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount())
        throw OutOfRangeError(
            fmt::format("GetPosition: index {} outside the trail's {} points", index, positionCount()));
    return points_[static_cast<std::size_t>(index)].position;
}

void TrailRenderer::OnEnable() {
    Renderer::OnEnable();
    clock_ = 0;
    points_.clear();
    Rebuild();
}

void TrailRenderer::OnLateUpdate() {
    clock_ += Time::deltaTime();
    // With a life of 0 every older point goes at each update, which leaves at most the newest and
    // so no ribbon.
    const float life = time > 0 ? time : 0;
    // Points are kept oldest first; the old ones leave from the front.
    std::size_t old = 0;
    while (old < points_.size() && clock_ - points_[old].born >= life) ++old;
    points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(old));
    if (emitting && Owner()) {
        const Vector3 here = Owner()->RawTransform()->position();
        // A distance of 0 or less adds a point at every update, even at rest, since 0 >= 0 holds.
        const float step = std::max(minVertexDistance, 0.0f);
        if (points_.empty() || (here - points_.back().position).magnitude() >= step)
            points_.push_back({here, clock_});
    }
    Rebuild();
}

void TrailRenderer::Rebuild() {
    // Emptied before the early return below, so that too few points leave no indices and DrawnMesh
    // returns null.
    positions_.clear(), directions_.clear(), colors_.clear();
    uv_.clear(), corners_.clear(), modes_.clear(), indices_.clear();
    changed_ = true;
    const std::size_t n = points_.size();
    if (n < 2 || !Owner()) return;
    const Matrix4x4 toLocal = Owner()->RawTransform()->worldToLocalMatrix();
    const float life = time > 0 ? time : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = points_[i];
        // 0 at the head (the newest point), 1 at the tail.
        const float along = std::clamp((clock_ - p.born) / life, 0.0f, 1.0f);
        const float width = (widthCurve.keys.empty() ? 1 : widthCurve.Evaluate(along)) * widthMultiplier;
        const Color color = colorGradient.Evaluate(along);
        // Inner points take the direction between their two neighbours, which smooths corners; the
        // end points use their single segment.
        const Vector3 towards =
            points_[std::min(i + 1, n - 1)].position - points_[i == 0 ? 0 : i - 1].position;
        const Vector3 at = toLocal.MultiplyPoint(p.position);
        // Both vertices sit on the point itself and only their corner offsets differ: width 0.2
        // gives -0.1 and 0.1.
        for (float side : {-0.5f, 0.5f}) {
            positions_.push_back(at);
            directions_.push_back(towards);
            colors_.push_back(color);
            uv_.push_back({along, side + 0.5f});
            corners_.push_back({side * width, 0});
            modes_.push_back({4, 0});
        }
        if (i + 1 < n) {
            // Point i owns vertices 2i and 2i + 1. For i = 1 the triangles are 2 4 3 and 3 4 5.
            const int b = static_cast<int>(i * 2);
            for (int k : {0, 2, 1, 1, 2, 3}) indices_.push_back(b + k);
        }
    }
}

Mesh* TrailRenderer::DrawnMesh() {
    if (indices_.empty()) return nullptr;
    if (!changed_) return drawn_.Get();
    changed_ = false;
    Internal::FillParticleMesh(drawn_, "Trail",
                               {positions_, directions_, colors_, uv_, corners_, modes_, indices_,
                                positions_.capacity(), indices_.capacity()});
    // The ribbon reaches half its width beyond its points.
    float reach = std::abs(widthMultiplier);
    // Takes the full width, not half, as a margin: multiplier 0.5 with a highest key of 3 gives
    // 1.5.
    for (const Keyframe& k : widthCurve.keys) reach = std::max(reach, std::abs(k.value * widthMultiplier));
    Bounds b = drawn_->bounds();
    b.extents = b.extents + Vector3(reach, reach, reach);
    drawn_->bounds(b);
    return drawn_.Get();
}

} // namespace Engine
