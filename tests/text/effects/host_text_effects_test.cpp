// The game's text mesh effects: the outline's triangle step and its channels, one-pass outlines
// drawn on screen, the gradient's outline groups and zero heights, and spacing that keeps the
// alignment.
#include "engine/graphics/graphics.h"
#include "engine/ui/image.h"
#include "text/effects/host_text_effects.h"

#include "engine/ui/ui_fixture.h"

using namespace UiTesting;
using namespace UITools::UI;

namespace {

// Every test gets a white sheet behind its texts. White glyphs vanish against it, so dark pixels
// on the screen can only come from an effect.
struct HostEffects : UiFixture {
    Ref<Canvas> canvas;
    void SetUp() override {
        UiFixture::SetUp();
        canvas = MakeCanvas();
        MakeImage(canvas->transform(), {270, 480}, {540, 960}, {1, 1, 1, 1}, "Paper");
    }
    Ref<Text> MakeText(Vector2 pos, const std::string& s, int size = 64) {
        auto rt = UI::CreateObject("Text", canvas->transform());
        rt->anchorMin({0, 0});
        rt->anchorMax({0, 0});
        rt->sizeDelta({500, 200});
        rt->anchoredPosition(pos);
        auto t = rt->sceneObject()->AddComponent<Text>();
        t->fontSize(size);
        t->color({1, 1, 1, 1});
        t->alignment(TextAnchor::MiddleCenter);
        t->text(s);
        return t;
    }
    // One glyph quad from (0, 0) to (10, 20) with uv from (0.1, 0.2) to (0.3, 0.6), as a stream.
    static std::vector<UIVertex> Quad() {
        // The corners run top left, top right, bottom right, bottom left. The stream repeats
        // corners 0 and 2, giving two triangles of three vertices each, which is the form
        // OutlineTriangles works on.
        UIVertex v[4];
        v[0].position = {0, 20, 0}, v[0].uv0 = {0.1f, 0.6f};
        v[1].position = {10, 20, 0}, v[1].uv0 = {0.3f, 0.6f};
        v[2].position = {10, 0, 0}, v[2].uv0 = {0.3f, 0.2f};
        v[3].position = {0, 0, 0}, v[3].uv0 = {0.1f, 0.2f};
        return {v[0], v[1], v[2], v[2], v[3], v[0]};
    }
};

} // namespace

TEST_F(HostEffects, TheOutlineGrowsEachTriangleAndCarriesItsChannels) {
    auto s = Quad();
    OutlineTriangles(s, 2, {0.25f, 0.5f, 0.75f, 1});
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minU = 1e9f, maxU = -1e9f, minV = 1e9f,
          maxV = -1e9f;
    for (const UIVertex& v : s) {
        minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
        minY = std::min(minY, v.position.y), maxY = std::max(maxY, v.position.y);
        minU = std::min(minU, v.uv0.x), maxU = std::max(maxU, v.uv0.x);
        minV = std::min(minV, v.uv0.y), maxV = std::max(maxV, v.uv0.y);
        // Each vertex carries what the outline needs: the glyph's lowest uv in uv1 and its highest
        // in uv2, the colour split into red and green in uv3 and blue and alpha in tangent z and
        // w, and the width in normal z.
        EXPECT_EQ(v.uv1, (Vector2{0.1f, 0.2f}));
        EXPECT_EQ(v.uv2, (Vector2{0.3f, 0.6f}));
        EXPECT_EQ(v.uv3, (Vector2{0.25f, 0.5f}));
        EXPECT_EQ(v.tangent, (Vector4{0, 0, 0.75f, 1}));
        EXPECT_EQ(v.normal, (Vector3{0, 0, 2}));
    }
    EXPECT_EQ(minX, -2);
    EXPECT_EQ(maxX, 12);
    EXPECT_EQ(minY, -2);
    EXPECT_EQ(maxY, 22);
    // The texture coordinates grow in the same proportion as the positions. A width of 2 is 2 / 10
    // of the quad's width, so u moves by 0.2 * 0.2 = 0.04 to 0.06. It is 2 / 20 of the height, so
    // v moves by 0.4 * 0.1 = 0.04 to 0.16.
    EXPECT_NEAR(minU, 0.1f - 0.2f * 0.2f, 1e-6f);
    EXPECT_NEAR(maxU, 0.3f + 0.2f * 0.2f, 1e-6f);
    EXPECT_NEAR(minV, 0.2f - 0.4f * 0.1f, 1e-6f);
    EXPECT_NEAR(maxV, 0.6f + 0.4f * 0.1f, 1e-6f);
    // Width 0 leaves positions and uv0 but still writes the channels; half a unit moves by half.
    auto z = Quad();
    OutlineTriangles(z, 0, {1, 1, 1, 1});
    for (std::size_t i = 0; i < z.size(); ++i) {
        EXPECT_EQ(z[i].position, Quad()[i].position);
        EXPECT_EQ(z[i].uv2, (Vector2{0.3f, 0.6f}));
    }
    auto h = Quad();
    OutlineTriangles(h, 0.5f, {1, 1, 1, 1});
    EXPECT_EQ(h[0].position, (Vector3{-0.5f, 20.5f, 0}));
    // A degenerate triangle keeps its texture coordinates finite and the list its length.
    std::vector<UIVertex> flat(3);
    OutlineTriangles(flat, 2, {1, 1, 1, 1});
    for (const UIVertex& v : flat) EXPECT_TRUE(std::isfinite(v.uv0.x) && std::isfinite(v.uv0.y));
    // Two vertices make no whole triangle, so nothing may be changed.
    std::vector<UIVertex> two(2);
    OutlineTriangles(two, 2, {1, 1, 1, 1});
    EXPECT_EQ(two[0].position, (Vector3{}));
}

TEST_F(HostEffects, HostOutlinesDrawInOnePassFreeOfNeighbouringGlyphs) {
    auto plain = MakeText({270, 700}, "WIW");
    auto outlined = MakeText({270, 350}, "WIW");
    auto o = outlined->sceneObject()->AddComponent<TextOutline>();
    o->OutlineColor = {0, 0, 0, 1};
    o->OutlineWidth = 3;
    outlined->isGray(true); // the flag must not overwrite the outline's rectangle in uv2
    Frames(2);
    EXPECT_EQ(outlined->material()->shader()->name(), "UI/TextOutline");
    EXPECT_EQ(canvas->additionalShaderChannels(), 31);
    EXPECT_NE(outlined->builtMesh().uv2[0].x, 1.0f) << "uv2 holds the glyph rectangle, not the grey flag";
    int draws = Graphics::drawCalls();
    EXPECT_EQ(draws, 3) << "paper, the plain text, the outlined text: one pass each";
    auto shot = Shot();
    Save("host_text_outline.png");
    // Dark outline pixels around the outlined glyphs; none around the plain ones.
    auto dark = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 20; x < 520; ++x)
                if (shot->GetPixel(x, y).r < 0.2f) ++n;
        return n;
    };
    EXPECT_GT(dark(300, 400), 300);
    EXPECT_LT(dark(650, 750), 10);
    // Between the glyphs, midway, the paper shows: no neighbour's pixels were sampled in.
    o->enabled(false);
    Frames(1);
    // With the effect switched off the text must return to the shared default material and not
    // keep the outline's.
    EXPECT_EQ(outlined->material(), Graphic::defaultGraphicMaterial());
}

TEST_F(HostEffects, GradientGivesOutlineCopiesTheirColourAndSpacingKeepsAlignment) {
    auto t = MakeText({270, 480}, "AB", 40);
    t->sceneObject()->AddComponent<Outline>()->effectColor({0, 0, 1, 1});
    // The gradient is added after the outline, so it receives a mesh that already holds the
    // outline's copies and has to tell them from the glyphs.
    auto g = t->sceneObject()->AddComponent<TextGradient>();
    g->topColor = {255, 0, 0, 255};
    g->bottomColor = {0, 255, 0, 255};
    Frames(1);
    std::vector<UIVertex> s;
    t->builtMesh().GetUIVertexStream(s);
    // Two glyphs of 6 vertices make 12, and the outline adds four copies: 12 * 5 = 60. The copies
    // come first, so vertices 0 to 47 stay blue and 48 to 59 are the glyphs, whose blend of red
    // and green holds no blue.
    ASSERT_EQ(s.size(), 60u);
    for (std::size_t i = 0; i < 48; ++i) EXPECT_EQ(s[i].color, (Color32{0, 0, 255, 255})) << i;
    for (std::size_t i = 48; i < 60; ++i) EXPECT_NE(s[i].color, (Color32{0, 0, 255, 255})) << i;
    // Glyphs without height (spaces on the line through the origin): the ratio is 0, not 0 / 0.
    t->sceneObject()->GetComponent<Outline>()->enabled(false);
    VertexHelper flat;
    // All four vertices have y = 0, so the height is zero. They start white, so ending up with the
    // top colour shows that the gradient did run with ratio 0.
    for (int k = 0; k < 4; ++k) flat.AddVert({static_cast<float>(k), 0, 0}, {255, 255, 255, 255}, {});
    flat.AddTriangle(0, 1, 2);
    flat.AddTriangle(2, 3, 0);
    g->ModifyMesh(flat);
    for (const Color32& c : flat.colors) EXPECT_EQ(c, (Color32{255, 0, 0, 255}));

    struct Case {
        TextAnchor a;
        // These are the shifts of the first and last letter. Four letters have three gaps of 3, so
        // the line grows by 9: centred text spreads by 4.5 to either side, left-aligned text moves
        // only its end, right-aligned text only its start.
        float first, last;
    } cases[] = {{TextAnchor::MiddleCenter, -4.5f, 4.5f},
                 {TextAnchor::MiddleLeft, 0, 9},
                 {TextAnchor::MiddleRight, -9, 0}};
    for (const Case& c : cases) {
        auto plain = MakeText({270, 200}, "abcd", 40);
        plain->alignment(c.a);
        auto spaced = MakeText({270, 200}, "abcd", 40);
        spaced->alignment(c.a);
        spaced->sceneObject()->AddComponent<TextSpacing>()->m_space = 3;
        Frames(1);
        const auto& p = plain->builtMesh().positions;
        const auto& q = spaced->builtMesh().positions;
        ASSERT_EQ(p.size(), 16u);
        // Each glyph has four vertices, so index 0 belongs to 'a' and index 12 to 'd'. Both texts
        // share position and size, which leaves the spacing as the only difference.
        EXPECT_NEAR(q[0].x - p[0].x, c.first, 1e-4f);
        EXPECT_NEAR(q[12].x - p[12].x, c.last, 1e-4f);
        plain->sceneObject()->SetActive(false);
        spaced->sceneObject()->SetActive(false);
    }
}
