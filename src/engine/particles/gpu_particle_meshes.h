// The meshes that draw GPU particles: built once, every particle a fixed group of vertices whose
// first texture coordinate is its slot's texel centre and whose second is its corner (-1..1);
// the draw shader places them from the simulation textures. 16-bit indices: a holder mesh takes
// at most 65535 vertices, so a system is split over several.
#pragma once
#include "engine/graphics/mesh.h"
#include "engine/particles/gpu_particle_buffer.h"

#include <vector>

namespace Engine {

/// The holder meshes for width × height particles drawn as quads (billboards) or triangles,
/// in slot order: holder k draws slots k × perHolder onwards.
std::vector<Ref<Mesh>> BuildParticleMeshes(int width, int height, ParticleType type);

} // namespace Engine
