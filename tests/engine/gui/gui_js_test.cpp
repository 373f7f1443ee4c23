// The GUI from JavaScript, as the hub's scripts would use it: a GUICallback whose onGUI draws a
// window with a field, a button and a styled label, and a scroll view, driven by injected
// touches and typing; the texts of the last pass are read back from the script.
#include "engine/gui/gui.h"
#include "engine/js/environment.h"
#include "engine/js/loader.h"

#include "../ui/ui_fixture.h"

using namespace UiTesting;

namespace {

// The panel script imports nothing, so a loader without files is enough; a module asked for by
// mistake ends in a KeyError that names it.
class NoFiles final : public Js::Loader {
public:
    bool FileExists(const std::string&) override { return false; }
    std::string ReadFile(const std::string& specifier, std::string&) override {
        throw KeyError("no module " + specifier);
    }
};

// The names at the top level, such as command, sent, scroll and drawn, are what the tests read
// through later Eval calls, so renaming one breaks them. onGUI runs once for each step, not once a
// frame, and has to issue the same controls each time. The skin's label style is shared, which is
// why its size is put back at the end.
constexpr const char* kPanel = R"(
const E = Native.Engine;
var command = "", sent = [], steps = [], scroll = new E.Vector2(0, 0);
const big = new E.GUIStyle();
big.CopyFrom(E.GUI.skin.label);
big.fontSize = 40;
big.textColor = new E.Color(1, 0.5, 0, 1);
const panel = E.SceneObject.Create("Panel").AddComponent(E.GUICallback);
panel.onGUI = () => {
    steps.push(E.GUIEvent.type);
    E.GUI.Window(0, new E.Rect(20, 100, 500, 300), (id) => {
        command = E.GUILayout.TextField(command, E.GUILayout.Height(60));
        E.GUILayout.BeginHorizontal();
        if (E.GUILayout.Button("Send", E.GUILayout.Height(50))) { sent.push(command); command = ""; }
        E.GUILayout.Label("sent " + sent.length);
        E.GUILayout.EndHorizontal();
    }, "GM");
    E.GUI.Label(new E.Rect(20, 420, 400, 60), "大字 big", big);
    // The skin's label style changed for one call and given back, as the console does.
    const label = E.GUI.skin.label, size = label.fontSize;
    label.fontSize = 20;
    E.GUILayout.BeginArea(new E.Rect(20, 500, 300, 200));
    scroll = E.GUILayout.BeginScrollView(scroll, E.GUILayout.Height(200));
    for (let i = 0; i < 30; i++) E.GUILayout.Label("line " + i);
    E.GUILayout.EndScrollView();
    E.GUILayout.EndArea();
    label.fontSize = size;
};
function drawn(text) { return E.GUI.drawnTexts.find((t) => t.text === text) || null; }
)";

struct GuiJs : UiFixture {
    std::unique_ptr<Js::Environment> env;
    void SetUp() override {
        UiFixture::SetUp();
        // Comes after the base SetUp, since the script creates its scene object as soon as it is
        // evaluated; TearDown goes in the reverse order.
        env = std::make_unique<Js::Environment>(MakeRef<NoFiles>());
        env->Eval(kPanel);
    }
    void TearDown() override {
        env.reset();
        UiFixture::TearDown();
    }
    // Shares its name with the namespace, which does no harm: a name before :: is looked up among
    // namespaces and types only, so Js::Environment still resolves.
    std::string Js(const std::string& code) { return env->Eval<std::string>(code); }
    float JsNumber(const std::string& code) { return env->Eval<float>(code); }
    // GUI positions count down from the top and touches count up from the bottom, so GUI y 172
    // becomes height - 172.
    Vector2 At(float x, float y) const { return {x, static_cast<float>(height) - y}; }
    // Press and release fall in separate frames, so the GUI handles each in a pass of its own.
    void Tap(float x, float y) {
        Input::PressTouch(0, At(x, y));
        Frames(1);
        Input::ReleaseTouch(0, At(x, y));
        Frames(1);
    }
};

} // namespace

TEST_F(GuiJs, ScriptsDrawWindowsTypeIntoFieldsPressButtonsAndStyleLabels) {
    Frames(1);
    EXPECT_EQ(Js("JSON.stringify(steps)"), "[8,7]") << "the layout step, then the drawing step";
    // The empty text field adds no entry, so Send follows the window's title directly.
    EXPECT_EQ(Js("E.GUI.drawnTexts.slice(0, 4).map((t) => t.text).join('|')"), "GM|Send|sent 0|大字 big");
    EXPECT_EQ(JsNumber("drawn('大字 big').fontSize"), 40.0f) << "a script's own style";
    EXPECT_EQ(Js("String(drawn('大字 big').color.g)"), "0.5");
    EXPECT_EQ(JsNumber("drawn('line 0').fontSize"), 20.0f) << "the skin's label style, changed for the view";
    EXPECT_NE(JsNumber("E.GUI.skin.label.fontSize"), 20.0f) << "and given back";

    // 172 is the window's top at 100, the title bar's 42 and half of the field's height of 60. The
    // tap gives the field the focus that the typing below needs.
    Tap(100, 100 + 42 + 30); // inside the field, below the title bar
    Input::TypeText("gold 100 金币");
    Frames(1);
    EXPECT_EQ(Js("command"), "gold 100 金币");
    // The button's place is taken from the drawn text, so the test does not depend on how the
    // layout divides the row.
    float sx = JsNumber("drawn('Send').rect.x + drawn('Send').rect.width / 2");
    float sy = JsNumber("drawn('Send').rect.y + drawn('Send').rect.height / 2");
    Tap(sx, sy);
    EXPECT_EQ(Js("JSON.stringify(sent)"), "[\"gold 100 金币\"]");
    EXPECT_EQ(Js("command"), "");
    EXPECT_EQ(Js("String(drawn('sent 1') !== null)"), "true");
    EXPECT_TRUE(GUI::IsOverGUI(At(sx, sy)));

    // Dragging the scroll view moves its position, which the script keeps.
    float y5 = JsNumber("drawn('line 5').rect.y");
    Input::PressTouch(0, At(100, 650));
    Frames(1);
    // Four moves of 30 bring the finger from 650 to 530, where it is then lifted. Of these 120
    // pixels the checks ask for more than 60, not for the exact distance.
    for (int i = 1; i <= 4; ++i) {
        Input::MoveTouch(0, At(100, 650 - 30.0f * static_cast<float>(i)));
        Frames(1);
    }
    Input::ReleaseTouch(0, At(100, 530));
    Frames(1);
    EXPECT_GT(JsNumber("scroll.y"), 60.0f);
    EXPECT_LT(JsNumber("drawn('line 5').rect.y"), y5 - 60) << "the lines move up with the view";

    // Turned off from the script: no pass, nothing drawn.
    env->Eval("panel.enabled = false;");
    std::int64_t passes = GUI::passCount();
    Frames(2);
    EXPECT_EQ(GUI::passCount(), passes);
    EXPECT_EQ(Js("String(E.GUI.drawnTexts.length)"), "0");
}
