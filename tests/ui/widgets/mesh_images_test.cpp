// The mesh images, drawn from Lua (scripts/gallery.lua) on a 540 x 960 screen scaled from a
// 1080 x 1920 layout: pixels read back where each image must and must not draw, in colour and in
// grey, the circle's hit test at its rim, and the meshes' own numbers for the cases that pictures
// cannot tell apart. The picture is left as gallery_540x960.png (support/pictures.h says where).
#include "engine/ui/ui_fixture.h"

#include "engine/base/file.h"
#include "engine/lua/lua_env.h"
#include "ui/widgets/image_effects.h"
#include "ui/widgets/mesh_images.h"
#include "ui/widgets/zw_image.h"

#include <cmath>

using namespace UiTesting;

namespace {

std::string Source(const std::string& rel) {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + rel;
}

class Gallery : public UiFixture {
protected:
    Ref<LuaEnv> env;
    Ref<Texture2D> shot;

    void SetUp() override {
        UiFixture::SetUp();
        env = MakeRef<LuaEnv>();
        env->DoString(ReadFile(Source("tests/ui/widgets/scripts/gallery.lua")), "gallery");
        Frames(2);
        shot = Shot();
    }
    void TearDown() override {
        shot = nullptr;
        env->Dispose();
        ZWImage::defaultImage = nullptr;
        UiFixture::TearDown();
    }
    template <class T>
    T Get(const char* lua) {
        return Reflect::Marshal<T>::From(env->DoString(lua).at(0));
    }
    /// The screen's colour at a point of the 1080 x 1920 layout.
    Color At(float x, float y) const {
        return shot->GetPixel(static_cast<int>(x / 2), static_cast<int>(y / 2));
    }
    static bool Grey(Color c) { return std::fabs(c.r - c.g) < 0.02f && std::fabs(c.g - c.b) < 0.02f; }
    const Color background{0.1f, 0.1f, 0.12f, 1};
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
};

TEST_F(Gallery, EachImageDrawsWhereItShould) {
    Save("gallery_540x960.png");
    const float x = 60;
    // FillImage at one half: the left frame, the stretched middle up to 200, nothing after.
    EXPECT_TRUE(Near(At(x + 4, 1750), red));
    EXPECT_FALSE(Near(At(x + 100, 1750), background));
    EXPECT_TRUE(Near(At(x + 300, 1750), background));
    // The three-slice bar: caps of 10 and a middle to 190, 200 wide in all.
    EXPECT_TRUE(Near(At(x + 4, 1590), red));
    EXPECT_TRUE(Near(At(x + 195, 1590), red));
    EXPECT_TRUE(Near(At(x + 250, 1590), background));
    // Three copies 100 wide, 120 apart, centred: gaps of 20 between them.
    for (float copy : {20.0f, 140.0f, 260.0f}) {
        EXPECT_TRUE(Near(At(x + copy + 4, 1430), red)) << copy;
        EXPECT_TRUE(Near(At(x + copy + 50, 1430), blue) || Near(At(x + copy + 50, 1430), green)) << copy;
    }
    EXPECT_TRUE(Near(At(x + 130, 1430), background));
    // The circle: nothing in the rectangle's corners, a grey quarter up and to the right.
    EXPECT_TRUE(Near(At(x + 104, 1044), background));
    Color lit = At(x + 200 - 60, 1140 - 60), dark = At(x + 200 + 60, 1140 + 60);
    EXPECT_GT(lit.r, 0.9f);
    EXPECT_LT(dark.r, 0.45f);
    // The tiled image repeats its 20-pixel checker in the shader: at 15 green, 25 blue, 35 green.
    EXPECT_TRUE(Near(At(x + 4, 850), red));
    EXPECT_TRUE(Near(At(x + 15, 715), green));
    EXPECT_TRUE(Near(At(x + 25, 715), blue));
    EXPECT_TRUE(Near(At(x + 35, 715), green));
    EXPECT_TRUE(Near(At(x + 215, 715 + 100), green));
    // The shadow leans right under the image: black beside it, background above its top.
    EXPECT_TRUE(Near(At(x + 40 + 150, 500), Color(1, 0.85f, 0.2f, 1)));
    EXPECT_TRUE(Near(At(x + 40 + 310, 420 + 100), Color(0, 0, 0, 1)));
    EXPECT_TRUE(Near(At(x + 40 + 310, 420 + 145), background));
    EXPECT_TRUE(Near(At(x + 40 + 150, 420 - 10), background));
}

TEST_F(Gallery, GreyImagesDrawInGreyOnly) {
    const float x = 600;
    for (Vector2 p :
         {Vector2{x + 4, 1750}, Vector2{x + 100, 1725}, Vector2{x + 4, 1590}, Vector2{x + 24, 1430},
          Vector2{x + 140, 1080}, Vector2{x + 15, 715}, Vector2{x + 190, 500}}) {
        Color c = At(p.x, p.y);
        EXPECT_TRUE(Grey(c)) << p.x << "," << p.y;
        EXPECT_FALSE(Near(c, background)) << p.x << "," << p.y;
    }
}

TEST_F(Gallery, TheCircleIsHitOnlyInsideItsRim) {
    auto circle = Get<Ref<CircleImage>>("return images[1].circle");
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->builtMesh().currentVertCount(), 62);
    EXPECT_EQ(circle->builtMesh().currentIndexCount(), 180);
    // Centre at layout (260, 1140), radius 100: screen pixels are half of that.
    struct Case {
        Vector2 at;
        bool hit;
    } cases[] = {
        {{130, 570}, true},       // the centre, level with rim points 0 and 30
        {{130 + 48, 570}, true},  // just inside, level with the rim point at 0 degrees
        {{130 + 52, 570}, false}, // just outside it
        {{130 - 48, 570}, true},  // level with the rim point at 180 degrees
        {{130 + 34, 570 + 34}, true}, {{130 + 37, 570 + 37}, false}, // the rectangle's corner region
        {{130, 570 + 49}, true},      {{130, 570 - 51}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(circle->IsRaycastLocationValid(c.at, nullptr), c.hit) << c.at.x << "," << c.at.y;
}

TEST_F(Gallery, MeshesFollowTheirNumbers) {
    auto fill = Get<Ref<FillImage>>("return images[1].fill");
    auto bar = Get<Ref<ImageFilledAndSliced>>("return images[1].bar");
    auto rep = Get<Ref<RepeatImage>>("return images[1].rep");
    // FillImage at 0.0009 draws nothing, at 1 all nine cells.
    fill->fillAmount(0.0009f);
    Frames(1);
    EXPECT_EQ(fill->builtMesh().currentVertCount(), 0);
    fill->fillAmount(1);
    Frames(1);
    EXPECT_EQ(fill->builtMesh().currentVertCount(), 36);
    // The bar at 0.02 (below both caps, 20 of 400): caps of 4 each, 8 wide in all.
    bar->fillAmount(0.02f);
    Frames(1);
    const auto& b = bar->builtMesh().positions;
    ASSERT_EQ(b.size(), 12u);
    EXPECT_FLOAT_EQ(b[0].x, 0);
    EXPECT_FLOAT_EQ(b[4].x, 4);
    EXPECT_FLOAT_EQ(b[8].x, 4);
    EXPECT_FLOAT_EQ(b[10].x, 8);
    // Right to left reverses the copies; negative counts are ignored; one copy spans uv1 0 to 1.
    rep->m_Spacing = 10;
    rep->m_Left2right = false;
    rep->count(-1);
    rep->SetVerticesDirty();
    Frames(1);
    ASSERT_EQ(rep->builtMesh().currentVertCount(), 12);
    EXPECT_FLOAT_EQ(rep->builtMesh().positions[0].x, 90);
    EXPECT_FLOAT_EQ(rep->builtMesh().positions[8].x, -90);
    rep->count(1);
    Frames(1);
    EXPECT_EQ(rep->builtMesh().uv1[0], Vector2(0, 0));
    EXPECT_EQ(rep->builtMesh().uv1[2], Vector2(1, 1));
    // The shadow doubles the stream: six shadow vertices, then the six of the image.
    auto shadowed = Get<Ref<ZWImage>>("return images[1].shadow");
    EXPECT_EQ(shadowed->builtMesh().currentVertCount(), 12);
    EXPECT_EQ(shadowed->builtMesh().colors[0], (Color32{0, 0, 0, 255}));
    // Tiling writes each slice's repeat: the middle one 380 x 240 over a 20-pixel inner part.
    auto tiled = Get<Ref<Image>>("return images[1].tiled");
    EXPECT_EQ(tiled->material()->name(), "UI_Default_Tile");
    EXPECT_EQ(tiled->builtMesh().currentVertCount(), 54);
    EXPECT_EQ(tiled->builtMesh().uv3[4 * 6], Vector2(19, 12));
}

TEST_F(Gallery, DefaultImageComesFromTheHubRoot) {
    EXPECT_FALSE(ZWImage::GetDefaultImage());
    env->DoString(R"(
        local rootObject = Native.Engine.SceneObject.Create("ZWGameRoot")
        local holder = Native.Engine.UI.CreateObject("defaultImage", rootObject.transform)
        holder.sceneObject:AddComponent(Native.Engine.Image).sprite = sprite
    )");
    auto s = ZWImage::GetDefaultImage();
    EXPECT_TRUE(s);
    EXPECT_EQ(s, env->Global<Ref<Sprite>>("sprite"));
}

} // namespace
