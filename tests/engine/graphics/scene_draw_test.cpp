// Meshes, renderers and cameras, drawn.
#include "graphics_fixture.h"

#include "engine/base/base64.h"
#include "engine/base/file.h"
#include "engine/graphics/texture.h"

#include <fmt/format.h>

#include <cstring>

namespace GraphicsTest {

class SceneDrawTest : public GraphicsTest {
protected:
    // Draws a whole frame on each call, so it shows settings changed just before it, and it also
    // sends the visibility notices of that frame.
    Color Centre() { return Frame()->GetPixel(kWidth / 2, kHeight / 2); }
};

TEST_F(SceneDrawTest, SubmeshesDrawWithTheirSlotsAndIndexFormats) {
    auto cam = MakeCamera();
    cam->Owner()->transform()->position({0, 0, -5});
    cam->Owner()->transform()->rotation({});
    cam->orthographic(true);
    // Shows y from -1 to 1 and, at 96 x 64, x from -1.5 to 1.5. The mesh reaches from -2 to 2 and
    // fills the view, with the seam between its halves in the middle.
    cam->orthographicSize(1);
    for (IndexFormat f : {IndexFormat::UInt16, IndexFormat::UInt32}) {
        auto m = MakeRef<Mesh>();
        m->indexFormat(f);
        // Vertices 1 and 3 lie on the seam and serve both submeshes, so each index list reaches
        // into the same vertex array.
        m->vertices({{-2, -1, 0}, {0, -1, 0}, {-2, 1, 0}, {0, 1, 0}, {2, -1, 0}, {2, 1, 0}});
        m->subMeshCount(2);
        m->SetTriangles({0, 2, 1, 1, 2, 3}, 0);
        m->SetTriangles({1, 3, 4, 4, 3, 5}, 1);
        auto r = Place(m, Unlit(Color::red()), {0, 0, 0});
        // One material per submesh, in order: slot 0 paints the left half and slot 1 the right.
        r->sharedMaterials({Unlit(Color::red()), Unlit(Color::blue())});
        auto shot = Frame();
        EXPECT_TRUE(Near(shot->GetPixel(kWidth / 4, kHeight / 2), Color::red()));
        EXPECT_TRUE(Near(shot->GetPixel(3 * kWidth / 4, kHeight / 2), Color::blue()));
        // Removed at once, so that the picture of the second round cannot come from the mesh of
        // the first, which has the same shape and place.
        SceneObject::DestroyImmediate(r->sceneObject());
    }
}

TEST_F(SceneDrawTest, MeshesRefuseIndicesPastTheirVertices) {
    auto m = MakeRef<Mesh>();
    m->vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Index 3 is one past the last of three vertices; the next line fails for another reason, a
    // count that is no multiple of three.
    EXPECT_THROW(m->triangles({0, 1, 3}), ArgumentError);
    EXPECT_THROW(m->triangles({0, 1}), ArgumentError);
    // The mesh has one submesh, so 4 is an error of the submesh number and has its own exception
    // type; the index itself would be fine.
    EXPECT_THROW(m->SetIndices({0}, MeshTopology::Points, 4), OutOfRangeError);
    m->triangles({0, 2, 1});
    // Only index 2 loses its vertex, but the whole list goes: the check below finds no indices,
    // not the two that would still be good.
    m->vertices({{0, 0, 0}, {1, 0, 0}});
    EXPECT_TRUE(m->GetIndices(0).empty()) << "indices past the new end are dropped";
    m->SetIndices({0, 1}, MeshTopology::Points, 0);
    EXPECT_EQ(m->GetTopology(0), MeshTopology::Points);
    // The bounds follow the two vertices that are left, (0, 0, 0) and (1, 0, 0), and no longer the
    // old triangle.
    EXPECT_EQ(m->bounds().size(), Vector3(1, 0, 0));
}

TEST_F(SceneDrawTest, GltfLoadsAndDamagedFilesAreErrors) {
    // One triangle: positions and indices in a buffer given as a data URI.
    float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::uint16_t idx[3] = {0, 1, 2};
    // The raw bytes are the glTF buffer: 9 floats make 36 bytes and 3 indices of 2 bytes make 6,
    // the 42 that the JSON states. The views below start at 0 and 36 accordingly.
    std::string bin(reinterpret_cast<const char*>(pos), sizeof pos);
    bin.append(reinterpret_cast<const char*>(idx), sizeof idx);
    // Changes only the number of positions the accessor claims and the address of the buffer; the
    // data stays the same, which makes a false count easy to build.
    auto gltf = [&](int count, const std::string& uri) {
        return fmt::format(R"({{"asset":{{"version":"2.0"}},"buffers":[{{"byteLength":42,"uri":"{}"}}],
"bufferViews":[{{"buffer":0,"byteOffset":0,"byteLength":36}},{{"buffer":0,"byteOffset":36,"byteLength":6}}],
"accessors":[{{"bufferView":0,"componentType":5126,"count":{},"type":"VEC3","max":[1,1,0],"min":[0,0,0]}},
{{"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}}],
"meshes":[{{"name":"Tri","primitives":[{{"attributes":{{"POSITION":0}},"indices":1}}]}}]}})",
                           uri, count);
    };
    std::string uri = "data:application/octet-stream;base64," + Base64Encode(bin);
    auto meshes = Mesh::LoadGltf(gltf(3, uri), "tri.gltf");
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->name(), "Tri");
    EXPECT_EQ(meshes[0]->vertexCount(), 3);
    // Mirroring negates x, so (1, 0, 0) becomes (-1, 0, 0). It also turns the triangle's winding
    // round, which is why the next check finds its last two indices swapped.
    EXPECT_EQ(meshes[0]->vertices()[1], Vector3(-1, 0, 0)) << "mirrored into left-handed space";
    EXPECT_EQ(meshes[0]->GetTriangles(0), (std::vector<int>{0, 2, 1}))
        << "wound clockwise, so that it still faces +z, as its normal does";
    // The file holds no normals, so the loader has worked out one per vertex.
    EXPECT_EQ(meshes[0]->normals().size(), 3u);

    // Nine positions need 9 * 12 = 108 bytes, but the view has 36.
    EXPECT_THROW(Mesh::LoadGltf(gltf(9, uri), "long.gltf"), FormatError) << "an accessor past its buffer";
    EXPECT_THROW(Mesh::LoadGltf(std::string("{\"asset\":"), "cut.gltf"), FormatError);
    // The length is passed because the text contains zero bytes and would otherwise end at the
    // first. Eight bytes stop short of the 12-byte header of a binary glTF file.
    EXPECT_THROW(Mesh::LoadGltf(std::string("glTF\x02\0\0\0", 8), "cut.glb"), FormatError);
    // A buffer beside the file loads; one outside its folder does not.
    auto dir = std::filesystem::current_path() / "gltf_case";
    std::filesystem::create_directories(dir / "inner");
    WriteFileAtomically(dir / "inner" / "tri.bin", bin);
    WriteFileAtomically(dir / "inner" / "ok.gltf", gltf(3, "tri.bin"));
    WriteFileAtomically(dir / "inner" / "escape.gltf", gltf(3, "../tri.bin"));
    // The file that escape.gltf points to does exist, so its refusal comes from the path leaving
    // the folder and not from a missing buffer.
    WriteFileAtomically(dir / "tri.bin", bin);
    EXPECT_EQ(Mesh::LoadGltf(dir / "inner" / "ok.gltf").size(), 1u);
    EXPECT_THROW(Mesh::LoadGltf(dir / "inner" / "escape.gltf"), FormatError);
}

TEST_F(SceneDrawTest, MeshAssetsKeepEverythingAndDamagedOnesAreErrors) {
    auto m = Cube();
    m->name("Crate");
    // Colours come one per vertex, so the list is sized from the cube's own count.
    m->colors(std::vector<Color>(static_cast<std::size_t>(m->vertexCount()), Color::red()));
    // The second submesh gets lines while the first keeps its triangles, so the topology has to be
    // stored for each submesh.
    m->subMeshCount(2);
    m->SetIndices({0, 1}, MeshTopology::Lines, 1);
    const std::string bytes = m->Encode();
    auto back = Mesh::Decode(bytes, "crate");
    EXPECT_EQ(back->name(), "Crate");
    EXPECT_EQ(back->vertices(), m->vertices());
    EXPECT_EQ(back->normals(), m->normals());
    EXPECT_EQ(back->uv(), m->uv());
    EXPECT_EQ(back->colors(), m->colors());
    // An attribute that was never set has to come back empty, not filled with defaults.
    EXPECT_TRUE(back->tangents().empty());
    EXPECT_EQ(back->GetIndices(0), m->GetIndices(0));
    EXPECT_EQ(back->GetTopology(1), MeshTopology::Lines);
    EXPECT_EQ(back->bounds().center, m->bounds().center);
    EXPECT_EQ(back->bounds().extents, m->bounds().extents);
    // Encoding the copy again compares the stored form as a whole, including what the checks above
    // do not read.
    EXPECT_EQ(back->Encode(), bytes);
    // Every cut, and a byte changed anywhere, is refused or gives a mesh; never more.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(Mesh::Decode(std::string_view(bytes).substr(0, n), "cut"), FormatError) << n;
    // A step of 7 keeps the loop short and still reaches each byte of a four-byte value in turn:
    // 0, 7, 14 and 21 fall on bytes 0, 3, 2 and 1.
    for (std::size_t i = 0; i < bytes.size(); i += 7) {
        std::string changed = bytes;
        changed[i] = static_cast<char>(changed[i] ^ 0x5a);
        // Both results are fine, a mesh or a FormatError. Any other exception leaves the loop and
        // fails the test.
        try {
            Mesh::Decode(changed, "changed");
        } catch (const FormatError&) {
        }
    }
    std::string far = bytes;
    const std::uint32_t past = 1000;
    // The size and structure of the data stay valid, so only a check of the index against the
    // vertex count can refuse it.
    std::memcpy(far.data() + far.size() - 4, &past, 4); // the last index of the last submesh
    EXPECT_THROW(Mesh::Decode(far, "far"), FormatError);
}

TEST_F(SceneDrawTest, MaterialAssetsNameTheFieldTheyCannotUse) {
    auto bricks = MakeRef<Texture2D>(2, 2);
    // Stands in for the asset lookup and returns null for an unknown name; the parser has to turn
    // that into an error that names the property.
    auto texture = [&](std::string_view name) { return name == "bricks" ? Ref<Texture>(bricks) : nullptr; };
    auto m = Material::Parse(R"({"shader": "Kalvet/Lit", "name": "Wall", "renderQueue": 2450,
        "keywords": ["_ALPHATEST_ON"], "properties": {"_Color": [1, 0, 0, 1], "_Cutoff": 0.25,
        "_MainTex": {"$asset": "bricks"}}})",
                             "wall.mat.json", texture);
    EXPECT_EQ(m->name(), "Wall");
    EXPECT_EQ(m->shader(), Shader::Find("Kalvet/Lit"));
    EXPECT_EQ(m->renderQueue(), 2450);
    EXPECT_TRUE(m->IsKeywordEnabled("_ALPHATEST_ON"));
    EXPECT_EQ(m->color(), Color::red());
    EXPECT_FLOAT_EQ(m->GetFloat("_Cutoff"), 0.25f);
    EXPECT_EQ(m->mainTexture(), bricks);
    // Each pair is a faulty material and a part of the message it must give. The message leads to
    // the field, nested ones by their path, such as properties._Color; JSON that breaks off has no
    // field, so there only the file name is expected.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"properties": {}})", "wall.mat.json: shader:"},
        {R"({"shader": "No/Such"})", "shader: there is no shader 'No/Such'"},
        {R"({"shader": "Kalvet/Lit", "colour": 1})", "colour: a material has no 'colour'"},
        {R"({"shader": "Kalvet/Lit", "properties": {"_Colour": [1, 0, 0, 1]}})", "properties._Colour:"},
        {R"({"shader": "Kalvet/Lit", "properties": {"_Color": [1, 0]}})", "properties._Color: a colour"},
        {R"({"shader": "Kalvet/Lit", "properties": {"_MainTex": {"$asset": "moss"}}})",
         "properties._MainTex: there is no texture 'moss'"},
        {R"({"shader": "Kalvet/Lit", "renderQueue": 9000})", "renderQueue:"},
        {R"({"shader": )", "wall.mat.json: "},
    };
    for (const auto& [json, expected] : bad) {
        try {
            Material::Parse(json, "wall.mat.json", texture);
            // Reached only when the faulty text was accepted. It records the failure and goes on,
            // so one run shows every case that fails.
            ADD_FAILURE() << json;
        } catch (const FormatError& e) {
            EXPECT_NE(e.Message().find(expected), std::string::npos) << e.Message();
        }
    }
}

TEST_F(SceneDrawTest, SortingLayersOrdersAndQueues) {
    auto cam = MakeCamera();
    cam->Owner()->transform()->position({0, 0, -5});
    cam->Owner()->transform()->rotation({});
    auto front = Unlit(Color::red()), back = Unlit(Color::blue());
    for (auto& m : {front, back}) {
        // Without depth writing the quad drawn last wins. With it, the nearer quad would hide the
        // farther one in any order, and the sorting could not be seen.
        m->SetFloat("_ZWrite", 0);
        m->renderQueue(RenderQueue::Transparent);
    }
    // Back to front by distance: the nearer red covers the blue.
    auto near = Place(Quad(4), front, {0, 0, -1});
    auto far = Place(Quad(4), back, {0, 0, 1});
    EXPECT_TRUE(Near(Centre(), Color::red()));
    // A higher sorting order draws later whatever the distance.
    far->sortingOrder(1);
    // Blue stands at z = 1, behind red at z = -1, and still covers it, because order 1 comes after
    // the default order 0.
    EXPECT_TRUE(Near(Centre(), Color::blue()));
    // A later sorting layer wins over any order.
    int top = SortingLayer::Add("Top");
    near->sortingLayerID(top);
    // Red still has sorting order 0 against blue's 1, so the layer is compared before the order.
    EXPECT_TRUE(Near(Centre(), Color::red()));
    EXPECT_EQ(near->sortingLayerName(), "Top");
}

// Counts the changes it is told of, not the frames, so a renderer that stays visible or stays
// hidden must leave both numbers as they are.
class Watcher : public Component, public VisibilityListener {
public:
    int seen = 0, lost = 0;
    void OnBecameVisible() override { ++seen; }
    void OnBecameInvisible() override { ++lost; }
};

TEST_F(SceneDrawTest, CullingMasksAndVisibilityNotices) {
    auto cam = MakeCamera();
    auto r = Place(Cube(), Unlit(Color::white()), {0, 0, 0});
    // Sits on the same object as the renderer, since that is where the visibility notices go.
    auto w = r->Owner()->transform()->sceneObject()->AddComponent<Watcher>();
    EXPECT_TRUE(Near(Centre(), Color::white()));
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(w->seen, 1);
    r->Owner()->layer(3);
    // Every layer except 3, the one the cube has just moved to, so the camera no longer takes it
    // although it is in view.
    cam->cullingMask(~(1 << 3));
    EXPECT_TRUE(Near(Centre(), Color::black()));
    EXPECT_EQ(w->lost, 1);
    // All bits set means every layer, so from here on only the cube's position and enabled flag
    // can hide it.
    cam->cullingMask(-1);
    r->Owner()->transform()->position({0, 0, -50}); // behind the camera
    Frame();
    EXPECT_FALSE(r->isVisible());
    r->Owner()->transform()->position({0, 0, 0});
    Frame();
    r->enabled(false);
    Frame();
    // Traced over the frames: seen 1, masked out 1 lost, behind the camera no change as it was
    // already hidden, back in view 2 seen, disabled 2 lost.
    EXPECT_EQ(w->seen, 2);
    EXPECT_EQ(w->lost, 2);
}

TEST_F(SceneDrawTest, PropertyBlocksPerRendererAndSlot) {
    auto cam = MakeCamera();
    auto shared = Unlit(Color::white());
    auto a = Place(Cube(), shared, {-1.2f, 0, 0});
    auto b = Place(Cube(), shared, {1.2f, 0, 0});
    auto block = MakeRef<MaterialPropertyBlock>();
    block->SetColor("_Color", Color::green());
    b->SetPropertyBlock(block);
    auto shot = Frame();
    // The points lie on the front faces, half a unit before the cubes' centres, and are projected
    // so that the pixels follow the camera's perspective.
    Vector3 pa = cam->WorldToScreenPoint({-1.2f, 0, -0.5f}), pb = cam->WorldToScreenPoint({1.2f, 0, -0.5f});
    // Both cubes share one material, so the block on the right cube must not reach the left one.
    EXPECT_TRUE(Near(shot->GetPixel(int(pa.x), int(pa.y)), Color::white()));
    EXPECT_TRUE(Near(shot->GetPixel(int(pb.x), int(pb.y)), Color::green()));
    // A slot's own block wins over the one for every slot, and reading it back keeps its values.
    auto slot = MakeRef<MaterialPropertyBlock>();
    slot->SetColor("_Color", Color::red());
    b->SetPropertyBlock(slot, 0);
    auto got = MakeRef<MaterialPropertyBlock>();
    // Fills the new block with the slot's values. Setting it again with a texture added keeps the
    // cube red only if _Color came along, and a white texture leaves that colour as it is.
    b->GetPropertyBlock(got, 0);
    got->SetTexture("_MainTex", Texture::white());
    b->SetPropertyBlock(got, 0);
    shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(int(pb.x), int(pb.y)), Color::red()));
    // The renderer's own material copy leaves the shared one alone.
    a->material()->color(Color::blue());
    // The blue went into a copy that belongs to this renderer; other renderers with the shared
    // material stay white.
    EXPECT_EQ(shared->color(), Color::white());
    shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(int(pa.x), int(pa.y)), Color::blue()));
}

TEST_F(SceneDrawTest, SpritesDrawTheirRectangle) {
    auto cam = MakeCamera();
    cam->Owner()->transform()->position({0, 0, -5});
    cam->Owner()->transform()->rotation({});
    cam->orthographic(true);
    // Shows 1 unit in height and 1.5 in width. Two texels at 2 per unit make the sprite a square
    // of one unit in the middle of that view.
    cam->orthographicSize(0.5f);
    auto tex = MakeRef<Texture2D>(4, 2, TextureFormat::RGBA32, false);
    // Point sampling keeps the red texels beside the rectangle from bleeding into the green ones.
    tex->filterMode(FilterMode::Point);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, x < 2 ? Color::red() : Color::green());
    // SetPixel changes the texture's pixels in memory; Apply sends them to the device, where the
    // sprite is drawn from.
    tex->Apply();
    auto o = SceneObject::Create("Sprite");
    auto sr = o->AddComponent<SpriteRenderer>();
    sr->sprite(Sprite::Create(tex, Rect(2, 0, 2, 2), {0.5f, 0.5f}, 2));
    EXPECT_TRUE(Near(Centre(), Color::green()));
    sr->color(Color(1, 1, 1, 0.5f));
    EXPECT_TRUE(Near(Centre(), Color(0, 0.5f, 0, 1), 0.03f)) << "blended by alpha";
    // The rectangle would reach from x = 3 to 5 in a texture 4 wide.
    EXPECT_THROW(Sprite::Create(tex, Rect(3, 0, 2, 2), {0, 0}), ArgumentError);
}

TEST_F(SceneDrawTest, CameraConversionsRoundTrip) {
    auto cam = MakeCamera();
    // The viewport starts away from the left edge and is half as wide as the screen, so a
    // conversion that leaves out its offset or width cannot come back to the same point.
    cam->rect(Rect(0.25f, 0, 0.5f, 1));
    for (bool ortho : {false, true}) {
        cam->orthographic(ortho);
        Vector3 w{0.3f, 0.2f, 1.5f};
        Vector3 s = cam->WorldToScreenPoint(w);
        EXPECT_TRUE(NearlyEqual(cam->ScreenToWorldPoint(s), w, 1e-3f)) << ortho;
        Vector3 v = cam->WorldToViewportPoint({0, 0, 0});
        EXPECT_NEAR(v.x, 0.5f, 1e-4f);
        // The camera at (0, 1, -5) looks straight at the origin, so the distance along the view is
        // the full sqrt(1 + 25).
        EXPECT_NEAR(v.z, std::sqrt(26.0f), 1e-3f) << "z is the distance along the view";
        Ray ray = cam->ScreenPointToRay(s);
        // Measured from the ray's own origin and not from the camera, because orthographic rays
        // start at different points.
        Vector3 toW = (w - ray.origin).normalized();
        EXPECT_TRUE(NearlyEqual(toW, ray.direction, 1e-3f));
    }
    // 0.25 * 96 = 24 and 0.5 * 96 = 48, at the full height of 64.
    EXPECT_EQ(cam->pixelRect(), Rect(24, 0, 48, 64));
}

TEST_F(SceneDrawTest, DegenerateSettingsDoNotCrash) {
    auto cam = MakeCamera();
    Place(Cube(), Unlit(Color::white()), {0, 0, 0});
    cam->fieldOfView(0);
    Frame();
    cam->fieldOfView(60);
    cam->nearClipPlane(5);
    // Near and far planes at the same distance leave a depth range of zero to divide by.
    cam->farClipPlane(5);
    Frame();
    cam->orthographic(true);
    cam->orthographicSize(0);
    Frame();
    // The earlier settings stay in force apart from the field of view, so this empty viewport
    // comes on top of an orthographic size of 0 and equal planes.
    cam->rect(Rect(0.5f, 0.5f, 0, 0));
    Frame();
    // The conversion has to invert a projection that has no inverse here, and must still give
    // finite numbers.
    Vector3 p = cam->ScreenToWorldPoint({1, 1, 1});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(SceneDrawTest, DepthOrderViewportsAndClearFlags) {
    auto first = MakeCamera(Color::red());
    auto second = MakeCamera(Color::blue());
    second->rect(Rect(0.5f, 0, 0.5f, 1));
    first->depth(0);
    second->depth(1);
    auto shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(10, 10), Color::red()));
    EXPECT_TRUE(Near(shot->GetPixel(kWidth - 10, 10), Color::blue()));
    // Now below the first camera's 0, so the second one draws first, over the whole screen, and
    // the first one's red clear covers it.
    second->depth(-1);
    second->rect(Rect(0, 0, 1, 1));
    shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(kWidth - 10, 10), Color::red())) << "the deeper camera draws last";
    first->clearFlags(CameraClearFlags::Depth);
    shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(kWidth - 10, 10), Color::blue())) << "depth-only keeps the picture below";
}

TEST_F(SceneDrawTest, RenderOnDemandProjectionOverrideAndOverlays) {
    auto cam = MakeCamera(Color::black());
    Place(Cube(), Unlit(Color::white()), {0, 0, 0});
    auto rt = MakeRef<RenderTexture>(16, 16, 24);
    cam->targetTexture(rt);
    // A disabled camera is left out of the frame loop, so the picture in the target comes from the
    // Render call alone.
    cam->enabled(false);
    cam->Render();
    auto back = MakeRef<Texture2D>(16, 16, TextureFormat::RGBA32, false);
    Graphics::CopyTexture(rt, back);
    EXPECT_TRUE(Near(back->GetPixel(8, 8), Color::white()));
    // A projection that looks elsewhere sees nothing.
    cam->projectionMatrix(Matrix4x4::Translate({5, 0, 0}) * cam->projectionMatrix());
    // The shift is multiplied on the left and so acts after the projection: the cube's centre
    // moves from x = 0 to 5, far outside the visible -1 to 1.
    cam->Render();
    Graphics::CopyTexture(rt, back);
    EXPECT_TRUE(Near(back->GetPixel(8, 8), Color::black()));
    // The override stays until it is reset, and the checks below need the camera's normal view.
    cam->ResetProjectionMatrix();

    // An overlay draws over its base camera's picture, never alone.
    cam->targetTexture(nullptr);
    cam->enabled(true);
    auto ui = MakeCamera();
    ui->pipelineData().renderType = CameraRenderType::Overlay;
    ui->cullingMask(1 << 5);
    auto label = Place(Quad(0.4f), Unlit(Color::green()), {0, 1, -4}, "Label");
    label->Owner()->layer(5);
    // Layer 5 is split off completely: the base camera skips it and the overlay takes nothing
    // else, so green can come only from the overlay.
    cam->cullingMask(~(1 << 5));
    EXPECT_TRUE(Near(Centre(), Color::white())) << "not stacked: not drawn";
    cam->pipelineData().cameraStack.push_back(ui);
    EXPECT_TRUE(Near(Centre(), Color::green()));
}

TEST_F(SceneDrawTest, AnUnchangedSizeRebuildsNothing) {
    auto cam = MakeCamera();
    Place(Cube(), Unlit(Color::white()), {0, 0, 0});
    auto rt = MakeRef<RenderTexture>(32, 32, 24);
    auto other = MakeCamera();
    other->targetTexture(rt);
    Frame();
    // Taken after the first frame, when the screen's images exist, so that building them is not
    // counted.
    int screens = Screen::imageRebuilds();
    for (int i = 0; i < 5; ++i) {
        Screen::SetResolution(kWidth, kHeight);
        // The same width as before, which must not make the texture drop its storage and be
        // created again.
        rt->width(32);
        Frame();
    }
    EXPECT_EQ(Screen::imageRebuilds(), screens);
    EXPECT_EQ(rt->timesCreated(), 1);
    Screen::SetResolution(50, 40);
    auto shot = Frame();
    EXPECT_EQ(shot->width(), 50);
    // One change of size costs one rebuild, even though a full frame was drawn and read back after
    // it.
    EXPECT_EQ(Screen::imageRebuilds(), screens + 1);
    EXPECT_EQ(cam->pixelWidth(), 50) << "cameras follow the screen";
    // Window points count down from the top and screen points up from the bottom, so the window's
    // origin becomes y = 40, the new height.
    EXPECT_EQ(Screen::FromWindow({0, 0}), Vector2(0, 40)) << "touches follow it too";
}

} // namespace GraphicsTest
