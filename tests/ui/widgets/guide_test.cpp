// The tutorial guide (scripts/guide.lua) on two phone shapes: the hole closes over its target in
// 0.4 s, a locked mask swallows every tap (inside the hole too) until SetLockPos lets them
// through, clearing the hole stops a closing one, ZWIgnoreRaycast keeps its button from every
// tap and ZWRaycast takes taps without drawing. Pictures: guide_WxH.png (support/pictures.h).
#include "engine/ui/ui_fixture.h"

#include "engine/base/file.h"
#include "engine/lua/lua_env.h"
#include "engine/tween/tween.h"
#include "ui/widgets/full_mask.h"

using namespace UiTesting;

namespace {

std::string Source(const std::string& rel) {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + rel;
}

class Guide : public UiFixture, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    Ref<LuaEnv> env;
    Ref<FullMask> mask;
    void SetUp() override {
        std::tie(width, height) = GetParam();
        UiFixture::SetUp();
        env = MakeRef<LuaEnv>();
        env->DoString(ReadFile(Source("tests/ui/widgets/scripts/guide.lua")), "guide");
        mask = Reflect::Marshal<Ref<FullMask>>::From(env->GetGlobal("mask"));
        Frames(1);
        env->DoString("Lock()");
    }
    void TearDown() override {
        mask = nullptr;
        DOTween::KillAll();
        env->Dispose();
        UiFixture::TearDown();
    }
    float Scale() const { return static_cast<float>(width) / 1080; }
    /// The screen point of a layout point given from the canvas centre.
    Vector2 At(float x, float y) const {
        return {static_cast<float>(width) / 2 + x * Scale(), static_cast<float>(height) / 2 + y * Scale()};
    }
    static void Tap(Vector2 p) {
        Input::PressTouch(1, p);
        Frames(1);
        Input::ReleaseTouch(1, p);
        Frames(1);
    }
    int Clicks(const char* key) {
        return static_cast<int>(env->DoString(std::string("return clicks.") + key).at(0).AsInt());
    }
    float Value(const char* name) { return mask->m_maskMaterial->GetFloat(name); }
};

TEST_P(Guide, TheHoleClosesOverItsTargetAndBlocksTapsUntilLockedToAPosition) {
    const float radius = 50 * Scale(); // half the 100-unit button, in screen pixels
    EXPECT_FLOAT_EQ(Value("_Type"), 1);
    EXPECT_NEAR(Value("_Range"), 4 * radius, 0.01f);
    Frames(6);
    EXPECT_LT(Value("_Range"), 4 * radius);
    EXPECT_GT(Value("_Range"), radius);
    Frames(8);
    EXPECT_NEAR(Value("_Range"), radius, 0.01f);
    Vector2 target = At(0, 300);
    EXPECT_NEAR(Value("_PosX"), target.x, 0.5f);
    EXPECT_NEAR(Value("_PosY"), target.y, 0.5f);

    Save("guide_" + std::to_string(width) + "x" + std::to_string(height) + ".png");
    auto shot = Shot();
    // The button shows through the hole; just outside it the screen is dark.
    EXPECT_TRUE(Near(shot->GetPixel(static_cast<int>(target.x), static_cast<int>(target.y)),
                     Color(1, 0.8f, 0.1f, 1)));
    Color outside = shot->GetPixel(static_cast<int>(target.x), static_cast<int>(target.y + radius + 4));
    EXPECT_TRUE(Near(outside, Color(0.05f, 0.125f, 0.225f, 1), 0.03f))
        << outside.r << "," << outside.g << "," << outside.b;
    // The invisible click area draws nothing: the same dark as beside it.
    EXPECT_TRUE(Near(shot->GetPixel(static_cast<int>(At(0, -700).x), static_cast<int>(At(0, -700).y)),
                     outside, 0.01f));

    // Locked: taps end at the mask, inside the hole too.
    Tap(target);
    Tap(At(0, -700));
    EXPECT_EQ(Clicks("target"), 0);
    EXPECT_EQ(Clicks("area"), 0);
    // Locked to a position (a rectangle): taps pass everywhere.
    env->DoString("mask:SetLockPos(Native.Engine.Vector3(" + std::to_string(target.x) + ", " +
                  std::to_string(target.y) + ", 0), 50, 30, 2, 1)");
    EXPECT_FLOAT_EQ(Value("_Type"), -1);
    Frames(14);
    EXPECT_NEAR(Value("_Width"), 50 * Scale(), 0.01f);
    EXPECT_NEAR(Value("_Height"), 30 * Scale(), 0.01f);
    Tap(target);
    Tap(At(0, -700));
    Tap(At(0, -300));
    EXPECT_EQ(Clicks("target"), 1);
    EXPECT_EQ(Clicks("area"), 1);
    EXPECT_EQ(Clicks("ignored"), 0) << "ZWIgnoreRaycast let a tap through";
}

TEST_P(Guide, ClearingTheHoleStopsItClosing) {
    Frames(3);
    env->DoString("mask:SetLockObject(nil, 0, 1, Native.Engine.Vector3(0, 0, 0))");
    Frames(15);
    EXPECT_FLOAT_EQ(Value("_Range"), 0);
    EXPECT_FLOAT_EQ(Value("_Type"), 0);
    // A type-0 lock sets the centre and leaves the sizes.
    env->DoString("mask:SetLockPos(Native.Engine.Vector3(10, 20, 0), 50, 30, 0, 1)");
    EXPECT_FLOAT_EQ(Value("_PosX"), 10);
    EXPECT_FLOAT_EQ(Value("_Range"), 0);
}

INSTANTIATE_TEST_SUITE_P(Phones, Guide, ::testing::Values(std::pair{540, 960}, std::pair{720, 1600}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

} // namespace
