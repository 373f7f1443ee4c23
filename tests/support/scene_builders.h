// Small scenes for tests that draw: a cube, a quad, an unlit material and a placed renderer.
#pragma once
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/shader.h"
#include "engine/scene/scene_object.h"

#include <vector>

namespace TestScene {

using namespace Engine;

/// Test fixtures derive from it to call the builders by their short names.
struct Builders {
    // A cube of edge 1 about the origin. Each face has four vertices of its own, 24 in all, so
    // that normals stay flat and each face shows the whole texture.
    static Ref<Mesh> Cube() {
        auto m = MakeRef<Mesh>();
        std::vector<Vector3> v;
        std::vector<Vector3> n;
        std::vector<Vector2> uv;
        std::vector<int> t;
        // For each face: the outward normal, then the directions that count as right and up on it.
        const Vector3 axes[6][3] = {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
                                    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
        for (const auto& f : axes) {
            int base = static_cast<int>(v.size());
            Vector3 c = f[0] * 0.5f, r = f[1] * 0.5f, u = f[2] * 0.5f;
            v.insert(v.end(), {c - r - u, c + r - u, c - r + u, c + r + u});
            n.insert(n.end(), {f[0], f[0], f[0], f[0]});
            uv.insert(uv.end(), {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
            // With right and up as above, the corners run clockwise. base shifts them to the
            // face's own vertices: the second face has base 4 and uses 4, 6, 5 and 5, 6, 7.
            t.insert(t.end(), {base, base + 2, base + 1, base + 1, base + 2, base + 3});
        }
        m->vertices(v);
        m->normals(n);
        m->uv(uv);
        m->triangles(t);
        return m;
    }

    // A square in the plane z = 0 about the origin, with corners at -1 and 1 for size 2. It has
    // the corner order of the cube's first face, so it too faces -z.
    static Ref<Mesh> Quad(float size = 1) {
        auto m = MakeRef<Mesh>();
        float h = size / 2;
        m->vertices({{-h, -h, 0}, {h, -h, 0}, {-h, h, 0}, {h, h, 0}});
        m->uv({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
        m->triangles({0, 2, 1, 1, 2, 3});
        // Comes last because normals are worked out from the vertices and triangles set above.
        m->RecalculateNormals();
        return m;
    }

    static Ref<Material> Unlit(Color c) {
        auto m = MakeRef<Material>(Shader::Find("Kalvet/Unlit"));
        m->color(c);
        return m;
    }

    // Makes a new object on each call and returns its renderer, through which a test can go on to
    // change it. The mesh goes on the filter and the material on the renderer, so both components
    // are needed.
    static Ref<MeshRenderer> Place(const Ref<Mesh>& mesh, const Ref<Material>& material, Vector3 position,
                                   const char* name = "Thing") {
        auto o = SceneObject::Create(name);
        o->transform()->position(position);
        o->AddComponent<MeshFilter>()->sharedMesh(mesh);
        auto r = o->AddComponent<MeshRenderer>();
        r->sharedMaterial(material);
        return r;
    }
};

} // namespace TestScene
