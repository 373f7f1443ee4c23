// VertexHelper: the mesh builder that a graphic fills in its mesh step and that mesh effects
// rewrite. One vertex carries a position, normal, tangent, 8-bit colour and four texture
// channels; triangles index into the vertices.
//
//     void OnPopulateMesh(VertexHelper& vh) override {
//         vh.Clear();
//         vh.AddVert({r.x, r.y, 0}, color32(), {0, 0});   // ... four corners
//         vh.AddTriangle(0, 1, 2);
//         vh.AddTriangle(2, 3, 0);
//     }
//
// Effects that work on triangles read GetUIVertexStream (three vertices per triangle, six per
// quad), change them and put them back with AddUIVertexTriangleStream after Clear; a
// VertexStream lends them a list whose room is kept between rebuilds. A builder is lent to the
// mesh step for the length of the call only.
#pragma once
#include "engine/math/color.h"
#include "engine/reflect/annotations.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

struct SCRIPT() UIVertex {
    Vector3 position;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};
    Color32 color{255, 255, 255, 255};
    Vector2 uv0, uv1, uv2, uv3;
    bool operator==(const UIVertex&) const = default;
    PROPERTY static UIVertex simpleVert() { return {}; }
};

class NOSCRIPT VertexHelper {
public:
    int currentVertCount() const noexcept { return static_cast<int>(positions.size()); }
    int currentIndexCount() const noexcept { return static_cast<int>(indices.size()); }
    void Clear();

    void AddVert(const UIVertex& v);
    void AddVert(Vector3 position, Color32 color, Vector2 uv0);
    void AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    void AddTriangle(int a, int b, int c);
    /// Four vertices and the triangles (0, 1, 2) and (2, 3, 0).
    void AddUIVertexQuad(const UIVertex quad[4]);
    void AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices);
    /// Vertices taken three by three as triangles.
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& verts);
    /// The triangles as a list of their vertices (three for each).
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;
    void PopulateUIVertex(UIVertex& v, int i) const;
    void SetUIVertex(const UIVertex& v, int i);
    /// Keeps room for this many vertices in every list and for this many indices.
    void Reserve(std::size_t vertices, std::size_t indexCount);

    /// With exactly four vertices: every uv1 becomes the quad's uv0 normalised across the quad
    /// (from vertex 0 to vertex 2), so one quad spans (0, 0) to (1, 1). Any other count: no change.
    void CaluateUV1ByUV0();
    /// Writes the grey flag into every vertex's third texture channel (uv2.x 1 or 0); the UI
    /// shaders draw flagged vertices in shades of grey.
    void CaluateUV1ByUV2(bool isGray);

    // The attribute lists, one entry a vertex.
    std::vector<Vector3> positions, normals;
    std::vector<Vector4> tangents;
    std::vector<Color32> colors;
    std::vector<Vector2> uv0, uv1, uv2, uv3;
    std::vector<int> indices;
};

/// A vertex list lent for the length of a mesh step by a pool that keeps its room: an effect
/// that rewrites the triangle stream at every rebuild allocates nothing once warm.
///
///     VertexStream stream;
///     vh.GetUIVertexStream(stream.list());
class NOSCRIPT VertexStream {
public:
    VertexStream();
    ~VertexStream();
    VertexStream(const VertexStream&) = delete;
    VertexStream& operator=(const VertexStream&) = delete;
    std::vector<UIVertex>& list() noexcept { return *list_; }

    /// Lists with more room than this are not kept.
    static constexpr std::size_t kKeptVertices = std::size_t{1} << 16;

private:
    std::unique_ptr<std::vector<UIVertex>> list_;
};

} // namespace Engine
