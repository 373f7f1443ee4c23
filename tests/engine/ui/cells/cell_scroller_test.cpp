// The cell scroller under real touches on the stepped clock (drags, elastic and clamped ends,
// coasting into a snap, the loop's seam, jumps and eased scrolls), and the cell view's placing,
// reuse and recovery.
#include "engine/assets/template.h"
#include "engine/ui/cells/cell_scroll_view.h"
#include "engine/ui/cells/cell_scroller.h"
#include "engine/ui/ui_fixture.h"
#include "probe_cell.h"

#include <cmath>
#include <map>

using namespace UiTesting;
using CellTesting::ProbeCell;

namespace {

struct Scroller : UiFixture {
    Ref<CellScroller> scroller;
    std::vector<float> positions;
    std::vector<int> focuses;

    void SetUp() override {
        device = false;
        UiFixture::SetUp();
        auto canvas = MakeCanvas();
        MakeEventSystem();
        // The viewport: the whole 540 x 960 screen; one viewport length is one item.
        auto view = MakeImage(canvas->transform(), {270, 480}, {540, 960}, Color(1, 1, 1, 1), "View");
        scroller = view->sceneObject()->AddComponent<CellScroller>();
        scroller->totalCount(10);
        scroller->onPositionChanged.Add([this](float p) { positions.push_back(p); });
        scroller->onFocusChanged.Add([this](int i) { focuses.push_back(i); });
        Frames(1);
    }

    /// A finger down at x, past the drag threshold, then to x + dx in steps, held still for
    /// `hold` frames, and up.
    void Drag(float x, float dx, int steps, int hold = 0, bool release = true) {
        const float y = 480;
        Input::PressTouch(0, {x, y});
        Frames(1);
        const float begin = x + (dx < 0 ? -20.0f : 20.0f);
        Input::MoveTouch(0, {begin, y});
        Frames(1);
        for (int i = 1; i <= steps; ++i) {
            Input::MoveTouch(0, {begin + dx * static_cast<float>(i) / static_cast<float>(steps), y});
            Frames(1);
        }
        Frames(hold);
        if (!release) return;
        Input::ReleaseTouch(0, {begin + dx, y});
        Frames(1);
    }

    bool AllFinite() const {
        for (float p : positions)
            if (!std::isfinite(p)) return false;
        return std::isfinite(scroller->position());
    }
};

} // namespace

TEST_F(Scroller, ADragFollowsTheFingerAndAnElasticEndSpringsBack) {
    scroller->inertia(false);
    scroller->snap(false);
    Drag(400, -270, 9);
    EXPECT_FLOAT_EQ(scroller->position(), 0.5f) << "half a viewport to the left is half an item on";
    EXPECT_FLOAT_EQ(positions.back(), 0.5f);

    // Past the first item the finger pulls less and less, and the row comes back once let go.
    Drag(100, 540, 6, 0, false);
    const float over = -0.5f; // the finger stands half an item before the first
    const float shown = -(1 - 1 / (0.5f * 0.55f + 1));
    EXPECT_NEAR(scroller->position(), shown, 1e-5f) << over;
    Input::ReleaseTouch(0, {660, 480});
    Frames(30);
    EXPECT_EQ(scroller->position(), 0.0f);
    EXPECT_TRUE(focuses.empty()) << "no snap, no focus";

    // Clamped: the position never goes past the end.
    scroller->movementType(CellScroller::MovementType::Clamped);
    positions.clear();
    Drag(100, 300, 5);
    EXPECT_EQ(scroller->position(), 0.0f);
    for (float p : positions) EXPECT_GE(p, 0.0f);

    // Vertical: the finger going up moves on.
    scroller->scrollDirection(CellScroller::ScrollDirection::Vertical);
    Input::PressTouch(0, {270, 300});
    Frames(1);
    Input::MoveTouch(0, {270, 320});
    Frames(1);
    Input::MoveTouch(0, {270, 320 + 240});
    Frames(1);
    EXPECT_FLOAT_EQ(scroller->position(), 0.25f);
    Input::ReleaseTouch(0, {270, 560});
    Frames(1);
}

TEST_F(Scroller, AFlickCoastsThenSnapsToTheNearestItemAndReportsIt) {
    Drag(500, -400, 4);
    const float released = scroller->position();
    EXPECT_GT(scroller->velocity(), 0.5f) << "a flick leaves speed";
    float last = released;
    while (!scroller->scrolling() && scroller->velocity() != 0) {
        Frames(1);
        EXPECT_GE(scroller->position(), last) << "coasting onwards";
        last = scroller->position();
    }
    ASSERT_EQ(focuses.size(), 1u) << "the snap names its item as it begins";
    Frames(30);
    EXPECT_FALSE(scroller->scrolling());
    EXPECT_EQ(scroller->position(), static_cast<float>(focuses[0]));
    EXPECT_EQ(focuses[0], static_cast<int>(std::nearbyint(last)));
    EXPECT_GT(scroller->position(), released);
    EXPECT_EQ(scroller->previewFocus(), focuses[0]);

    // A drag that ends right on an item, held still first, reports that item at once.
    focuses.clear();
    const float start = scroller->position();
    Drag(500, -540, 6, 20);
    EXPECT_EQ(focuses, std::vector<int>{static_cast<int>(start) + 1});
    EXPECT_FLOAT_EQ(scroller->position(), start + 1);
    EXPECT_TRUE(AllFinite());
}

TEST_F(Scroller, ALoopGoesRoundTheSeamBothWays) {
    scroller->totalCount(5);
    scroller->loop(true);
    scroller->inertia(false);
    Drag(100, 540 + 270, 9, 3); // one and a half items back from 0: item 3.5, snapped to 4 (even)
    EXPECT_EQ(focuses, std::vector<int>{4});
    Frames(30);
    EXPECT_EQ(scroller->position(), 4.0f);
    for (float p : positions) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LT(p, 5.0f);
    }
    // The short way round: from 4 to 0 goes through 4.5, never through 2.
    positions.clear();
    scroller->ScrollTo(0, 1, Ease::Linear);
    Frames(15);
    EXPECT_NEAR(scroller->position(), 4.5f, 0.02f);
    Frames(20);
    EXPECT_EQ(scroller->position(), 0.0f);
    for (float p : positions) EXPECT_TRUE(p >= 4.0f || p <= 0.5f) << p;
    // Jumps go round too, and a jump raises both notices even where the row stands.
    positions.clear();
    focuses.clear();
    scroller->JumpTo(-1);
    scroller->JumpTo(4);
    EXPECT_EQ(positions, (std::vector<float>{4, 4}));
    EXPECT_EQ(focuses, (std::vector<int>{4, 4}));
    EXPECT_EQ(scroller->previewFocus(), 4);
    scroller->position(4.6f);
    EXPECT_EQ(scroller->previewFocus(), 0) << "4.6 is nearest to item 5, which is item 0";
}

TEST_F(Scroller, ScrollsAreEasedAndBadArgumentsChangeNothing) {
    scroller->ScrollTo(2, 1, Ease::InQuad);
    EXPECT_EQ(focuses, std::vector<int>{2});
    Frames(15); // half the time: a quarter of the way
    EXPECT_NEAR(scroller->position(), 0.5f, 1e-4f);
    Frames(16);
    EXPECT_EQ(scroller->position(), 2.0f);

    EXPECT_THROW(scroller->JumpTo(10), OutOfRangeError);
    EXPECT_THROW(scroller->JumpTo(-1), OutOfRangeError);
    EXPECT_THROW(scroller->ScrollTo(std::nanf(""), 1), ArgumentError);
    EXPECT_THROW(scroller->position(INFINITY), ArgumentError);
    scroller->ScrollTo(3, std::nanf("")); // no time: at once
    EXPECT_EQ(scroller->position(), 3.0f);
    // The preview: the nearest item, halves to even, within the items.
    for (auto [p, item] : {std::pair{2.5f, 2}, {3.5f, 4}, {2.49f, 2}, {-3.0f, 0}, {12.0f, 9}}) {
        scroller->position(p);
        EXPECT_EQ(scroller->previewFocus(), item) << p;
    }
    scroller->scrollSensitivity(std::nanf(""));
    EXPECT_EQ(scroller->scrollSensitivity(), 1.0f);

    // No items: jumps do nothing, the preview is item 0, drags stay finite.
    scroller->totalCount(0);
    scroller->loop(true);
    positions.clear();
    focuses.clear();
    scroller->JumpTo(3);
    EXPECT_TRUE(focuses.empty());
    EXPECT_EQ(scroller->previewFocus(), 0);
    Drag(400, -200, 4);
    Frames(20);
    EXPECT_TRUE(AllFinite());
    // A destroyed viewport is the object's own rectangle again... or a drag is ignored.
    scroller->totalCount(10);
    scroller->loop(false);
    auto other = UI::CreateObject("Other", scroller->transform());
    scroller->viewport(other);
    SceneObject::Destroy(other->sceneObject());
    Frames(1);
    Drag(400, -200, 4);
    Frames(20);
    EXPECT_TRUE(AllFinite());
}

// ---- the cell view ----

namespace {

struct Cells : UiFixture {
    Ref<CellScrollView> view;
    Ref<SceneObject> prefab;

    void SetUp() override {
        device = false;
        UiFixture::SetUp();
        auto canvas = MakeCanvas();
        prefab = UI::CreateObject("Card")->sceneObject();
        prefab->AddComponent<ProbeCell>();
        prefab->SetActive(false);
        view = UI::CreateObject("View", canvas->transform())->sceneObject()->AddComponent<CellScrollView>();
        view->cellInterval(0.25f);
        view->cellPrefab(prefab);
    }

    /// The shown cells by item, with their places.
    std::map<int, Ref<ProbeCell>> Shown() const {
        std::map<int, Ref<ProbeCell>> out;
        for (auto& c : view->cells())
            if (c->IsVisible()) out[c->Index()] = Ref<ProbeCell>(static_cast<ProbeCell*>(c.Get()));
        return out;
    }
    std::size_t ContentCalls() const {
        std::size_t n = 0;
        for (auto& c : view->cells()) n += static_cast<ProbeCell*>(c.Get())->contents.size();
        return n;
    }
    static std::vector<int> Keys(const std::map<int, Ref<ProbeCell>>& m) {
        std::vector<int> out;
        for (auto& [k, v] : m) out.push_back(k);
        return out;
    }
};

} // namespace

TEST_F(Cells, EachCellStandsAtItsPlaceAndAFewCellsServeTheWholeRow) {
    view->UpdateContents(20);
    auto shown = Shown();
    EXPECT_EQ(Keys(shown), (std::vector<int>{0, 1, 2})) << "t = 0.5, 0.75, 1 at position 0";
    EXPECT_FLOAT_EQ(shown[2]->t, 1.0f);

    // Moving within the same items: only the places change.
    std::size_t before = ContentCalls();
    view->UpdatePosition(0.5f);
    EXPECT_EQ(ContentCalls(), before);
    EXPECT_FLOAT_EQ(Shown()[0]->t, 0.375f);

    // Across the row: five cells at once, never more, over all 20 items.
    for (float p = 0; p <= 19; p += 0.1f) {
        view->UpdatePosition(p);
        for (auto& [i, c] : Shown()) {
            const float t = 0.5f + (static_cast<float>(i) - p) * 0.25f;
            EXPECT_NEAR(c->t, t, 1e-5f) << i << " at " << p;
            EXPECT_GE(c->t, 0.0f);
            EXPECT_LE(c->t, 1.0f);
            EXPECT_EQ(c->contents.back(), i) << "a shown cell heard its item";
        }
    }
    EXPECT_LE(view->cells().size(), 5u);
    view->UpdatePosition(10);
    EXPECT_EQ(Keys(Shown()), (std::vector<int>{8, 9, 10, 11, 12}));
    EXPECT_EQ(prefab->transform()->childCount(), 0);
    EXPECT_FALSE(prefab->activeSelf()) << "the template stays as it was";
}

TEST_F(Cells, ALoopWrapsItemsAndKeepsCellsOnTheirItemsAcrossTheSeam) {
    view->loop(true);
    view->UpdateContents(20);
    EXPECT_EQ(Keys(Shown()), (std::vector<int>{0, 1, 2, 18, 19}));
    EXPECT_FLOAT_EQ(Shown()[18]->t, 0.0f);
    const std::size_t before = ContentCalls();
    view->UpdatePosition(19); // one item back across the seam
    EXPECT_EQ(Keys(Shown()), (std::vector<int>{0, 1, 17, 18, 19}));
    EXPECT_EQ(ContentCalls(), before + 1) << "only the cell that came in heard a new item";
    EXPECT_FLOAT_EQ(Shown()[1]->t, 1.0f);

    // With fewer items than places the same item shows more than once.
    view->UpdateContents(2);
    EXPECT_EQ(view->cells().size(), 5u);
    for (auto& c : view->cells()) EXPECT_TRUE(c->Index() == 0 || c->Index() == 1);
}

TEST_F(Cells, BadSettingsShowNothingAndLostCellsAreReplaced) {
    view->UpdateContents(20);
    view->UpdatePosition(5);
    // A script destroys a shown cell: the next layout makes another.
    auto victim = Shown()[5];
    SceneObject::Destroy(victim->sceneObject());
    Frames(1);
    view->UpdatePosition(5.1f);
    EXPECT_EQ(Keys(Shown()), (std::vector<int>{4, 5, 6, 7})) << "t in [0, 1] at 5.1";
    EXPECT_EQ(Shown()[5]->contents.back(), 5);
    for (auto& c : view->cells()) EXPECT_NE(c.Get(), victim.Get());

    for (float interval : {0.0f, -1.0f, 1e-9f}) {
        view->cellInterval(interval);
        EXPECT_TRUE(Shown().empty()) << interval;
    }
    view->cellInterval(std::nanf(""));
    EXPECT_EQ(view->cellInterval(), 1e-9f) << "not a number is refused";
    view->cellInterval(0.25f);
    view->UpdateContents(0);
    EXPECT_TRUE(Shown().empty());
    view->UpdateContents(-4);
    EXPECT_EQ(view->itemCount(), 0);
    view->UpdateContents(20);
    view->UpdatePosition(std::nanf(""));
    EXPECT_FLOAT_EQ(view->currentPosition(), 5.1f);

    // The template gone: the cells there are still serve; no new ones are made.
    SceneObject::Destroy(prefab);
    Frames(1);
    const std::size_t had = view->cells().size();
    view->UpdatePosition(12);
    EXPECT_LE(view->cells().size(), had);
    EXPECT_EQ(Shown().size(), had);
}

TEST_F(Cells, AClonedViewTakesItsCopiedCellsAsItsOwn) {
    view->UpdateContents(20);
    view->UpdatePosition(3);
    const std::size_t made = view->cells().size();
    auto copy = Template::Clone(view->sceneObject())->GetComponent<CellScrollView>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->cells().size(), made);
    EXPECT_EQ(copy->cellInterval(), 0.25f);
    EXPECT_EQ(copy->cellPrefab(), prefab);
    copy->UpdateContents(20);
    copy->UpdatePosition(3);
    EXPECT_EQ(copy->cells().size(), made) << "no stray cells beside the new ones";
    EXPECT_EQ(copy->transform()->childCount(), static_cast<int>(made));
    for (auto& c : copy->cells()) EXPECT_EQ(c->View(), copy);
}

TEST_F(Scroller, ADragHandedToItsObjectMovesItAsAFingerWould) {
    scroller->snap(false);
    scroller->inertia(false);
    // What a control that passes its drags on sends: the same event, to the scroller's object.
    auto e = MakeRef<PointerEventData>();
    e->pressPosition = {300, 480};
    e->position = {300, 480};
    auto target = scroller->sceneObject();
    EXPECT_TRUE(ExecuteEvents::Execute(target, e, EventTriggerType::BeginDrag));
    e->position = {300 - 135, 480};
    ExecuteEvents::Execute(target, e, EventTriggerType::Drag);
    EXPECT_FLOAT_EQ(scroller->position(), 0.25f);
    ExecuteEvents::Execute(target, e, EventTriggerType::EndDrag);
    EXPECT_FALSE(scroller->dragging());
    // A drag that began outside the viewport is not the scroller's.
    scroller->viewport(UI::CreateObject("Small", scroller->transform()));
    e->pressPosition = {10, 10};
    e->position = {10, 10};
    ExecuteEvents::Execute(target, e, EventTriggerType::BeginDrag);
    e->position = {200, 10};
    ExecuteEvents::Execute(target, e, EventTriggerType::Drag);
    EXPECT_FLOAT_EQ(scroller->position(), 0.25f);
    EXPECT_FALSE(scroller->dragging());
}
