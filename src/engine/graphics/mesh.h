// Mesh: vertices and the index lists (submeshes) that draw them.
//
// Meshes are Objects held through Ref<Mesh>; a mesh lives while a handle exists or until
// Destroy(). Arrays set from code stay readable (and are sent again after the device closes)
// unless UploadMeshData(true) drops them. Set the vertices before the indices: an index past the
// last vertex is refused. Each submesh draws with the material of the same slot.
//
//     auto quad = MakeRef<Mesh>();
//     quad->vertices({{0,0,0}, {1,0,0}, {0,1,0}, {1,1,0}});
//     quad->uv({{0,0}, {1,0}, {0,1}, {1,1}});
//     quad->triangles({0, 2, 1, 1, 2, 3});     // clockwise seen from the front (-z)
//     quad->RecalculateNormals();
//
// A skinned mesh also has four bone weights a vertex (boneWeights), one bind pose a bone (the
// matrix from the mesh's space into that bone's space when the mesh was bound) and blend shapes
// (named offsets of positions and normals, applied by weight 0 to 100). SkinnedMeshRenderer
// draws it with the bones of a skeleton.
//
// glTF files (.gltf with its buffers, or .glb) load with LoadGltf: each glTF mesh becomes one
// Mesh whose primitives are its submeshes, turned into this engine's left-handed space.
#pragma once
#include "engine/base/object.h"
#include "engine/graphics/gpu_resource.h"
#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace Engine {

enum class SCRIPT() MeshTopology { Triangles, Lines, LineStrip, Points };
enum class SCRIPT() IndexFormat { UInt16, UInt32 };

/// Up to four bones that move a vertex, with their weights (which sum to 1; unused ones are 0).
struct SCRIPT() BoneWeight {
    float weight0 = 0, weight1 = 0, weight2 = 0, weight3 = 0;
    int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
    bool operator==(const BoneWeight&) const = default;
};

/// A named offset of every vertex, at full weight (100).
struct SCRIPT() BlendShape {
    std::string name;
    std::vector<Vector3> deltaVertices;
    std::vector<Vector3> deltaNormals; ///< empty: the normals stay
};

class SCRIPT() Mesh final : public Object, Internal::GpuResource {
public:
    Mesh();
    ~Mesh() override;

    PROPERTY const std::string& name() const noexcept { return name_; }
    PROPERTY void name(std::string n) { name_ = std::move(n); }

    PROPERTY int vertexCount() const noexcept { return static_cast<int>(vertices_.size()); }
    PROPERTY const std::vector<Vector3>& vertices() const noexcept { return vertices_; }
    /// Replaces the positions. Fewer vertices than an index needs drop every submesh
    /// (ArgumentError is not thrown: the indices are cleared, as they would read past the end).
    PROPERTY void vertices(std::vector<Vector3> v);
    PROPERTY const std::vector<Vector3>& normals() const noexcept { return normals_; }
    PROPERTY void normals(std::vector<Vector3> v) { SetChannel(normals_, std::move(v), "normals"); }
    PROPERTY const std::vector<Vector4>& tangents() const noexcept { return tangents_; }
    PROPERTY void tangents(std::vector<Vector4> v) { SetChannel(tangents_, std::move(v), "tangents"); }
    PROPERTY const std::vector<Color>& colors() const noexcept { return colors_; }
    PROPERTY void colors(std::vector<Color> v) { SetChannel(colors_, std::move(v), "colors"); }
    PROPERTY const std::vector<Vector2>& uv() const noexcept { return uv_; }
    PROPERTY void uv(std::vector<Vector2> v) { SetChannel(uv_, std::move(v), "uv"); }
    PROPERTY const std::vector<Vector2>& uv2() const noexcept { return uv2_; }
    PROPERTY void uv2(std::vector<Vector2> v) { SetChannel(uv2_, std::move(v), "uv2"); }
    /// The third and fourth UV sets (the UI's flag channels); shaders read them as in_UV2, in_UV3.
    PROPERTY const std::vector<Vector2>& uv3() const noexcept { return uv3_; }
    PROPERTY void uv3(std::vector<Vector2> v) { SetChannel(uv3_, std::move(v), "uv3"); }
    PROPERTY const std::vector<Vector2>& uv4() const noexcept { return uv4_; }
    PROPERTY void uv4(std::vector<Vector2> v) { SetChannel(uv4_, std::move(v), "uv4"); }
    /// The same as the setters above, copied into the arrays the mesh already holds: a mesh
    /// refilled every frame with as many vertices as before allocates nothing. Channel 0 to 3
    /// of SetUVs is uv to uv4.
    NOSCRIPT void SetVertices(std::span<const Vector3> v);
    NOSCRIPT void SetNormals(std::span<const Vector3> v) { CopyChannel(normals_, v, "normals"); }
    NOSCRIPT void SetTangents(std::span<const Vector4> v) { CopyChannel(tangents_, v, "tangents"); }
    NOSCRIPT void SetColors(std::span<const Color> v) { CopyChannel(colors_, v, "colors"); }
    NOSCRIPT void SetUVs(int channel, std::span<const Vector2> v);
    /// Keeps room for this many vertices in the positions and in each channel that the mesh
    /// has, and for this many indices in each submesh, so that refilling up to them allocates
    /// nothing.
    NOSCRIPT void Reserve(std::size_t vertexCount, std::size_t indexCount);

    /// One a vertex, or empty for a mesh without a skin. Every index must be below the bind
    /// poses' count when the renderer draws (ArgumentError here for a negative one).
    PROPERTY const std::vector<BoneWeight>& boneWeights() const noexcept { return boneWeights_; }
    PROPERTY void boneWeights(std::vector<BoneWeight> v);
    PROPERTY const std::vector<Matrix4x4>& bindposes() const noexcept { return bindposes_; }
    PROPERTY void bindposes(std::vector<Matrix4x4> v);
    PROPERTY int blendShapeCount() const noexcept { return static_cast<int>(blendShapes_.size()); }
    /// Adds a shape; deltas must have one entry a vertex (ArgumentError), names are unique.
    void AddBlendShape(const std::string& name, std::vector<Vector3> deltaVertices,
                       std::vector<Vector3> deltaNormals);
    const std::string& GetBlendShapeName(int index) const;
    /// -1 when absent.
    int GetBlendShapeIndex(std::string_view name) const noexcept;
    void ClearBlendShapes();
    NOSCRIPT const std::vector<BlendShape>& blendShapes() const noexcept { return blendShapes_; }

    PROPERTY int subMeshCount() const noexcept { return static_cast<int>(submeshes_.size()); }
    /// Grows with empty submeshes or drops the last ones.
    PROPERTY void subMeshCount(int n);
    /// Every triangle index of every submesh.
    PROPERTY std::vector<int> triangles() const;
    /// Makes the mesh one submesh of these triangles.
    PROPERTY void triangles(const std::vector<int>& indices);
    void SetTriangles(const std::vector<int>& indices, int submesh) {
        SetIndices(indices, MeshTopology::Triangles, submesh);
    }
    /// SetIndices from any array of indices; the submesh's indices keep their storage.
    NOSCRIPT void SetIndices(std::span<const int> indices, MeshTopology topology, int submesh,
                             bool calculateBounds = true);
    std::vector<int> GetTriangles(int submesh) const;
    /// Indices must lie below vertexCount (ArgumentError), a triangle list needs a multiple of
    /// 3 and a line list a multiple of 2; submesh must exist (OutOfRangeError).
    void SetIndices(const std::vector<int>& indices, MeshTopology topology, int submesh,
                    bool calculateBounds = true);
    std::vector<int> GetIndices(int submesh) const;
    MeshTopology GetTopology(int submesh) const;
    PROPERTY IndexFormat indexFormat() const noexcept { return indexFormat_; }
    /// UInt16 is refused (ArgumentError) while an index is above 65535.
    PROPERTY void indexFormat(IndexFormat f);

    PROPERTY const Bounds& bounds() const noexcept { return bounds_; }
    PROPERTY void bounds(const Bounds& b) noexcept { bounds_ = b; }
    void RecalculateBounds();
    /// Smooth normals from the triangles (area-weighted).
    void RecalculateNormals();
    /// Tangents from the triangles and the first UV set.
    void RecalculateTangents();
    void Clear();

    PROPERTY bool isReadable() const noexcept { return readable_; }
    /// Sends the arrays to the device now; with markNoLongerReadable they are then dropped.
    void UploadMeshData(bool markNoLongerReadable);
    void Destroy();

    /// Reads a glTF file. A damaged or unsupported file throws FormatError naming the file;
    /// buffers may only come from the file itself, data URIs, or files beside it.
    NOSCRIPT static std::vector<Ref<Mesh>> LoadGltf(const std::filesystem::path& path);
    /// The same from bytes (.glb, or .gltf text whose buffers are embedded); source names it.
    static std::vector<Ref<Mesh>> LoadGltf(std::string_view bytes, std::string_view source);

    /// The mesh as a packed mesh asset stores it (its name, arrays, submeshes and bounds), and
    /// back. Decoding checks every count and index: damaged bytes throw FormatError naming source.
    NOSCRIPT std::string Encode() const;
    NOSCRIPT static Ref<Mesh> Decode(std::string_view bytes, std::string_view source);

    // For the renderer.
    /// Binds the vertex arrays (sending them first when changed); false when there is nothing to
    /// draw.
    NOSCRIPT bool Bind();
    /// Draws one submesh of the bound mesh.
    NOSCRIPT void DrawSubmesh(int submesh, int instances = 1) const;
    NOSCRIPT std::uint64_t version() const noexcept { return version_; }

private:
    struct SubMesh {
        std::vector<std::uint32_t> indices;
        MeshTopology topology = MeshTopology::Triangles;
        std::size_t offset = 0; ///< first index in the device buffer
        std::size_t count = 0;  ///< indices in the device buffer
    };
    template <class T>
    void SetChannel(std::vector<T>& dst, std::vector<T> v, const char* what);
    template <class T>
    void CopyChannel(std::vector<T>& dst, std::span<const T> v, const char* what);
    void VerticesReplaced(bool sizeChanged);
    void ReleaseGpu() override;
    void Upload();
    /// Each channel as its own block of the vertex buffer (the vertex array is bound).
    void UploadVertices();
    /// Every submesh's indices, one after another, in the index buffer.
    void UploadIndices();
    void RequireReadable(const char* what) const;

    std::string name_;
    std::vector<Vector3> vertices_, normals_;
    std::vector<Vector4> tangents_;
    std::vector<Color> colors_;
    std::vector<Vector2> uv_, uv2_, uv3_, uv4_;
    std::vector<SubMesh> submeshes_;
    std::vector<BoneWeight> boneWeights_;
    std::vector<Matrix4x4> bindposes_;
    std::vector<BlendShape> blendShapes_;
    IndexFormat indexFormat_ = IndexFormat::UInt16;
    Bounds bounds_;
    bool readable_ = true;
    bool dirty_ = true;
    bool hasDeviceData_ = false;
    std::uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::size_t vboBytes_ = 0, iboBytes_ = 0; ///< the device buffers' sizes
    std::uint64_t version_ = 1;
};

} // namespace Engine
