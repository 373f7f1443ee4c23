// A character dressed by Lua from bundled parts while it walks: a base skeleton and body from a
// glTF file, a face skinned onto its head, a skirt whose own bone set has its own animator, and a
// cape whose bone set merges into the spine and whose cloth hangs against a collider; it holds a
// pole in both hands (arm solvers on the pole's grips) and carries a backpack in step. At three
// poses the GPU's picture is the one that BakeMesh's vertices give, so no skin tears; a hundred
// outfit swaps leave memory and the scene flat; once the character is gone its bundle unloads.
#include "game_fixture.h"
#include "story/skin_writer.h"
#include "support/pictures.h"

#include "engine/animation/animator.h"
#include "engine/animation/cloth.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/light.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/graphics/texture.h"
#include "story/character/assembled_character.h"
#include "story/character/hand_hold_prop.h"

#include <cmath>
#include <malloc.h>

using Engine::Color;
using Engine::Ref;
using Engine::Vector3;
using Testing::SkinWriter;

namespace {

/// A body with legs that walk and arms slightly bent at the elbows (so that a limb solver knows
/// which way they fold).
std::string HeroModel() {
    // A bone is a name, its parent's index (-1 for the root) and an offset from that parent; a box
    // is a centre and a size in model space, then the bone it follows. The head joint is at 1 +
    // 0.1 + 0.6 = 1.7, and its box is centred a little above, at 1.85. Bones go by index, so
    // inserting one shifts the parents and boxes that come after it. The 0.03 in the forearms' z
    // is the bend at the elbow.
    return SkinWriter().Text({{"Hips", -1, {0, 1, 0}},
                              {"LegL", 0, {0.2f, 0, 0}},
                              {"LegR", 0, {-0.2f, 0, 0}},
                              {"Spine", 0, {0, 0.1f, 0}},
                              {"Head", 3, {0, 0.6f, 0}},
                              {"LUpper", 3, {0.33f, 0.5f, 0}},
                              {"LFore", 5, {0, -0.3f, 0.03f}},
                              {"LHand", 6, {0, -0.3f, 0}},
                              {"RUpper", 3, {-0.33f, 0.5f, 0}},
                              {"RFore", 8, {0, -0.3f, 0.03f}},
                              {"RHand", 9, {0, -0.3f, 0}}},
                             {{{0, 1, 0}, {0.5f, 0.2f, 0.25f}, 0},
                              {{0.2f, 0.5f, 0}, {0.16f, 0.9f, 0.16f}, 1},
                              {{-0.2f, 0.5f, 0}, {0.16f, 0.9f, 0.16f}, 2},
                              {{0, 1.4f, 0}, {0.5f, 0.55f, 0.25f}, 3},
                              {{0, 1.85f, 0}, {0.3f, 0.3f, 0.3f}, 4},
                              {{0.33f, 1.45f, 0}, {0.12f, 0.3f, 0.12f}, 5},
                              {{0.33f, 1.16f, 0.02f}, {0.1f, 0.3f, 0.1f}, 6},
                              {{0.33f, 0.95f, 0.03f}, {0.09f, 0.09f, 0.09f}, 7},
                              {{-0.33f, 1.45f, 0}, {0.12f, 0.3f, 0.12f}, 8},
                              {{-0.33f, 1.16f, 0.02f}, {0.1f, 0.3f, 0.1f}, 9},
                              {{-0.33f, 0.95f, 0.03f}, {0.09f, 0.09f, 0.09f}, 10}},
                             Color(0.3f, 0.5f, 0.9f, 1), "Body", true);
}

/// A pole held across the body.
std::string PoleModel() {
    return SkinWriter().Text({{"Grip", -1, {0, 0, 0}}}, {{{0, 0, 0}, {0.8f, 0.05f, 0.05f}, 0}},
                             Color(0.9f, 0.9f, 0.9f, 1), "PoleMesh", false);
}

// A skirt with a panel for each leg and one behind on a tail bone. Hips and legs have the body's
// names and offsets, so these bones can be exchanged for the body's own, while Tail has no match
// there. The leg panels name two bones, the leg and the hips. The bone order here must be the
// order of "bones" in kSkirt, since the skin refers to bones by index.
std::string SkirtModel() {
    return SkinWriter().Text({{"Hips", -1, {0, 1, 0}},
                              {"LegL", 0, {0.2f, 0, 0}},
                              {"LegR", 0, {-0.2f, 0, 0}},
                              {"Tail", 0, {0, -0.1f, 0.25f}}},
                             {{{0.2f, 0.75f, 0}, {0.26f, 0.4f, 0.26f}, 1, 0},
                              {{-0.2f, 0.75f, 0}, {0.26f, 0.4f, 0.26f}, 2, 0},
                              {{0, 0.8f, 0.3f}, {0.45f, 0.3f, 0.06f}, 3}},
                             Color(0.9f, 0.2f, 0.3f, 1), "SkirtCloth", false);
}

/// A cape behind the back: its upper panel on CapeTop, its lower one on CapeLow.
std::string CapeModel() {
    // CapeTop rests at 1 + 0.1 + 0.55 = 1.65, the height its object has in kCape. The panels meet
    // at y 1.35: the upper one spans 1.35 to 1.65, the lower one 1.05 to 1.35. Moving them means
    // moving the 1.4 in the Lua script as well, which decides the vertices that may swing.
    return SkinWriter().Text(
        {{"Hips", -1, {0, 1, 0}},
         {"Spine", 0, {0, 0.1f, 0}},
         {"CapeTop", 1, {0, 0.55f, -0.22f}},
         {"CapeLow", 2, {0, -0.3f, 0}}},
        {{{0, 1.5f, -0.22f}, {0.5f, 0.3f, 0.03f}, 2}, {{0, 1.2f, -0.22f}, {0.5f, 0.3f, 0.03f}, 3}},
        Color(0.2f, 0.8f, 0.3f, 1), "CapeCloth", false);
}

// A thin plate for the face, on a single bone. That bone stands at 1.7, where the body's head
// joint is, so the plate keeps its place when the body's Head takes over. Its centre at z 0.16 is
// just beyond the front of the head box, which ends at 0.15; further back it would be hidden.
std::string FaceModel() {
    return SkinWriter().Text({{"Head", -1, {0, 1.7f, 0}}}, {{{0, 1.85f, 0.16f}, {0.22f, 0.08f, 0.03f}, 0}},
                             Color(1, 0.85f, 0.1f, 1), "FaceMesh", false);
}

// The skirt brings its own bone set (a tail swayed by the skirt's own controller); the cape's
// bone set merges under the skeleton's spine.
const char* kSkirt = R"({"name": "Skirt", "roots": [{"name": "Skirt",
  "components": [{"$type": "BodyPart", "boneTemplate": {"$ref": "skirtSet"},
                  "animationGroup": {"$asset": "SkirtController"}}],
  "children": [
    {"$id": "hips", "name": "Hips", "position": [0, 1, 0], "children": [
      {"$id": "legL", "name": "LegL", "position": [-0.2, 0, 0]},
      {"$id": "legR", "name": "LegR", "position": [0.2, 0, 0]}]},
    {"name": "SkirtBones", "components": [{"$type": "BodyBone", "$id": "skirtSet"}],
     "children": [{"$id": "tail", "name": "Tail", "position": [0, 0.9, 0.25]}]},
    {"name": "SkirtCloth", "components": [{"$type": "Engine.SkinnedMeshRenderer",
      "sharedMesh": {"$asset": "SkirtModel"}, "sharedMaterials": [{"$asset": "SkirtClothCloth"}],
      "bones": [{"$ref": "hips"}, {"$ref": "legL"}, {"$ref": "legR"}, {"$ref": "tail"}],
      "rootBone": {"$ref": "hips"}}]}]}]})";

const char* kCape = R"({"name": "Cape", "roots": [{"name": "Cape",
  "components": [{"$type": "BodyPart", "boneTemplate": {"$ref": "capeSet"}, "Merge": true}],
  "children": [
    {"$id": "hips", "name": "Hips", "position": [0, 1, 0], "children": [
      {"$id": "spine", "name": "Spine", "position": [0, 0.1, 0]}]},
    {"name": "CapeBones", "components": [{"$type": "BodyBone", "$id": "capeSet",
      "mergeData": {"$type": "BoneMergeData", "Data": [
        {"name": "CapeTop", "Position": [0, 0.55, -0.22], "Scale": [1, 1, 1], "EulerAngles": [0, 0, 0],
         "ParentName": "Spine"}]}}],
     "children": [{"$id": "top", "name": "CapeTop", "position": [0, 1.65, -0.22], "children": [
       {"$id": "low", "name": "CapeLow", "position": [0, -0.3, 0]}]}]},
    {"name": "CapeCloth", "components": [{"$type": "Engine.SkinnedMeshRenderer",
      "sharedMesh": {"$asset": "CapeModel"}, "sharedMaterials": [{"$asset": "CapeClothCloth"}],
      "bones": [{"$ref": "hips"}, {"$ref": "spine"}, {"$ref": "top"}, {"$ref": "low"}],
      "rootBone": {"$ref": "hips"}}]}]}]})";

// Builds the hero in Start, then changes its outfit by a count of frames; the C++ side follows
// through the global results. The hero stays inactive until its roots, face and head are set, so
// its components wake with these in place. Skirt until frame 9, cape until 18, skirt until 27,
// then a swap a frame up to 126, and the hero is destroyed at 130. A hundred swaps is an even
// number, so it ends in the skirt it began with. The test's waits rest on these numbers; change
// both together.
const char* kLuaMain = R"(
local RH = Native.Util.Resource.ResourceHelper
local E = Native.Engine
results = { frame = 0, swaps = 0 }
local hero, c, worn, wearing

local function Wear(name)
    local part = RH.LoadGameObject(name, nil, false):GetComponent(Native.BodyPart)
    if worn then c:RemovePart(worn) end
    worn = c:AddPart(part, false)
    wearing = name
    if name == "Cape" then
        -- The cape's lower panel hangs free, pressed against the back by a wind from behind.
        local skin = worn.transform:Find("CapeCloth"):GetComponent(E.SkinnedMeshRenderer)
        local cloth = skin.sceneObject:AddComponent(E.Cloth)
        local far = {}
        for i, v in ipairs(skin.sharedMesh.vertices) do far[i] = v.y < 1.4 and 0.3 or 0 end
        cloth.maxDistances = far
        local back = c:GetBone("Spine"):Find("BackCollider")
        if not back then
            back = E.SceneObject.Create("BackCollider").transform
            back:SetParent(c:GetBone("Spine"), false)
            back.localPosition = E.Vector3(0, 0.1, 0)
        end
        local sphere = E.ClothSphereCollider()
        sphere.center = back
        sphere.radius = 0.2
        cloth.sphereColliders = { sphere }
        cloth.externalAcceleration = E.Vector3(0, 0, 8)
        results.cloth = cloth
        results.collider = back
    end
    results.wearing = name
end

function Start()
    hero = E.SceneObject.Create("Hero")
    hero:SetActive(false)
    local bones = E.SceneObject.Create("Bones")
    bones.transform:SetParent(hero.transform, false)
    local extra = E.SceneObject.Create("Extra")
    extra.transform:SetParent(hero.transform, false)
    local body = RH.LoadGameObject("HeroModel", nil, false)
    body.transform:SetParent(bones.transform, false)
    body:AddComponent(Native.BodyBone)
    local face = RH.LoadGameObject("FaceModel", nil, false):AddComponent(Native.BodyFace)
    face.Exceptionals = { "Head" }
    c = hero:AddComponent(Native.AssembledCharacter)
    c.baseBoneRoot = bones.transform
    c.extraBoneRoot = extra.transform
    c.Face = face
    c.HeadRoot = body.transform:Find("Hips/Spine/Head")
    hero:SetActive(true)
    c:SetAnimationGroup("HeroMoves", "")
    c:Play("Walk", 1)
    Wear("Skirt")
    -- A backpack on the spine, its strap swinging on its own animator in step with the body.
    c.BackpackRoot = c:GetBone("Spine")
    results.bag = RH.LoadGameObject("Backpack", nil, false):GetComponent(Native.BackpackProp)
    results.bag:BindToCharacter(c)
    c:SyncAnimators()
    -- Arm solvers and hand posers, and a pole held in both hands in front of the chest.
    for _, side in ipairs({ "L", "R" }) do
        local ik = c:GetBone(side .. "Upper").sceneObject:AddComponent(E.LimbIK)
        ik.bone1, ik.bone2, ik.bone3 = c:GetBone(side .. "Upper"), c:GetBone(side .. "Fore"), c:GetBone(side .. "Hand")
        ik.enabled = false
        local poser = ik.bone3.sceneObject:AddComponent(E.HandPoser)
        if side == "L" then c.LeftHandIK, c.LeftHand = ik, poser else c.RightHandIK, c.RightHand = ik, poser end
    end
    local mount = E.SceneObject.Create("PoleMount").transform
    mount:SetParent(hero.transform, false)
    mount.localPosition = E.Vector3(0, 1.2, 0.38)
    results.pole = RH.LoadGameObject("Pole", nil, false):GetComponent(Native.HandHoldProp)
    results.pole:BindToCharacter(c)
    results.pole:Equip(mount)
    results.hero = hero
    results.started = true
end

function Update()
    -- The test stops time while it takes its pictures: the outfit stays as it is.
    if not results.started or E.Time.timeScale == 0 then return end
    results.frame = results.frame + 1
    local f = results.frame
    if f == 9 then Wear("Cape")
    elseif f == 18 then Wear("Skirt")
    elseif f >= 27 and f < 127 then
        Wear(wearing == "Skirt" and "Cape" or "Skirt")
        results.swaps = results.swaps + 1
    elseif f == 130 then
        E.SceneObject.Destroy(hero) -- its body, face and outfit release their bundle
        results.gone = true
    end
end
)";

// Adds a graphics device, a stage with camera and light, and the asset sources to the game
// fixture. A test calls WriteSources, then Play, then Stage, and from there steps frames and reads
// what the Lua script left in results.
class DressingTest : public GameTest {
protected:
    // The size of the screen and so of the screenshots; the pixel loop runs over the same numbers.
    // It makes 76,800 pixels, the scale against which the tests' pixel limits are to be read.
    static constexpr int kWidth = 240, kHeight = 320;
    void SetUp() override {
        GameTest::SetUp();
        Engine::GraphicsOptions o;
        o.width = kWidth;
        o.height = kHeight;
        Engine::GraphicsDevice::Open(o);
    }
    // Stage changes the ambient light for the whole process, so it is put back for the next test.
    // The device closes last, after the game that draws with it has been torn down.
    void TearDown() override {
        Engine::RenderSettings::Reset();
        GameTest::TearDown();
        Engine::GraphicsDevice::Close();
    }
    void Stage() {
        eye = Engine::SceneObject::Create("Eye")->transform();
        eye->sceneObject()->tag("MainCamera");
        eye->position({1.6f, 1.5f, 3.2f});
        eye->LookAt({0, 1.0f, 0});
        auto cam = eye->sceneObject()->AddComponent<Engine::Camera>();
        cam->clearFlags(Engine::CameraClearFlags::SolidColor);
        cam->backgroundColor(Color(0.05f, 0.05f, 0.1f, 1));
        // A higher depth draws later, so this camera's picture lies over that of a camera with a
        // lower depth.
        cam->depth(10);
        auto sun = Engine::SceneObject::Create("Sun");
        sun->transform()->rotation(Engine::Quaternion::Euler(40, 150, 0));
        sun->AddComponent<Engine::Light>();
        // Flat ambient light keeps the sides turned from the sun from going black, so the colour
        // counts can still tell the garments apart there.
        Engine::RenderSettings::ambientMode(Engine::AmbientMode::Flat);
        Engine::RenderSettings::ambientLight(Color(0.35f, 0.35f, 0.35f, 1));
    }
    // Runs one frame and returns what it drew, leaving a PNG behind to look at when a check fails.
    // The frame is a real one: scripts and animators get their turn, so a caller that wants a
    // still scene must stop them first.
    Ref<Engine::Texture2D> Shot(const std::string& file) {
        Engine::FrameLoop::Step();
        auto shot = Engine::ScreenCapture::CaptureScreenshotAsTexture();
        Engine::WriteFileAtomically(::Testing::Picture(file), shot->EncodeToPNG());
        return shot;
    }
    // Reads the hero from the script's results, so it may be called once "started" is set; the
    // script stores the hero before that flag.
    static Ref<Engine::SceneObject> Hero() {
        return Engine::Cast<Engine::SceneObject>(LuaResult("hero").AsObject());
    }
    /// The GPU's picture of this pose, then the baked meshes drawn plainly in the skins' places:
    /// the number of pixels that differ. Counts the pixels of each colour in the GPU's picture.
    int CompareWithBaked(const std::string& name, int& red, int& green, int& yellow) {
        // With time at 0 the script's Update returns early. Its frame count stands still and no
        // outfit changes during the two shots, however many frames they take.
        Engine::Time::timeScale(0);
        std::vector<Ref<Engine::Animator>> animators;
        for (auto& a : Hero()->GetComponentsInChildren<Engine::Animator>()) {
            a->speed(0); // the pose holds while the two pictures are taken
            animators.push_back(a);
        }
        std::vector<Ref<Engine::Cloth>> cloths = Hero()->GetComponentsInChildren<Engine::Cloth>();
        // Cloth moves vertices away from their skinned places. With it off, both pictures show
        // skinning alone, which is what is being compared.
        for (auto& cl : cloths) cl->enabled(false);
        auto gpu = Shot(name + "_gpu.png");
        std::vector<Ref<Engine::SceneObject>> plain;
        auto skins = Hero()->GetComponentsInChildren<Engine::SkinnedMeshRenderer>();
        for (auto& skin : skins) {
            auto baked = Engine::MakeRef<Engine::Mesh>();
            skin->BakeMesh(baked);
            // The baked copy is a child of the skin with no offset of its own, so it is drawn
            // where the skin was. It takes the same materials too: what differs between the
            // pictures can then only come from the vertices.
            auto o = Engine::SceneObject::CreateChild("Baked", skin->transform());
            o->AddComponent<Engine::MeshFilter>()->sharedMesh(baked);
            o->AddComponent<Engine::MeshRenderer>()->sharedMaterials(skin->sharedMaterials());
            // The skin must be hidden, or it would be drawn along with its copy and could cover a
            // wrong vertex.
            skin->enabled(false);
            plain.push_back(o);
        }
        auto cpu = Shot(name + "_baked.png");
        // The copies go at once rather than at the end of a frame, so that they are not drawn
        // together with the skins, nor counted among the hero's objects later.
        for (auto& o : plain) Engine::SceneObject::DestroyImmediate(o);
        for (auto& skin : skins) skin->enabled(true);
        for (auto& cl : cloths) cl->enabled(true);
        // All animators found above start again together at speed 1, so those that ran in step
        // before the pictures still do.
        for (auto& a : animators) a->speed(1);
        Engine::Time::timeScale(1);
        int differing = 0;
        red = green = yellow = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Color a = gpu->GetPixel(x, y), b = cpu->GetPixel(x, y);
                // The three channels' differences are summed: 0.03 in each makes 0.09 and passes
                // as equal, 0.04 in each makes 0.12 and counts as differing.
                if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 0.1f) ++differing;
                // The bounds suit the garments' colours in shade. At half brightness the skirt is
                // (0.45, 0.1, 0.15) and counts as red, the cape (0.1, 0.4, 0.15) as green, the
                // face (0.5, 0.43, 0.05) as yellow. The body's blue, (0.15, 0.25, 0.45), fits none
                // of them. A new colour for a part needs a look at these lines.
                if (a.r > 0.3f && a.g < 0.2f && a.b < 0.2f) ++red;
                if (a.g > 0.15f && a.g > 2 * a.r && a.g > 1.5f * a.b) ++green;
                if (a.r > 0.4f && a.g > 0.3f && a.b < 0.15f) ++yellow;
            }
        return differing;
    }
    // The camera's transform, set by Stage; a test moves it to look from another side.
    Ref<Engine::Transform> eye;
    // The script's frame count, or 0 while it has not set one, so a wait may ask from the very
    // first step.
    static int Frame() {
        const Engine::Value v = LuaResult("frame");
        return v.IsNone() ? 0 : static_cast<int>(v.AsInt());
    }
    // Writes the game's sources, which have to be there before Play starts the game. A later Write
    // to the same path replaces a file, which is how a test changes the setup. The folder names
    // matter: the tests look for "characters" and "story" in the names of loaded bundles.
    void WriteSources() {
        Write("app.json", R"({ "name": "Game", "id": "com.example.dressing-test", "version": "2.1.0",
            "bundles": { "bitCount": 64 }, "layers": { "Role": 8 } })");
        Write("assets/characters/HeroModel.gltf", HeroModel());
        Write("assets/characters/SkirtModel.gltf", SkirtModel());
        Write("assets/characters/CapeModel.gltf", CapeModel());
        Write("assets/characters/FaceModel.gltf", FaceModel());
        Write("assets/characters/PoleModel.gltf", PoleModel());
        // The grips lie 0.25 to either side of the middle, well within a pole that is 0.8 long.
        // The hands are measured against these two objects.
        Write("assets/characters/Props/Pole.template.json", R"({"name": "Pole", "roots": [{"name": "Pole",
            "components": [{"$type": "HandHoldProp", "HoldingHand": "Both",
                            "LeftHandPoseRoot": {"$ref": "left"}, "RightHandPoseRoot": {"$ref": "right"}}],
            "children": [{"$id": "left", "name": "LeftGrip", "position": [-0.25, 0, 0]},
                         {"$id": "right", "name": "RightGrip", "position": [0.25, 0, 0]},
                         {"$id": "grip", "name": "Grip"},
                         {"name": "PoleMesh", "components": [{"$type": "Engine.SkinnedMeshRenderer",
                           "sharedMesh": {"$asset": "PoleModel"}, "sharedMaterials": [{"$asset": "PoleMeshCloth"}],
                           "bones": [{"$ref": "grip"}], "rootBone": {"$ref": "grip"}}]}]}]})");
        Write("assets/characters/Skirt.template.json", kSkirt);
        Write("assets/characters/Cape.template.json", kCape);
        // The backpack borrows the skirt's controller. Its clip moves a bone by the path "Tail",
        // so the backpack needs a direct child of that name, at the clip's first position.
        Write("assets/characters/Props/Backpack.template.json",
              R"({"name": "Backpack", "roots": [{"name": "Backpack",
            "components": [{"$type": "BackpackProp", "animator": {"$ref": "swing"}},
                           {"$type": "Engine.Animator", "$id": "swing",
                            "runtimeAnimatorController": {"$asset": "SkirtController"}}],
            "children": [{"name": "Tail", "position": [0, 0.9, 0.25]}]}]})");
        // The state is called Walk, as in the controller of the skirt and the backpack. The script
        // plays states by that name.
        Write("assets/characters/HeroController.asset.json", R"({"$type": "Engine.AnimatorController",
            "parameters": [{"name": "IdleType", "type": 3}, {"name": "Stop", "type": 9}],
            "layers": [{"name": "Base", "defaultState": "Walk",
                        "states": [{"name": "Walk", "clip": {"$asset": "HeroModel.Walk"}}]}]})");
        // Replaces no clip: it wraps the controller so that the script can name an animation
        // group, "HeroMoves".
        Write("assets/characters/HeroMoves.asset.json", R"({"$type": "Engine.AnimatorOverrideController",
            "runtimeController": {"$asset": "HeroController"}})");
        // Controllers sit where the packer reads them before the templates that name them.
        // The skirt's tail swings on the skirt's own animator, in a state named like the body's.
        Write("assets/characters/Sway.clip.json", R"({"loop": true, "length": 1,
            "bones": [{"path": "Tail", "property": 0, "times": [0, 0.5, 1],
                       "values": [0, 0.9, 0.25, 0, 0.8, 0.45, 0, 0.9, 0.25]}]})");
        Write("assets/characters/Controllers/SkirtController.asset.json",
              R"({"$type": "Engine.AnimatorController",
            "layers": [{"name": "Base", "defaultState": "Walk",
                        "states": [{"name": "Walk", "clip": {"$asset": "Sway"}}]}]})");
        Write("assets/lua/LuaMain.lua", kLuaMain);
    }
};

} // namespace

// The waits fall between the script's changes of outfit: frame 5 before the cape comes at 9, frame
// 16 before the skirt returns at 18, frame 22 before the quick swaps begin at 27. A check that
// needs an outfit must stay inside its span.
TEST_F(DressingTest, LuaSwapsOutfitsOnAWalkingCharacterAndTheSkinFollowsItsBones) {
    WriteSources();
    Play();
    Stage();
    ASSERT_TRUE(StepUntil([] { return !LuaResult("started").IsNone(); })) << "the script started";
    auto hero = Hero();
    auto c = hero->GetComponent<AssembledCharacter>();
    ASSERT_TRUE(c);
    auto head = c->GetBone("Head");
    ASSERT_TRUE(head);
    auto face = hero->GetComponentInChildren<BodyFace>();
    ASSERT_TRUE(face);
    // The face was loaded with a Head bone of its own. Comparing addresses shows that its skin now
    // hangs on the body's bone, not on a second one in the same place.
    EXPECT_EQ(face->smr.at(0)->bones().at(0).Get(), head.Get()) << "the face takes the skeleton's head";
    EXPECT_EQ(c->extraBones.size(), 1u);

    int red = 0, green = 0, yellow = 0;
    // A skirt with a bone set of its own, swaying on its own animator.
    ASSERT_TRUE(StepUntil([] { return Frame() >= 5; }));
    auto legL = c->GetBone("LegL");
    EXPECT_GT(std::fabs(legL->localEulerAngles().x - 180), 100) << "the legs swing";
    auto skirtSkin = hero->transform()->Find("Skirt/SkirtCloth")->GetComponent<Engine::SkinnedMeshRenderer>();
    ASSERT_TRUE(skirtSkin);
    // Index 1 is LegL in the skirt model's bone order; it must be the very bone the body walks
    // with.
    EXPECT_EQ(skirtSkin->bones()[1].Get(), legL.Get());
    ASSERT_TRUE(skirtSkin->bones()[3]);
    EXPECT_EQ(skirtSkin->bones()[3]->parent()->name(), "SkirtBones")
        << "the tail stays in the skirt's own set";
    // The tail rests at z 0.25 and its clip carries it to 0.45, so anything above 0.26 means that
    // the clip is playing.
    EXPECT_GT(skirtSkin->bones()[3]->localPosition().z, 0.26f) << "and sways on the skirt's own animator";
    // A few pixels may differ, 24 of 76,800, while a torn skin would change far more. The call
    // also fills the colour counts, so the checks on red and yellow have to follow it.
    EXPECT_LE(CompareWithBaked("dressing_skirt", red, green, yellow), 24) << "see dressing_skirt_gpu.png";
    EXPECT_GT(red, 240) << "the skirt is drawn";
    EXPECT_GT(yellow, 16) << "the face is drawn";
    auto bag = Engine::Cast<BackpackProp>(LuaResult("bag").AsObject());
    ASSERT_TRUE(bag && bag->_binded);
    EXPECT_EQ(bag->transform()->parent().Get(), c->GetBone("Spine").Get());
    EXPECT_EQ(bag->sceneObject()->layer(), 8) << "on the Role layer";
    const float body = c->baseBoneAnimators.at(0)->GetCurrentAnimatorStateInfo(0).normalizedTime;
    EXPECT_NEAR(bag->animator->GetCurrentAnimatorStateInfo(0).normalizedTime, body, 1e-4f) << "in step";
    // Rules out the empty case in which both animators agree because neither has moved from 0.
    EXPECT_GT(body, 0.3f);
    // Both hands hold the pole at its grips while the body walks.
    auto pole = Engine::Cast<HandHoldProp>(LuaResult("pole").AsObject());
    ASSERT_TRUE(pole && pole->_binded);
    for (const char* side : {"L", "R"}) {
        auto hand = c->GetBone(std::string(side) + "Hand");
        auto grip = side[0] == 'L' ? pole->LeftHandPoseRoot : pole->RightHandPoseRoot;
        // The pole hangs on a mount under the hero itself, not on a bone, while the arms hang on
        // the body's spine. The hands must therefore be brought to the grips, within 0.02.
        EXPECT_LT((hand->position() - grip->position()).magnitude(), 0.02f) << side << " hand on its grip";
    }

    // A merged cape, its cloth against the collider on the back.
    ASSERT_TRUE(StepUntil([] { return Frame() >= 16; }));
    EXPECT_EQ(Engine::Value(LuaResult("wearing")).AsString(), "Cape");
    EXPECT_FALSE(hero->transform()->Find("Skirt")) << "the skirt went with its bones";
    auto capeTop = c->GetBone("Spine")->Find("CapeTop");
    ASSERT_TRUE(capeTop) << "the cape's bone set merged under the spine";
    auto cloth = Engine::Cast<Engine::Cloth>(LuaResult("cloth").AsObject());
    auto collider = Engine::Cast<Engine::Transform>(LuaResult("collider").AsObject());
    ASSERT_TRUE(cloth && collider);
    auto capeSkin = cloth->GetComponent<Engine::SkinnedMeshRenderer>();
    std::vector<Vector3> skinned;
    // The places skinning alone gives, in the same order and space as the cloth's vertices, so the
    // two can be subtracted index by index.
    capeSkin->SkinnedPositions(skinned);
    float moved = 0, nearest = 10;
    for (std::size_t i = 0; i < cloth->vertices().size(); ++i) {
        // The collider's position is in world space, so the vertex is taken there first; the
        // distance from the skinned place is measured in the skin's own space.
        const Vector3 w = capeSkin->transform()->TransformPoint(cloth->vertices()[i]);
        nearest = std::min(nearest, (w - collider->position()).magnitude());
        moved = std::max(moved, (cloth->vertices()[i] - skinned[i]).magnitude());
    }
    EXPECT_GT(moved, 0.02f) << "the cape swings off its skinned places";
    // The collider's radius is 0.2, and the thousandth below it allows for rounding.
    EXPECT_GE(nearest, 0.2f - 1e-3f) << "never inside its collider";
    eye->position({1.8f, 1.6f, -2.8f}); // from behind, where the cape hangs
    eye->LookAt({0, 1.1f, 0});
    EXPECT_LE(CompareWithBaked("dressing_cape", red, green, yellow), 24) << "see dressing_cape_gpu.png";
    // The view goes back to the front for the next pictures. The colour counts below were filled
    // by the comparison above, so moving the camera does not touch them.
    eye->position({1.6f, 1.5f, 3.2f});
    eye->LookAt({0, 1.0f, 0});
    EXPECT_GT(green, 160) << "the cape is drawn";
    EXPECT_LT(red, 40) << "the skirt is not";

    // The skirt again, on a later pose.
    ASSERT_TRUE(StepUntil([] { return Frame() >= 22; }));
    EXPECT_FALSE(hero->transform()->Find("Cape")) << "the cape went, cloth and all";
    EXPECT_FALSE(c->GetBone("Spine")->Find("CapeTop")) << "its merged bones too";
    EXPECT_LE(CompareWithBaked("dressing_skirt_again", red, green, yellow), 24)
        << "see dressing_skirt_again_gpu.png";
    EXPECT_GT(red, 240);

    // A hundred swaps: memory and the scene stay flat.
    auto rootsNow = [] { return Engine::SceneManager::GetActiveScene()->rootCount(); };
    ASSERT_TRUE(StepUntil([] { return LuaResult("swaps").AsInt() >= 20; }));
    // Bytes in use on the heap, as glibc counts them. The first 20 swaps are left out, so that
    // what is set up once and kept does not look like a leak.
    const std::size_t heapAt20 = mallinfo2().uordblks;
    const int rootsAt20 = rootsNow();
    // Inactive objects are included, so a part that was merely switched off and left behind would
    // show up. Both samples are taken after an even number of swaps, with the skirt on, so the
    // counts can be compared directly.
    const std::size_t objectsAt20 = hero->GetComponentsInChildren<Engine::Transform>(true).size();
    ASSERT_TRUE(StepUntil([] { return LuaResult("swaps").AsInt() >= 100; }, 300));
    const std::size_t heapAt100 = mallinfo2().uordblks;
    EXPECT_EQ(rootsNow(), rootsAt20);
    EXPECT_EQ(hero->GetComponentsInChildren<Engine::Transform>(true).size(), objectsAt20);
    // After 100 swaps the skirt is worn, and it brings an animator; the cape has none. A removed
    // part whose animator stayed in the list would push this beyond three.
    EXPECT_EQ(c->animatorList.size(), 3u) << "the body's, one part's and the backpack's";
    EXPECT_EQ(c->extraBones.size(), 1u);
    // Taken as doubles because the heap may have shrunk, and an unsigned difference would then
    // wrap to a huge number. The limit comes to about 3.2 KiB for each of the 80 swaps.
    EXPECT_LT(static_cast<double>(heapAt100) - static_cast<double>(heapAt20), 256 * 1024.0)
        << "80 more swaps grew the heap from " << heapAt20 << " to " << heapAt100;

    // Gone: nothing holds the characters' bundle any more.
    ASSERT_TRUE(StepUntil([] { return !LuaResult("gone").IsNone(); }));
    // Unloading may come some frames after the hero is destroyed, so the test keeps stepping until
    // no loaded bundle has "characters" in its name.
    ASSERT_TRUE(StepUntil(
        [] {
            for (auto& b : Engine::Bundle::GetAllLoadedBundles())
                if (b->name().find("characters") != std::string::npos) return false;
            return true;
        },
        60))
        << "the characters' bundle unloads";
}

namespace {

// A story timeline whose animation track is bound by its stream name to the dressed hero: the
// track's "Walk" placeholder becomes the hero's own walk, "Bow" has no match and stays.
const char* kDirectorLua = R"(
local RH = Native.Util.Resource.ResourceHelper
local TP = Native.Util.TimelinePlayer.TimeLinePlayer
local E = Native.Engine
results = { frame = 0 }
local hero, body, c, player, d
local function v(p) return string.format("%.2f,%.2f,%.2f", p.x, p.y, p.z) end

function Start()
    hero = E.SceneObject.Create("Hero")
    hero:SetActive(false)
    local bones = E.SceneObject.Create("Bones")
    bones.transform:SetParent(hero.transform, false)
    local extra = E.SceneObject.Create("Extra")
    extra.transform:SetParent(hero.transform, false)
    body = RH.LoadGameObject("HeroModel", nil, false)
    body.transform:SetParent(bones.transform, false)
    body:AddComponent(Native.BodyBone)
    c = hero:AddComponent(Native.AssembledCharacter)
    c.baseBoneRoot = bones.transform
    c.extraBoneRoot = extra.transform
    hero:SetActive(true)
    c:SetAnimationGroup("HeroMoves", "")
    c:AddPart(RH.LoadGameObject("Skirt", nil, false):GetComponent(Native.BodyPart), false)
    player = TP.CreatePlayer(1)
    d = player:GetNextDirector()
    d:ChangeTimeLineData(player:LoadResource("Parade"))
    d:BindAnimatorTrack("Hero", body)
    local clips = d.m_director.playableAsset.tracks[1].clips
    results.walkClip = clips[1].asset.clip.name
    results.bowClip = clips[2].asset.clip.name
    d:Play(0)
    results.started = true
end

function Update()
    if not results.started then return end
    results.frame = results.frame + 1
    local leg = c:GetBone("LegL")
    if results.frame == 3 then results.walkLeg = v(leg.localPosition) end
    if results.frame == 13 then results.bowLeg = v(leg.localPosition) end
    if results.frame == 25 then
        player:StopAll()
        E.SceneObject.Destroy(d.sceneObject)
        E.SceneObject.Destroy(player.sceneObject)
        E.SceneObject.Destroy(hero)
        player, d = nil, nil
        results.done = true
    end
end
)";

} // namespace

// The script binds the timeline's "Hero" track to the body, plays it, and notes the left leg's
// position once in each of the two clips. The leg tells which clip is playing: the walk keeps it
// near its joint, the placeholder puts it at (7, 7, 7).
TEST_F(DressingTest, ADirectorBindsTheDressedHeroByItsStreamName) {
    WriteSources();
    // The hero's walk is a clip named like the timeline's placeholder clip.
    Write("assets/characters/Walk.clip.json", R"({"loop": true, "length": 1,
        "bones": [{"path": "Hips/LegL", "property": 0, "times": [0, 1], "values": [0.2, 0, 0, 0.2, 0.5, 0]}]})");
    // Replaces the controller from WriteSources, whose walk came out of the glTF file. The state
    // now plays the separate Walk clip, whose name and values the checks below know.
    Write("assets/characters/HeroController.asset.json", R"({"$type": "Engine.AnimatorController",
        "layers": [{"name": "Base", "defaultState": "Walk", "states": [{"name": "Walk", "clip": {"$asset": "Walk"}}]}]})");
    Write("assets/characters/Placeholder.clip.json", R"({"length": 1,
        "bones": [{"path": "Hips/LegL", "property": 0, "times": [0], "values": [7, 7, 7]}]})");
    // Both timeline clips hold the same Placeholder asset and differ in displayName and start. So
    // it is the display name that gets the first one the hero's walk, and the second, with no
    // namesake, keeps what it has.
    Write("assets/story/Parade.asset.json", R"({"$type": "Engine.TimelineAsset", "tracks": [
        {"$type": "Engine.AnimationTrack", "name": "Hero", "clips": [
          {"$type": "Engine.TimelineClip", "start": 0, "duration": 1, "displayName": "Walk",
           "asset": {"$type": "Engine.AnimationPlayableAsset", "clip": {"$asset": "Placeholder"}}},
          {"$type": "Engine.TimelineClip", "start": 1, "duration": 1, "displayName": "Bow",
           "asset": {"$type": "Engine.AnimationPlayableAsset", "clip": {"$asset": "Placeholder"}}}]}]})");
    // Takes the place of the outfit script that WriteSources put at this path.
    Write("assets/lua/LuaMain.lua", kDirectorLua);
    // The step of 0.1 s ties the script's frames to the timeline: frame 3 is at 0.2 s, inside Walk
    // (0 to 1 s), and frame 13 at 1.2 s, inside Bow (1 to 2 s). With another step the expected
    // positions below would no longer hold.
    Engine::Time::UseSteppedClock(0.1f);
    Play();
    Stage();
    // The script finishes at frame 25, past the timeline's end at 2 s, and destroys the player,
    // the director and the hero. The results read below are plain strings, so they outlive them.
    ASSERT_TRUE(StepUntil([] { return !LuaResult("done").IsNone(); }));
    EXPECT_EQ(LuaResult("walkClip").AsString(), "Walk") << "the hero's own walk";
    EXPECT_EQ(LuaResult("bowClip").AsString(), "Placeholder") << "no bow of its own";
    // The walk raises the leg from 0 to 0.5 in one second, so at 0.2 s it stands at 0.1.
    EXPECT_EQ(LuaResult("walkLeg").AsString(), "0.20,0.10,0.00") << "the hero's walk at 0.2 s";
    EXPECT_EQ(LuaResult("bowLeg").AsString(), "7.00,7.00,7.00") << "the placeholder's pose at 1.2 s";
    // Gone with the player, its director and the hero: nothing holds their bundles any more.
    EXPECT_TRUE(StepUntil(
        [] {
            // The timeline comes from the story bundle and its clips from the characters' bundle,
            // so a reference left in the player or the hero would keep one of them loaded.
            for (auto& b : Engine::Bundle::GetAllLoadedBundles())
                if (b->name().find("characters") != std::string::npos ||
                    b->name().find("story") != std::string::npos)
                    return false;
            return true;
        },
        60))
        << "the characters' and the story's bundles unload";
}
