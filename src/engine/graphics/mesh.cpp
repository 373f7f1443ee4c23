/*
 * Keeps a mesh's arrays on the CPU and mirrors them into one vertex array object with a vertex
 * buffer and an index buffer. Setters check their input, replace an array and mark the mesh dirty;
 * nothing reaches the device until Bind or UploadMeshData sees the flag and calls Upload, which
 * rewrites both buffers whole. Positions set the vertex count that the other channels, blend
 * shapes and indices must agree with, so they are set first. A draw calls Bind, then DrawSubmesh,
 * which relies on the offsets and counts recorded by the last upload. Bind poses and blend shapes
 * never enter these buffers, so changing them alone raises only the version.
 */
#include "engine/graphics/mesh.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/device_internal.h"
#include "engine/graphics/graphics_device.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace Engine {

Mesh::Mesh() = default;

Mesh::~Mesh() {
    ReleaseGpu();
}

// Guards the methods that read or change the arrays. Once UploadMeshData(true) or Destroy has
// emptied them, going on would work on empty data as if it were the mesh. The text in what names
// the caller in the message.
void Mesh::RequireReadable(const char* what) const {
    if (!readable_) throw StateError(fmt::format("{}: the mesh '{}' is not readable", what, name_));
}

// Takes over the caller's storage, where CopyChannel keeps the mesh's own. An empty vector is
// accepted and removes the channel; otherwise the size must equal the vertex count. The check
// comes before the move, so a refused call leaves the old channel in place.
template <class T>
void Mesh::SetChannel(std::vector<T>& dst, std::vector<T> v, const char* what) {
    RequireReadable(what);
    if (!v.empty() && v.size() != vertices_.size())
        throw ArgumentError(
            fmt::format("mesh '{}': {} {} given for {} vertices", name_, v.size(), what, vertices_.size()));
    dst = std::move(v);
    dirty_ = true;
}

namespace {
/// Copies into dst's storage, growing it by at least half so that a count that climbs frame by
/// frame reallocates seldom.
template <class T, class U>
void CopyInto(std::vector<T>& dst, std::span<const U> v) {
    // With a capacity of 100, a request for 101 reserves max(101, 150) = 150, so the next 49
    // single steps fit without another allocation.
    if (v.size() > dst.capacity()) dst.reserve(std::max(v.size(), dst.capacity() + dst.capacity() / 2));
    dst.assign(v.begin(), v.end());
}
} // namespace

template <class T>
void Mesh::CopyChannel(std::vector<T>& dst, std::span<const T> v, const char* what) {
    RequireReadable(what);
    if (!v.empty() && v.size() != vertices_.size())
        throw ArgumentError(
            fmt::format("mesh '{}': {} {} given for {} vertices", name_, v.size(), what, vertices_.size()));
    CopyInto(dst, v);
    dirty_ = true;
}

void Mesh::vertices(std::vector<Vector3> v) {
    RequireReadable("vertices");
    // Must be taken before the move, since vertices_ has the new size afterwards.
    const bool sizeChanged = v.size() != vertices_.size();
    vertices_ = std::move(v);
    VerticesReplaced(sizeChanged);
}

void Mesh::SetVertices(std::span<const Vector3> v) {
    RequireReadable("vertices");
    const bool sizeChanged = v.size() != vertices_.size();
    CopyInto(vertices_, v);
    VerticesReplaced(sizeChanged);
}

// All four cases go through CopyChannel, so an empty span removes that UV set and a wrong count
// throws.
void Mesh::SetUVs(int channel, std::span<const Vector2> v) {
    switch (channel) {
    case 0:
        return CopyChannel(uv_, v, "uv");
    case 1:
        return CopyChannel(uv2_, v, "uv2");
    case 2:
        return CopyChannel(uv3_, v, "uv3");
    case 3:
        return CopyChannel(uv4_, v, "uv4");
    default:
        throw OutOfRangeError(fmt::format("mesh '{}': no UV channel {} (0 to 3)", name_, channel));
    }
}

void Mesh::Reserve(std::size_t vertexCount, std::size_t indexCount) {
    vertices_.reserve(vertexCount);
    // A channel that the mesh lacks is skipped, so it takes no memory. Reserving changes no size
    // and no content, hence no dirty flag.
    auto room = [&](auto& c) {
        if (!c.empty()) c.reserve(vertexCount);
    };
    room(normals_), room(tangents_), room(colors_), room(uv_), room(uv2_), room(uv3_), room(uv4_),
        room(boneWeights_);
    for (auto& s : submeshes_) s.indices.reserve(indexCount);
}

// Restores the agreement between positions and everything that depends on them. With an unchanged
// count the channels still match and the indices are still in range, so only the bounds and the
// dirty flag need work.
void Mesh::VerticesReplaced(bool sizeChanged) {
    if (sizeChanged) {
        // The other channels no longer match the vertices; keep them only when they still do.
        auto fit = [&](auto& c) {
            if (!c.empty() && c.size() != vertices_.size()) c.clear();
        };
        fit(normals_), fit(tangents_), fit(colors_), fit(uv_), fit(uv2_), fit(uv3_), fit(uv4_),
            fit(boneWeights_);
        // Each shape holds one delta a vertex, so none of them fits the new count.
        blendShapes_.clear();
        for (auto& s : submeshes_) {
            // A submesh is kept whole or emptied whole. Going from 4 to 3 vertices with indices
            // {0, 2, 1, 1, 2, 3}, the 3 is out of range and all six go; a submesh using only 0 to
            // 2 stays. The emptied submesh keeps its slot, so later submeshes keep their numbers.
            bool bad = false;
            for (auto i : s.indices)
                if (i >= vertices_.size()) bad = true;
            if (bad) s.indices.clear();
        }
    }
    dirty_ = true;
    RecalculateBounds();
}

void Mesh::boneWeights(std::vector<BoneWeight> v) {
    RequireReadable("boneWeights");
    if (!v.empty() && v.size() != vertices_.size())
        throw ArgumentError(fmt::format("mesh '{}': {} bone weights given for {} vertices", name_, v.size(),
                                        vertices_.size()));
    // Every entry is checked before the move, so a throw leaves the old skin. The upper limit
    // isn't checked here, because the bind poses may be set after the weights.
    for (const BoneWeight& w : v)
        if (w.boneIndex0 < 0 || w.boneIndex1 < 0 || w.boneIndex2 < 0 || w.boneIndex3 < 0)
            throw ArgumentError(fmt::format("mesh '{}': a negative bone index", name_));
    boneWeights_ = std::move(v);
    dirty_ = true;
}

void Mesh::bindposes(std::vector<Matrix4x4> v) {
    RequireReadable("bindposes");
    bindposes_ = std::move(v);
    // Bind poses aren't part of the vertex buffer, so the version is raised directly instead of
    // marking the mesh dirty for an upload.
    ++version_;
}

// Position deltas are required for each vertex; normal deltas may be empty. All checks, including
// the one for a name already in use, run before the shape is added, so a throw changes nothing.
void Mesh::AddBlendShape(const std::string& name, std::vector<Vector3> deltaVertices,
                         std::vector<Vector3> deltaNormals) {
    RequireReadable("AddBlendShape");
    if (deltaVertices.size() != vertices_.size() ||
        (!deltaNormals.empty() && deltaNormals.size() != vertices_.size()))
        throw ArgumentError(fmt::format("mesh '{}': blend shape '{}' needs one delta a vertex ({})", name_,
                                        name, vertices_.size()));
    if (GetBlendShapeIndex(name) >= 0)
        throw ArgumentError(fmt::format("mesh '{}' already has a blend shape '{}'", name_, name));
    blendShapes_.push_back({name, std::move(deltaVertices), std::move(deltaNormals)});
    ++version_;
}

const std::string& Mesh::GetBlendShapeName(int index) const {
    if (index < 0 || index >= blendShapeCount())
        throw OutOfRangeError(fmt::format("mesh '{}' has no blend shape {}", name_, index));
    // The reference points into the shape list, so adding or clearing shapes can invalidate it.
    return blendShapes_[static_cast<std::size_t>(index)].name;
}

int Mesh::GetBlendShapeIndex(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < blendShapes_.size(); ++i)
        if (blendShapes_[i].name == name) return static_cast<int>(i);
    return -1;
}

void Mesh::ClearBlendShapes() {
    RequireReadable("ClearBlendShapes");
    blendShapes_.clear();
    ++version_;
}

void Mesh::subMeshCount(int n) {
    RequireReadable("subMeshCount");
    // Checked before the cast below, which would turn -1 into a huge size.
    if (n < 0) throw OutOfRangeError("a mesh cannot have fewer than 0 submeshes");
    // Submeshes added here are empty triangle lists with a device count of 0, so DrawSubmesh skips
    // them until an upload gives them indices.
    submeshes_.resize(static_cast<std::size_t>(n));
    dirty_ = true;
}

// Joins the triangle submeshes in order and leaves out lines and points. The submesh borders are
// lost in the result.
std::vector<int> Mesh::triangles() const {
    RequireReadable("triangles");
    std::vector<int> out;
    for (auto& s : submeshes_)
        if (s.topology == MeshTopology::Triangles)
            for (auto i : s.indices) out.push_back(static_cast<int>(i));
    return out;
}

void Mesh::triangles(const std::vector<int>& indices) {
    subMeshCount(1);
    SetIndices(indices, MeshTopology::Triangles, 0);
}

std::vector<int> Mesh::GetTriangles(int submesh) const {
    // GetTopology also checks the submesh number, so a bad one throws while a submesh of another
    // topology gives an empty list.
    if (GetTopology(submesh) != MeshTopology::Triangles) return {};
    return GetIndices(submesh);
}

void Mesh::SetIndices(const std::vector<int>& indices, MeshTopology topology, int submesh,
                      bool calculateBounds) {
    SetIndices(std::span<const int>(indices), topology, submesh, calculateBounds);
}

void Mesh::SetIndices(std::span<const int> indices, MeshTopology topology, int submesh,
                      bool calculateBounds) {
    RequireReadable("SetIndices");
    if (submesh < 0 || submesh >= subMeshCount())
        throw OutOfRangeError(fmt::format("mesh '{}' has no submesh {}", name_, submesh));
    // Zero indices pass both this test and the next, which is how a submesh is emptied.
    if (topology == MeshTopology::Triangles && indices.size() % 3)
        throw ArgumentError(
            fmt::format("a triangle list needs a multiple of 3 indices, not {}", indices.size()));
    if (topology == MeshTopology::Lines && indices.size() % 2)
        throw ArgumentError(fmt::format("a line list needs a multiple of 2 indices, not {}", indices.size()));
    // Every index is checked before the submesh changes.
    for (int i : indices) {
        // Refusing negatives here also makes the later conversion to unsigned indices exact. The
        // range check is what lets the normal and tangent code index the vertices without testing
        // again.
        if (i < 0 || i >= vertexCount())
            throw ArgumentError(
                fmt::format("mesh '{}': index {} lies outside the {} vertices", name_, i, vertexCount()));
        if (indexFormat_ == IndexFormat::UInt16 && i > 65535)
            throw ArgumentError(fmt::format("mesh '{}': index {} needs the 32-bit index format", name_, i));
    }
    CopyInto(submeshes_[static_cast<std::size_t>(submesh)].indices, indices);
    submeshes_[static_cast<std::size_t>(submesh)].topology = topology;
    dirty_ = true;
    // The bounds cover all vertices, not just those this submesh uses. Passing false keeps bounds
    // that were set by hand.
    if (calculateBounds) RecalculateBounds();
}

std::vector<int> Mesh::GetIndices(int submesh) const {
    RequireReadable("GetIndices");
    if (submesh < 0 || submesh >= subMeshCount())
        throw OutOfRangeError(fmt::format("mesh '{}' has no submesh {}", name_, submesh));
    const auto& s = submeshes_[static_cast<std::size_t>(submesh)].indices;
    return std::vector<int>(s.begin(), s.end());
}

// Needs no readable arrays, because the topology stays after UploadMeshData(true) drops the
// indices.
MeshTopology Mesh::GetTopology(int submesh) const {
    if (submesh < 0 || submesh >= subMeshCount())
        throw OutOfRangeError(fmt::format("mesh '{}' has no submesh {}", name_, submesh));
    return submeshes_[static_cast<std::size_t>(submesh)].topology;
}

void Mesh::indexFormat(IndexFormat f) {
    // Only narrowing can fail, and it is checked in full before the format changes. UploadIndices
    // relies on this when it casts each index to 16 bits.
    if (f == IndexFormat::UInt16)
        for (auto& s : submeshes_)
            for (auto i : s.indices)
                if (i > 65535)
                    throw ArgumentError("the 16-bit index format cannot hold index " + std::to_string(i));
    indexFormat_ = f;
    // The index buffer has to be rewritten in the new width, since DrawSubmesh picks the index
    // type from indexFormat_.
    dirty_ = true;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Starting from the first vertex rather than from zero keeps the origin out of the box when
    // the mesh lies away from it.
    Vector3 lo = vertices_[0], hi = vertices_[0];
    for (const auto& v : vertices_) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    RequireReadable("RecalculateNormals");
    std::vector<Vector3> n(vertices_.size());
    for (auto& s : submeshes_) {
        if (s.topology != MeshTopology::Triangles) continue;
        for (std::size_t k = 0; k + 2 < s.indices.size(); k += 3) {
            auto a = s.indices[k], b = s.indices[k + 1], c = s.indices[k + 2];
            // Clockwise triangles face their viewer in a left-handed space.
            Vector3 f = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            // The cross product's length is twice the triangle's area, so adding it unnormalized
            // weights large triangles more. For (0,0,0), (0,1,0), (1,0,0) it is (0,0,-1), facing
            // -z. Only triangles that share an index are smoothed together; vertices duplicated at
            // one position keep separate normals.
            n[a] += f, n[b] += f, n[c] += f;
        }
    }
    for (auto& v : n) v = v.normalized();
    normals_ = std::move(n);
    dirty_ = true;
}

void Mesh::RecalculateTangents() {
    RequireReadable("RecalculateTangents");
    // Returns quietly and leaves the tangents as they were when UVs or normals are missing. Call
    // RecalculateNormals first if the mesh has none.
    if (uv_.size() != vertices_.size() || normals_.size() != vertices_.size()) return;
    std::vector<Vector3> t(vertices_.size()), b(vertices_.size());
    for (auto& s : submeshes_) {
        if (s.topology != MeshTopology::Triangles) continue;
        for (std::size_t k = 0; k + 2 < s.indices.size(); k += 3) {
            auto i0 = s.indices[k], i1 = s.indices[k + 1], i2 = s.indices[k + 2];
            Vector3 e1 = vertices_[i1] - vertices_[i0], e2 = vertices_[i2] - vertices_[i0];
            Vector2 d1 = uv_[i1] - uv_[i0], d2 = uv_[i2] - uv_[i0];
            // The determinant of the two UV edges. Near zero, the triangle has no area in UV space
            // and no direction can be solved from it, so it is skipped before the division.
            float r = d1.x * d2.y - d2.x * d1.y;
            if (std::fabs(r) < 1e-12f) continue;
            r = 1.0f / r;
            // Solves e1 = d1.x * sd + d1.y * td, and the same for e2, giving the directions in
            // which u and v grow. With e1 = (0,1,0), e2 = (1,0,0), d1 = (0,1), d2 = (1,0): r is
            // -1, sd is (1,0,0) and td is (0,1,0).
            Vector3 sd = (e1 * d2.y - e2 * d1.y) * r, td = (e2 * d1.x - e1 * d2.x) * r;
            for (auto i : {i0, i1, i2}) t[i] += sd, b[i] += td;
        }
    }
    tangents_.resize(vertices_.size());
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        Vector3 n = normals_[i];
        // Removes the part along the normal, so the tangent stays perpendicular to it after
        // averaging over triangles.
        Vector3 tt = (t[i] - n * Vector3::Dot(n, t[i])).normalized();
        // Records which side the bitangent lies on, so it can be rebuilt from normal and tangent.
        // For normal (0,0,-1) and tangent (1,0,0) the cross product is (0,-1,0); against a v
        // direction of (0,1,0) the dot product is negative and w is -1.
        float w = Vector3::Dot(Vector3::Cross(n, tt), b[i]) < 0 ? -1.0f : 1.0f;
        tangents_[i] = {tt.x, tt.y, tt.z, w};
    }
    dirty_ = true;
}

// Empties the geometry but keeps the submesh slots with their topologies, the bind poses and the
// index format. The vectors keep their capacity for a refill.
void Mesh::Clear() {
    RequireReadable("Clear");
    vertices_.clear(), normals_.clear(), tangents_.clear(), colors_.clear(), uv_.clear(), uv2_.clear(),
        uv3_.clear(), uv4_.clear(), boneWeights_.clear();
    blendShapes_.clear();
    for (auto& s : submeshes_) s.indices.clear();
    bounds_ = Bounds();
    dirty_ = true;
}

void Mesh::UploadMeshData(bool markNoLongerReadable) {
    if (Internal::DeviceReady() && (dirty_ || !vao_)) Upload();
    // Tests vao_ so that the arrays are dropped only when device objects exist. With no device
    // ready and nothing uploaded, they stay readable and a later Bind can send them. Submesh
    // offsets and counts remain, which is all that DrawSubmesh needs.
    if (markNoLongerReadable && vao_) {
        readable_ = false;
        vertices_.clear(), normals_.clear(), tangents_.clear(), colors_.clear(), uv_.clear(), uv2_.clear(),
            uv3_.clear(), uv4_.clear();
        vertices_.shrink_to_fit();
        for (auto& s : submeshes_) {
            s.indices.clear();
            s.indices.shrink_to_fit();
        }
    }
}

void Mesh::Destroy() {
    // Makes a second call do nothing.
    if (!IsAlive()) return;
    ReleaseGpu();
    vertices_.clear(), normals_.clear(), tangents_.clear(), colors_.clear(), uv_.clear(), uv2_.clear(),
        uv3_.clear(), uv4_.clear(), boneWeights_.clear();
    blendShapes_.clear();
    submeshes_.clear();
    readable_ = false;
    MarkDestroyed();
}

void Mesh::ReleaseGpu() {
    if (vao_ && Internal::DeviceReady()) {
        GLuint vao = vao_, buffers[2] = {vbo_, ibo_};
        // Done before the delete, because GL may hand a deleted name to the next vertex array it
        // creates.
        Gl::ForgetVertexArray(vao);
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(2, buffers);
    }
    // The names are dropped even when no device is ready to delete them, since they mean nothing
    // to a later device. With dirty_ set, the next Bind makes new objects from the arrays if the
    // mesh is still readable.
    vao_ = vbo_ = ibo_ = 0;
    HoldDeviceBytes(0);
    dirty_ = true;
    hasDeviceData_ = false;
    ++version_;
}

void Mesh::Upload() {
    if (!readable_) return; // nothing left to send
    if (!vao_) {
        GLuint vao = 0, buffers[2] = {0, 0};
        glGenVertexArrays(1, &vao);
        glGenBuffers(2, buffers);
        vao_ = vao, vbo_ = buffers[0], ibo_ = buffers[1];
        // New buffers have no storage yet; zero sizes make the upload steps below allocate it.
        vboBytes_ = iboBytes_ = 0;
    }
    // Must come before both upload steps: the attribute setup and the index buffer binding are
    // stored in whichever vertex array is bound.
    Gl::BindVertexArray(vao_);
    UploadVertices();
    UploadIndices();
    HoldDeviceBytes(static_cast<std::int64_t>(vboBytes_ + iboBytes_));
    dirty_ = false;
    // A mesh without vertices still counts as uploaded, so Bind reports nothing to draw without
    // sending it again each time.
    hasDeviceData_ = !vertices_.empty();
    ++version_;
    Gl::Check("uploading a mesh");
}

void Mesh::UploadVertices() {
    const std::size_t n = vertices_.size();
    // A channel is sent only when it has one entry a vertex; with no vertices, every channel is
    // off.
    auto has = [n](const auto& c) { return n && c.size() == n; };
    const bool hasSkin = has(boneWeights_);
    // Bone indices travel as floats (exact up to 2^24, far past any skeleton), then the weights.
    static std::vector<float> skin;
    if (hasSkin) {
        // Two blocks of four floats a vertex: all indices, then all weights. For n = 4, indices
        // fill floats 0 to 15 and weights 16 to 31, matching the n * 4 offset in the table below.
        skin.resize(n * 8);
        for (std::size_t i = 0; i < n; ++i) {
            const BoneWeight& w = boneWeights_[i];
            float* in = &skin[i * 4];
            float* wt = &skin[(n + i) * 4];
            in[0] = static_cast<float>(w.boneIndex0), in[1] = static_cast<float>(w.boneIndex1);
            in[2] = static_cast<float>(w.boneIndex2), in[3] = static_cast<float>(w.boneIndex3);
            wt[0] = w.weight0, wt[1] = w.weight1, wt[2] = w.weight2, wt[3] = w.weight3;
        }
    }
    // Each channel is its own block of the vertex buffer, sent straight from the mesh's arrays.
    struct Block {
        GLuint location;
        bool on;
        int floats;
        const void* data;
    };
    // The first number is the attribute location that shaders must use for the channel. The float
    // counts assume each element type is tightly packed floats, since the arrays are sent as raw
    // bytes.
    const Block blocks[] = {
        {0, n > 0, 3, vertices_.data()},
        {1, has(normals_), 3, normals_.data()},
        {2, has(tangents_), 4, tangents_.data()},
        {3, has(colors_), 4, colors_.data()},
        {4, has(uv_), 2, uv_.data()},
        {5, has(uv2_), 2, uv2_.data()},
        {6, has(uv3_), 2, uv3_.data()},
        {7, has(uv4_), 2, uv4_.data()},
        {8, hasSkin, 4, hasSkin ? skin.data() : nullptr},
        {9, hasSkin, 4, hasSkin ? skin.data() + n * 4 : nullptr},
    };
    std::size_t bytes = 0;
    for (const Block& k : blocks)
        if (k.on) bytes += n * sizeof(float) * static_cast<std::size_t>(k.floats);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    if (bytes != vboBytes_) { // the same size keeps the device's storage
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
        vboBytes_ = bytes;
    }
    // Walks the blocks in the order used for the total. Four vertices with positions and one UV
    // set give 48 bytes at offset 0 and 32 at offset 48, 80 in all.
    std::size_t offset = 0;
    for (const Block& k : blocks) {
        if (!k.on) {
            // The vertex array remembers enabled attributes, so a channel removed since the last
            // upload must be switched off or it would still read at its old offset.
            glDisableVertexAttribArray(k.location);
            continue;
        }
        const std::size_t size = n * sizeof(float) * static_cast<std::size_t>(k.floats);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                        k.data);
        glEnableVertexAttribArray(k.location);
        // Stride 0 means that elements follow each other without gaps; the pointer argument is a
        // byte offset into the bound buffer.
        glVertexAttribPointer(k.location, k.floats, GL_FLOAT, GL_FALSE, 0,
                              reinterpret_cast<const void*>(offset));
        offset += size;
    }
    // Gives the scratch space back once it exceeds 4 MiB, which is 131072 skinned vertices at 32
    // bytes each.
    if (skin.capacity() * sizeof(float) > (4u << 20)) std::vector<float>().swap(skin);
}

void Mesh::UploadIndices() {
    std::size_t total = 0;
    for (auto& sm : submeshes_) total += sm.indices.size();
    const bool wide = indexFormat_ == IndexFormat::UInt32;
    const std::size_t indexBytes = total * (wide ? 4 : 2);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    if (indexBytes != iboBytes_) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), nullptr, GL_STATIC_DRAW);
        iboBytes_ = indexBytes;
    }
    static std::vector<std::uint16_t> narrow;
    std::size_t at = 0;
    for (auto& sm : submeshes_) {
        // Offset and count are in indices, not bytes, and are set for empty submeshes too, so no
        // count from an earlier upload survives.
        sm.offset = at;
        sm.count = sm.indices.size();
        if (sm.count == 0) continue;
        const void* data = sm.indices.data();
        if (!wide) {
            narrow.resize(sm.count);
            // The cast loses nothing, as SetIndices and indexFormat refuse indices above 65535 in
            // this format.
            for (std::size_t k = 0; k < sm.count; ++k) narrow[k] = static_cast<std::uint16_t>(sm.indices[k]);
            data = narrow.data();
        }
        const std::size_t size = sm.count * (wide ? 4 : 2);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(at * (wide ? 4 : 2)),
                        static_cast<GLsizeiptr>(size), data);
        at += sm.count;
    }
    if (narrow.capacity() * 2 > (4u << 20)) std::vector<std::uint16_t>().swap(narrow);
}

// The upload comes before the hasDeviceData_ test because it sets that flag. A mesh whose arrays
// and device objects are both gone gives false, since Upload returns at once.
bool Mesh::Bind() {
    if (!Internal::DeviceReady()) return false;
    if (dirty_ || !vao_) Upload();
    if (!hasDeviceData_) return false;
    Gl::BindVertexArray(vao_);
    return true;
}

void Mesh::DrawSubmesh(int submesh, int instances) const {
    if (submesh < 0 || submesh >= subMeshCount()) return;
    const SubMesh& s = submeshes_[static_cast<std::size_t>(submesh)];
    // Uses the count from the last upload, not the size of the index array, which may have been
    // dropped.
    if (s.count == 0) return;
    GLenum mode = GL_TRIANGLES;
    switch (s.topology) {
    case MeshTopology::Lines:
        mode = GL_LINES;
        break;
    case MeshTopology::LineStrip:
        mode = GL_LINE_STRIP;
        break;
    case MeshTopology::Points:
        mode = GL_POINTS;
        break;
    default:
        break;
    }
    const bool wide = indexFormat_ == IndexFormat::UInt32;
    // GL wants a byte offset: a submesh starting at index 6 begins at byte 12 with 16-bit indices
    // and at 24 with 32-bit ones.
    const auto* offset = reinterpret_cast<const void*>(s.offset * (wide ? 4 : 2));
    GLsizei count = static_cast<GLsizei>(s.count);
    if (instances > 1)
        glDrawElementsInstanced(mode, count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, offset, instances);
    else
        glDrawElements(mode, count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, offset);
    if (GraphicsDevice::CheckEveryDraw()) Gl::Check("drawing a mesh");
}

} // namespace Engine

namespace Engine {
// The header's inline setters call these templates from other source files, while the bodies are
// visible only here. A channel with a new element type needs its own line.
template void Mesh::SetChannel<Vector3>(std::vector<Vector3>&, std::vector<Vector3>, const char*);
template void Mesh::SetChannel<Vector4>(std::vector<Vector4>&, std::vector<Vector4>, const char*);
template void Mesh::SetChannel<Vector2>(std::vector<Vector2>&, std::vector<Vector2>, const char*);
template void Mesh::SetChannel<Color>(std::vector<Color>&, std::vector<Color>, const char*);
template void Mesh::CopyChannel<Vector3>(std::vector<Vector3>&, std::span<const Vector3>, const char*);
template void Mesh::CopyChannel<Vector4>(std::vector<Vector4>&, std::span<const Vector4>, const char*);
template void Mesh::CopyChannel<Color>(std::vector<Color>&, std::span<const Color>, const char*);
template void Mesh::CopyChannel<Vector2>(std::vector<Vector2>&, std::span<const Vector2>, const char*);
} // namespace Engine
