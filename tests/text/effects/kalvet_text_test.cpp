// The game's self-fitting text: it keeps a size that fits, shrinks a point at a time until the
// whole text shows, stops at its minimum, and leaves the size alone when fitting is off.
#include "text/effects/kalvet_text.h"

#include "engine/ui/ui_fixture.h"

using namespace UiTesting;

namespace {

struct Fitting : UiFixture {
    Ref<Canvas> canvas;
    void SetUp() override {
        UiFixture::SetUp();
        canvas = MakeCanvas();
    }
    Ref<KalvetText> Make(Vector2 size, const std::string& s, int fontSize) {
        auto rt = UI::CreateObject("Label", canvas->transform());
        rt->sizeDelta(size);
        auto t = rt->sceneObject()->AddComponent<KalvetText>();
        t->breakLimit(true);
        t->fontSize(fontSize);
        t->text(s);
        return t;
    }
};

} // namespace

TEST_F(Fitting, ShrinksUntilTheWholeTextShowsAndStopsAtItsMinimum) {
    const std::string longText = "a text far too long for its small box, which must shrink to show it all";
    struct Case {
        Vector2 box;
        const char* text;
        bool fit, breakLimit;
        int expect; // -1: smaller than authored, 0: as authored
    } cases[] = {
        {{400, 100}, "fits", true, true, 0},
        {{300, 120}, longText.c_str(), true, true, -1},
        {{300, 120}, longText.c_str(), false, true, 0},
        {{20, 5}, longText.c_str(), true, false, 32},
        {{20, 2}, longText.c_str(), true, true, 1},
        {{300, 120}, "", true, true, 0},
    };
    for (const Case& c : cases) {
        auto t = Make(c.box, c.text, 60);
        t->isCalculateSize = c.fit;
        t->breakLimit(c.breakLimit);
        t->fontSize(60);
        t->SetVerticesDirty();
        Frames(2);
        if (c.expect == 0)
            EXPECT_EQ(t->actualFontSize(), 60) << c.text;
        else if (c.expect < 0)
            EXPECT_LT(t->actualFontSize(), 60) << c.text;
        else
            EXPECT_EQ(t->actualFontSize(), c.expect) << c.text;
        if (c.expect < 0) {
            // The size chosen shows everything, one point more would not.
            EXPECT_EQ(t->cachedTextGenerator()->characterCountVisible(),
                      t->cachedTextGenerator()->characterCount());
            TextGenerationSettings s = t->GetGenerationSettings(t->rectTransform()->rect().size());
            s.fontSize = static_cast<float>(t->actualFontSize() + 1);
            auto probe = MakeRef<TextGenerator>();
            probe->Populate(c.text, s);
            EXPECT_LT(probe->characterCountVisible(), probe->characterCount());
        }
        if (std::string(c.text).empty()) EXPECT_EQ(t->builtMesh().currentVertCount(), 0);
        t->sceneObject()->SetActive(false);
    }
}
