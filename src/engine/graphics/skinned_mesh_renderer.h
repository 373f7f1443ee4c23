// SkinnedMeshRenderer: draws a skinned mesh moved by the bones of a skeleton.
//
// Each vertex of the mesh follows up to four bones by weight (Mesh::boneWeights); bone slot i of
// the renderer pairs with the mesh's bind pose i. A slot left empty, or whose bone was destroyed,
// leaves its vertices in the bind pose, so a half-built character never tears or crashes.
// Blend-shape weights (0 to 100 for each of the mesh's shapes) move the vertices before the bones
// do. The renderer's bounds follow the bones, so culling sees a walking character where it is.
//
// Skinning runs on the GPU in the skinned variant of the material's shader (the stock shaders
// have one: the @skinning directive). BakeMesh and Raycast do the same sums on the CPU, so a
// baked mesh and a ray hit see the very vertices that were drawn. A mesh with more bones than
// the GPU variant takes, or a shader without one, is skinned on the CPU each frame it changes.
//
//     auto skin = body->AddComponent<SkinnedMeshRenderer>();
//     skin->sharedMesh(mesh);
//     skin->bones({hips, spine, head});   // in the order of the mesh's bind poses
//     skin->rootBone(hips);
//     skin->SetBlendShapeWeight(mesh->GetBlendShapeIndex("Smile"), 60);
//
// The renderer holds its mesh; bones are transforms of its scene, held by handle (a destroyed
// bone tests false and counts as empty). An unchanged renderer allocates nothing a frame.
#pragma once
#include "engine/graphics/renderer.h"
#include "engine/math/bounds.h"
#include "engine/scene/transform.h"

#include <cstdint>
#include <vector>

namespace Engine {

class SCRIPT() SkinnedMeshRenderer final : public Renderer {
public:
    SkinnedMeshRenderer();
    ~SkinnedMeshRenderer() override;

    STORED() PROPERTY Ref<Mesh> sharedMesh() const noexcept { return mesh_; }
    PROPERTY void sharedMesh(const Ref<Mesh>& m);
    /// The bone of each bind pose of the mesh, in order.
    STORED() PROPERTY const std::vector<Ref<Transform>>& bones() const noexcept { return bones_; }
    PROPERTY void bones(std::vector<Ref<Transform>> list);
    /// The skeleton's top bone: parts added to a character bind to the bones under it by name.
    STORED() PROPERTY Ref<Transform> rootBone() const noexcept { return rootBone_; }
    PROPERTY void rootBone(const Ref<Transform>& t) noexcept { rootBone_ = t; }
    /// Weights of the mesh's blend shapes, 0 to 100; missing ones are 0.
    STORED() PROPERTY const std::vector<float>& blendShapeWeights() const noexcept { return weights_; }
    PROPERTY void blendShapeWeights(std::vector<float> w);

    /// The weight of one blend shape (0 when the mesh has no such shape).
    float GetBlendShapeWeight(int index) const noexcept;
    /// OutOfRangeError for an index that is not one of the mesh's shapes.
    void SetBlendShapeWeight(int index, float value);

    /// Fills mesh with this frame's skinned vertices (positions and normals in the renderer's
    /// space), with the shared mesh's other channels and submeshes. ArgumentNullError without a
    /// mesh to fill; StateError when the shared mesh is not readable.
    void BakeMesh(const Ref<Mesh>& mesh);
    /// The nearest hit of a world ray on the skinned triangles: its distance along the ray, the
    /// first UV set there and the triangle's index among all of the mesh's triangles. False on a
    /// miss, without a mesh, or with an unreadable one.
    bool Raycast(const Ray& ray, float& distance, Vector2& uv, int& triangle);

    /// The box around the skinned vertices, in the renderer's space.
    PROPERTY Bounds localBounds() const override;

    NOSCRIPT Mesh* DrawnMesh() override;
    NOSCRIPT const Matrix4x4* SkinMatrices(int& count) override;

    /// This frame's skinned positions in the renderer's space, without any override (for a
    /// cloth that simulates around them).
    NOSCRIPT void SkinnedPositions(std::vector<Vector3>& out);
    /// Positions to draw (and bake, and hit) in place of the skinned ones, one a vertex; an
    /// empty list returns to skinning. A cloth sets them each frame.
    NOSCRIPT void OverridePositions(const std::vector<Vector3>& positions);
    NOSCRIPT bool HasOverride() const noexcept { return !override_.empty(); }

private:
    bool Refresh();
    void ComputeSkin();
    void SkinOnCpu(std::vector<Vector3>& pos, std::vector<Vector3>& nrm, std::vector<Vector4>* tan);
    void CacheBoneBoxes();
    bool GpuSkinnable() const;

    Ref<Mesh> mesh_;
    std::vector<Ref<Transform>> bones_;
    Ref<Transform> rootBone_;
    std::vector<float> weights_;

    // This frame's bone matrices (into the renderer's space), reused from frame to frame.
    std::vector<Matrix4x4> skin_;
    std::int64_t skinFrame_ = -1;
    // A copy of the mesh with the blend shapes applied (GPU) or wholly skinned (CPU).
    Ref<Mesh> drawn_;
    std::uint64_t drawnFor_ = 0;      ///< the shared mesh's version that drawn_ was made from
    std::uint64_t shapesVersion_ = 1; ///< increases when a weight changes
    std::uint64_t drawnShapes_ = 0;
    bool drawnSkinned_ = false;
    // For the bounds: each bone's box of the vertices it moves, in the mesh's bind space.
    std::vector<Bounds> boneBoxes_;
    std::vector<bool> boneMoves_;
    std::uint64_t boxesFor_ = 0;
    std::vector<Vector3> scratchPos_, scratchNrm_;
    std::vector<Vector3> override_;
    std::uint64_t overrideVersion_ = 0, drawnOverride_ = 0;
    std::vector<Vector4> scratchTan_;
};

} // namespace Engine
