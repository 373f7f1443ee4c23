// Screen and global-shader effects on the software driver: the globals and keywords they set,
// the bending's wider culling, the stencil mask for post effects, the flicker grid and the
// scene change's tweens through the camera's image step.
#include "effects/screen/screen_effects.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/shader.h"
#include "engine/js/environment.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "render/pipeline/render_features.h"
#include "support/scene_builders.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;

namespace {

// A square target whose size is a multiple of 4, so the mask at a quarter of it comes out at
// exactly 16 pixels.
constexpr int kSize = 64;

// Finds no file at all: the script environment needs a loader, but the test passes its source
// straight to Eval.
class NoFiles final : public Js::Loader {
public:
    bool FileExists(const std::string&) override { return false; }
    std::string ReadFile(const std::string&, std::string&) override { return {}; }
};

class ScreenEffects : public ::testing::Test, public TestScene::Builders {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        Log::Notice().Add(sink_);
        GraphicsOptions o;
        o.width = kSize;
        o.height = kSize;
        // Asks for a check at each draw; the errors it gathers are read in TearDown, so a bad draw
        // fails the test even if its pixels look right.
        o.checkEveryDraw = true;
        GraphicsDevice::Open(o);
        Time::UseSteppedClock(1.0f / 10);
        Time::Reset();
        SceneManager::CreateScene("Effects");
        auto camObject = SceneObject::Create("Main Camera");
        // The tag lets the script find this camera as Camera.main.
        camObject->tag("MainCamera");
        camObject->transform()->position({0, 0, -5});
        cam = camObject->AddComponent<Camera>();
        cam->clearFlags(CameraClearFlags::SolidColor);
        cam->backgroundColor(Color::black());
    }
    void TearDown() override {
        FrameLoop::Shutdown();
        // The pipeline asset is a global setting that one test replaces, so it is put back for all
        // of them. The errors are then taken while the device is still open.
        GraphicsSettings::renderPipelineAsset(nullptr);
        EXPECT_EQ(GraphicsDevice::TakeErrors(), std::vector<std::string>{});
        GraphicsDevice::Close();
        Log::Notice().Remove(sink_);
        Log::SetTerminal(true);
    }
    // Capturing also runs a frame, so each call moves the clock by 0.1 s; the tween test has to
    // count these frames too.
    static Ref<Texture2D> Frame() {
        FrameLoop::Step();
        return ScreenCapture::CaptureScreenshotAsTexture();
    }
    // Compares red, green and blue only. Alpha is ignored, so a difference in it passes unnoticed.
    static bool Near(Color a, Color b, float eps = 0.03f) {
        return std::fabs(a.r - b.r) <= eps && std::fabs(a.g - b.g) <= eps && std::fabs(a.b - b.b) <= eps;
    }
    static bool Near(Vector4 a, Vector4 b, float eps = 1e-3f) {
        return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps &&
               std::fabs(a.w - b.w) <= eps;
    }
    Ref<Camera> cam;
    std::vector<std::string> logged;
    // Plain messages are skipped, so an empty list means that nothing above that level was logged.
    Callback<void(const std::string&, const std::string&, LogLevel)> sink_{
        [this](const std::string& text, const std::string&, LogLevel level) {
            if (level != LogLevel::Plain) logged.push_back(text);
        }};
};

} // namespace

TEST_F(ScreenEffects, GlobalsAndKeywords) {
    auto o = SceneObject::Create("Globals");
    auto light = o->AddComponent<SetCharactersRenderLightDir>();
    // Set as soon as the component is added, without a frame. The sine of 315 degrees is -0.7071,
    // which gives (-0.530, 0.75, 0.530) with a length of 1.061, and dividing by it gives the
    // numbers expected here.
    EXPECT_TRUE(Near(Shader::GetGlobalVector("_PlanarShadowDir"), {-0.5f, 0.7071f, 0.5f, 0}))
        << "normalise4(0.75 sin 315, 0.75, 0.75 cos 315, 0)";
    EXPECT_TRUE(Near(Shader::GetGlobalVector("_DarkAreasColor"), {0.5f, 0.5f, 0.5f, 1}));
    // Neither call brings back an earlier value: both write opaque red, although the dark areas
    // were grey a moment ago.
    light->RestorePlanarShadow();
    light->RestoreDarkAreasColor();
    EXPECT_TRUE(Near(Shader::GetGlobalVector("_PlanarShadowColor"), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(Shader::GetGlobalVector("_DarkAreasColor"), {1, 0, 0, 1}));

    auto clip = o->AddComponent<PayDrawBoxGlobalShaderClip>();
    clip->m_PayMaskClip = 0.25f;
    // Still 0, because the component passes its field on during a frame and not when the field is
    // assigned.
    EXPECT_EQ(Shader::GetGlobalFloat("_PayMaskClip"), 0);
    auto day = o->AddComponent<TransitionTime>();
    day->transition = 0.4f;
    // The keyword follows the enabled state at once, while the transition value waits for the
    // frame below.
    EXPECT_TRUE(Shader::IsKeywordEnabled("FIGHTSCENE_MAPPINGSHADOW_ENABLE"));
    Frame();
    EXPECT_EQ(Shader::GetGlobalFloat("_PayMaskClip"), 0.25f);
    EXPECT_EQ(Shader::GetGlobalFloat("_Transition"), 0.4f);
    EXPECT_TRUE(Near(Shader::GetGlobalVector("_MappingSize"), {1, 1, 0.6f, 0}));
    day->enabled(false);
    EXPECT_FALSE(Shader::IsKeywordEnabled("FIGHTSCENE_MAPPINGSHADOW_ENABLE"));
    EXPECT_TRUE(logged.empty());
}

TEST_F(ScreenEffects, BendingWidensTheCullingUntilDisabled) {
    // Just behind the camera: culled, unless the bending's culling looks from further back.
    auto behind = Place(Cube(), Unlit(Color::white()), {0, 0, -5.8f}, "Behind");
    Frame();
    // Visibility is the outcome of the last culling, so each change here needs a frame before it
    // can be read.
    EXPECT_FALSE(behind->isVisible());
    auto bending = SceneObject::Create("Bending")->AddComponent<BendingWorldManager>();
    EXPECT_TRUE(Shader::IsKeywordEnabled("ENABLE_BENDING"));
    EXPECT_EQ(Shader::GetGlobalFloat("_BendingAmount"), 0.005f);
    Frame();
    EXPECT_TRUE(behind->isVisible());
    // The wider matrix is in force only while the camera is culled and drawn. Left in place, it
    // would keep culling from further back after the bending is disabled, which the check after
    // that would catch.
    EXPECT_TRUE(Near(cam->cullingMatrix().GetRow(0),
                     (cam->projectionMatrix() * cam->worldToCameraMatrix()).GetRow(0)))
        << "reset after the camera";
    bending->enabled(false);
    EXPECT_FALSE(Shader::IsKeywordEnabled("ENABLE_BENDING"));
    Frame();
    EXPECT_FALSE(behind->isVisible());
    // Enabling restores only the culling. The keyword is switched on when the component is first
    // added, so whoever enables it again must set the keyword too if the bend is wanted.
    bending->enabled(true);
    Frame();
    EXPECT_TRUE(behind->isVisible()) << "the culling comes back";
    EXPECT_FALSE(Shader::IsKeywordEnabled("ENABLE_BENDING")) << "the keyword does not";
}

TEST_F(ScreenEffects, TheStencilMaskCoversOnlyItsStencilAndLeavesThePicture) {
    // A white quad that marks stencil 1 over the left half of the screen.
    auto marker = Shader::FromSource(R"(@shader Test/MarkStencil
@pass P
@stencil ref 1 comp Always pass Replace
@vertex
void main() { gl_Position = ObjectToClipPos(in_Position); }
@fragment
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)",
                                     "mark.shader");
    // Takes its positions as clip coordinates and ignores depth, so nothing but the stencil
    // comparison can limit where the green lands. The reference is read from a material property,
    // which the component has to fill from its mask data.
    auto green = Shader::FromSource(R"(@shader Test/MaskGreen
@property _Stencil float 0
@pass P
@ztest Always
@zwrite off
@cull off
@stencil ref [_Stencil] comp Equal
@vertex
void main() { gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }
)",
                                    "green.shader");
    cam->orthographic(true);
    // Half the height is 1 and the target is square, so the view covers -1 to 1 both ways. A quad
    // 2 wide at x = -1 covers -2 to 0, the left half.
    cam->orthographicSize(1);
    auto quad = Place(Quad(2), MakeRef<Material>(marker), {-1, 0, 0}, "Marked");
    // Switched off so that the component does not start before it has its shader and stencil
    // number.
    cam->sceneObject()->SetActive(false);
    auto mask = cam->sceneObject()->AddComponent<StencilMaskGenerator>();
    mask->shader = green;
    mask->maskData.targetStencil = 1;
    cam->sceneObject()->SetActive(true);
    auto screen = Frame();
    EXPECT_TRUE(Near(screen->GetPixel(10, 32), Color::white())) << "the picture is left as it was";
    EXPECT_TRUE(Near(screen->GetPixel(50, 32), Color::black()));
    auto ppsMask = Shader::GetGlobalTexture("_PPSMask");
    ASSERT_TRUE(ppsMask);
    EXPECT_EQ(ppsMask->width(), kSize / 4);
    // The pixels are read through a plain texture, so the mask is copied into one of the same
    // size. At a quarter of the resolution, column 2 lies in the marked left half and column 13 in
    // the right.
    auto read = MakeRef<Texture2D>(ppsMask->width(), ppsMask->height(), TextureFormat::RGBA32, false);
    Graphics::CopyTexture(ppsMask, read);
    EXPECT_TRUE(Near(read->GetPixel(2, 8), Color(0, 1, 0, 1))) << "stencil 1: the mask's colour";
    EXPECT_TRUE(Near(read->GetPixel(13, 8), Color::black())) << "elsewhere the picture";
    auto buffer = mask->buffer;
    // Disabling takes the buffer off the camera but keeps it, and enabling attaches the same one
    // again, so switching back and forth does not pile buffers up.
    mask->enabled(false);
    EXPECT_EQ(cam->commandBufferCount(), 0);
    mask->enabled(true);
    EXPECT_EQ(mask->buffer, buffer) << "built once";
    // Two calls never give the same material, so a caller that wants to set a value and then draw
    // with it must keep the one it got.
    EXPECT_NE(mask->mat(), mask->mat()) << "a new material at each read";
    (void)quad;
}

TEST_F(ScreenEffects, TheFlickerGridSpawnsAboveTheThresholdAndReadsOnlyWhatFits) {
    // The flicker feature copies the red screen into its 32 x 32 texture; the grid is 4 cells.
    cam->backgroundColor(Color(1, 0, 0, 1));
    auto asset = MakeRef<RenderPipelineAsset>();
    auto feature = MakeRef<RenderFullScreenFlickerSystem>();
    feature->settings.overrideMaterial = MakeRef<Material>(Shader::Find("Kalvet/Copy"));
    // The grid depends on this feature for its input: it supplies the small copy of the screen
    // whose red values decide which cells spawn.
    asset->renderers()[0]->features().push_back(feature);
    GraphicsSettings::renderPipelineAsset(asset);
    auto prefab =
        Template::Parse(R"({"name": "Spark", "roots": [{"name": "Spark", "components": []}]})", "spark");
    auto parent = SceneObject::Create("Sparks");
    auto o = SceneObject::Create("Flicker");
    // Prefab, parent and grid size must be in place when the component starts, so the object is
    // switched on last.
    o->SetActive(false);
    auto flicker = o->AddComponent<FullScreenFlickerSystem>();
    flicker->_Prefab = prefab;
    flicker->_Parent = parent;
    flicker->_CreatSceneSize = 4;
    o->SetActive(true);
    // Two frames, so that a drawn picture has been copied before the grid is judged by it.
    Frame();
    Frame();
    ASSERT_EQ(flicker->objs.size(), 16u) << "every cell of the grid, none beyond it";
    Vector3 first = flicker->objs[0]->transform()->position();
    // The first object stands one cell in from the corner, at 1/4 of the view on each axis, and 10
    // units in front of the camera.
    Vector3 expected = cam->ViewportToWorldPoint({0.25f, 0.25f, 10});
    EXPECT_NEAR(first.x, expected.x, 1e-3f);
    EXPECT_NEAR(first.y, expected.y, 1e-3f);
    EXPECT_NEAR(first.z, expected.z, 1e-3f);
    EXPECT_EQ(flicker->objs[0]->transform()->parent(), parent->transform());
    // The red is exactly 1, so the comparison must be strict. The objects are made afresh each
    // frame, which is why the old ones also have to vanish from under the parent.
    flicker->_CreatThreshold = 1; // a red equal to the threshold spawns nothing
    Frame();
    EXPECT_TRUE(flicker->objs.empty());
    EXPECT_EQ(parent->transform()->childCount(), 0) << "the last frame's objects are gone";
}

TEST_F(ScreenEffects, TheHubsScriptPlaysTheSceneChangeThroughTheImageStep) {
    // The transition shows "_Factor" / "_Strength" as red over the picture.
    auto transition = Shader::FromSource(R"(@shader Test/SceneChange
@property _MainTex texture white
@pass P
@ztest Always
@zwrite off
@cull off
@vertex
void main() { gl_Position = vec4(in_Position.xy, 0.0, 1.0); }
@fragment
out vec4 fragColor;
uniform float _Factor;
uniform float _Strength;
void main() { fragColor = vec4(_Factor / _Strength, 0.0, 0.0, 1.0); }
)",
                                         "change.shader");
    Js::Environment env(MakeRef<NoFiles>());
    // The script side gets its own tick after each frame, so work it has waiting runs in step with
    // the engine.
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) {
            FrameLoop::Step();
            env.Tick();
        }
    };
    // The notes record more than the call: a "?" is added if the argument is not the component
    // itself, and "on" or "off" gives its enabled state at that moment. play first sets the factor
    // to 0.7, so the returned 0 proves that PlayForward starts over.
    env.Eval(R"(
const E = Native.Engine;
globalThis.calls = [];
const change = E.Camera.main.sceneObject.AddComponent(Native.Yarlo.ZWPostProcessSceneChange);
globalThis.change = change;
const note = (what) => (c) => calls.push(what + (c === change ? "" : "?") + (c.enabled ? " on" : " off"));
globalThis.play = () => { change.factor = 0.7; change.PlayForward(1, note("forward"), note("back"), true, 0.5);
                          return String(change.factor); };
globalThis.late = () => { change.enabled = true; change.PlayBack(0.3, note("late")); E.SceneObject.Destroy(change); };
)",
             "scene_change.js");
    auto change = cam->sceneObject()->GetComponent<Yarlo::ZWPostProcessSceneChange>();
    ASSERT_TRUE(change);
    // The script has only defined its functions so far; the shader is set before play is called
    // and the transition is first needed.
    change->shader = transition; // as the hub's scene stores it
    step(1);
    EXPECT_EQ(env.Eval<std::string>("play()"), "0") << "always from 0";
    step(5);
    // Six frames after the start, the one in Frame included, so 0.6 s into a forward run of 1 s.
    // The red is the factor over the strength and must be on its way, neither 0 nor full.
    float mid = Frame()->GetPixel(32, 32).r;
    EXPECT_GT(mid, 0.3f);
    EXPECT_LT(mid, 1.0f);
    step(6);
    // 1.2 s have passed: the forward run has ended and reported, the component is still enabled,
    // and the way back has not reported yet.
    EXPECT_EQ(env.Eval<std::string>("calls.join(', ')"), "forward on");
    step(8);
    // At 2.0 s the way back is over too. "off" shows that the component disables itself before it
    // calls, so the callback already sees the final state.
    EXPECT_EQ(env.Eval<std::string>("calls.join(', ')"), "forward on, back off");
    EXPECT_EQ(env.Eval<std::string>("String(change.enabled)"), "false");
    EXPECT_TRUE(Near(Frame()->GetPixel(32, 32), Color::black())) << "disabled: the picture as drawn";
    // A component destroyed while its tween runs answers nothing.
    env.Eval("late()");
    // 0.6 s is twice the length of the tween that late started just before destroying its
    // component, so an answer that survived would be in the list by now.
    step(6);
    EXPECT_EQ(env.Eval<std::string>("calls.join(', ')"), "forward on, back off");
    // The message is built only when the check fails, and then the list has an entry, so front()
    // is never called on an empty one.
    EXPECT_TRUE(logged.empty()) << logged.front();
}
