// The UI shaders that the widgets bring, set up from Lua and read back in pixels: rounded
// corners (ZWImageRoundCorner), the grey-to-colour fade (UIRefreshHelper.GrayToColor) and
// alpha-split sprites (RepeatImage). The picture is left as ui_shaders_540x960.png.
#include "engine/ui/ui_fixture.h"

#include "core/time/time_task_manager.h"
#include "engine/graphics/sprite.h"
#include "engine/lua/lua_env.h"
#include "ui/widgets/image_effects.h"
#include "ui/widgets/mesh_images.h"
#include "ui/widgets/ui_base_tool.h"

using namespace UiTesting;

namespace {

constexpr const char* kScene = R"lua(
local E = Native.Engine
local canvas = E.SceneObject.Find("Canvas")
local function place(name, x, y, w, h)
    local rt = E.UI.CreateObject(name, canvas.transform)
    rt.anchorMin = E.Vector2(0, 0); rt.anchorMax = E.Vector2(0, 0)
    rt.sizeDelta = E.Vector2(w, h); rt.anchoredPosition = E.Vector2(x, y)
    return rt.sceneObject
end
-- A white 200 x 100 image with corners of a third of its height.
local round = place("Round", 150, 800, 200, 100)
round:AddComponent(E.Image)
round:SetActive(false)
local rc = round:AddComponent(Native.ZWImageRoundCorner)
rc._shader = E.Shader.Find("Kalvet/UI Round Corner")
rc.radial = 0.33
round:SetActive(true)
-- A red image fading from grey to red in half a second.
local fade = place("Fade", 150, 550, 200, 100):AddComponent(E.Image)
fade.color = E.Color(1, 0, 0, 1)
fade.material = E.Material(E.Shader.Find("Kalvet/UI Grey Fade"))
function startFade() Native.UIRefreshHelper.GrayToColor(fade, 0.5) end
-- Three copies of an alpha-split sprite: green colour, alpha from a texture of its own.
local repeatImage = place("Split", 150, 300, 240, 80):AddComponent(Native.RepeatImage)
repeatImage.count = 3
repeatImage.sprite = splitSprite
)lua";

class UiShaders : public UiFixture {};

} // namespace

TEST_F(UiShaders, RoundCornersGreyFadeAndAlphaSplitSpritesDraw) {
    MakeCanvas();
    auto env = MakeRef<LuaEnv>();
    // The sprite: green 40 x 40, its alpha (left half opaque, right half clear) in another texture.
    auto colour = MakeRef<Texture2D>(40, 40);
    auto alpha = MakeRef<Texture2D>(40, 40);
    std::vector<Color> green(1600, Color{0, 1, 0, 1}), halves(1600);
    for (int i = 0; i < 1600; ++i) halves[i] = (i % 40) < 20 ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1};
    colour->SetPixels(green);
    colour->Apply();
    alpha->SetPixels(halves);
    alpha->Apply();
    auto sprite = Sprite::Create(colour, {0, 0, 40, 40}, {0.5f, 0.5f});
    sprite->associatedAlphaSplitTexture(alpha);
    env->SetGlobal("splitSprite", Reflect::Marshal<Ref<Sprite>>::To(sprite));
    env->DoString(kScene, "ui_shaders");
    Frames(2);
    auto shot = Shot();
    auto at = [&](float x, float y) { return shot->GetPixel(static_cast<int>(x), static_cast<int>(y)); };
    const Color white{1, 1, 1, 1}, black{0, 0, 0, 1};
    // Round: 50..250 x 750..850.
    EXPECT_TRUE(Near(at(150, 800), white)) << "the middle is drawn";
    EXPECT_TRUE(Near(at(52, 800), white)) << "the middle of an edge is drawn";
    EXPECT_TRUE(Near(at(51, 751), black)) << "the corner is cut away";
    EXPECT_TRUE(Near(at(248, 848), black));
    EXPECT_TRUE(Near(at(55, 755), black)) << "outside the curve near the corner";
    EXPECT_TRUE(Near(at(70, 770), white)) << "inside the curve";
    // Fade: grey before, red after half a second.
    Color grey = at(150, 550);
    EXPECT_NEAR(grey.r, 0.299f, 0.02f);
    EXPECT_NEAR(grey.g, 0.299f, 0.02f) << "starts grey";
    env->DoString("startFade()");
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        Util::TimeTaskManager::Instance()->Update();
    }
    Frames(1);
    shot = Shot();
    EXPECT_TRUE(Near(at(150, 550), {1, 0, 0, 1})) << "and ends in its colour";
    // Split: each copy (one rectangle wide, from x 30; the first two on screen) is green on its
    // left half and clear on its right.
    for (int copy = 0; copy < 2; ++copy) {
        float x0 = 30 + 240.0f * static_cast<float>(copy);
        EXPECT_TRUE(Near(at(x0 + 60, 300), {0, 1, 0, 1})) << "copy " << copy << " keeps its opaque half";
        EXPECT_TRUE(Near(at(x0 + 180, 300), black))
            << "copy " << copy << " takes its alpha from the split texture";
    }
    Save("ui_shaders_540x960.png");
    Util::TimeTaskManager::Instance()->Clear();
    env->Dispose();
}
