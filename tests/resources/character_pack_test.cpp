// Characters from bundled glTF files: a skinned body with a walk animation packs into a template
// of its skeleton, a skinned renderer bound to its joints and a clip; Lua gives it an animator
// through an override controller, dresses it in a skirt with a bone of its own while it walks and
// takes the skirt off again. At each of three poses the GPU's picture is the one that BakeMesh's
// vertices give, so no skin tears; once the character is gone its bundle unloads.
#include "game_fixture.h"
#include "story/skin_writer.h"
#include "support/pictures.h"

#include "engine/animation/animator.h"
#include "engine/base/base64.h"
#include "engine/base/json.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/light.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/skinned_mesh_renderer.h"
#include "engine/graphics/texture.h"

#include <cmath>

using Engine::Color;
using Engine::Json;
using Engine::Ref;
using Engine::Vector3;

namespace {

using Testing::SkinWriter;

std::string HeroGltf() {
    return SkinWriter().Text({{"Hips", -1, {0, 1, 0}},
                              {"LegL", 0, {0.2f, 0, 0}},
                              {"LegR", 0, {-0.2f, 0, 0}},
                              {"Spine", 0, {0, 0.1f, 0}},
                              {"Head", 3, {0, 0.6f, 0}}},
                             {{{0, 1, 0}, {0.5f, 0.2f, 0.25f}, 0},
                              {{0.2f, 0.5f, 0}, {0.16f, 0.9f, 0.16f}, 1},
                              {{-0.2f, 0.5f, 0}, {0.16f, 0.9f, 0.16f}, 2},
                              {{0, 1.4f, 0}, {0.5f, 0.55f, 0.25f}, 3},
                              {{0, 1.85f, 0}, {0.3f, 0.3f, 0.3f}, 4}},
                             Color(0.3f, 0.5f, 0.9f, 1), "Body", true);
}

/// A skirt of the same skeleton's hips and legs, with a tail bone of its own.
std::string SkirtGltf() {
    // Hips, LegL and LegR repeat the hero's names and offsets, because Dress swaps bones by name
    // and the skirt's bind matrices must still suit the bones they land on. Tail has no namesake
    // on the hero, which sends it down the other branch of Dress.
    return SkinWriter().Text({{"Hips", -1, {0, 1, 0}},
                              {"LegL", 0, {0.2f, 0, 0}},
                              {"LegR", 0, {-0.2f, 0, 0}},
                              {"Tail", 0, {0, -0.1f, 0.25f}}},
                             {{{0.2f, 0.75f, 0}, {0.26f, 0.4f, 0.26f}, 1, 0},
                              {{-0.2f, 0.75f, 0}, {0.26f, 0.4f, 0.26f}, 2, 0},
                              {{0, 0.8f, 0.3f}, {0.45f, 0.3f, 0.06f}, 3}},
                             Color(0.9f, 0.2f, 0.3f, 1), "SkirtCloth", false);
}

// The script reports through the global table results, which the C++ side polls, and changes the
// character at frames 8, 16 and 24 counted from the end of Start. The test looks in between, from
// frames 4, 11 and 19, and each comparison steps two more, so 4 becomes 6, still short of 8. Keep
// those gaps when moving either side. Dress fills the new bone list in the old order, since a
// bone's index is what ties it to its weights. Tail and the cloth are reparented before the outfit
// is destroyed, otherwise they would go with it.
const char* kLuaMain = R"(
local RH = Native.Util.Resource.ResourceHelper
local E = Native.Engine
results = { frame = 0 }
local hero, skirt, aoc

local function find(t, name)
    if t.name == name then return t end
    for i = 0, t.childCount - 1 do
        local f = find(t:GetChild(i), name)
        if f then return f end
    end
    return nil
end

-- Puts an outfit on: its renderer takes the character's bones of the same names; a bone the
-- character lacks moves over under its parent's namesake.
local function Dress(name)
    local outfit = RH.LoadGameObject(name, nil, false)
    local part = outfit.transform:Find("SkirtCloth")
    local skin = part:GetComponent(E.SkinnedMeshRenderer)
    local bones = {}
    for i, b in ipairs(skin.bones) do
        local mine = find(hero.transform, b.name)
        if not mine then
            mine = b
            b:SetParent(find(hero.transform, b.parent.name), false)
        end
        bones[i] = mine
    end
    skin.bones = bones
    skin.rootBone = find(hero.transform, "Hips")
    part:SetParent(hero.transform, false)
    return outfit, part
end

function Start()
    hero = RH.LoadGameObject("Hero", nil, false)
    aoc = RH.UnSafeLoadAOC("HeroMoves")
    local animator = hero:AddComponent(E.Animator)
    animator.runtimeAnimatorController = aoc.obj
    animator:SetFloat("Speed", 1)
    results.hero = hero
    results.clips = #aoc.obj.animationClips
    -- The body's own material takes a keyword and a value; a list stops at its first non-skin.
    local U = Native.Game.Other.Util
    local body = hero.transform:Find("Body"):GetComponent(E.SkinnedMeshRenderer)
    U.SetShaderKeyWord(body, "_EMISSION", true)
    U.SetShaderFloatValue(body, "_Cutoff", 0.25)
    U.SetShadersKeyWord({body, hero.transform, body}, "_ALPHATEST_ON", true)
    results.ownMaterial = body.sharedMaterial.name
    results.keyword = body.sharedMaterial:IsKeywordEnabled("_EMISSION")
    results.cutoff = body.sharedMaterial:GetFloat("_Cutoff")
    body.sharedMaterial:DisableKeyword("_ALPHATEST_ON")
    -- The packed clips are the states of the root's Animation too.
    local state = hero:GetComponent(E.Animation):GetAnimationState("Hero.Walk")
    results.walkLength = state.length
    results.noState = hero:GetComponent(E.Animation):GetAnimationState("Nope") == nil
    results.started = true
end

function Update()
    if not results.started then return end
    results.frame = results.frame + 1
    if results.frame == 8 then
        results.skirtFile, results.skirt = Dress("Skirt")
        results.tail = find(hero.transform, "Tail")
        RH.DestroyGameObject(results.skirtFile) -- what is left of the outfit's own skeleton
        results.skirtFile = nil
    elseif results.frame == 16 then
        E.SceneObject.Destroy(results.skirt.sceneObject)
        E.SceneObject.Destroy(results.tail.sceneObject)
        results.undressed = true
    elseif results.frame == 24 then
        RH.DestroyGameObject(hero)
        aoc:Release()
        results.gone = true
    end
end
)";

// Gives each test a small graphics device of its own, a lit stage, and helpers that take pictures
// and read what the Lua script has reported.
class CharacterPackTest : public GameTest {
protected:
    // Kept small because every pixel is read back one by one: 120 * 160 = 19200 for each picture.
    // The tolerance of 4 pixels in the tests is relative to this size.
    static constexpr int kWidth = 120, kHeight = 160;
    void SetUp() override {
        GameTest::SetUp();
        Engine::GraphicsOptions o;
        o.width = kWidth;
        o.height = kHeight;
        Engine::GraphicsDevice::Open(o);
    }
    // The order is not the plain reverse of SetUp: the device closes last, so it is still open
    // while the base class cleans up. The render settings are reset because Stage changes them
    // globally, and the next test would inherit its ambient light.
    void TearDown() override {
        Engine::RenderSettings::Reset();
        GameTest::TearDown();
        Engine::GraphicsDevice::Close();
    }
    void Stage() {
        auto eye = Engine::SceneObject::Create("Eye");
        eye->transform()->position({1.5f, 1.4f, -3.2f});
        eye->transform()->LookAt({0, 0.95f, 0});
        auto cam = eye->AddComponent<Engine::Camera>();
        cam->clearFlags(Engine::CameraClearFlags::SolidColor);
        // The background must stay below the limits CompareWithBaked uses to recognise the
        // character: red 0.05 is under 0.15 and blue 0.1 is under 0.2, so empty pixels are not
        // counted as drawn.
        cam->backgroundColor(Color(0.05f, 0.05f, 0.1f, 1));
        cam->depth(10);
        auto sun = Engine::SceneObject::Create("Sun");
        sun->transform()->rotation(Engine::Quaternion::Euler(40, -30, 0));
        sun->AddComponent<Engine::Light>();
        Engine::RenderSettings::ambientMode(Engine::AmbientMode::Flat);
        Engine::RenderSettings::ambientLight(Color(0.35f, 0.35f, 0.35f, 1));
    }
    // Each shot runs a whole frame of the game first, so the script and any animation that is
    // playing move on as well. The PNG is there for a person to look at after a failure; the
    // comparison uses the returned texture.
    Ref<Engine::Texture2D> Shot(const std::string& file) {
        Engine::FrameLoop::Step();
        auto shot = Engine::ScreenCapture::CaptureScreenshotAsTexture();
        Engine::WriteFileAtomically(::Testing::Picture(file), shot->EncodeToPNG());
        return shot;
    }

    /// The GPU's picture of this pose, then the baked meshes drawn plainly in the skins' places:
    /// the number of pixels that differ.
    int CompareWithBaked(const std::string& name) {
        auto hero = Engine::Cast<Engine::SceneObject>(LuaResult("hero").AsObject());
        auto animator = hero->GetComponent<Engine::Animator>();
        animator->speed(0); // the pose holds while the two pictures are taken
        // This picture comes before the baking: the frame it steps settles the pose, and BakeMesh
        // then reads the bones as they stood for it.
        auto gpu = Shot(name + "_gpu.png");
        std::vector<Ref<Engine::SceneObject>> plain;
        auto skins = hero->GetComponentsInChildren(Engine::Reflect::TypeOf<Engine::SkinnedMeshRenderer>());
        for (auto& c : skins) {
            auto* skin = static_cast<Engine::SkinnedMeshRenderer*>(c.Get());
            auto baked = Engine::MakeRef<Engine::Mesh>();
            skin->BakeMesh(baked);
            // The baked object hangs under the skin's own transform, so the baked vertices are
            // drawn in the space of the renderer they came from.
            auto o = Engine::SceneObject::CreateChild("Baked", skin->Owner()->transform());
            o->AddComponent<Engine::MeshFilter>()->sharedMesh(baked);
            // The same materials on both sides leave the vertices as the only source of a
            // difference.
            o->AddComponent<Engine::MeshRenderer>()->sharedMaterials(skin->sharedMaterials());
            // Were the skin left on, it would be drawn in the second picture too and could hide a
            // fault in either set of vertices.
            skin->enabled(false);
            plain.push_back(o);
        }
        auto cpu = Shot(name + "_baked.png");
        // The baked copies go at once rather than at the end of a frame, then the skins and the
        // animator are switched back on, so the walk continues and the next comparison starts from
        // the character alone.
        for (auto& o : plain) Engine::SceneObject::DestroyImmediate(o);
        for (auto& c : skins) static_cast<Engine::SkinnedMeshRenderer*>(c.Get())->enabled(true);
        animator->speed(1);
        int differing = 0, drawn = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Color a = gpu->GetPixel(x, y), b = cpu->GetPixel(x, y);
                // The three channel differences are summed, which lets rounding in the shading
                // pass: 0.03 + 0.02 + 0.02 = 0.07 counts as equal, while 0.05 in each channel
                // gives 0.15 and counts as different.
                if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 0.1f) ++differing;
                if (a.r > 0.15f || a.b > 0.2f) ++drawn;
            }
        // Two empty pictures would agree perfectly, so more than 19200 / 20 = 960 pixels must show
        // something other than background before the count of differences means anything.
        EXPECT_GT(drawn, kWidth * kHeight / 20) << name << ": the character is in the picture";
        return differing;
    }
    // Gives 0 until the script has set the value, so a wait can begin before Lua has run.
    static int Frame() {
        const Engine::Value v = LuaResult("frame");
        return v.IsNone() ? 0 : static_cast<int>(v.AsInt());
    }
    // A key the script has not written yet reads as false, which lets StepUntil poll it from the
    // first frame.
    static bool Flag(const std::string& key) {
        const Engine::Value v = LuaResult(key);
        return !v.IsNone() && v.AsBool();
    }
    static Color Pixel(const Ref<Engine::Texture2D>& shot, Vector3 world) {
        auto cam = Engine::Camera::main();
        const Vector3 s = cam->WorldToScreenPoint(world);
        return shot->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    }
};

} // namespace

// Follows one character through the script's stages: bare, dressed, undressed and gone. Each stage
// waits for a flag or frame number from Lua before looking, and the waits are asserted because
// later checks rely on the stage having been reached.
TEST_F(CharacterPackTest, LuaDressesAWalkingCharacterAndTheSkinFollowsItsBones) {
    Write("assets/characters/Hero.gltf", HeroGltf());
    Write("assets/characters/Skirt.gltf", SkirtGltf());
    // The controller finds its clip by the name Hero.Walk, which comes from Hero.gltf, and starts
    // in the Walk state without needing a transition. Speed is declared because the script sets
    // it.
    Write("assets/characters/HeroController.asset.json", R"({"$type": "Engine.AnimatorController",
        "parameters": [{"name": "Speed", "type": 0}],
        "layers": [{"name": "Base", "defaultState": "Walk",
                    "states": [{"name": "Walk", "clip": {"$asset": "Hero.Walk"}}]}]})");
    // The override controller replaces no clip, so the script should still count exactly the one
    // clip of the controller beneath it.
    Write("assets/characters/HeroMoves.asset.json", R"({"$type": "Engine.AnimatorOverrideController",
        "runtimeController": {"$asset": "HeroController"}})");
    Write("assets/lua/LuaMain.lua", kLuaMain);
    Play();
    Stage();
    // Start sets this flag as its last statement, so once it is seen the other results are filled
    // in. An error earlier in Start leaves it unset and the test ends here.
    ASSERT_TRUE(StepUntil([] { return Flag("started"); })) << "the script started";
    EXPECT_EQ(LuaResult("clips").AsInt(), 1);
    // The suffix shows that the keyword and the value went into the body's own copy of the
    // material and not into the shared BodyCloth.
    EXPECT_EQ(LuaResult("ownMaterial").AsString(), "BodyCloth (Instance)");
    EXPECT_TRUE(LuaResult("keyword").AsBool());
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("cutoff").AsFloat()), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("walkLength").AsFloat()), 1.0f);
    EXPECT_TRUE(LuaResult("noState").AsBool());

    // Walking, bare.
    ASSERT_TRUE(StepUntil([] { return Frame() >= 4; }));
    // Up to 4 of the 19200 pixels may differ, room for edges that fall on the other side of a
    // pixel; a torn skin would change far more.
    EXPECT_LE(CompareWithBaked("character_walking"), 4) << "see character_walking_gpu.png and _baked.png";
    auto hero = Engine::Cast<Engine::SceneObject>(LuaResult("hero").AsObject());
    auto legL = hero->transform()->Find("Hips/LegL");
    ASSERT_TRUE(legL);
    EXPECT_GT(std::fabs(legL->localEulerAngles().x - 180), 100) << "the leg swings";

    // Dressed while walking: the skirt follows the hero's legs and its own tail bone.
    ASSERT_TRUE(StepUntil([] { return Frame() >= 11; }));
    EXPECT_TRUE(hero->transform()->Find("Hips/Tail")) << "the skirt's own bone joined the skeleton";
    EXPECT_LE(CompareWithBaked("character_dressed"), 4) << "see character_dressed_gpu.png and _baked.png";

    // Undressed again.
    ASSERT_TRUE(StepUntil([] { return Flag("undressed"); }));
    // The flag is raised in the same update that asks for the skirt and the tail to be destroyed,
    // at frame 16. Waiting until 19 gives the destruction time to take effect before the skeleton
    // is examined.
    ASSERT_TRUE(StepUntil([] { return Frame() >= 19; }));
    EXPECT_FALSE(hero->transform()->Find("Hips/Tail"));
    EXPECT_LE(CompareWithBaked("character_undressed"), 4) << "see character_undressed_gpu.png and _baked.png";

    // Gone: nothing holds the characters' bundle any more.
    ASSERT_TRUE(StepUntil([] { return Flag("gone"); }));
    // Unloading need not happen in the frame that releases the character, so the list of loaded
    // bundles is polled until no name contains "characters".
    ASSERT_TRUE(StepUntil(
        [] {
            for (auto& b : Engine::Bundle::GetAllLoadedBundles())
                if (b->name().find("characters") != std::string::npos) return false;
            return true;
        },
        60))
        << "the characters' bundle unloads";
}

// Packs one damaged set of files per case and expects a PackError whose text leads to the culprit,
// so that whoever supplied the asset can find it.
TEST_F(CharacterPackTest, DamagedSkinsClipsAndControllersNameTheirFile) {
    std::string badJoint = HeroGltf();
    // The skin's joints shrink to one: its five bind matrices no longer pair with them.
    const auto at = badJoint.find("\"joints\"");
    ASSERT_NE(at, std::string::npos);
    const auto end = badJoint.find(']', at);
    // The length end - at + 1 takes in the closing bracket: with the key at 100 and the bracket at
    // 130, 31 characters are replaced and the JSON stays well formed. The packer must therefore
    // object to the count, not the syntax.
    badJoint.replace(at, end - at + 1, "\"joints\": [0]");
    std::string badSkin = HeroGltf();
    // The 9 is the length of the searched text, quotes and space included, so both must change
    // together.
    badSkin.replace(badSkin.find("\"skin\": 0"), 9, "\"skin\": 4");
    // One set of files and a fragment the error must contain. The third case ships an intact
    // Hero.gltf so that its clip resolves and only the transition to Run is at fault; the fourth
    // has two key times but four values.
    struct Case {
        std::vector<std::pair<const char*, std::string>> files;
        const char* expected;
    } cases[] = {
        {{{"assets/characters/Hero.gltf", badJoint}},
         "Hero.gltf: not a usable glTF file: skin '0': 5 bind matrices for 1 joints"},
        {{{"assets/characters/Hero.gltf", badSkin}}, "names skin 4, which does not exist"},
        {{{"assets/characters/Hero.gltf", HeroGltf()},
          {"assets/characters/Moves.asset.json", R"({"$type": "Engine.AnimatorController",
            "layers": [{"name": "Base", "states": [{"name": "Walk", "clip": {"$asset": "Hero.Walk"}}],
                        "transitions": [{"to": "Run"}]}]})"}},
         "Moves.asset.json: controller 'Moves': layer 'Base': a transition leads to the missing state 'Run'"},
        {{{"assets/characters/Hop.clip.json", R"({"bones": [{"path": "Hips", "property": 1, "times": [0, 1],
            "values": [0, 0, 0, 1]}]})"}},
         "Hop.clip.json: clip 'Hop': bone curve 0 ('Hips'): its values do not pair with its keys"},
    };
    for (auto& c : cases) {
        // Clears the previous case's files, whose own error could otherwise be reported first. On
        // a folder that does not exist yet this does nothing.
        fs::remove_all(work / "src" / "assets" / "characters");
        for (auto& [file, text] : c.files) Write(file, text);
        try {
            Pack::PackApp(work / "src", work / "out");
            // Reached only if packing did not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.expected << ": packed";
        } catch (const Pack::PackError& e) {
            // Looks for the fragment anywhere in the message, so text around it may change freely;
            // the full message is printed on a mismatch.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}
