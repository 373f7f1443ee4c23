/*
 * Draws small scenes through the render pipeline and judges them by pixels read back, by the
 * shader globals left after a frame, and by logs that callbacks fill. Frame() steps the frame loop
 * once and captures the screen, so a changed setting shows in the next captured picture. Custom
 * passes reach the pipeline through a feature in the pipeline asset, callbacks through static
 * notices. The asset, the capture texture and those notices outlive a single frame, so tests put
 * back what they changed or leave the asset and the capture texture to the fixture's TearDown.
 */
#include "graphics_fixture.h"

#include "engine/base/file.h"

namespace GraphicsTest {

class PipelineTest : public GraphicsTest {};

TEST_F(PipelineTest, LitSceneWithShadow) {
    // Larger than the fixture's 96 x 64. The check below projects world points through the camera
    // to find its pixels, so it needs no constants for this size.
    Screen::SetResolution(320, 240);
    auto scene = BuildLitScene();
    auto shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("lit_scene.png"));
    ExpectLitAndShadowed(*shot, scene);
    // Hard shadows and no shadows: the shadowed floor is as bright as the lit one without them.
    scene.light->shadows(LightShadows::Hard);
    ExpectLitAndShadowed(*Frame(), scene);
}

// A pass run from an update (particles colliding with the depth) reads the depth and normals of
// the camera's last frame; refraction reads the picture behind the transparent objects.
TEST_F(PipelineTest, KeptDepthNormalsAndTheOpaqueCopy) {
    auto cam = MakeCamera(Color(0, 0, 1, 1));
    Place(Cube(), Unlit(Color(1, 0, 0, 1)), {0, 0, 0});
    cam->depthTextureMode(DepthTextureMode::DepthNormals);
    Frame();
    // Asking for the texture through depthTextureMode is not enough for the camera to hold on to
    // it after the frame; keepDepthNormals is a separate switch.
    EXPECT_FALSE(cam->depthNormalsTexture()) << "not kept unless asked";
    cam->keepDepthNormals(true);
    Frame();
    Ref<RenderTexture> kept = cam->depthNormalsTexture();
    ASSERT_TRUE(kept);
    // Code that runs between frames therefore has to take the texture from the camera, since the
    // global is already empty by then.
    EXPECT_FALSE(Shader::GetGlobalTexture("_CameraDepthNormalsTexture")) << "the global is the frame's";
    // ReadPixels copies from the active render texture, so the kept one must be active before the
    // read, and is put back to none afterwards.
    RenderTexture::active(kept);
    auto dn = MakeRef<Texture2D>(kept->width(), kept->height(), TextureFormat::RGBAFloat, false);
    dn->ReadPixels(Rect(0, 0, static_cast<float>(kept->width()), static_cast<float>(kept->height())), 0, 0);
    RenderTexture::active(nullptr);
    EXPECT_TRUE(Near(dn->GetPixel(1, kHeight - 2), Color(0.5f, 0.5f, 1, 1))) << "cleared where nothing is";
    EXPECT_FALSE(Near(dn->GetPixel(kWidth / 2, kHeight / 2), Color(0.5f, 0.5f, 1, 1))) << "the cube is drawn";
    Frame();
    EXPECT_EQ(cam->depthNormalsTexture(), kept) << "the same texture from frame to frame";
    // Comparing the references alone would miss a texture object whose storage is remade each
    // frame; the creation count catches that.
    EXPECT_EQ(kept->timesCreated(), 1);
    cam->keepDepthNormals(false);
    // The test still holds this reference, so it turns false because the texture behind it was
    // released, not because the variable was cleared.
    EXPECT_FALSE(kept) << "released when no longer kept";

    // A transparent quad in front of everything shows the opaque copy, shifted by a quarter.
    auto show = Shader::FromSource(R"(@shader Test/ShowOpaque
@queue Transparent
@pass P
@ztest Always
@zwrite off
@vertex
void main() { gl_Position = ObjectToClipPos(in_Position); }
@fragment
uniform sampler2D _CameraOpaqueTexture;
out vec4 o;
void main() { o = texture(_CameraOpaqueTexture, gl_FragCoord.xy / _ScreenParams.xy + vec2(0.25, 0.0)); }
)",
                                   "show_opaque.shader");
    // The quad stands between the camera at z = -5 and the cube. Its shader ignores depth and
    // covers the view, so each pixel read below is a sample of the opaque copy and not the scene
    // itself.
    Place(Quad(100), MakeRef<Material>(show), {0, 0, -2});
    cam->requiresOpaqueTexture(true);
    auto shot = Frame();
    ScreenCapture::WriteScreenshot(Picture("opaque_copy.png"));
    // Worked through the shader: x = 24 of 96 is 0.25, plus the shift of 0.25 gives 0.5, the
    // middle of the copy, where the cube is.
    EXPECT_TRUE(Near(shot->GetPixel(kWidth / 4, kHeight / 2), Color(1, 0, 0, 1)))
        << "the cube, read from a quarter to the right: " << shot->GetPixel(kWidth / 4, kHeight / 2);
    // Here 0.5 + 0.25 = 0.75, which is x = 72 in the copy, to the right of the cube.
    EXPECT_TRUE(Near(shot->GetPixel(kWidth / 2, kHeight / 2), Color(0, 0, 1, 1)))
        << "the background behind the cube's right" << shot->GetPixel(kWidth / 2, kHeight / 2);
    EXPECT_FALSE(Shader::GetGlobalTexture("_CameraOpaqueTexture")) << "released after the camera";
}

} // namespace GraphicsTest

namespace GraphicsTest {

namespace {

// Draws a quad of a colour over the camera's target through a command buffer.
class TintPass final : public RenderPass {
public:
    Color color;
    // Borrowed from the test, not owned: the vector must live as long as frames are drawn with it
    // set. Null means the pass draws without logging.
    std::vector<std::string>* log = nullptr;
    void Execute(ScriptableRenderContext& context, RenderingData& data) override {
        if (log) log->push_back("tint");
        auto cmd = CommandBufferPool::Get("Tint");
        auto m = MakeRef<Material>(Shader::Find("Kalvet/Unlit"));
        m->color(color);
        cmd->SetGlobalFloat("_TestValue", 3);
        // Identity matrices make the mesh's coordinates clip coordinates, so the tint lands in the
        // middle of the target wherever the camera stands.
        cmd->SetViewProjectionMatrices(Matrix4x4(), Matrix4x4());
        cmd->DrawMesh(quad, Matrix4x4::Scale({0.5f, 0.5f, 1}), m);
        context.ExecuteCommandBuffer(cmd);
        // The buffer came from the pool, so it goes back after the context has been given its
        // commands; none of the pass's fields keep hold of it.
        CommandBufferPool::Release(cmd);
    }
    // Empty until the test sets it, which it can do only once Create has made the pass during the
    // first frame.
    Ref<Mesh> quad;
};

// Makes its pass once in Create and hands the same object to the renderer whenever passes are
// gathered. A field changed on the pass between frames, such as its event, therefore counts from
// the next frame on.
class TintFeature final : public RendererFeature {
public:
    Ref<TintPass> pass;
    // Shows whether the pipeline sets the feature up again: it has to stay at 1 over several
    // frames and after the asset is swapped out.
    int created = 0;
    void Create() override {
        ++created;
        pass = MakeRef<TintPass>();
    }
    void AddRenderPasses(ForwardRenderer& r, RenderingData&) override { r.EnqueuePass(pass); }
};

} // namespace

TEST_F(PipelineTest, FeaturesEnqueuePassesAtEvents) {
    auto cam = MakeCamera(Color::black());
    Place(Cube(), Unlit(Color::white()), {0, 0, 0});
    auto asset = MakeRef<RenderPipelineAsset>();
    auto feature = MakeRef<TintFeature>();
    // A new asset already has a renderer at index 0. The feature joins it before the asset becomes
    // the current one, so the first frame finds it there.
    asset->renderers()[0]->features().push_back(feature);
    GraphicsSettings::renderPipelineAsset(asset);
    std::vector<std::string> log;
    AfterOpaqueForwardPass::OnRendering after = [&](ScriptableRenderContext&, RenderingData& d) {
        log.push_back(d.cameraData.camera == cam.Get() ? "after opaque" : "?");
    };
    AfterOpaqueForwardPass::rendering().Add(after);
    // This frame makes the pipeline call Create; before it, feature->pass is empty and could not
    // be configured. The assertion stops the test before that empty reference would be used.
    Frame();
    ASSERT_EQ(feature->created, 1);
    feature->pass->log = &log;
    feature->pass->quad = Quad(2);
    feature->pass->color = Color::red();
    // The callback's place in the frame is fixed, so moving the tint pass from one side of it to
    // the other must swap the two log entries.
    for (auto [event, first] : {std::pair{RenderPassEvent::BeforeRenderingOpaques, "tint"},
                                std::pair{RenderPassEvent::AfterRenderingTransparents, "after opaque"}}) {
        log.clear();
        feature->pass->renderPassEvent(event);
        auto shot = Frame();
        // One camera gives one tint and one callback per frame. It has to be an assertion, because
        // log[0] is read next.
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], first);
        // Before the opaque objects the cube covers the tint; after them the tint covers the cube.
        Color c = shot->GetPixel(kWidth / 2, kHeight / 2);
        EXPECT_TRUE(Near(c, event == RenderPassEvent::BeforeRenderingOpaques ? Color::white() : Color::red()))
            << c;
    }
    // The command buffer set this global inside the pass, and the value is still there after the
    // frames have ended.
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_TestValue"), 3);
    // The callback refers to log and cam, which are locals of this test, so it must come off the
    // notice before they go.
    AfterOpaqueForwardPass::rendering().Remove(after);
    // Swapped for none at run time: back to the defaults, without the feature.
    GraphicsSettings::renderPipelineAsset(nullptr);
    EXPECT_TRUE(Near(Frame()->GetPixel(kWidth / 2, kHeight / 2), Color::white()));
    EXPECT_EQ(feature->created, 1);
}

TEST_F(PipelineTest, AThrowingAfterOpaqueCallbackIsLoggedAndTheFrameGoesOn) {
    auto cam = MakeCamera(Color::black());
    Place(Cube(), Unlit(Color::white()), {0, 0, 0});
    std::vector<std::string> errors;
    Callback<void(const std::string&, const std::string&, LogLevel)> sub =
        [&](const std::string& text, const std::string&, LogLevel level) {
            // Only errors are kept, so that a warning or plain message logged during the frame
            // cannot take the place of errors[0].
            if (level == LogLevel::Error) errors.push_back(text);
        };
    Log::Notice().Add(sub);
    int later = 0;
    AfterOpaqueForwardPass::OnRendering bad = [](ScriptableRenderContext&, RenderingData&) {
        throw StateError("boom");
    };
    AfterOpaqueForwardPass::OnRendering next = [&](ScriptableRenderContext&, RenderingData&) { ++later; };
    AfterOpaqueForwardPass::rendering().Add(bad);
    // Added second on purpose: callbacks run in the order they were added, so this one would be
    // reached only if the exception did not end the round.
    AfterOpaqueForwardPass::rendering().Add(next);
    // The white cube shows that the exception cost the frame nothing but the remaining callbacks.
    EXPECT_TRUE(Near(Frame()->GetPixel(kWidth / 2, kHeight / 2), Color::white()));
    AfterOpaqueForwardPass::rendering().Clear();
    Log::Notice().Remove(sub);
    ASSERT_FALSE(errors.empty());
    // Searches for the text, not for an exact match, so that the log may put words of its own
    // around the exception's message.
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
    EXPECT_EQ(later, 0) << "the callbacks after the failing one wait for the next camera";
}

TEST_F(PipelineTest, CameraNoticesComeInOrder) {
    auto cam = MakeCamera();
    std::vector<std::string> log;
    Callback<void(ScriptableRenderContext&, Ref<Camera>)> begin =
        [&](ScriptableRenderContext&, Ref<Camera> c) { log.push_back(c == cam ? "begin" : "?"); };
    Callback<void(ScriptableRenderContext&, Ref<Camera>)> end = [&](ScriptableRenderContext&, Ref<Camera>) {
        log.push_back("end");
    };
    RenderPipelineManager::beginCameraRendering().Add(begin);
    RenderPipelineManager::endCameraRendering().Add(end);
    Frame();
    RenderPipelineManager::beginCameraRendering().Clear();
    RenderPipelineManager::endCameraRendering().Clear();
    // One camera and one frame give exactly two entries. A notice for another camera would show as
    // "?", a repeated or swapped one as a different list.
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(PipelineTest, VolumesBlendByWeightAndPriority) {
    auto cam = MakeCamera(Color(0.5f, 0.5f, 0.5f, 1));
    // Volumes act on a camera only while this is on: the same switch turned off at the end gives
    // the plain background back with both volumes still in the scene.
    cam->pipelineData().renderPostProcessing = true;
    auto profile = MakeRef<VolumeProfile>();
    profile->Add<ColorAdjustments>()->colorFilter.Override(Color(1, 0, 0, 1));
    auto v = SceneObject::Create("Volume")->AddComponent<Volume>();
    v->profile(profile);
    // The filter multiplies the picture: 0.5 grey times (1, 0, 0) is (0.5, 0, 0).
    EXPECT_TRUE(Near(Frame()->GetPixel(5, 5), Color(0.5f, 0, 0, 1), 0.02f));
    v->weight(0.5f);
    // At half weight the filter lies midway between white, which changes nothing, and red: (1,
    // 0.5, 0.5). Times 0.5 grey that gives (0.5, 0.25, 0.25).
    EXPECT_TRUE(Near(Frame()->GetPixel(5, 5), Color(0.5f, 0.25f, 0.25f, 1), 0.02f));
    // A higher priority volume applies last.
    auto green = MakeRef<VolumeProfile>();
    green->Add<ColorAdjustments>()->colorFilter.Override(Color(0, 1, 0, 1));
    auto w = SceneObject::Create("Volume 2")->AddComponent<Volume>();
    w->profile(green);
    w->priority(1);
    // Green comes last at full weight and replaces what the red volume had blended: (0, 1, 0)
    // times 0.5.
    EXPECT_TRUE(Near(Frame()->GetPixel(5, 5), Color(0, 0.5f, 0, 1), 0.02f));
    w->priority(-1);
    // Now green applies first and red blends half over it: midway between (0, 1, 0) and (1, 0, 0)
    // is (0.5, 0.5, 0), times 0.5 grey (0.25, 0.25, 0).
    EXPECT_TRUE(Near(Frame()->GetPixel(5, 5), Color(0.25f, 0.25f, 0, 1), 0.02f));
    cam->pipelineData().renderPostProcessing = false;
    EXPECT_TRUE(Near(Frame()->GetPixel(5, 5), Color(0.5f, 0.5f, 0.5f, 1), 0.02f));
    VolumeStack stack;
    VolumeManager::Evaluate({}, stack);
    EXPECT_FALSE(stack.bloom.IsActive());
}

TEST_F(PipelineTest, BloomSpreadsBrightPixelsAndAntiAliasingSmoothsEdges) {
    auto cam = MakeCamera(Color::black());
    cam->Owner()->transform()->position({0, 0, -5});
    cam->Owner()->transform()->rotation({});
    // Four times white, well over the bloom threshold of 1 set below, so there is light left to
    // spread.
    auto bright = Unlit(Color(4, 4, 4, 1));
    auto quad = Place(Quad(1), bright, {0, 0, 0});
    // The tilt makes the edges cross the pixel grid in steps; edges in line with the grid could
    // leave no partly covered pixels to smooth.
    quad->Owner()->transform()->Rotate({0, 0, 20});
    // Outside the quad: with sides of 1 and a turn of 20 degrees its corners reach 0.5 * (cos 20 +
    // sin 20) = 0.64 to the side.
    Vector3 beside = cam->WorldToScreenPoint({0.9f, 0, 0});
    Color plain = Frame()->GetPixel(int(beside.x), int(beside.y));
    cam->pipelineData().renderPostProcessing = true;
    auto profile = MakeRef<VolumeProfile>();
    auto bloom = profile->Add<Bloom>();
    bloom->intensity.Override(1);
    bloom->threshold.Override(1);
    SceneObject::Create("Volume")->AddComponent<Volume>()->profile(profile);
    Color glow = Frame()->GetPixel(int(beside.x), int(beside.y));
    EXPECT_TRUE(Near(plain, Color::black()));
    EXPECT_GT(glow.r, 0.05f) << glow;
    ScreenCapture::WriteScreenshot(Picture("bloom.png"));

    // An edge pixel of a hard white-on-black edge comes out grey with anti-aliasing.
    bloom->intensity.Override(0);
    // Plain white instead of 4: a pixel covered by a quarter would come to 4 * 0.25 = 1 and pass
    // for white, while 1 * 0.25 counts as grey.
    quad->sharedMaterial(Unlit(Color::white()));
    // Draws a new frame on each call, so it measures the settings of that moment. Red alone is
    // enough because the scene is black and white.
    auto countGreys = [&] {
        auto shot = Frame();
        int greys = 0;
        for (auto c : shot->GetPixels())
            if (c.r > 0.1f && c.r < 0.9f) ++greys;
        return greys;
    };
    int hard = countGreys();
    for (AntialiasingMode mode : {AntialiasingMode::FastApproximateLow, AntialiasingMode::FastApproximate,
                                  AntialiasingMode::SubpixelMorphological, AntialiasingMode::Temporal}) {
        cam->pipelineData().antialiasing = mode;
        // Each mode gets a single frame, the temporal one included, so its smoothing must already
        // show in the first frame after the switch.
        EXPECT_GT(countGreys(), hard + 10) << static_cast<int>(mode);
    }
    // Turned off so that the multisampling set up next has to produce the greys by itself.
    cam->pipelineData().antialiasing = AntialiasingMode::None;
    auto asset = MakeRef<RenderPipelineAsset>();
    asset->msaaSampleCount = 4;
    GraphicsSettings::renderPipelineAsset(asset);
    EXPECT_GT(countGreys(), hard + 10) << "four samples a pixel";
}

TEST_F(PipelineTest, RenderScaleCaptureSlotAndUiOnly) {
    auto cam = MakeCamera(Color::black());
    Place(Cube(), Unlit(Color::white()), {0, 0, 0});
    auto asset = MakeRef<RenderPipelineAsset>();
    // The scene is drawn at 24 x 16 and has to be stretched to 96 x 64 for the centre pixel to be
    // found at its usual place.
    asset->renderScale = 0.25f;
    GraphicsSettings::renderPipelineAsset(asset);
    auto shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(kWidth / 2, kHeight / 2), Color::white()))
        << "stretched back to the screen";
    GraphicsSettings::renderPipelineAsset(nullptr);

    auto capture = MakeRef<RenderTexture>(kWidth / 4, kHeight / 4, 0);
    // Set for one frame and cleared again, so later frames do not write to the capture.
    ForwardRenderer::captureTexture(capture);
    Frame();
    ForwardRenderer::captureTexture(nullptr);
    auto back = MakeRef<Texture2D>(kWidth / 4, kHeight / 4, TextureFormat::RGBA32, false);
    Graphics::CopyTexture(capture, back);
    // (12, 8) is the middle of the 24 x 16 capture, so the whole picture was scaled into it; a
    // cropped corner would be black here.
    EXPECT_TRUE(Near(back->GetPixel(kWidth / 8, kHeight / 8), Color::white()));
    EXPECT_TRUE(Near(back->GetPixel(0, 0), Color::black()));

    cam->pipelineData().onlyRenderUI = true;
    EXPECT_TRUE(Near(Frame()->GetPixel(kWidth / 2, kHeight / 2), Color::black()))
        << "the cube is not on the UI layer";
}

TEST_F(PipelineTest, DepthTexturesAndTheFightSceneShadow) {
    auto cam = MakeCamera(Color::black());
    Place(Cube(), Unlit(Color::white()), {0, 0, 0});
    // A transparent quad that shows the camera's depth texture.
    auto show = Shader::FromSource(R"(@shader Test/ShowDepth
@queue Transparent
@pass P
@ztest Always
@zwrite off
@vertex
void main() { gl_Position = ObjectToClipPos(in_Position); }
@fragment
uniform sampler2D _CameraDepthTexture;
out vec4 o;
void main() { o = vec4(texture(_CameraDepthTexture, gl_FragCoord.xy / _ScreenParams.xy).r); }
)",
                                   "show_depth.shader");
    // Farther away than the cube, yet visible over it, since the shader's depth test always
    // passes. It writes no depth, so the far plane can still be read around the cube.
    auto q = Place(Quad(100), MakeRef<Material>(show), {0, 0, 2});
    // Both textures are asked for together, so making one must not get in the way of the other.
    cam->depthTextureMode(DepthTextureMode::Depth | DepthTextureMode::DepthNormals);
    auto shot = Frame();
    float cubeDepth = shot->GetPixel(kWidth / 2, kHeight / 2).r;
    float emptyDepth = shot->GetPixel(2, kHeight - 2).r;
    EXPECT_LT(cubeDepth, emptyDepth) << "the cube is nearer than the cleared far plane";
    EXPECT_NEAR(emptyDepth, 1.0f, 0.01f);
    EXPECT_FALSE(Shader::GetGlobalTexture("_CameraDepthTexture")) << "released after the camera";

    FightSceneShadowRenderAdapter::SetShadowParams({5, 0.5f, 5});
    FightSceneShadowRenderAdapter::SetRenderTextureSize(256);
    FightSceneShadowRenderAdapter::RefreshMatrix({30, 45}, 2);
    // Half the box is 2, so the scale is 2 / (2 - -2) = 0.5.
    EXPECT_NEAR(FightSceneShadowRenderAdapter::projectionMatrix(0, 0), 0.5f, 1e-6f) << "a box of 4 x 4";
    // The orthographic depth scale is -2 / (4 - -4) = -0.25.
    EXPECT_NEAR(FightSceneShadowRenderAdapter::projectionMatrix(2, 2), -0.25f, 1e-6f) << "depth from -4 to 4";
    Frame();
    auto map = Shader::GetGlobalTexture("_FightSceneShadowMap");
    // Unlike the camera's depth texture, the shadow map stays in its global after the frame.
    ASSERT_TRUE(map);
    EXPECT_EQ(map->width(), 256);
    EXPECT_EQ(Shader::GetGlobalVector("_FightSceneShadowParams"), Vector4(5, 0.5f, 5, 0));
    (void)q;
}

} // namespace GraphicsTest

namespace GraphicsTest {

TEST_F(PipelineTest, ACommandBufferKeepsEachDrawsBlockAsItWasRecorded) {
    auto cam = MakeCamera(Color::black());
    auto quad = Quad(1);
    auto m = MakeRef<Material>(Shader::Find("Kalvet/Unlit"));
    auto block = MakeRef<MaterialPropertyBlock>();
    auto cmd = MakeRef<CommandBuffer>();
    // Positions are clip coordinates from here on: a quad moved to x = -0.5 is centred on pixel
    // (-0.5 + 1) / 2 * 96 = 24, one at 0.5 on pixel 72.
    cmd->SetViewProjectionMatrices(Matrix4x4(), Matrix4x4());
    block->SetColor("_Color", Color(1, 0, 0, 1));
    cmd->DrawMesh(quad, Matrix4x4::Translate({-0.5f, 0, 0}), m, 0, -1, block);
    block->SetColor("_Color", Color(0, 1, 0, 1)); // the same block, changed for the second draw
    cmd->DrawMesh(quad, Matrix4x4::Translate({0.5f, 0, 0}), m, 0, -1, block);
    // Runs after everything else the camera draws, so nothing can cover the two quads.
    cam->AddCommandBuffer(CameraEvent::AfterEverything, cmd);
    auto shot = Frame();
    // If the buffer kept a reference to the block instead of its values, the left quad would be
    // green as well.
    EXPECT_TRUE(Near(shot->GetPixel(kWidth / 4, kHeight / 2), Color(1, 0, 0, 1)))
        << shot->GetPixel(kWidth / 4, kHeight / 2);
    EXPECT_TRUE(Near(shot->GetPixel(kWidth * 3 / 4, kHeight / 2), Color(0, 1, 0, 1)))
        << shot->GetPixel(kWidth * 3 / 4, kHeight / 2);
}

} // namespace GraphicsTest
