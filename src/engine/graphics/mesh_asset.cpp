// A packed mesh asset: the bytes that the packer writes and bundles decode.
//
//   "KMESH\0\0\1"   magic and format version
//   u32 name length, name bytes
//   u32 vertex count, u32 channel bits (normals 1, tangents 2, colours 4, uv 8, uv2 16, uv3 32, uv4 64)
//   u32 index format (0: 16-bit, 1: 32-bit)
//   positions (3 floats each), then each channel present, in bit order
//   with bit 128: bone weights (4 floats, then 4 u32 bone indices, each vertex)
//   with bit 256: u32 bind pose count, 16 floats each (column by column)
//   with bit 512: u32 blend shape count; for each: u32 name length, name, u32 1 when it moves
//                 normals, the position deltas (3 floats a vertex), then the normal deltas
//   6 floats: the bounds' centre and extents
//   u32 submesh count; for each: u32 topology, u32 index count, the indices (u32 each)
//
// Numbers are little-endian.
#include "engine/base/error.h"
#include "engine/graphics/mesh.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Engine {

namespace {

// The last byte is the format version, and Decode compares all eight bytes at once, so data of
// another version is refused just like data that is no mesh at all.
constexpr char kMagic[8] = {'K', 'M', 'E', 'S', 'H', 0, 0, 1};

// Appends values exactly as they lie in memory, so the little-endian layout relies on a
// little-endian host.
class Writer {
public:
    void U32(std::uint32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void Raw(const void* p, std::size_t n) {
        if (n != 0) out.append(static_cast<const char*>(p), n);
    }
    template <class T>
    void Floats(const std::vector<T>& v) {
        // Whole elements are copied, so T must be made of tightly packed floats: two Vector3
        // values give 24 bytes. An empty vector adds nothing.
        Raw(v.data(), v.size() * sizeof(T));
    }
    std::string out;
};

// A cursor over bytes it doesn't own; both views must outlive it. at_ never passes the end,
// because Raw checks before it moves, so the subtraction bytes_.size() - at_ can't wrap.
class Reader {
public:
    Reader(std::string_view bytes, std::string_view source)
        : bytes_(bytes)
        , source_(source) {}
    [[noreturn]] void Fail(const std::string& why) const {
        throw FormatError(fmt::format("{}: not a usable mesh asset: {}", source_, why));
    }
    void Raw(void* p, std::size_t n) {
        // Compares with what is left instead of adding n to at_, a sum that could overflow.
        if (n > bytes_.size() - at_) Fail("it ends early");
        if (n == 0) return;
        std::memcpy(p, bytes_.data() + at_, n);
        at_ += n;
    }
    std::uint32_t U32() {
        std::uint32_t v;
        Raw(&v, 4);
        return v;
    }
    /// Room for count items of size bytes, checked before anything is made.
    void Need(std::uint64_t count, std::uint64_t size) const {
        // Dividing avoids a product that might overflow. With 100 bytes left and items of 12, a
        // count of 8 passes and 9 fails. size must not be zero.
        if (count > (bytes_.size() - at_) / size) Fail("a count is larger than the asset");
    }
    template <class T>
    std::vector<T> Floats(std::uint32_t count) {
        // Must come before the vector is made, or a damaged count could ask for gigabytes from a
        // tiny asset.
        Need(count, sizeof(T));
        std::vector<T> v(count);
        Raw(v.data(), count * sizeof(T));
        for (const T& x : v) {
            // Views each element as plain floats, one for float and four for Vector4, so that one
            // loop can reject NaN and infinity in every type read this way.
            float f[sizeof(T) / 4];
            std::memcpy(f, &x, sizeof(T));
            for (float c : f)
                if (!std::isfinite(c)) Fail("a value is not a finite number");
        }
        return v;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::string_view source_;
    std::size_t at_ = 0;
};

} // namespace

// A channel's bit is set when its vector is not empty, and no channel length is written. Decode
// reads vertex count elements for each one, so a channel present must be as long as vertices_. The
// order of writes here must match the order of reads there.
std::string Mesh::Encode() const {
    RequireReadable("Encode");
    Writer w;
    w.Raw(kMagic, sizeof kMagic);
    w.U32(static_cast<std::uint32_t>(name_.size()));
    w.Raw(name_.data(), name_.size());
    w.U32(static_cast<std::uint32_t>(vertices_.size()));
    std::uint32_t bits = 0;
    if (!normals_.empty()) bits |= 1;
    if (!tangents_.empty()) bits |= 2;
    if (!colors_.empty()) bits |= 4;
    if (!uv_.empty()) bits |= 8;
    if (!uv2_.empty()) bits |= 16;
    if (!uv3_.empty()) bits |= 32;
    if (!uv4_.empty()) bits |= 64;
    if (!boneWeights_.empty()) bits |= 128;
    if (!bindposes_.empty()) bits |= 256;
    if (!blendShapes_.empty()) bits |= 512;
    w.U32(bits);
    w.U32(indexFormat_ == IndexFormat::UInt32 ? 1 : 0);
    w.Floats(vertices_);
    if (bits & 1) w.Floats(normals_);
    if (bits & 2) w.Floats(tangents_);
    if (bits & 4) w.Floats(colors_);
    if (bits & 8) w.Floats(uv_);
    if (bits & 16) w.Floats(uv2_);
    if (bits & 32) w.Floats(uv3_);
    if (bits & 64) w.Floats(uv4_);
    // Needs no test of bit 128, since an empty vector writes nothing. Each vertex takes 32 bytes.
    for (const BoneWeight& b : boneWeights_) {
        for (float f : {b.weight0, b.weight1, b.weight2, b.weight3}) w.F32(f);
        for (int i : {b.boneIndex0, b.boneIndex1, b.boneIndex2, b.boneIndex3})
            w.U32(static_cast<std::uint32_t>(i));
    }
    if (bits & 256) {
        w.U32(static_cast<std::uint32_t>(bindposes_.size()));
        for (const Matrix4x4& m : bindposes_) w.Raw(m.m, sizeof m.m);
    }
    if (bits & 512) {
        w.U32(static_cast<std::uint32_t>(blendShapes_.size()));
        for (const BlendShape& b : blendShapes_) {
            w.U32(static_cast<std::uint32_t>(b.name.size()));
            w.Raw(b.name.data(), b.name.size());
            // Tells Decode whether normal deltas follow; when there are none, the second Floats
            // call below writes nothing.
            w.U32(b.deltaNormals.empty() ? 0 : 1);
            w.Floats(b.deltaVertices);
            w.Floats(b.deltaNormals);
        }
    }
    const Vector3 c = bounds_.center, e = bounds_.extents;
    for (float f : {c.x, c.y, c.z, e.x, e.y, e.z}) w.F32(f);
    w.U32(static_cast<std::uint32_t>(submeshes_.size()));
    for (const SubMesh& s : submeshes_) {
        w.U32(static_cast<std::uint32_t>(s.topology));
        w.U32(static_cast<std::uint32_t>(s.indices.size()));
        w.Raw(s.indices.data(), s.indices.size() * 4);
    }
    // A member of a local is not moved implicitly on return, so without std::move the whole buffer
    // would be copied.
    return std::move(w.out);
}

// Fills a new mesh in file order. A failure throws while only the local Ref holds the mesh, so the
// caller never receives a half-filled one.
Ref<Mesh> Mesh::Decode(std::string_view bytes, std::string_view source) {
    Reader r(bytes, source);
    char magic[8];
    r.Raw(magic, 8);
    if (std::memcmp(magic, kMagic, 8) != 0) r.Fail("it does not start as one");
    auto mesh = MakeRef<Mesh>();
    const std::uint32_t nameLength = r.U32();
    r.Need(nameLength, 1);
    std::string name(nameLength, '\0');
    r.Raw(name.data(), nameLength);
    mesh->name(std::move(name));
    // Declarators are initialised from left to right, so these three reads follow the file's
    // order.
    const std::uint32_t count = r.U32(), bits = r.U32(), format = r.U32();
    // 1023 is the sum of the ten known bits, 1 to 512; any higher bit would announce data that
    // this reader can't step over.
    if (bits > 1023) r.Fail("unknown channels");
    if (format > 1) r.Fail("an unknown index format");
    if (format == 1) mesh->indexFormat(IndexFormat::UInt32);
    mesh->vertices(r.Floats<Vector3>(count));
    if (bits & 1) mesh->normals(r.Floats<Vector3>(count));
    if (bits & 2) mesh->tangents(r.Floats<Vector4>(count));
    if (bits & 4) mesh->colors(r.Floats<Color>(count));
    if (bits & 8) mesh->uv(r.Floats<Vector2>(count));
    if (bits & 16) mesh->uv2(r.Floats<Vector2>(count));
    if (bits & 32) mesh->uv3(r.Floats<Vector2>(count));
    if (bits & 64) mesh->uv4(r.Floats<Vector2>(count));
    std::vector<BoneWeight> weights;
    if (bits & 128) {
        // 32 is four floats and four indices of 4 bytes each, checked before the resize allocates.
        r.Need(count, 32);
        weights.resize(count);
        for (BoneWeight& b : weights) {
            std::vector<float> f = r.Floats<float>(4);
            std::uint32_t i[4];
            r.Raw(i, sizeof i);
            b = {f[0],
                 f[1],
                 f[2],
                 f[3],
                 static_cast<int>(i[0]),
                 static_cast<int>(i[1]),
                 static_cast<int>(i[2]),
                 static_cast<int>(i[3])};
        }
    }
    if (bits & 256) {
        const std::uint32_t poses = r.U32();
        r.Need(poses, 64);
        std::vector<Matrix4x4> m(poses);
        for (Matrix4x4& p : m) {
            std::vector<float> f = r.Floats<float>(16);
            std::memcpy(p.m, f.data(), sizeof p.m);
        }
        mesh->bindposes(std::move(m));
    }
    // Every index must name a bind pose (one a bone of the skeleton).
    const std::size_t bones = mesh->bindposes().size();
    // This waits until the bind poses are read, which is why the weights stay in a local vector
    // until now. With 3 poses, indices 0 to 2 pass; with none, only 0 does. A stored index of 2^31
    // or more turns negative in the cast and is caught by i < 0.
    for (const BoneWeight& b : weights)
        for (int i : {b.boneIndex0, b.boneIndex1, b.boneIndex2, b.boneIndex3})
            if (i < 0 || static_cast<std::size_t>(i) >= std::max<std::size_t>(bones, 1))
                r.Fail(fmt::format("bone index {} past the {} bind poses", i, bones));
    if (!weights.empty()) mesh->boneWeights(std::move(weights));
    if (bits & 512) {
        const std::uint32_t shapes = r.U32();
        // 8 bytes is the least a shape can take: its name length and its normal flag, with an
        // empty name and no vertices.
        r.Need(shapes, 8);
        for (std::uint32_t k = 0; k < shapes; ++k) {
            const std::uint32_t length = r.U32();
            r.Need(length, 1);
            std::string shape(length, '\0');
            r.Raw(shape.data(), length);
            const std::uint32_t normals = r.U32();
            if (normals > 1) r.Fail("a blend shape's normal flag is neither 0 nor 1");
            std::vector<Vector3> dv = r.Floats<Vector3>(count);
            std::vector<Vector3> dn = normals ? r.Floats<Vector3>(count) : std::vector<Vector3>();
            // Errors from the mesh's own checks are turned into a FormatError that names the
            // source.
            try {
                mesh->AddBlendShape(shape, std::move(dv), std::move(dn));
            } catch (const Error& e) {
                r.Fail(e.Message());
            }
        }
    }
    std::vector<float> box = r.Floats<float>(6);
    const std::uint32_t submeshes = r.U32();
    r.Need(submeshes, 8);
    // SetIndices below addresses submeshes by number, so the count is set first. Need has already
    // limited it by the bytes left, at 8 for each submesh's topology and index count.
    mesh->subMeshCount(static_cast<int>(submeshes));
    for (std::uint32_t i = 0; i < submeshes; ++i) {
        const std::uint32_t topology = r.U32(), n = r.U32();
        // Accepts every value from 0 to Points, so the cast below relies on the enumerators'
        // order.
        if (topology > static_cast<std::uint32_t>(MeshTopology::Points)) r.Fail("an unknown topology");
        r.Need(n, 4);
        std::vector<std::uint32_t> raw(n);
        r.Raw(raw.data(), std::size_t{n} * 4);
        std::vector<int> indices(n);
        for (std::uint32_t k = 0; k < n; ++k) {
            // Compared while still unsigned, so a huge value can't slip through as a negative int.
            // With 4 vertices, index 3 passes and 4 fails.
            if (raw[k] >= count)
                r.Fail(fmt::format("submesh {}: index {} past the {} vertices", i, raw[k], count));
            indices[k] = static_cast<int>(raw[k]);
        }
        try {
            mesh->SetIndices(indices, static_cast<MeshTopology>(topology), static_cast<int>(i), false);
        } catch (const Error& e) {
            r.Fail(fmt::format("submesh {}: {}", i, e.Message()));
        }
    }
    // The asset must be used up exactly; leftover bytes mean that its counts and its contents
    // disagree.
    if (!r.AtEnd()) r.Fail("bytes follow its end");
    // The file stores extents, which are half sizes, so they are doubled here: 0.5 becomes 1.
    // Setting the bounds last makes the stored ones stay.
    mesh->bounds(Bounds({box[0], box[1], box[2]}, {box[3] * 2, box[4] * 2, box[5] * 2}));
    return mesh;
}

} // namespace Engine
