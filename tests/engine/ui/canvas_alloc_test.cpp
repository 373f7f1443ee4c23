// A canvas draws 1,000 images of one texture in one call, an unchanged canvas rebuilds and
// allocates nothing, and moving one image rebuilds no mesh. This program counts allocations.
#include "engine/assets/template.h"
#include "engine/ui/default_controls.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/vertex_helper.h"
#include "support/allocation_counter.h"
#include "ui_fixture.h"

#include <cstdlib>

using namespace UiTesting;

namespace {
struct CanvasCost : UiFixture {};
} // namespace

TEST_F(CanvasCost, AThousandImagesAreOneDrawAndAnUnchangedCanvasCostsNothing) {
    auto canvas = MakeCanvas();
    std::vector<Ref<Image>> images;
    // Forty columns 13 apart and 25 rows 37 apart leave gaps round the 12 by 30 images, so none
    // overlap; the seven shades of red vary the vertex colour, which must not split the batch.
    for (int i = 0; i < 1000; ++i) {
        auto img = MakeImage(canvas->transform(),
                             {static_cast<float>(10 + (i % 40) * 13), static_cast<float>(10 + (i / 40) * 37)},
                             {12, 30}, Color(0.2f + (i % 7) * 0.1f, 0.5f, 0.8f, 1));
        img->sprite(DefaultControls::roundedSprite());
        images.push_back(img);
    }
    Frames(3);
    EXPECT_EQ(canvas->batchCount(), 1);
    EXPECT_EQ(Graphics::drawCalls(), 1);

    // The mesh count is shared by all graphics, so only differences from this reading mean
    // anything. The allocation count is read last, leaving nothing but the five frames between its
    // two readings.
    const std::int64_t builds = Graphic::meshBuilds();
    const int rebuilds = canvas->batchRebuilds();
    long before = Testing::Allocations();
    Frames(5);
    EXPECT_EQ(Testing::Allocations() - before, 0) << "an unchanged canvas allocates nothing";
    EXPECT_EQ(Graphic::meshBuilds(), builds);
    EXPECT_EQ(canvas->batchRebuilds(), rebuilds);

    // Moving one image moves its vertices only: no mesh is built again.
    images[500]->rectTransform()->anchoredPosition({300, 300});
    Frames(1);
    EXPECT_EQ(Graphic::meshBuilds(), builds);
    EXPECT_EQ(canvas->batchRebuilds(), rebuilds + 1);
    // Recolouring one builds that one's mesh alone.
    images[7]->color(Color::red());
    Frames(1);
    EXPECT_EQ(Graphic::meshBuilds(), builds + 1);
    EXPECT_EQ(Graphics::drawCalls(), 1);
    auto shot = Shot();
    // Image 342 (row 8, column 22) also covers this pixel, with red 0.8. Image 500 has red 0.5 and
    // is a later sibling, so its colour shows only if the move kept the drawing order.
    EXPECT_TRUE(Near(shot->GetPixel(300, 300), images[500]->color()));
}

// A screen instantiated from a template, with controls that keep stored calls, costs nothing
// while nothing changes.
TEST_F(CanvasCost, AnIdleScreenFromATemplateAllocatesNothing) {
    MakeEventSystem();
    // The stored calls cover three cases: a fixed argument on the button itself, the toggle's own
    // value passed on (dynamic), and a fixed one from the scroll view. The ids let a component
    // name an object declared further down, as ScrollRect does with content.
    const char* json = R"({"name": "Idle", "roots": [{"name": "Screen", "components": [
      {"$type": "Engine.RectTransform"}, {"$type": "Engine.Canvas"}, {"$type": "Engine.GraphicRaycaster"}],
      "children": [
        {"$id": "button", "name": "Button", "components": [
          {"$type": "Engine.RectTransform", "sizeDelta": [200, 60], "anchoredPosition": [0, 300]},
          {"$type": "Engine.Image"},
          {"$type": "Engine.Button", "onClick": {"calls": [{"target": {"$ref": "button"}, "method": "SetActive",
                                                              "argument": false}]}}],
         "children": [{"name": "Text", "components": [
           {"$type": "Engine.RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
           {"$type": "Engine.Text", "text": "Press", "fontSize": 32, "color": [0, 0, 0, 1]}]}]},
        {"name": "Toggle", "components": [
          {"$type": "Engine.RectTransform", "sizeDelta": [60, 60], "anchoredPosition": [0, 200]},
          {"$type": "Engine.Image"},
          {"$type": "Engine.Toggle", "isOn": true,
           "onValueChanged": {"calls": [{"target": {"$ref": "button"}, "method": "SetActive", "dynamic": true}]}}]},
        {"name": "List", "components": [
          {"$type": "Engine.RectTransform", "sizeDelta": [300, 200]},
          {"$type": "Engine.Image", "color": [0.5, 0.5, 0.5, 1]},
          {"$type": "Engine.RectMask2D"},
          {"$type": "Engine.ScrollRect", "content": {"$ref": "content"}, "horizontal": false,
           "onValueChanged": {"calls": [{"target": {"$ref": "button"}, "method": "SetActive", "argument": true}]}}],
         "children": [{"$id": "content", "name": "Content", "components": [
           {"$type": "Engine.RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
            "sizeDelta": [0, 400]},
           {"$type": "Engine.VerticalLayoutGroup", "spacing": 4, "childControlHeight": false}],
          "children": [
            {"name": "Row", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [0, 50]},
                                           {"$type": "Engine.Image", "color": [0.2, 0.4, 0.8, 1]}]},
            {"name": "Row", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [0, 50]},
                                           {"$type": "Engine.Image", "color": [0.2, 0.8, 0.4, 1]}]}]}]}]}]})";
    Ref<SceneObject> screen = Template::Parse(json, "idle.json")->Instantiate();
    Frames(3);
    long before = Testing::Allocations();
    Frames(5);
    EXPECT_EQ(Testing::Allocations() - before, 0) << "an idle screen allocates nothing";
    // The button's own call would switch it off, so its being active shows that onClick did not
    // run in the idle frames.
    EXPECT_TRUE(screen->transform()->Find("Button")->sceneObject()->activeSelf());
}

namespace {
// Outline's four copies made the way the triangle-stream effects make theirs.
class StreamOutline : public Shadow {
public:
    // Unpacks the mesh into a triangle list, runs four shadow passes over it, and writes the
    // result back in place of the old mesh. Each pass takes the block the one before it appended,
    // so the letters end up last, over their four copies.
    void ModifyMesh(VertexHelper& vh) override {
        VertexStream stream;
        std::vector<UIVertex>& list = stream.list();
        vh.GetUIVertexStream(list);
        // Taken before the passes, since the list grows under them. With n = 6 the passes cover
        // 0-6, 6-12, 12-18 and 18-24, and the list ends at 30 vertices, five copies.
        const int n = static_cast<int>(list.size());
        const Vector2 d = effectDistance();
        const Vector2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
        for (int k = 0; k < 4; ++k) ApplyShadow(list, k * n, (k + 1) * n, offsets[k].x, offsets[k].y);
        // Without this the stream would be added after the quads already in the mesh.
        vh.Clear();
        vh.AddUIVertexTriangleStream(list);
    }
};
} // namespace

// A text outlined through the triangle stream, rebuilt every frame: the canvas takes four
// vertices a quad from the stream, draws the picture of the indexed Outline, and the effect and
// the canvas allocate nothing once warm.
TEST_F(CanvasCost, AStreamOutlineRebuiltEveryFrameDrawsAsTheIndexedOneWithoutAllocating) {
    auto canvas = MakeCanvas();
    auto label = [&](float y) {
        auto rt = UI::CreateObject("Label", canvas->transform());
        rt->sizeDelta({600, 80});
        rt->anchoredPosition({0, y});
        auto t = rt->sceneObject()->AddComponent<Text>();
        t->fontSize(40);
        t->text("Outlined letters");
        t->color(Color::white());
        return t;
    };
    auto indexed = label(150);
    auto streamed = label(-150);
    indexed->sceneObject()->AddComponent<Outline>()->effectDistance({3, 3});
    streamed->sceneObject()->AddComponent<StreamOutline>()->effectDistance({3, 3});
    Frames(3);
    const int quads = indexed->builtMesh().currentVertCount() / 4;
    // Guards the comparisons below against an empty or bare mesh: five copies of more than ten
    // letters must be there.
    ASSERT_GT(quads, 5 * 10);
    // A triangle stream has six vertices a quad, two of them repeated, where the indexed mesh has
    // four.
    EXPECT_EQ(streamed->builtMesh().currentVertCount(), quads * 6);
    EXPECT_EQ(canvas->vertexCount(), 2 * quads * 4) << "both texts take four vertices a quad";

    // Both outlines drawn where the other would be: the same pixels.
    auto at = [&](const Ref<Texture2D>& shot, int dy) {
        // Reads the label's own 600 by 80 box, centred dy from the middle of the screen, as 48,000
        // eight-bit colours that can be compared exactly.
        std::vector<Color32> px;
        const int cx = Screen::width() / 2, cy = Screen::height() / 2 + dy;
        for (int y = cy - 40; y < cy + 40; ++y)
            for (int x = cx - 300; x < cx + 300; ++x) px.push_back(Color32::FromColor(shot->GetPixel(x, y)));
        return px;
    };
    auto shot = Shot();
    EXPECT_TRUE(at(shot, 150) == at(shot, -150)) << "the stream draws the indexed outline's picture";
    // Two blank boxes would compare equal too, so bright pixels are counted to show there is
    // something in them.
    long lit = 0;
    for (const Color32& c : at(shot, -150)) lit += c.r > 128;
    EXPECT_GT(lit, 500) << "the letters are drawn";

    // What rebuilding costs beyond the text's own layout: the plain text is the measure.
    auto plain = label(0);
    auto rebuild = [&](const Ref<Text>& t) {
        // The first three rebuilds let buffers reach their full size; only the next five are
        // counted.
        for (int k = 0; k < 3; ++k) {
            t->SetVerticesDirty();
            Frames(1);
        }
        const std::int64_t builds = Graphic::meshBuilds();
        long before = Testing::Allocations();
        for (int k = 0; k < 5; ++k) {
            t->SetVerticesDirty();
            Frames(1);
        }
        EXPECT_EQ(Graphic::meshBuilds() - builds, 5);
        return Testing::Allocations() - before;
    };
    // The plain text need not cost zero. Both run in the same canvas with the same words, so equal
    // totals leave nothing for the effect.
    const long layout = rebuild(plain);
    EXPECT_EQ(rebuild(streamed), layout) << "the stream effect and the canvas allocate nothing once warm";
}
