// The material components: lightmaps that templates bring, a fading sprite group, a sprite's
// place in its atlas for a mask, and dissolve values; with the pictures they give.
#include "materials_fixture.h"

#include "effects/materials/material_components.h"
#include "engine/assets/asset_lookup.h"
#include "engine/assets/template.h"

#include <fmt/format.h>

namespace RenderTest {

namespace {

// Makes lightmap data with a single texel, so a quad shows the same colour wherever its second UV
// set points.
Ref<LightmapData> Lightmap(Color c) {
    auto d = MakeRef<LightmapData>();
    d->lightmapColor(MakeRef<Texture2D>(1, 1, TextureFormat::RGBA32, false));
    // The data hands its texture back as a more general type, so it is cast to reach SetPixel.
    auto t = Cast<Texture2D>(d->lightmapColor());
    t->SetPixel(0, 0, c);
    t->Apply();
    return d;
}

} // namespace

class LightmapTest : public MaterialsTest {
protected:
    /// A lit white quad whose second UV set spans its lightmap.
    Ref<MeshRenderer> BakedQuad(Vector3 at) {
        // Every call makes its own mesh and material, so a test can tint one quad without touching
        // another.
        auto mesh = Quad(1.5f);
        mesh->uv2(mesh->uv());
        return Place(mesh, MakeRef<Material>(Shader::Find("Kalvet/Lit")), at);
    }

    /// A template placed into the scene: its renderers and lightmaps set before it is created.
    Ref<PrefabSceneAdapter> PlaceTemplate(std::vector<Ref<MeshRenderer>> renderers,
                                          std::vector<Ref<Texture2D>> lightmaps,
                                          std::vector<Vector4> offsets) {
        auto root = SceneObject::Create("Template");
        // The adapter does its work when the object wakes. The root stays inactive until the
        // records and lightmaps are in place; otherwise it would wake with empty lists.
        root->SetActive(false);
        auto adapter = root->AddComponent<PrefabSceneAdapter>();
        // Renderer i is recorded with lightmap i of this template and offsets[i], so offsets needs
        // at least as many entries as renderers.
        for (std::size_t i = 0; i < renderers.size(); ++i) {
            renderers[i]->Owner()->transform()->SetParent(root->transform());
            adapter->m_RendererInfo.push_back({renderers[i], static_cast<int>(i), offsets[i]});
        }
        adapter->m_Lightmaps = std::move(lightmaps);
        root->SetActive(true);
        return adapter;
    }
};

// A room baked apart: two quads lit only by the room's two lightmaps, the right one reading the
// right half of the second.
std::string Room(float y, const char* lightmap0, const char* lightmap1) {
    // Doubled braces are fmt's escape for literal ones; only the three single pairs are filled,
    // with y and the two asset names. The records refer to renderers by an $id that appears
    // further down in the text. An offset-scale holds the scale, then the offset: [0.5, 1, 0.5, 0]
    // maps u from 0..1 to 0.5..1, the second texel of a two-texel strip.
    return fmt::format(R"({{"name": "Room", "roots": [{{"name": "Room", "position": [0, {}, 0],
  "components": [{{"$type": "PrefabSceneAdapter",
    "m_Lightmaps": [{{"$asset": "{}"}}, {{"$asset": "{}"}}],
    "m_RendererInfo": [
      {{"renderer": {{"$ref": "left"}}, "lightmapIndex": 0, "lightmapOffsetScale": [1, 1, 0, 0]}},
      {{"renderer": {{"$ref": "right"}}, "lightmapIndex": 1, "lightmapOffsetScale": [0.5, 1, 0.5, 0]}}]}}],
  "children": [
    {{"name": "Left", "position": [-1.6, 0, 0], "components": [
      {{"$type": "Engine.MeshFilter", "sharedMesh": {{"$asset": "quad"}}}},
      {{"$type": "Engine.MeshRenderer", "$id": "left", "sharedMaterials": [{{"$asset": "lit"}}]}}]}},
    {{"name": "Right", "position": [1.6, 0, 0], "components": [
      {{"$type": "Engine.MeshFilter", "sharedMesh": {{"$asset": "quad"}}}},
      {{"$type": "Engine.MeshRenderer", "$id": "right", "sharedMaterials": [{{"$asset": "lit"}}]}}]}}]}}]}})",
                       y, lightmap0, lightmap1);
}

// Each template numbers its lightmaps from 0, and its renderers must end up with that number plus
// the length of the list at the moment it is placed.
TEST_F(LightmapTest, TwoTemplatesAppendTheirLightmapsAfterTheScenes) {
    // Three entries stand for the scene's own lightmaps, so an index that was not shifted would
    // point at white.
    LightmapSettings::lightmaps(
        {Lightmap(Color::white()), Lightmap(Color::white()), Lightmap(Color::white())});
    MemoryAssets assets;
    auto quad = Quad(1.5f);
    quad->uv2(quad->uv());
    assets.AddAsset("quad", quad);
    assets.AddAsset("lit", MakeRef<Material>(Shader::Find("Kalvet/Lit")));
    assets.AddAsset("red", Strip({Color(1, 0, 0)}));
    // The first texel of a two-texel strip is a decoy: it would show on the right quad if the
    // offset were ignored.
    assets.AddAsset("greenBlue", Strip({Color(1, 1, 1), Color(0, 1, 1)}));
    assets.AddAsset("blue", Strip({Color(0, 0, 1)}));
    assets.AddAsset("yellowMagenta", Strip({Color(1, 1, 0), Color(1, 0, 1)}));
    // The order of creation decides the indices: upper finds 3 entries and gets 0 + 3 and 1 + 3,
    // lower then finds 5 and gets 0 + 5 and 1 + 5.
    auto upper = Template::Parse(Room(0.8f, "red", "greenBlue"), "upper.json", &assets)->Instantiate();
    auto lower = Template::Parse(Room(-0.8f, "blue", "yellowMagenta"), "lower.json", &assets)->Instantiate();
    auto index = [](const Ref<SceneObject>& room, const char* child) {
        return room->transform()->Find(child)->sceneObject()->GetComponent<MeshRenderer>()->lightmapIndex();
    };
    EXPECT_EQ(index(upper, "Left"), 3);
    EXPECT_EQ(index(upper, "Right"), 4);
    EXPECT_EQ(index(lower, "Left"), 5);
    EXPECT_EQ(index(lower, "Right"), 6);
    EXPECT_EQ(LightmapSettings::lightmaps().size(), 7u);
    auto shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("lightmapped_templates.png"));
    // The right quads are expected in the second colour of their strip, cyan above and magenta
    // below.
    const std::pair<Vector3, Color> expected[] = {{{-1.6f, 0.8f, 0}, Color(1, 0, 0)},
                                                  {{1.6f, 0.8f, 0}, Color(0, 1, 1)},
                                                  {{-1.6f, -0.8f, 0}, Color(0, 0, 1)},
                                                  {{1.6f, -0.8f, 0}, Color(1, 0, 1)}};
    for (const auto& [at, colour] : expected)
        EXPECT_TRUE(Near(At(*shot, at), colour)) << at.x << ", " << at.y << ": " << At(*shot, at);
    // A template without renderer records leaves the list alone.
    PlaceTemplate({}, {Strip({Color(1, 1, 1)})}, {});
    // The call offered one lightmap, but without records the count stays at 3 + 2 + 2.
    EXPECT_EQ(LightmapSettings::lightmaps().size(), 7u);
}

// Takes a picture of the quad without a lightmap as reference, then breaks the lightmap in several
// ways and expects that same picture each time.
TEST_F(LightmapTest, MissingLightmapsDrawUnbaked) {
    auto quad = BakedQuad({0, 0, 0});
    quad->sharedMaterial()->SetColor("_Color", Color(0.5f, 0.5f, 0.5f));
    // White ambient light keeps the unbaked quad from being black, so the reference differs
    // clearly from the lightmapped picture.
    RenderSettings::ambientLight(Color(1, 1, 1));
    const Color unbaked = Center(*Frame());
    auto data = Lightmap(Color(1, 0, 0));
    LightmapSettings::lightmaps({data});
    quad->lightmapIndex(0);
    // 0.5 x (1, 0, 0) gives (0.5, 0, 0). Green and blue at 0 also show that the ambient light is
    // not added on top of the lightmap.
    EXPECT_TRUE(Near(Center(*Frame()), Color(0.5f, 0, 0))) << "albedo times the lightmap";
    // The cases run in this order on the same quad, each starting from the state the last one
    // left: the second sets the index back to 0, and the third puts data in the list again before
    // destroying its texture.
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"an index the list lacks", [&] { quad->lightmapIndex(4); }},
        {"an empty list", [&] { quad->lightmapIndex(0), LightmapSettings::lightmaps({}); }},
        {"a destroyed texture",
         [&] {
             LightmapSettings::lightmaps({data});
             data->lightmapColor()->Destroy();
             LightmapSettings::lightmaps({data});
         }},
        {"no data", [&] { LightmapSettings::lightmaps({nullptr}); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        // The frame in the message is drawn only if the check fails, since gtest evaluates the
        // streamed part on failure alone.
        EXPECT_TRUE(Near(Center(*Frame()), unbaked)) << Center(*Frame()) << " against " << unbaked;
    }
    // A template whose renderer is gone places its lightmaps and nothing else.
    auto gone = BakedQuad({2, 0, 0});
    auto adapter = PlaceTemplate({gone}, {Strip({Color(0, 1, 0)})}, {Vector4(1, 1, 0, 0)});
    // The variable and the adapter's record still refer to the renderer after its object is
    // destroyed, which is the state under test.
    SceneObject::DestroyImmediate(gone->sceneObject());
    auto root = SceneObject::Create("Later");
    root->SetActive(false);
    auto late = root->AddComponent<PrefabSceneAdapter>();
    // This second adapter is given the dead renderer before it wakes, so waking itself has to cope
    // with it. Nothing is compared afterwards: the steps only have to run through.
    late->m_RendererInfo.push_back({gone, 0, Vector4(1, 1, 0, 0)});
    root->SetActive(true);
    Frame();
}

// Follows the group's alpha from the setter to the sprites' colours and on to the blended pixels.
TEST_F(MaterialsTest, SpriteGroupFadesItsRenderersTogether) {
    auto root = SceneObject::Create("Group");
    // The group gathers its sprites when it wakes, so the children are attached first.
    root->SetActive(false);
    auto group = root->AddComponent<SpriteRenderGroup>();
    auto texture = Strip({Color::white()});
    std::vector<Ref<SpriteRenderer>> sprites;
    for (float x : {-1.0f, 1.0f}) {
        auto o = SceneObject::Create("Sprite");
        o->transform()->SetParent(root->transform());
        o->transform()->position({x, 0, 0});
        o->transform()->localScale({1.5f, 1.5f, 1});
        auto r = o->AddComponent<SpriteRenderer>();
        r->sprite(Sprite::Create(texture, Rect(0, 0, 1, 1), {0.5f, 0.5f}, 1));
        r->color(Color(1, 0, 0, 1));
        sprites.push_back(r);
    }
    // Switched off before the group wakes, to show that gathering includes inactive children.
    sprites[1]->Owner()->SetActive(false);
    root->SetActive(true);
    ASSERT_EQ(group->kSpriteRenders.size(), 2u) << "inactive ones too";
    group->alpha(1.5f);
    EXPECT_EQ(group->alpha(), 1);
    // The sprite was red until now, so white proves that the setter wrote the whole colour and not
    // just its alpha.
    EXPECT_EQ(sprites[0]->color(), Color(1, 1, 1, 1)) << "stores and applies 1";
    group->alpha(0.5f);
    EXPECT_EQ(sprites[0]->color(), Color(1, 1, 1, 0.5f)) << "white at the group's alpha";
    EXPECT_EQ(sprites[1]->color(), Color(1, 1, 1, 0.5f));
    sprites[1]->Owner()->SetActive(true);
    // Over blue, white at half alpha gives 0.5 x (1, 1, 1) + 0.5 x (0, 0, 1) = (0.5, 0.5, 1).
    camera->backgroundColor(Color(0, 0, 1, 1));
    auto shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("group_fade.png"));
    EXPECT_TRUE(Near(At(*shot, {-1, 0, 0}), Color(0.5f, 0.5f, 1))) << At(*shot, {-1, 0, 0});
    EXPECT_TRUE(Near(At(*shot, {1, 0, 0}), Color(0.5f, 0.5f, 1))) << At(*shot, {1, 0, 0});
    group->alpha(1.5f);
    EXPECT_EQ(group->alpha(), 1) << "clamped";
    EXPECT_TRUE(Near(At(*Frame(), {-1, 0, 0}), Color(1, 1, 1)));
    // Colouring the sprite behind the group's back makes a write visible: setting the alpha
    // already held must leave the red alone.
    sprites[1]->color(Color(1, 0, 0, 1));
    group->alpha(1);
    EXPECT_EQ(sprites[1]->color(), Color(1, 0, 0, 1)) << "the value held changes nothing";
    // A renderer destroyed under the group is passed over.
    SceneObject::DestroyImmediate(sprites[0]->sceneObject());
    // A new value, so the group has to write again, and it must get past the destroyed first entry
    // to reach the second sprite.
    group->alpha(0.25f);
    EXPECT_EQ(sprites[1]->color().a, 0.25f);
}

// Checks the sprite's UV range as sent to the material, then the picture in which the mask is
// stretched over the sprite instead of the whole atlas.
TEST_F(MaterialsTest, SpriteUVTellsTheMaskWhereTheSpriteLies) {
    // A 4 x 4 atlas whose sprite is the texel at (1, 2): UVs (0.25, 0.5) to (0.5, 0.75).
    auto atlas = MakeRef<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    // The rest of the atlas is blue, so a wrong UV range would show up as blue in the picture.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) atlas->SetPixel(x, y, Color(0, 0, 1, 1));
    atlas->SetPixel(1, 2, Color(1, 1, 0, 1));
    atlas->filterMode(FilterMode::Point);
    atlas->Apply();
    // Centred at (48, 32), the image covers x from 16 to 80, so pixel 24 lies in its left half and
    // pixel 72 in its right.
    auto image = ScreenImage({48, 32}, {64, 32});
    image->sprite(Sprite::Create(atlas, Rect(1, 2, 1, 1), {0.5f, 0.5f}, 1));
    auto material = MakeRef<Material>(Shader::Find("Kalvet/UI SpriteUVMask"));
    image->material(material);
    auto o = image->sceneObject();
    // The component sends its values when it is enabled, so mask and strength are filled in while
    // the object is inactive.
    o->SetActive(false);
    auto uv = o->AddComponent<Yarlo::ZWSetSpriteUV>();
    uv->mask = Strip({Color(1, 1, 1, 0), Color(1, 1, 1, 1)}); // the left half masked away
    uv->strength = 1;
    o->SetActive(true);
    // The vector holds the lower left corner, then the upper right. It is read from the very
    // material given to the image.
    EXPECT_EQ(material->GetVector("_uvRange"), Vector4(0.25f, 0.5f, 0.5f, 0.75f));
    EXPECT_EQ(material->GetFloat("_Strength"), 1);
    EXPECT_EQ(material->GetTexture("_MaskTex"), uv->mask);
    auto shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("sprite_uv_mask.png"));
    EXPECT_TRUE(Near(shot->GetPixel(24, 32), Color(0, 0, 0))) << shot->GetPixel(24, 32);
    EXPECT_TRUE(Near(shot->GetPixel(72, 32), Color(1, 1, 0))) << shot->GetPixel(72, 32);
    // Half strength: the masked half shows at half.
    uv->strength = 0.5f;
    // A changed field alone does not reach the material; switching the component off and on sends
    // it again.
    uv->enabled(false);
    uv->enabled(true);
    shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(24, 32), Color(0.5f, 0.5f, 0))) << shot->GetPixel(24, 32);
    // An image without a sprite sends the empty range; an object without an image, nothing.
    image->sprite(nullptr);
    uv->enabled(false);
    uv->enabled(true);
    EXPECT_EQ(material->GetVector("_uvRange"), Vector4(1, 0, 1, 0));
    SceneObject::Create("Bare")->AddComponent<Yarlo::ZWSetSpriteUV>();
}

// Noise below the transition value disappears, noise within the edge width above it takes the edge
// colour, and the rest keeps the image's colour.
TEST_F(MaterialsTest, DissolveBurnsAwayBelowTheTransition) {
    auto image = ScreenImage({48, 32}, {64, 32});
    image->color(Color(0, 1, 0, 1));
    auto material = MakeRef<Material>(Shader::Find("Kalvet/UI Dissolve"));
    // Noise low on the left quarter, middling in the middle half, high on the right quarter.
    material->SetTexture("_DissolveTex",
                         Strip({Color(0.1f, 0, 0), Color(0.5f, 0, 0), Color(0.5f, 0, 0), Color(0.9f, 0, 0)}));
    material->SetFloat("_EdgeWidth", 0.1f);
    material->SetColor("_EdgeColor", Color(1, 0, 0));
    image->material(material);
    auto set = image->sceneObject()->AddComponent<EffectTransitionAnimationSet>();
    // With 0.45 and an edge of 0.1, noise 0.1 is burnt away, 0.5 falls between 0.45 and 0.55 and
    // glows, and 0.9 stays whole. The fields are set on a component that is already active, so the
    // next frame has to carry them to the material.
    set->dissolveTransition = 0.45f;
    set->tiling = {1, 1};
    auto shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("dissolve.png"));
    EXPECT_EQ(set->material, material) << "the image's own material";
    EXPECT_EQ(material->GetFloat("_DissolveValue"), 0.45f);
    // The _ST vector holds the tiling in x and y and the offset in z and w.
    EXPECT_EQ(material->GetVector("_DissolveTex_ST"), Vector4(1, 1, 0, 0));
    // The image spans x from 16 to 80 with 16 pixels to each noise texel, so 20 samples the first
    // texel, 44 the second and 76 the last.
    EXPECT_TRUE(Near(shot->GetPixel(20, 32), Color(0, 0, 0))) << "burnt away: " << shot->GetPixel(20, 32);
    EXPECT_TRUE(Near(shot->GetPixel(44, 32), Color(1, 0, 0)))
        << "the glowing edge: " << shot->GetPixel(44, 32);
    EXPECT_TRUE(Near(shot->GetPixel(76, 32), Color(0, 1, 0))) << "whole: " << shot->GetPixel(76, 32);
    set->alpha = 0.5f;
    // Pixel 20 has u of about 0.07, which the offset moves to 0.57, into noise 0.5: the edge
    // colour at half alpha. Pixel 76 goes past 1, and the strip's clamping keeps it on the last
    // texel, so it stays whole and only fades.
    set->offset = {0.5f, 0};
    shot = Frame();
    EXPECT_EQ(material->GetVector("_DissolveTex_ST"), Vector4(1, 1, 0.5f, 0));
    EXPECT_TRUE(Near(shot->GetPixel(76, 32), Color(0, 0.5f, 0))) << shot->GetPixel(76, 32);
    EXPECT_TRUE(Near(shot->GetPixel(20, 32), Color(0.5f, 0, 0)))
        << "moved by the offset: " << shot->GetPixel(20, 32);
    // Without a graphic there is no material, and nothing happens.
    SceneObject::Create("Bare")->AddComponent<EffectTransitionAnimationSet>();
    Frame();
}

} // namespace RenderTest
