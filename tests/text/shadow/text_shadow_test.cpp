// The hub's shadow, outlines and gradients on real texts, read back from the built meshes: the
// slanted shadow fading with the letters' height, outlines of eight copies at their distances,
// top-and-bottom and whole-text gradients, the gradient along x, and texts of spaces whose zero
// heights give a ratio of 0.
#include "text/shadow/zw_text_shadow.h"

#include "engine/ui/ui_fixture.h"

#include <limits>

using namespace UiTesting;

namespace {

struct TextShadow : UiFixture {
    Ref<Canvas> canvas;
    TextShadow() { device = false; }
    void SetUp() override {
        UiFixture::SetUp();
        canvas = MakeCanvas();
    }
    Ref<Text> MakeText(const std::string& s) {
        auto rt = UI::CreateObject("Text", canvas->transform());
        rt->sizeDelta({800, 400});
        auto t = rt->sceneObject()->AddComponent<Text>();
        t->text(s);
        t->fontSize(64);
        return t;
    }
    static const VertexHelper& Built(const Ref<Text>& t) {
        Canvas::ForceUpdateCanvases();
        return t->builtMesh();
    }
};

TEST_F(TextShadow, ShadowLeansWithHeightAndFadesAtTheTop) {
    auto t = MakeText("lo");
    std::vector<UIVertex> letters;
    Built(t).GetUIVertexStream(letters);
    auto sh = t->sceneObject()->AddComponent<Yarlo::ZWUITextShadow>();
    sh->offset = {0.5f, 0};
    sh->color = {0, 0, 0, 1};
    t->SetVerticesDirty();
    const auto& m = Built(t);
    ASSERT_EQ(m.currentVertCount(), 2 * static_cast<int>(letters.size()));
    const float h = letters[1].position.y - letters[2].position.y; // 'l', the tallest
    // Top-left and top-right of the tallest letter's shadow: half its height right, transparent.
    for (int v : {0, 1, 5}) {
        EXPECT_NEAR(m.positions[static_cast<std::size_t>(v)].x,
                    letters[static_cast<std::size_t>(v)].position.x + h / 2, 1e-3f);
        EXPECT_EQ(m.colors[static_cast<std::size_t>(v)].a, 0);
    }
    for (int v : {2, 3, 4}) {
        EXPECT_EQ(m.positions[static_cast<std::size_t>(v)], letters[static_cast<std::size_t>(v)].position);
        EXPECT_EQ(m.colors[static_cast<std::size_t>(v)], (Color32{0, 0, 0, 255}));
    }
    // The letters themselves follow, unchanged.
    EXPECT_EQ(m.colors[letters.size()], letters[0].color);

    // A text of spaces: zero heights, the shadow keeps its colour.
    t->text("   ");
    const auto& spaces = Built(t);
    ASSERT_GT(spaces.currentVertCount(), 0);
    EXPECT_EQ(spaces.colors[0], (Color32{0, 0, 0, 255}));
}

TEST_F(TextShadow, OutlinesMakeEightCopiesAtTheirDistances) {
    auto t = MakeText("ab");
    std::vector<UIVertex> letters;
    Built(t).GetUIVertexStream(letters);
    const std::size_t n = letters.size();
    struct Case {
        bool magic;
        float k;
    };
    for (const Case c : {Case{false, 0.707f}, Case{true, 0.7f}}) {
        Ref<Shadow> ol = c.magic ? Ref<Shadow>(t->sceneObject()->AddComponent<ZWMagicText_Outline>())
                                 : Ref<Shadow>(t->sceneObject()->AddComponent<Yarlo::ZWBetterOutline>());
        ol->effectDistance({1, 1});
        ol->effectColor({1, 0, 0, 1});
        const auto& m = Built(t);
        ASSERT_EQ(m.currentVertCount(), static_cast<int>(9 * n));
        const Vector2 shifts[8] = {{-c.k, -c.k}, {-c.k, c.k}, {c.k, -c.k}, {c.k, c.k},
                                   {-1, 0},      {1, 0},      {0, -1},     {0, 1}};
        for (int s = 0; s < 8; ++s) {
            const std::size_t v = static_cast<std::size_t>(s) * n;
            EXPECT_NEAR(m.positions[v].x - letters[0].position.x, shifts[s].x, 1e-4f) << "copy " << s;
            EXPECT_NEAR(m.positions[v].y - letters[0].position.y, shifts[s].y, 1e-4f) << "copy " << s;
            EXPECT_EQ(m.colors[v], (Color32{255, 0, 0, 255}));
        }
        EXPECT_EQ(m.positions[8 * n], letters[0].position) << "the letters come last";
        // A colour a script set to NaN reads 0 (no conversion of NaN to a byte).
        const float nan = std::numeric_limits<float>::quiet_NaN();
        ol->effectColor({nan, 1, nan, 1});
        EXPECT_EQ(Built(t).colors[0], (Color32{0, 255, 0, 255}));
        SceneObject::DestroyImmediate(ol);
    }
}

TEST_F(TextShadow, GradientsPerLetterOverTheTextAndAlongX) {
    auto t = MakeText("ab\ncd");
    auto g = t->sceneObject()->AddComponent<Yarlo::ZWGradientText>();
    g->TopColor({1, 0, 0, 1});
    g->BottomColor({0, 0, 1, 1});
    t->SetVerticesDirty();
    const auto& each = Built(t);
    for (int i = 0; i < each.currentVertCount(); ++i)
        EXPECT_EQ(each.colors[static_cast<std::size_t>(i)],
                  (i & 2) ? (Color32{0, 0, 255, 255}) : (Color32{255, 0, 0, 255}));

    g->multiLine = true;
    t->SetVerticesDirty();
    const auto& whole = Built(t);
    float top = -1e9f, bottom = 1e9f;
    for (const auto& p : whole.positions) top = std::max(top, p.y), bottom = std::min(bottom, p.y);
    bool between = false;
    for (int i = 0; i < whole.currentVertCount(); ++i) {
        const float y = whole.positions[static_cast<std::size_t>(i)].y;
        const Color32 c = whole.colors[static_cast<std::size_t>(i)];
        if (y == top) EXPECT_EQ(c, (Color32{255, 0, 0, 255}));
        if (y == bottom) EXPECT_EQ(c, (Color32{0, 0, 255, 255}));
        between |= c.r > 0 && c.b > 0;
    }
    EXPECT_TRUE(between) << "one gradient runs over both lines";
    t->text("   "); // one height: the bottom colour, no division by zero
    EXPECT_EQ(Built(t).colors[0], (Color32{0, 0, 255, 255}));

    auto s = MakeText("abc");
    auto ug = s->sceneObject()->AddComponent<UiGradient>();
    ug->_dir = UiGradient::DirType::Horizontal;
    s->SetVerticesDirty();
    const auto& x = Built(s);
    EXPECT_EQ(x.colors[0], (Color32{0, 0, 0, 255})) << "left edge: the gradient's start";
    EXPECT_EQ(x.colors[static_cast<std::size_t>(x.currentVertCount() - 3)], (Color32{255, 255, 255, 255}));
}

} // namespace
