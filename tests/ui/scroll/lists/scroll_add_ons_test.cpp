// The scroll view add-ons under injected touches on the stepped clock: a flick on ScrollRectPro
// coasts to where constant deceleration puts it, runs past the end, brakes, bounces back with the
// computed speed and snaps the rest; PageView eases to the nearest page; ZWAutoCenterChild centres
// the nearest child; ZWMyScrollRect reports the rest; ScrollGridAutoSetup sizes for its lines.
// Then the number picker in a template, and the zero sizes and counts that must not give a
// not-a-number.
#include "engine/assets/template.h"
#include "engine/js/environment.h"
#include "engine/scene/time.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_fixture.h"
#include "ui/scroll/kalvet_scroll_view.h"
#include "ui/scroll/loop_layouts.h"
#include "ui/scroll/num_input.h"
#include "ui/scroll/scroll_add_ons.h"

#include <cmath>

using namespace UiTesting;

namespace {

class AddOns : public UiFixture {
protected:
    Ref<Canvas> canvas;
    std::vector<std::string> errors;
    Callback<void(const std::string&, const std::string&, LogLevel)> listen =
        [this](const std::string& text, const std::string&, LogLevel level) {
            if (level == LogLevel::Error || level == LogLevel::Exception) errors.push_back(text);
        };

    void SetUp() override {
        UiFixture::SetUp();
        Log::Notice().Add(listen);
        canvas = MakeCanvas();
        MakeEventSystem();
    }
    void TearDown() override {
        Log::Notice().Remove(listen);
        Time::timeScale(1);
        UiFixture::TearDown();
    }

    /// A w x h view in the middle of the screen, with a content anchored at its top-left corner.
    template <class View>
    Ref<View> MakeView(Vector2 view, Vector2 contentSize, Ref<RectTransform>& content) {
        auto rt = UI::CreateObject("View", canvas->transform());
        rt->sizeDelta(view);
        rt->sceneObject()->AddComponent<Image>()->color(Color(0.9f, 0.9f, 0.95f, 1));
        content = UI::CreateObject("Content", rt);
        content->anchorMin({0, 1});
        content->anchorMax({0, 1});
        content->pivot({0, 1});
        content->sizeDelta(contentSize);
        auto v = rt->sceneObject()->AddComponent<View>();
        v->content(content);
        Frames(1); // the canvas lays out and draws once before the first touch
        return v;
    }

    /// The finger down at from; moves of step a frame, n times; lifted hold frames later.
    static void Flick(Vector2 from, Vector2 step, int n, int hold = 0) {
        Input::PressTouch(0, from);
        Frames(1);
        Vector2 at = from;
        for (int k = 0; k < n; ++k) {
            at = at + step;
            Input::MoveTouch(0, at);
            Frames(1);
        }
        Frames(hold);
        Input::ReleaseTouch(0, at);
        Frames(1);
    }
    static void Tap(Vector2 at) {
        Input::PressTouch(0, at);
        Frames(1);
        Input::ReleaseTouch(0, at);
        Frames(1);
    }
};

} // namespace

TEST_F(AddOns, AFlickOnScrollRectProCoastsAtAConstantDecelerationAndNeverReverses) {
    Ref<RectTransform> content;
    auto view = MakeView<ScrollRectPro>({400, 600}, {400, 2000}, content);
    view->horizontal(false);
    std::vector<float> speeds;
    view->onValueChanged.Add([&](Vector2) {
        if (view->m_MoveState == ScrollRectPro::MoveState::DragEnd) speeds.push_back(view->velocity().y);
    });
    // Three moves of 30 pixels a frame, released a frame later: the sample spans 0.1 s and 60
    // pixels (it starts at the drag's first move), so v = 600 and a = -600 / 0.1 * 0.135 = -810.
    Flick({270, 300}, {0, 30}, 3);
    EXPECT_EQ(view->m_MoveState, ScrollRectPro::MoveState::DragEnd);
    EXPECT_FLOAT_EQ(view->m_Acceleration, -810);
    Frames(40);
    const float rest = content->anchoredPosition().y;
    // 90 pixels dragged, then v² / 2a.
    EXPECT_NEAR(rest, 90 + 600.0f * 600 / (2 * 810), 0.5f);
    EXPECT_FLOAT_EQ(view->velocity().y, 0);
    ASSERT_FALSE(speeds.empty());
    for (std::size_t i = 1; i < speeds.size(); ++i) EXPECT_LE(speeds[i], speeds[i - 1] + 1e-3f) << i;
    EXPECT_GE(*std::min_element(speeds.begin(), speeds.end()), 0) << "it stops, never reverses";
    EXPECT_EQ(view->m_MoveState, ScrollRectPro::MoveState::DragEnd) << "inside the bounds it stays there";

    // A slow release, under 50 units a second, stops at once.
    const float before = content->anchoredPosition().y;
    Input::PressTouch(0, {270, 300});
    Frames(1);
    Input::MoveTouch(0, {270, 315});
    Frames(1);
    for (int k = 1; k <= 5; ++k) {
        Input::MoveTouch(0, {270, 315.0f + static_cast<float>(k)});
        Frames(1);
    }
    Input::ReleaseTouch(0, {270, 320});
    Frames(5);
    EXPECT_FLOAT_EQ(view->velocity().y, 0);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, before + 20) << "only what the finger moved";

    // Reversing during a drag starts a new sample: the release speed is that of the last direction.
    Input::PressTouch(0, {270, 300});
    Frames(1);
    for (float y : {330.0f, 360.0f, 390.0f, 380.0f, 370.0f}) {
        Input::MoveTouch(0, {270, y});
        Frames(1);
    }
    Input::ReleaseTouch(0, {270, 370});
    Frames(1);
    // The sample restarted at the turn (380): 10 pixels back in two frames, -150 a second, and
    // the release frame has already taken off a / 30 with a = 150 / (2 / 30) * 0.135.
    EXPECT_NEAR(view->m_Acceleration, 303.75f, 1e-3f);
    EXPECT_NEAR(view->velocity().y, -150 + 303.75f / 30, 0.01f);
    EXPECT_TRUE(errors.empty());
}

TEST_F(AddOns, AFlickPastTheEndBrakesBouncesBackAndSnaps) {
    Ref<RectTransform> content;
    auto view = MakeView<ScrollRectPro>({400, 600}, {400, 2000}, content);
    view->horizontal(false);
    content->anchoredPosition({0, 1310}); // 90 short of the end at 1400
    Frames(1);
    struct Sample {
        ScrollRectPro::MoveState state;
        float y, v;
    };
    std::vector<Sample> samples;
    view->onValueChanged.Add([&](Vector2) {
        samples.push_back({view->m_MoveState, content->anchoredPosition().y, view->velocity().y});
    });
    Flick({270, 300}, {0, 30}, 3);
    Frames(60);
    // Past the end it braked a hundred times harder, then turned into a bounce whose speed is
    // sqrt(2 |d| a + 1) - 1 with a = |d| k / m for the overshoot d at that moment.
    auto bounce = std::find_if(samples.begin(), samples.end(),
                               [](const Sample& s) { return s.state == ScrollRectPro::MoveState::Bounce; });
    ASSERT_NE(bounce, samples.end());
    const float d = bounce->y - 1400;
    EXPECT_GT(d, 20) << "it ran past the end";
    EXPECT_LT(d, 40) << "and braked hard";
    EXPECT_NEAR(-bounce->v, std::sqrt(2 * d * d * 10 + 1) - 1, 0.01f);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 1400) << "the rest is snapped back";
    EXPECT_EQ(view->m_MoveState, ScrollRectPro::MoveState::None);
    EXPECT_FLOAT_EQ(view->velocity().y, 0);
    EXPECT_TRUE(errors.empty());
}

// A release in the frame where the sample started, or with time stopped, divided by a zero time:
// the content then went to not-a-number. It now keeps no speed.
TEST_F(AddOns, AReleaseWithNoSampleTimeGivesNoSpeed) {
    Ref<RectTransform> content;
    auto view = MakeView<ScrollRectPro>({400, 600}, {400, 2000}, content);
    view->horizontal(false);
    Frames(1);
    Time::timeScale(0);
    Flick({270, 300}, {0, 30}, 3);
    Frames(3);
    Time::timeScale(1);
    Frames(3);
    EXPECT_FLOAT_EQ(view->velocity().y, 0);
    EXPECT_FLOAT_EQ(view->m_Acceleration, 0);
    EXPECT_TRUE(std::isfinite(content->anchoredPosition().y));
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 90);
    // The same frame, by hand.
    auto e = MakeRef<PointerEventData>();
    e->position = {270, 300};
    view->OnBeginDrag(e);
    e->position = {270, 500};
    view->OnEndDrag(e);
    Frames(2);
    EXPECT_TRUE(std::isfinite(content->anchoredPosition().y));
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 90);
}

TEST_F(AddOns, PageViewEasesToTheNearestPage) {
    auto rt = UI::CreateObject("Pages", canvas->transform());
    rt->sizeDelta({400, 300});
    rt->sceneObject()->AddComponent<Image>();
    auto content = UI::CreateObject("Content", rt);
    content->anchorMin({0, 0.5f});
    content->anchorMax({0, 0.5f});
    content->pivot({0, 0.5f});
    auto row = content->sceneObject()->AddComponent<HorizontalLayoutGroup>();
    row->childControlWidth(false);
    row->childForceExpandWidth(false);
    for (int i = 0; i < 5; ++i) {
        auto page = UI::CreateObject("Page", content);
        page->sizeDelta({400, 300});
        page->sceneObject()->AddComponent<Image>()->color(Color(0.2f * static_cast<float>(i), 0.5f, 0.8f, 1));
    }
    auto sr = rt->sceneObject()->AddComponent<ScrollRect>();
    sr->content(content);
    sr->vertical(false);
    auto pages = rt->sceneObject()->AddComponent<PageView>();
    std::vector<int> changes;
    pages->OnPageChanged = [&](int i) { changes.push_back(i); };
    Frames(2);
    EXPECT_EQ(pages->Pages(), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    EXPECT_FLOAT_EQ(content->sizeDelta().x, 2000);

    // 250 pixels to the left: the view stands at 0.14 and eases to page 1 in 0.25 s.
    Flick({400, 480}, {-25, 0}, 10, 10);
    Frames(9);
    EXPECT_NEAR(sr->horizontalNormalizedPosition(), 0.25f, 1e-4f);
    EXPECT_EQ(changes, std::vector<int>{1});
    Save("page_view_540x960.png");

    // Release points by hand: 0.6 with sensitivity 0 goes to page 2; after a drag from 0.5 with
    // sensitivity 1 the release point is 0.7 and it goes to page 3.
    auto e = MakeRef<PointerEventData>();
    pages->OnBeginDrag(e);
    sr->horizontalNormalizedPosition(0.6f);
    pages->OnEndDrag(e);
    Frames(9);
    EXPECT_NEAR(sr->horizontalNormalizedPosition(), 0.5f, 1e-4f);
    pages->sensitivity = 1;
    pages->OnBeginDrag(e);
    sr->horizontalNormalizedPosition(0.6f);
    pages->OnEndDrag(e);
    Frames(9);
    EXPECT_EQ(pages->CurrentPage(), 3);
    EXPECT_NEAR(sr->horizontalNormalizedPosition(), 0.75f, 1e-4f);
    pages->pageTo(0);
    EXPECT_NEAR(sr->horizontalNormalizedPosition(), 0, 1e-4f);
    pages->pageTo(5);
    pages->pageTo(-1);
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_TRUE(errors.empty());
}

// One page used to give 0 / 0 as its place, and the view went to not-a-number after a drag.
TEST_F(AddOns, APageViewOfOneOrNoPagesStandsStill) {
    for (int n : {1, 0}) {
        auto rt = UI::CreateObject("Pages", canvas->transform());
        rt->sizeDelta({400, 300});
        rt->sceneObject()->AddComponent<Image>();
        auto content = UI::CreateObject("Content", rt);
        for (int i = 0; i < n; ++i) UI::CreateObject("Page", content)->sizeDelta({400, 300});
        auto sr = rt->sceneObject()->AddComponent<ScrollRect>();
        sr->content(content);
        sr->vertical(false);
        auto pages = rt->sceneObject()->AddComponent<PageView>();
        Frames(1);
        EXPECT_EQ(pages->Pages(), std::vector<float>(static_cast<std::size_t>(n), 0.0f));
        Flick({400, 480}, {-25, 0}, 6);
        Frames(20);
        const Vector3 p = content->localPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << n << " pages";
        EXPECT_EQ(pages->CurrentPage(), n == 1 ? 0 : -1);
        SceneObject::DestroyImmediate(rt->sceneObject());
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(AddOns, AutoCenterChildCentresTheNearestChildAndTheGridSetupSizesForItsLines) {
    Ref<RectTransform> content;
    auto sr = MakeView<ScrollRect>({400, 200}, {0, 200}, content);
    sr->vertical(false);
    content->anchorMin({0.5f, 0.5f});
    content->anchorMax({0.5f, 0.5f});
    content->pivot({0.5f, 0.5f});
    content->anchoredPosition({0, 0});
    auto grid = content->sceneObject()->AddComponent<GridLayoutGroup>();
    grid->cellSize({100, 100});
    grid->spacing({20, 20});
    grid->constraint(GridLayoutGroup::Constraint::FixedRowCount);
    grid->constraintCount(1);
    for (int i = 0; i < 6; ++i)
        UI::CreateObject("C" + std::to_string(i), content)->sceneObject()->AddComponent<Image>();
    auto center = sr->sceneObject()->AddComponent<ZWAutoCenterChild>();
    std::vector<std::string> centred;
    center->onCenter.Add(
        [&](int i, Ref<SceneObject> o) { centred.push_back(std::to_string(i) + o->name()); });
    Frames(1);
    EXPECT_EQ(sr->movementType(), ScrollRect::MovementType::Unrestricted);
    // Exactly between children 1 and 2 (at -180): the first of them.
    Input::PressTouch(0, {400, 480});
    Frames(1);
    Input::MoveTouch(0, {375, 480});
    Frames(1);
    Input::MoveTouch(0, {195, 480});
    Frames(20);
    EXPECT_FLOAT_EQ(content->localPosition().x, -180);
    Input::ReleaseTouch(0, {195, 480});
    Frames(1);
    EXPECT_EQ(centred, std::vector<std::string>{"1C1"});
    EXPECT_FLOAT_EQ(center->TargetPos(), -120);
    Frames(60);
    EXPECT_FALSE(center->Centering());
    EXPECT_NEAR(content->localPosition().x, -120, 0.01f);

    // The grid setup: 7 children with 3 rows a column make 3 columns.
    auto view2 = UI::CreateObject("Grid", canvas->transform());
    view2->sizeDelta({400, 400});
    auto sr2 = view2->sceneObject()->AddComponent<ScrollRect>();
    auto c2 = UI::CreateObject("Content", view2);
    sr2->content(c2);
    auto g2 = c2->sceneObject()->AddComponent<GridLayoutGroup>();
    g2->cellSize({80, 60});
    g2->spacing({10, 5});
    g2->constraintCount(3);
    for (int i = 0; i < 7; ++i) UI::CreateObject("K", c2);
    c2->sizeDelta({333, 0});
    auto setup = view2->sceneObject()->AddComponent<ScrollGridAutoSetup>();
    Frames(1);
    EXPECT_FLOAT_EQ(c2->sizeDelta().y, 20 + 65 * 3);
    EXPECT_FLOAT_EQ(c2->sizeDelta().x, 333);
    setup->isHorizontal = true;
    setup->refreshGrid = true;
    Frames(1);
    EXPECT_FLOAT_EQ(c2->sizeDelta().x, 20 + 90 * 3);
    EXPECT_FALSE(setup->refreshGrid);
    // A zero constraint count, a missing grid, a missing view: logged, nothing changed.
    errors.clear();
    SceneObject::DestroyImmediate(g2->sceneObject()->GetComponent<GridLayoutGroup>());
    setup->RefreshGrid();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(c2->sizeDelta().x, 20 + 90 * 3);
    auto bare = UI::CreateObject("Bare", canvas->transform());
    bare->sceneObject()->AddComponent<ZWAutoCenterChild>();
    Frames(1);
    EXPECT_EQ(errors.size(), 2u) << "no scroll view";
}

TEST_F(AddOns, MyScrollRectReportsTheRestOnceAndKeepsAShiftedStart) {
    Ref<RectTransform> content;
    auto view = MakeView<Yarlo::ZWMyScrollRect>({400, 600}, {400, 3000}, content);
    view->horizontal(false);
    int began = 0, ended = 0, rested = 0;
    view->onBeginDrag = [&] { ++began; };
    view->onEndDrag = [&] { ++ended; };
    view->onEndScroll = [&] { ++rested; };
    Flick({270, 300}, {0, 40}, 4);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(rested, 0) << "still coasting";
    Frames(150);
    EXPECT_EQ(rested, 1);
    Frames(10);
    EXPECT_EQ(rested, 1) << "once";

    // Content moved by the caller during a drag stays moved.
    const float start = content->anchoredPosition().y;
    Input::PressTouch(0, {270, 300});
    Frames(1);
    Input::MoveTouch(0, {270, 325});
    Frames(1);
    content->anchoredPosition(content->anchoredPosition() + Vector2{0, 50});
    view->SetContentStartPositionOffsetManually({0, 50});
    Input::MoveTouch(0, {270, 345});
    Frames(1);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, start + 50 + 20);
    Input::ReleaseTouch(0, {270, 345});
    Frames(1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(AddOns, ATemplateHoldsTheNumberPickerAndItsCloneUsesItsOwnWheel) {
    const char* json = R"({"roots": [{"name": "Picker", "components": [
      {"$type": "Engine.RectTransform", "sizeDelta": [200, 300]},
      {"$type": "ScrollNumInput", "MinNum": 10, "MaxNum": 14,
       "_ScrollRect": {"$ref": "wheel"}, "_ButtonOpen": {"$ref": "open"}, "_NumItem": {"$ref": "field"}}],
      "children": [
        {"name": "Field", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [200, 60]},
          {"$type": "Engine.Text", "$id": "field", "text": "12", "fontSize": 40}, {"$type": "Engine.Button", "$id": "open"}]},
        {"name": "Wheel", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [200, 300]},
          {"$type": "Engine.Image"}, {"$type": "Engine.RectMask2D"},
          {"$type": "KalvetScrollRect", "$id": "wheel", "horizontal": false, "content": {"$ref": "content"}}],
         "children": [{"name": "Content", "components": [
           {"$type": "Engine.RectTransform", "$id": "content", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 0]},
           {"$type": "Engine.VerticalLayoutGroup", "childControlHeight": false, "childForceExpandHeight": false},
           {"$type": "Engine.ContentSizeFitter", "verticalFit": "PreferredSize"}]}]}]}]})";
    auto made = Template::Parse(json, "picker.json")->Instantiate(canvas->transform());
    auto clone = Template::Clone(made, canvas->transform());
    Frames(2);
    for (auto& o : {made, clone}) {
        auto p = o->GetComponent<ScrollNumInput>();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->MinNum, 10);
        EXPECT_EQ(p->MaxNum, 14);
        EXPECT_EQ(p->_NumItem, o->transform()->Find("Field")->sceneObject()->GetComponent<Text>())
            << "its own field";
        EXPECT_EQ(p->_ScrollRect,
                  o->transform()->Find("Wheel")->sceneObject()->GetComponent<KalvetScrollRect>());
        EXPECT_FALSE(p->IsOpen()) << "it starts closed";
        p->_ButtonOpen->Press();
        EXPECT_TRUE(p->IsOpen());
        EXPECT_EQ(p->RowCount(), 5);
        EXPECT_EQ(p->Reading(), 12);
        EXPECT_EQ(p->_ScrollRect->content()->childCount(), 9) << "two blank rows on each side";
        p->_ScrollRect->verticalNormalizedPosition(0); // the wheel turned to its end
        Tap({20, 20});
        EXPECT_FALSE(p->IsOpen());
        EXPECT_EQ(p->_NumItem->text(), "14");
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// MinNum equal to MaxNum divided by a zero height: the wheel now stands at that number.
TEST_F(AddOns, APickerOfOneNumberStandsAtIt) {
    auto host = UI::CreateObject("Picker", canvas->transform());
    auto field = UI::CreateObject("Field", host);
    field->sizeDelta({200, 60});
    auto text = field->sceneObject()->AddComponent<Text>();
    text->text("abc");
    auto open = field->sceneObject()->AddComponent<Button>();
    auto wheel = UI::CreateObject("Wheel", host);
    wheel->sizeDelta({200, 300});
    wheel->sceneObject()->AddComponent<Image>();
    auto sr = wheel->sceneObject()->AddComponent<KalvetScrollRect>();
    sr->content(UI::CreateObject("Content", wheel));
    sr->horizontal(false);
    auto p = host->sceneObject()->AddComponent<ScrollNumInput>();
    p->_ScrollRect = sr;
    p->_ButtonOpen = open;
    p->_NumItem = text;
    p->MinNum = p->MaxNum = 7;
    Frames(1);
    open->Press();
    Frames(5);
    EXPECT_EQ(p->Reading(), 7);
    EXPECT_TRUE(std::isfinite(sr->verticalNormalizedPosition()));
    Tap({20, 20});
    EXPECT_EQ(text->text(), "7");
    EXPECT_TRUE(errors.empty());
}

namespace {
struct NoFiles final : Js::Loader {
    bool FileExists(const std::string&) override { return false; }
    std::string ReadFile(const std::string& specifier, std::string&) override { return specifier; }
};
} // namespace

// The hub's three add-ons from JavaScript: a row of cards centres after a drag and says which,
// the grid setup sizes a list, and the hub's scroll view reports its rest.
TEST_F(AddOns, JavaScriptCentresARowAndHearsTheRest) {
    Js::Environment js(MakeRef<NoFiles>());
    js.Eval(R"(
        const E = Native.Engine;
        globalThis.log = [];
        const view = E.UI.CreateObject("Row", E.SceneObject.Find("Canvas").transform);
        view.sizeDelta = new E.Vector2(400, 200);
        view.sceneObject.AddComponent(E.Image);
        const content = E.UI.CreateObject("Content", view);
        const grid = content.sceneObject.AddComponent(E.GridLayoutGroup);
        grid.cellSize = new E.Vector2(100, 100);
        grid.spacing = new E.Vector2(20, 20);
        grid.constraint = E.GridLayoutGroup.Constraint.FixedRowCount;
        grid.constraintCount = 1;
        for (let i = 0; i < 6; i++) E.UI.CreateObject("Card" + i, content).sceneObject.AddComponent(E.Image);
        const sr = view.sceneObject.AddComponent(Native.Yarlo.ZWMyScrollRect);
        sr.content = content;
        sr.vertical = false;
        sr.onEndDrag = () => log.push("end drag");
        sr.onEndScroll = () => log.push("rest");
        const center = view.sceneObject.AddComponent(Native.ZWAutoCenterChild);
        center.onCenter.Add((i, child) => log.push("centre " + i + " " + child.name));
        const setup = view.sceneObject.AddComponent(Native.ScrollGridAutoSetup);
        setup.isHorizontal = true;
        globalThis.content = content;
    )",
            "row.js");
    Frames(2);
    EXPECT_FLOAT_EQ(js.Eval<float>("content.sizeDelta.x"), 20 + 120 * 6);
    // Three cards and a bit to the left: the nearest is card 3.
    Input::PressTouch(0, {400, 480});
    Frames(1);
    Input::MoveTouch(0, {375, 480});
    Frames(1);
    Input::MoveTouch(0, {25, 480});
    Frames(20);
    Input::ReleaseTouch(0, {25, 480});
    Frames(60);
    EXPECT_EQ(js.Eval<std::vector<std::string>>("log"),
              (std::vector<std::string>{"end drag", "centre 3 Card3", "rest"}));
    EXPECT_NEAR(js.Eval<float>("content.localPosition.x"), -360, 0.01f);
    js.Dispose();
}

TEST_F(AddOns, TemplatesHoldTheListsSettings) {
    const char* json = R"({"roots": [{"name": "Screen", "components": [{"$type": "Engine.RectTransform"}],
      "children": [
        {"name": "List", "components": [{"$type": "Engine.RectTransform", "sizeDelta": [300, 400]},
          {"$type": "Engine.ScrollRect", "horizontal": false, "content": {"$ref": "c1"}},
          {"$type": "KalvetScrollView", "cellWidth": 90, "cellHeight": 40, "cellHeightSpace": 4,
           "perLineMaxCount": 3, "asyncActiveAndUnactiveCellCount": 0}],
         "children": [{"name": "Content", "components": [{"$type": "Engine.RectTransform", "$id": "c1"}]}]},
        {"name": "Column", "components": [{"$type": "Engine.RectTransform"},
          {"$type": "LoopVerticalLayoutGroup", "spacing": 5, "LengthList": [10, 20, 30]}]},
        {"name": "Carousel", "components": [{"$type": "Engine.RectTransform"},
          {"$type": "LoopFocusScrollView3D", "m_cellSize": [0, 150], "m_baseTriggerPixel": 80, "m_startAxis": "Top2Bottom",
           "m_cellList": [{"$ref": "h1"}, {"$ref": "h2"}, {"$ref": "h3"}]}],
         "children": [{"$id": "h1", "name": "A"}, {"$id": "h2", "name": "B"}, {"$id": "h3", "name": "C"}]},
        {"name": "Pages", "components": [{"$type": "Engine.RectTransform"}, {"$type": "Engine.ScrollRect"},
          {"$type": "PageView", "smooting": 8, "sensitivity": 0.5, "content": {"$ref": "pc"}}],
         "children": [{"name": "Content", "components": [{"$type": "Engine.RectTransform", "$id": "pc"}]}]}]}]})";
    auto made = Template::Parse(json, "lists.json")->Instantiate(canvas->transform());
    auto clone = Template::Clone(made, canvas->transform());
    Frames(1);
    for (auto& o : {made, clone}) {
        auto list = o->transform()->Find("List")->sceneObject()->GetComponent<KalvetScrollView>();
        ASSERT_TRUE(list);
        EXPECT_EQ(list->cellWidth, 90);
        EXPECT_EQ(list->perLineMaxCount, 3);
        EXPECT_EQ(list->asyncActiveAndUnactiveCellCount, 0);
        auto column = o->transform()->Find("Column")->sceneObject()->GetComponent<LoopVerticalLayoutGroup>();
        EXPECT_EQ(column->LengthList, (std::vector<float>{10, 20, 30}));
        EXPECT_FLOAT_EQ(column->preferredHeight(), 75);
        auto carousel =
            o->transform()->Find("Carousel")->sceneObject()->GetComponent<LoopFocusScrollView3D>();
        EXPECT_EQ(carousel->m_cellSize, Vector2(0, 150));
        EXPECT_EQ(carousel->m_baseTriggerPixel, 80);
        EXPECT_EQ(carousel->m_startAxis, LoopFocusScrollView3D::StartAxis::Top2Bottom);
        ASSERT_EQ(carousel->m_cellList.size(), 3u);
        EXPECT_EQ(carousel->m_cellList[1], o->transform()->Find("Carousel/B")) << "its own holders";
        auto pages = o->transform()->Find("Pages")->sceneObject()->GetComponent<PageView>();
        EXPECT_EQ(pages->smooting, 8);
        EXPECT_EQ(pages->content, o->transform()->Find("Pages/Content"));
    }
    // Only the view's own line, each time one is made.
    EXPECT_GE(errors.size(), 2u);
    for (const auto& e : errors) EXPECT_EQ(e, "KalvetScrollView已废弃，请使用LoopGridLayout");
}
