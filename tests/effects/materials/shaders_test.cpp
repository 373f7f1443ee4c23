// The effect shaders, each checked at chosen pixels: the stencil mask, the sprite clipped to a
// rectangle and a circle, and the sample scene shader's bending, day and night, and planar
// shadow.
#include "materials_fixture.h"

#include "engine/graphics/command_buffer.h"

namespace RenderTest {

namespace {

// Draws a full-screen pass over the camera's picture after the transparent objects.
class OverlayPass final : public RenderPass {
public:
    explicit OverlayPass(Ref<Material> m)
        : material(std::move(m)) {
        // The event decides when the pass runs: once the transparent objects are drawn, so
        // whatever stencil the scene left behind is already there to be tested.
        renderPassEvent(RenderPassEvent::AfterRenderingTransparents);
        mesh = MakeRef<Mesh>();
        // The corners sit at -1 and 1 on both axes, the whole range of clip space, and the two
        // triangles share the edge between corners 1 and 2.
        mesh->vertices({{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}});
        mesh->triangles({0, 2, 1, 1, 2, 3});
        mesh->bounds(Bounds({0, 0, 0}, {2, 2, 1}));
    }
    void Execute(ScriptableRenderContext& context, RenderingData&) override {
        auto cmd = CommandBufferPool::Get("Overlay");
        cmd->DrawMesh(mesh, Matrix4x4(), material, 0, 0);
        // The buffer goes back to the pool only after the context has taken its commands; released
        // earlier, another user could get it while it still holds this draw.
        context.ExecuteCommandBuffer(cmd);
        CommandBufferPool::Release(cmd);
    }
    Ref<Material> material;
    Ref<Mesh> mesh;
};

// Hands the renderer one pass, made in the constructor and kept for the feature's life. Create
// therefore has nothing to build, and the same pass is queued anew at each AddRenderPasses.
class OverlayFeature final : public RendererFeature {
public:
    explicit OverlayFeature(Ref<Material> m)
        : pass(MakeRef<OverlayPass>(std::move(m))) {}
    void Create() override {}
    void AddRenderPasses(ForwardRenderer& r, RenderingData&) override { r.EnqueuePass(pass); }
    Ref<OverlayPass> pass;
};

// The tests compare pixels with the colour given here, so the shader must show it unchanged by any
// light.
Ref<Material> Solid(Color c) {
    auto m = MakeRef<Material>(Shader::Find("Kalvet/Unlit"));
    m->color(c);
    return m;
}

} // namespace

class ShaderTest : public MaterialsTest {
protected:
    // Global keywords outlive the test that set them. Clearing them here also covers a test that
    // leaves early through a failed ASSERT, before its own DisableKeyword.
    void TearDown() override {
        Shader::DisableKeyword("ENABLE_BENDING");
        Shader::DisableKeyword("FIGHTSCENE_MAPPINGSHADOW_ENABLE");
        MaterialsTest::TearDown();
    }
};

TEST_F(ShaderTest, StencilMaskPaintsOnlyTheStencilledPixels) {
    // The left quad writes stencil 3; the right one draws without touching the stencil.
    auto writes =
        std::string("@shader Test/StencilWriter\n@pass Main\n@tag LightMode Forward\n"
                    "@stencil ref 3 comp Always pass Replace\n@vertex\n"
                    "void main() { gl_Position = ObjectToClipPos(in_Position); }\n@fragment\nout vec4 f;\n"
                    "void main() { f = vec4(0.0, 0.0, 1.0, 1.0); }\n");
    // Quads 1.5 wide centred at -1.5 and 1.5 cover x from -2.25 to -0.75 and from 0.75 to 2.25, so
    // they never overlap. Both are the same blue, which leaves the stencil as the one thing that
    // tells them apart.
    Place(Quad(1.5f), MakeRef<Material>(Shader::FromSource(writes, "stencil_writer.shader")), {-1.5f, 0, 0});
    Place(Quad(1.5f), Solid(Color(0, 0, 1)), {1.5f, 0, 0});
    auto mask = MakeRef<Material>(Shader::Find("Kalvet/StencilMask"));
    mask->SetFloat("_Stencil", 3);
    mask->SetColor("_MaskColor", Color(1, 1, 0));
    auto asset = MakeRef<RenderPipelineAsset>();
    asset->renderers()[0]->features().push_back(MakeRef<OverlayFeature>(mask));
    GraphicsSettings::renderPipelineAsset(asset);
    auto shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("stencil_mask.png"));
    EXPECT_TRUE(Near(At(*shot, {-1.5f, 0, 0}), Color(1, 1, 0))) << At(*shot, {-1.5f, 0, 0});
    EXPECT_TRUE(Near(At(*shot, {1.5f, 0, 0}), Color(0, 0, 1))) << At(*shot, {1.5f, 0, 0});
    // A corner that neither quad covers: its stencil is not 3 either, so the full-screen mask must
    // leave the background there.
    EXPECT_TRUE(Near(shot->GetPixel(2, 2), Color(0, 0, 0))) << shot->GetPixel(2, 2);
    // Another reference matches nothing.
    mask->SetFloat("_Stencil", 4);
    // The pass holds this same material, so the changed reference takes effect in the next frame
    // without a new feature. The left quad still writes 3, fails against 4 and shows its own blue
    // again.
    shot = Frame();
    EXPECT_TRUE(Near(At(*shot, {-1.5f, 0, 0}), Color(0, 0, 1))) << At(*shot, {-1.5f, 0, 0});
}

TEST_F(ShaderTest, SpriteClipCutsToTheRectangleAndTheCircle) {
    auto o = SceneObject::Create("Sprite");
    // The sprite is one pixel at one pixel per unit, so the scale makes it 8 by 8 units. That
    // reaches far past every point tested below, so a dark point can come only from the clipping.
    o->transform()->localScale({8, 8, 1});
    auto sprite = o->AddComponent<SpriteRenderer>();
    sprite->sprite(Sprite::Create(Strip({Color::white()}), Rect(0, 0, 1, 1), {0.5f, 0.5f}, 1));
    auto material = MakeRef<Material>(Shader::Find("Kalvet/SpriteClip"));
    material->SetFloat("_MinX", -1.5f);
    material->SetFloat("_MinY", -1);
    material->SetFloat("_MaxX", 1.5f);
    material->SetFloat("_MaxY", 1);
    sprite->sharedMaterial(material);
    auto shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("sprite_clip_rect.png"));
    struct Point {
        Vector3 at;
        bool rect, circle;
    };
    // Each point carries its expected answer for both shapes. (1.2, 0.8) is inside the rectangle
    // but sqrt(1.44 + 0.64) = 1.44 from the centre, outside the radius of 0.8; (-0.9, 0) is
    // outside the circle by just 0.1.
    const Point points[] = {{{0, 0, 0}, true, true},       {{1.2f, 0.8f, 0}, true, false},
                            {{0.5f, 0.3f, 0}, true, true}, {{2, 0, 0}, false, false},
                            {{0, 1.4f, 0}, false, false},  {{-0.9f, 0, 0}, true, false}};
    for (const Point& p : points) EXPECT_EQ(At(*shot, p.at).r > 0.5f, p.rect) << p.at.x << ", " << p.at.y;
    // This keyword belongs to the material, unlike the global ones that TearDown clears. The
    // rectangle's limits stay set while the circle is checked.
    material->EnableKeyword("CIRCLE");
    material->SetFloat("_R", 0.8f);
    material->SetFloat("_CenterX", 0);
    material->SetFloat("_CenterY", 0);
    shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("sprite_clip_circle.png"));
    for (const Point& p : points)
        EXPECT_EQ(At(*shot, p.at).r > 0.5f, p.circle) << "circle: " << p.at.x << ", " << p.at.y;
}

TEST_F(ShaderTest, SceneShaderBendsTheWorldAndMixesDayAndNight) {
    auto material = MakeRef<Material>(Shader::Find("Kalvet/SceneLit"));
    material->SetColor("_Color", Color(0.5f, 0.5f, 0.5f));
    SceneObject::Create("Sun")->AddComponent<Light>(); // along +z, full on the quad
    Place(Quad(2), material, {0, 0, 5});
    auto shot = Frame();
    // The unbent, unmapped colour is the yardstick for the rest of the test. It must be clearly
    // lit, or the shares below would drown in the tolerance, and below full white, or clamping
    // would spoil the ratios.
    const Color plain = At(*shot, {0, 0.8f, 5});
    ASSERT_GT(plain.r, 0.3f) << plain;
    ASSERT_LT(plain.r, 0.95f) << plain;
    EXPECT_TRUE(Near(At(*shot, {0, -1.5f, 5}), Color(0, 0, 0)));
    // Bending: 10 units from the camera, the quad sinks by 0.01 x 100 = 1 unit.
    Shader::SetGlobalFloat("_BendingAmount", 0.01f);
    Shader::EnableKeyword("ENABLE_BENDING");
    shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("bending.png"));
    // The quad covered y from -1 to 1 and now covers -2 to 0. The point at 0.8 is bared, while
    // -0.5 is still on it.
    EXPECT_TRUE(Near(At(*shot, {0, 0.8f, 5}), Color(0, 0, 0))) << At(*shot, {0, 0.8f, 5});
    EXPECT_TRUE(Near(At(*shot, {0, -0.5f, 5}), plain)) << At(*shot, {0, -0.5f, 5});
    // Switched off before the next part, because the sunken quad ends at y = 0, exactly where the
    // day and night colours are read.
    Shader::DisableKeyword("ENABLE_BENDING");
    // Day and night: white by day, a fifth by night, darkening at full intensity.
    Shader::SetGlobalTexture("_MappingTextureDay", Strip({Color::white()}));
    // Each map has a single colour, so the reading depends on the transition alone and not on the
    // place where the map is sampled.
    Shader::SetGlobalTexture("_MappingTextureNight", Strip({Color(0.2f, 0.2f, 0.2f)}));
    Shader::SetGlobalVector("_MappingSize", Vector4(1, 1, 1, 0));
    Shader::EnableKeyword("FIGHTSCENE_MAPPINGSHADOW_ENABLE");
    const float transitions[] = {0, 0.5f, 1};
    // The shares mix day and night linearly: at 0.5 that is 0.5 x 1 + 0.5 x 0.2 = 0.6.
    const float shares[] = {1, 0.6f, 0.2f};
    for (int i = 0; i < 3; ++i) {
        Shader::SetGlobalFloat("_Transition", transitions[i]);
        shot = Frame();
        if (i == 2) ScreenCapture::WriteScreenshot(Picture("day_night.png"));
        Color c = At(*shot, {0, 0, 5});
        EXPECT_NEAR(c.r, plain.r * shares[i], 0.03f) << "transition " << transitions[i];
    }
}

TEST_F(ShaderTest, PlanarShadowFallsOnTheGroundBelow) {
    auto ground = Place(Quad(20), Solid(Color::white()), {0, -1, 0});
    // Place stands the quad upright; the turn about x lays it flat in the plane y = -1, the same
    // height as the last number of the shadow direction.
    ground->Owner()->transform()->rotation(Quaternion::Euler(90, 0, 0));
    RenderSettings::ambientLight(Color(1, 1, 1));
    auto caster = Place(Cube(), MakeRef<Material>(Shader::Find("Kalvet/SceneLit")), {0, 0, 0});
    Shader::SetGlobalVector("_PlanarShadowDir", Vector4(0, 1, 0, -1));
    // Black at half strength over the white ground gives 0.5, and a falloff of 0 keeps that value
    // at any distance.
    Shader::SetGlobalColor("_PlanarShadowColor", Color(0, 0, 0, 0.5f));
    Shader::SetGlobalFloat("_planarShadowFalloff", 0);
    auto shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("planar_shadow.png"));
    EXPECT_TRUE(Near(At(*shot, {0, -1, -0.3f}), Color(0.5f, 0.5f, 0.5f))) << At(*shot, {0, -1, -0.3f});
    EXPECT_TRUE(Near(At(*shot, {1.5f, -1, -0.3f}), Color(1, 1, 1))) << At(*shot, {1.5f, -1, -0.3f});
    // A light from the side throws the shadow away from it; falloff fades it with distance.
    Shader::SetGlobalVector("_PlanarShadowDir", Vector4(-1, 1, 0, -1));
    shot = Frame();
    // With this direction, a point at height h above the ground casts its shadow h further along
    // x. The cube's centre, 1 above the ground, lands at x = 1, so the point at 1.5, bare before,
    // is now covered.
    EXPECT_TRUE(Near(At(*shot, {1.5f, -1, -0.3f}), Color(0.5f, 0.5f, 0.5f))) << At(*shot, {1.5f, -1, -0.3f});
    Shader::SetGlobalFloat("_planarShadowFalloff", 0.5f);
    shot = Frame();
    const float faded = At(*shot, {1.5f, -1, -0.3f}).r;
    // Full shadow would read 0.5 and bare ground 1. The faded one must lie clearly between them,
    // so neither an ignored falloff nor a vanished shadow passes.
    EXPECT_GT(faded, 0.6f);
    EXPECT_LT(faded, 0.95f);
    (void)caster;
}

} // namespace RenderTest
