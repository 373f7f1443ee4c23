// The focus carousel as a game drives it: Lua builds 20 cards, injected touches drag the row by
// a button on a card on the stepped clock, straight and looping, and the focus, the cards'
// places and their drawing order come out as the placing and ordering callbacks define them.
// Then the helpers' own rules, and every kind of bad input.
#include "engine/assets/template.h"
#include "engine/base/file.h"
#include "engine/lua/lua_env.h"
#include "engine/ui/ui_fixture.h"
#include "ui/scroll/fy_scroll_view.h"

#include <algorithm>
#include <cmath>

using namespace UiTesting;

namespace {

std::string Source(const std::string& rel) {
    const char* root = std::getenv("KALVET_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + rel;
}

struct Carousel : UiFixture {
    Ref<LuaEnv> env;
    std::vector<std::string> errors;
    Callback<void(const std::string&, const std::string&, LogLevel)> listen;

    void SetUp() override {
        UiFixture::SetUp(); // a 540 x 960 screen
        listen = [this](const std::string& text, const std::string&, LogLevel level) {
            if (level == LogLevel::Error || level == LogLevel::Exception) errors.push_back(text);
        };
        Log::Notice().Add(listen);
        env = MakeRef<LuaEnv>();
        try {
            env->DoString(ReadFile(Source("tests/ui/scroll/focus/scripts/carousel.lua")), "carousel");
        } catch (const Error& e) {
            FAIL() << e.Message();
        }
        Frames(1);
    }
    void TearDown() override {
        Log::Notice().Remove(listen);
        env->Dispose();
        UiFixture::TearDown();
    }
    Value Lua(const std::string& expression) {
        try {
            auto v = env->DoString("return " + expression, "probe");
            return v.empty() ? Value() : v[0];
        } catch (const Error& e) {
            ADD_FAILURE() << expression << ": " << e.Message();
            return Value();
        }
    }
    std::string Shown() { return Lua("Shown()").AsString(); }
    std::string Focus() { return Lua("Focus()").AsString(); }
    float Position() { return static_cast<float>(Lua("view.Scroller.position").AsFloat()); }

    /// A finger down at x on the carousel's middle, 25 pixels at a frame to x + dx, held still
    /// while `hold` frames pass, and lifted.
    static void Drag(float x, float dx, int hold = 15) {
        const float y = 480, step = dx > 0 ? 25.0f : -25.0f;
        Input::PressTouch(0, {x, y});
        Frames(1);
        const float begin = x + step; // the drag begins here: the row follows from this point
        Input::MoveTouch(0, {begin, y});
        Frames(1);
        for (float moved = step; std::fabs(moved) < std::fabs(dx); moved += step) {
            Input::MoveTouch(0, {begin + moved, y});
            Frames(1);
        }
        Input::MoveTouch(0, {begin + dx, y});
        Frames(hold);
        Input::ReleaseTouch(0, {begin + dx, y});
        Frames(12); // and the snap's 0.3 seconds
    }
};

} // namespace

TEST_F(Carousel, ADragFromAButtonOnACardMovesTheRowUnderTheFingerAndFocusesWhereItRests) {
    EXPECT_EQ(Focus(), "0");
    // Cards 0 to 2 at t = 0.5, 0.7 and 0.9, 180 apart; the focused one drawn last.
    EXPECT_EQ(Shown(), "2@360 1@180 0@0");

    // Card 1's button stands at the screen's x 270 + 180; the row follows the finger 360 to the left.
    Drag(450, -360);
    EXPECT_FLOAT_EQ(Position(), 2.0f);
    EXPECT_EQ(Focus(), "0,2") << "the focus moves once, where the row comes to rest";
    EXPECT_EQ(Lua("view.FocusIndex").AsInt(), 2);
    EXPECT_EQ(Lua("Native.FancyScrollViewHelper.GetPreviewFocus(view)").AsInt(), 2);
    EXPECT_TRUE(Lua("Native.FancyScrollViewHelper.IsFocusIndex(view, 2)").AsBool());
    // Card 4 came in last, with card 2 nearest the focus: 2 on top, then 1 and 3, then 0 and 4.
    EXPECT_EQ(Shown(), "4@360 0@-360 3@180 1@-180 2@0");
    EXPECT_EQ(Lua("results.clicks").AsInt(), 0) << "a drag is no click";
    // On screen: the three middle cards across the grey view, 180 pixels apart, with their buttons
    // (the outer two stand beyond the screen's edges).
    Frames(1);
    Save("carousel_540x960.png");
    auto shot = Shot();
    const Color card(0.3f, 0.5f, 0.9f), white(1, 1, 1), grey(0.9f, 0.9f, 0.9f);
    for (int k = -1; k <= 1; ++k) {
        EXPECT_TRUE(Near(shot->GetPixel(270 + 180 * k, 480), white)) << "button of card " << k;
        EXPECT_TRUE(Near(shot->GetPixel(270 + 180 * k, 480 + 120), card)) << "card " << k;
    }
    EXPECT_TRUE(Near(shot->GetPixel(270 + 90, 480), grey)) << "the view between two cards";
    EXPECT_FALSE(Lua("results.bad").AsBool());
    EXPECT_GE(Lua("results.low").AsFloat(), 0.0);

    // The button under the focus still clicks.
    Input::PressTouch(0, {270, 480});
    Frames(1);
    Input::ReleaseTouch(0, {270, 480});
    Frames(1);
    EXPECT_EQ(Lua("results.clicks").AsInt(), 1);
    EXPECT_EQ(Lua("results.clicked").AsInt(), 2) << "the button of the focused card";
    EXPECT_EQ(Focus(), "0,2");

    // A flick coasts on, then settles on a card that it reports.
    Input::PressTouch(0, {450, 480});
    Frames(1);
    for (float x = 420; x >= 120; x -= 100) {
        Input::MoveTouch(0, {x, 480});
        Frames(1);
    }
    Input::ReleaseTouch(0, {120, 480});
    Frames(90);
    const float rest = Position();
    EXPECT_GT(rest, 4.0f) << "it went on after the finger";
    EXPECT_EQ(rest, std::nearbyint(rest));
    EXPECT_EQ(Focus(), "0,2," + std::to_string(static_cast<int>(rest)));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Carousel, ALoopingCarouselGoesRoundThroughTheLastCardsAndJumps) {
    env->DoString("view.loop = true; Native.FancyScrollViewHelper.RefreshSrollView(view, 20, 0)");
    EXPECT_TRUE(Lua("view.Scroller.loop").AsBool()) << "the view's loop is its scroller's";
    // Items 18 and 19 stand left of 0; by the weights 19 is drawn first and 0 last.
    EXPECT_EQ(Shown(), "19@-180 18@-360 2@360 1@180 0@0");

    // Card 19's button stands at 270 - 180; two cards to the right brings item 18 to the centre.
    Drag(90, 360);
    EXPECT_FLOAT_EQ(Position(), 18.0f);
    EXPECT_EQ(Focus(), "0,18");
    std::string shown = Shown();
    for (const char* card : {"16@-360", "17@-180", "18@0", "19@180", "0@360"})
        EXPECT_NE(shown.find(card), std::string::npos) << card << " in " << shown;
    EXPECT_GE(Lua("results.low").AsFloat(), 0.0) << "positions stay within the items";
    EXPECT_LT(Lua("results.high").AsFloat(), 20.0);

    // Any index goes round; the jump redraws the row around item 5.
    env->DoString("Native.FancyScrollViewHelper.FocusSrollView(view, 25, false)");
    EXPECT_EQ(Focus(), "0,18,5");
    EXPECT_EQ(Shown(), "7@360 3@-360 6@180 4@-180 5@0");

    // An animated focus change: the focus moves first, the row glides by the ease (9, out-cubic).
    EXPECT_EQ(Lua("view.FocusScrollEase").AsInt(), 9);
    env->DoString("Native.FancyScrollViewHelper.FocusSrollView(view, 4, true)");
    EXPECT_EQ(Focus(), "0,18,5,4");
    Frames(5);
    const float u = 5.0f / 30 / 0.35f;
    EXPECT_NEAR(Position(), 5 - EaseManager::Evaluate(Ease::OutCubic, u), 1e-4f);
    Frames(10);
    EXPECT_EQ(Position(), 4.0f);
    // Back across the seam, the short way: 1 to 19 passes 0, not 10.
    env->DoString("Native.FancyScrollViewHelper.FocusSrollView(view, 1, false)\n"
                  "results.low, results.high = 1e9, -1e9\n"
                  "Native.FancyScrollViewHelper.FocusSrollView(view, 19, true)");
    Frames(15);
    EXPECT_EQ(Position(), 19.0f);
    EXPECT_EQ(Focus(), "0,18,5,4,1,19");
    EXPECT_TRUE(Lua("results.high >= 19 and results.low <= 1").AsBool());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Carousel, TheHelpersRulesForFocusPagesAndDrawingOrder) {
    auto view = env->Global<Ref<FYScrollView>>("view");
    ASSERT_TRUE(view);
    // Focusing the focused card, or one beyond the items, does nothing without loop.
    env->DoString("results.focus = {}");
    view->FocusCell(0, true);
    view->FocusCell(20, false);
    view->FocusCell(-1, true);
    Frames(15);
    EXPECT_EQ(Focus(), "");
    EXPECT_EQ(view->Scroller()->position(), 0.0f);
    // With loop 20 is item 0 again: passed on to the scroller, which reports it.
    view->loop(true);
    view->FocusCell(20, false);
    EXPECT_EQ(Focus(), "") << "item 0 is already focused";
    EXPECT_EQ(view->Scroller()->position(), 0.0f);
    view->loop(false);

    // Visible cards 1 to 5 with the preview on 3: the order 5, 1, 4, 2, 3.
    view->FocusCell(3, false);
    EXPECT_EQ(Shown(), "5@360 1@-360 4@180 2@-180 3@0");
    // The lowest and highest shown cards to the ends.
    Ref<Transform> lowest, highest;
    for (auto& c : view->cells())
        if (c->IsVisible()) {
            if (c->Index() == 1) lowest = c->transform();
            if (c->Index() == 5) highest = c->transform();
        }
    FancyScrollViewHelper::OnCellContentUpdate_SortSibing(lowest, true);
    FancyScrollViewHelper::OnCellContentUpdate_SortSibing(highest, true);
    EXPECT_EQ(lowest->GetSiblingIndex(), 0);
    EXPECT_EQ(highest->GetSiblingIndex(), view->transform()->childCount() - 1);
    FancyScrollViewHelper::OnCellContentUpdate_SortSibing(lowest, false);
    EXPECT_EQ(lowest->GetSiblingIndex(), view->transform()->childCount() - 1);

    // A page: tilted at t = 1, upright at 0.25, turned away at 0, fading by the ease.
    auto page = UI::CreateObject("Page");
    auto group = page->sceneObject()->AddComponent<CanvasGroup>();
    struct Case {
        float t, angle, x, alpha;
    };
    for (Case c : {Case{1, -15, 0, 1}, Case{0.25f, 0, 0, 1}, Case{0, 25, -500, 0},
                   Case{0.125f, 12.5f, -250, EaseManager::Evaluate(Ease::InQuad, 0.5f)}}) {
        FancyScrollViewHelper::OnCellPostionUpdate_PageTurn(page, c.t, group, Ease::InQuad);
        float z = page->localEulerAngles().z;
        if (z > 180) z -= 360;
        EXPECT_NEAR(z, c.angle, 1e-3f) << c.t;
        EXPECT_NEAR(page->localPosition().x, c.x, 1e-3f) << c.t;
        EXPECT_NEAR(group->alpha(), c.alpha, 1e-5f) << c.t;
    }
    FancyScrollViewHelper::OnCellPostionUpdate_PageTurn(page, 0.5f, nullptr, Ease::Linear);
    EXPECT_NEAR(page->localEulerAngles().z, 360 - 5, 1e-3f) << "no group is fine";
}

TEST_F(Carousel, ACardScrubsItsClipByItsPlace) {
    auto view = env->Global<Ref<FYScrollView>>("view");
    auto clip = MakeRef<AnimationClip>();
    clip->name("scroll");
    clip->length = 1;
    ClipBinding b;
    b.type = "Engine.AnimatedFloat";
    b.field = "value";
    b.keys = {Keyframe(0, 0, 1, 1), Keyframe(1, 1, 1, 1)};
    clip->curves = {b};
    auto card = view->cellPrefab();
    card->AddComponent<AnimatedFloat>();
    card->AddComponent<Animation>()->clips = {clip};
    env->DoString("Native.FancyScrollViewHelper.RefreshSrollView(view, 20, 0)");
    // A fresh pool: take the cards made before the clip was there away.
    for (auto& c : view->cells()) SceneObject::Destroy(c->sceneObject());
    Frames(1);
    view->UpdateData(20);
    Frames(3);
    int checked = 0;
    for (auto& c : view->cells()) {
        auto cell = Ref<FYCell>(static_cast<FYCell*>(c.Get()));
        if (!cell->IsVisible()) continue;
        ASSERT_TRUE(cell->animator);
        EXPECT_EQ(cell->animator->speed(), 0.0f) << "held, not played";
        EXPECT_NEAR(cell->sceneObject()->GetComponent<AnimatedFloat>()->value, cell->currentPosition, 1e-5f);
        EXPECT_NEAR(cell->currentPosition, 0.5f + 0.2f * static_cast<float>(cell->Index()), 1e-5f);
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

TEST_F(Carousel, BadInputLogsOrDoesNothingAndNeverCrashes) {
    EXPECT_EQ(Lua("BadInput()").AsInt(), 0) << "no script errors";
    EXPECT_EQ(Lua("results.emptyShown").AsString(), "") << "no items, no cards";
    EXPECT_EQ(Lua("results.emptyPreview").AsInt(), 0);
    EXPECT_EQ(Lua("results.templateX").AsFloat(), 0.0) << "no interval: the card stays put";
    EXPECT_EQ(Lua("view.FocusIndex").AsInt(), 2) << "the last valid focus";
    // Failing callbacks are logged per card; the rest still stand in their places.
    errors.clear();
    Drag(450, -100);
    EXPECT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("boom"), std::string::npos) << errors.front();
    EXPECT_NE(Shown().find("@0"), std::string::npos) << Shown();

    // A card destroyed by a script is replaced; without the template the pool stops growing.
    const int before = static_cast<int>(Lua("view.transform.childCount").AsInt());
    env->DoString("DestroyCard()");
    Frames(1);
    Drag(200, 200);
    EXPECT_EQ(Lua("view.transform.childCount").AsInt(), before);
    env->DoString("DestroyTemplate()");
    Frames(1);
    errors.clear();
    env->DoString("Native.FancyScrollViewHelper.FocusSrollView(view, 10, false)");
    env->DoString("DestroyCard()");
    Frames(1);
    env->DoString("Native.FancyScrollViewHelper.FocusSrollView(view, 14, false)");
    env->DoString("Native.FancyScrollViewHelper.FocusSrollView(view, 15, false)");
    EXPECT_EQ(
        std::count_if(errors.begin(), errors.end(),
                      [](const std::string& e) { return e.find("no cell template") != std::string::npos; }),
        1)
        << "the missing template is logged once";
    EXPECT_TRUE(std::isfinite(Position()));

    // The view destroyed: the helpers log and give nothing.
    env->DoString("DestroyView()");
    Frames(1);
    errors.clear();
    EXPECT_EQ(Lua("UseDestroyedView()").AsInt(), 0);
    EXPECT_EQ(Lua("results.destroyedPreview").AsInt(), 0);
    EXPECT_FALSE(Lua("results.destroyedFocus").AsBool());
    EXPECT_GE(errors.size(), 5u);
    Drag(300, -200);
    EXPECT_FALSE(Lua("results.bad").AsBool()) << "never a position that is not a number";
}

TEST_F(Carousel, ATemplateHoldsACarouselWithItsSettings) {
    const char* text = R"({"name": "Shelf", "roots": [{"name": "Shelf", "components": [
        {"$type": "Engine.RectTransform", "sizeDelta": [540, 400]},
        {"$type": "Engine.CellScroller", "scrollDirection": "Vertical", "movementType": "Clamped",
         "scrollSensitivity": 2.5, "inertia": false, "snapDuration": 0.5, "snapEase": "OutBack"},
        {"$type": "FYScrollView", "cellInterval": 0.25, "loop": true, "cellPrefab": {"$ref": "card"},
         "FocusScrollTime": 0.5, "FocusScrollEase": 27}],
      "children": [{"$id": "card", "name": "Card", "active": false, "components": [
        {"$type": "Engine.RectTransform", "sizeDelta": [160, 300]},
        {"$type": "FYCell", "animationName": "tilt"}]}]}]})";
    auto shelf = Template::Parse(text, "shelf.json")->Instantiate();
    auto view = shelf->GetComponent<FYScrollView>();
    ASSERT_TRUE(view);
    auto scroller = view->Scroller();
    ASSERT_TRUE(scroller) << "the view took the scroller on its object";
    EXPECT_EQ(scroller->scrollDirection(), CellScroller::ScrollDirection::Vertical);
    EXPECT_EQ(scroller->movementType(), CellScroller::MovementType::Clamped);
    EXPECT_EQ(scroller->scrollSensitivity(), 2.5f);
    EXPECT_FALSE(scroller->inertia());
    EXPECT_EQ(scroller->snapEase(), Ease::OutBack);
    EXPECT_TRUE(scroller->loop()) << "the view's loop";
    EXPECT_EQ(view->FocusScrollEase, Ease::OutBack);
    EXPECT_EQ(view->FocusScrollTime, 0.5f);
    view->UpdateData(8);
    view->FocusCell(7, false);
    ASSERT_EQ(view->cells().size(), 5u) << "t from 0 to 1 at intervals of 0.25";
    for (auto& c : view->cells()) {
        EXPECT_EQ(static_cast<FYCell*>(c.Get())->animationName, "tilt");
        EXPECT_TRUE(c->IsVisible());
    }
    EXPECT_EQ(view->FocusIndex, 7);
    // A clone is a carousel of its own, with its cells.
    auto twin = Template::Clone(shelf)->GetComponent<FYScrollView>();
    EXPECT_EQ(twin->cells().size(), 5u);
    EXPECT_NE(twin->Scroller(), scroller);
    EXPECT_EQ(twin->cellInterval(), 0.25f);
    twin->UpdateData(8);
    twin->FocusCell(2, false);
    EXPECT_EQ(twin->FocusIndex, 2);
    EXPECT_EQ(view->FocusIndex, 7);
    EXPECT_EQ(twin->transform()->childCount(), 6) << "the card template and five cells";
}

TEST_F(Carousel, ACallbackMayDestroyTheViewOrItsScrollerMidLayout) {
    auto view = env->Global<Ref<FYScrollView>>("view");
    Ref<CellScroller> scroller = view->Scroller();
    // The focus callback takes the scroller away: the view goes on without it.
    view->onFocusChanged = [scroller](int) { SceneObject::DestroyImmediate(scroller); };
    view->FocusCell(4, false);
    EXPECT_FALSE(scroller);
    view->FocusCell(6, true);
    view->UpdateData(10);
    EXPECT_EQ(FancyScrollViewHelper::GetPreviewFocus(view), 0);
    Frames(2);
    // The first card's content callback destroys the whole view, cards and all.
    Ref<SceneObject> owner = view->sceneObject();
    int calls = 0;
    view->OnCellContentUpdate([&calls, owner](Ref<SceneObject>, int) {
        ++calls;
        SceneObject::DestroyImmediate(owner);
    });
    view->UpdateData(20);
    EXPECT_EQ(calls, 1) << "nothing runs on a destroyed view";
    EXPECT_FALSE(view);
    Frames(2);
    Drag(270, -200);
}
