// Dress painting in the packed game: fingers dragged over a mannequin paint its texture (read
// back from the device), raise onPainting for each dab and onPaintOver the frame after a stroke
// that began on the mannequin; the stroke is saved, and after a restart GetSprite gives it back.
#include "game_fixture.h"
#include "story/skin_writer.h"
#include "support/pictures.h"

#include "engine/base/base64.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/light.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/texture.h"
#include "engine/platform/input/input.h"
#include "engine/ui/image.h"
#include "story/character/dress_paint.h"
#include "story/character/painting.h"

using Engine::Color;
using Engine::Ref;
using Engine::Vector2;
using Engine::Vector3;

namespace {

/// A white board 1 wide and 1.2 high, facing the camera, its UVs spread over its front.
std::string Mannequin() {
    // The box is centred at height 1 and is 0.1 deep, so its front lies at z -0.05 and it spans x
    // -0.5 to 0.5 and y 0.4 to 1.6. The strokes and texture lookups below are worked out from
    // these numbers; change them together.
    Testing::SkinWriter w;
    w.planarUV = true;
    return w.Text({{"Hips", -1, {0, 1, 0}}}, {{{0, 1, 0}, {1, 1.2f, 0.1f}, 0}}, Color(1, 1, 1, 1), "Board",
                  false);
}

// The script serves both runs. With no saved painting it sets up the mannequin, brush and
// callbacks and sets started; when GetSprite finds one, it sets restarted, records the checks on
// saved data and returns before any set-up. C++ tells the runs apart by which key appears.
const char* kLuaMain = R"(
local E = Native.Engine
local H = Native.P3dPaintHelper
results = { painting = 0, over = 0 }

function Start()
    local saved = H.GetSprite("Mannequin")
    if saved then
        results.restarted = true
        results.sprite = saved
        results.pivot = saved.pivot.x
        results.cleared = (function() H.ClearTexture("Mannequin"); return H.GetSprite("Mannequin") == nil end)()
        H.ClearTexture("Mannequin")
        E.Preferences.SetString("Broken", "not base64!")
        results.broken = select(2, pcall(H.GetSprite, "Broken"))
        E.Preferences.SetString("NoImage", "aGVsbG8=")
        results.noImage = H.GetSprite("NoImage") == nil
        return
    end
    local m = Native.Util.Resource.ResourceHelper.LoadGameObject("Mannequin", nil, false)
    local board = m.transform:Find("Board")
    local t = board.sceneObject:AddComponent(Native.PaintableTexture)
    t.saveName = "Mannequin"
    local cam = E.Camera.main
    local brush = cam.sceneObject:AddComponent(Native.SmoothDragPainter)
    brush.color = E.Color(0.9, 0.1, 0.1, 1)
    brush.radius = 0.05
    brush.hardness = 0.8
    H.onPainting = function() results.painting = results.painting + 1 end
    H.onPaintOver = function() results.over = results.over + 1; results.overFrame = E.Time.frameCount end
    results.texture = t
    results.started = true
end
)";

class PaintTest : public GameTest {
protected:
    static constexpr int kWidth = 160, kHeight = 160;
    void SetUp() override {
        GameTest::SetUp();
        Engine::GraphicsOptions o;
        o.width = kWidth;
        o.height = kHeight;
        // The device is opened before a test calls Play, so the game has it from its first frame.
        Engine::GraphicsDevice::Open(o);
    }
    void TearDown() override {
        // The callbacks are static and hold functions of the Lua state, so they are emptied before
        // the game that owns that state is torn down.
        P3dPaintHelper::onPainting = {};
        P3dPaintHelper::onPaintOver = {};
        // Stage changes these global settings, which would otherwise carry over into the next
        // test.
        Engine::RenderSettings::Reset();
        GameTest::TearDown();
        // Closed last, after the game whose textures live on the device is gone.
        Engine::GraphicsDevice::Close();
    }
    /// The game again from its first scene, over the same data folder.
    void Restart() {
        // As in TearDown, the Lua callbacks go before the Lua state does, here disposed three
        // lines further on.
        P3dPaintHelper::onPainting = {};
        P3dPaintHelper::onPaintOver = {};
        Engine::FrameLoop::Shutdown();
        Util::Lua::LuaManager::Instance()->Dispose();
        Util::Resource::AssetBundleHandleStroage::Release();
        Util::Resource::AssetStroage::OnReset();
        // Runs after the handles are released and takes down whatever bundles are still loaded, so
        // the second run loads its assets anew.
        for (auto& b : Engine::Bundle::GetAllLoadedBundles()) b->Unload(true);
        Util::Resource::ConfigManager::Forget();
        // Dropping the store in memory means the next run has to get the stroke back from what was
        // saved.
        Engine::PreferenceStore::ReleaseInstance();
        Engine::PackagedResources::UnloadAll();
        ResourceConst::Reset();
        // A static flag that would still hold the first run's value.
        GameStart::_IsApplicationPlaying = false;
        Play();
        Stage();
    }
    void Stage() {
        auto eye = Engine::SceneObject::Create("Eye");
        // The tag is how Camera::main finds this camera, both in OnScreen and in the script, which
        // puts its brush on it.
        eye->tag("MainCamera");
        eye->transform()->position({0, 1, -2.5f});
        eye->transform()->LookAt({0, 1, 0});
        auto cam = eye->AddComponent<Engine::Camera>();
        cam->clearFlags(Engine::CameraClearFlags::SolidColor);
        cam->backgroundColor(Color(0.05f, 0.05f, 0.1f, 1));
        // Flat white ambient light lets the board show its texture's colours without a light in
        // the scene, so screen pixels can be held against brush colours.
        Engine::RenderSettings::ambientMode(Engine::AmbientMode::Flat);
        Engine::RenderSettings::ambientLight(Color(1, 1, 1, 1));
    }
    static Vector2 OnScreen(Vector3 world) {
        // Needs a main camera, so Stage has to come first. The depth is dropped, since touches are
        // two-dimensional.
        const Vector3 s = Engine::Camera::main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    static int Count(const char* key) {
        const Engine::Value v = LuaResult(key);
        // A key the script has not set counts as 0.
        return v.IsNone() ? 0 : static_cast<int>(v.AsInt());
    }
    /// A drag from a to b in steps frames, then the finger lifts.
    static void Drag(Vector2 a, Vector2 b, int steps) {
        // The finger is held at steps + 1 points and steps + 2 frames pass: with 6 steps, the
        // press, six moves and the lift make 8 frames over 7 points. The last move already lands
        // on b, so the lift adds no travel.
        Engine::Input::PressTouch(0, a);
        Engine::FrameLoop::Step();
        for (int i = 1; i <= steps; ++i) {
            Engine::Input::MoveTouch(0, a + (b - a) * (static_cast<float>(i) / steps));
            Engine::FrameLoop::Step();
        }
        Engine::Input::ReleaseTouch(0, b);
        Engine::FrameLoop::Step();
    }
    static Ref<Engine::Texture2D> ReadBack(const Ref<Engine::RenderTexture>& rt) {
        // ReadPixels reads from the active render texture, so rt is made active for the read and
        // the former one is put back for whatever draws next.
        auto before = Engine::RenderTexture::active();
        Engine::RenderTexture::active(rt);
        auto t = Engine::MakeRef<Engine::Texture2D>(rt->width(), rt->height());
        t->ReadPixels(Engine::Rect(0, 0, static_cast<float>(rt->width()), static_cast<float>(rt->height())),
                      0, 0);
        Engine::RenderTexture::active(before);
        return t;
    }
};

} // namespace

TEST_F(PaintTest, DragsPaintAMannequinAndTheStrokeSurvivesARestart) {
    Write("assets/characters/Mannequin.gltf", Mannequin());
    Write("assets/lua/LuaMain.lua", kLuaMain);
    Play();
    Stage();
    ASSERT_TRUE(StepUntil([] { return !LuaResult("started").IsNone(); })) << "the script started";
    // The script adds its components in Start, so one more frame runs before the texture is asked
    // for.
    Engine::FrameLoop::Step();
    auto texture = Engine::Cast<PaintableTexture>(LuaResult("texture").AsObject());
    ASSERT_TRUE(texture && texture->current());

    // A stroke across the board's middle, from left to right.
    Drag(OnScreen({-0.3f, 1, -0.05f}), OnScreen({0.3f, 1, -0.05f}), 6);
    // Six steps hold the finger at 7 points. The smooth painter may add dabs between them, so this
    // is a lower bound.
    EXPECT_GE(Count("painting"), 7) << "a dab a point at least";
    EXPECT_EQ(Count("over"), 0) << "onPaintOver waits for the next frame";
    Engine::FrameLoop::Step();
    EXPECT_EQ(Count("over"), 1);

    auto painted = ReadBack(texture->current());
    Engine::WriteFileAtomically(::Testing::Picture("paint_texture.png"), painted->EncodeToPNG());
    Engine::FrameLoop::Step();
    auto screen = Engine::ScreenCapture::CaptureScreenshotAsTexture();
    Engine::WriteFileAtomically(::Testing::Picture("paint_mannequin.png"), screen->EncodeToPNG());
    // The board's front spans u and v 0 to 1 over x and y (mirrored: the camera looks along +z).
    int red = 0;
    for (int x = 0; x < painted->width(); ++x) {
        // Adding 0.5 samples each texel at its centre along the middle row. White has green 1 and
        // fails the test, while the brush's 0.9, 0.1, 0.1 passes.
        const Color c = painted->GetPixelBilinear((x + 0.5f) / painted->width(), 0.5f);
        if (c.r > 0.7f && c.g < 0.3f) ++red;
    }
    // The stroke covers 0.6 of the board's width, so a third leaves room for the brush's soft
    // ends.
    EXPECT_GT(red, painted->width() / 3) << "the stroke crosses the texture's middle row";
    // v 0.95 is y 0.4 + 0.95 * 1.2 = 1.54, well above the stroke at y 1.
    const Color corner = painted->GetPixelBilinear(0.05f, 0.95f);
    EXPECT_GT(corner.g, 0.9f) << "away from the stroke the board stays white";
    const Vector2 middle = OnScreen({0, 1, -0.05f});
    const Color drawn = screen->GetPixel(static_cast<int>(middle.x), static_cast<int>(middle.y));
    EXPECT_GT(drawn.r, 0.5f);
    EXPECT_LT(drawn.g, 0.3f) << "the mannequin is drawn with its painted texture";

    // A stroke that starts beside the board paints once it reaches it, but is not "over".
    const int before = Count("painting");
    // The five points lie at x -1.5, -1.125, -0.75, -0.375 and 0. The board begins at -0.5, so the
    // press misses it and only the last two points hit.
    Drag(OnScreen({-1.5f, 1.4f, -0.05f}), OnScreen({0, 1.4f, -0.05f}), 4);
    Engine::FrameLoop::Step();
    EXPECT_GT(Count("painting"), before);
    EXPECT_EQ(Count("over"), 1);

    // The plain painter: one dab a frame where the finger is, and never "over".
    auto eyeObject = Engine::Camera::main()->sceneObject();
    // Otherwise both painters would answer the same finger and the count of dabs would mix.
    eyeObject->GetComponent<SmoothDragPainter>()->enabled(false);
    auto plain = eyeObject->AddComponent<DragPainter>();
    plain->color = Color(0.1f, 0.2f, 0.9f, 1);
    const int plainBefore = Count("painting");
    Drag(OnScreen({-0.3f, 0.6f, -0.05f}), OnScreen({0.3f, 0.6f, -0.05f}), 3);
    Engine::FrameLoop::Step();
    EXPECT_EQ(Count("painting") - plainBefore, 4) << "the press and three moves";
    EXPECT_EQ(Count("over"), 1);
    auto strokes = ReadBack(texture->current());
    Engine::WriteFileAtomically(::Testing::Picture("paint_texture_strokes.png"), strokes->EncodeToPNG());
    // The four dabs are at x -0.3, -0.1, 0.1 and 0.3, so u 0.4 falls on a dab's centre whichever
    // way u runs. Height 0.6 is 0.2 above the lower edge of a board 1.2 high.
    const Color blue = strokes->GetPixelBilinear(0.4f, 0.2f / 1.2f); // at x -0.1 or 0.1, y 0.6
    EXPECT_GT(blue.b, 0.7f);
    EXPECT_LT(blue.r, 0.3f) << "a dab of the plain painter's colour";

    // The texture being painted reaches a raw image.
    auto viewer = Engine::SceneObject::Create("Viewer");
    auto raw = viewer->AddComponent<Engine::RawImage>();
    viewer->AddComponent<P3dPaintRawImage>();
    Engine::FrameLoop::Step();
    // Compares identity, so the image shows the live texture and not a copy of it.
    EXPECT_EQ(raw->texture().Get(), texture->current().Get());

    // After a restart the saved stroke comes back as a sprite.
    ASSERT_TRUE(Engine::Preferences::HasKey("Mannequin"));
    Restart();
    ASSERT_TRUE(StepUntil([] { return !LuaResult("restarted").IsNone(); })) << "the saved painting was found";
    // The script cleared the saved entry after fetching this sprite, so its picture must not
    // depend on that entry.
    auto sprite = Engine::Cast<Engine::Sprite>(LuaResult("sprite").AsObject());
    ASSERT_TRUE(sprite);
    auto picture = Engine::Cast<Engine::Texture2D>(sprite->texture());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), painted->width());
    const Color back = picture->GetPixelBilinear(0.5f, 0.5f);
    EXPECT_GT(back.r, 0.7f);
    EXPECT_LT(back.g, 0.3f) << "the stroke";
    // The pivot is in pixels, so the centre is half the sprite's width and not 0.5.
    EXPECT_FLOAT_EQ(static_cast<float>(LuaResult("pivot").AsFloat()), 0.5f * sprite->rect().width);
    EXPECT_TRUE(LuaResult("cleared").AsBool()) << "cleared, it is gone";
    // Text that is not Base-64 raises an error, whereas the NoImage entry quietly gives no sprite.
    EXPECT_NE(LuaResult("broken").AsString().find("Base-64"), std::string::npos)
        << LuaResult("broken").AsString();
    EXPECT_TRUE(LuaResult("noImage").AsBool());
}
