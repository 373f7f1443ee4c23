// The game's link text: the rewriting and its vertex indexes, boxes per line of a link, taps
// inside and outside them; and the chat text's side switch.
#include "text/effects/hyperlink_text.h"
#include "text/effects/tmp_ugui.h"

#include "engine/ui/ui_fixture.h"

using namespace UiTesting;

namespace {

struct Links : UiFixture {
    Ref<Canvas> canvas;
    void SetUp() override {
        UiFixture::SetUp();
        canvas = MakeCanvas();
        MakeEventSystem();
    }
    // The pivot is the upper left corner, so layout coordinates start there, with x growing to the
    // right and y going negative downwards.
    template <class T>
    Ref<T> Make(Vector2 topLeft, Vector2 size) {
        auto rt = UI::CreateObject("Text", canvas->transform());
        rt->anchorMin({0, 0});
        rt->anchorMax({0, 0});
        rt->pivot({0, 1});
        rt->sizeDelta(size);
        rt->anchoredPosition(topLeft);
        return rt->sceneObject()->AddComponent<T>();
    }
    // A frame runs after the press and another after the release, so the event system sees them as
    // two separate steps of one tap.
    static void Tap(Vector2 at) {
        Input::PressTouch(1, at);
        Frames(1);
        Input::ReleaseTouch(1, at);
        Frames(1);
    }
};

} // namespace

TEST_F(Links, RewritingShowsLinksInBlueAndCountsFourVerticesPerUnit) {
    struct Case {
        const char* source;
        const char* shown;
        // First and last vertex of each link, four per unit of the shown text with its colour tags
        // counted. In the first case "go " and "<color=blue>" take 3 + 12 = 15 units, so "Shop"
        // runs from 15 * 4 = 60 to 19 * 4 - 1 = 75. A source that is no complete link stays
        // unchanged and yields no entry.
        std::vector<std::pair<int, int>> indexes;
        std::vector<std::string> names;
    } cases[] = {
        {"go <a href=shop>Shop</a> now", "go <color=blue>Shop</color> now", {{60, 75}}, {"shop"}},
        {"<a href=a b>x</a>", "<a href=a b>x</a>", {}, {}},
        {"<a href=>x</a>", "<a href=>x</a>", {}, {}},
        {"<a href=u>open", "<a href=u>open", {}, {}},
        {"<a href=p>多\n行</a>", "<color=blue>多\n行</color>", {{48, 59}}, {"p"}},
        {"<a href=1>A</a><a href=2>B</a>",
         "<color=blue>A</color><color=blue>B</color>",
         {{48, 51}, {132, 135}},
         {"1", "2"}},
    };
    for (const Case& c : cases) {
        std::vector<HyperlinkText::HyperlinkInfo> links;
        EXPECT_EQ(HyperlinkText::Rewrite(c.source, "<color=blue>", links), c.shown) << c.source;
        ASSERT_EQ(links.size(), c.indexes.size()) << c.source;
        for (std::size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(links[i].startIndex, c.indexes[i].first) << c.source;
            EXPECT_EQ(links[i].endIndex, c.indexes[i].second) << c.source;
            EXPECT_EQ(links[i].name, c.names[i]) << c.source;
        }
    }
}

TEST_F(Links, AWrappedLinkHasABoxPerLineAndOnlyTapsInsideThemReachTheEvent) {
    auto t = Make<HyperlinkText>({100, 900}, {300, 400});
    t->fontSize(48);
    t->color({0, 0, 0, 1});
    t->text("<a href=one>AAA</a> <a href=two>BBB</a>\nx <a href=wrap>WWWW WWWW</a>");
    std::vector<std::string> got;
    t->onHrefClick.Add([&](std::string a) { got.push_back(a); });
    Frames(2);
    auto links = t->hrefInfos();
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].boxes.size(), 1u);
    EXPECT_EQ(links[1].boxes.size(), 1u);
    ASSERT_EQ(links[2].boxes.size(), 2u) << "the last link wraps";
    // Boxes are relative to the text's upper left corner at (100, 900). A box with x 0, y -50,
    // width 80 and height 48 has its centre at (140, 874) on screen.
    auto centre = [](const Rect& r) { return Vector2{100 + r.x + r.width / 2, 900 + r.y + r.height / 2}; };
    Tap(centre(links[1].boxes[0]));
    Tap(centre(links[2].boxes[0]));
    Tap(centre(links[2].boxes[1]));
    // Both boxes of the wrapped link report the same name, and the order follows the taps.
    EXPECT_EQ(got, (std::vector<std::string>{"two", "wrap", "wrap"}));
    // The text covers 100 to 400 across and 500 to 900 up, so this tap misses it entirely.
    Tap({500, 200});
    EXPECT_EQ(got.size(), 3u) << "a tap outside every box changes nothing";
    // Measuring sees the shown text, not the markup.
    EXPECT_LT(t->preferredWidth(), 300 * 2.5f);
}

TEST_F(Links, TheChatTextStandsLeftOrRightOnTheMiddleLine) {
    auto t = Make<TMPUGUI>({0, 900}, {300, 100});
    t->ResetAlignment(true);
    EXPECT_EQ(static_cast<int>(t->alignment()), 4097);
    t->ResetAlignment(false);
    EXPECT_EQ(static_cast<int>(t->alignment()), 4100);
    t->text("short");
    float one = t->GetPreferHeight();
    t->text("a much longer line that must wrap over more than one line");
    // The width stays 300, so only wrapping can raise the height, and a second line must add
    // clearly more than rounding would.
    EXPECT_GT(t->GetPreferHeight(), one * 1.5f);
}
