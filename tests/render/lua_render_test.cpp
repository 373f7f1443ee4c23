// The render settings from Lua, as a game uses them: the manager and an overrider come from
// templates, the quality changes through the settings record, and a property block tints one of
// two objects that share a material. Frames are drawn between the script's steps.
#include "render_fixture.h"

#include "engine/lua/lua_env.h"

namespace RenderTest {

class LuaRenderTest : public RenderTest {
protected:
    // The script creates meshes, materials and scene objects as it runs, so the device and the
    // scene have to exist first.
    void SetUp() override {
        RenderTest::SetUp();
        env = MakeRef<LuaEnv>();
        env->DoString(kScene, "scene");
    }
    // The environment goes first, while the device is still open, because the script's globals
    // hold scene objects, meshes and materials, and the base checks for device errors before it
    // closes the device.
    void TearDown() override {
        env->Dispose();
        RenderTest::TearDown();
    }
    /// Runs a step of the script, then draws a frame.
    void Step(const char* code) {
        // The code runs before the frame is drawn, so its asserts read the picture left by the
        // previous step, and the changes it makes can be seen by the next one.
        env->DoString(code, "step");
        FrameLoop::Step();
    }
    Ref<LuaEnv> env;

    // Globals such as Manager, Pixel and Fight stay for later chunks; locals do not. Two probes
    // rest on the geometry. Sky reads row 61 of 64: the camera looks 45 degrees down with a 50
    // degree view, so the top ray falls at about 20 degrees and meets the ground near z = 8.7,
    // past the floor's edge at 4. Shadowed compares the floor at the origin, inside the board's
    // shadow of 0.75 to each side, with x = 2.5 outside it; the line of sight to the origin passes
    // z = -1 at the board's height and so misses the board.
    static constexpr const char* kScene = R"(
        E, R = Native.Engine, Native.RPS
        function Quad(size)
            local h = size / 2
            local m = E.Mesh()
            m.vertices = {E.Vector3(-h, -h, 0), E.Vector3(h, -h, 0), E.Vector3(-h, h, 0), E.Vector3(h, h, 0)}
            m.triangles = {0, 2, 1, 1, 2, 3}
            m:RecalculateNormals()
            return m
        end
        function Place(name, mesh, material, position, euler)
            local o = E.SceneObject.Create(name)
            o.transform.position = position
            o.transform.eulerAngles = euler or E.Vector3(0, 0, 0)
            o:AddComponent(E.MeshFilter).sharedMesh = mesh
            local r = o:AddComponent(E.MeshRenderer)
            r.sharedMaterial = material
            return r
        end
        -- Quality caps, by the asset names the manager asks for.
        local function Caps(shadows)
            local q = R.RenderPipelineQualityOverride()
            q.castShadows = shadows
            q.supportsHDR = true
            return q
        end
        local assets = {RPSettingQuality_1 = Caps(false), RPSettingQuality_3 = Caps(true)}
        R.RenderHost.loadAsset = function(name) return assets[name] end
        R.RenderHost.hostExists = function() return true end
        Native.Util.Resource.ConfigManager.InstanceData.m_gameConfig.GameQuality = 3

        -- A floor and a small board above it, lit from straight above.
        local lit = E.Material(E.Shader.Find("Kalvet/Lit"))
        lit.color = E.Color(0.6, 0.6, 0.6, 1)
        Place("Floor", Quad(8), lit, E.Vector3(0, 0, 0), E.Vector3(90, 0, 0))
        Place("Board", Quad(1.5), lit, E.Vector3(0, 1, 0), E.Vector3(90, 0, 0))

        -- The settings template: camera, sun, and the manager with its base profile.
        Root = E.Template.Parse([[{
          "roots": [
            {"$id": "cam", "name": "Camera", "tag": "MainCamera", "components": [{"$type": "Engine.Camera", "$id": "camera"}]},
            {"$id": "sun", "name": "Sun", "components": [{"$type": "Engine.Light", "$id": "light"}]},
            {"name": "RPSettingManager", "components": [{
              "$type": "RPS.RenderPipelineSettingManager",
              "_managedCamera": {"$ref": "camera"}, "_managedLight": {"$ref": "light"},
              "sharedProfile": {"$type": "RPS.RenderPipelineSettingProfile", "settings": [
                {"$type": "RPS.RPCameraSetting", "localPosition": [[0, 5, -5], true], "localEulerAngles": [[45, 0, 0], true],
                 "clearFlags": ["SolidColor", true], "backgroundColor": [[0, 0, 0, 1], true], "cullingMask": [-1, true],
                 "fieldOfView": [50, true], "nearClipPlane": [0.3, true], "farClipPlane": [50, true]},
                {"$type": "RPS.RPLightSetting", "localEulerAngles": [[90, 0, 0], true], "intensity": [1, true], "cullingMask": [-1, true],
                 "shadowType": ["Soft", true]},
                {"$type": "RPS.RPEnvironmentSetting", "ambientMode": ["Flat", true], "ambientLight": [[0.2, 0.2, 0.2, 1], true]},
                {"$type": "RPS.RPPipelineSetting", "urpAsset": [{"$type": "Engine.RenderPipelineAsset"}, true]}
              ]}
            }]}
          ]}]], "RPSettingManager.json")
        Root:InstantiateAll()
        Manager = R.RenderPipelineSettingManager.Instance
        Camera = Manager.managedCamera

        Fight = E.Template.Parse([[{"roots": [{"name": "Fight", "components": [{
          "$type": "RPS.RPSettingOverrider",
          "overrideProfile": {"$type": "RPS.RenderPipelineSettingProfile", "settings": [
            {"$type": "RPS.RPCameraSetting", "enabled": [true, true], "backgroundColor": [[0.8, 0.1, 0.1, 1], true]}
          ]}}]}]}]], "Fight.json")

        function Pixel(world)
            local s = Camera:WorldToScreenPoint(world)
            return E.ScreenCapture.CaptureScreenshotAsTexture():GetPixel(math.floor(s.x), math.floor(s.y))
        end
        function Sky() return E.ScreenCapture.CaptureScreenshotAsTexture():GetPixel(2, E.Screen.height - 3) end
        function Shadowed() return Pixel(E.Vector3(0, 0, 0)).grayscale < Pixel(E.Vector3(2.5, 0, 0)).grayscale - 0.15 end
    )";
};

TEST_F(LuaRenderTest, OverriderTemplateAndQualityChangeTheFrameAndBack) {
    FrameLoop::Step();
    ScreenCapture::WriteScreenshot(Picture("lua_high.png"));
    // Checks the frame drawn above, then pushes the fight profile by creating its object; the red
    // background appears with the next frame.
    env->DoString(R"(
        assert(Manager ~= nil and Camera ~= nil, "the manager came from its template")
        assert(Shadowed(), "HIGH quality casts shadows")
        local sky = Sky()
        assert(sky.r < 0.05, "the base profile clears to black: " .. tostring(sky.r))
        FightObject = Fight:Instantiate()
    )",
                  "check");
    FrameLoop::Step();
    ScreenCapture::WriteScreenshot(Picture("lua_fight.png"));
    // The overrider's camera block has enabled set to true, without which the merge would pass it
    // over. DestroyImmediate pops the entry before this step's own frame, so the next step already
    // reads black.
    Step(R"(
        local sky = Sky()
        assert(sky.r > 0.7 and sky.g < 0.2, "the overrider's profile clears to red: " .. tostring(sky.r))
        assert(#Manager.runtimeStack == 1)
        E.SceneObject.DestroyImmediate(FightObject)
    )");
    // Quality 1 is set last, and the frame that closes this step picks it up: loadAsset returns
    // the caps with castShadows false, and the picture written below has no shadow.
    Step(R"(
        assert(Sky().r < 0.05, "back to the base profile")
        assert(#Manager.runtimeStack == 0 and Manager.runtimeTicket == "")
        Native.Util.Resource.ConfigManager.InstanceData.m_gameConfig.GameQuality = 1
    )");
    ScreenCapture::WriteScreenshot(Picture("lua_low.png"));
    Step(R"(
        assert(not Shadowed(), "LOW quality casts none")
        assert(Manager.currentRPSQuality == 1)
        Native.Util.Resource.ConfigManager.InstanceData.m_gameConfig.GameQuality = 3
    )");
    env->DoString(R"(assert(Shadowed(), "HIGH again"))", "check");
}

// The quads are 1.5 wide and centred at x = -1.5 and 1.5, so a gap of 1.5 lies between them, and
// their tilt of 45 degrees turns them square to the camera. Floor and Board are removed with
// Destroy, before the frame whose pixels are read.
TEST_F(LuaRenderTest, PropertyBlockTintsOneOfTwoSharingAMaterial) {
    env->DoString(R"(
        for _, name in ipairs({"Floor", "Board"}) do E.SceneObject.Destroy(E.SceneObject.Find(name)) end
        local shared = E.Material(E.Shader.Find("Kalvet/Unlit"))
        shared.color = E.Color(1, 1, 1, 1)
        Left = Place("Left", Quad(1.5), shared, E.Vector3(-1.5, 0, 0), E.Vector3(45, 0, 0))
        Right = Place("Right", Quad(1.5), shared, E.Vector3(1.5, 0, 0), E.Vector3(45, 0, 0))
        Native.MatHelper.ChangeMatColor(Right, 0, E.Color(0, 1, 0, 1), "_Color")
    )",
                  "blocks");
    FrameLoop::Step();
    ScreenCapture::WriteScreenshot(Picture("lua_block.png"));
    // White on the left shows that the tint was not written into the shared material, and the
    // equal sharedMaterial shows that the right one was not given a private copy; the colour can
    // live just in the right renderer's block.
    env->DoString(R"(
        local l, r = Pixel(E.Vector3(-1.5, 0, 0)), Pixel(E.Vector3(1.5, 0, 0))
        assert(l.r > 0.9 and l.g > 0.9 and l.b > 0.9, "the left one keeps the shared white")
        assert(r.g > 0.9 and r.r < 0.1, "the right one is tinted by its block")
        assert(Left.sharedMaterial == Right.sharedMaterial, "and they still share one material")
        assert(Left.HasPropertyBlock == nil or not Left:HasPropertyBlock())
    )",
                  "check");
}

} // namespace RenderTest
