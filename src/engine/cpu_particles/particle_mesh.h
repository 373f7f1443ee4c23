// What the particle and trail renderers share: their stock material and the filling of the mesh
// they draw from the arrays they build each frame. Internal to src/engine/cpu_particles.
#pragma once
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/math/color.h"

#include <span>
#include <vector>

namespace Engine::Internal {

/// A new material of the stock particle shader, named name (each renderer kind shares one).
Ref<Material> MakeParticleMaterial(const char* name);

/// A frame's arrays of a particle or trail mesh: per vertex its position, its direction (the
/// normals), colour, UV, quad corner and draw mode; the triangles' indices.
struct ParticleMeshArrays {
    std::span<const Vector3> positions, directions;
    std::span<const Color> colors;
    std::span<const Vector2> uv, corners, modes;
    std::span<const int> indices;
    /// Room to keep in the mesh: the capacities of the arrays behind the spans.
    std::size_t vertexRoom = 0, indexRoom = 0;
};

/// Makes drawn (a mesh named name with 32-bit indices) when there is none and copies the arrays
/// into it, into the storage it already holds: refilling allocates nothing. Its bounds are those
/// of the positions.
void FillParticleMesh(Ref<Mesh>& drawn, const char* name, const ParticleMeshArrays& a);

} // namespace Engine::Internal
