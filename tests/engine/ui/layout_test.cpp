// Rectangles and layout: anchors and offsets follow the parent, the three groups place their
// children, the fitter sizes to content, and subclasses can override a pass.
#include "engine/ui/layout.h"
#include "ui_fixture.h"

using namespace UiTesting;

namespace {

struct Layout : UiFixture {
    // Set in the constructor because the test framework calls SetUp after it, when the setting
    // must already stand.
    Layout() { device = false; }
    Ref<RectTransform> Box(const Ref<Transform>& parent, Vector2 size, const char* name = "Box") {
        auto rt = UI::CreateObject(name, parent);
        rt->sizeDelta(size);
        return rt;
    }
};

// A group that stacks its children right to left, by overriding the horizontal pass.
class ReverseRow : public HorizontalLayoutGroup {
public:
    // Starts at the right edge and takes off each child's width before placing it, since the
    // position given is that of the child's left edge. In a width of 300, children of 100 and 50
    // go to 200 and 150.
    void SetLayoutHorizontal() override {
        float x = RawRect()->rect().width;
        for (RectTransform* c : rectChildren()) {
            x -= c->sizeDelta().x;
            SetChildAlongAxis(c, 0, x);
        }
    }
};

} // namespace

TEST_F(Layout, RectanglesFollowTheirParent) {
    auto parent = UI::CreateObject("Parent");
    parent->sizeDelta({200, 100});
    auto child = UI::CreateObject("Child", parent);
    child->anchorMin({0, 0});
    child->anchorMax({1, 1});
    child->offsetMin({10, 20});
    child->offsetMax({-30, -40});
    // Stretched anchors make the size the parent's less the offsets: 200 - 10 - 30 by 100 - 20 -
    // 40. The sizeDelta is offsetMax less offsetMin.
    EXPECT_EQ(child->rect().size(), Vector2(160, 40));
    EXPECT_EQ(child->sizeDelta(), Vector2(-40, -60));
    int notices = 0;
    child->dimensionsChanged.Add([&](Ref<RectTransform>) { ++notices; });
    parent->sizeDelta({400, 300});
    EXPECT_EQ(child->rect().size(), Vector2(360, 240));
    // Width and height both changed, yet one assignment gives one notice.
    EXPECT_EQ(notices, 1);
    auto corners = child->GetWorldCorners();
    // The parent is centred on the origin, so its left edge is at -200 and its bottom at -150; the
    // offsets 10 and 20 are added to those.
    EXPECT_EQ(corners[0], Vector3(-190, -130, 0));
    EXPECT_EQ(corners[2], Vector3(170, 110, 0));
    // A pinned child keeps its anchored position when the parent grows.
    auto pin = UI::CreateObject("Pin", parent);
    pin->anchorMin({1, 1});
    pin->anchorMax({1, 1});
    pin->anchoredPosition({-10, -10});
    parent->sizeDelta({500, 300});
    EXPECT_EQ(pin->anchoredPosition(), Vector2(-10, -10));
    // The parent's right edge is now at 250, less 10.
    EXPECT_EQ(pin->localPosition().x, 240);
    // Zero and negative sizes are kept, and NaN counts as zero.
    pin->sizeDelta({-5, std::nanf("")});
    EXPECT_EQ(pin->rect().size(), Vector2(-5, 0));
}

TEST_F(Layout, GroupsPlaceTheirChildren) {
    auto row = UI::CreateObject("Row");
    row->sizeDelta({300, 50});
    auto h = row->sceneObject()->AddComponent<HorizontalLayoutGroup>();
    h->spacing(10);
    h->padding({5, 5, 0, 0});
    // With this and width control both off, the children keep their own widths and spare room is
    // not shared out.
    h->childForceExpandWidth(false);
    h->childControlWidth(false);
    auto a = Box(row, {100, 50}), b = Box(row, {50, 50});
    auto hidden = Box(row, {70, 50});
    hidden->sceneObject()->SetActive(false);
    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    EXPECT_FLOAT_EQ(a->localPosition().x, -150 + 5 + 50);
    EXPECT_FLOAT_EQ(b->localPosition().x, -150 + 5 + 100 + 10 + 25);
    // The hidden box counts for nothing; with it the sum would be 170 + 10 + 70 = 250.
    EXPECT_FLOAT_EQ(h->preferredWidth(), 5 + 100 + 10 + 50 + 5);

    auto grid = UI::CreateObject("Grid");
    grid->sizeDelta({330, 300});
    auto g = grid->sceneObject()->AddComponent<GridLayoutGroup>();
    g->cellSize({100, 100});
    g->spacing({10, 10});
    std::vector<Ref<RectTransform>> cells;
    for (int i = 0; i < 4; ++i) cells.push_back(Box(grid, {1, 1}));
    LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
    EXPECT_EQ(cells[3]->sizeDelta(), Vector2(100, 100));
    // Three cells need 320 of the 330; a fourth would need 430.
    EXPECT_FLOAT_EQ(cells[3]->localPosition().x, -165 + 50) << "three a row: the fourth starts the second";
    EXPECT_FLOAT_EQ(cells[3]->localPosition().y, 150 - 110 - 50);

    auto column = UI::CreateObject("Column");
    column->sceneObject()->AddComponent<VerticalLayoutGroup>()->spacing(4);
    auto fit = column->sceneObject()->AddComponent<ContentSizeFitter>();
    fit->verticalFit(ContentSizeFitter::FitMode::PreferredSize);
    auto le = Box(column, {10, 10})->sceneObject()->AddComponent<LayoutElement>();
    le->preferredHeight(30);
    Box(column, {10, 10})->sceneObject()->AddComponent<LayoutElement>()->preferredHeight(20);
    LayoutRebuilder::ForceRebuildLayoutImmediate(column);
    // 30 + 4 + 20: the preferred heights count, not the boxes' own 10.
    EXPECT_FLOAT_EQ(column->rect().height, 54);
    // A change marks the root, and the next frame lays it out again.
    le->preferredHeight(50);
    Frames(1);
    EXPECT_FLOAT_EQ(column->rect().height, 74);

    auto rev = UI::CreateObject("Reverse");
    rev->sizeDelta({300, 50});
    rev->sceneObject()->AddComponent<ReverseRow>();
    auto first = Box(rev, {100, 50});
    LayoutRebuilder::ForceRebuildLayoutImmediate(rev);
    // The left edge goes to 300 - 100 = 200, so the centre is at -150 + 200 + 50 = 100; with the
    // width still 100 the last term is 0.
    EXPECT_FLOAT_EQ(first->localPosition().x, 150 - 50 - (first->sizeDelta().x - 100));
}
