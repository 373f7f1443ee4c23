// The colour picker driven from Lua (scripts/picker.lua) on a 1080 x 1920 screen: taps on the
// ring, drags on the square, a typed number and the alpha toggle, each checked against the pixels
// drawn. The picture is left as picker_1080x1920.png (support/pictures.h says where). Its rules
// by table: angles, hues, the square's gradient, the slider pictures.
#include "engine/ui/ui_fixture.h"

#include "engine/base/file.h"
#include "engine/lua/lua_env.h"
#include "ui/widgets/color_picker.h"
#include "ui/widgets/stock_templates.h"

using namespace UiTesting;

namespace {

std::string Source(const std::string& rel) {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + rel;
}

class Picker : public UiFixture {
protected:
    Ref<LuaEnv> env;
    Picker() { width = 1080, height = 1920; }
    void SetUp() override {
        UiFixture::SetUp();
        MakeCanvas();
        MakeEventSystem();
        env = MakeRef<LuaEnv>();
    }
    void TearDown() override {
        ColorManager::onColorChangedEnd(nullptr);
        env->Dispose();
        UiFixture::TearDown();
    }
    template <class T>
    T Get(const char* lua) {
        return Reflect::Marshal<T>::From(env->DoString(lua).at(0));
    }
};

} // namespace

TEST_F(Picker, DragsTapsAndATypedNumberGiveTheRenderedPixelsColour) {
    env->DoString(ReadFile(Source("tests/ui/widgets/scripts/picker.lua")), "picker");
    for (int i = 0; i < 200 && !Get<bool>("return done == true or failure ~= nil"); ++i) {
        env->DoString("tick()");
        Frames(1);
    }
    Save("picker_1080x1920.png");
    EXPECT_EQ(Get<std::string>("return failure or ''"), "");
    EXPECT_TRUE(Get<bool>("return done == true"));
}

TEST_F(Picker, AnglesHuesAndTheSquaresGradient) {
    struct Angle {
        Vector3 from, to;
        float degrees;
    };
    for (const Angle& a : {Angle{{1, 0, 0}, {0, -1, 0}, 90}, Angle{{1, 0, 0}, {0, 1, 0}, 270},
                           Angle{{1, 0, 0}, {-1, 0, 0}, 180}, Angle{{1, 0, 0}, {0, 0, 0}, 0},
                           Angle{{0.5f, 1, 0}, {0.5f, 1, 0}, 0}})
        EXPECT_NEAR(ColorRGB::GetAngleByVector(a.from, a.to), a.degrees, 1e-3) << a.to.x << "," << a.to.y;
    EXPECT_EQ(ColorRGB::TransformAngle360(-30), 330);

    auto o = SceneObject::Create("Ring");
    auto ring = o->AddComponent<ColorRGB>();
    struct Hue {
        float a;
        Color c;
    };
    const Color yellow{1, 235.0f / 255, 4.0f / 255, 1};
    for (const Hue& h :
         {Hue{30, Color::Lerp({1, 0, 0, 1}, yellow, 0.5f)}, Hue{60, yellow}, Hue{180, {0, 1, 1, 1}},
          Hue{300, {1, 0, 1, 1}}, Hue{0, {1, 1, 1, 1}}, Hue{361, {1, 1, 1, 1}}})
        EXPECT_TRUE(Near(ring->GetColorByAnnulusColor(h.a), h.c, 1e-4f)) << h.a;

    auto square = SceneObject::Create("Square")->AddComponent<ColorPanel>();
    square->SetColorPanel({0, 0, 1, 1});
    auto tex = square->tex2d;
    EXPECT_TRUE(Near(tex->GetPixel(0, 255), {1, 1, 1, 1}, 0.003f)) << "white at the top left";
    EXPECT_TRUE(Near(tex->GetPixel(255, 255), {0, 0, 1, 1}, 0.003f)) << "the corner colour at the top right";
    EXPECT_TRUE(Near(tex->GetPixel(128, 0), {0, 0, 0, 1}, 0.003f)) << "black along the bottom";
    EXPECT_EQ(square->GetColorByPosition({39.0625f, 1}).a, 1);
    // Not-a-number and huge positions stay on the texture.
    square->GetColorByPosition({std::nanf(""), 1e30f});

    // A controller whose parts are missing or gone still takes every change; a cursor nobody
    // listens to refuses to report.
    auto lone = SceneObject::Create("Lone")->AddComponent<ColorManager>();
    lone->colorPanel = square;
    Frames(1);
    SceneObject::DestroyImmediate(square->sceneObject());
    lone->OnCRGBValueChanged({0, 1, 0, 1});
    lone->OnCTPValueChanged({0, 0, 1, 1});
    lone->OnDragValueChangedPos({std::nanf(""), 5});
    auto circle = SceneObject::Create("Cursor")->AddComponent<ColorCircle>();
    EXPECT_THROW(circle->UpdateColorByPos(), Error);
    auto tools = SceneObject::Create("Tools")->AddComponent<ColorToolsPanel>();
    tools->SetSliderValue({std::nanf(""), 2, -1, 1});
    tools->Init(nullptr);
}
