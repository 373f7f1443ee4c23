// The framework's own render passes, each drawing with a small shader of the test's, checked at
// chosen pixels; and the quality switches. Every case fails on any device error.
#include "render_fixture.h"

#include "engine/graphics/command_buffer.h"
#include "engine/graphics/shader.h"
#include "render/pipeline/quality_switches.h"
#include "render/pipeline/render_features.h"

namespace RenderTest {

namespace {

// A pass of one colour over whatever it draws (a full-screen mesh, a renderer, a blit).
Ref<Shader> Solid(const char* name, const char* rgba, const char* extra = "") {
    // With the depth test always passing, no depth written and no culling, the colour reaches
    // whatever pixels the mesh covers, regardless of distance or winding. rgba is pasted in as a
    // GLSL expression, so vec4(1.0) serves as well as four components.
    std::string text = std::string("@shader ") + name + "\n" + extra +
                       "\n@pass Main\n@ztest Always\n@zwrite off\n@cull off\n"
                       "@vertex\nvoid main() { gl_Position = ObjectToClipPos(in_Position); }\n"
                       "@fragment\nout vec4 fragColor;\nvoid main() { fragColor = " +
                       rgba + "; }\n";
    return Shader::FromSource(text, std::string(name) + ".shader");
}

// A blit pass: _MainTex through an expression of c.
Ref<Shader> Filter(const char* name, const char* expr, const char* uniforms = "") {
    // The vertex stage takes the mesh's x and y as clip coordinates, with no object or camera
    // matrix, so the blit's mesh must already span -1 to 1. The uniforms text stands before main
    // because expr, compiled inside main, may name them beside c.
    std::string text =
        std::string("@shader ") + name +
        "\n@property _MainTex texture white\n@pass Main\n@ztest Always\n@zwrite off\n@cull off\n"
        "@vertex\nout vec2 uv;\nvoid main() { uv = in_UV0; gl_Position = vec4(in_Position.xy, 0.0, 1.0); }\n"
        "@fragment\nin vec2 uv;\nout vec4 fragColor;\nuniform sampler2D _MainTex;\n" +
        uniforms + "\nvoid main() { vec4 c = texture(_MainTex, uv); fragColor = " + expr + "; }\n";
    return Shader::FromSource(text, std::string(name) + ".shader");
}

// Shows a global texture over the camera's picture at the end of the camera, so that the test
// can read what a pass drew into it.
class ShowPass final : public RenderPass {
public:
    explicit ShowPass(std::string texture)
        : name_(std::move(texture)) {
        renderPassEvent(RenderPassEvent::AfterRendering);
    }
    // The name is looked up twice: as a global texture for the size, where an empty slot records 0
    // by 0, and as a temporary target for the blit. The pass under test has to keep its result
    // reachable by that name until this point of the frame.
    void Execute(ScriptableRenderContext& context, RenderingData&) override {
        auto t = Shader::GetGlobalTexture(name_);
        seenWidth = t ? t->width() : 0;
        seenHeight = t ? t->height() : 0;
        auto cmd = CommandBufferPool::Get("Show");
        cmd->Blit(RenderTargetIdentifier::Temporary(name_), RenderTargetIdentifier::CameraTarget());
        context.ExecuteCommandBuffer(cmd);
        CommandBufferPool::Release(cmd);
    }
    int seenWidth = 0, seenHeight = 0;

private:
    std::string name_;
};

// Holds one pass from construction on. Create does nothing, so a rebuild of the feature keeps the
// same pass, and a test can read the sizes it recorded once the frame is drawn.
class ShowFeature final : public RendererFeature {
public:
    explicit ShowFeature(std::string texture)
        : pass(MakeRef<ShowPass>(std::move(texture))) {}
    void Create() override {}
    void AddRenderPasses(ForwardRenderer& r, RenderingData&) override { r.EnqueuePass(pass); }
    Ref<ShowPass> pass;
};

} // namespace

class FeatureTest : public RenderTest {
protected:
    void SetUp() override {
        // The base opens the device and creates the scene; the camera made below is an object in
        // that scene.
        RenderTest::SetUp();
        asset = MakeRef<RenderPipelineAsset>();
        GraphicsSettings::renderPipelineAsset(asset);
        camera = MakeCamera(Color(0, 0, 0, 1));
    }
    void Add(const Ref<RendererFeature>& f) { asset->renderers()[0]->features().push_back(f); }
    Color Center(const Texture2D& shot) const { return shot.GetPixel(kWidth / 2, kHeight / 2); }
    // Two pixels in from the edge. Tests that place Quad(2) rely on the quad not reaching here, so
    // this pixel shows the background while the centre, (48, 32), shows the quad.
    static Color Corner(const Texture2D& shot) { return shot.GetPixel(2, 2); }

    Ref<RenderPipelineAsset> asset;
    Ref<Camera> camera;
};

TEST_F(FeatureTest, CharacterMaskFillsItsTexture) {
    auto glow = MakeRef<RenderCharacterGlow>();
    // A gamma conversion on the way to the screen would move 0.75 to about 0.88 or 0.52, well past
    // Near's tolerance of 0.03, so this value would show it.
    glow->settings.shader = Solid("Test/Mask", "vec4(0.75, 0.0, 0.0, 1.0)");
    auto show = MakeRef<ShowFeature>("_CharacterMask_Texture");
    Add(glow);
    Add(show);
    auto shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("character_mask.png"));
    EXPECT_TRUE(Near(Center(*shot), Color(0.75f, 0, 0))) << Center(*shot);
    EXPECT_TRUE(Near(Corner(*shot), Color(0.75f, 0, 0))) << Corner(*shot);
    // Without a shader: the error every frame, and the texture stays black.
    glow->settings.shader = nullptr;
    glow->SetDirty();
    logged.clear();
    shot = Frame();
    EXPECT_TRUE(Near(Center(*shot), Color(0, 0, 0))) << Center(*shot);
    EXPECT_TRUE(std::count(logged.begin(), logged.end(), "Error: 丢失maskMaterial,角色遮罩Pass不会执行"));
}

// The quad's shader has two passes that differ by LightMode: blue under Unlit, red under
// EffectDistortion. Red at the centre proves the feature picked its pass by tag; blue would mean
// the ordinary pass went into the map. The corner, out of the quad's reach, shows the grey the map
// is cleared to.
TEST_F(FeatureTest, DistortionDrawsTaggedPassesIntoAHalfSizeGreyMap) {
    auto shader = Solid("Test/Distorting", "vec4(1.0, 0.0, 0.0, 1.0)");
    auto text = std::string(
        "@shader Test/Distorting2\n@queue Transparent\n@pass Main\n@tag LightMode Unlit\n@vertex\n"
        "void main() { gl_Position = ObjectToClipPos(in_Position); }\n@fragment\nout vec4 f;\n"
        "void main() { f = vec4(0.0, 0.0, 1.0, 1.0); }\n@pass Distort\n@tag LightMode EffectDistortion\n"
        "@vertex\nvoid main() { gl_Position = ObjectToClipPos(in_Position); }\n@fragment\n"
        "out vec4 f;\nvoid main() { f = vec4(1.0, 0.0, 0.0, 1.0); }\n");
    Place(Quad(2), MakeRef<Material>(Shader::FromSource(text, "distorting.shader")), {0, 0, 0});
    auto distortion = MakeRef<RenderEffectDistortion>();
    distortion->distortionSettings.Event = RenderPassEvent::AfterRenderingShadows; // raised to 150
    distortion->distortionSettings.filterSettings.LayerMask = -1;
    auto show = MakeRef<ShowFeature>("_Distortion_Texture");
    Add(distortion);
    Add(show);
    auto shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("distortion.png"));
    EXPECT_EQ(distortion->m_ScriptablePass()->renderPassEvent(), RenderPassEvent::BeforeRenderingPrePasses);
    EXPECT_EQ(show->pass->seenWidth, kWidth / 2);
    EXPECT_EQ(show->pass->seenHeight, kHeight / 2);
    EXPECT_TRUE(Near(Center(*shot), Color(1, 0, 0))) << Center(*shot);
    EXPECT_TRUE(Near(Corner(*shot), Color(0.5f, 0.5f, 0.5f))) << Corner(*shot);
    // A camera not tagged "MainCamera" draws nothing into the grey map.
    camera->Owner()->tag("Untagged");
    shot = Frame();
    // The centre was red a frame ago. Grey shows that the map is still made and cleared for this
    // camera, and that just the objects are left out.
    EXPECT_TRUE(Near(Center(*shot), Color(0.5f, 0.5f, 0.5f))) << Center(*shot);
}

// Three colours tell the outcomes apart: white is the quad's own material, green is pass 0 of the
// override and blue is pass 1. The mask 1 << 3 is 8, the bit of layer 3, where the quad was put.
TEST_F(FeatureTest, CloudPassDrawsWithPassZeroOfItsMaterial) {
    auto quad = Place(Quad(2), Unlit(Color::white()), {0, 0, 0});
    quad->Owner()->layer(3);
    auto text =
        std::string("@shader Test/Cloud\n@pass First\n@vertex\nvoid main() { gl_Position = "
                    "ObjectToClipPos(in_Position); }\n"
                    "@fragment\nout vec4 f;\nvoid main() { f = vec4(0.0, 1.0, 0.0, 1.0); }\n"
                    "@pass Second\n@vertex\nvoid main() { gl_Position = ObjectToClipPos(in_Position); }\n"
                    "@fragment\nout vec4 f;\nvoid main() { f = vec4(0.0, 0.0, 1.0, 1.0); }\n");
    auto cloud = MakeRef<SocietyCloudFeature>();
    cloud->overrideMaterial = MakeRef<Material>(Shader::FromSource(text, "cloud.shader"));
    cloud->LayerMask = 1 << 3;
    Add(cloud);
    auto shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("cloud.png"));
    EXPECT_TRUE(Near(Center(*shot), Color(0, 1, 0))) << Center(*shot);
    EXPECT_TRUE(Near(Corner(*shot), Color(0, 0, 0))) << Corner(*shot);
    EXPECT_EQ(cloud->renderCloudPass()->overrideMaterialPassIndex, 0);
}

// Inverting takes the quad's (1, 0.5, 0) to (0, 0.5, 1) and the black background to white, so the
// corner shows that the filter covers the whole picture and not just what was drawn.
TEST_F(FeatureTest, FullScreenPassFiltersThePictureAndReturnsItsTexture) {
    Place(Quad(2), Unlit(Color(1, 0.5f, 0)), {0, 0, 0});
    auto full = MakeRef<FullScreenPassRendererFeature>();
    full->m_FeatureMat = MakeRef<Material>(Filter("Test/Invert", "vec4(1.0 - c.rgb, 1.0)"));
    Add(full);
    auto shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("full_screen.png"));
    EXPECT_TRUE(Near(Center(*shot), Color(0, 0.5f, 1))) << Center(*shot);
    EXPECT_TRUE(Near(Corner(*shot), Color(1, 1, 1))) << Corner(*shot);
    // Counted after a first frame, when the pass's temporary texture already exists; keeping one
    // back on each frame would raise the count by five.
    int pooled = RenderTexture::TemporaryCount();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(RenderTexture::TemporaryCount(), pooled) << "the temporary texture goes back to the pool";
    full->m_FeatureMat = nullptr;
    full->SetDirty();
    logged.clear();
    shot = Frame();
    EXPECT_TRUE(Near(Center(*shot), Color(1, 0.5f, 0))) << Center(*shot);
    EXPECT_TRUE(std::count(logged.begin(), logged.end(), "Error: FullScreenPassRendererFeature 缺少材质球"));
}

// The material turns the uniforms into a colour: box maximum x, 2 * 0.25, gives 0.5; minimum y,
// -2, negated and times 0.125, gives 0.25; blue is the scan colour's own, 230 / 255 = 0.9019608.
// Without the minus sign the green channel would be negative and come out as 0.
TEST_F(FeatureTest, ScreenScanGivesItsMaterialTheScanBox) {
    auto scan = MakeRef<ScreenScanRenderFeature>();
    scan->screen_scan_material = MakeRef<Material>(
        Filter("Test/Scan", "vec4(_scan_box_max.x * 0.25, -_scan_box_min.y * 0.125, _scan_color.b, 1.0)",
               "uniform vec4 _scan_box_max;\nuniform vec4 _scan_box_min;\nuniform vec4 _scan_color;"));
    scan->m_texture_Scale = 2;
    Add(scan);
    auto shot = Frame();
    EXPECT_TRUE(Near(Center(*shot), Color(0.5f, 0.25f, 0.9019608f))) << Center(*shot);
    EXPECT_EQ(scan->screen_scan_material->GetVector("_scan_box_min"), Vector4(-2, -2, -2, 2));
    EXPECT_EQ(scan->screen_scan_material->GetVector("_scan_box_max"), Vector4(2, 2, 2, 2));
}

// The material halves the quad's colour, (0.8, 0.4, 0.2) to (0.4, 0.2, 0.1), so the pixel read
// back tells the filtered picture from the raw one.
TEST_F(FeatureTest, FlickerCopyIsMadeOnceAtTheFirstFrame) {
    Place(Quad(20), Unlit(Color(0.8f, 0.4f, 0.2f)), {0, 0, 0});
    auto flicker = MakeRef<RenderFullScreenFlickerSystem>();
    flicker->settings.overrideMaterial = MakeRef<Material>(Filter("Test/Half", "vec4(c.rgb * 0.5, 1.0)"));
    flicker->settings.sceneSize = 16;
    Add(flicker);
    Frame();
    auto copy = RenderFullScreenFlickerSystem::CustomRenderPass::m_CopyDescriptor();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "FullScreenFlicker_Texture");
    EXPECT_EQ(copy->width(), 16);
    // ReadPixels takes its pixels from the active render texture, so the copy is made active for
    // the read and released before the next frame.
    RenderTexture::active(copy);
    auto read = MakeRef<Texture2D>(16, 16, TextureFormat::RGBA32, false);
    read->ReadPixels(Rect(0, 0, 16, 16), 0, 0);
    RenderTexture::active(nullptr);
    EXPECT_TRUE(Near(read->GetPixel(8, 8), Color(0.4f, 0.2f, 0.1f))) << read->GetPixel(8, 8);
    flicker->settings.sceneSize = 64;
    flicker->SetDirty();
    Frame();
    // The size was changed to 64 and the feature marked dirty, yet the same texture comes back: a
    // later edit of sceneSize does not reach a copy already made.
    EXPECT_EQ(RenderFullScreenFlickerSystem::CustomRenderPass::m_CopyDescriptor(), copy) << "not made again";
}

TEST_F(FeatureTest, QualitySwitchesAndCameraComponents) {
    struct Case {
        int quality;
        bool notShow, performance;
    };
    for (const Case& c : {Case{1, false, false}, Case{2, false, true}, Case{3, true, true}}) {
        // The quality is set before the objects exist, because a component added to an active
        // object starts at once. Level 1 switches both objects off, level 2 leaves the performance
        // node on, and level 3 keeps both.
        SetQuality(c.quality);
        auto a = SceneObject::Create("A");
        a->AddComponent<NotShowForGameQualityLow>();
        auto b = SceneObject::Create("B");
        b->AddComponent<PerformanceNode>();
        EXPECT_EQ(a->activeSelf(), c.notShow) << c.quality;
        EXPECT_EQ(b->activeSelf(), c.performance) << c.quality;
    }
    SceneObject::Create("Editor")->AddComponent<EditorRending>();
    EXPECT_TRUE(camera->pipelineData().useGlow);
    EXPECT_TRUE(camera->pipelineData().useBloomAndGaussianBlur);
    // Disabled without a texture it still clears the global one.
    Shader::SetGlobalTexture("_CameraCPU_OpaqueTexture", Texture::white());
    auto cpu = SceneObject::Create("Cpu")->AddComponent<CPUOpaqueTexture>();
    cpu->enabled(false);
    EXPECT_FALSE(Shader::GetGlobalTexture("_CameraCPU_OpaqueTexture"));
    auto o = SceneObject::Create("Depth");
    // Kept inactive while its fields are set: enabling applies renderMode to depthCamera, and on
    // an active object that would run with both still unset. UVMove below gets its speed the same
    // way.
    o->SetActive(false);
    auto depth = o->AddComponent<SetCameraDepthNormalRenderMode>();
    depth->depthCamera = camera;
    depth->renderMode = DepthTextureMode::DepthNormals;
    o->SetActive(true);
    EXPECT_EQ(camera->depthTextureMode(), DepthTextureMode::DepthNormals);
    // UVMove without a main texture keeps counting and sets nothing.
    auto mesh = Place(Quad(), MakeRef<Material>(Solid("Test/Plain", "vec4(1.0)")), {0, 0, 0});
    mesh->Owner()->SetActive(false);
    auto move = mesh->Owner()->AddComponent<UVMove>();
    move->m_speed = {1, 0};
    mesh->Owner()->SetActive(true);
    Frame();
    Frame();
    ASSERT_EQ(move->m_offset().size(), 1u);
    EXPECT_GT(move->m_offset()[0].x, 0);
    EXPECT_FALSE(mesh->sharedMaterial()->values().Find(Shader::PropertyToID("_EmissionTex_ST")));
    Frame();
}

} // namespace RenderTest
