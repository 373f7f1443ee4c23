// glTF as content: a file of three meshes and two materials packs into a template of its node
// tree, mesh assets and material assets; Lua loads it and a template that names one of its
// meshes; the packed model draws as the file does when loaded directly.
#include "game_fixture.h"

#include "engine/base/base64.h"
#include "engine/base/json.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/light.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/texture.h"

#include <cmath>
#include <cstring>

using Engine::Color;
using Engine::Json;
using Engine::Quaternion;
using Engine::Ref;
using Engine::Vector3;

namespace {

/// Builds a glTF file: meshes of flat-shaded triangles in one embedded buffer.
class GltfWriter {
public:
    // One draw part of a mesh. Positions and normals run in parallel; uvs is either empty or holds
    // one entry a position. A material of -1 means that none is written to the file.
    struct Primitive {
        std::vector<Vector3> positions, normals;
        std::vector<Engine::Vector2> uvs;
        int material = -1;
    };

    // Appends three vertices that all carry the face's normal. Nothing is shared between
    // triangles, which keeps the shading flat and lets the file do without indices: each three
    // vertices in a row are one triangle.
    void Triangle(Primitive& p, Vector3 a, Vector3 b, Vector3 c) {
        // glTF's front faces wind counter-clockwise.
        Vector3 n = Vector3::Cross(b - a, c - a).normalized();
        for (Vector3 v : {a, b, c}) p.positions.push_back(v), p.normals.push_back(n);
    }
    // Splits along the diagonal from a to c. The corners must be given in order around the edge,
    // counter-clockwise seen from the front; both halves then face the same way.
    void Quad(Primitive& p, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
        Triangle(p, a, b, c);
        Triangle(p, a, c, d);
    }
    // A cube of side 1 around its origin: 6 quads of 2 triangles make 36 vertices. The corner
    // order decides which way a face looks. For +z, v5 - v4 is (1, 0, 0) and v6 - v4 is (1, 1, 0),
    // whose cross product is (0, 0, 1), outward.
    Primitive Box(int material) {
        Primitive p;
        p.material = material;
        const float h = 0.5f;
        Vector3 v[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                        {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
        Quad(p, v[0], v[3], v[2], v[1]); // -z
        Quad(p, v[4], v[5], v[6], v[7]); // +z
        Quad(p, v[0], v[4], v[7], v[3]); // -x
        Quad(p, v[1], v[2], v[6], v[5]); // +x
        Quad(p, v[3], v[7], v[6], v[2]); // +y
        Quad(p, v[0], v[1], v[5], v[4]); // -y
        return p;
    }
    // The base lies at y = 0 and the tip at y = 1, so its origin is the point it stands on. Four
    // sides and a base quad give 4 * 3 + 6 = 18 vertices.
    Primitive Pyramid(int material) {
        Primitive p;
        p.material = material;
        Vector3 top{0, 1, 0}, a{-0.5f, 0, -0.5f}, b{0.5f, 0, -0.5f}, c{0.5f, 0, 0.5f}, d{-0.5f, 0, 0.5f};
        Triangle(p, a, top, b);
        Triangle(p, b, top, c);
        Triangle(p, c, top, d);
        Triangle(p, d, top, a);
        Quad(p, a, b, c, d);
        return p;
    }
    /// A ground plate, its texture repeated once a unit.
    Primitive Plate(float x0, float x1, int material) {
        Primitive p;
        p.material = material;
        // Faces up only when x0 is less than x1: the cross product is (0, 6 * (x1 - x0), 0), so
        // swapped ends would turn the plate face down.
        Quad(p, {x0, 0, -3}, {x0, 0, 3}, {x1, 0, 3}, {x1, 0, -3});
        // The uvs are the ground coordinates themselves and leave the 0 to 1 range: a plate from 0
        // to 3 has u from 0 to 3 and v from -3 to 3. The checker repeats only if the sampler
        // wraps.
        for (const Vector3& v : p.positions) p.uvs.push_back({v.x, v.z});
        return p;
    }

    // Returns the mesh's index, which is how nodes refer to it. Each primitive brings its own
    // material, so their order here is the order of the renderer's material slots after loading.
    int Mesh(const std::string& name, std::vector<Primitive> prims) {
        Json m = Json::Object();
        m.Set("name", name);
        Json list = Json::Array();
        for (auto& p : prims) {
            Json attrs = Json::Object();
            // Only the positions ask for bounds: glTF requires min and max for POSITION, while
            // normals and uvs may go without.
            attrs.Set("POSITION", Accessor(p.positions, true));
            attrs.Set("NORMAL", Accessor(p.normals, false));
            if (!p.uvs.empty()) attrs.Set("TEXCOORD_0", Accessor(p.uvs, false));
            Json prim = Json::Object();
            prim.Set("attributes", std::move(attrs));
            if (p.material >= 0) prim.Set("material", p.material);
            list.Push(std::move(prim));
        }
        m.Set("primitives", std::move(list));
        meshes_.Push(std::move(m));
        return static_cast<int>(meshes_.Size() - 1);
    }
    /// A material; with a picture (PNG bytes), its base colour texture.
    void Material(const std::string& name, Color c, const std::string& png = {}) {
        // Materials get their index from the order of the calls, and none is returned: the caller
        // has to add them in the order that the primitives' numbers assume. A picture is reached
        // in three steps, from the material to a texture index and from there to an image index,
        // each read right after its push.
        Json pbr = Json::Object();
        if (!png.empty()) {
            Json image = Json::Object();
            image.Set("name", "checker");
            image.Set("uri", "data:image/png;base64," + Engine::Base64Encode(png));
            images_.Push(std::move(image));
            Json texture = Json::Object();
            texture.Set("source", static_cast<int>(images_.Size() - 1));
            textures_.Push(std::move(texture));
            Json info = Json::Object();
            info.Set("index", static_cast<int>(textures_.Size() - 1));
            pbr.Set("baseColorTexture", std::move(info));
        }
        Json f = Json::Array();
        for (float v : {c.r, c.g, c.b, c.a}) f.Push(v);
        pbr.Set("baseColorFactor", std::move(f));
        // Written out because glTF's default for a missing metallicFactor is 1, a full metal.
        // Together with roughness 1 this is the matte surface that the drawing test rebuilds by
        // hand.
        pbr.Set("metallicFactor", 0.0f);
        pbr.Set("roughnessFactor", 1.0f);
        Json m = Json::Object();
        m.Set("name", name);
        m.Set("pbrMetallicRoughness", std::move(pbr));
        materials_.Push(std::move(m));
    }
    void Node(Json node) { nodes_.Push(std::move(node)); }

    /// The JSON; its buffer is a data URI, or with binChunk the binary chunk of a .glb.
    std::string Text(const std::vector<int>& sceneNodes, bool binChunk = false) const {
        // The arrays are copied into the result, so the writer keeps its state. Without a uri, the
        // buffer stands for the binary chunk of the .glb; its length is the one before the chunk's
        // padding.
        Json buffer = Json::Object();
        buffer.Set("byteLength", static_cast<long long>(bin_.size()));
        if (!binChunk)
            buffer.Set("uri", "data:application/octet-stream;base64," + Engine::Base64Encode(bin_));
        Json buffers = Json::Array();
        buffers.Push(std::move(buffer));
        Json scene = Json::Object(), roots = Json::Array();
        for (int n : sceneNodes) roots.Push(n);
        scene.Set("nodes", std::move(roots));
        Json scenes = Json::Array();
        scenes.Push(std::move(scene));
        Json asset = Json::Object();
        asset.Set("version", "2.0");
        Json j = Json::Object();
        j.Set("asset", std::move(asset));
        j.Set("scene", 0);
        j.Set("scenes", std::move(scenes));
        j.Set("nodes", nodes_);
        j.Set("meshes", meshes_);
        j.Set("materials", materials_);
        if (images_.Size()) j.Set("images", images_), j.Set("textures", textures_);
        j.Set("accessors", accessors_);
        j.Set("bufferViews", views_);
        j.Set("buffers", std::move(buffers));
        return j.Dump(1);
    }
    const std::string& Bin() const { return bin_; }

private:
    // Appends the elements' raw bytes to the one buffer and describes them with a new view and a
    // new accessor, whose index it returns. V has to be plain packed floats. All data is 4-byte
    // floats, so each view starts on a multiple of 4 as glTF demands. The bytes are copied in the
    // machine's own order, which must be little-endian to match the format.
    template <class V>
    int Accessor(const std::vector<V>& v, bool bounds) {
        Json view = Json::Object();
        view.Set("buffer", 0);
        // Read before the bytes are appended, so it is where this data starts. For the box, 36
        // positions of 12 bytes start at 0 and the normals follow at 432.
        view.Set("byteOffset", static_cast<long long>(bin_.size()));
        view.Set("byteLength", static_cast<long long>(v.size() * sizeof(V)));
        for (const V& p : v) bin_.append(reinterpret_cast<const char*>(&p), sizeof(V));
        views_.Push(std::move(view));
        Json a = Json::Object();
        a.Set("bufferView", static_cast<int>(views_.Size() - 1));
        a.Set("componentType", 5126);
        a.Set("count", static_cast<long long>(v.size()));
        // The element size alone tells the two types apart: two floats are 8 bytes, three are 12.
        a.Set("type", sizeof(V) == 8 ? "VEC2" : "VEC3");
        // The bounds use x, y and z, so this part is compiled only for elements of three floats.
        if constexpr (sizeof(V) == 12)
            if (bounds) {
                // Starts from the first element, so a primitive with no positions must not be
                // passed here.
                Vector3 lo = v[0], hi = v[0];
                for (const Vector3& p : v) {
                    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
                }
                Json mn = Json::Array(), mx = Json::Array();
                for (float f : {lo.x, lo.y, lo.z}) mn.Push(f);
                for (float f : {hi.x, hi.y, hi.z}) mx.Push(f);
                a.Set("min", std::move(mn));
                a.Set("max", std::move(mx));
            }
        accessors_.Push(std::move(a));
        return static_cast<int>(accessors_.Size() - 1);
    }

    std::string bin_;
    Json meshes_ = Json::Array(), materials_ = Json::Array(), nodes_ = Json::Array(),
         accessors_ = Json::Array(), views_ = Json::Array(), images_ = Json::Array(),
         textures_ = Json::Array();
};

// Leaves out whatever is not given: a mesh below 0 or an empty list writes no property, and glTF's
// defaults (no move, no turn, scale 1) apply. The rotation is a quaternion in the order x, y, z,
// w, and children are node indices.
Json NodeJson(const std::string& name, int mesh, std::initializer_list<float> t,
              std::initializer_list<float> r, std::initializer_list<float> s,
              std::initializer_list<int> children = {}) {
    Json n = Json::Object();
    n.Set("name", name);
    if (mesh >= 0) n.Set("mesh", mesh);
    auto list = [](auto values) {
        Json a = Json::Array();
        for (auto v : values) a.Push(v);
        return a;
    };
    if (t.size()) n.Set("translation", list(t));
    if (r.size()) n.Set("rotation", list(r));
    if (s.size()) n.Set("scale", list(s));
    if (children.size()) n.Set("children", list(children));
    return n;
}

// Used both for the file and for the materials made by hand in the drawing test. They have to be
// the same values, or the two pictures would differ.
const Color kBrick(0.8f, 0.3f, 0.2f, 1), kSlate(0.2f, 0.4f, 0.9f, 1);

/// A 2 x 2 checker of white and grey, as a PNG file.
std::string CheckerPng() {
    auto t = Engine::MakeRef<Engine::Texture2D>(2, 2);
    t->SetPixel(0, 0, Color::white());
    t->SetPixel(1, 1, Color::white());
    t->SetPixel(1, 0, Color(0.4f, 0.4f, 0.4f, 1));
    t->SetPixel(0, 1, Color(0.4f, 0.4f, 0.4f, 1));
    t->Apply();
    return t->EncodeToPNG();
}

/// A house (a box with a pyramid roof as its child, turned 30 degrees about y) beside the
/// origin, on ground plates of both materials: three meshes, two materials, the second
/// textured with a checker.
std::string PropsGltf() {
    GltfWriter w;
    // The order fixes the indices used below: Brick is 0 and Slate is 1.
    w.Material("Brick", kBrick);
    w.Material("Slate", kSlate, CheckerPng());
    const int box = w.Mesh("Box", {w.Box(0)});
    const int roof = w.Mesh("Roof", {w.Pyramid(1)});
    // Two primitives with different materials make one mesh with two slots, brick for negative x
    // and slate for positive x as written in the file.
    const int ground = w.Mesh("Ground", {w.Plate(-3, 0, 0), w.Plate(0, 3, 1)});
    // A quaternion holds the sine and cosine of half the angle: for 30 degrees these are sin 15 =
    // 0.259 and cos 15 = 0.966, placed in y and w.
    const float s = std::sin(0.5f * 30 * 3.14159265f / 180), c = std::cos(0.5f * 30 * 3.14159265f / 180);
    // Child 1 is the node added next, so the order of the Node calls matters: House is 0, Top is 1
    // and Ground is 2.
    w.Node(NodeJson("House", box, {1, 0.5f, 0}, {0, s, 0, c}, {}, {1}));
    // The roof is placed by a matrix: turned 20 degrees about y, scaled, raised onto the box.
    Json top = NodeJson("Top", roof, {}, {}, {});
    const float rc = std::cos(20 * 3.14159265f / 180), rs = std::sin(20 * 3.14159265f / 180);
    Json matrix = Json::Array();
    // glTF stores matrices column by column, so each four numbers are one axis and the last four
    // are the position. With cos 20 = 0.940 the first number is 1.128. Raising by 0.5, half the
    // box's height, sets the roof on its top. The node has no translation, rotation or scale, as
    // glTF forbids these beside a matrix.
    for (float v : {1.2f * rc, 0.0f, -1.2f * rs, 0.0f, 0.0f, 0.8f, 0.0f, 0.0f, 1.2f * rs, 0.0f, 1.2f * rc,
                    0.0f, 0.0f, 0.5f, 0.0f, 1.0f})
        matrix.Push(v);
    top.Set("matrix", std::move(matrix));
    w.Node(std::move(top));
    w.Node(NodeJson("Ground", ground, {0, 0, 0}, {}, {}));
    // Only House and Ground are roots; Top is reached as the child of House.
    return w.Text({0, 2});
}

/// One mesh, no material, as a binary file with its buffer in the file's binary chunk.
std::string LampGlb() {
    GltfWriter w;
    w.Mesh("Shade", {w.Pyramid(-1)});
    w.Node(NodeJson("Shade", 0, {}, {}, {}));
    // Both chunks of a .glb must have lengths that are multiples of 4, so the JSON is filled up
    // with spaces and the binary part with zero bytes. This has to happen before the lengths are
    // written, as they include the padding.
    std::string json = w.Text({0}, true), bin = w.Bin();
    while (json.size() % 4) json += ' ';
    while (bin.size() % 4) bin += '\0';
    std::string glb = "glTF";
    auto u32 = [&](std::uint32_t v) { glb.append(reinterpret_cast<const char*>(&v), 4); };
    u32(2);
    // The length of the whole file: 12 bytes of file header, then each chunk with 8 bytes for its
    // own length and type.
    u32(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
    u32(static_cast<std::uint32_t>(json.size()));
    u32(0x4E4F534A); // "JSON"
    glb += json;
    u32(static_cast<std::uint32_t>(bin.size()));
    u32(0x004E4942); // "BIN"
    return glb + bin;
}

// Adds a graphics device to the packed game, so that models can be drawn and read back. The
// picture is small, 160 by 120, because the drawing test compares it pixel by pixel.
class GltfPackTest : public GameTest {
protected:
    static constexpr int kWidth = 160, kHeight = 120;
    void SetUp() override {
        GameTest::SetUp();
        Engine::GraphicsOptions o;
        o.width = kWidth;
        o.height = kHeight;
        Engine::GraphicsDevice::Open(o);
    }
    void TearDown() override {
        // The ambient light is global and would carry over into the next test. The base class then
        // takes down the scene and the bundles while the device is still open, and the device
        // closes last.
        Engine::RenderSettings::Reset();
        GameTest::TearDown();
        Engine::GraphicsDevice::Close();
    }

    /// A camera above and in front of the origin that sees only the Default layer, and a sun.
    void Stage() {
        // Called once for both pictures, so the packed model and the one placed by hand share the
        // same eye and light, and any difference comes from the models.
        auto eye = Engine::SceneObject::Create("Eye");
        eye->transform()->position({0, 3, -5});
        eye->transform()->LookAt({0, 0.5f, 0});
        auto cam = eye->AddComponent<Engine::Camera>();
        cam->clearFlags(Engine::CameraClearFlags::SolidColor);
        // Dark on purpose of the count in the drawing test: each channel lies below the limits
        // that mark a pixel as part of the model.
        cam->backgroundColor(Color(0.05f, 0.05f, 0.1f, 1));
        // A mask with only bit 0 set, which is layer 0. Objects on other layers stay out of the
        // picture.
        cam->cullingMask(1);
        cam->depth(10);
        auto sun = Engine::SceneObject::Create("Sun");
        sun->transform()->rotation(Quaternion::Euler(50, -30, 0));
        sun->AddComponent<Engine::Light>();
        Engine::RenderSettings::ambientMode(Engine::AmbientMode::Flat);
        Engine::RenderSettings::ambientLight(Color(0.3f, 0.3f, 0.3f, 1));
    }
    Ref<Engine::Texture2D> Shot(const std::string& file) {
        // A frame has to run first, so that the capture shows the scene as it is now and not as it
        // was before the last changes.
        Engine::FrameLoop::Step();
        auto shot = Engine::ScreenCapture::CaptureScreenshotAsTexture();
        // Kept in the current folder, outside the test's work folder that is deleted at the end,
        // so the pictures can be looked at after a failure.
        Engine::WriteFileAtomically(fs::current_path() / file, shot->EncodeToPNG());
        return shot;
    }
};

/// The script's checks: the model's tree and assets, the template that names one of its meshes,
/// layer and sorting layer names from app.json, and a clone of the renderer.
const char* kLuaMain = R"(
local RH = Native.Util.Resource.ResourceHelper
local E = Native.Engine
results = {}

function Start()
    local props = RH.LoadGameObject("Props", nil, false)
    local house = props.transform:Find("House")
    results.tree = props.name .. "/" .. house.name .. "/" .. house:Find("Top").name .. "," ..
        props.transform:Find("Ground").name
    local ground = props.transform:Find("Ground"):GetComponent(E.MeshRenderer)
    results.groundSlots = ground.sharedMaterials[1].name .. "+" .. ground.sharedMaterials[2].name
    results.groundMesh = props.transform:Find("Ground"):GetComponent(E.MeshFilter).sharedMesh.name
    results.slateTexture = ground.sharedMaterials[2].mainTexture.name
    results.props = props

    local lamp = RH.LoadGameObject("Lamp", nil, false)
    results.lampMesh = lamp.transform:Find("Shade"):GetComponent(E.MeshFilter).sharedMesh.name
    results.lampMaterial = lamp.transform:Find("Shade"):GetComponent(E.MeshRenderer).sharedMaterial.name
    RH.DestroyGameObject(lamp)

    local stand = RH.LoadGameObject("Stand", nil, false)
    local r = stand:GetComponent(E.MeshRenderer)
    results.standMesh = stand:GetComponent(E.MeshFilter).sharedMesh.name
    results.standMaterial = r.sharedMaterial.name
    results.standLayer = E.Layers.LayerToName(stand.layer) .. "=" .. stand.layer
    results.standSorting = r.sortingLayerName .. ":" .. r.sortingOrder
    local copy = E.Template.Clone(stand)
    local cr = copy:GetComponent(E.MeshRenderer)
    results.cloneSame = copy.layer == stand.layer and cr.sortingLayerName == r.sortingLayerName and
        cr.sortingOrder == r.sortingOrder and cr.sharedMaterial == r.sharedMaterial and
        copy:GetComponent(E.MeshFilter).sharedMesh == stand:GetComponent(E.MeshFilter).sharedMesh
    r.sortingLayerName = "Nowhere"
    results.unknownSorting = r.sortingLayerName
    results.unknownLayer = E.Layers.NameToLayer("Nowhere")
    results.roleLayer = E.Layers.NameToLayer("Role")
    RH.DestroyGameObject(stand)
    RH.DestroyGameObject(copy)
    results.started = true
end
)";

} // namespace

// Works in two halves: the script reports names, slots and layers of the packed model as text, and
// then the model is drawn twice, once packed and once built by hand from the same file, to compare
// the pictures.
TEST_F(GltfPackTest, AModelPacksIntoItsTreeMeshesAndMaterialsAndDrawsAsItsFileDoes) {
    Write("assets/models/Props.gltf", PropsGltf());
    Write("assets/models/Lamp.glb", LampGlb());
    // The template refers to a mesh and a material that exist only inside the glTF file, by the
    // names the packer gives them: the mesh with the file's name in front, the material without
    // it.
    Write("assets/ui/Stand.template.json", R"({"roots": [{"name": "Stand", "layer": "Role",
        "components": [{"$type": "Engine.MeshFilter", "sharedMesh": {"$asset": "Props.Roof"}},
                       {"$type": "Engine.MeshRenderer", "sharedMaterials": [{"$asset": "Slate"}],
                        "sortingLayerName": "Effects", "sortingOrder": 3}]}]})");
    Write("assets/lua/LuaMain.lua", kLuaMain);
    // Replaces the manifest so that the layer and sorting layer names used by the template are
    // known; it is written before Play, which packs it.
    Write("app.json", R"({"name": "Game", "id": "com.example.resources-test", "version": "2.1.0",
        "bundles": {"bitCount": 64}, "layers": {"Role": 8, "UIPopUp": 9},
        "sortingLayers": ["Background", "Default", "Effects"]})");
    Play();
    // The script sets this value as its last step, so finding it means that Start ran to its end
    // without an error.
    ASSERT_TRUE(StepUntil([] { return !LuaResult("started").IsNone(); })) << "the script's checks ran";
    EXPECT_EQ(LuaResult("tree").AsString(), "Props/House/Top,Ground");
    EXPECT_EQ(LuaResult("groundSlots").AsString(), "Brick+Slate") << "one material a primitive";
    EXPECT_EQ(LuaResult("groundMesh").AsString(), "Props.Ground") << "meshes of a file of several";
    EXPECT_EQ(LuaResult("slateTexture").AsString(), "Props.checker") << "images are named after the file too";
    EXPECT_EQ(LuaResult("lampMesh").AsString(), "Lamp") << "the one mesh of a file is named after it";
    EXPECT_EQ(LuaResult("lampMaterial").AsString(), "Lamp.Default") << "glTF's default material";
    EXPECT_EQ(LuaResult("standMesh").AsString(), "Props.Roof");
    EXPECT_EQ(LuaResult("standMaterial").AsString(), "Slate");
    EXPECT_EQ(LuaResult("standLayer").AsString(), "Role=8");
    EXPECT_EQ(LuaResult("standSorting").AsString(), "Effects:3");
    EXPECT_TRUE(LuaResult("cloneSame").AsBool());
    // The renderer was on "Effects" before: an unknown name moves it to "Default" and does not
    // leave the old layer in place.
    EXPECT_EQ(LuaResult("unknownSorting").AsString(), "Default");
    EXPECT_EQ(LuaResult("unknownLayer").AsInt(), -1);
    EXPECT_EQ(LuaResult("roleLayer").AsInt(), 8);

    // The packed model, then the file loaded directly and placed by hand as its nodes say
    // (glTF's x mirrored: the house stands at -1 and turns the other way).
    Stage();
    auto packed = Shot("gltf_packed.png");
    // The script's results table still refers to the packed model, so it is destroyed explicitly
    // and at once. Otherwise it would be in the second picture too and could cover up a
    // difference.
    Engine::SceneObject::DestroyImmediate(Engine::Cast<Engine::SceneObject>(LuaResult("props").AsObject()));
    auto meshes = Engine::Mesh::LoadGltf(work / "src" / "assets" / "models" / "Props.gltf");
    // Asserted, because the meshes are used by position below, in the order of the file: box,
    // roof, ground.
    ASSERT_EQ(meshes.size(), 3u);
    // The hand-made counterpart of the file's materials: roughness 1 becomes glossiness 0, and a
    // surface that is not metal reflects the usual 4 percent, 0.04.
    auto lit = [](Color c) {
        auto m = Engine::MakeRef<Engine::Material>(Engine::Shader::Find("Kalvet/Lit"));
        m->color(c);
        m->SetFloat("_Glossiness", 0);
        m->SetColor("_SpecColor", Color(0.04f, 0.04f, 0.04f, 1));
        return m;
    };
    auto brick = lit(kBrick), slate = lit(kSlate);
    auto checker = Engine::MakeRef<Engine::Texture2D>(1, 1);
    checker->LoadImage(CheckerPng());
    slate->mainTexture(checker);
    // Makes one object with a mesh and its materials; the slots must be in the order of the mesh's
    // primitives. Without a parent the object becomes a root of the scene.
    auto place = [](const Ref<Engine::Mesh>& mesh, std::vector<Ref<Engine::Material>> slots,
                    const Ref<Engine::Transform>& parent) {
        auto o =
            parent ? Engine::SceneObject::CreateChild("Part", parent) : Engine::SceneObject::Create("Part");
        o->AddComponent<Engine::MeshFilter>()->sharedMesh(mesh);
        o->AddComponent<Engine::MeshRenderer>()->sharedMaterials(std::move(slots));
        return o;
    };
    auto house = place(meshes[0], {brick}, nullptr);
    house->transform()->localPosition({-1, 0.5f, 0});
    house->transform()->localRotation(Quaternion::Euler(0, -30, 0));
    // A child of the house, so the values are relative to it. They are the parts of the node's
    // matrix taken one by one: raised by 0.5, turned by 20 degrees with the sign changed by the
    // mirroring, and scaled by 1.2, 0.8 and 1.2.
    auto top = place(meshes[1], {slate}, house->transform());
    top->transform()->localPosition({0, 0.5f, 0});
    top->transform()->localRotation(Quaternion::Euler(0, -20, 0));
    top->transform()->localScale({1.2f, 0.8f, 1.2f});
    place(meshes[2], {brick, slate}, nullptr);
    auto direct = Shot("gltf_direct.png");

    int differing = 0, lit_ = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Color a = packed->GetPixel(x, y), b = direct->GetPixel(x, y);
            // Allows two steps of an 8-bit channel for rounding, since the two models reach their
            // positions by different calculations. One channel beyond that is enough to count the
            // pixel.
            if (std::fabs(a.r - b.r) > 2.0f / 255 || std::fabs(a.g - b.g) > 2.0f / 255 ||
                std::fabs(a.b - b.b) > 2.0f / 255)
                ++differing;
            // The background of (0.05, 0.05, 0.1) passes none of these limits, so only drawn
            // surfaces count. Two equally empty pictures would show no difference; asking for more
            // than 160 * 120 / 4 = 4800 such pixels rules that out.
            if (a.r > 0.2f || a.g > 0.2f || a.b > 0.3f) ++lit_;
        }
    EXPECT_EQ(differing, 0) << "see gltf_packed.png and gltf_direct.png";
    EXPECT_GT(lit_, kWidth * kHeight / 4) << "the model fills a good part of the picture";
}

// Each case packs the game with other model files and looks for a part of the error's text, so the
// wording around it may change without breaking the test.
TEST_F(GltfPackTest, ADamagedOrClashingModelNamesItsFile) {
    struct Case {
        std::vector<std::pair<const char*, std::string>> files;
        const char* expected;
    } cases[] = {
        {{{"assets/models/Bad.gltf", R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 4}]})"}},
         "node 0 names mesh 4, which does not exist"},
        {{{"assets/models/Bad.glb", "glTF but not really"}}, "assets/models/Bad.glb"},
        // Materials are named after themselves: two files may not both have a "Brick".
        {{{"assets/models/Props.gltf", PropsGltf()}, {"assets/models/Copy.gltf", PropsGltf()}},
         "the name 'Brick' is taken already"},
    };
    for (auto& c : cases) {
        // Clears the models of the case before; a bad file left behind could raise its own error
        // and hide the one expected now.
        fs::remove_all(work / "src" / "assets" / "models");
        for (auto& [file, text] : c.files) Write(file, text);
        try {
            Pack::PackApp(work / "src", work / "out");
            // Reached only when packing did not throw. Only a PackError is caught, so an error of
            // another type fails the test as well.
            ADD_FAILURE() << c.expected << ": packed";
        } catch (const Pack::PackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}
