// Texts: the markup, the quad rule, wrapping and cutting, measuring without drawing, and input
// that is broken in every way drawing something sensible.
#include "engine/base/text.h"
#include "engine/ui/markup.h"
#include "engine/ui/text_generator.h"
#include "ui_fixture.h"

using namespace UiTesting;

namespace {

// Fixes the font size at 32, so the widths and heights chosen in the tests below can be read
// against one known size.
struct Texts : UiFixture {
    TextGenerationSettings Settings(Vector2 size, bool compact = false) {
        TextGenerationSettings s;
        s.fontSize = 32;
        s.generationExtents = size;
        s.pivot = {0, 1};
        s.compact = compact;
        return s;
    }
};

// Parse keeps the characters of recognised tags and marks them; leaving those out gives the text a
// reader would see, as UTF-8.
std::string Shown(const std::string& text) {
    std::vector<MarkupChar> chars;
    Markup::Parse(text, true, chars);
    std::string out;
    for (auto& c : chars)
        if (!c.tag) AppendUtf8(out, c.codePoint);
    return out;
}

} // namespace

// In "<b><i>x</b></i>" the innermost open tag is i, so </b> stays as text while </i> closes. In
// "<<b>>" the outer brackets are text around a real tag.
TEST_F(Texts, MarkupKeepsWhatIsNoCompleteKnownTag) {
    struct Case {
        const char* in;
        const char* shown;
    } cases[] = {
        {"<b>bold</b>", "bold"},
        {"<color=#ff0000>red</color> <size=40>big</size>", "red big"},
        {"<color=\"blue\">q</color>", "q"},
        {"a < b", "a < b"},
        {"<b>open to the end", "open to the end"},
        {"</b>closes nothing", "</b>closes nothing"},
        {"<size=abc>x</size>", "<size=abc>x</size>"},
        {"<unknown>x", "<unknown>x"},
        {"<b><i>x</b></i>", "x</b>"},
        {"<<b>>", "<>"},
        {"<color=#12>x</color>", "<color=#12>x</color>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shown(c.in), c.shown) << c.in;
    std::vector<MarkupChar> chars;
    // The tag's characters are in the result too: "<", "b" and ">" take indexes 0 to 2, so x is at
    // 3.
    Markup::Parse("<b>x</b>y", true, chars);
    EXPECT_TRUE(chars[3].bold);
    EXPECT_FALSE(chars.back().bold);
    // The literal is split because the letter a would otherwise be read as another hex digit of
    // the escape before it. The vector is reused, so the count of five also shows that Parse
    // starts it afresh.
    Markup::Parse("\xff\xfe"
                  "a\xe4\xbd",
                  true, chars);
    ASSERT_EQ(chars.size(), 5u) << "each bad byte is one U+FFFD";
    EXPECT_EQ(chars[0].codePoint, 0xFFFDu);
    EXPECT_EQ(chars[2].codePoint, U'a');
}

TEST_F(Texts, OneQuadPerUtf16UnitOrCompact) {
    auto gen = MakeRef<TextGenerator>();
    const std::string text = "<b>Hi</b> 😀\nyo"; // tags, a space, a surrogate pair, a break
    ASSERT_TRUE(gen->Populate(text, Settings({1000, 500})));
    // Tags count as well: 3 for <b>, 2 for Hi, 4 for </b>, 1 for the space, 2 for the emoji, 1 for
    // the break and 2 for yo make 15 units, hence 60 vertices.
    int units = static_cast<int>(Utf16Length(text));
    EXPECT_EQ(gen->vertexCount(), units * 4);
    EXPECT_EQ(gen->characterCount(), units);
    EXPECT_EQ(gen->characterCountVisible(), units);
    EXPECT_EQ(gen->lineCount(), 2);
    // Top-left, top-right, bottom-right, bottom-left for the first shown glyph (H, after "<b>").
    auto v = gen->verts();
    // The three units of the opening tag hold four vertices each, so the quad of H starts at
    // vertex 12.
    const auto* q = &v[3 * 4];
    EXPECT_LT(q[0].position.x, q[1].position.x);
    EXPECT_EQ(q[1].position.x, q[2].position.x);
    EXPECT_GT(q[1].position.y, q[2].position.y);
    EXPECT_EQ(q[3].position.x, q[0].position.x);
    ASSERT_TRUE(gen->Populate(text, Settings({1000, 500}, true)));
    // Compact mode gives no quad to tags, the space or the break, and one instead of two to the
    // emoji: 20 vertices in place of 60.
    EXPECT_EQ(gen->vertexCount(), 5 * 4) << "H, i, the emoji, y, o";
}

TEST_F(Texts, WrapsAtAllowedBreaksCutsWholeLinesAndMeasuresWithoutDrawing) {
    auto gen = MakeRef<TextGenerator>();
    // The counter is shared by all generators, so the test compares it with its earlier value and
    // not with zero.
    const std::int64_t drawn = TextGenerator::glyphRenders();
    float w = gen->GetPreferredWidth("measure me", Settings({0, 0}));
    float h = gen->GetPreferredHeight("measure me please, now", Settings({120, 0}));
    EXPECT_EQ(TextGenerator::glyphRenders(), drawn) << "measuring draws no glyph";
    EXPECT_GT(w, 100);
    EXPECT_GT(h, 60) << "wrapped to several lines";
    gen->Populate("aaa bbb ccc", Settings({160, 1000}));
    EXPECT_EQ(gen->lineCount(), 2);
    // "aaa bbb " is eight characters long, so the second line starts with the first c.
    EXPECT_EQ(gen->lines()[1].startCharIdx, 8) << "broken after the space, not inside a word";
    // Eight full-width characters of about 32 units, three to a line of 100, need three lines.
    gen->Populate("中文文本换行测试", Settings({100, 1000}));
    EXPECT_GE(gen->lineCount(), 3) << "Chinese breaks between characters";
    gen->Populate("one\ntwo\nthree", Settings({500, 50}));
    // The visible count includes the line break: three letters of "one" plus one. A height of 50
    // has no room for a second line at size 32.
    EXPECT_EQ(gen->characterCountVisible(), 4) << "only the first line fits";
}

TEST_F(Texts, BrokenInputDrawsSomethingAndNeverCrashes) {
    auto canvas = MakeCanvas();
    const char* inputs[] = {
        "<color=#ff0000>unclosed",  "<<<<>>>>", "\xc3\x28\xa0\xa1\xf0\x90\x28", "", "<size=99999>huge</size>",
        "\xee\x80\x80 private use", "\t\r\n\n"};
    Vector2 sizes[] = {{300, 100}, {0, 0}, {-50, -20}, {1, 1}};
    // The texts stay on the canvas, so the frames run with up to 28 of them, including those with
    // empty or negative rectangles.
    for (const char* in : inputs)
        for (Vector2 size : sizes) {
            auto rt = UI::CreateObject("T", canvas->transform());
            rt->sizeDelta(size);
            auto t = rt->sceneObject()->AddComponent<Text>();
            t->text(in);
            t->fontSize(-5);
            EXPECT_NO_THROW(Frames(1)) << in;
            (void)t->preferredWidth();
            (void)t->preferredHeight();
        }
    auto rt = UI::CreateObject("Broken", canvas->transform());
    rt->sizeDelta({400, 100});
    auto t = rt->sceneObject()->AddComponent<Text>();
    t->text("<b>ok</b><size=x>");
    Frames(1);
    EXPECT_GT(t->cachedTextGenerator()->rectExtents().width, 0) << "the broken tag shows as text";
    // No size was set on this text, so this is its default as the getter reports it.
    EXPECT_EQ(t->fontSize(), Text::allowedMinFontSize) << "small sizes rise to 32 without breakLimit";
    t->breakLimit(true);
    t->fontSize(12);
    EXPECT_EQ(t->fontSize(), 12);
    // A line breaks between flags, never inside one (each is a pair of regional indicators).
    auto gen = MakeRef<TextGenerator>();
    TextGenerationSettings s;
    s.fontSize = 32;
    s.horizontalOverflow = HorizontalWrapMode::Wrap;
    // Measuring the flag first keeps the test independent of the font's own glyph widths.
    const float flag = gen->GetPreferredWidth("\U0001F1E8\U0001F1F3", s);
    ASSERT_GT(flag, 0);
    // At half a flag per indicator, three take 1.5 flags and fit into 1.6, while two whole flags
    // need 2. A break that ignored pairs would therefore come after the third indicator.
    s.generationExtents = {flag * 1.6f, 500}; // room for three halves
    gen->Populate("\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5\U0001F1FA", s);
    ASSERT_EQ(gen->lineCount(), 2); // the first flag, then the second and a lone half
    // The index counts UTF-16 units: each indicator takes two, so the first flag covers 0 to 3. A
    // break inside the second flag would give 6.
    EXPECT_EQ(gen->lines()[1].startCharIdx, 4);
    EXPECT_THROW(Font::FromBytes("not a font", "junk"), FormatError);
    EXPECT_TRUE(Font::Default()->HasCharacter(U'中')) << "the Chinese fallback is installed";
}
