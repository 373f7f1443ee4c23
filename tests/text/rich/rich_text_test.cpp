// Notices in a web editor's HTML: the tolerant parser's tree, the rewriting into the text's own
// tags, link positions over visible characters, a bad style that changes nothing, and taps that
// open exactly the tapped link.
#include "engine/js/environment.h"
#include "engine/platform/services/web_view.h"
#include "text/rich/html_document.h"
#include "text/rich/zw_rich_text.h"

#include "engine/ui/ui_fixture.h"

using namespace UiTesting;
using Html::HtmlDocument;
using Html::HtmlNode;

namespace {

// The tree as one line: name[attr=value,...](children) and "text" for text nodes.
std::string Shape(const HtmlNode& n) {
    // Text nodes are quoted, so spaces at their ends and a split into two neighbouring nodes show
    // up in a comparison.
    if (n.name == "#text") return "\"" + n.text + "\"";
    std::string s = n.name;
    if (!n.attributes.empty()) {
        s += "[";
        for (std::size_t i = 0; i < n.attributes.size(); ++i)
            s += (i ? "," : "") + n.attributes[i].first + "=" + n.attributes[i].second;
        s += "]";
    }
    if (!n.children.empty()) {
        s += "(";
        for (std::size_t i = 0; i < n.children.size(); ++i) s += (i ? " " : "") + Shape(*n.children[i]);
        s += ")";
    }
    return s;
}

// The opener is installed as the current one for the test, and its record of calls is what the tap
// tests read. TearDown takes it out again so that it does not stay current for later tests.
struct RichText : UiFixture {
    std::shared_ptr<DesktopUrlOpener> opener = std::make_shared<DesktopUrlOpener>();
    Ref<Canvas> canvas;
    void SetUp() override {
        UiFixture::SetUp();
        UrlOpener::SetCurrent(opener);
        canvas = MakeCanvas();
        MakeEventSystem();
        MakeImage(canvas->transform(), {270, 480}, {540, 960}, {1, 1, 1, 1}, "Paper")->raycastTarget(false);
    }
    void TearDown() override {
        UrlOpener::SetCurrent(nullptr);
        UiFixture::TearDown();
    }
    Ref<Yarlo::ZWRichText> Make(Vector2 topLeft, Vector2 size) {
        auto rt = UI::CreateObject("Notice", canvas->transform());
        rt->anchorMin({0, 0});
        rt->anchorMax({0, 0});
        // With the anchors at the canvas's lower left and the pivot at the text's top left,
        // topLeft is a canvas position, and a link box becomes a canvas position by adding topLeft
        // to it.
        rt->pivot({0, 1});
        rt->sizeDelta(size);
        rt->anchoredPosition(topLeft);
        auto t = rt->sceneObject()->AddComponent<Yarlo::ZWRichText>();
        t->fontSize(40);
        t->color({0, 0, 0, 1});
        return t;
    }
};

} // namespace

TEST_F(RichText, TheParserKeepsWhatItReadsAndAddsNothing) {
    // Cases for broken markup. An element left open ends with its parent, a closing tag with no
    // partner is dropped, and an unknown entity stays as written. &#20013; is decimal for 中 and
    // &#x41; hexadecimal for A. A comment vanishes but still splits the text around it into
    // separate nodes. A repeated attribute is kept twice, an unquoted value takes the slash before
    // the bracket, and a tag whose quote never closes is read as text.
    struct Case {
        const char* html;
        const char* shape;
    } cases[] = {
        {"<p>a <strong>b</strong></p>", "#document(p(\"a \" strong(\"b\")))"},
        {"plain", "#document(\"plain\")"},
        {"<P CLASS='x' id=y>&lt;&amp;&#20013;&#x41;&bogus;</P>",
         "#document(p[class=x,id=y](\"<&中A&bogus;\"))"},
        {"<p>open <em>never closed", "#document(p(\"open \" em(\"never closed\")))"},
        {"</b>stray close<p>x</i>y</p>", "#document(\"stray close\" p(\"x\" \"y\"))"},
        {"<p>a<br>b<img src=1/>c</p>", "#document(p(\"a\" br \"b\" img[src=1/] \"c\"))"},
        {"a < b <!-- note --> <!doctype html>c", "#document(\"a < b \" \" \" \"c\")"},
        {"<a href=\"u\" href=v>x</a>", "#document(a[href=u,href=v](\"x\"))"},
        {"<p><b><i>x</p>y", "#document(p(b(i(\"x\"))) \"y\")"},
        {"<p attr=\"unclosed>x", "#document(\"<p attr=\"unclosed>x\")"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shape(HtmlDocument(c.html).root()), c.shape) << c.html;
    // Nesting deeper than the limit becomes siblings instead of a deeper tree.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<b>";
    HtmlDocument d(deep + "x");
    // However the 5000 open tags are arranged, the one letter inside them must come through.
    EXPECT_EQ(d.root().InnerText(), "x");
}

TEST_F(RichText, MarkupBecomesTheTextsOwnTags) {
    // The end of a paragraph becomes a line break, so bare text gets none, and a span without a
    // style leaves no tag. For strong around em, the b ends up inside the i. Colour parts are
    // clamped to 0 to 255 and rounded: 300, -4 and 127.5 become 255, 0 and 128, which is FF0080.
    struct Case {
        const char* html;
        const char* shown;
    } cases[] = {
        {"<p>plain <strong>bold</strong></p>", "plain <b>bold</b>\n"},
        {"<p><span style=\"color: rgb(255, 0, 0); font-size: 16px\">red</span></p>",
         "<size=42><color=#FF0000>red</color></size>\n"},
        {"<p><strong><em>x</em></strong></p>", "<i><b>x</b></i>\n"},
        {"<p><span>same</span></p>", "same\n"},
        {"<p><span id=1 style=\"color: rgb(0,0,0)\">id first</span></p>", "id first\n"},
        {"just text", "just text"},
        {"<p><a href=\"https://e/1\">go</a></p>", "<color=#2248DD>go</color>\n"},
        {"<p><span style=\"color: rgb(300, -4, 127.5)\">c</span></p>", "<color=#FF0080>c</color>\n"},
    };
    auto t = Make({0, 900}, {500, 400});
    for (const Case& c : cases) {
        t->richText(c.html);
        EXPECT_EQ(t->text(), c.shown) << c.html;
    }
    t->richText("<p>a <b>b</b></p><p>c</p>");
    // The line break of a paragraph is an entry of its own in nodeText, while displayText leaves
    // the breaks out and runs the paragraphs together.
    EXPECT_EQ(t->nodeText(), (std::vector<std::string>{"a ", "b", "\n", "c", "\n"}));
    EXPECT_EQ(t->displayText, "a bc");
    // poorText drops the tags and, unlike richText, the paragraph's line break too.
    t->poorText("<p>only <b>plain</b></p>");
    EXPECT_EQ(t->text(), "only plain");
}

TEST_F(RichText, LinksCountVisibleCharactersAndABadStyleChangesNothing) {
    auto t = Make({50, 900}, {700, 400});
    t->richText("<p>first line</p><p>see <a href=\"https://e/page\">this page</a></p>");
    auto links = t->hyperlinkInfoList();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].StartIndex, 9 + 3); // "firstline" and "see" without spaces and breaks
    // The link's own text is counted with its space: "this page" is 9 characters, so the end is 12
    // + 9 = 21, although the start left spaces out.
    EXPECT_EQ(links[0].EndIndex, 12 + 9);
    EXPECT_EQ(links[0].Name, "https://e/page");
    std::string before = t->text();
    // Two numbers instead of three, and below it a size that is not a number: both throw
    // FormatError, and they must do so before the text or the links are touched.
    EXPECT_THROW(t->richText("<p><span style=\"color: rgb(1, 2)\">x</span></p>"), FormatError);
    EXPECT_THROW(t->richText("<p><span style=\"font-size: bigpx\">x</span></p>"), FormatError);
    EXPECT_EQ(t->text(), before);
    EXPECT_EQ(t->hyperlinkInfoList().size(), 1u) << "a failed parse keeps the links";
}

TEST_F(RichText, ATapOnEitherLineOfAWrappedLinkOpensItOnce) {
    // The width of 250 is chosen to force a wrap: at size 40 the eight Chinese characters alone
    // need about 320.
    auto t = Make({50, 900}, {250, 400});
    // No space inside the first link: its end counts spaces (which have no quads) as characters.
    t->richText(
        "<p>go <a href=\"https://e/shop\">前往商店购买礼物</a></p><p><a href=\"https://e/two\">two</a></p>");
    Frames(2);
    auto links = t->hyperlinkInfoList();
    ASSERT_EQ(links.size(), 2u);
    ASSERT_EQ(links[0].BoxList.size(), 2u) << "the first link wraps";
    auto tap = [&](Vector2 at) {
        Input::PressTouch(1, at);
        Frames(1);
        Input::ReleaseTouch(1, at);
        Frames(1);
    };
    // 50 and 900 are the topLeft given to Make and must change with it. The y of a box is negative
    // below the top edge, so adding it moves down the canvas.
    auto centre = [](const Rect& r) { return Vector2{50 + r.x + r.width / 2, 900 + r.y + r.height / 2}; };
    tap(centre(links[0].BoxList[0]));
    tap(centre(links[0].BoxList[1]));
    tap(centre(links[1].BoxList[0]));
    // The text covers x 50 to 300 and y 500 to 900, so this tap misses it and must add nothing to
    // the calls.
    tap({500, 100});
    std::vector<std::string> opened;
    for (const auto& c : opener->calls.Calls()) opened.push_back(c.args.at(0));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://e/shop", "https://e/shop", "https://e/two"}));
    Save("rich_text_links.png");
}

namespace {
// A loader that finds no file: the script is handed to Eval as a string, so the test needs no
// modules on disk.
struct NoFiles final : Js::Loader {
    bool FileExists(const std::string&) override { return false; }
    std::string ReadFile(const std::string& specifier, std::string&) override { return specifier; }
};
} // namespace

TEST_F(RichText, JavaScriptSetsANoticeAndItsLinkTapOpensTheAddress) {
    Js::Environment js(MakeRef<NoFiles>());
    // The script finds the canvas by name and builds the notice with the same anchors and pivot as
    // Make. The failing assignment comes last, so the checks below also show that the earlier
    // notice is still in place.
    js.Eval(R"js(
        const E = Native.Engine;
        const rt = E.UI.CreateObject("Notice", E.SceneObject.Find("Canvas").transform);
        rt.anchorMin = new E.Vector2(0, 0);
        rt.anchorMax = new E.Vector2(0, 0);
        rt.pivot = new E.Vector2(0, 1);
        rt.sizeDelta = new E.Vector2(400, 300);
        rt.anchoredPosition = new E.Vector2(50, 900);
        globalThis.notice = rt.sceneObject.AddComponent(Native.Yarlo.ZWRichText);
        notice.fontSize = 40;
        notice.color = new E.Color(0, 0, 0, 1);
        notice.richText = '<p>Read <a href="https://e/n/1">the notice</a> &amp; more</p>';
        globalThis.bad = "";
        try { notice.richText = '<p><span style="color: rgb(1)">x</span></p>'; } catch (e) { bad = String(e); }
    )js",
            "notice.js");
    // Link boxes come from the laid-out text, so the canvas gets frames to build it before BoxList
    // is read.
    Frames(2);
    EXPECT_EQ(js.Eval<std::string>("notice.displayText"), "Read the notice & more");
    EXPECT_EQ(js.Eval<std::string>("notice.hyperlinkInfoList[0].Name"), "https://e/n/1");
    // The parse error crosses into JavaScript as an exception the script can catch, with its
    // message intact.
    EXPECT_NE(js.Eval<std::string>("bad").find("three numbers"), std::string::npos);
    // The centre is returned as a plain array of two numbers, which Eval turns into a vector of
    // floats, so the box itself need not be converted.
    auto box = js.Eval<std::vector<float>>("(() => { const b = notice.hyperlinkInfoList[0].BoxList[0]; "
                                           "return [b.x + b.width / 2, b.y + b.height / 2]; })()");
    ASSERT_EQ(box.size(), 2u);
    // 50 and 900 repeat the anchoredPosition set in the script, since the box is relative to the
    // notice's top left corner.
    Input::PressTouch(1, {50 + box[0], 900 + box[1]});
    Frames(1);
    Input::ReleaseTouch(1, {50 + box[0], 900 + box[1]});
    Frames(1);
    ASSERT_EQ(opener->calls.Calls().size(), 1u);
    EXPECT_EQ(opener->calls.Calls()[0].args.at(0), "https://e/n/1");
    js.Dispose();
}
