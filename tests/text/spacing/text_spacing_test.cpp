// Letter spacing and line breaking on real texts: ZWTextSpacing's shifts for each alignment and
// for two lines, the word spacing scaled by the font size and skipping tags, ZWLineBreak, and the
// game's text that never wraps at spaces.
#include "text/effects/kalvet_text.h"
#include "text/spacing/zw_text_spacing.h"

#include "engine/ui/ui_fixture.h"

using namespace UiTesting;

namespace {

struct TextSpacing : UiFixture {
    Ref<Canvas> canvas;
    TextSpacing() { device = false; }
    void SetUp() override {
        UiFixture::SetUp();
        canvas = MakeCanvas();
    }
    template <class T = Text>
    Ref<T> MakeText(const std::string& s, TextAnchor a, int size = 32) {
        auto rt = UI::CreateObject("Text", canvas->transform());
        rt->sizeDelta({900, 400});
        auto t = rt->sceneObject()->AddComponent<T>();
        t->breakLimit(true);
        t->fontSize(size);
        t->alignment(a);
        t->text(s);
        return t;
    }
    // How far the effect moves the left edge of each quad.
    static std::vector<float> Shifts(const Ref<Text>& t, const Ref<BaseMeshEffect>& effect) {
        std::vector<UIVertex> plain, moved;
        effect->enabled(false);
        Canvas::ForceUpdateCanvases();
        t->builtMesh().GetUIVertexStream(plain);
        effect->enabled(true);
        Canvas::ForceUpdateCanvases();
        t->builtMesh().GetUIVertexStream(moved);
        std::vector<float> out;
        for (std::size_t i = 0; i + 5 < plain.size() && i < moved.size(); i += 6)
            out.push_back(std::round((moved[i].position.x - plain[i].position.x) * 1000) / 1000);
        return out;
    }
};

TEST_F(TextSpacing, SpreadsEachSourceLineKeepingItsAlignment) {
    struct Case {
        const char* text;
        TextAnchor anchor;
        std::vector<float> shifts;
    };
    const Case cases[] = {
        {"abc", TextAnchor::UpperLeft, {0, 2, 4}},
        {"abc", TextAnchor::MiddleRight, {-4, -2, 0}},
        {"abcd", TextAnchor::LowerCenter, {-3, -1, 1, 3}},
        {"abc", TextAnchor::MiddleCenter, {-2, 0, 2}},
        // The line break's quad belongs to the first line; the second starts again at 0.
        {"ab\ncd", TextAnchor::UpperLeft, {0, 2, 4, 0, 2}},
    };
    for (const Case& c : cases) {
        auto t = MakeText(c.text, c.anchor);
        auto sp = t->sceneObject()->AddComponent<Yarlo::ZWTextSpacing>();
        sp->Spacing = 2;
        EXPECT_EQ(Shifts(t, sp), c.shifts) << c.text;
        SceneObject::DestroyImmediate(t->sceneObject());
    }
}

TEST_F(TextSpacing, WordSpaceScalesWithTheSizeAndSkipsTags) {
    auto t = MakeText("abc", TextAnchor::MiddleCenter, 20);
    auto ws = t->sceneObject()->AddComponent<Yarlo::ZWMagicText_WordSpace>();
    ws->offset(10); // 10 x 20 / 100 = 2 a gap
    EXPECT_EQ(Shifts(t, ws), (std::vector<float>{-2, 0, 2}));

    // Two letters with a bold pair around the second: spaced as two characters.
    auto b = MakeText("a<b>b</b>", TextAnchor::UpperLeft, 20);
    auto wb = b->sceneObject()->AddComponent<Yarlo::ZWMagicText_WordSpace>();
    wb->offset(10);
    const auto s = Shifts(b, wb);
    ASSERT_EQ(s.size(), 9u);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[4], 2) << "the letter inside the tags is one gap on";
}

TEST_F(TextSpacing, LineBreakAndNoBreakingSpaces) {
    auto t = MakeText("abcdef", TextAnchor::UpperLeft);
    auto lb = t->sceneObject()->AddComponent<Yarlo::ZWLineBreak>();
    lb->text = t;
    lb->isLineBreak = true;
    lb->lineBreakIndex = 3;
    lb->SetText();
    EXPECT_EQ(t->text(), "abc\ndef");
    t->text("ab");
    lb->SetText();
    EXPECT_EQ(t->text(), "ab\n");
    lb->lineBreakIndex = -1;
    EXPECT_THROW(lb->SetText(), OutOfRangeError);

    auto k = MakeText<KalvetText>("one two three", TextAnchor::UpperLeft);
    k->sceneObject()->AddComponent<NonBreakingSpaceTextComponent>();
    Frames(1);
    EXPECT_EQ(k->text(), "one\xC2\xA0two\xC2\xA0three");
    k->text("new text");
    EXPECT_EQ(k->text(), "new\xC2\xA0text") << "every later text too";
}

} // namespace
