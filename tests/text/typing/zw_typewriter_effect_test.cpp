// The typewriter, driven from JavaScript over stepped frames: tags shown whole from the first
// step, plain and continued texts, an immediate finish, the callback half a second after the end,
// and a run started by that callback keeping its flag.
#include "text/typing/zw_typewriter_effect.h"

#include "engine/js/environment.h"

#include "engine/ui/ui_fixture.h"

using namespace UiTesting;

namespace {

struct NoFiles final : Js::Loader {
    bool FileExists(const std::string&) override { return false; }
    std::string ReadFile(const std::string& specifier, std::string&) override { return specifier; }
};

struct Typewriter : UiFixture {
    Typewriter() { device = false; }
    void SetUp() override {
        UiFixture::SetUp();
        Time::UseSteppedClock(0.1f);
        MakeCanvas();
    }
    // Each frame's shown text, until the callback ran or the limit.
    std::vector<std::string> Watch(Js::Environment& js, int limit = 60) {
        std::vector<std::string> seen{js.Eval<std::string>("lb.text")};
        for (int i = 0; i < limit && !js.Eval<bool>("done"); ++i) {
            Frames(1);
            seen.push_back(js.Eval<std::string>("lb.text"));
        }
        return seen;
    }
};

const char* kSetUp = R"js(
    const E = Native.Engine;
    const rt = E.UI.CreateObject("Label", E.SceneObject.Find("Canvas").transform);
    globalThis.lb = rt.sceneObject.AddComponent(E.Text);
    globalThis.tw = rt.sceneObject.AddComponent(Native.Yarlo.ZWTypewriterEffect);
    globalThis.done = false;
)js";

std::vector<std::string> Distinct(const std::vector<std::string>& v) {
    std::vector<std::string> out;
    for (const auto& s : v)
        if (out.empty() || out.back() != s) out.push_back(s);
    return out;
}

} // namespace

TEST_F(Typewriter, TagsShowWholeAndOnlyTheTextBetweenThemGrows) {
    Js::Environment js(MakeRef<NoFiles>());
    js.Eval(kSetUp, "setup.js");
    js.Eval("tw.OnBegin('a<color=red>bc</color>d', false, () => { done = true; })", "begin.js");
    EXPECT_TRUE(js.Eval<bool>("tw.isTyping"));
    const auto seen = Watch(js);
    ASSERT_TRUE(js.Eval<bool>("done"));
    EXPECT_FALSE(js.Eval<bool>("tw.isTyping"));
    EXPECT_EQ(Distinct(seen), (std::vector<std::string>{"<color=red></color>", "a<color=red></color>",
                                                        "a<color=red>b</color>", "a<color=red>bc</color>",
                                                        "a<color=red>bc</color>d"}));
    // Half a second (five frames) passes between the whole text and the callback.
    int whole = 0;
    for (const auto& s : seen) whole += s == "a<color=red>bc</color>d";
    EXPECT_GE(whole, 5);
}

TEST_F(Typewriter, ContinuedImmediateAndReplacedRuns) {
    Js::Environment js(MakeRef<NoFiles>());
    js.Eval(kSetUp, "setup.js");
    js.Eval("lb.text = 'Hi '; tw.OnBegin('\\n\\nthere', true, () => { done = true; })", "continue.js");
    auto seen = Watch(js);
    EXPECT_EQ(seen.back(), "Hi \n\nthere") << "appended after the text shown";
    EXPECT_EQ(Distinct(seen)[0], "Hi ");

    // Leading line breaks of a text alone are dropped at the end.
    js.Eval("done = false; tw.OnBegin('\\nok', false, () => { done = true; })", "breaks.js");
    EXPECT_EQ(Watch(js).back(), "ok");

    // An immediate finish shows the whole text at the next step and stays set.
    js.Eval("done = false; tw.setImmediateShow(true); tw.OnBegin('long text', false, () => { done = true; })",
            "now.js");
    seen = Watch(js);
    EXPECT_EQ(seen[0], "long text");
    EXPECT_TRUE(js.Eval<bool>("tw.immediateShow"));
    js.Eval("tw.setImmediateShow(false)", "clear.js");

    // A new run replaces the running one without its callback; a run that the callback starts
    // keeps its flag.
    js.Eval(R"js(
        globalThis.calls = [];
        tw.OnBegin('first', false, () => calls.push('first'));
        tw.OnBegin('xy', false, () => { calls.push('second'); tw.OnBegin('z', false, () => { calls.push('third'); done = true; }); });
        done = false;
    )js",
            "replace.js");
    for (int i = 0; i < 20 && js.Eval<std::string>("calls.join()") != "second"; ++i) Frames(1);
    EXPECT_EQ(js.Eval<std::string>("calls.join()"), "second");
    EXPECT_TRUE(js.Eval<bool>("tw.isTyping")) << "the run the callback started is typing";
    Watch(js);
    EXPECT_EQ(js.Eval<std::string>("calls.join()"), "second,third");
    EXPECT_FALSE(js.Eval<bool>("tw.isTyping"));

    // An inactive object ignores the request.
    js.Eval("done = false; lb.text = 'kept'; tw.sceneObject.SetActive(false); tw.OnBegin('new', false, () => "
            "{ done = true; })",
            "inactive.js");
    EXPECT_FALSE(js.Eval<bool>("tw.isTyping"));
    EXPECT_EQ(js.Eval<std::string>("lb.text"), "kept");
    js.Dispose();
}
