// Blurred snapshots behind popups, driven as a game's Lua does, with pictures read at chosen
// pixels (kept for a person to look at with KALVET_TEST_PICTURES), and the service's own rules
// on sharing, cancelling and giving textures back.
#include "effects/blur/blur_images.h"
#include "effects/blur/shot_camera_blur.h"
#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/texture.h"
#include "engine/lua/lua_env.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "support/pictures.h"
#include "support/scene_builders.h"
#include "ui/widgets/ui_base_tool.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;

namespace {

// The screen is square, and the pixel positions below derive from this side: with 16 checker
// texels across it, each square is 256 / 16 = 16 pixels wide.
constexpr int kSize = 256;

// The script appends findings to `out` and leaves them joined by "; " in the global `result`,
// which RunLua returns for a single comparison. Popup switches the backdrop off before adding
// BlurRawImage, so `fullScrean` is set before the component first becomes active. `before` is read
// ahead of the first popup, so the last finding shows whether the count of temporary textures came
// back to its start.
const char* kPopups = R"lua(
local E = Native.Engine
function Frames(n) for i = 1, n do Step() end end
out = {}
local ui = E.SceneObject.Create("Canvas")
ui:AddComponent(E.Canvas)
local function Stretch(rt)
    rt.anchorMin = E.Vector2(0, 0); rt.anchorMax = E.Vector2(1, 1); rt.sizeDelta = E.Vector2(0, 0)
end
-- A popup: a root with a UIBaseTool, a blurred backdrop over the whole screen and a red panel.
local function Popup(name, fullScreen, size)
    local root = E.UI.CreateObject(name, ui.transform)
    Stretch(root)
    root.sceneObject:AddComponent(Native.UIBaseTool)
    local back = E.UI.CreateObject("Backdrop", root)
    if size then back.sizeDelta = E.Vector2(size, size) else Stretch(back) end
    back.sceneObject:SetActive(false)
    back.sceneObject:AddComponent(E.RawImage)
    local blur = back.sceneObject:AddComponent(Native.BlurRawImage)
    blur.fullScrean = fullScreen
    back.sceneObject:SetActive(true)
    local panel = E.UI.CreateObject("Panel", root)
    panel.sizeDelta = E.Vector2(64, 64)
    panel.sceneObject:AddComponent(E.Image).color = E.Color(1, 0, 0, 1)
    return root, back.sceneObject:GetComponent(E.RawImage)
end
Frames(2)
local before = E.RenderTexture.TemporariesInUse()
local first, firstImage = Popup("First", true)
out[#out + 1] = "layer " .. E.Layers.LayerToName(first.sceneObject.layer)
Frames(3)
out[#out + 1] = "back " .. E.Layers.LayerToName(first.sceneObject.layer)
Shot("popup_first")
-- The second shows the part of the shared snapshot under its own square.
local second, secondImage = Popup("Second", false, 128)
out[#out + 1] = "reused " .. tostring(secondImage.texture == firstImage.texture and firstImage.texture ~= nil)
local uv = secondImage.uvRect
out[#out + 1] = string.format("uv %.2f %.2f %.2f %.2f", uv.x, uv.y, uv.width, uv.height)
Frames(1)
Shot("popup_second")
first.sceneObject:SetActive(false)
Frames(1)
out[#out + 1] = "kept " .. tostring(secondImage.texture ~= nil and secondImage.texture.width > 0)
E.SceneObject.Destroy(second.sceneObject)
Frames(2)
out[#out + 1] = "returned " .. tostring(E.RenderTexture.TemporariesInUse() == before)
result = table.concat(out, "; ")
)lua";

// Gives each test its own graphics device, a scene with one camera over a black and white
// checkerboard, and a log listener. Pure black and white matter: a grey pixel can then only come
// from blurring.
class Blur : public ::testing::Test, public TestScene::Builders {
protected:
    void SetUp() override {
        Log::SetTerminal(false);
        // Listening starts before the device opens and ends after it closes, so messages from
        // opening and closing are collected too.
        Log::Notice().Add(sink_);
        GraphicsOptions o;
        o.width = kSize;
        o.height = kSize;
        o.checkEveryDraw = true;
        GraphicsDevice::Open(o);
        Time::UseSteppedClock(1.0f / 30);
        Time::Reset();
        // The script and the capture test look this layer up by name, so it must be named before
        // they run. Layer names are not part of the scene, hence TearDown clears it by hand.
        Layers::SetName(9, "UIPopUp");
        SceneManager::CreateScene("Blur");
        auto camObject = SceneObject::Create("Main Camera");
        camObject->tag("MainCamera");
        camObject->transform()->position({0, 0, -5});
        auto cam = camObject->AddComponent<Camera>();
        cam->orthographic(true);
        // The orthographic size is half the view's height, so the camera sees 2 units over 256
        // pixels, 128 pixels a unit, and the quad of 2 fills the screen.
        cam->orthographicSize(1);
        cam->clearFlags(CameraClearFlags::SolidColor);
        cam->backgroundColor(Color::black());
        // A checkerboard of 16 pixel squares over the whole screen.
        auto checker = MakeRef<Texture2D>(16, 16, TextureFormat::RGBA32, false);
        // Point filtering keeps the squares' edges hard; smoothing the 16 texels up to 256 pixels
        // would make greys with no blur at all.
        checker->filterMode(FilterMode::Point);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                checker->SetPixel(x, y, (x + y) % 2 ? Color::white() : Color::black());
        checker->Apply();
        auto m = Unlit(Color::white());
        m->mainTexture(checker);
        Place(Quad(2), m, {0, 0, 0}, "Checkerboard");
    }
    void TearDown() override {
        // The script environment goes first, while the scene objects it refers to still exist. The
        // device's errors are taken after the frame loop has shut down but before the device
        // closes, so mistakes made during shutdown still fail the test.
        if (env) env->Dispose();
        // The capture slot is static and would otherwise carry a texture of this test into the
        // next one.
        ForwardRenderer::captureTexture(nullptr);
        FrameLoop::Shutdown();
        EXPECT_EQ(GraphicsDevice::TakeErrors(), std::vector<std::string>{});
        GraphicsDevice::Close();
        Layers::SetName(9, "");
        Log::Notice().Remove(sink_);
        Log::SetTerminal(true);
    }
    // Gives the script two functions: Step runs one frame, and Shot both writes a picture file and
    // keeps a readable copy in `shots` under the same name. The environment stays in `env` after
    // the call, so script objects live on until TearDown.
    std::string RunLua(const char* script) {
        env = MakeRef<LuaEnv>();
        env->SetGlobal("Step", Value(Ref<Function>(MakeRef<Reflect::NativeFunction<void>>(
                                   Callback<void()>([] { FrameLoop::Step(); })))));
        env->SetGlobal("Shot", Value(Ref<Function>(MakeRef<Reflect::NativeFunction<void, std::string>>(
                                   Callback<void(std::string)>([this](std::string name) {
                                       ScreenCapture::WriteScreenshot(::Testing::Picture(name + ".png"));
                                       shots[name] = ScreenCapture::CaptureScreenshotAsTexture();
                                   })))));
        env->DoString(script, "popups");
        return env->GetGlobal("result").AsString();
    }
    // Copies a render texture into a Texture2D of equal size, whose pixels can be read with
    // GetPixel.
    static Ref<Texture2D> Read(const Ref<RenderTexture>& rt) {
        auto t = MakeRef<Texture2D>(rt->width(), rt->height(), TextureFormat::RGBA32, false);
        Graphics::CopyTexture(rt, t);
        return t;
    }
    // Runs a frame before capturing, so tests also call it just to let time pass: two calls in a
    // row are two frames.
    static Ref<Texture2D> Screen() {
        FrameLoop::Step();
        return ScreenCapture::CaptureScreenshotAsTexture();
    }
    // Needs a middling red and a green within 0.05 of it. Black (0) and white (1) fail the range,
    // and the panel's pure red fails both parts.
    static bool Grey(Color c) { return c.r > 0.2f && c.r < 0.8f && std::fabs(c.r - c.g) < 0.05f; }
    static bool Red(Color c) { return c.r > 0.9f && c.g < 0.1f && c.b < 0.1f; }
    // The service keeps its entries by calling object, so each call here makes a distinct caller,
    // even under a repeated name.
    static Ref<SceneObject> Caller(const char* name) { return SceneObject::Create(name); }

    Ref<LuaEnv> env;
    std::map<std::string, Ref<Texture2D>> shots;
    // Collects messages of all levels but Plain, so a warning fails a test that expects this to be
    // empty.
    std::vector<std::string> errors;
    // Held as a member because the same handler must be passed to both Add and Remove.
    Callback<void(const std::string&, const std::string&, LogLevel)> sink_{
        [this](const std::string& text, const std::string&, LogLevel level) {
            if (level != LogLevel::Plain) errors.push_back(text);
        }};
};

} // namespace

TEST_F(Blur, APopupShowsTheSceneBlurredBehindItAndTheSecondReusesTheSnapshot) {
    auto crisp = Screen();
    // (40, 200) is the middle of a 16 pixel square, 8 pixels in from its left and lower edges, so
    // it is pure unless something blurred it.
    EXPECT_FALSE(Grey(crisp->GetPixel(40, 200))) << "the checkerboard itself is black and white";
    // The popup's root sits on UIPopUp while its snapshot is being taken and is back on UI some
    // frames later. The second backdrop is 128 pixels wide in the middle of 256, so its uv starts
    // at 64 / 256 = 0.25 and spans 128 / 256 = 0.50. "kept" is read after the first popup is
    // hidden: the shared texture must outlive its first user.
    EXPECT_EQ(RunLua(kPopups), "layer UIPopUp; back UI; reused true; uv 0.25 0.25 0.50 0.50; kept true; "
                               "returned true");
    const auto& shot = shots["popup_first"];
    ASSERT_TRUE(shot);
    EXPECT_TRUE(Red(shot->GetPixel(kSize / 2, kSize / 2))) << "the popup's own panel is sharp";
    // The panel is 64 pixels wide about 128, so it covers 96 to 160; 158 and 98 lie just inside
    // two of its edges.
    EXPECT_TRUE(Red(shot->GetPixel(kSize / 2 + 30, kSize / 2 - 30))) << "to its edge";
    // These points lie outside the panel; the nearest, at x = 168, is 8 pixels past its edge.
    for (auto [x, y] : {std::pair{40, 200}, {200, 40}, {kSize / 2 + 40, kSize / 2}, {8, 8}})
        EXPECT_TRUE(Grey(shot->GetPixel(x, y))) << x << "," << y << " shows the scene blurred";
    // The panel is not in its own backdrop: just outside it the blur shows no red.
    Color edge = shot->GetPixel(kSize / 2 + 36, kSize / 2);
    // x = 164 is 4 pixels past the panel's edge. Had the panel been in the snapshot, the blur
    // would have spread its red this far and lifted red above green.
    EXPECT_LT(edge.r - edge.g, 0.05f);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Blur, OnlySnapshotsOfTheScreenAreShared) {
    auto blur = ShotCameraBlur::Instance();
    auto picture = MakeRef<Texture2D>(8, 8, TextureFormat::RGBA32, false);
    ASSERT_TRUE(blur->BlurSprite(Caller("Sprite"), picture, 1, 1));
    // Passing true asks for a snapshot that already exists. There is none yet, so the answer is
    // null, although a blurred texture for another caller does exist.
    EXPECT_FALSE(blur->ShotOne(Caller("Popup"), true)) << "another caller's blurred picture is no backdrop";
    auto shot = blur->ShotOne(Caller("Snapshot"), false);
    ASSERT_TRUE(shot);
    EXPECT_EQ(blur->ShotOne(Caller("Later"), true), shot);
    EXPECT_FALSE(blur->BlurSprite(Caller("Nothing"), nullptr, 1, 1));
}

TEST_F(Blur, SnapshotsStartedInOneFrameAreAllFilledFromIt) {
    auto blur = ShotCameraBlur::Instance();
    auto a = blur->ShotOne(Caller("A"), false), b = blur->ShotOne(Caller("B"), false);
    ASSERT_TRUE(a && b);
    // Both calls pass false, so each caller gets its own texture even within one frame.
    EXPECT_NE(a, b);
    // The service's default shift gives 256 >> 4 = 16 pixels a side, which makes (8, 8) below the
    // middle.
    EXPECT_EQ(a->width(), kSize >> 4);
    Screen();
    Screen();
    EXPECT_EQ(blur->PendingSnapshots(), 0);
    for (const auto& t : {a, b}) EXPECT_TRUE(Grey(Read(t)->GetPixel(8, 8))) << "the checkerboard, blurred";
}

TEST_F(Blur, ASnapshotReleasedBeforeItsFrameEndsIsCancelled) {
    auto blur = ShotCameraBlur::Instance();
    auto a = Caller("A");
    auto t = blur->ShotOne(a, false);
    // No frame has run since ShotOne, so the snapshot is still waiting and its texture is unfilled
    // when it goes back.
    blur->ReleaseOne(a);
    EXPECT_EQ(blur->PendingSnapshots(), 0);
    EXPECT_FALSE(ForwardRenderer::captureTexture());
    // The pool hands the same texture to its next user, whose picture must stay as drawn.
    auto mine = RenderTexture::GetTemporary(t->width(), t->height(), 0);
    // Without this the rest would prove nothing: a late write into the released texture can only
    // be noticed if `mine` is that very texture.
    ASSERT_EQ(mine, t);
    auto red = MakeRef<Texture2D>(1, 1, TextureFormat::RGBA32, false);
    red->SetPixel(0, 0, Color(1, 0, 0, 1));
    red->Apply();
    Graphics::Blit(red, mine);
    // Two frames give a snapshot that was not really cancelled the time to overwrite the red.
    Screen();
    Screen();
    EXPECT_TRUE(Red(Read(mine)->GetPixel(8, 8)));
    RenderTexture::ReleaseTemporary(mine);
}

TEST_F(Blur, EveryTextureGoesBackToThePool) {
    auto blur = ShotCameraBlur::Instance();
    const int before = RenderTexture::TemporariesInUse();
    auto a = Caller("A"), b = Caller("B");
    auto first = blur->ShotOne(a, false);
    Screen();
    blur->refreshTexture_blur(a); // the old snapshot goes back
    Screen();
    EXPECT_EQ(blur->ShotOne(b, true), blur->ShotOne(a, false)) << "shared";
    blur->ReleaseOne(a);
    // Two callers share one texture, so it counts once, and the release by `a` must leave it in
    // use.
    EXPECT_EQ(RenderTexture::TemporariesInUse(), before + 1) << "b still holds it";
    blur->ReleaseOne(b);
    blur->ReleaseOne(b); // nothing for a caller without an entry
    EXPECT_EQ(RenderTexture::TemporariesInUse(), before);
}

TEST_F(Blur, SizesStayAtLeastOnePixelAndDivisorsAtLeastOne) {
    auto blur = ShotCameraBlur::Instance();
    // 256 >> 12 is 0 and must be raised to 1. A shift by 40 exceeds the width of an int and is
    // undefined in C++, so the shift needs limiting before it is applied. A negative shift acts as
    // 0 and keeps 256, and 6 gives 4.
    for (auto [shift, side] : {std::pair{12, 1}, {40, 1}, {-3, kSize}, {6, kSize >> 6}}) {
        blur->downSample = shift;
        auto t = blur->ShotOne(Caller("Sized"), false);
        ASSERT_TRUE(t) << shift;
        EXPECT_EQ(t->width(), side) << shift;
    }
    Screen();
    auto picture = MakeRef<Texture2D>(8, 8, TextureFormat::RGBA32, false);
    for (int down : {20, -1}) EXPECT_EQ(blur->BlurSprite(Caller("Sprite"), picture, down, 1)->width(), 8);

    // Divisors that would break a size: zero and 1e-30 give an infinite or huge quotient, a
    // negative one a negative size, and NaN fails all ordered comparisons, so a plain "less than
    // 1" test lets it through.
    for (float d : {0.0f, -2.0f, std::nanf(""), 1e-30f}) {
        auto o = SceneObject::Create("CG");
        o->AddComponent<RectTransform>();
        auto image = o->AddComponent<RawImage>();
        image->texture(picture);
        auto cg = o->AddComponent<BlurCG>();
        cg->downSample = d;
        // Called directly, so the result can be checked without running a frame.
        cg->Process();
        ASSERT_TRUE(cg->texture_blur) << d;
        EXPECT_EQ(image->texture(), Ref<Texture>(cg->texture_blur)) << d;
        SceneObject::DestroyImmediate(o);
    }
    Screen();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Blur, MissingPartsDoNothing) {
    // A backdrop outside any popup shows nothing; a blur of a renderer-less object and a CG
    // without a texture do nothing; the service's end stops the capture.
    auto loose = SceneObject::Create("Loose");
    loose->AddComponent<RectTransform>();
    auto image = loose->AddComponent<RawImage>();
    loose->AddComponent<BlurRawImage>();
    auto plain = SceneObject::Create("Plain")->AddComponent<BlurSpriteRender>();
    auto cgObject = SceneObject::Create("CG");
    cgObject->AddComponent<RectTransform>();
    auto cg = cgObject->AddComponent<BlurCG>();
    // Two frames give the components time to start and a snapshot time to be taken, so the null
    // texture below is not merely one that has yet to arrive.
    Screen();
    Screen();
    EXPECT_FALSE(image->texture());
    EXPECT_EQ(plain->mode, BlurSpriteRender::RenderMode::None);
    EXPECT_FALSE(cg->texture_blur);

    // A popup destroyed while its capture runs, and the service destroyed under a snapshot.
    auto popup = SceneObject::Create("Popup");
    popup->AddComponent<RectTransform>();
    popup->AddComponent<UIBaseTool>();
    auto back = SceneObject::Create("Backdrop");
    back->transform()->SetParent(popup->transform());
    back->AddComponent<RectTransform>();
    back->AddComponent<RawImage>();
    back->AddComponent<BlurRawImage>();
    // One frame lets the backdrop begin its capture before the popup is destroyed.
    Screen();
    SceneObject::Destroy(popup);
    auto blur = ShotCameraBlur::Instance();
    blur->ShotOne(Caller("A"), false);
    // The service goes while the snapshot for "A" is outstanding; the slot must be empty at once,
    // before another frame could draw into it.
    SceneObject::DestroyImmediate(blur->sceneObject());
    EXPECT_FALSE(ForwardRenderer::captureTexture());
    Screen();
    Screen();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Blur, ASpriteRendererShowsABlurredCopyUntilDisabled) {
    auto picture = MakeRef<Texture2D>(16, 16, TextureFormat::RGBA32, false);
    picture->filterMode(FilterMode::Point);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) picture->SetPixel(x, y, x < 8 ? Color::white() : Color::black());
    picture->Apply();
    auto sprite = Sprite::Create(picture, {0, 0, 16, 16}, {0.5f, 0.5f});
    sprite->name("Stripes");
    auto o = SceneObject::Create("Sprite");
    // The object stays inactive until the sprite and `iteration` are set, so the first blur, made
    // on activation, already uses them.
    o->SetActive(false);
    auto r = o->AddComponent<SpriteRenderer>();
    r->sprite(sprite);
    auto blur = o->AddComponent<BlurSpriteRender>();
    blur->iteration = 2;
    o->SetActive(true);
    ASSERT_EQ(blur->mode, BlurSpriteRender::RenderMode::SpriteRenderer);
    EXPECT_EQ(r->sprite()->name(), "Blured_Stripes");
    // Column 7 is the last white one before the black half. Unblurred it would read 1, so a value
    // below 0.95 shows that black has mixed in.
    Color edge = blur->tex->GetPixel(7, 8);
    EXPECT_TRUE(edge.r > 0.3f && edge.r < 0.95f) << "the edge is soft: " << edge.r;
    blur->downSample = 0;
    blur->DoBlur();
    EXPECT_EQ(r->sprite(), sprite) << "no blur: the own picture";
    blur->enabled(false);
    EXPECT_EQ(r->sprite(), sprite);
    EXPECT_EQ(blur->mode, BlurSpriteRender::RenderMode::None);
    // Set before enabling, since enabling makes the blurred copy straight away and 0 would leave
    // the renderer its own picture.
    blur->downSample = 1;
    blur->enabled(true);
    EXPECT_EQ(r->sprite()->name(), "Blured_Stripes") << "made anew";
}

TEST_F(Blur, TheCaptureSlotLeavesOutPopupsOfOverlayAndCameraCanvases) {
    // A green bar beside a popup's red panel; the popup's root is on "UIPopUp".
    for (RenderMode mode : {RenderMode::ScreenSpaceOverlay, RenderMode::ScreenSpaceCamera}) {
        auto root = SceneObject::Create("Canvas");
        auto canvas = root->AddComponent<Canvas>();
        canvas->renderMode(mode);
        if (mode == RenderMode::ScreenSpaceCamera) {
            canvas->worldCamera(Camera::main());
            // The camera stands at z = -5, so the canvas lies at -4, in front of the checkerboard
            // at 0.
            canvas->planeDistance(1);
        }
        // Makes a 64 pixel square offset from its parent's middle. At -64 it is centred on screen
        // x = 64, at 64 on x = 192.
        auto part = [&](const char* name, Ref<Transform> parent, Vector2 at, Color c) {
            auto rt = UI::CreateObject(name, parent);
            rt->anchoredPosition(at);
            rt->sizeDelta({64, 64});
            rt->sceneObject()->AddComponent<Image>()->color(c);
            return rt;
        };
        auto bar = part("Bar", root->transform(), {-64, 0}, Color(0, 1, 0, 1));
        auto popup = UI::CreateObject("Popup", root->transform());
        // Only the popup's root is given the layer; the panel under it is made by `part`, which
        // sets none.
        popup->sceneObject()->layer(Layers::NameToLayer("UIPopUp"));
        part("Panel", popup, {64, 0}, Color(1, 0, 0, 1));
        auto capture = MakeRef<RenderTexture>(kSize / 4, kSize / 4, 0);
        // Fills the slot directly, without the blur service, so this tests the renderer's own
        // capture.
        ForwardRenderer::captureTexture(capture);
        auto screen = Screen();
        ForwardRenderer::captureTexture(nullptr);
        const int m = static_cast<int>(mode);
        // Shows that the popup was drawn in this same frame, so its absence from the capture means
        // it was left out.
        EXPECT_TRUE(Red(screen->GetPixel(kSize / 2 + 64, kSize / 2))) << m << ": the screen shows the popup";
        auto shot = Read(capture);
        // The capture is a quarter of the screen's size, 64 by 64: screen x = 64 becomes 16, and
        // the middle row 128 becomes 32, which is kSize / 8.
        Color green = shot->GetPixel((kSize / 2 - 64) / 4, kSize / 8);
        EXPECT_TRUE(green.g > 0.9f && green.r < 0.1f) << m << ": other UI is captured";
        Color behind = shot->GetPixel((kSize / 2 + 64) / 4, kSize / 8);
        EXPECT_FALSE(Red(behind)) << m << ": the popup is not";
        // Black and white both have equal channels, so this holds on either colour of square but
        // not on the red panel or the green bar.
        EXPECT_TRUE(behind.r == behind.g) << m << ": the checkerboard behind it is";
        // Removed at once, so the overlay canvas is not still on screen when the camera canvas has
        // its turn.
        SceneObject::DestroyImmediate(root);
        (void)bar;
    }
}
