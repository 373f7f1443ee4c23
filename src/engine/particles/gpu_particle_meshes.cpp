/*
 * Builds the meshes that draw particles and trails, bakes mesh surfaces into textures, and
 * prepares skinned meshes for sampling by area. The Create functions split a buffer of slots over
 * as many holder objects as the vertex limit needs; each vertex carries its slot's texel centre in
 * uv, and corner data, where there is any, in uv2. The bakes fill static colour arrays that are
 * then copied into textures, so two bakes must not overlap and the arrays must be read before the
 * next one. ProcessSkinnedMesh stands apart and returns a new mesh, leaving its source as it was.
 */
#include "engine/particles/gpu_particle_meshes.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/renderer.h"
#include "engine/math/random.h"
#include "engine/scene/scene.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

using U = GPUParticleSystemMeshUtility;

/// What one particle of a fixed shape is made of.
struct Shape {
    // Particles per mesh. Times the number of positions it must stay within 65535, so that the
    // vertex indices fit 16 bits.
    int perHolder;
    // Its size sets the vertices per particle, even where the positions themselves are all the
    // same.
    std::vector<Vector3> positions;
    // Goes to uv2. Either empty, which leaves uv2 unset, or as long as positions, since Build
    // reads both with the same index.
    std::vector<Vector2> corners;
    std::vector<int> triangles; ///< empty: a point list
    bool normals, tangents;
};

// Gives the centre of the slot's texel, counting along rows first. The half-texel offset keeps a
// lookup off the border between two slots. In a 4 x 2 buffer slot 5 is column 1 of row 1, which
// gives (0.375, 0.75).
Vector2 SlotUV(int s, int width, int height) {
    return {(static_cast<float>(s % width) + 0.5f) / static_cast<float>(width),
            (static_cast<float>((s / width) % height) + 0.5f) / static_cast<float>(height)};
}

Ref<SceneObject> MakeHolder(std::size_t index, const Ref<Mesh>& mesh, const Ref<Material>& mat) {
    auto o = SceneObject::Create("ParticleHolder_" + std::to_string(index));
    o->hideFlags(HideFlags::HideAndDontSave);
    auto renderer = o->AddComponent<MeshRenderer>();
    // The filter is fetched, not added, so it has to exist once the renderer has been added; keep
    // this order.
    o->GetComponent<MeshFilter>()->sharedMesh(mesh);
    renderer->sharedMaterial(mat);
    return o;
}

// The product is formed in 64 bits, so oversized dimensions cannot wrap around before the
// comparison. Passing the check means width * height fits an int, which the callers rely on for
// their totals. The limit equals 8192 x 8192 slots.
void CheckBuffer(int width, int height) {
    if (width < 1 || height < 1 || static_cast<long long>(width) * height > (1 << 26))
        throw ArgumentError(
            fmt::format("particle meshes for a buffer of {} x {} cannot be made", width, height));
}

// Cuts the slots into runs of perHolder and makes one mesh for each run, the last one possibly
// shorter. A 200 x 200 buffer of quads has 40000 slots and gives holders of 16250, 16250 and 7500.
std::vector<Ref<SceneObject>> Build(int width, int height, const Ref<Material>& mat, const Shape& shape) {
    CheckBuffer(width, height);
    const int total = width * height;
    const int n = static_cast<int>(shape.positions.size());
    std::vector<Ref<SceneObject>> out;
    for (int first = 0; first < total; first += shape.perHolder) {
        const int count = std::min(shape.perHolder, total - first);
        const auto verts = static_cast<std::size_t>(count) * static_cast<std::size_t>(n);
        std::vector<Vector3> pos;
        std::vector<Vector2> slot, corner;
        std::vector<int> idx;
        pos.reserve(verts);
        slot.reserve(verts);
        corner.reserve(verts);
        idx.reserve(static_cast<std::size_t>(count) * (shape.triangles.empty() ? 1 : shape.triangles.size()));
        for (int i = 0; i < count; ++i) {
            // Slots are numbered across all holders, so first has to be added; without it every
            // holder would show the same particles from the start of the buffer.
            const Vector2 uv = SlotUV(first + i, width, height);
            for (int k = 0; k < n; ++k) {
                pos.push_back(shape.positions[static_cast<std::size_t>(k)]);
                slot.push_back(uv);
                if (!shape.corners.empty()) corner.push_back(shape.corners[static_cast<std::size_t>(k)]);
            }
            // A point list indexes one vertex per particle, which is right only for a shape with a
            // single position. Triangle shapes shift their local indices by the vertices of the
            // particles before them.
            if (shape.triangles.empty())
                idx.push_back(i);
            else
                for (int t : shape.triangles) idx.push_back(i * n + t);
        }
        auto m = MakeRef<Mesh>();
        m->vertices(std::move(pos));
        m->uv(std::move(slot));
        if (!corner.empty()) m->uv2(std::move(corner));
        // verts is used here because pos has already been moved into the mesh and its size can no
        // longer be relied on.
        if (shape.normals) m->normals(std::vector<Vector3>(verts, Vector3(0, 0, -1)));
        if (shape.tangents) m->tangents(std::vector<Vector4>(verts, Vector4(1, 0, 0, 0)));
        m->subMeshCount(1);
        m->SetIndices(idx, shape.triangles.empty() ? MeshTopology::Points : MeshTopology::Triangles, 0, true);
        out.push_back(MakeHolder(out.size(), m, mat));
    }
    return out;
}

} // namespace

std::vector<Ref<SceneObject>> U::CreateParticlesPoint(int w, int h, const Ref<Material>& mat) {
    // One vertex per particle, so a holder can carry 65535 of them.
    return Build(w, h, mat, {65535, {{0, 0, 0}}, {}, {}, false, false});
}

std::vector<Ref<SceneObject>> U::CreateParticlesTriangle(int w, int h, const Ref<Material>& mat) {
    // 21845 x 3 is 65535 vertices. The three positions coincide, so the triangle has no area of
    // its own and only the uv2 corners tell its vertices apart.
    auto holders = Build(
        w, h, mat, {21845, std::vector<Vector3>(3), {{0, 0}, {1, 0}, {0.5f, 1}}, {0, 2, 1}, true, false});
    for (auto& o : holders) o->GetComponent<MeshFilter>()->sharedMesh()->name("Particle Mesh");
    return holders;
}

std::vector<Ref<SceneObject>> U::CreateParticlesQuad(int w, int h, const Ref<Material>& mat) {
    // 16250 x 4 is 65000 vertices. Both triangles share the diagonal between corners 1 and 3 and
    // turn the same way, so one culling setting treats them alike.
    return Build(
        w, h, mat,
        {16250, std::vector<Vector3>(4), {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 3, 1, 1, 3, 2}, true, true});
}

std::vector<Ref<SceneObject>> U::CreateParticlesDoubleQuad(int w, int h, const Ref<Material>& mat) {
    // 13100 x 5 is 65500 vertices. In uv2 the shape is a quad from x 0.5 to 1 with a triangle that
    // narrows to a tip at x 0. The tip is the one vertex whose position has x = 1, so it can be
    // recognised from the position alone.
    return Build(w, h, mat,
                 {13100,
                  {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                  {{0, 0.5f}, {0.5f, 1}, {0.5f, 0}, {1, 1}, {1, 0}},
                  {0, 1, 2, 1, 3, 2, 2, 3, 4},
                  true,
                  false});
}

// Repeats the source mesh once per slot. A bad buffer size throws, while an unsuitable source is
// only logged and gives an empty list, so callers must expect no holders.
std::vector<Ref<SceneObject>> U::CreateMeshParticles(const Ref<Mesh>& source, int width, int height,
                                                     const Ref<Material>& mat, bool /*_2ndUV*/) {
    CheckBuffer(width, height);
    if (!source) {
        Log::Warning("[Particles] No particles created, assign a Mesh!");
        return {};
    }
    const int c = source->vertexCount();
    // Triangles are asked for only from a readable mesh; an unreadable one ends up in the error
    // below with 0 indices.
    std::vector<int> tris = source->isReadable() ? source->triangles() : std::vector<int>{};
    if (c < 1 || c > 65000 || tris.empty()) {
        Log::Error(
            fmt::format("[Particles] No particles created: the particle mesh '{}' has {} vertices and {} "
                        "triangle indices (1 to 65000 vertices with triangles are needed)",
                        source->name(), c, tris.size()));
        return {};
    }
    const auto& sv = source->vertices();
    const auto& sn = source->normals();
    const auto& st = source->tangents();
    const auto& suv = source->uv();
    // The upper limit on c keeps this at 1 or more; at 0 the loop below would never advance. A
    // source of 24 vertices fits 2708 times into one holder.
    const int perHolder = 65000 / c, total = width * height;
    std::vector<Ref<SceneObject>> out;
    for (int first = 0; first < total; first += perHolder) {
        const int count = std::min(perHolder, total - first);
        std::vector<Vector3> pos, nrm;
        std::vector<Vector4> tan;
        std::vector<Vector2> slot, corner;
        std::vector<int> idx;
        const auto verts = static_cast<std::size_t>(count) * static_cast<std::size_t>(c);
        pos.reserve(verts);
        slot.reserve(verts);
        corner.reserve(verts);
        idx.reserve(static_cast<std::size_t>(count) * tris.size());
        for (int k = 0; k < count; ++k) {
            const Vector2 uv = SlotUV(first + k, width, height);
            pos.insert(pos.end(), sv.begin(), sv.end());
            // A source without normals or tangents leaves these arrays empty, and the channel is
            // then not set at all.
            nrm.insert(nrm.end(), sn.begin(), sn.end());
            tan.insert(tan.end(), st.begin(), st.end());
            for (int v = 0; v < c; ++v) {
                slot.push_back(uv);
                // Missing texture coordinates are filled with the default value, because uv2 needs
                // one entry per vertex. The source's own coordinates move to uv2 since uv holds
                // the slot.
                corner.push_back(static_cast<std::size_t>(v) < suv.size() ? suv[static_cast<std::size_t>(v)]
                                                                          : Vector2());
            }
            // Each copy's indices move past the copies before it: with 24 vertices, index 5 of
            // copy 2 becomes 53.
            for (int t : tris) idx.push_back(t + k * c);
        }
        auto m = MakeRef<Mesh>();
        m->vertices(std::move(pos));
        if (!nrm.empty()) m->normals(std::move(nrm));
        if (!tan.empty()) m->tangents(std::move(tan));
        m->uv(std::move(slot));
        m->uv2(std::move(corner));
        m->subMeshCount(1);
        m->SetTriangles(idx, 0);
        out.push_back(MakeHolder(out.size(), m, mat));
    }
    return out;
}

// Lays out T trails of S points as ribbons, with two vertices at each point. The slot buffer is S
// wide and T high, so a row holds one trail. With S = 1 there are vertices but no triangles, as a
// ribbon piece needs two points.
std::vector<Ref<SceneObject>> U::CreateTrails(int S, int T, const Ref<Material>& mat) {
    if (S < 1 || S > 32765 || T < 1) {
        Log::Error(fmt::format("[Particles] No trails created: {} segments of {} trails (1 to 32765 segments "
                               "are needed)",
                               S, T));
        return {};
    }
    CheckBuffer(S, T);
    // With S at its limit of 32765 this is exactly 1, so the loop always advances. 20 points per
    // trail allow 1638 trails in a holder.
    const int perHolder = 65530 / (2 * S);
    std::vector<Ref<SceneObject>> out;
    for (int first = 0; first < T; first += perHolder) {
        const int count = std::min(perHolder, T - first);
        const auto verts = static_cast<std::size_t>(count) * 2 * static_cast<std::size_t>(S);
        std::vector<Vector2> slot, corner;
        std::vector<int> idx;
        slot.reserve(verts);
        corner.reserve(verts);
        idx.reserve(static_cast<std::size_t>(count) * 6 * static_cast<std::size_t>(S - 1));
        for (int k = 0; k < count; ++k) {
            const int t = first + k;
            for (int l = 0; l < S; ++l) {
                const Vector2 uv((static_cast<float>(l) + 0.5f) / static_cast<float>(S),
                                 (static_cast<float>(t) + 0.5f) / static_cast<float>(T));
                // Falls from 1 at the first point to 1 / S at the last, never reaching 0: four
                // points get 1, 0.75, 0.5 and 0.25. The second coordinate, 0 or 1, tells the two
                // edges of the ribbon apart.
                const float along = 1 - static_cast<float>(l) / static_cast<float>(S);
                slot.push_back(uv);
                slot.push_back(uv);
                corner.emplace_back(along, 0);
                corner.emplace_back(along, 1);
            }
            const int base = k * 2 * S;
            // Joins each point to the next, so the last point starts no piece and separate trails
            // stay unconnected. v and v + 1 are the two edges at this point, v + 2 and v + 3 those
            // at the next. For S = 4 the second trail has base 8 and its pieces start at 8, 10 and
            // 12.
            for (int l = 0; l + 1 < S; ++l) {
                const int v = base + 2 * l;
                idx.insert(idx.end(), {v, v + 3, v + 1, v, v + 2, v + 3});
            }
        }
        auto m = MakeRef<Mesh>();
        // All positions are the same default value; what distinguishes the vertices is in uv and
        // uv2.
        m->vertices(std::vector<Vector3>(verts));
        m->uv(std::move(slot));
        m->uv2(std::move(corner));
        m->normals(std::vector<Vector3>(verts, Vector3(0, 0, -1)));
        m->tangents(std::vector<Vector4>(verts, Vector4(1, 0, 0, 0)));
        m->subMeshCount(1);
        m->SetTriangles(idx, 0);
        out.push_back(MakeHolder(out.size(), m, mat));
    }
    return out;
}

// ---- surfaces ----

namespace {

/// The colour arrays of a bake, shared by every system and both bake functions.
std::vector<Color>& PositionScratch() {
    static std::vector<Color> v;
    return v;
}
std::vector<Color>& NormalScratch() {
    static std::vector<Color> v;
    return v;
}

// The half-float format can hold negative coordinates and ones above 1. Neighbouring texels are
// unrelated random samples, so point filtering keeps a lookup from returning a blend that lies off
// the surface.
Ref<Texture2D> SurfaceTexture(int size, const std::vector<Color>& texels) {
    auto t = MakeRef<Texture2D>(size, size, TextureFormat::RGBAHalf, false);
    t->filterMode(FilterMode::Point);
    t->wrapMode(TextureWrapMode::Clamp);
    t->SetPixels(texels);
    t->Apply(false);
    return t;
}

Color Point(Vector3 p) {
    return {p.x, p.y, p.z, 1};
}

// Fills the shared arrays with random samples of the mesh, one per texel. All checks come before
// the arrays are touched, so a refused mesh leaves the previous contents in place.
void Bake(const Ref<Mesh>& mesh, MeshBakeType type, int size, bool withNormals) {
    if (!mesh) throw ArgumentNullError("a surface bake needs a mesh");
    if (size < 1 || size > 4096)
        throw ArgumentError(fmt::format("a surface of {0} x {0} texels cannot be baked", size));
    if (!mesh->isReadable())
        throw ArgumentError(
            fmt::format("the mesh '{}' cannot be baked: its data is not readable", mesh->name()));
    const auto& v = mesh->vertices();
    const auto& n = mesh->normals();
    // Vertex baking never reads triangles, so a mesh without any is still accepted for it.
    const std::vector<int> tris = type == MeshBakeType::Vertex ? std::vector<int>{} : mesh->triangles();
    if (v.empty())
        throw ArgumentError(fmt::format("the mesh '{}' cannot be baked: it has no vertices", mesh->name()));
    if (type != MeshBakeType::Vertex && tris.size() < 3)
        throw ArgumentError(fmt::format("the mesh '{}' cannot be baked: it has no triangles", mesh->name()));
    // Normals count only if there is one for each vertex; otherwise every lookup yields the
    // default vector instead of reading out of range.
    const bool hasNormals = n.size() == v.size();
    auto normal = [&](int i) { return hasNormals ? n[static_cast<std::size_t>(i)] : Vector3(); };
    const auto texels = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    auto& P = PositionScratch();
    auto& N = NormalScratch();
    // Memory is kept between bakes of equal size. Old texels need no clearing, because the loop
    // below writes every one.
    if (P.size() != texels) P.assign(texels, Color());
    if (withNormals && N.size() != texels) N.assign(texels, Color());
    const int triCount = static_cast<int>(tris.size() / 3);

    std::vector<float> shares;
    if (type == MeshBakeType::Triangle) {
        shares.resize(static_cast<std::size_t>(triCount));
        float total = 0;
        for (int t = 0; t < triCount; ++t) {
            const auto i = static_cast<std::size_t>(t) * 3;
            shares[static_cast<std::size_t>(t)] = U::TriangleSize(v[static_cast<std::size_t>(tris[i])],
                                                                  v[static_cast<std::size_t>(tris[i + 1])],
                                                                  v[static_cast<std::size_t>(tris[i + 2])]);
            total += shares[static_cast<std::size_t>(t)];
        }
        // Turns areas into fractions of the whole: 1 and 3 become 0.25 and 0.75. If every triangle
        // is degenerate the total is 0, and all get an equal share.
        for (float& s : shares) s = total > 0 ? s / total : 1.0f / static_cast<float>(triCount);
    }

    // The fixed seed makes a bake repeatable for the same mesh, type and size. Storing normals
    // takes no draws, so both public bakes produce the same points. Adding, removing or reordering
    // a draw below changes every baked surface.
    Random::InitState(1234);
    for (std::size_t k = 0; k < texels; ++k) {
        Vector3 p, nn;
        switch (type) {
        case MeshBakeType::Vertex: {
            // The cap keeps the index valid even if the draw returns its upper bound.
            int i = std::min(Random::Range(0, static_cast<int>(v.size())), static_cast<int>(v.size()) - 1);
            p = v[static_cast<std::size_t>(i)];
            nn = normal(i);
            break;
        }
        case MeshBakeType::Edge: {
            int t = std::min(Random::Range(0, triCount), triCount - 1);
            int a = std::min(Random::Range(0, 3), 2);
            int b = a == 2 ? 0 : std::min(Random::Range(1, 3), 2);
            float r = Random::value();
            int ia = tris[static_cast<std::size_t>(t * 3 + a)],
                ib = tris[static_cast<std::size_t>(t * 3 + b)];
            // Position and normal use the same r, so the normal belongs to the sampled point.
            p = Vector3::Lerp(v[static_cast<std::size_t>(ia)], v[static_cast<std::size_t>(ib)], r);
            nn = Vector3::Lerp(normal(ia), normal(ib), r);
            break;
        }
        case MeshBakeType::Triangle:
        default: {
            float r = Random::value(), sum = 0;
            int pick = 0;
            // Walks the running sum of the shares until it reaches r, so large triangles are
            // picked more often. With shares 0.25 and 0.75, r = 0.1 picks triangle 0 and r = 0.6
            // picks triangle 1. Should rounding leave the sum below r, pick stays 0.
            for (int t = 0; t < triCount; ++t) {
                sum += shares[static_cast<std::size_t>(t)];
                if (sum >= r) {
                    pick = t;
                    break;
                }
            }
            // The square root spreads points evenly over the triangle; using r1 directly would
            // crowd them near the first corner. The three weights always add up to 1: r1 = 0.25
            // and r2 = 0.5 give 0.5, 0.25 and 0.25.
            float r1 = Random::value(), r2 = Random::value(), s = std::sqrt(r1);
            const auto i = static_cast<std::size_t>(pick) * 3;
            int i1 = tris[i], i2 = tris[i + 1], i3 = tris[i + 2];
            p = v[static_cast<std::size_t>(i1)] * (1 - s) + v[static_cast<std::size_t>(i2)] * (s * (1 - r2)) +
                v[static_cast<std::size_t>(i3)] * (s * r2);
            // The plain mean of the corner normals, the same for every point of the triangle.
            // Opposed or absent normals can sum to almost nothing, so it is normalised only above
            // a small length.
            nn = (normal(i1) + normal(i2) + normal(i3)) * (1.0f / 3);
            if (nn.magnitude() > 1e-6f) nn = nn.normalized();
            break;
        }
        }
        P[k] = Point(p);
        if (withNormals) N[k] = Point(nn);
    }
}

} // namespace

Ref<Texture2D> U::MeshToPosition(const Ref<Mesh>& mesh, MeshBakeType bakeType, int size) {
    Bake(mesh, bakeType, size, false);
    // Must directly follow the bake, as the array belongs to whichever bake ran last.
    return SurfaceTexture(size, PositionScratch());
}

// Both textures come from one pass, so the same texel in each describes the same surface point.
// The checks in Bake throw before either reference is replaced.
void U::MeshToPositionNormals(Ref<Texture2D>& positions, Ref<Texture2D>& normals, const Ref<Mesh>& mesh,
                              MeshBakeType bakeType, int size) {
    Bake(mesh, bakeType, size, true);
    positions = SurfaceTexture(size, PositionScratch());
    normals = SurfaceTexture(size, NormalScratch());
}

// The length of the cross product is twice the area: right-angled sides of 2 and 3 give 6, halved
// to 3. Corners on one line give 0.
float U::TriangleSize(Vector3 V1, Vector3 V2, Vector3 V3) {
    return Vector3::Cross(V1 - V2, V1 - V3).magnitude() / 2;
}

// Gives every triangle corner its own vertex, then writes a strip layout into uv2 in which a
// triangle's area matches its share of the surface. A point chosen evenly in that layout therefore
// falls on triangles in proportion to their size. A quad of 4 vertices and 6 indices comes out
// with 6 vertices.
Ref<Mesh> U::ProcessSkinnedMesh(const Ref<Mesh>& mesh) {
    if (!mesh) throw ArgumentNullError("a skinned emitter needs a mesh");
    if (!mesh->isReadable())
        throw ArgumentError(
            fmt::format("the skinned mesh '{}' cannot be converted: its data is not readable", mesh->name()));
    const auto& v = mesh->vertices();
    const auto& uv = mesh->uv();
    const auto& n = mesh->normals();
    const auto& t = mesh->tangents();
    const auto& w = mesh->boneWeights();
    // Reports the first problem found. An array of the wrong length counts as missing, because the
    // loop below reads all of them with the same index.
    const char* missing = v.empty()                  ? "vertices"
                          : uv.size() != v.size()    ? "first texture coordinates"
                          : n.size() != v.size()     ? "normals"
                          : t.size() != v.size()     ? "tangents"
                          : w.size() != v.size()     ? "bone weights"
                          : mesh->subMeshCount() < 1 ? "triangles"
                                                     : nullptr;
    if (missing)
        throw ArgumentError(
            fmt::format("the skinned mesh '{}' cannot be converted: it has no {}", mesh->name(), missing));
    std::vector<Vector3> nv, nn;
    std::vector<Vector2> nuv;
    std::vector<Vector4> nt;
    std::vector<BoneWeight> nw;
    std::vector<std::vector<int>> subs;
    for (int s = 0; s < mesh->subMeshCount(); ++s) {
        std::vector<int> src = mesh->GetTriangles(s), dst;
        dst.reserve(src.size());
        for (int i : src) {
            const auto k = static_cast<std::size_t>(i);
            // Checked before the five reads that follow, since any of them would run out of
            // bounds.
            if (i < 0 || k >= v.size())
                throw ArgumentError(fmt::format(
                    "the skinned mesh '{}' cannot be converted: index {} is out of range", mesh->name(), i));
            // Taken before the push, so it is the index of the vertex about to be added. Numbering
            // continues across submeshes, as they share one vertex list.
            dst.push_back(static_cast<int>(nv.size()));
            nv.push_back(v[k]);
            nuv.push_back(uv[k]);
            nn.push_back(n[k]);
            nt.push_back(t[k]);
            nw.push_back(w[k]);
        }
        subs.push_back(std::move(dst));
    }
    if (nv.empty())
        throw ArgumentError(
            fmt::format("the skinned mesh '{}' cannot be converted: it has no triangles", mesh->name()));
    // Every triangle's share of the whole surface.
    std::vector<std::vector<float>> weights(subs.size());
    float total = 0;
    for (std::size_t s = 0; s < subs.size(); ++s)
        for (std::size_t i = 0; i + 2 < subs[s].size(); i += 3) {
            float a = TriangleSize(nv[static_cast<std::size_t>(subs[s][i])],
                                   nv[static_cast<std::size_t>(subs[s][i + 1])],
                                   nv[static_cast<std::size_t>(subs[s][i + 2])]);
            weights[s].push_back(a);
            total += a;
        }
    for (auto& list : weights)
        for (float& a : list) a = total > 0 ? a / total : 0;
    // A strip along x: even triangles stand on the bottom edge and advance the top, odd ones
    // hang from the top and advance the bottom; each covers its weight of the unit square.
    std::vector<Vector2> uv2(nv.size());
    // The x positions reached so far on the upper and lower edge. Two triangles of weight 0.5 give
    // (0,0) (0,1) (1,1), then (0,0) (1,1) (1,0), which together fill the unit square.
    float top = 0, bottom = 0;
    for (std::size_t s = 0; s < subs.size(); ++s) {
        const auto& idx = subs[s];
        const std::size_t tris = weights[s].size();
        for (std::size_t tri = 0; tri < tris; ++tri) {
            const float wt = weights[s][tri];
            auto at = [&](std::size_t corner) -> Vector2& {
                return uv2[static_cast<std::size_t>(idx[tri * 3 + corner])];
            };
            // Writing through the index is sound only because no two triangles share a vertex;
            // otherwise the later one would overwrite the earlier one's layout.
            at(0) = {bottom, 0};
            at(1) = {top, 1};
            if (tri % 2 == 0) {
                // The strip is 1 high, so a base of twice the weight gives a triangle whose area
                // is the weight.
                top += 2 * wt;
                at(2) = {top, 1};
            } else {
                bottom += 2 * wt;
                at(2) = {bottom, 0};
            }
        }
    }
    auto out = MakeRef<Mesh>();
    out->name(mesh->name() + " sme");
    // Has to come before the vertices are moved away, which would lose the count, and before the
    // triangles are set, whose indices may exceed 16 bits.
    if (nv.size() > 65000) out->indexFormat(IndexFormat::UInt32);
    out->vertices(std::move(nv));
    out->subMeshCount(static_cast<int>(subs.size()));
    for (std::size_t s = 0; s < subs.size(); ++s) out->SetTriangles(subs[s], static_cast<int>(s));
    out->uv(std::move(nuv));
    out->uv2(std::move(uv2));
    out->normals(std::move(nn));
    out->tangents(std::move(nt));
    // The weights were copied per corner with their bone numbers unchanged, so the source's bind
    // poses still match and are passed on as they are.
    out->boneWeights(std::move(nw));
    out->bindposes(mesh->bindposes());
    return out;
}

} // namespace Engine
