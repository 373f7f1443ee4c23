/*
 * Creates a material from the stock shader, and copies a frame's vertex and index arrays into a
 * mesh made on first use and refilled afterwards.
 */
#include "engine/cpu_particles/particle_mesh.h"

#include "engine/graphics/shader.h"

namespace Engine::Internal {

Ref<Material> MakeParticleMaterial(const char* name) {
    auto m = MakeRef<Material>(Shader::Find("Kalvet/Particles"));
    m->name(name);
    return m;
}

void FillParticleMesh(Ref<Mesh>& drawn, const char* name, const ParticleMeshArrays& a) {
    if (!drawn) {
        drawn = MakeRef<Mesh>();
        drawn->name(name);
        // At four vertices a quad, 16-bit indices would run out at 16384 particles.
        drawn->indexFormat(IndexFormat::UInt32);
    }
    drawn->SetVertices(a.positions);
    drawn->SetNormals(a.directions);
    drawn->SetColors(a.colors);
    drawn->SetUVs(0, a.uv);
    drawn->SetUVs(1, a.corners);
    drawn->SetUVs(2, a.modes);
    if (drawn->subMeshCount() != 1) drawn->subMeshCount(1);
    drawn->SetIndices(a.indices, MeshTopology::Triangles, 0, false);
    drawn->Reserve(a.vertexRoom, a.indexRoom);
}

} // namespace Engine::Internal
