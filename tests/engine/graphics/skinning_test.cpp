// Skinned meshes: the GPU's skinned variant and BakeMesh on the CPU give the same picture; empty
// and destroyed bones leave the bind pose; bounds follow the bones; blend shapes move vertices;
// mesh assets keep the skin and refuse damaged ones.
#include "graphics_fixture.h"

#include "engine/base/error.h"
#include "engine/graphics/material.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/graphics/texture.h"

namespace GraphicsTest {

namespace {

/// A vertical strip two units tall facing the camera: its lower half follows bone 0, its upper
/// half bone 1 (rows at y = 0, 0.5, 1 blend the two).
Ref<Mesh> Strip() {
    std::vector<Vector3> v;
    std::vector<BoneWeight> w;
    const int rows = 9;
    for (int r = 0; r < rows; ++r) {
        const float y = -1 + 2.0f * r / (rows - 1);
        const float up = std::clamp((y + 0.5f), 0.0f, 1.0f); // 0 below -0.5, 1 above 0.5
        for (float x : {-0.2f, 0.2f}) {
            v.push_back({x, y, 0});
            w.push_back({1 - up, up, 0, 0, 0, 1, 0, 0});
        }
    }
    std::vector<int> tris;
    for (int r = 0; r + 1 < rows; ++r) {
        const int a = r * 2;
        tris.insert(tris.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
    auto m = MakeRef<Mesh>();
    m->name("Strip");
    m->vertices(v);
    m->triangles(tris);
    m->RecalculateNormals();
    m->boneWeights(w);
    return m;
}

struct Rig {
    Ref<SkinnedMeshRenderer> skin;
    Ref<SceneObject> root, lower, upper;
};

/// A strip bound to two bones at y = -1 and y = 0, drawn unlit in white.
Rig MakeRig() {
    Rig r;
    r.root = SceneObject::Create("Character");
    r.lower = SceneObject::Create("Lower");
    r.lower->transform()->SetParent(r.root->transform(), false);
    r.lower->transform()->localPosition({0, -1, 0});
    r.upper = SceneObject::Create("Upper");
    r.upper->transform()->SetParent(r.lower->transform(), false);
    r.upper->transform()->localPosition({0, 1, 0});
    auto body = SceneObject::Create("Body");
    body->transform()->SetParent(r.root->transform(), false);
    r.skin = body->AddComponent<SkinnedMeshRenderer>();
    Ref<Mesh> mesh = Strip();
    // Bind poses: the inverse of each bone's placement when bound.
    mesh->bindposes({r.lower->transform()->worldToLocalMatrix(), r.upper->transform()->worldToLocalMatrix()});
    r.skin->sharedMesh(mesh);
    r.skin->bones({r.lower->transform(), r.upper->transform()});
    r.skin->rootBone(r.lower->transform());
    auto mat = MakeRef<Material>(Shader::Find("Kalvet/Unlit"));
    mat->SetFloat("_Cull", 0);
    r.skin->sharedMaterial(mat);
    return r;
}

Vector3 TopOf(const Mesh& m) {
    return m.vertices().back();
}

int Differing(const Texture2D& a, const Texture2D& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::fabs(a.GetPixel(x, y).r - b.GetPixel(x, y).r) > 0.1f) ++n;
    return n;
}

} // namespace

class SkinningTest : public GraphicsTest {};

TEST_F(SkinningTest, GpuSkinningDrawsWhatBakeMeshGives) {
    auto cam = MakeCamera();
    cam->Owner()->transform()->position({0, 0, -5});
    cam->Owner()->transform()->rotation(Quaternion());
    Rig r = MakeRig();
    // Bend the upper half 90 degrees to the side, and turn the whole character a little.
    r.upper->transform()->localRotation(Quaternion::Euler(0, 0, 90));
    r.root->transform()->position({0.3f, 0, 0});

    auto gpu = Frame();
    ASSERT_TRUE(gpu->EncodeToPNG().size() > 0);
    WriteFileAtomically(Picture("skinned_gpu.png"), gpu->EncodeToPNG());
    // The bent top lies to the left of the bone (a left-handed z turn sends +y to -x).
    Vector3 top = r.root->transform()->TransformPoint({-0.9f, 0, 0});
    EXPECT_GT(At(*gpu, *cam, top).r, 0.9f) << "the upper half bends with its bone";
    EXPECT_LT(At(*gpu, *cam, r.root->transform()->TransformPoint({0, 0.8f, 0})).r, 0.1f)
        << "nothing is left where the upper half was bound";

    // The baked mesh drawn plainly covers the same pixels.
    auto baked = MakeRef<Mesh>();
    r.skin->BakeMesh(baked);
    auto plain = SceneObject::Create("Baked");
    plain->transform()->SetParent(r.skin->Owner()->transform(), false);
    plain->AddComponent<MeshFilter>()->sharedMesh(baked);
    plain->AddComponent<MeshRenderer>()->sharedMaterial(r.skin->sharedMaterial());
    r.skin->enabled(false);
    auto cpu = Frame();
    WriteFileAtomically(Picture("skinned_baked.png"), cpu->EncodeToPNG());
    EXPECT_LE(Differing(*gpu, *cpu), 2) << "GPU skinning and BakeMesh agree";

    // A ray hits the bent half where it is drawn, and misses where it was bound.
    r.skin->enabled(true);
    float d;
    Vector2 uv;
    int tri;
    EXPECT_TRUE(r.skin->Raycast({top + Vector3(0, 0, -5), {0, 0, 1}}, d, uv, tri));
    EXPECT_NEAR(d, 5, 1e-3f);
    EXPECT_FALSE(
        r.skin->Raycast({r.root->transform()->TransformPoint({0, 0.8f, -5}), {0, 0, 1}}, d, uv, tri));

    // Bounds follow the bones.
    Bounds b = r.skin->bounds();
    EXPECT_LT(b.min().x, top.x + 0.05f) << "the bent half is inside the bounds";
    EXPECT_LT(b.max().y, r.root->transform()->position().y + 0.3f);
}

TEST_F(SkinningTest, EmptyAndDestroyedBonesLeaveTheBindPose) {
    Rig r = MakeRig();
    const Vector3 bound = TopOf(*r.skin->sharedMesh());
    r.upper->transform()->localRotation(Quaternion::Euler(0, 0, 90));
    auto baked = MakeRef<Mesh>();
    r.skin->BakeMesh(baked);
    EXPECT_GT((TopOf(*baked) - bound).magnitude(), 0.5f);

    r.skin->bones({r.lower->transform()}); // the second slot is missing
    r.skin->BakeMesh(baked);
    EXPECT_LT((TopOf(*baked) - bound).magnitude(), 1e-4f);

    r.skin->bones({r.lower->transform(), r.upper->transform()});
    SceneObject::DestroyImmediate(r.upper);
    r.skin->BakeMesh(baked);
    EXPECT_LT((TopOf(*baked) - bound).magnitude(), 1e-4f);
    Frame(); // draws without a complaint
    EXPECT_GE(baked->vertexCount(), 18);
}

TEST_F(SkinningTest, BlendShapesMoveVerticesByWeight) {
    Rig r = MakeRig();
    Ref<Mesh> mesh = r.skin->sharedMesh();
    std::vector<Vector3> lift(mesh->vertices().size(), Vector3(0, 0, 0));
    lift.back() = {0, 1, 0};
    mesh->AddBlendShape("Stretch", lift, {});
    EXPECT_THROW(mesh->AddBlendShape("Stretch", lift, {}), ArgumentError);
    EXPECT_THROW(mesh->AddBlendShape("Short", {{0, 0, 0}}, {}), ArgumentError);
    EXPECT_THROW(r.skin->SetBlendShapeWeight(1, 50), OutOfRangeError);
    const Vector3 bound = TopOf(*mesh);
    r.skin->SetBlendShapeWeight(mesh->GetBlendShapeIndex("Stretch"), 50);
    auto baked = MakeRef<Mesh>();
    r.skin->BakeMesh(baked);
    EXPECT_NEAR(TopOf(*baked).y, bound.y + 0.5f, 1e-4f);
    EXPECT_GT(r.skin->bounds().max().y, bound.y + 0.45f);
    Frame();
}

TEST_F(SkinningTest, MeshAssetsKeepTheSkinAndRefuseDamagedOnes) {
    Rig r = MakeRig();
    Ref<Mesh> mesh = r.skin->sharedMesh();
    mesh->AddBlendShape("Lean", std::vector<Vector3>(mesh->vertices().size(), Vector3(0.1f, 0, 0)),
                        std::vector<Vector3>(mesh->vertices().size(), Vector3(0, 0, 0)));
    const std::string bytes = mesh->Encode();
    Ref<Mesh> back = Mesh::Decode(bytes, "Strip");
    EXPECT_EQ(back->boneWeights(), mesh->boneWeights());
    EXPECT_EQ(back->bindposes(), mesh->bindposes());
    ASSERT_EQ(back->blendShapeCount(), 1);
    EXPECT_EQ(back->GetBlendShapeName(0), "Lean");
    EXPECT_EQ(back->blendShapes()[0].deltaVertices, mesh->blendShapes()[0].deltaVertices);

    // A bone index past the bind poses names the asset.
    auto bad = Strip();
    auto w = bad->boneWeights();
    w[3].boneIndex1 = 7;
    bad->boneWeights(w);
    bad->bindposes({Matrix4x4(), Matrix4x4()});
    try {
        Mesh::Decode(bad->Encode(), "Broken");
        FAIL() << "a bone index past the bind poses is damage";
    } catch (const FormatError& e) {
        EXPECT_NE(e.Message().find("Broken"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("bone index 7"), std::string::npos) << e.Message();
    }
    // Every cut of the asset is refused, never read past its end.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7)
        EXPECT_THROW(Mesh::Decode(std::string_view(bytes).substr(0, cut), "Cut"), FormatError);
}

} // namespace GraphicsTest
