// Fur shells: how many shells each game quality draws and at which offsets, what the filter
// leaves out, and the stock fur shader growing fur past the skin. Every case fails on any device
// error.
#include "render/render_fixture.h"

#include "effects/fur/kalvet_fur_render_feature.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/shader.h"

namespace RenderTest {

namespace {

// Base shell: blue. Outer shells add _FUR_OFFSET x _Scale to red, the shadow pass writes
// _FUR_OFFSET into green; so the picture sums the offsets that the pass drew with.
Ref<Shader> OffsetShader() {
    // Each pass repeats this vertex stage and these fragment declarations and adds only its own
    // main.
    const char* common = "@vertex\nvoid main() { gl_Position = ObjectToClipPos(in_Position); }\n@fragment\n"
                         "uniform float _FUR_OFFSET;\nuniform float _Scale;\nout vec4 f;\n";
    // Every pass ignores depth, so shells lying on the same quad all reach the pixel, and One One
    // blending adds up what the outer ones write. Blue comes to 1 only if the base pass drew with
    // offset 0.
    std::string text = std::string("@shader Test/FurOffsets\n@property _Scale float 1\n") +
                       "@pass Base\n@tag LightMode FurRendererBase\n@ztest Always\n@zwrite off\n" + common +
                       "void main() { f = vec4(0.0, 0.0, 1.0 - _FUR_OFFSET, 1.0); }\n"
                       "@pass Layer\n@tag LightMode FurRendererLayer\n@ztest Always\n@zwrite off\n"
                       "@blend One One\n" +
                       common +
                       "void main() { f = vec4(_FUR_OFFSET * _Scale, 0.0, 0.0, 0.0); }\n"
                       "@pass Shadow\n@tag LightMode FurReceiveShadow\n@ztest Always\n@zwrite off\n"
                       "@blend One One\n" +
                       common + "void main() { f = vec4(0.0, _FUR_OFFSET, 0.0, 0.0); }\n";
    return Shader::FromSource(text, "fur_offsets.shader");
}

} // namespace

class FurTest : public RenderTest {
protected:
    // The base fixture is set up first. The feature goes into the first renderer of the asset that
    // GraphicsSettings now uses, so each Frame() of a test runs it.
    void SetUp() override {
        RenderTest::SetUp();
        asset = MakeRef<RenderPipelineAsset>();
        GraphicsSettings::renderPipelineAsset(asset);
        camera = MakeCamera(Color(0, 0, 0, 1));
        fur = MakeRef<KalvetFurRenderFeature>();
        asset->renderers()[0]->features().push_back(fur);
    }
    Color Center(const Texture2D& shot) const { return shot.GetPixel(kWidth / 2, kHeight / 2); }

    Ref<RenderPipelineAsset> asset;
    Ref<Camera> camera;
    Ref<KalvetFurRenderFeature> fur;
};

// One quad is drawn at each quality and both the draw count and the summed offsets are compared.
// Quality 2 gives the base and 7 outer shells, 8 draws; quality 3 gives the base, 19 outer shells
// and one shadow draw, 21 in all. That shadow draw uses the last shell's offset, 19/20 = 0.95,
// which is the green expected.
TEST_F(FurTest, QualityChoosesShellsOffsetsAndTheShadowPass) {
    auto material = MakeRef<Material>(OffsetShader());
    Place(Quad(2), material, {0, 0, 0});
    struct Case {
        int quality, draws;
        float scale, red, green;
    };
    // Sums of the outer shells' offsets: 8 shells of 1/8: 3.5; 20 shells of 1/20: 9.5.
    const Case cases[] = {
        {1, 1, 1, 0, 0}, {2, 8, 1.0f / 8, 3.5f / 8, 0}, {3, 21, 1.0f / 20, 9.5f / 20, 0.95f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        SetQuality(c.quality);
        // The scale keeps the red sum below 1, where the picture would clip it: 9.5 becomes 9.5 /
        // 20 = 0.475. All cases share the material, so it is set before each frame.
        material->SetFloat("_Scale", c.scale);
        auto shot = Frame();
        // The quad is the only object placed, so the count is the fur's alone.
        EXPECT_EQ(Graphics::drawCalls(), c.draws);
        EXPECT_TRUE(Near(Center(*shot), Color(c.red, c.green, 1))) << Center(*shot);
        auto pass = fur->m_ScriptablePass();
        EXPECT_EQ(pass->b_receiveShadowDrawing, c.quality == 3);
    }
    EXPECT_EQ(KalvetFurRenderFeature::instance(), fur);
    EXPECT_EQ(fur->m_ScriptablePass()->m_kalvetfurRenderFeature(), fur);
    // A quality outside 1..3 keeps the last choice.
    SetQuality(7);
    Frame();
    // The count and the shell number are still those of quality 3, the last case of the loop.
    EXPECT_EQ(Graphics::drawCalls(), 21);
    EXPECT_EQ(fur->m_ScriptablePass()->m_LayerNum, 20);
}

// Three quads use the same kind of material, but two of them break one filter rule each, so the
// draw count tells whether either slipped through.
TEST_F(FurTest, FilterLeavesOutQueuesLayersAndShortTagLists) {
    SetQuality(2);
    auto inside = Place(Quad(2), MakeRef<Material>(OffsetShader()), {0, 0, 0});
    auto lowQueue = MakeRef<Material>(OffsetShader());
    // 1999 lies below the queues the filter admits; the other two materials keep the shader's own
    // queue.
    lowQueue->renderQueue(1999);
    Place(Quad(1), lowQueue, {1, 0, 0});
    auto otherLayer = Place(Quad(1), MakeRef<Material>(OffsetShader()), {-1, 0, 0});
    otherLayer->Owner()->layer(5);
    // All bits but bit 5 are set, so the quad moved to layer 5 is dropped and the one on the
    // default layer stays.
    fur->settings.filterSettings.LayerMask = ~(1 << 5);
    // The settings are edited in place, so SetDirty follows each edit and comes before the frame
    // that should show it.
    fur->SetDirty();
    Frame();
    // Eight is what one object costs at quality 2; with all three let through it would be 24.
    EXPECT_EQ(Graphics::drawCalls(), 8) << "only the object in the queues and layers";
    // The name of the shadow pass is missing. Quality 2 does not draw that pass, yet the short
    // list stops the base and outer shells as well, and the centre shows the camera's black.
    fur->settings.filterSettings.PassNames = {"FurRendererBase", "FurRendererLayer"};
    fur->SetDirty();
    auto shot = Frame();
    EXPECT_EQ(Graphics::drawCalls(), 0);
    EXPECT_TRUE(Near(Center(*shot), Color(0, 0, 0))) << Center(*shot);
}

// Counts the lit pixels at each quality: the cube and camera stay the same, so a larger count
// means that the outline of the fur has grown.
TEST_F(FurTest, StockFurGrowsPastTheSkinWithTheShellCount) {
    auto sun = SceneObject::Create("Sun");
    sun->transform()->rotation(Quaternion::Euler(40, 20, 0));
    sun->AddComponent<Light>()->shadows(LightShadows::Hard); // the shadow pass's own variant
    auto material = MakeRef<Material>(Shader::Find("Kalvet/Fur"));
    material->SetColor("_Color", Color(0.9f, 0.6f, 0.3f));
    material->SetFloat("_FurLength", 0.4f);
    auto cube = Place(Cube(), material, {0, 0, 0});
    cube->Owner()->transform()->rotation(Quaternion::Euler(25, 40, 0));
    cube->Owner()->transform()->localScale({2, 2, 2});
    // Pixels drawn at all (the skin, then the strands beyond it) and the skin's centre.
    int covered[4] = {};
    // Qualities index the array directly, so slot 0 stays unused.
    for (int q = 1; q <= 3; ++q) {
        SetQuality(q);
        auto shot = Frame();
        ScreenCapture::WriteScreenshot(Picture("fur_quality_" + std::to_string(q) + ".png"));
        // The background is black and red is the strongest part of the fur colour, so a little red
        // is enough to mark a pixel as covered.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (shot->GetPixel(x, y).r > 0.02f) ++covered[q];
        Color skin = Center(*shot);
        EXPECT_GT(skin.r, skin.b) << "fur coloured, lit: " << skin;
    }
    EXPECT_GT(covered[2], covered[1] + 40) << "eight shells reach past the skin";
    EXPECT_GT(covered[3], covered[2] + 20) << "twenty shells reach further";
    EXPECT_TRUE(material->shader()->isSupported()) << "every pass and variant drawn compiled";
}

// Renders the same scene at qualities 2 and 3 and compares two spots. Quality 2 has no shadow pass
// and serves as the reference, so the test needs ratios rather than exact colours.
TEST_F(FurTest, ShadowPassDarkensShadowedFurOnlyAtTheHighestQuality) {
    auto sun = SceneObject::Create("Sun");
    const Quaternion light = Quaternion::Euler(40, 60, 0);
    sun->transform()->rotation(light);
    sun->AddComponent<Light>()->shadows(LightShadows::Hard);
    auto material = MakeRef<Material>(Shader::Find("Kalvet/Fur"));
    material->SetFloat("_FurLength", 0.1f);
    Place(Quad(3), material, {0, 0, 0});
    // A card out of the camera's view, between the light and the fur's left side.
    const Vector3 shaded(-0.7f, 0, 0), open(0.8f, 0, 0);
    // Stepping back 6 units against the light's direction puts the card's centre on the ray that
    // ends at shaded. Turned like the light, the card stands square to that ray; open lies 1.5
    // further along x, outside its shadow.
    auto card = Place(Quad(1), Unlit(Color::white()), shaded - light * Vector3::forward() * 6.0f);
    card->Owner()->transform()->rotation(light);
    // Averages red over the 5 x 5 pixels around a world point, so that a single strand or gap does
    // not decide the result. The point must lie at least 2 pixels inside the picture.
    auto mean = [this](const Texture2D& shot, Vector3 at) {
        Vector3 p = camera->WorldToScreenPoint(at);
        float sum = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                sum += shot.GetPixel(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy).r;
        return sum / 25;
    };
    SetQuality(2);
    auto middle = Frame();
    SetQuality(3);
    auto high = Frame();
    ScreenCapture::WriteScreenshot(Picture("fur_shadow_quality_3.png"));
    EXPECT_LT(mean(*high, shaded), mean(*middle, shaded) * 0.6f) << "in the card's shadow";
    EXPECT_GT(mean(*high, open), mean(*middle, open) * 0.8f) << "in the open";
    // The ratio alone could also hold between two nearly black pictures; this floor rules that
    // out.
    EXPECT_GT(mean(*high, open), 0.2f);
}

} // namespace RenderTest
