// glTF 2.0: meshes with their skins and morph targets, materials with their base colour images,
// the node tree and its animations.
#include "engine/graphics/gltf_model.h"
#include "engine/graphics/mesh.h"

#include "engine/base/error.h"
#include "engine/base/file.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#include <tiny_gltf.h>

#include <fmt/format.h>

#include <cstring>

namespace Engine {

namespace {

// Every complaint about the file's content goes through here, so each message has the same form,
// "source: not a usable glTF file: why". Because it never returns, a caller may go on after the
// test as if the value were good, for example with topo in Build.
[[noreturn]] void Damaged(std::string_view source, const std::string& why) {
    throw FormatError(fmt::format("{}: not a usable glTF file: {}", source, why));
}

// Buffers may come only from files beside the one being read: a URI cannot climb out of its folder.
struct SafeFiles {
    // An empty folder means that no file at all may be read; models read from memory are parsed
    // with one.
    std::filesystem::path folder;
};

// The file that path names, when it lies inside the folder of the file being read.
std::optional<std::filesystem::path> Inside(const std::string& path, const SafeFiles* s) {
    namespace fs = std::filesystem;
    // Without a folder there is nothing to lie inside of, so each path is refused and a model read
    // from memory has to carry its own data.
    if (!s || s->folder.empty()) return std::nullopt;
    std::error_code ec;
    // Both paths are resolved before they are compared, links and ".." included, so
    // "models/../x.bin" is judged by where it ends up. The weak form also accepts a path whose
    // last part does not exist.
    fs::path folder = fs::weakly_canonical(s->folder, ec);
    if (ec) return std::nullopt;
    fs::path p(path);
    // A relative path is taken from the current directory, the same place a relative folder is
    // resolved from, so the two can be compared.
    fs::path full = fs::weakly_canonical(p.is_absolute() ? p : fs::current_path(ec) / p, ec);
    if (ec) return std::nullopt;
    // The comparison goes name by name, not letter by letter: folder /a/b is no prefix of
    // /a/bc/x.bin. Only when the folder's names run out first does the path lie inside. Passing
    // both ends lets the path be shorter than the folder.
    auto [a, b] = std::mismatch(folder.begin(), folder.end(), full.begin(), full.end());
    if (a != folder.end()) return std::nullopt;
    return full;
}

// Callback for tinygltf. A file outside the folder is reported as missing, and so is a directory.
bool FileExists(const std::string& path, void* user) {
    auto full = Inside(path, static_cast<SafeFiles*>(user));
    std::error_code ec;
    return full && std::filesystem::is_regular_file(*full, ec);
}

// The path is handed back as it came, so "~" and environment variables in a URI keep their literal
// meaning.
std::string ExpandPath(const std::string& path, void*) {
    return path;
}

// Callback for tinygltf, which learns of a failure from the result and err; an Engine::Error is
// therefore turned into text here. The path is tested again because this function does not rely on
// FileExists having been called first.
bool ReadWhole(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    auto full = Inside(path, static_cast<SafeFiles*>(user));
    if (!full) {
        if (err) *err = "the buffer '" + path + "' lies outside the file's folder";
        return false;
    }
    try {
        std::string bytes = ReadFile(*full);
        out->assign(bytes.begin(), bytes.end());
        return true;
    } catch (const Engine::Error& e) {
        if (err) *err = e.Message();
        return false;
    }
}

// The callback table has a place for a writer; this one refuses each call, since loading has
// nothing to write.
bool WriteWhole(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "writing is not allowed";
    return false;
}

// Returning true lets parsing go on although the picture was not taken; image->image stays empty.
// Used when only meshes are wanted.
bool NoImages(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
              void*) {
    return true; // images are not meshes; they are skipped
}

// Keeps an embedded image's bytes as they are (PNG or JPEG): the engine decodes them itself.
bool KeepImages(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                const unsigned char* bytes, int size, void*) {
    // The bytes are copied into the model, so they outlive the buffer tinygltf passes in. Whether
    // they really are PNG or JPEG is tested later, in ImageOf.
    image->image.assign(bytes, bytes + size);
    return true;
}

// Bytes in one component. The answer 0 stands for an unknown type, and ReadAccessor turns it into
// an error before it can become an element size.
int ComponentSize(int type) {
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return 4;
    default:
        return 0;
    }
}

// Numbers in one element. Types not listed give 0, which equals no count that a caller asks for,
// so ReadAccessor refuses them.
int Components(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR:
        return 1;
    case TINYGLTF_TYPE_VEC2:
        return 2;
    case TINYGLTF_TYPE_VEC3:
        return 3;
    case TINYGLTF_TYPE_VEC4:
        return 4;
    case TINYGLTF_TYPE_MAT4:
        return 16;
    default:
        return 0;
    }
}

// Reads an accessor as floats (normalised integers become 0..1), checking every bound.
std::vector<float> ReadAccessor(const tinygltf::Model& m, int index, int wantComponents,
                                std::string_view source, const char* what, bool allowIntegers) {
    // Indices come straight from the file, so each one is tested against its array before use: the
    // accessor here, then its view, then the view's buffer.
    if (index < 0 || index >= static_cast<int>(m.accessors.size()))
        Damaged(source, fmt::format("{}: no accessor {}", what, index));
    const auto& a = m.accessors[static_cast<std::size_t>(index)];
    if (a.sparse.isSparse) Damaged(source, fmt::format("{}: sparse accessors are not supported", what));
    int comps = Components(a.type), size = ComponentSize(a.componentType);
    // A vec3 also passes where four are wanted; the end of the function appends 1 to each element.
    // A COLOR_0 without alpha thus becomes opaque.
    if (comps != wantComponents && !(wantComponents == 4 && comps == 3))
        Damaged(source, fmt::format("{}: expected {} components, found {}", what, wantComponents, comps));
    if (!size) Damaged(source, fmt::format("{}: unknown component type {}", what, a.componentType));
    // Integers pass only where the caller allows them. Without the normalised flag they keep their
    // own value, which JOINTS_0 needs: joint 12 is read as 12.0.
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT && !(allowIntegers && a.normalized) &&
        !allowIntegers)
        Damaged(source, fmt::format("{}: must be floats", what));
    std::vector<float> out(a.count * static_cast<std::size_t>(comps));
    // An empty accessor needs no buffer view. Leaving here also keeps a.count - 1 below from
    // wrapping round.
    if (a.count == 0) return out;
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size()))
        Damaged(source, fmt::format("{}: no buffer view", what));
    const auto& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size()))
        Damaged(source, fmt::format("{}: no buffer", what));
    const auto& b = m.buffers[static_cast<std::size_t>(v.buffer)];
    std::size_t elem = static_cast<std::size_t>(comps * size);
    // A stride of 0 means tightly packed: three floats then follow each other every 12 bytes.
    // Interleaved data gives a larger stride. As an element has at least one byte, the stride is
    // never 0 from here on and can be divided by.
    std::size_t stride = v.byteStride ? v.byteStride : elem;
    if (stride < elem) Damaged(source, fmt::format("{}: a stride smaller than an element", what));
    // The second half of the test catches a sum that wrapped round: an offset plus a length can
    // only be less than the offset after an overflow.
    std::size_t viewEnd = v.byteOffset + v.byteLength;
    if (viewEnd > b.data.size() || viewEnd < v.byteOffset)
        Damaged(source, fmt::format("{}: the buffer view leaves its buffer", what));
    std::size_t first = v.byteOffset + a.byteOffset;
    // The last element needs only its own bytes, not a whole stride. Three elements of 12 bytes
    // with stride 16 end at 16 * 2 + 12 = 44, and a view of 44 bytes is enough.
    std::size_t last = first + stride * (a.count - 1) + elem;
    // The division tests whether stride times count would overflow, because a wrapped product
    // could make last look small enough.
    if (a.count > (SIZE_MAX - elem) / stride || last > viewEnd || first > viewEnd)
        Damaged(source, fmt::format("{}: the accessor leaves its buffer view", what));
    const unsigned char* base = b.data.data() + first;
    for (std::size_t i = 0; i < a.count; ++i)
        for (int c = 0; c < comps; ++c) {
            const unsigned char* p = base + i * stride + static_cast<std::size_t>(c * size);
            float f = 0;
            switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT:
                // The address need not be aligned for a float, so the value is copied out and not
                // read through a cast pointer. The 16-bit cases do the same.
                std::memcpy(&f, p, 4);
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                f = a.normalized ? p[0] / 255.0f : p[0];
                break;
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                auto s = static_cast<std::int8_t>(p[0]);
                // Signed bytes run from -128 to 127, so -128 / 127 lies a little below -1 and is
                // clamped. The 16-bit case has the same edge at -32768.
                f = a.normalized ? std::max(s / 127.0f, -1.0f) : s;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t s;
                std::memcpy(&s, p, 2);
                f = a.normalized ? s / 65535.0f : s;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t s;
                std::memcpy(&s, p, 2);
                f = a.normalized ? std::max(s / 32767.0f, -1.0f) : s;
                break;
            }
            default:
                Damaged(source, fmt::format("{}: unsupported component type", what));
            }
            // NaN and infinity stop here, so callers can compare and sum the values without
            // testing for them again.
            if (!std::isfinite(f)) Damaged(source, fmt::format("{}: a value is not a finite number", what));
            out[i * static_cast<std::size_t>(comps) + static_cast<std::size_t>(c)] = f;
        }
    // Widens three components to four: 0.2, 0.4, 0.6 becomes 0.2, 0.4, 0.6, 1. The 12 bytes copied
    // are the three floats of one element.
    if (wantComponents == 4 && comps == 3) {
        std::vector<float> four(a.count * 4);
        for (std::size_t i = 0; i < a.count; ++i) {
            std::memcpy(&four[i * 4], &out[i * 3], 12);
            four[i * 4 + 3] = 1;
        }
        return four;
    }
    return out;
}

// Indices have a reader of their own because ReadAccessor goes through float, which holds whole
// numbers exactly only up to 16777216; larger 32-bit indices would be rounded. Whether an index
// names an existing vertex is tested in Build, which knows the vertex count.
std::vector<std::uint32_t> ReadIndices(const tinygltf::Model& m, int index, std::string_view source) {
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) Damaged(source, "indices: no accessor");
    const auto& a = m.accessors[static_cast<std::size_t>(index)];
    if (a.sparse.isSparse || Components(a.type) != 1) Damaged(source, "indices must be plain scalars");
    int size = ComponentSize(a.componentType);
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        Damaged(source, "indices must be unsigned integers");
    std::vector<std::uint32_t> out(a.count);
    if (a.count == 0) return out;
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size()))
        Damaged(source, "indices: no buffer view");
    const auto& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size())) Damaged(source, "indices: no buffer");
    const auto& b = m.buffers[static_cast<std::size_t>(v.buffer)];
    // The type test above leaves sizes 1, 2 and 4, so the stride is not 0 and the division below
    // is defined.
    std::size_t stride = v.byteStride ? v.byteStride : static_cast<std::size_t>(size);
    std::size_t viewEnd = v.byteOffset + v.byteLength;
    std::size_t first = v.byteOffset + a.byteOffset;
    if (viewEnd > b.data.size() || a.count > SIZE_MAX / stride ||
        first + stride * (a.count - 1) + size > viewEnd)
        Damaged(source, "indices leave their buffer");
    for (std::size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = b.data.data() + first + i * stride;
        std::uint32_t x = 0;
        if (size == 1)
            x = p[0];
        else if (size == 2) {
            std::uint16_t s;
            std::memcpy(&s, p, 2);
            x = s;
        } else
            std::memcpy(&x, p, 4);
        out[i] = x;
    }
    return out;
}

// Makes one Mesh from each glTF mesh and one submesh from each primitive, appending the vertices
// of all primitives to shared arrays. The result has the length and order of model.meshes;
// BuildModel relies on that when it uses a node's mesh number as an index into it.
std::vector<Ref<Mesh>> Build(const tinygltf::Model& model, std::string_view source) {
    std::vector<Ref<Mesh>> meshes;
    for (const auto& gm : model.meshes) {
        // These arrays run parallel to pos: after each primitive they all have the same length. A
        // primitive that lacks an attribute adds default values, otherwise the next primitive's
        // values would land on the wrong vertices.
        std::vector<Vector3> pos, nrm;
        std::vector<Vector4> tan;
        std::vector<Color> col;
        std::vector<Vector2> uv0, uv1;
        struct Part {
            std::vector<std::uint32_t> indices;
            MeshTopology topology;
        };
        std::vector<Part> parts;
        // One entry a vertex as well, for primitives without a skin too.
        std::vector<BoneWeight> weights;
        // Indexed by morph target first, then by vertex: how far each position and each normal
        // moves.
        std::vector<std::vector<Vector3>> shapeDv, shapeDn;
        // Tells for each target whether at least one primitive gave it normals; if none did, the
        // mesh gets no normals for that shape.
        std::vector<bool> shapeHasN;
        // Each flag records that some primitive really had the attribute. An array made of nothing
        // but defaults is dropped at the end and not given to the mesh.
        bool anyN = false, anyT = false, anyC = false, anyUv = false, anyUv2 = false, anySkin = false;
        for (const auto& prim : gm.primitives) {
            MeshTopology topo;
            // Line loops, triangle strips and triangle fans end in the default case. As Damaged
            // does not return, topo is set whenever the code goes on.
            switch (prim.mode) {
            case TINYGLTF_MODE_TRIANGLES:
                topo = MeshTopology::Triangles;
                break;
            case TINYGLTF_MODE_LINE:
                topo = MeshTopology::Lines;
                break;
            case TINYGLTF_MODE_LINE_STRIP:
                topo = MeshTopology::LineStrip;
                break;
            case TINYGLTF_MODE_POINTS:
                topo = MeshTopology::Points;
                break;
            default:
                Damaged(source,
                        fmt::format("mesh '{}': primitive mode {} is not supported", gm.name, prim.mode));
            }
            // Gives the accessor number of an attribute, or -1 when the primitive lacks it.
            auto attr = [&](const char* name) {
                auto it = prim.attributes.find(name);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            int pa = attr("POSITION");
            if (pa < 0) Damaged(source, fmt::format("mesh '{}': a primitive has no positions", gm.name));
            auto p = ReadAccessor(model, pa, 3, source, "POSITION", false);
            // base is the number of vertices that earlier primitives added, so it must be taken
            // before the positions are appended. The primitive's own indices are shifted by it
            // later.
            std::size_t n = p.size() / 3, base = pos.size();
            // Indices are kept in 32 bits, so the shifted ones must fit there.
            if (base + n > 0xFFFFFFFFull) Damaged(source, "too many vertices");
            // glTF is right-handed: mirror x.
            for (std::size_t i = 0; i < n; ++i) pos.push_back({-p[i * 3], p[i * 3 + 1], p[i * 3 + 2]});
            // Appends exactly n entries to one of the arrays, either by put, which gets a pointer
            // to one vertex's floats, or by def when there is no accessor. It returns whether the
            // attribute was there. An accessor with a count other than n is refused, as it would
            // break the parallel arrays.
            auto fill = [&](int acc, int comps, const char* what, bool ints, auto&& put, auto&& def) {
                if (acc < 0) {
                    for (std::size_t i = 0; i < n; ++i) def();
                    return false;
                }
                auto v = ReadAccessor(model, acc, comps, source, what, ints);
                if (v.size() != n * static_cast<std::size_t>(comps))
                    Damaged(source, fmt::format("{}: {} values for {} vertices", what, v.size() / comps, n));
                for (std::size_t i = 0; i < n; ++i) put(&v[i * static_cast<std::size_t>(comps)]);
                return true;
            };
            // The operator |= runs fill each time. A short-circuiting || would skip it once anyN
            // is true, and nrm would fall behind pos from the second primitive on.
            anyN |= fill(
                attr("NORMAL"), 3, "NORMAL", false,
                [&](const float* f) { nrm.push_back({-f[0], f[1], f[2]}); },
                [&] { nrm.push_back({0, 0, 1}); });
            // The fourth number is the sign of the axis built from the cross product of normal and
            // tangent. Mirroring reverses a cross product, so the sign turns together with x;
            // otherwise that axis would point the wrong way.
            anyT |= fill(
                attr("TANGENT"), 4, "TANGENT", false,
                [&](const float* f) { tan.push_back({-f[0], f[1], f[2], -f[3]}); },
                [&] { tan.push_back({1, 0, 0, 1}); });
            anyC |= fill(
                attr("COLOR_0"), 4, "COLOR_0", true,
                [&](const float* f) { col.push_back({f[0], f[1], f[2], f[3]}); },
                [&] { col.push_back(Color::white()); });
            // glTF's texture space starts at the top; ours at the bottom.
            anyUv |= fill(
                attr("TEXCOORD_0"), 2, "TEXCOORD_0", true,
                [&](const float* f) { uv0.push_back({f[0], 1 - f[1]}); }, [&] { uv0.push_back({0, 0}); });
            anyUv2 |= fill(
                attr("TEXCOORD_1"), 2, "TEXCOORD_1", true,
                [&](const float* f) { uv1.push_back({f[0], 1 - f[1]}); }, [&] { uv1.push_back({0, 0}); });
            // Four joints a vertex and their weights, normalised to sum to 1.
            const int ja = attr("JOINTS_0"), wa = attr("WEIGHTS_0");
            // True when exactly one of the two is present: joints without weights, or weights
            // without joints, say nothing usable.
            if ((ja < 0) != (wa < 0))
                Damaged(source, fmt::format("mesh '{}': JOINTS_0 and WEIGHTS_0 come together", gm.name));
            if (ja >= 0) {
                auto j = ReadAccessor(model, ja, 4, source, "JOINTS_0", true);
                auto w = ReadAccessor(model, wa, 4, source, "WEIGHTS_0", true);
                if (j.size() != n * 4 || w.size() != n * 4)
                    Damaged(source, fmt::format("mesh '{}': joints or weights for other than {} vertices",
                                                gm.name, n));
                for (std::size_t i = 0; i < n; ++i) {
                    float ws[4], sum = 0;
                    int js[4];
                    for (int k = 0; k < 4; ++k) {
                        const float jf = j[i * 4 + static_cast<std::size_t>(k)];
                        // Joint numbers arrive as floats, which hold 0 to 65535 exactly. The test
                        // refuses fractions, such as those a normalised accessor would give,
                        // before the cast cuts them off.
                        if (jf < 0 || jf > 65535 || jf != std::floor(jf))
                            Damaged(source, fmt::format("mesh '{}': joint index {} is not one", gm.name, jf));
                        js[k] = static_cast<int>(jf);
                        // Negative weights count as 0, so they cannot cancel positive ones and
                        // bring the sum to 0 or near it.
                        ws[k] = std::max(0.0f, w[i * 4 + static_cast<std::size_t>(k)]);
                        sum += ws[k];
                    }
                    // Weights 0.5, 0.5, 0.25, 0 sum to 1.25 and become 0.4, 0.4, 0.2, 0. If all
                    // four are 0 they stay so, which avoids a division by zero.
                    if (sum > 0)
                        for (float& x : ws) x /= sum;
                    weights.push_back({ws[0], ws[1], ws[2], ws[3], js[0], js[1], js[2], js[3]});
                }
                anySkin = true;
            } else {
                // Vertices without a skin get a default BoneWeight, which keeps the list as long
                // as pos when another primitive of the mesh is skinned.
                weights.resize(weights.size() + n);
            }
            // Morph targets: the same number in every primitive of a mesh.
            if (!prim.targets.empty() && !shapeDv.empty() && prim.targets.size() != shapeDv.size())
                Damaged(source,
                        fmt::format("mesh '{}': its primitives have different morph targets", gm.name));
            // The first primitive with targets sets their number. If 24 vertices came before it,
            // each target starts with 24 default deltas, so that its list lines up with pos.
            if (shapeDv.empty() && !prim.targets.empty()) {
                shapeDv.assign(prim.targets.size(), std::vector<Vector3>(base, Vector3()));
                shapeDn.assign(prim.targets.size(), std::vector<Vector3>(base, Vector3()));
                shapeHasN.assign(prim.targets.size(), false);
            }
            for (std::size_t t = 0; t < shapeDv.size(); ++t) {
                // Null when this primitive has no targets although an earlier one had.
                const auto* target = t < prim.targets.size() ? &prim.targets[t] : nullptr;
                // Appends n deltas to one list, default ones when the target lacks the attribute,
                // and returns whether they came from the file.
                auto take = [&](const char* what, std::vector<Vector3>& into) {
                    // Without a target, the iterator is only an empty value of the right type. The
                    // next line tests target first, so it is never compared with anything.
                    auto it = target ? target->find(what) : decltype(target->end()){};
                    if (!target || it == target->end()) {
                        into.resize(into.size() + n);
                        return false;
                    }
                    auto d = ReadAccessor(model, it->second, 3, source, what, false);
                    if (d.size() != n * 3)
                        Damaged(source, fmt::format("mesh '{}': morph target {} moves other than {} vertices",
                                                    gm.name, t, n));
                    // A delta is a difference of two positions or normals, and mirroring both ends
                    // mirrors the difference, so here too only x changes sign.
                    for (std::size_t i = 0; i < n; ++i)
                        into.push_back({-d[i * 3], d[i * 3 + 1], d[i * 3 + 2]});
                    return true;
                };
                // The result matters for normals only: positions are passed to the mesh in any
                // case, normals just when some primitive had them.
                take("POSITION", shapeDv[t]);
                if (take("NORMAL", shapeDn[t])) shapeHasN[t] = true;
            }
            Part part{{}, topo};
            if (prim.indices >= 0) {
                part.indices = ReadIndices(model, prim.indices, source);
            } else {
                // A primitive without indices uses its vertices in order: 0, 1, 2 and so on up to
                // n - 1.
                part.indices.resize(n);
                for (std::size_t i = 0; i < n; ++i) part.indices[i] = static_cast<std::uint32_t>(i);
            }
            for (auto& i : part.indices) {
                // The index is tested against this primitive's own vertices before the shift;
                // afterwards a wrong one could silently point into another primitive. With base
                // 24, index 5 becomes 29, and the earlier limit on base + n keeps the sum within
                // 32 bits.
                if (i >= n)
                    Damaged(source, fmt::format("mesh '{}': index {} past the {} vertices", gm.name, i, n));
                i += static_cast<std::uint32_t>(base);
            }
            // Tested before the winding is turned, as the loop there takes whole triangles and
            // would leave a remainder untouched.
            if (topo == MeshTopology::Triangles && part.indices.size() % 3)
                Damaged(source, "a triangle list whose length is not a multiple of 3");
            // glTF's front faces wind counter-clockwise seen from the front, ours clockwise;
            // mirroring x keeps the side a face looks to, so each triangle turns round.
            if (topo == MeshTopology::Triangles)
                for (std::size_t t = 0; t + 2 < part.indices.size(); t += 3)
                    std::swap(part.indices[t + 1], part.indices[t + 2]);
            parts.push_back(std::move(part));
        }
        auto mesh = MakeRef<Mesh>();
        mesh->name(gm.name);
        // With 65535 vertices the highest index is 65534 and 16 bits are enough. From 65536
        // vertices on the mesh is switched to 32 bits, and this happens before any indices are
        // set.
        if (pos.size() > 65535) mesh->indexFormat(IndexFormat::UInt32);
        mesh->vertices(std::move(pos));
        if (anyN) mesh->normals(std::move(nrm));
        if (anyT) mesh->tangents(std::move(tan));
        if (anyC) mesh->colors(std::move(col));
        if (anyUv) mesh->uv(std::move(uv0));
        if (anyUv2) mesh->uv2(std::move(uv1));
        if (anySkin) mesh->boneWeights(std::move(weights));
        std::vector<std::string> names;
        // The names of morph targets are not a glTF field of their own; by common convention
        // exporters put them in the mesh's extras.
        if (gm.extras.Has("targetNames") && gm.extras.Get("targetNames").IsArray())
            for (std::size_t t = 0; t < gm.extras.Get("targetNames").ArrayLen(); ++t) {
                const auto& v = gm.extras.Get("targetNames").Get(static_cast<int>(t));
                // An entry that is no string becomes an empty name and is not left out, so the
                // later names keep their targets.
                names.push_back(v.IsString() ? v.Get<std::string>() : std::string());
            }
        for (std::size_t t = 0; t < shapeDv.size(); ++t) {
            // A target without a name is called by its number, Shape0 for the first.
            std::string shape = t < names.size() && !names[t].empty() ? names[t] : fmt::format("Shape{}", t);
            // Shapes are looked up by name, so two may not share one. Made-up names count too: if
            // target 0 is named "Shape1" and target 1 has no name, the two collide.
            if (mesh->GetBlendShapeIndex(shape) >= 0)
                Damaged(source, fmt::format("mesh '{}': two morph targets are named '{}'", gm.name, shape));
            mesh->AddBlendShape(shape, std::move(shapeDv[t]),
                                shapeHasN[t] ? std::move(shapeDn[t]) : std::vector<Vector3>());
        }
        // The submeshes must exist before SetIndices fills them by number. Submesh i is primitive
        // i, the same order in which BuildModel lists a node's materials.
        mesh->subMeshCount(static_cast<int>(parts.size()));
        for (std::size_t i = 0; i < parts.size(); ++i) {
            std::vector<int> idx(parts[i].indices.begin(), parts[i].indices.end());
            mesh->SetIndices(idx, parts[i].topology, static_cast<int>(i), false);
        }
        mesh->RecalculateBounds();
        // Normals are worked out from the triangles only when no primitive had any, and only now,
        // because both vertices and indices must be in place.
        if (!anyN) mesh->RecalculateNormals();
        meshes.push_back(mesh);
    }
    return meshes;
}

// Parses either form of glTF into tinygltf's model and turns each failure into one FormatError.
// The flag images decides whether the bytes of embedded images are kept; without it they are
// passed over.
tinygltf::Model Parse(std::string_view bytes, std::string_view source, const std::filesystem::path& folder,
                      bool images = false) {
    tinygltf::TinyGLTF loader;
    // The callbacks hold a pointer to this local, which lasts as long as the loader does. The
    // returned model has no tie to it.
    SafeFiles files{folder};
    loader.SetFsCallbacks({FileExists, ExpandPath, ReadWhole, WriteWhole, &files});
    loader.SetImageLoader(images ? KeepImages : NoImages, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    bool ok;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // tinygltf takes the length as an unsigned int, so a longer input would be cut short by the
    // cast below.
    if (bytes.size() > 0xFFFFFFFFu) Damaged(source, "the file is too large");
    auto size = static_cast<unsigned int>(bytes.size());
    try {
        // The binary form begins with the four bytes "glTF"; anything else is read as JSON text.
        // The content decides, not the file's extension, so this works for bytes from memory as
        // well.
        if (bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0)
            ok = loader.LoadBinaryFromMemory(&model, &err, &warn, data, size, folder.string());
        else
            ok = loader.LoadASCIIFromString(&model, &err, &warn, bytes.data(), size, folder.string());
    } catch (const std::exception& e) {
        // Exceptions raised while parsing become the same kind of error as other damage, so
        // callers need to expect only one.
        Damaged(source, e.what());
    }
    // Only the first line of tinygltf's report is kept. If it has no line break, find gives npos
    // and substr takes the whole text.
    if (!ok) Damaged(source, err.empty() ? "it cannot be read" : err.substr(0, err.find('\n')));
    return model;
}

// The parsed model is a temporary that lives until Build returns; the meshes keep their own copies
// of the data.
std::vector<Ref<Mesh>> Load(std::string_view bytes, std::string_view source,
                            const std::filesystem::path& folder) {
    return Build(Parse(bytes, source, folder), source);
}

// Fewer than three numbers mean that the factor is absent or unusable, and the fallback is taken.
// Three numbers give an alpha of 1.
Color ColorOf(const std::vector<double>& v, Color fallback) {
    if (v.size() < 3) return fallback;
    return Color(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                 v.size() > 3 ? static_cast<float>(v[3]) : 1.0f);
}

// Fills in all that the glTF material alone can tell. The texture number is added by BuildModel,
// because it refers to a list of images shared by all materials.
GltfModel::Material MaterialOf(const tinygltf::Material& m) {
    GltfModel::Material out;
    out.name = m.name;
    const auto& pbr = m.pbrMetallicRoughness;
    out.baseColor = ColorOf(pbr.baseColorFactor, Color::white());
    out.metallic = static_cast<float>(pbr.metallicFactor);
    out.roughness = static_cast<float>(pbr.roughnessFactor);
    out.emissive = ColorOf(m.emissiveFactor, Color(0, 0, 0, 1));
    // Emission has no alpha, so 1 is set even if the file gives a fourth number.
    out.emissive.a = 1;
    // Any other mode, "OPAQUE" among them, leaves alpha at the default of Material.
    if (m.alphaMode == "MASK")
        out.alpha = GltfModel::Material::Alpha::Mask;
    else if (m.alphaMode == "BLEND")
        out.alpha = GltfModel::Material::Alpha::Blend;
    out.alphaCutoff = static_cast<float>(m.alphaCutoff);
    out.doubleSided = m.doubleSided;
    return out;
}

bool StartsWith(const std::string& s, std::string_view p) {
    return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

// The images that materials use, as encoded files: embedded ones as tinygltf kept them, others
// read from beside the file.
GltfModel::Image ImageOf(const tinygltf::Image& im, int index, const std::filesystem::path& folder,
                         std::string_view source) {
    GltfModel::Image out;
    out.name = im.name;
    // An unnamed image takes the name of its file: textures/wood.png gives "wood". A data: URI
    // holds the content itself and would make no name, so such an image is called by its number.
    if (out.name.empty() && !im.uri.empty() && !StartsWith(im.uri, "data:"))
        out.name = std::filesystem::path(im.uri).stem().string();
    if (out.name.empty()) out.name = "Image" + std::to_string(index);
    out.bytes.assign(im.image.begin(), im.image.end());
    // Embedded images already have their bytes from KeepImages, so the disk is read only for those
    // that came with a plain URI.
    if (out.bytes.empty() && !im.uri.empty() && !StartsWith(im.uri, "data:")) {
        SafeFiles files{folder};
        // The URI is decoded first, so "my%20wood.png" finds "my wood.png", and Inside judges the
        // decoded path, where an encoded ".." shows as what it is. With an empty folder each
        // external image is refused.
        auto full = Inside((folder / tinygltf::dlib::urldecode(im.uri)).string(), &files);
        if (!full)
            Damaged(source, fmt::format("image {}: '{}' lies outside the file's folder", index, im.uri));
        try {
            out.bytes = ReadFile(*full);
        } catch (const Error& e) {
            // The read error is raised again as a FormatError that also tells which glTF file and
            // which image it concerns.
            Damaged(source, fmt::format("image {}: {}", index, e.Message()));
        }
    }
    const auto* b = reinterpret_cast<const unsigned char*>(out.bytes.data());
    // The format comes from the leading bytes, not from the file name or the stated MIME type. The
    // size is tested first in both conditions, so short or empty data is never read past its end.
    if (out.bytes.size() >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0)
        out.format = "png";
    else if (out.bytes.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        out.format = "jpg";
    else
        Damaged(source, fmt::format("image {} is neither PNG nor JPEG", index));
    return out;
}

// A node's placement in glTF's right-handed space: its translation, rotation and scale, or its
// matrix taken apart (a matrix with shear loses the shear).
void PlaceOf(const tinygltf::Node& n, Vector3& t, Quaternion& r, Vector3& s) {
    // A full matrix takes precedence over separate translation, rotation and scale.
    if (n.matrix.size() == 16) {
        const auto& m = n.matrix; // column-major
        Vector3 c0(static_cast<float>(m[0]), static_cast<float>(m[1]), static_cast<float>(m[2]));
        Vector3 c1(static_cast<float>(m[4]), static_cast<float>(m[5]), static_cast<float>(m[6]));
        Vector3 c2(static_cast<float>(m[8]), static_cast<float>(m[9]), static_cast<float>(m[10]));
        t = Vector3(static_cast<float>(m[12]), static_cast<float>(m[13]), static_cast<float>(m[14]));
        // The first three columns are the node's axes multiplied by its scale, so their lengths
        // are the scale factors.
        s = Vector3(c0.magnitude(), c1.magnitude(), c2.magnitude());
        // Lengths are never negative, so a mirroring matrix shows only in the sign of its
        // determinant, and the sign is put on x. For a scale of 1, -2, 1 this gives s = -1, 2, 1,
        // and the rotation becomes a half turn about z, which together make the same matrix.
        if (Vector3::Dot(Vector3::Cross(c0, c1), c2) < 0) s.x = -s.x;
        // An axis of length 0 has no direction, and the division below would fail, so the node
        // keeps its scale but gets a default rotation.
        if (s.x == 0 || s.y == 0 || s.z == 0) {
            r = Quaternion();
            return;
        }
        // The rotation is built from the z and y axes alone; x follows from them, which is why the
        // mirror sign can rest on x without disturbing it.
        r = Quaternion::LookRotation(c2 / s.z, c1 / s.y);
        return;
    }
    if (n.translation.size() == 3)
        t = Vector3(static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
                    static_cast<float>(n.translation[2]));
    if (n.rotation.size() == 4)
        r = Quaternion(static_cast<float>(n.rotation[0]), static_cast<float>(n.rotation[1]),
                       static_cast<float>(n.rotation[2]), static_cast<float>(n.rotation[3]));
    if (n.scale.size() == 3)
        s = Vector3(static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]),
                    static_cast<float>(n.scale[2]));
}

// A matrix of glTF's space in ours: mirrored on both sides, which turns the signs of the
// entries that mix x with another axis.
Matrix4x4 Mirrored(const float* m) {
    Matrix4x4 out;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            const float v = m[col * 4 + row];
            out.m[col * 4 + row] = ((row == 0) != (col == 0)) ? -v : v;
        }
    return out;
}

// Needs out.meshes and out.nodes complete, as it ties the two together at the end. nodeAt gives
// for each glTF node its place in out.nodes, or -1 if the scene does not reach it.
void ReadSkins(const tinygltf::Model& model, std::string_view source, const std::vector<int>& nodeAt,
               GltfModel& out) {
    // Translates a glTF node number to its place in out.nodes. A joint outside the scene is an
    // error, since it would have no node to follow; animation channels for such nodes are merely
    // skipped.
    auto inScene = [&](int node, const std::string& what) {
        if (node < 0 || node >= static_cast<int>(nodeAt.size()) || nodeAt[static_cast<std::size_t>(node)] < 0)
            Damaged(source, fmt::format("{} names node {}, which is not in the scene", what, node));
        return nodeAt[static_cast<std::size_t>(node)];
    };
    std::vector<std::vector<Matrix4x4>> poses;
    for (std::size_t k = 0; k < model.skins.size(); ++k) {
        const tinygltf::Skin& sk = model.skins[k];
        const std::string what = fmt::format("skin '{}'", sk.name.empty() ? std::to_string(k) : sk.name);
        GltfModel::Skin skin;
        skin.name = sk.name;
        for (int j : sk.joints) skin.joints.push_back(inScene(j, what));
        if (sk.skeleton >= 0) skin.skeleton = inScene(sk.skeleton, what);
        std::vector<Matrix4x4> inverse(skin.joints.size());
        if (sk.inverseBindMatrices >= 0) {
            auto f = ReadAccessor(model, sk.inverseBindMatrices, 16, source, "inverseBindMatrices", false);
            // There must be one matrix for each joint, in the same order; the pairing is by
            // position alone.
            if (f.size() != skin.joints.size() * 16)
                Damaged(source, fmt::format("{}: {} bind matrices for {} joints", what, f.size() / 16,
                                            skin.joints.size()));
            for (std::size_t j = 0; j < inverse.size(); ++j) inverse[j] = Mirrored(&f[j * 16]);
        }
        poses.push_back(std::move(inverse));
        out.skins.push_back(std::move(skin));
    }
    // A skinned mesh takes the bind poses of the skin that draws it; its joints must exist there.
    for (const GltfModel::Node& n : out.nodes) {
        // Only a node with both a mesh and a skin ties the two together.
        if (n.mesh < 0 || n.skin < 0) continue;
        Mesh& mesh = *out.meshes[static_cast<std::size_t>(n.mesh)];
        const auto& p = poses[static_cast<std::size_t>(n.skin)];
        // Build knew only that joint numbers lie between 0 and 65535; the number of joints depends
        // on the skin. All four numbers of a vertex are tested, even those with a weight of 0.
        for (const BoneWeight& w : mesh.boneWeights())
            for (int i : {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3})
                if (static_cast<std::size_t>(i) >= p.size())
                    Damaged(source, fmt::format("mesh '{}' names joint {}, past the {} joints of its skin",
                                                mesh.name(), i, p.size()));
        // When several nodes draw the same mesh, the first in out.nodes sets its bind poses. The
        // joint numbers are still tested against the skin of each later node.
        if (mesh.bindposes().empty()) mesh.bindposes(p);
    }
}

// Turns each channel into key times and one flat list of values, the same number of floats for
// each key. The values are mirrored just as BuildModel mirrors the nodes' placements, so an
// animated node and a resting one share one space.
void ReadAnimations(const tinygltf::Model& model, std::string_view source, const std::vector<int>& nodeAt,
                    GltfModel& out) {
    for (std::size_t k = 0; k < model.animations.size(); ++k) {
        const tinygltf::Animation& a = model.animations[k];
        GltfModel::Animation anim;
        anim.name = a.name.empty() ? fmt::format("Animation{}", k) : a.name;
        const std::string what = "animation '" + anim.name + "'";
        for (const tinygltf::AnimationChannel& c : a.channels) {
            if (c.sampler < 0 || c.sampler >= static_cast<int>(a.samplers.size()))
                Damaged(source, what + ": a channel names no sampler");
            if (c.target_node < 0 || c.target_node >= static_cast<int>(nodeAt.size()))
                Damaged(source, fmt::format("{}: a channel names node {}, which does not exist", what,
                                            c.target_node));
            const int node = nodeAt[static_cast<std::size_t>(c.target_node)];
            if (node < 0) continue; // a node outside the scene moves nothing that is drawn
            GltfModel::Channel ch;
            ch.node = node;
            // Three for positions and scales, four for rotations. Morph weights are read as single
            // numbers, and how many belong to a key is worked out from the counts.
            int comps = 3;
            if (c.target_path == "translation")
                ch.path = GltfModel::Channel::Path::Position;
            else if (c.target_path == "rotation")
                ch.path = GltfModel::Channel::Path::Rotation, comps = 4;
            else if (c.target_path == "scale")
                ch.path = GltfModel::Channel::Path::Scale;
            else if (c.target_path == "weights")
                ch.path = GltfModel::Channel::Path::Weights, comps = 1;
            else
                Damaged(source, what + ": the channel path '" + c.target_path + "' is not supported");
            const tinygltf::AnimationSampler& sm = a.samplers[static_cast<std::size_t>(c.sampler)];
            ch.times = ReadAccessor(model, sm.input, 1, source, "animation input", false);
            for (std::size_t i = 0; i < ch.times.size(); ++i)
                if (ch.times[i] < 0 || (i && ch.times[i] < ch.times[i - 1]))
                    Damaged(source, what + ": key times must rise from 0");
            // Integers are allowed here, as glTF may store rotations and weights as normalised
            // ones.
            auto v = ReadAccessor(model, sm.output, comps, source, "animation output", true);
            const bool cubic = sm.interpolation == "CUBICSPLINE";
            ch.step = sm.interpolation == "STEP";
            const std::size_t keys = ch.times.size();
            // No keys must be tested first, because the remainder would otherwise divide by zero.
            // A cubic channel holds three values for each key, hence the factor.
            if (keys == 0 || v.size() % (keys * (cubic ? 3 : 1)))
                Damaged(source, what + ": the keys and values do not pair");
            // Five keys for a mesh with three morph targets hold 15 weights, so 3 a key; as a
            // cubic channel they hold 45, and 45 / 5 / 3 is 3 again.
            const std::size_t per = v.size() / keys / (cubic ? 3 : 1); // floats a key
            if (ch.path != GltfModel::Channel::Path::Weights && per != static_cast<std::size_t>(comps))
                Damaged(source, what + ": the values do not pair with the keys");
            for (std::size_t i = 0; i < keys; ++i) {
                // A cubic key holds in-tangent, value, out-tangent: the value is kept.
                const float* f = &v[(cubic ? i * 3 + 1 : i) * per];
                for (std::size_t c2 = 0; c2 < per; ++c2) {
                    float x = f[c2];
                    // Scales and morph weights are the same on both sides of the mirror and pass
                    // unchanged.
                    if (ch.path == GltfModel::Channel::Path::Position && c2 == 0) x = -x;
                    if (ch.path == GltfModel::Channel::Path::Rotation && (c2 == 1 || c2 == 2)) x = -x;
                    ch.values.push_back(x);
                }
            }
            // The times rise, so the last is the largest, and the test of keys above ensures there
            // is one. The longest channel sets the length.
            anim.length = std::max(anim.length, ch.times.back());
            anim.channels.push_back(std::move(ch));
        }
        // Added even when all its channels were skipped, so the animations keep the numbers they
        // have in the file.
        out.animations.push_back(std::move(anim));
    }
}

// Meshes come first, then materials with their images, then the node tree; skins and animations
// last, since they refer to nodes. Meshes, materials, skins and animations keep their numbers from
// the file, while images and nodes get new ones.
GltfModel BuildModel(const tinygltf::Model& model, std::string_view source,
                     const std::filesystem::path& folder) {
    GltfModel out;
    out.meshes = Build(model, source);
    // Images as the base colour textures of materials, each image once.
    std::vector<int> imageAt(model.images.size(), -1);
    for (const auto& m : model.materials) {
        GltfModel::Material mat = MaterialOf(m);
        const int t = m.pbrMetallicRoughness.baseColorTexture.index;
        if (t >= 0) {
            if (t >= static_cast<int>(model.textures.size()))
                Damaged(source,
                        fmt::format("material '{}' names texture {}, which does not exist", m.name, t));
            // Only images that a material uses are looked at, so an unused image whose file is
            // missing does no harm.
            const int src = model.textures[static_cast<std::size_t>(t)].source;
            if (src < 0 || src >= static_cast<int>(model.images.size()))
                Damaged(source, fmt::format("texture {} names no image", t));
            // The first material to use an image loads it, and later ones share its number. If the
            // materials use images 2, 0 and 2, then out.images holds image 2 and image 0, and the
            // texture numbers are 0, 1 and 0. The number is noted before the push, while the size
            // still equals the coming index.
            if (imageAt[static_cast<std::size_t>(src)] < 0) {
                imageAt[static_cast<std::size_t>(src)] = static_cast<int>(out.images.size());
                out.images.push_back(
                    ImageOf(model.images[static_cast<std::size_t>(src)], src, folder, source));
            }
            mat.baseColorTexture = imageAt[static_cast<std::size_t>(src)];
        }
        out.materials.push_back(std::move(mat));
    }
    const int nodeCount = static_cast<int>(model.nodes.size());
    std::vector<int> roots;
    // The file's default scene is taken, else its first one. With no scenes at all, the nodes that
    // are nobody's child serve as roots.
    const int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : (model.scenes.empty() ? -1 : 0);
    if (sceneIndex >= static_cast<int>(model.scenes.size()))
        Damaged(source, "the default scene does not exist");
    if (sceneIndex >= 0) {
        roots = model.scenes[static_cast<std::size_t>(sceneIndex)].nodes;
    } else {
        std::vector<bool> child(static_cast<std::size_t>(nodeCount), false);
        for (const auto& n : model.nodes)
            for (int c : n.children)
                if (c >= 0 && c < nodeCount) child[static_cast<std::size_t>(c)] = true;
        for (int i = 0; i < nodeCount; ++i)
            if (!child[static_cast<std::size_t>(i)]) roots.push_back(i);
    }
    // Breadth first from the roots; a node reached twice (a cycle, or two parents) is damage.
    std::vector<bool> seen(static_cast<std::size_t>(nodeCount), false);
    std::vector<int> nodeAt(static_cast<std::size_t>(nodeCount), -1);
    std::vector<std::pair<int, int>> queue; // glTF node, parent in out.nodes
    for (int r : roots) queue.emplace_back(r, -1);
    // Goes by index because the loop appends children to the queue while it runs, which would
    // invalidate iterators.
    for (std::size_t q = 0; q < queue.size(); ++q) {
        // The pair is copied, not referenced, for the same reason: emplace_back at the end may
        // move the queue's storage.
        const auto [index, parent] = queue[q];
        // Roots and children are both tested here, as all numbers pass through the queue.
        if (index < 0 || index >= nodeCount) Damaged(source, fmt::format("there is no node {}", index));
        if (seen[static_cast<std::size_t>(index)])
            Damaged(source, fmt::format("node {} is reached twice in the tree", index));
        // Since a node is taken only once, the walk ends even if the file's links form a circle.
        seen[static_cast<std::size_t>(index)] = true;
        const tinygltf::Node& n = model.nodes[static_cast<std::size_t>(index)];
        GltfModel::Node node;
        node.name = n.name;
        // A parent is stored before its children, so its number is always smaller than theirs, and
        // one pass from the front of out.nodes meets each parent first. Roots have -1.
        node.parent = parent;
        Vector3 t, s = Vector3::one();
        Quaternion r;
        PlaceOf(n, t, r, s);
        // Mirroring x: a position's x changes sign, a rotation turns the other way about y and z.
        node.position = Vector3(-t.x, t.y, t.z);
        node.rotation = Quaternion(r.x, -r.y, -r.z, r.w);
        // A scale along the axes does not change when x is mirrored, so it is taken as it is.
        node.scale = s;
        if (n.mesh >= 0) {
            if (n.mesh >= static_cast<int>(model.meshes.size()))
                Damaged(source, fmt::format("node {} names mesh {}, which does not exist", index, n.mesh));
            node.mesh = n.mesh;
            for (const auto& prim : model.meshes[static_cast<std::size_t>(n.mesh)].primitives) {
                if (prim.material >= static_cast<int>(model.materials.size()))
                    Damaged(source, fmt::format("mesh {} names material {}, which does not exist", n.mesh,
                                                prim.material));
                // One entry for each primitive, in the order of the mesh's submeshes, so entry i
                // belongs to submesh i. A primitive without a material still gets its -1,
                // otherwise the later ones would shift.
                node.materials.push_back(prim.material < 0 ? -1 : prim.material);
            }
        }
        if (n.skin >= static_cast<int>(model.skins.size()))
            Damaged(source, fmt::format("node {} names skin {}, which does not exist", index, n.skin));
        // A skin without a mesh has nothing to deform, so it is kept only where there is one.
        if (n.mesh >= 0) node.skin = n.skin;
        const int at = static_cast<int>(out.nodes.size());
        // Filled for each node reached; those that stay at -1 are outside the scene, which
        // ReadSkins and ReadAnimations rely on.
        nodeAt[static_cast<std::size_t>(index)] = at;
        out.nodes.push_back(std::move(node));
        for (int c : n.children) queue.emplace_back(c, at);
    }
    // Both calls must follow the walk, when nodeAt is complete and the nodes know their meshes and
    // skins.
    ReadSkins(model, source, nodeAt, out);
    ReadAnimations(model, source, nodeAt, out);
    return out;
}

} // namespace

std::vector<Ref<Mesh>> Mesh::LoadGltf(const std::filesystem::path& path) {
    std::string bytes = ReadFile(path);
    // A bare file name has an empty parent path, which SafeFiles takes as a ban on reading files.
    // "." names the current directory instead, so buffers beside the file are found.
    return Load(bytes, path.generic_string(), path.parent_path().empty() ? "." : path.parent_path());
}

// With no folder, buffers must be embedded or given as data: URIs. The source serves only to name
// the input in error messages.
std::vector<Ref<Mesh>> Mesh::LoadGltf(std::string_view bytes, std::string_view source) {
    return Load(bytes, source, {});
}

GltfModel GltfModel::Read(const std::filesystem::path& path) {
    std::string bytes = ReadFile(path);
    const std::string source = path.generic_string();
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    // Images are kept here, unlike in Mesh::LoadGltf, because BuildModel passes them on with the
    // materials.
    return BuildModel(Parse(bytes, source, folder, true), source, folder);
}

// The folder is empty both for parsing and for images, so an image in a separate file is refused
// when a material uses it.
GltfModel GltfModel::Read(std::string_view bytes, std::string_view source) {
    return BuildModel(Parse(bytes, source, {}, true), source, {});
}

} // namespace Engine
