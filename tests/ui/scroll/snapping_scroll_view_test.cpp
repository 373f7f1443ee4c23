// The snapping view on a canvas of screen pixels: its layout, how it picks and glides to a target,
// adding and removing panels, its effects and skewed images, its buttons and toggles, and a
// template that holds it.
#include "engine/ui/ui_fixture.h"

#include "engine/assets/template.h"
#include "engine/ui/default_controls.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "scripting/util/unity_util.h"
#include "ui/scroll/snapping_scroll_view.h"

using namespace UiTesting;
using Util::UnityUtil;

namespace {

// Shared ground for the view's tests. MakeView builds a canvas child with viewport, content and
// panels, the first frame sets the view up, and a test then steers it by calls or by moving the
// content directly. Since the view is 400 wide and the canvas counts screen pixels, expected
// positions can be worked out by hand: panel i is centred at 200 + 500 * i in the content. Errors
// logged meanwhile collect in a list that tests compare at the end.
class SnapTest : public UiFixture {
protected:
    Ref<Canvas> canvas;
    Ref<SnappingScrollView> view;
    Ref<RectTransform> content;
    // Texts of errors and exceptions in the order they were logged. Lower levels are dropped, so a
    // warning fails no test.
    std::vector<std::string> errors;
    // Kept as a member because TearDown has to hand Log::Notice() the same callback that SetUp
    // added. It captures this, so it must not stay registered once the fixture is gone.
    Callback<void(const std::string&, const std::string&, LogLevel)> listen =
        [this](const std::string& text, const std::string&, LogLevel level) {
            if (level == LogLevel::Error || level == LogLevel::Exception) errors.push_back(text);
        };

    void SetUp() override {
        UiFixture::SetUp();
        // Listening starts before the canvas and event system are made, so an error logged while
        // they are built is recorded too.
        Log::Notice().Add(listen);
        canvas = MakeCanvas();
        MakeEventSystem();
    }
    void TearDown() override {
        Log::Notice().Remove(listen);
        UiFixture::TearDown();
    }

    /// A 400 x 300 view in the middle of the screen with n panels, not yet set up.
    void MakeView(int n) {
        // The order matters: content has to exist before AddPanel can parent to it, and the view
        // has to be added before its ScrollRect() can be given content and viewport. No frame runs
        // here, so a test can still set buttons, pagination or effects on the view before the
        // first frame reads them.
        auto rt = UI::CreateObject("Snap", canvas->transform());
        rt->anchorMin({0.5f, 0.5f});
        rt->anchorMax({0.5f, 0.5f});
        rt->sizeDelta({400, 300});
        rt->sceneObject()->AddComponent<Image>()->color(Color(0.1f, 0.1f, 0.1f, 1));
        auto viewport = UI::CreateObject("Viewport", rt);
        viewport->anchorMin({0, 0});
        viewport->anchorMax({1, 1});
        viewport->sizeDelta({0, 0});
        content = UI::CreateObject("Content", viewport);
        for (int i = 0; i < n; ++i) AddPanel("P" + std::to_string(i));
        view = rt->sceneObject()->AddComponent<SnappingScrollView>();
        view->ScrollRect()->content(content);
        view->ScrollRect()->viewport(viewport);
    }
    // Appends the object as the last child of the content without telling the view. Before the
    // first frame that is enough; later the test passes the result to view->Add, which moves it to
    // the wanted index.
    Ref<SceneObject> AddPanel(const std::string& name) {
        auto p = UI::CreateObject(name, content);
        p->sceneObject()->AddComponent<Image>();
        return p->sceneObject();
    }
    // Reads by child order, which is also the panel order. The panel must have a RectTransform, as
    // the cast's result is used unchecked.
    float AnchoredX(int panel) const {
        auto t = content->GetChild(panel);
        return dynamic_cast<RectTransform*>(t.Get())->anchoredPosition().x;
    }
    /// Places the content so that the viewport's centre is at x in the content's space.
    void LookAt(float x) { content->anchoredPosition({200 - x, 0}); }
    /// Steps until the view has snapped to its target.
    void Settle(int frames = 90) { Frames(frames); }
    // The number of toggles is free, so a test can also build a row that doesn't match its panels.
    // The dots get no positions of their own; tests switch them by code, not by touch.
    Ref<SceneObject> MakePagination(int toggles) {
        auto rt = UI::CreateObject("Dots", canvas->transform());
        for (int i = 0; i < toggles; ++i) {
            auto d = UI::CreateObject("Dot", rt);
            d->sceneObject()->AddComponent<Image>();
            d->sceneObject()->AddComponent<Toggle>();
        }
        return rt->sceneObject();
    }
};

} // namespace

TEST_F(SnapTest, LaysPanelsOutAndGlidesToTheTargetTellingListenersTheOldPanel) {
    MakeView(3);
    int selected = 0;
    // Added before the first frame, because that frame already makes a selection which the count
    // below has to include.
    view->onPanelSelected.Add([&] { ++selected; });
    std::vector<std::pair<int, int>> changes;
    // Stores both indexes at the moment of the call, since CurrentPanel has moved on by the time
    // the test looks at the list.
    view->onPanelChanged.Add([&] { changes.emplace_back(view->CurrentPanel(), view->TargetPanel()); });
    Frames(1);
    // Fit: the panels take the view's size, 1.25 sizes apart, the content spans them.
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(AnchoredX(i), 200 + 500 * i) << i;
    // Two steps of 500 between the outer centres plus half a panel at each end: 2 * 500 + 400 =
    // 1400.
    EXPECT_EQ(content->sizeDelta(), Vector2(1400, 300));
    EXPECT_EQ(content->anchoredPosition(), Vector2(0, 0)) << "panel 0 stands in the centre";
    EXPECT_EQ(selected, 1) << "the first frame already picks the nearest panel";
    EXPECT_EQ(view->TargetPanel(), 0);

    view->GoToPanel(2);
    Settle();
    // Panel 2 is centred at 200 + 2 * 500 = 1200, and the viewport's centre is at 200, so the
    // content has to move to 200 - 1200 = -1000. The glide may end a fraction short, hence the
    // tolerance.
    EXPECT_NEAR(content->anchoredPosition().x, -1000, 1);
    EXPECT_EQ(view->CurrentPanel(), 2);
    // A size of one also shows that settling on panel 0 in the first frame told these listeners
    // nothing.
    ASSERT_EQ(changes.size(), 1u) << "once, and not again at rest on the panel that is current";
    EXPECT_EQ(changes[0], std::make_pair(0, 2)) << "listeners see the old CurrentPanel";
    EXPECT_TRUE(errors.empty());
}

TEST_F(SnapTest, NextAndPreviousStopOrWrapAtTheEndsAndATieGoesToTheHigherIndex) {
    MakeView(4);
    Frames(1);
    // Panel centres are at 200, 700, 1200 and 1700, so 1700 and 200 test the two ends with and
    // without wrap. At 450 the nearest panel counts as 1, which makes next 2 and previous 0.
    struct Case {
        bool wrap;
        float lookAt;
        bool next;
        int target;
    } cases[] = {
        {false, 1700, true, 3}, {true, 1700, true, 0},  {false, 200, false, 0}, {true, 200, false, 3},
        {false, 450, true, 2},  {false, 450, false, 0}, {true, 700, true, 2},   {true, 700, false, 0},
    };
    // No frame runs between the cases, so each target comes out right only if the call itself
    // measures where the content is now instead of using the nearest panel of the last frame.
    for (const Case& c : cases) {
        view->infinitelyScroll = c.wrap;
        LookAt(c.lookAt);
        c.next ? view->GoToNextPanel() : view->GoToPreviousPanel();
        EXPECT_EQ(view->TargetPanel(), c.target) << c.wrap << " " << c.lookAt << " " << c.next;
    }
    // 450 lies midway between panels 0 and 1: the nearest is 1.
    LookAt(450);
    view->GoToNextPanel();
    EXPECT_EQ(view->NearestPanel(), 1);
}

TEST_F(SnapTest, ADragAlongOneAxisKeepsItsDirection) {
    MakeView(2);
    Frames(1);
    auto e = MakeRef<PointerEventData>();
    // Each step is judged by its move from the one before. From (100, 100) to (80, 101) both axes
    // change and x falls, so Left. On to (120, 101) y stands still, so Left stays although x grew
    // by 40. Then (130, 99) changes both and gives Right, which the purely vertical last step
    // leaves alone.
    struct Step {
        Vector2 at;
        SnappingScrollView::Direction direction;
    } steps[] = {
        {{100, 100}, SnappingScrollView::Direction::Right}, {{80, 101}, SnappingScrollView::Direction::Left},
        {{120, 101}, SnappingScrollView::Direction::Left},  {{130, 99}, SnappingScrollView::Direction::Right},
        {{130, 50}, SnappingScrollView::Direction::Right},
    };
    for (const Step& s : steps) {
        e->position = s.at;
        view->OnDrag(e);
        EXPECT_EQ(view->releaseDirectionForTest(), s.direction) << s.at.x << "," << s.at.y;
    }
}

TEST_F(SnapTest, AddAndRemoveKeepTheTargetAndRefuseIndexesOutOfRange) {
    MakeView(3);
    Frames(1);
    view->GoToPanel(1);
    Settle();
    // Held by reference so that the panel can be recognised after the inserts have changed its
    // index.
    auto shown = content->GetChild(1)->sceneObject();

    view->Add(AddPanel("front"), 0);
    EXPECT_EQ(view->TargetPanel(), 2) << "an add before the target shifts it";
    EXPECT_EQ(content->GetChild(2)->sceneObject(), shown);
    // The order is now front, P0, here, P1, P2: the former target P1 slides to index 3 while index
    // 2 stays the target.
    view->Add(AddPanel("here"), 2);
    EXPECT_EQ(view->TargetPanel(), 2) << "an add at the target keeps the index: the new panel shows";
    EXPECT_EQ(content->GetChild(2)->sceneObject()->name(), "here");
    EXPECT_NEAR(content->anchoredPosition().x, -1000, 0.01f) << "Setup jumps to the panel at the target";

    // The upper bound in the message is 6 because AddPanel has already made "late" the sixth child
    // of the content, even though the view refuses it.
    view->Add(AddPanel("late"), 9);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "<b>[SnappingScrollView]</b> Index must be an integer from 0 to 6.");
    // "late" is the last of six children, so index 5 is accepted and logs nothing. That leaves
    // five panels, and the bound in the next message drops to 4.
    view->Remove(5); // the refused panel, still under the content
    view->Remove(7);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "<b>[SnappingScrollView]</b> Index must be an integer from 0 to 4.");

    // Leaves P0, here, P1, P2. The target falls from 2 to 1 and so still means "here".
    view->Remove(0);
    EXPECT_EQ(view->TargetPanel(), 1) << "a removal before the target shifts it back";
    EXPECT_EQ(content->GetChild(1)->sceneObject()->name(), "here");
    view->GoToPanel(3);
    Settle();
    view->RemoveFromBack();
    EXPECT_EQ(view->NumberOfPanels(), 3);
    EXPECT_EQ(view->TargetPanel(), 2) << "the last panel removed while shown: the one before it";
    // The script helper takes 1 for the front and passes on index 0.
    UnityUtil::AddSnappingPanel(view, AddPanel("first"), 1);
    EXPECT_EQ(content->GetChild(0)->sceneObject()->name(), "first") << "scripts count from 1";

    while (view->NumberOfPanels() > 0) view->RemoveFromFront();
    view->RemoveFromBack();
    Frames(3);
    EXPECT_EQ(errors.size(), 2u) << "an empty view does nothing";
}

// Every Setup used to add its button and toggle listeners again, so that one click went to
// the next panel as many times as the view had been set up.
TEST_F(SnapTest, SettingUpAgainKeepsOneListenerOnEachButtonAndToggle) {
    MakeView(3);
    auto next = DefaultControls::CreateButton("next", canvas->transform())->GetComponent<Button>();
    auto prev = DefaultControls::CreateButton("prev", canvas->transform())->GetComponent<Button>();
    // Three dots for three panels: with any other number the first frame would stop with an error
    // instead of binding the listeners.
    auto dots = MakePagination(3);
    view->nextButton = next;
    view->previousButton = prev;
    view->pagination = dots;
    Frames(1);
    // Together with the setup in the first frame this makes four, so a count of one below means
    // that earlier listeners were replaced, not added to.
    for (int i = 0; i < 3; ++i) view->Setup(true);
    EXPECT_EQ(next->onClick.Count(), 1u);
    EXPECT_EQ(prev->onClick.Count(), 1u);
    for (auto& t : view->Toggles()) EXPECT_EQ(t->onValueChanged.Count(), 1u);

    // Counting starts after the first frame, so the selection made there is not in the numbers
    // below.
    int selected = 0;
    view->onPanelSelected.Add([&] { ++selected; });
    next->Press();
    EXPECT_EQ(selected, 2) << "the click selects panel 1, and so does the dot that it switches on";
    EXPECT_EQ(view->TargetPanel(), 1);
    // Goes from 2 to 3, not 4: dot 1 is switched off by the same change, and switching off selects
    // nothing.
    view->Toggles()[2]->isOn(true);
    EXPECT_EQ(selected, 3) << "a dot switched on goes to its panel once";
    EXPECT_EQ(view->TargetPanel(), 2);
    EXPECT_TRUE(view->Toggles()[2]->isOn());
    // The dot of the target panel can't be pressed again, so a tap can't switch it off and leave
    // the row without a lit dot.
    EXPECT_FALSE(view->Toggles()[2]->interactable());
    EXPECT_FALSE(view->Toggles()[1]->isOn());

    view->RemoveAll();
    EXPECT_EQ(view->TargetPanel(), 0);
    for (auto& t : view->Toggles()) EXPECT_EQ(t->onValueChanged.Count(), 0u);
    EXPECT_EQ(view->NumberOfPanels(), 3) << "RemoveAll keeps the panels";
    SceneObject::Destroy(view->sceneObject());
    // Lets the destruction be carried out before the listeners are counted.
    Frames(1);
    EXPECT_EQ(next->onClick.Count(), 0u) << "a destroyed view takes its listeners along";
}

// GoToSnappingPanel(view, 0) made the target -1, which passed the snap's check and read before
// the start of the panels every frame.
TEST_F(SnapTest, ATargetOutsideThePanelsSnapsNowhere) {
    MakeView(3);
    Frames(1);
    view->GoToPanel(1);
    Settle();
    const Vector2 at = content->anchoredPosition();
    // The helper subtracts 1, so these become -1 and 3, one step outside either end of the valid
    // range 0 to 2.
    for (int target : {0, 4}) {
        UnityUtil::GoToSnappingPanel(view, target);
        EXPECT_EQ(view->TargetPanel(), target - 1);
        Frames(10);
        // Compared exactly, which works because the content had come to full rest on panel 1
        // before its position was taken.
        EXPECT_EQ(content->anchoredPosition(), at) << target;
        EXPECT_EQ(view->CurrentPanel(), 1);
    }
    UnityUtil::GoToSnappingPanel(view, 3);
    Settle();
    EXPECT_EQ(view->CurrentPanel(), 2);
    // A panel destroyed behind the view's back is passed over until the next Setup.
    SceneObject::DestroyImmediate(content->GetChild(2)->sceneObject());
    // Index 2 is the panel just destroyed, so both this snap and the step to the next panel have
    // to cope with it without logging an error.
    view->GoToPanel(2);
    Frames(5);
    view->GoToNextPanel();
    Frames(5);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SnapTest, APaginationThatDoesNotMatchThePanelsStopsTheFirstFrame) {
    MakeView(3);
    view->pagination = MakePagination(2);
    // Two frames but only two errors, the explanation and the exception: the failed setup is not
    // tried again in the second frame.
    Frames(2);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0],
              "<b>[SnappingScrollView]</b> The number of toggles should be equivalent to the number of "
              "panels. There are currently 2 toggles and 3 panels. If you are adding panels dynamically "
              "during runtime, please update your pagination to reflect the number of panels you will "
              "have before adding.");
    EXPECT_NE(errors[1].find("Exception: Invalid inspector input."), std::string::npos) << errors[1];
}

TEST_F(SnapTest, EffectsDriveTheirPropertiesAndSkewTheTurnedCard) {
    MakeView(2);
    auto panel = content->GetChild(1);
    // One image nested in the other under the root, so the checks below show that colour and skew
    // reach deeper levels and not just direct children.
    auto root = UI::CreateObject("Root@", panel);
    auto a = UI::CreateObject("A", root)->sceneObject()->AddComponent<UISkewImage>();
    auto b = UI::CreateObject("B", a->transform())->sceneObject()->AddComponent<UISkewImage>();
    view->swipeGestures = false;
    // Panel 1 stands 500 to the right: each curve gives its value there.
    auto at500 = [](float v) { return AnimationCurve::Constant(-1000, 1000, v); };
    for (auto [label, v] : std::vector<std::pair<std::string, float>>{{"localPosition.z", 7},
                                                                      {"localScale.x", 0.5f},
                                                                      {"localRotation.z", 30},
                                                                      {"color.g", 0.25f},
                                                                      {"SpecChildRotation.y", -30},
                                                                      {"SpecChildPivot.x", 0.25f},
                                                                      {"no such label", 3}})
        view->transitionEffects.emplace_back(label, 0, 1, -500, 500, at500(v), view);
    // An effect whose curve has no keys. It still writes its property, with the value 0.
    view->transitionEffects.emplace_back("localScale.y", 0, 1, 0, 0, AnimationCurve{}, view);
    Frames(1);

    auto pt = panel->sceneObject()->transform();
    EXPECT_FLOAT_EQ(pt->localPosition().z, 7);
    // x comes from its constant curve, y from the empty one.
    EXPECT_EQ(pt->localScale(), Vector3(0.5f, 0, 0)) << "z scale 0; no curve gives 0";
    EXPECT_NEAR(pt->localEulerAngles().z, 30, 0.01f);
    EXPECT_FLOAT_EQ(panel->sceneObject()->GetComponent<Image>()->color().g, 0.25f);
    EXPECT_FLOAT_EQ(b->color().g, 0.25f) << "every graphic below the panel";
    // Euler angles read back from 0 to 360, so -30 shows as 330.
    EXPECT_NEAR(root->localEulerAngles().y, 330, 0.01f);
    // Turned by -30, the right edge moves in by 10 at the bottom and by 10 at the top, 20 shorter
    // in all, while the left edge keeps its length.
    EXPECT_EQ(a->OffsetRightButtom(), Vector3(0, 10, 0));
    EXPECT_EQ(b->OffsetRightTop(), Vector3(0, -10, 0));
    EXPECT_EQ(a->OffsetLeftButtom(), Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(root->pivot().x, 0.25f);
    // The position moves along with the pivot: a root 100 wide would stand at -25, its own quarter
    // point, so its picture stays where it was.
    EXPECT_FLOAT_EQ(root->localPosition().x, (0.25f - 0.5f) * root->sizeDelta().x);
    auto group = view->sceneObject()->GetComponent<CanvasGroup>();
    ASSERT_TRUE(group) << "swipes off: a canvas group that lets fingers through";
    EXPECT_FALSE(group->blocksRaycasts());
    // The same group is switched back by the next frame; it is neither removed nor replaced.
    view->swipeGestures = true;
    Frames(1);
    EXPECT_TRUE(group->blocksRaycasts());

    // The skewed mesh: left-bottom, left-top, right-top, right-bottom.
    auto rt = a->rectTransform();
    rt->sizeDelta({100, 50});
    // Eight different numbers, so that a swapped corner or axis shows up in the mesh.
    a->OffsetLeftButtom({1, 2, 0});
    a->OffsetLeftTop({3, 4, 0});
    a->OffsetRightTop({5, 6, 0});
    a->OffsetRightButtom({7, 8, 0});
    EXPECT_TRUE(a->verticesDirty());
    // Called by hand so the mesh can be read without running a frame.
    a->Rebuild();
    const auto& p = a->builtMesh().positions;
    ASSERT_EQ(p.size(), 4u);
    Engine::Rect r = a->GetPixelAdjustedRect();
    EXPECT_EQ(p[0], Vector3(r.x + 1, r.y + 2, 0));
    EXPECT_EQ(p[1], Vector3(r.x + 3, r.yMax() + 4, 0));
    EXPECT_EQ(p[2], Vector3(r.xMax() + 5, r.yMax() + 6, 0));
    EXPECT_EQ(p[3], Vector3(r.xMax() + 7, r.y + 8, 0));

    // Reset has to bring back what the constructor was given, both the minimum of 1 and the linear
    // curve, after each has been overwritten.
    TransitionEffect e("x", 1, 2, 3, 4, AnimationCurve::Linear(0, 0, 1, 1), view);
    e.MinValue(9);
    e.Function(AnimationCurve{});
    EXPECT_EQ(e.GetValue(0.5f), 0);
    e.Reset();
    EXPECT_EQ(e.MinValue(), 1);
    EXPECT_FLOAT_EQ(e.GetValue(0.5f), 0.5f);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SnapTest, ATemplateHoldsTheViewAndItsCloneIsATrueCopy) {
    // The references point at objects inside the same tree, some of them further down in the text,
    // and the effect refers to the very view that holds it. A clone is right only if each of these
    // leads to its own counterpart, not back to the original.
    const char* json = R"({"roots": [{"$id": "snap", "name": "Snap", "components": [
      {"$type": "Engine.RectTransform", "sizeDelta": [400, 300]},
      {"$type": "Engine.ScrollRect", "content": {"$ref": "content"}, "viewport": {"$ref": "viewport"}},
      {"$type": "SnappingScrollView", "$id": "view", "infinitelyScroll": true, "snapTarget": "Next",
       "size": [300, 200], "sizeControl": "Manual", "automaticLayoutSpacing": 0.5, "startingPanel": 1,
       "nextButton": {"$ref": "next"}, "pagination": {"$ref": "dots"},
       "onPanelChanged": {"calls": [{"target": {"$ref": "mark"}, "method": "SetActive", "argument": false}]},
       "transitionEffects": [{"label": "localScale.x", "function": {"keys": [[-300, 0.5, 0, 0], [0, 1, 0, 0], [300, 0.5, 0, 0]]},
                              "minValue": 0.5, "maxValue": 1, "snappingScrollView": {"$ref": "view"}}]}],
      "children": [
        {"$id": "viewport", "name": "Viewport", "components": [{"$type": "Engine.RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
         "children": [{"$id": "content", "name": "Content", "components": [{"$type": "Engine.RectTransform"}],
           "children": [{"name": "A", "components": [{"$type": "Engine.Image"}]},
                        {"name": "B", "components": [{"$type": "Engine.Image"}]},
                        {"name": "C", "components": [{"$type": "Engine.Image"}]}]}]},
        {"$id": "next", "name": "Next", "components": [{"$type": "Engine.Image"}, {"$type": "Engine.Button"}]},
        {"$id": "mark", "name": "Mark"},
        {"$id": "dots", "name": "Dots", "children": [
          {"name": "D", "components": [{"$type": "Engine.Image"}, {"$type": "Engine.Toggle"}]},
          {"name": "D", "components": [{"$type": "Engine.Image"}, {"$type": "Engine.Toggle"}]},
          {"name": "D", "components": [{"$type": "Engine.Image"}, {"$type": "Engine.Toggle"}]}]}]}]})";
    auto made = Template::Parse(json, "snap.json")->Instantiate(canvas->transform());
    auto clone = Template::Clone(made, canvas->transform());
    Frames(1);
    for (auto& o : {made, clone}) {
        auto v = o->GetComponent<SnappingScrollView>();
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->infinitelyScroll);
        EXPECT_EQ(v->snapTarget, SnappingScrollView::SnapTarget::Next);
        EXPECT_EQ(v->size, Vector2(300, 200));
        // From startingPanel. For the clone this also shows that the press on the original, made
        // earlier in this loop, did not move it.
        EXPECT_EQ(v->CurrentPanel(), 1);
        EXPECT_EQ(v->pagination, o->transform()->Find("Dots")->sceneObject()) << "its own dots";
        EXPECT_EQ(v->nextButton, o->transform()->Find("Next")->sceneObject()->GetComponent<Button>());
        ASSERT_EQ(v->transitionEffects.size(), 1u);
        EXPECT_EQ(v->transitionEffects[0].snappingScrollView, v) << "the effect points at its own view";
        // The last key of the curve, at 300; the key at 0 gives the full scale checked below for
        // the centred panel.
        EXPECT_FLOAT_EQ(v->transitionEffects[0].GetValue(300), 0.5f);
        EXPECT_EQ(v->Toggles().size(), 3u);
        EXPECT_TRUE(v->Toggles()[1]->isOn());
        EXPECT_EQ(v->Content()->GetChild(1)->localScale().x, 1) << "the centred panel at full scale";
        v->nextButton->Press();
        Settle();
        EXPECT_EQ(v->CurrentPanel(), 2);
        EXPECT_FALSE(o->transform()->Find("Mark")->sceneObject()->activeSelf())
            << "its stored call, on itself";
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}
