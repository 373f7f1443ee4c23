/*
 * Builds a mesh as parallel per-vertex lists plus an index list, reads and rewrites it as a flat
 * triangle stream, and pools the scratch lists used for that. The append methods end in the
 * single-vertex AddVert, which pushes one entry to every attribute list, so an index means the
 * same vertex in all of them. Indices are absolute; methods that append a batch note the vertex
 * count first and offset from it. An effect reads the stream, calls Clear, then appends the
 * changed stream, since appending without Clear would keep the old triangles too.
 */
#include "engine/ui/vertex_helper.h"

#include "engine/base/error.h"

#include <algorithm>

namespace Engine {

// Clearing a vector keeps its capacity, so refilling the same builder needs no new memory until it
// outgrows its earlier size.
void VertexHelper::Clear() {
    positions.clear(), normals.clear(), tangents.clear(), colors.clear();
    uv0.clear(), uv1.clear(), uv2.clear(), uv3.clear();
    indices.clear();
}

void VertexHelper::AddVert(const UIVertex& v) {
    positions.push_back(v.position);
    normals.push_back(v.normal);
    tangents.push_back(v.tangent);
    colors.push_back(v.color);
    uv0.push_back(v.uv0);
    uv1.push_back(v.uv1);
    uv2.push_back(v.uv2);
    uv3.push_back(v.uv3);
}

// Normal, tangent and the other texture channels keep the defaults of UIVertex.
void VertexHelper::AddVert(Vector3 p, Color32 c, Vector2 u) {
    UIVertex v;
    v.position = p;
    v.color = c;
    v.uv0 = u;
    AddVert(v);
}

void VertexHelper::AddVert(Vector3 p, Color32 c, Vector2 u0, Vector2 u1, Vector3 n, Vector4 t) {
    UIVertex v;
    v.position = p;
    v.color = c;
    v.uv0 = u0;
    v.uv1 = u1;
    v.normal = n;
    v.tangent = t;
    AddVert(v);
}

// The vertices must be added before the triangle that names them. A bad index throws before
// anything is pushed, so the index list stays in whole triples.
void VertexHelper::AddTriangle(int a, int b, int c) {
    int n = currentVertCount();
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n)
        throw OutOfRangeError("AddTriangle: an index lies outside the " + std::to_string(n) + " vertices");
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

void VertexHelper::AddUIVertexQuad(const UIVertex quad[4]) {
    // Taken before the four vertices go in: with 4 vertices present the triangles become (4, 5, 6)
    // and (6, 7, 4).
    int start = currentVertCount();
    for (int i = 0; i < 4; ++i) AddVert(quad[i]);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& idx) {
    int start = currentVertCount();
    for (const auto& v : verts) AddVert(v);
    for (int i : idx) {
        if (i < 0 || i >= static_cast<int>(verts.size()))
            throw OutOfRangeError("AddUIVertexStream: index out of range");
        // Incoming indices count from the start of verts: with 10 vertices already here, index 2
        // is stored as 12.
        indices.push_back(start + i);
    }
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& verts) {
    const int start = currentVertCount();
    // Room grows by doubling, so that streams appended one after another copy little.
    const std::size_t need = positions.size() + verts.size();
    if (need > positions.capacity()) {
        // With room for 100 vertices, 90 used and 30 arriving, need is 120 and room becomes 200.
        // Reserving only 120 could force another copy at the next append.
        const std::size_t room = std::max(need, 2 * positions.capacity());
        Reserve(room, std::max(indices.size() + verts.size(), room));
    }
    for (const auto& v : verts) AddVert(v);
    // One or two vertices left over are stored but get no indices: 7 vertices give 6 indices.
    std::size_t whole = verts.size() - verts.size() % 3;
    for (std::size_t i = 0; i < whole; ++i) indices.push_back(start + static_cast<int>(i));
}

void VertexHelper::Reserve(std::size_t vertices, std::size_t indexCount) {
    positions.reserve(vertices), normals.reserve(vertices), tangents.reserve(vertices);
    colors.reserve(vertices);
    uv0.reserve(vertices), uv1.reserve(vertices), uv2.reserve(vertices), uv3.reserve(vertices);
    indices.reserve(indexCount);
}

namespace {
// The lists not lent at the moment. The UI builds its meshes on the main thread; each thread
// keeps its own pool all the same.
std::vector<std::unique_ptr<std::vector<UIVertex>>>& FreeStreams() {
    thread_local std::vector<std::unique_ptr<std::vector<UIVertex>>> free;
    return free;
}
} // namespace

VertexStream::VertexStream() {
    auto& free = FreeStreams();
    if (free.empty()) {
        list_ = std::make_unique<std::vector<UIVertex>>();
    } else {
        list_ = std::move(free.back());
        free.pop_back();
    }
    // A pooled list still holds its last user's vertices; this drops them and keeps the room.
    // Streams alive together hold different lists, because a lent one has left the pool.
    list_->clear();
}

VertexStream::~VertexStream() {
    // A list grown past a very large text gives its room back instead of holding it.
    if (list_->capacity() > kKeptVertices) return;
    FreeStreams().push_back(std::move(list_));
}

void VertexHelper::PopulateUIVertex(UIVertex& v, int i) const {
    if (i < 0 || i >= currentVertCount())
        throw OutOfRangeError("PopulateUIVertex: no vertex " + std::to_string(i));
    auto k = static_cast<std::size_t>(i);
    v.position = positions[k];
    v.normal = normals[k];
    v.tangent = tangents[k];
    v.color = colors[k];
    v.uv0 = uv0[k];
    v.uv1 = uv1[k];
    v.uv2 = uv2[k];
    v.uv3 = uv3[k];
}

void VertexHelper::SetUIVertex(const UIVertex& v, int i) {
    if (i < 0 || i >= currentVertCount())
        throw OutOfRangeError("SetUIVertex: no vertex " + std::to_string(i));
    auto k = static_cast<std::size_t>(i);
    positions[k] = v.position;
    normals[k] = v.normal;
    tangents[k] = v.tangent;
    colors[k] = v.color;
    uv0[k] = v.uv0;
    uv1[k] = v.uv1;
    uv2[k] = v.uv2;
    uv3[k] = v.uv3;
}

// Shared vertices are written out once per use, so a quad of 4 vertices and 6 indices yields 6
// entries. Putting them back gives 6 separate vertices.
void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(indices.size());
    UIVertex v;
    for (int i : indices) {
        PopulateUIVertex(v, i);
        stream.push_back(v);
    }
}

void VertexHelper::CaluateUV1ByUV0() {
    if (currentVertCount() != 4) return;
    Vector2 a = uv0[0], b = uv0[2];
    // A quad with no extent on an axis gets 0 there instead of a division by zero. With corners
    // 0.2 and 0.6, a uv0.x of 0.4 becomes 0.5.
    auto div = [](float n, float d) { return d == 0 ? 0.0f : n / d; };
    for (std::size_t i = 0; i < 4; ++i)
        uv1[i] = {div(uv0[i].x - a.x, b.x - a.x), div(uv0[i].y - a.y, b.y - a.y)};
}

// Only uv2.x is overwritten; uv2.y and uv1 keep their values.
void VertexHelper::CaluateUV1ByUV2(bool isGray) {
    float f = isGray ? 1.0f : 0.0f;
    for (auto& u : uv2) u.x = f;
}

} // namespace Engine
