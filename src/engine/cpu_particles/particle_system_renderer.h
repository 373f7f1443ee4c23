// ParticleSystemRenderer: the ordinary renderer that draws the ParticleSystem on its object, in
// one draw with its shared material (sorting layer, sorting order and property blocks as for
// any renderer). Without a material of its own it uses the stock "Kalvet/Particles" material,
// which blends by alpha; "Kalvet/Particles ClipRect" also cuts at "_ClipRect" (world x-y
// minimum and maximum), for particles inside scrolled UI.
//
// Billboards, stretched and vertical quads face each camera in the vertex shader, so one mesh
// a frame serves every camera; horizontal quads lie in the world's x-z plane; Mesh draws the
// given mesh once a particle, turned, scaled and tinted by it. The mesh is rebuilt after each
// step of the system.
#pragma once
#include "engine/graphics/renderer.h"

#include <cstdint>
#include <vector>

namespace Engine {

class ParticleSystem;

enum class SCRIPT() ParticleSystemRenderMode {
    Billboard = 0,
    Stretch = 1,
    HorizontalBillboard = 2,
    VerticalBillboard = 3,
    Mesh = 4
};

class SCRIPT() ParticleSystemRenderer final : public Renderer {
public:
    ParticleSystemRenderer();
    STORED() ParticleSystemRenderMode renderMode = ParticleSystemRenderMode::Billboard;
    /// Stretch: the quad's length is size x lengthScale + speed x velocityScale, trailing behind.
    STORED() float lengthScale = 2;
    STORED() float velocityScale = 0;
    /// What Mesh mode draws; none draws nothing.
    STORED() Ref<Mesh> mesh;
    /// The number that stays this renderer's for the life of the process.
    int GetInstanceID() const noexcept { return static_cast<int>(InstanceId()); }

    /// Meshes the system's particles now (the system calls it after every step).
    NOSCRIPT void Rebuild(const ParticleSystem& system);
    NOSCRIPT Mesh* DrawnMesh() override;
    /// Vertices written by the last rebuild.
    NOSCRIPT int vertexCount() const noexcept { return static_cast<int>(positions_.size()); }

private:
    void PutQuads(const ParticleSystem& system);
    void PutMeshes(const ParticleSystem& system);
    std::size_t meshIndexCount() const;
    std::vector<Vector3> positions_, velocities_;
    std::vector<Color> colors_;
    std::vector<Vector2> uv_, corners_, modes_;
    std::vector<int> indices_, meshIndices_;
    const Mesh* meshSeen_ = nullptr;
    std::uint64_t meshVersion_ = 0;
    int quadIndices_ = 0; ///< particles whose quads indices_ holds
    Bounds bounds_;
    bool changed_ = false;
    Ref<Mesh> drawn_;
};

} // namespace Engine
