#include "engine/particles/gpu_particle_meshes.h"

#include "engine/base/error.h"

#include <algorithm>

namespace Engine {

std::vector<Ref<Mesh>> BuildParticleMeshes(int width, int height, ParticleType type) {
    if (width < 1 || height < 1) throw ArgumentError("particle meshes need a buffer of at least one texel");
    const bool triangle = type == ParticleType::Triangle;
    const int corners = triangle ? 3 : 4;
    const Vector2 quad[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const Vector2 tri[3] = {{-1, -1}, {1, -1}, {0, 1}};
    const int total = width * height, perHolder = 65535 / corners;
    std::vector<Ref<Mesh>> out;
    for (int first = 0; first < total; first += perHolder) {
        const int count = std::min(perHolder, total - first);
        std::vector<Vector3> pos(static_cast<std::size_t>(count * corners));
        std::vector<Vector2> slot, corner;
        std::vector<int> idx;
        slot.reserve(pos.size());
        corner.reserve(pos.size());
        for (int i = 0; i < count; ++i) {
            const int s = first + i;
            const Vector2 uv((static_cast<float>(s % width) + 0.5f) / static_cast<float>(width),
                             (static_cast<float>(s / width) + 0.5f) / static_cast<float>(height));
            const int base = i * corners;
            for (int k = 0; k < corners; ++k) {
                slot.push_back(uv);
                corner.push_back(triangle ? tri[k] : quad[k]);
            }
            if (triangle) {
                idx.insert(idx.end(), {base, base + 1, base + 2});
            } else {
                idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            }
        }
        auto m = MakeRef<Mesh>();
        m->name("ParticleHolder_" + std::to_string(out.size()));
        m->vertices(std::move(pos));
        m->uv(std::move(slot));
        m->uv2(std::move(corner));
        m->subMeshCount(1);
        m->SetTriangles(idx, 0);
        out.push_back(m);
    }
    return out;
}

} // namespace Engine
