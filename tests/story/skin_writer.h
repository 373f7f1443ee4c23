// SkinWriter: skinned glTF files for the character tests, written as text: boxes, each moved by up
// to two joints, one material colour, and optionally a walk (the two joints after the first swing
// 30 degrees either way about x, opposite to each other, once a second).
#pragma once
#include "engine/base/base64.h"
#include "engine/base/json.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Testing {

/// Writes skinned glTF files: boxes, each moved by up to two joints, and one animation.
class SkinWriter {
    using Color = Engine::Color;
    using Json = Engine::Json;
    using Vector3 = Engine::Vector3;

public:
    /// Adds a UV set: the front view of the model stretched over the texture.
    bool planarUV = false;

    // Parents must come before their children, because Text adds up positions in one pass. Joint 0
    // must be the only root, since it is the one joint listed in the scene.
    struct Joint {
        std::string name;
        // Index into the joints list, or negative for the root.
        int parent;
        Vector3 at; ///< relative to the parent
    };
    // centre is in model space, not relative to the joint, and size is the full extent along each
    // axis.
    struct Box {
        Vector3 centre, size;
        // Both are indices into the joints list. A negative second means that joint alone moves
        // the box.
        int joint, second = -1; ///< second shares half the weight
    };

    // Builds the geometry first, then the node tree, mesh, skin and material, and last the
    // document that ties them together. Accessor puts each array into bin_ and hands back the
    // index by which the JSON refers to it, so the buffer and the accessor lists may be copied
    // into the document only once the last array is in.
    std::string Text(const std::vector<Joint>& joints, const std::vector<Box>& boxes, Color colour,
                     const std::string& meshName, bool walk) {
        // Joints have no rotation or scale, so a joint's place in the model is the sum of the
        // offsets above it: a root at (0, 1, 0) with a child at (0.2, -0.1, 0) puts the child at
        // (0.2, 0.9, 0).
        std::vector<Vector3> world(joints.size());
        for (std::size_t j = 0; j < joints.size(); ++j)
            world[j] =
                joints[j].at +
                (joints[j].parent >= 0 ? world[static_cast<std::size_t>(joints[j].parent)] : Vector3());
        // Four parallel arrays with one entry for each vertex: three floats of position, three of
        // normal, four weights and four joint numbers. They must grow together, as one count
        // serves them all.
        std::vector<float> pos, nrm, wts;
        std::vector<std::uint16_t> jts;
        for (const Box& b : boxes) {
            const Vector3 h = b.size * 0.5f;
            const Vector3 faces[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            for (const Vector3& n : faces) {
                // Two axes across the face, wound counter-clockwise seen from outside.
                Vector3 u = std::fabs(n.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
                // As v is n cross u, u cross v points back along n. This is what makes the corner
                // order below counter-clockwise from outside, on all six faces.
                Vector3 v = Vector3::Cross(n, u);
                const Vector3 c = b.centre + Vector3(n.x * h.x, n.y * h.y, n.z * h.z);
                // a and d are -1 or 1 and choose a side along u and v. Multiplying by h by
                // component picks the half extent of the axis that u or v lies on.
                auto corner = [&](float a, float d) {
                    return c + Vector3(u.x * h.x, u.y * h.y, u.z * h.z) * a +
                           Vector3(v.x * h.x, v.y * h.y, v.z * h.z) * d;
                };
                // Two triangles with their corners written out, as the primitive has no index
                // list. A box therefore takes 6 faces of 6 vertices, 36 in all.
                const Vector3 q[6] = {corner(-1, -1), corner(1, -1), corner(1, 1),
                                      corner(-1, -1), corner(1, 1),  corner(-1, 1)};
                for (const Vector3& p : q) {
                    pos.insert(pos.end(), {p.x, p.y, p.z});
                    nrm.insert(nrm.end(), {n.x, n.y, n.z});
                    const bool two = b.second >= 0;
                    // glTF wants four joints for each vertex. The unused places name joint 0,
                    // which has no effect because their weight is 0.
                    jts.insert(jts.end(), {static_cast<std::uint16_t>(b.joint),
                                           static_cast<std::uint16_t>(two ? b.second : 0), 0, 0});
                    // The weights of a vertex must add up to 1: 0.5 and 0.5 with a second joint,
                    // else 1 and 0.
                    wts.insert(wts.end(), {two ? 0.5f : 1.0f, two ? 0.5f : 0.0f, 0, 0});
                }
            }
        }
        const int count = static_cast<int>(pos.size() / 3);
        Json attrs = Json::Object();
        if (planarUV) {
            // Seen from the front: u across x, v up y, over the whole model.
            float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
            for (std::size_t i = 0; i < pos.size(); i += 3)
                for (int k = 0; k < 2; ++k) {
                    lo[k] = std::min(lo[k], pos[i + static_cast<std::size_t>(k)]);
                    hi[k] = std::max(hi[k], pos[i + static_cast<std::size_t>(k)]);
                }
            // glTF's UVs start at the top left: v is written downwards, so that it runs up y once packed.
            std::vector<float> uv;
            for (std::size_t i = 0; i < pos.size(); i += 3)
                for (int k = 0; k < 2; ++k) {
                    // The place within the model's extent, from 0 to 1: with x running from -1 to
                    // 1, x = 0.5 gives 0.75. The lower bound on the divisor keeps a model without
                    // extent on that axis from dividing by zero.
                    const float f =
                        (pos[i + static_cast<std::size_t>(k)] - lo[k]) / std::max(1e-6f, hi[k] - lo[k]);
                    uv.push_back(k == 0 ? f : 1 - f);
                }
            attrs.Set("TEXCOORD_0", Accessor(uv.data(), uv.size() * 4, 5126, count, "VEC2"));
        }
        // The type code has to agree with the element size: floats go with 5126 and four bytes
        // each, the 16-bit joint numbers below with 5123 and two.
        attrs.Set("POSITION", Accessor(pos.data(), pos.size() * 4, 5126, count, "VEC3"));
        attrs.Set("NORMAL", Accessor(nrm.data(), nrm.size() * 4, 5126, count, "VEC3"));
        attrs.Set("JOINTS_0", Accessor(jts.data(), jts.size() * 2, 5123, count, "VEC4"));
        attrs.Set("WEIGHTS_0", Accessor(wts.data(), wts.size() * 4, 5126, count, "VEC4"));
        std::vector<float> ibm;
        // Column-major, so the translation stands in the last four numbers. Moving by -w undoes
        // the joint's place at rest, so an unposed model keeps the box positions as they were
        // given.
        for (const Vector3& w : world)
            ibm.insert(ibm.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -w.x, -w.y, -w.z, 1});
        const int inverse =
            Accessor(ibm.data(), ibm.size() * 4, 5126, static_cast<int>(world.size()), "MAT4");

        Json nodes = Json::Array(), skinJoints = Json::Array();
        // Nodes wait in a vector because children are added to them in a second pass. Node j is
        // joint j, which is why joint numbers serve as node numbers here and in Walk.
        std::vector<Json> list;
        for (std::size_t j = 0; j < joints.size(); ++j) {
            Json n = Json::Object();
            n.Set("name", joints[j].name);
            Json t = Json::Array();
            for (float f : {joints[j].at.x, joints[j].at.y, joints[j].at.z}) t.Push(f);
            n.Set("translation", std::move(t));
            list.push_back(std::move(n));
            skinJoints.Push(static_cast<int>(j));
        }
        for (std::size_t j = 0; j < joints.size(); ++j) {
            Json children = Json::Array();
            for (std::size_t k = 0; k < joints.size(); ++k)
                if (joints[k].parent == static_cast<int>(j)) children.Push(static_cast<int>(k));
            // A joint at the end of a chain gets no children entry, since glTF does not allow an
            // empty list there.
            if (children.Size()) list[j].Set("children", std::move(children));
        }
        // The node that carries the mesh and skin comes after the joints, so its index is
        // joints.size().
        Json body = Json::Object();
        body.Set("name", meshName);
        body.Set("mesh", 0);
        body.Set("skin", 0);
        list.push_back(std::move(body));
        for (auto& n : list) nodes.Push(std::move(n));

        Json prim = Json::Object();
        prim.Set("attributes", std::move(attrs));
        prim.Set("material", 0);
        Json prims = Json::Array();
        prims.Push(std::move(prim));
        Json mesh = Json::Object();
        mesh.Set("name", meshName);
        mesh.Set("primitives", std::move(prims));
        Json meshes = Json::Array();
        meshes.Push(std::move(mesh));
        Json skin = Json::Object();
        skin.Set("joints", std::move(skinJoints));
        skin.Set("inverseBindMatrices", inverse);
        skin.Set("skeleton", 0);
        Json skins = Json::Array();
        skins.Push(std::move(skin));
        Json pbr = Json::Object(), factor = Json::Array();
        for (float f : {colour.r, colour.g, colour.b, colour.a}) factor.Push(f);
        pbr.Set("baseColorFactor", std::move(factor));
        // glTF takes a missing metallicFactor as 1, which would make the boxes metal.
        pbr.Set("metallicFactor", 0.0f);
        Json material = Json::Object();
        material.Set("name", meshName + "Cloth");
        material.Set("pbrMetallicRoughness", std::move(pbr));
        Json materials = Json::Array();
        materials.Push(std::move(material));

        Json j = Json::Object();
        Json asset = Json::Object();
        asset.Set("version", "2.0");
        j.Set("asset", std::move(asset));
        Json roots = Json::Array();
        // Two roots: the joint tree under node 0, and the mesh node beside it. The other joints
        // are reached through their parents.
        roots.Push(0);
        roots.Push(static_cast<int>(joints.size()));
        Json scene = Json::Object();
        scene.Set("nodes", std::move(roots));
        Json scenes = Json::Array();
        scenes.Push(std::move(scene));
        j.Set("scene", 0);
        j.Set("scenes", std::move(scenes));
        j.Set("nodes", std::move(nodes));
        j.Set("meshes", std::move(meshes));
        j.Set("skins", std::move(skins));
        j.Set("materials", std::move(materials));
        // Walk adds its keyframes through Accessor, so it must run before accessors_, views_ and
        // bin_ are copied into the document below.
        if (walk) j.Set("animations", Walk());
        j.Set("accessors", accessors_);
        j.Set("bufferViews", views_);
        Json buffer = Json::Object();
        // The length is that of the raw bytes, not of the longer base64 text in the uri.
        buffer.Set("byteLength", static_cast<long long>(bin_.size()));
        buffer.Set("uri", "data:application/octet-stream;base64," + Engine::Base64Encode(bin_));
        Json buffers = Json::Array();
        buffers.Push(std::move(buffer));
        j.Set("buffers", std::move(buffers));
        return j.Dump(1);
    }

private:
    /// The legs swing 30 degrees either way about x, opposite to each other, once a second.
    Json Walk() {
        const float times[3] = {0, 0.5f, 1};
        // Both samplers share this one list of times. The last key repeats the first pose at 1
        // second, so the clip loops without a jump.
        const int input = Accessor(times, sizeof times, 5126, 3, "SCALAR");
        auto swing = [&](float sign) {
            std::vector<float> q;
            for (float a : {30.0f, -30.0f, 30.0f}) {
                // A quaternion holds half the angle, hence 360 and not 180: 30 degrees gives r =
                // 0.2618, so x = 0.2588 and w = 0.9659. The order is x, y, z, w.
                const float r = sign * a * 3.14159265f / 360;
                q.insert(q.end(), {std::sin(r), 0, 0, std::cos(r)});
            }
            return Accessor(q.data(), q.size() * 4, 5126, 3, "VEC4");
        };
        Json samplers = Json::Array(), channels = Json::Array();
        // The swing goes to nodes 1 and 2, so a walk needs at least three joints. With fewer, one
        // of these numbers would be the mesh node or no node at all.
        int node = 1;
        for (float sign : {1.0f, -1.0f}) {
            Json s = Json::Object();
            s.Set("input", input);
            s.Set("output", swing(sign));
            samplers.Push(std::move(s));
            Json target = Json::Object();
            target.Set("node", node++);
            target.Set("path", "rotation");
            Json c = Json::Object();
            c.Set("sampler", static_cast<int>(samplers.Size() - 1));
            c.Set("target", std::move(target));
            channels.Push(std::move(c));
        }
        Json a = Json::Object();
        a.Set("name", "Walk");
        a.Set("samplers", std::move(samplers));
        a.Set("channels", std::move(channels));
        Json list = Json::Array();
        list.Push(std::move(a));
        return list;
    }
    // Appends the bytes to bin_ with a view and an accessor of their own, and returns the
    // accessor's index. Padding first to a multiple of 4 keeps each offset aligned for floats:
    // after 6 bytes the next array would start at 8. count is in elements of the given shape, not
    // in numbers.
    int Accessor(const void* data, std::size_t bytes, int type, int count, const char* shape) {
        while (bin_.size() % 4) bin_ += '\0';
        Json view = Json::Object();
        view.Set("buffer", 0);
        view.Set("byteOffset", static_cast<long long>(bin_.size()));
        view.Set("byteLength", static_cast<long long>(bytes));
        bin_.append(static_cast<const char*>(data), bytes);
        views_.Push(std::move(view));
        Json a = Json::Object();
        a.Set("bufferView", static_cast<int>(views_.Size() - 1));
        a.Set("componentType", type);
        a.Set("count", count);
        a.Set("type", shape);
        accessors_.Push(std::move(a));
        return static_cast<int>(accessors_.Size() - 1);
    }
    // Grows with each Accessor call and is never cleared, so offsets already handed out stay
    // valid.
    std::string bin_;
    Json accessors_ = Json::Array(), views_ = Json::Array();
};

} // namespace Testing
