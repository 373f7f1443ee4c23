/*
 * Moves a mesh's vertices by blend shapes and then by bones, and decides for each draw whether the
 * GPU does the bone step or a private copy of the mesh is filled on the CPU. DrawnMesh and
 * SkinMatrices serve the draw: the first picks the shared mesh or the copy through Refresh, the
 * second hands out bone matrices when GpuSkinnable allows. BakeMesh, Raycast and SkinnedPositions
 * share one CPU routine, SkinOnCpu, whatever path the draw takes. Version counters and a frame
 * number tell which cached results still hold, so a setter that changes an input must void or bump
 * the matching one.
 */
#include "engine/graphics/skinned_mesh_renderer.h"

#include "engine/base/error.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader_internal.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

namespace {

// The weighted sum of a vertex's bone matrices, exactly as the skinned shader variant forms it.
void Blend(const BoneWeight& w, const Matrix4x4* skin, std::size_t count, float out[16]) {
    // Weights are used as they stand, not divided by their sum. With weights 0.75 and 0.25 on
    // bones that shift x by 0 and 4, out[12] becomes 1.
    const float ws[4] = {w.weight0, w.weight1, w.weight2, w.weight3};
    const int is[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
    if (ws[0] + ws[1] + ws[2] + ws[3] <= 0) {
        // Elements 0, 5, 10 and 15 are the diagonal, so a vertex without weight gets the identity
        // and stays in the bind pose.
        for (int k = 0; k < 16; ++k) out[k] = (k % 5 == 0) ? 1.0f : 0.0f;
        return;
    }
    for (int k = 0; k < 16; ++k) out[k] = 0;
    static const Matrix4x4 identity;
    for (int b = 0; b < 4; ++b) {
        if (ws[b] == 0) continue;
        // A negative index wraps to a huge value in the cast, so the one test below catches both
        // ends of the range and falls back to the identity.
        const auto i = static_cast<std::size_t>(is[b]);
        const float* m = (i < count ? skin[i] : identity).m;
        for (int k = 0; k < 16; ++k) out[k] += m[k] * ws[b];
    }
}

// Matrices are stored by column: the translation sits in elements 12 to 14. The bottom row is not
// read, so the matrix must be affine.
Vector3 Point(const float m[16], Vector3 p) {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out elements 12 to 14, since a translation must not change a direction. The result is not
// of unit length when the matrix scales.
Vector3 Direction(const float m[16], Vector3 v) {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// Möller-Trumbore, both faces.
bool HitTriangle(const Ray& r, Vector3 a, Vector3 b, Vector3 c, float& t, float& u, float& v) {
    // On a hit, t is in lengths of r.direction, u is the weight of b and v that of c, which leaves
    // 1 - u - v for a. A miss may already have written u or v, so the outputs count only when true
    // is returned.
    const Vector3 e1 = b - a, e2 = c - a;
    const Vector3 p = Vector3::Cross(r.direction, e2);
    const float det = Vector3::Dot(e1, p);
    // A determinant near zero means a ray parallel to the triangle or a triangle without area.
    // Testing the absolute value is what lets back faces hit too.
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1 / det;
    const Vector3 s = r.origin - a;
    u = Vector3::Dot(s, p) * inv;
    if (u < 0 || u > 1) return false;
    const Vector3 q = Vector3::Cross(s, e1);
    v = Vector3::Dot(r.direction, q) * inv;
    if (v < 0 || u + v > 1) return false;
    t = Vector3::Dot(e2, q) * inv;
    return t >= 0;
}

} // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer() = default;

SkinnedMeshRenderer::~SkinnedMeshRenderer() {
    // The copy was made by this renderer and is its to destroy; the shared mesh is left alone.
    if (drawn_) drawn_->Destroy();
}

void SkinnedMeshRenderer::sharedMesh(const Ref<Mesh>& m) {
    mesh_ = m;
    // The caches are keyed by the mesh's version alone, not by which mesh it was, so a new mesh
    // must void them all here.
    drawnFor_ = 0;
    boxesFor_ = 0;
    skinFrame_ = -1;
}

void SkinnedMeshRenderer::bones(std::vector<Ref<Transform>> list) {
    bones_ = std::move(list);
    // Frame -1 marks the matrices as out of date, so a new skeleton takes effect even when this
    // frame's were already computed.
    skinFrame_ = -1;
}

void SkinnedMeshRenderer::blendShapeWeights(std::vector<float> w) {
    // Unlike SetBlendShapeWeight, a value that is not finite becomes 0 here instead of throwing,
    // and the list's length is not checked against the mesh.
    for (float& x : w)
        if (!std::isfinite(x)) x = 0;
    weights_ = std::move(w);
    ++shapesVersion_;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const noexcept {
    // The stored list may be shorter than the mesh's list of shapes; weights beyond its end read
    // as 0.
    return index >= 0 && static_cast<std::size_t>(index) < weights_.size()
               ? weights_[static_cast<std::size_t>(index)]
               : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float value) {
    // Without a live mesh there are no shapes, so any index throws.
    const int shapes = mesh_ && mesh_->IsAlive() ? mesh_->blendShapeCount() : 0;
    if (index < 0 || index >= shapes)
        throw OutOfRangeError(fmt::format("the mesh of '{}' has no blend shape {}",
                                          Owner() ? Owner()->name() : std::string(), index));
    if (!std::isfinite(value)) throw ArgumentError("a blend shape weight must be a finite number");
    if (weights_.size() < static_cast<std::size_t>(shapes))
        weights_.resize(static_cast<std::size_t>(shapes), 0);
    // Returning before the counter moves spares Refresh from rebuilding the copy. The zeros added
    // by the resize need no new version, as missing weights already counted as 0.
    if (weights_[static_cast<std::size_t>(index)] == value) return;
    weights_[static_cast<std::size_t>(index)] = value;
    ++shapesVersion_;
}

// Fills one matrix per bind pose: mesh space to bone space, to the world, to the renderer's space.
// Take a bone bound at x 2 and now at world x 5, with the renderer at x 1: a vertex at x 3 goes to
// 1, then 6, then 5. Does not set skinFrame_; callers that cache by frame do so themselves.
void SkinnedMeshRenderer::ComputeSkin() {
    const Mesh& m = *mesh_;
    const auto& poses = m.bindposes();
    skin_.resize(poses.size());
    SceneObject* o = Owner();
    const Matrix4x4 toLocal = o ? o->RawTransform()->worldToLocalMatrix() : Matrix4x4();
    for (std::size_t i = 0; i < poses.size(); ++i) {
        // The bind poses set the count: bones past their end are ignored, and missing ones count
        // as empty slots.
        Transform* bone = i < bones_.size() ? bones_[i].Get() : nullptr;
        if (bone && bone->IsAlive())
            skin_[i] = toLocal * bone->localToWorldMatrix() * poses[i];
        else
            skin_[i] = Matrix4x4(); // an empty or destroyed slot: its vertices stay in the bind pose
    }
}

// The caller must have checked that mesh_ is alive. The answer covers the whole renderer: one live
// material whose shader has no skinned variant sends every submesh to the CPU, because all of them
// draw from one mesh. Empty material slots do not count against the GPU.
bool SkinnedMeshRenderer::GpuSkinnable() const {
    if (!override_.empty()) return false; // the override is final: the CPU path draws it
    if (mesh_->bindposes().size() > static_cast<std::size_t>(Internal::kMaxGpuBones)) return false;
    for (const auto& mat : sharedMaterials())
        if (mat && mat->IsAlive() && mat->shader() && mat->shader()->Data().skinnedMask == 0) return false;
    return true;
}

// Always starts from the shared mesh's own channels, so results never pile up from call to call.
// The mesh must be alive and readable.
void SkinnedMeshRenderer::SkinOnCpu(std::vector<Vector3>& pos, std::vector<Vector3>& nrm,
                                    std::vector<Vector4>* tan) {
    const Mesh& m = *mesh_;
    pos = m.vertices();
    nrm = m.normals();
    if (tan) *tan = m.tangents();
    // Blend shapes first, then the bones: the order of the GPU path.
    const auto& shapes = m.blendShapes();
    for (std::size_t s = 0; s < shapes.size() && s < weights_.size(); ++s) {
        // Weights are percentages: 60 moves a vertex by 0.6 of its delta. Each shape needs a
        // position delta for every vertex, while its normal deltas may be absent.
        const float w = weights_[s] / 100.0f;
        if (w == 0) continue;
        for (std::size_t i = 0; i < pos.size(); ++i) pos[i] += shapes[s].deltaVertices[i] * w;
        if (!shapes[s].deltaNormals.empty() && nrm.size() == pos.size())
            for (std::size_t i = 0; i < nrm.size(); ++i) nrm[i] += shapes[s].deltaNormals[i] * w;
    }
    const auto& weights = m.boneWeights();
    // Without one weight entry per vertex the bones are skipped, and only the shapes and an
    // override apply.
    if (weights.size() != pos.size()) {
        if (override_.size() == pos.size()) pos = override_;
        return;
    }
    ComputeSkin();
    float b[16];
    for (std::size_t i = 0; i < pos.size(); ++i) {
        Blend(weights[i], skin_.data(), skin_.size(), b);
        pos[i] = Point(b, pos[i]);
        if (i < nrm.size()) nrm[i] = Direction(b, nrm[i]).normalized();
        if (tan && i < tan->size()) {
            Vector4& t = (*tan)[i];
            const Vector3 d = Direction(b, {t.x, t.y, t.z}).normalized();
            // w is carried over unchanged; only the direction turns with the bones.
            t = {d.x, d.y, d.z, t.w};
        }
    }
    // An override replaces positions only, so normals and tangents remain the skinned ones. One of
    // the wrong length is ignored here, though it still keeps the renderer off the GPU path.
    if (override_.size() == pos.size()) pos = override_;
}

void SkinnedMeshRenderer::SkinnedPositions(std::vector<Vector3>& out) {
    out.clear();
    if (!mesh_ || !mesh_->IsAlive() || !mesh_->isReadable()) return;
    std::vector<Vector3> keep;
    // SkinOnCpu would put the override in place of the skinned result, so it is set aside for the
    // call and swapped back after, without copying elements.
    keep.swap(override_);
    SkinOnCpu(out, scratchNrm_, nullptr);
    keep.swap(override_);
}

void SkinnedMeshRenderer::OverridePositions(const std::vector<Vector3>& positions) {
    // Clearing an override that is already empty changes no version, so it can be repeated each
    // frame without forcing work.
    if (positions.empty() && override_.empty()) return;
    override_ = positions;
    ++overrideVersion_;
}

// Keeps drawn_ current when the drawn vertices differ from the shared mesh's; false when the
// shared mesh draws as it is (with the GPU moving it).
bool SkinnedMeshRenderer::Refresh() {
    const bool gpu = GpuSkinnable();
    bool anyShape = false;
    for (std::size_t s = 0; s < weights_.size() && s < mesh_->blendShapes().size(); ++s)
        anyShape |= weights_[s] != 0;
    // This comes before the readable test because the GPU path without active shapes needs no
    // vertex data on the CPU.
    if (gpu && !anyShape) return false;
    if (!mesh_->isReadable()) return false; // nothing to work from: drawn in the bind pose
    // drawnSkinned_ holds the path the copy was built for, so a change between GPU and CPU
    // rebuilds it; the two kinds differ in whether they carry weights.
    const bool copyAgain = !drawn_ || drawnFor_ != mesh_->version() || drawnSkinned_ != !gpu;
    if (copyAgain) {
        if (!drawn_) drawn_ = MakeRef<Mesh>();
        Mesh& d = *drawn_;
        d.name(mesh_->name() + " (Skinned)");
        // The old submeshes go before the vertices change, so no index list of the earlier mesh is
        // left against a different vertex count.
        d.subMeshCount(0);
        d.indexFormat(mesh_->indexFormat());
        d.vertices(mesh_->vertices());
        d.colors(mesh_->colors());
        d.uv(mesh_->uv());
        d.uv2(mesh_->uv2());
        d.uv3(mesh_->uv3());
        d.uv4(mesh_->uv4());
        d.subMeshCount(mesh_->subMeshCount());
        for (int i = 0; i < mesh_->subMeshCount(); ++i)
            d.SetIndices(mesh_->GetIndices(i), mesh_->GetTopology(i), i, false);
        // On the CPU path the copy holds final positions: it carries no weights to move again.
        d.boneWeights(gpu ? mesh_->boneWeights() : std::vector<BoneWeight>());
        d.bindposes(gpu ? mesh_->bindposes() : std::vector<Matrix4x4>());
        drawnFor_ = mesh_->version();
        drawnSkinned_ = !gpu;
        // shapesVersion_ starts at 1 and grows, so 0 matches no version.
        drawnShapes_ = 0;
    }
    if (gpu) {
        if (drawnShapes_ == shapesVersion_ && !copyAgain) return true;
        // Blend shapes only; the bones move the copy on the GPU.
        std::vector<Vector3>& pos = scratchPos_;
        std::vector<Vector3>& nrm = scratchNrm_;
        // Starts again from the shared mesh, not from the copy, whose vertices already include the
        // earlier shape weights.
        pos = mesh_->vertices();
        nrm = mesh_->normals();
        const auto& shapes = mesh_->blendShapes();
        for (std::size_t s = 0; s < shapes.size() && s < weights_.size(); ++s) {
            const float w = weights_[s] / 100.0f;
            if (w == 0) continue;
            for (std::size_t i = 0; i < pos.size(); ++i) pos[i] += shapes[s].deltaVertices[i] * w;
            if (!shapes[s].deltaNormals.empty() && nrm.size() == pos.size())
                for (std::size_t i = 0; i < nrm.size(); ++i) nrm[i] += shapes[s].deltaNormals[i] * w;
        }
        drawn_->vertices(pos);
        drawn_->normals(nrm);
        drawn_->tangents(mesh_->tangents());
        drawnShapes_ = shapesVersion_;
        return true;
    }
    const std::int64_t frame = Time::frameCount();
    // Bones can move without telling the renderer, so this path skins again each new frame. Within
    // a frame the result is reused unless the copy was rebuilt or the override replaced.
    if (skinFrame_ == frame && !copyAgain && drawnOverride_ == overrideVersion_) return true;
    SkinOnCpu(scratchPos_, scratchNrm_, &scratchTan_);
    skinFrame_ = frame;
    drawnOverride_ = overrideVersion_;
    drawn_->vertices(scratchPos_);
    drawn_->normals(scratchNrm_);
    drawn_->tangents(scratchTan_);
    return true;
}

Mesh* SkinnedMeshRenderer::DrawnMesh() {
    if (!mesh_ || !mesh_->IsAlive()) return nullptr;
    if (Refresh()) return drawn_.Get();
    return mesh_.Get();
}

// Null with a count of 0 means that the GPU has no bones to apply: no live mesh, no weights, or a
// mesh skinned on the CPU.
const Matrix4x4* SkinnedMeshRenderer::SkinMatrices(int& count) {
    count = 0;
    if (!mesh_ || !mesh_->IsAlive() || mesh_->boneWeights().empty() || !GpuSkinnable()) return nullptr;
    const std::int64_t frame = Time::frameCount();
    // Further calls in the same frame reuse the matrices. The size test catches bind poses that
    // changed in number since they were computed.
    if (skinFrame_ != frame || skin_.size() != mesh_->bindposes().size()) {
        ComputeSkin();
        skinFrame_ = frame;
    }
    count = static_cast<int>(skin_.size());
    // A mesh with weights but no bind poses still draws (every slot in the bind pose).
    static const Matrix4x4 none;
    return skin_.empty() ? &none : skin_.data();
}

// Sorts the bind-pose vertices into one box per bone plus a last one for vertices no bone moves.
// This depends only on the mesh, so it is redone per mesh version, not per frame; version 0 stands
// for nothing cached.
void SkinnedMeshRenderer::CacheBoneBoxes() {
    if (boxesFor_ == mesh_->version() && boxesFor_) return;
    const Mesh& m = *mesh_;
    const std::size_t bones = m.bindposes().size();
    boneBoxes_.assign(bones + 1, Bounds());
    boneMoves_.assign(bones + 1, false);
    const auto& pos = m.vertices();
    const auto& weights = m.boneWeights();
    // How far the blend shapes may move a vertex, at any weight up to 100.
    std::vector<float> reach(pos.size(), 0);
    for (const BlendShape& s : m.blendShapes())
        for (std::size_t i = 0; i < pos.size(); ++i) reach[i] += s.deltaVertices[i].magnitude();
    auto add = [&](std::size_t box, std::size_t i) {
        // The box spans reach on each side of the vertex, hence the factor 2. Shape deltas of
        // length 0.1 and 0.2 give a reach of 0.3 and a size of 0.6.
        const Bounds v(pos[i], Vector3::one() * (2 * reach[i]));
        // The first vertex replaces the default box; growing that one instead would keep its own
        // extent in the result.
        if (!boneMoves_[box])
            boneBoxes_[box] = v, boneMoves_[box] = true;
        else
            boneBoxes_[box].Encapsulate(v);
    };
    for (std::size_t i = 0; i < pos.size(); ++i) {
        if (i >= weights.size()) {
            add(bones, i); // unweighted: the last box, which never moves
            continue;
        }
        const BoneWeight& w = weights[i];
        const float ws[4] = {w.weight0, w.weight1, w.weight2, w.weight3};
        const int is[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
        bool any = false;
        for (int b = 0; b < 4; ++b)
            if (ws[b] > 0) {
                any = true;
                // A vertex goes into the box of every bone that pulls it. An index out of range
                // goes to the unmoved box, matching the identity that Blend uses for it.
                add(static_cast<std::size_t>(is[b]) < bones ? static_cast<std::size_t>(is[b]) : bones, i);
            }
        if (!any) add(bones, i);
    }
    boxesFor_ = m.version();
}

Bounds SkinnedMeshRenderer::localBounds() const {
    auto* self = const_cast<SkinnedMeshRenderer*>(this);
    if (!mesh_ || !mesh_->IsAlive()) return Bounds();
    if (!mesh_->isReadable() || mesh_->boneWeights().empty()) return mesh_->bounds();
    self->CacheBoneBoxes();
    self->ComputeSkin();
    // A blend of bones lies within the boxes of the bones it blends (each moved by its bone).
    Bounds out;
    bool first = true;
    for (std::size_t b = 0; b < boneBoxes_.size(); ++b) {
        if (!boneMoves_[b]) continue;
        // With 2 bind poses there are 3 boxes: 0 and 1 move by their matrices, and box 2 lies past
        // the end of skin_ and is taken as it is.
        const Bounds box = b < skin_.size() ? boneBoxes_[b].Transformed(skin_[b]) : boneBoxes_[b];
        if (first)
            out = box, first = false;
        else
            out.Encapsulate(box);
    }
    return out;
}

void SkinnedMeshRenderer::BakeMesh(const Ref<Mesh>& mesh) {
    if (!mesh) throw ArgumentNullError("BakeMesh needs a mesh to fill");
    if (!mesh_ || !mesh_->IsAlive()) {
        // Having nothing to bake is not an error: the target is emptied.
        mesh->Clear();
        return;
    }
    if (!mesh_->isReadable())
        throw StateError(fmt::format("BakeMesh: the mesh '{}' is not readable", mesh_->name()));
    // Local vectors rather than the scratch ones, because they are moved into the target below.
    std::vector<Vector3> pos, nrm;
    std::vector<Vector4> tan;
    SkinOnCpu(pos, nrm, &tan);
    mesh->subMeshCount(0);
    mesh->indexFormat(mesh_->indexFormat());
    mesh->vertices(std::move(pos));
    mesh->normals(std::move(nrm));
    mesh->tangents(std::move(tan));
    mesh->colors(mesh_->colors());
    mesh->uv(mesh_->uv());
    mesh->uv2(mesh_->uv2());
    mesh->subMeshCount(mesh_->subMeshCount());
    for (int i = 0; i < mesh_->subMeshCount(); ++i)
        mesh->SetIndices(mesh_->GetIndices(i), mesh_->GetTopology(i), i, false);
    mesh->RecalculateBounds();
}

bool SkinnedMeshRenderer::Raycast(const Ray& ray, float& distance, Vector2& uv, int& triangle) {
    // The outputs are reset first, so a miss leaves distance 0 and triangle -1.
    distance = 0, uv = {}, triangle = -1;
    if (!mesh_ || !mesh_->IsAlive() || !mesh_->isReadable() || !Owner()) return false;
    // Skins afresh on each call, so the ray meets the bones where they are now, along with any
    // override.
    SkinOnCpu(scratchPos_, scratchNrm_, nullptr);
    // Into the renderer's space, where the skinned vertices lie; distances back in the world's.
    const Transform& t = *Owner()->RawTransform();
    const Matrix4x4 toLocal = t.worldToLocalMatrix();
    Ray local{toLocal.MultiplyPoint(ray.origin), toLocal.MultiplyVector(ray.direction).normalized()};
    float best = std::numeric_limits<float>::infinity();
    const auto& uvs = mesh_->uv();
    int index = 0;
    for (int s = 0; s < mesh_->subMeshCount(); ++s) {
        if (mesh_->GetTopology(s) != MeshTopology::Triangles) continue;
        const std::vector<int> tris = mesh_->GetIndices(s);
        // The index advances in the loop header, so misses count too, and it runs on across
        // submeshes: after a first submesh of 2 triangles, the next one starts at 2. Submeshes of
        // other topologies add nothing, and leftover indices short of a triple are ignored.
        for (std::size_t k = 0; k + 2 < tris.size(); k += 3, ++index) {
            const auto a = static_cast<std::size_t>(tris[k]), b = static_cast<std::size_t>(tris[k + 1]),
                       c = static_cast<std::size_t>(tris[k + 2]);
            float d, u, v;
            if (!HitTriangle(local, scratchPos_[a], scratchPos_[b], scratchPos_[c], d, u, v)) continue;
            const Vector3 world = t.TransformPoint(local.GetPoint(d));
            // Hits are compared by world distance, as the renderer's scale changes lengths: at a
            // uniform scale of 2, a local distance of 3 is 6 in the world.
            const float wd = (world - ray.origin).magnitude();
            if (wd >= best) continue;
            best = wd;
            triangle = index;
            // With u and v both 0.25, corner a counts for 0.5 and b and c for 0.25 each. A mesh
            // without one UV per vertex leaves uv at zero.
            if (uvs.size() == scratchPos_.size()) uv = uvs[a] * (1 - u - v) + uvs[b] * u + uvs[c] * v;
        }
    }
    if (triangle < 0) return false;
    distance = best;
    return true;
}

} // namespace Engine
