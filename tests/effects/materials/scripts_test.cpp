// The effects as a game drives them from its scripts: Lua adds the fur feature and changes the
// game quality, bakes a lightmap into a renderer and fades a sprite group; the hub's JavaScript
// sets a sprite mask's values. Frames are drawn between the scripts' steps.
#include "materials_fixture.h"

#include "effects/materials/material_components.h"
#include "engine/graphics/graphics.h"
#include "engine/js/environment.h"
#include "engine/lua/lua_env.h"

namespace RenderTest {

namespace {

// A loader that finds nothing: the test passes its script to Eval as text and imports no modules.
// ReadFile returns an empty string and leaves its second argument untouched.
class NoFiles final : public Js::Loader {
public:
    bool FileExists(const std::string&) override { return false; }
    std::string ReadFile(const std::string&, std::string&) override { return {}; }
};

} // namespace

class ScriptsTest : public MaterialsTest {
protected:
    // The Lua environment is made once the scene and device stand, and TearDown disposes of it
    // before the base class takes them down, so no script reference outlives what it points to.
    void SetUp() override {
        MaterialsTest::SetUp();
        lua = MakeRef<LuaEnv>();
    }
    void TearDown() override {
        lua->Dispose();
        MaterialsTest::TearDown();
    }
    // Runs a chunk and draws one frame with its result. All chunks share one environment: globals
    // such as E, draws and quality last into later steps, while locals end with their chunk.
    Ref<Texture2D> Step(const char* code) {
        lua->DoString(code, "step");
        return Frame();
    }
    Ref<LuaEnv> lua;
};

// Runs three effects one after another in one scene; each later step first removes the object of
// the step before, so the centre pixel shows only the current effect.
TEST_F(ScriptsTest, LuaGrowsFurBakesALightmapAndFadesAGroup) {
    // Lua tables count from 1, so renderers[1] is the first renderer, while the mesh's triangle
    // indices still count from 0. The feature list is read, extended and assigned back to the
    // renderer. The frame drawn by this step is not counted in draws.
    Step(R"(
        E = Native.Engine
        local asset = E.RenderPipelineAsset()
        local renderer = asset.renderers[1]
        local features = renderer.features
        features[#features + 1] = Native.KalvetFurRenderFeature()
        renderer.features = features
        E.GraphicsSettings.renderPipelineAsset = asset

        local furry = E.SceneObject.Create("Furry")
        local mesh = E.Mesh()
        mesh.vertices = {E.Vector3(-1, -1, 0), E.Vector3(1, -1, 0), E.Vector3(-1, 1, 0), E.Vector3(1, 1, 0)}
        mesh.uv = {E.Vector2(0, 0), E.Vector2(1, 0), E.Vector2(0, 1), E.Vector2(1, 1)}
        mesh.triangles = {0, 2, 1, 1, 2, 3}
        mesh:RecalculateNormals()
        furry:AddComponent(E.MeshFilter).sharedMesh = mesh
        furry:AddComponent(E.MeshRenderer).sharedMaterial = E.Material(E.Shader.Find("Kalvet/Fur"))
        draws = {}
        quality = Native.Util.Resource.ConfigManager.InstanceData.m_gameConfig
    )");
    // A frame must lie between the two chunks: the quality takes effect when a frame is drawn, and
    // drawCalls then tells what that frame cost.
    for (int q = 1; q <= 3; ++q) {
        lua->DoString("quality.GameQuality = " + std::to_string(q), "quality");
        Frame();
        lua->DoString("draws[#draws + 1] = E.Graphics.drawCalls", "count");
    }
    // One base shell, then the base with 7 outer shells, then 20 shells and the shadow draw.
    EXPECT_EQ(lua->Global<std::vector<int>>("draws"), (std::vector<int>{1, 8, 21}));

    // A lightmap baked green over a white lit quad.
    auto shot = Step(R"(
        Native.KalvetFurRenderFeature.instance:SetActive(false)
        E.SceneObject.DestroyImmediate(E.SceneObject.Find("Furry"))
        local baked = E.SceneObject.Create("Baked")
        local mesh = E.Mesh()
        mesh.vertices = {E.Vector3(-1, -1, 0), E.Vector3(1, -1, 0), E.Vector3(-1, 1, 0), E.Vector3(1, 1, 0)}
        mesh.uv2 = {E.Vector2(0, 0), E.Vector2(1, 0), E.Vector2(0, 1), E.Vector2(1, 1)}
        mesh.triangles = {0, 2, 1, 1, 2, 3}
        mesh:RecalculateNormals()
        baked:AddComponent(E.MeshFilter).sharedMesh = mesh
        local r = baked:AddComponent(E.MeshRenderer)
        r.sharedMaterial = E.Material(E.Shader.Find("Kalvet/Lit"))
        local texture = E.Texture2D(1, 1, E.TextureFormat.RGBA32, false)
        texture:SetPixel(0, 0, E.Color(0, 1, 0, 1))
        texture:Apply()
        local lightmap = E.LightmapData()
        lightmap.lightmapColor = texture
        E.LightmapSettings.lightmaps = {lightmap}
        r.lightmapIndex = 0
    )");
    // White albedo times the green texel is green. The script gives the mesh only a second UV set,
    // the one the lightmap is read with.
    EXPECT_TRUE(Near(Center(*shot), Color(0, 1, 0))) << Center(*shot);

    // A group of one sprite, faded to a quarter over black.
    shot = Step(R"(
        E.SceneObject.DestroyImmediate(E.SceneObject.Find("Baked"))
        local root = E.SceneObject.Create("Group")
        root:SetActive(false)
        local group = root:AddComponent(Native.SpriteRenderGroup)
        local child = E.SceneObject.Create("Sprite")
        child.transform:SetParent(root.transform)
        child.transform.localScale = E.Vector3(2, 2, 1)
        local texture = E.Texture2D(1, 1, E.TextureFormat.RGBA32, false)
        texture:SetPixel(0, 0, E.Color(1, 1, 1, 1))
        texture:Apply()
        child:AddComponent(E.SpriteRenderer).sprite =
            E.Sprite.Create(texture, E.Rect(0, 0, 1, 1), E.Vector2(0.5, 0.5), 1)
        root:SetActive(true)
        group.alpha = 0.25
    )");
    // White at alpha 0.25 over the camera's black leaves 0.25 in each channel.
    EXPECT_TRUE(Near(Center(*shot), Color(0.25f, 0.25f, 0.25f))) << Center(*shot);
}

// The script changes the component's fields, and the result is read back from three sides: the C++
// fields, the material and the script itself.
TEST_F(ScriptsTest, JavaScriptSetsTheSpriteMask) {
    auto image = ScreenImage({48, 32}, {64, 32});
    // The object stays inactive until the image has its material, so the component finds that
    // material when it wakes.
    image->sceneObject()->SetActive(false);
    auto uv = image->sceneObject()->AddComponent<Yarlo::ZWSetSpriteUV>();
    image->material(MakeRef<Material>(Shader::Find("Kalvet/UI SpriteUVMask")));
    image->sceneObject()->SetActive(true);
    Js::Environment env(MakeRef<NoFiles>());
    // The script finds the object by the default name that ScreenImage gives it. Storing read on
    // globalThis keeps it, and the constants it closes over, within reach of the second Eval
    // below. Switching enabled off and on makes the component send the new values.
    env.Eval(R"(
        const E = Native.Engine;
        const uv = E.SceneObject.Find("Image").GetComponent(Native.Yarlo.ZWSetSpriteUV);
        const mask = new E.Texture2D(2, 1, E.TextureFormat.RGBA32, false);
        uv.mask = mask;
        uv.strength = 0.75;
        globalThis.read = () => [uv.strength, uv.mask === mask];
        uv.enabled = false;
        uv.enabled = true;
    )");
    EXPECT_EQ(uv->strength, 0.75f);
    EXPECT_TRUE(uv->mask);
    // The material holds the new strength only because the script switched the component off and
    // on after setting it.
    EXPECT_EQ(image->material()->GetFloat("_Strength"), 0.75f);
    // 0.75 is exact in binary, so it comes back from the float field as the same text. The true
    // shows that reading the field returns the very object the script put in.
    EXPECT_EQ(env.Eval<std::string>("JSON.stringify(read())"), "[0.75,true]");
    // The environment is closed while the scene objects its script refers to still exist.
    env.Dispose();
}

} // namespace RenderTest
