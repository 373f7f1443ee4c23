// GPUParticleSystemMeshUtility: the meshes that draw GPU particles, the surfaces that particles
// are born on or pulled to, and curves over life as Bezier segments.
//
// Draw meshes are built once: every particle is a fixed group of vertices whose first texture
// coordinate is its slot's texel centre and whose second its corner on the particle; the draw
// shader places them from the simulation textures. With 16-bit indices a mesh takes at most
// 65535 vertices, so a system is split over several holders: hidden scene objects
// "ParticleHolder_0", "ParticleHolder_1", ... with a mesh filter and a mesh renderer. The caller
// owns the holders and destroys them.
//
//     auto holders = GPUParticleSystemMeshUtility::CreateParticlesQuad(256, 256, material);
//     auto points = GPUParticleSystemMeshUtility::MeshToPosition(mesh, MeshBakeType::Triangle, 16);
#pragma once
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/texture.h"
#include "engine/math/curve.h"
#include "engine/particles/gpu_particle_buffer.h"
#include "engine/scene/scene_object.h"

#include <vector>

namespace Engine {

enum class SCRIPT() MeshBakeType { Vertex = 0, Edge = 1, Triangle = 2 };

class SCRIPT() GPUParticleSystemMeshUtility {
public:
    // ---- draw meshes: one particle a texel of a _Width x _Height buffer ----
    /// A point list: 65535 particles a holder.
    static std::vector<Ref<SceneObject>> CreateParticlesPoint(int _Width, int _Height,
                                                              const Ref<Material>& _Mat);
    /// One triangle a particle: 21845 a holder.
    static std::vector<Ref<SceneObject>> CreateParticlesTriangle(int _Width, int _Height,
                                                                 const Ref<Material>& _Mat);
    /// One quad a particle (the billboards): 16250 a holder.
    static std::vector<Ref<SceneObject>> CreateParticlesQuad(int _Width, int _Height,
                                                             const Ref<Material>& _Mat);
    /// A quad and a tail point a particle (stretched tails): 13100 a holder.
    static std::vector<Ref<SceneObject>> CreateParticlesDoubleQuad(int _Width, int _Height,
                                                                   const Ref<Material>& _Mat);
    /// One copy of _Mesh a particle, floor(65000 / its vertex count) a holder. A mesh without
    /// vertices, of more than 65000, or without its triangles logs an error and makes no holder.
    /// _2ndUV has no effect.
    static std::vector<Ref<SceneObject>> CreateMeshParticles(const Ref<Mesh>& _Mesh, int _Width, int _Height,
                                                             const Ref<Material>& _Mat, bool _2ndUV);
    /// One ribbon a buffer row, two vertices a segment (column). More than 32765 segments (or
    /// none) logs an error and makes no holder.
    static std::vector<Ref<SceneObject>> CreateTrails(int numSegmentsPerTrail, int numTrails,
                                                      const Ref<Material>& _Mat);

    // ---- surfaces ----
    /// size x size points of the mesh (its own coordinates, w 1), picked by bakeType. Seeds the
    /// shared generator with 1234 first, so the same mesh always gives the same texture. A mesh
    /// without what the bake reads (vertices; triangles for Edge and Triangle) throws ArgumentError.
    static Ref<Texture2D> MeshToPosition(const Ref<Mesh>& mesh, MeshBakeType bakeType, int size);
    /// The points and their normals (a mesh without normals gives zero normals).
    static void MeshToPositionNormals(Ref<Texture2D>& positions, Ref<Texture2D>& normals,
                                      const Ref<Mesh>& mesh, MeshBakeType bakeType, int size);
    /// A copy of a skinned mesh in which every triangle has vertices of its own and whose second
    /// texture coordinates spread the triangles over a strip in proportion to their areas, for
    /// the skinned emitter's capture. ArgumentError when a channel it copies is missing.
    static Ref<Mesh> ProcessSkinnedMesh(const Ref<Mesh>& mesh);
    /// The triangle's area.
    static float TriangleSize(Vector3 V1, Vector3 V2, Vector3 V3);

    // ---- curves over life ----
    /// Cuts a curve of more than 6 keys to its first 6 (with a warning); the curve is changed.
    static AnimationCurve& CheckAnimationCurve(AnimationCurve& curve);
    /// Exactly 10 entries: start and end vector of each segment in order, then zeros.
    static std::vector<Vector4> AnimationCurveToBezier(AnimationCurve& curve);
    /// The same into out, which keeps its storage.
    NOSCRIPT static void FillBezier(AnimationCurve& curve, std::vector<Vector4>& out);
    /// The start vector (start point, first control point) and end vector (end point, second
    /// control point) of the segment from k0 to k1.
    static void CurveToBezier(const Keyframe& k0, const Keyframe& k1, Vector4& start, Vector4& end);
};

} // namespace Engine
