// The immediate-mode GUI: its steps, its controls driven by injected touches and typing, the
// overlay over the canvases, and fingers that never reach the canvases below a control.
#include "engine/gui/gui.h"
#include "engine/ui/selectable.h"

#include "../ui/ui_fixture.h"

using namespace UiTesting;

namespace {

struct Gui : UiFixture {
    // GUI pixels are from the top left; touches from the lower left.
    Vector2 At(float x, float y) const { return {x, static_cast<float>(height) - y}; }
    void Tap(Vector2 guiPos) {
        Input::PressTouch(0, At(guiPos.x, guiPos.y));
        Frames(1);
        Input::ReleaseTouch(0, At(guiPos.x, guiPos.y));
        Frames(1);
    }
    static std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const auto& t : GUI::drawnTexts()) out.push_back(t.text);
        return out;
    }
};

// A small panel: a field, a Send button that keeps what was sent, and a counter.
struct Panel : GUIBehaviour {
    std::string command;
    std::vector<std::string> sent;
    std::vector<EventType> steps;
    int clicks = 0;
    void OnGUI() override {
        GUI::Window(0, {20, 100, 500, 300}, Callback<void(int)>([this](int) {
                        command = GUILayout::TextField(command, {GUILayout::Height(60)});
                        GUILayout::BeginHorizontal();
                        if (GUILayout::Button("Send", {GUILayout::Height(50)})) {
                            sent.push_back(command);
                            command.clear();
                        }
                        GUILayout::Label("clicks " + std::to_string(clicks));
                        GUILayout::EndHorizontal();
                    }),
                    "GM");
        steps.push_back(GUIEvent::type()); // Used once a control took the event
    }
};

} // namespace

TEST_F(Gui, StepsControlsTypingAndTexts) {
    auto panel = SceneObject::Create("Panel")->AddComponent<Panel>();
    Frames(1);
    EXPECT_EQ(panel->steps, (std::vector<EventType>{EventType::Layout, EventType::Repaint}))
        << "a frame without input: the layout step, then the drawing step";
    panel->steps.clear();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"GM", "Send", "clicks 0"}));

    // Find the controls where the last pass drew them.
    Rect send;
    for (const auto& t : GUI::drawnTexts())
        if (t.text == "Send") send = t.rect;
    ASSERT_GT(send.width, 0);
    Vector2 field{100, 100 + 42 + 30}; // below the title bar, inside the field

    Tap(field);
    Input::TypeText("gold 1x");
    Frames(1);
    Input::PressKey(KeyCode::Backspace);
    Frames(1);
    Input::ReleaseKey(KeyCode::Backspace);
    Input::TypeText("00 金");
    Frames(1);
    EXPECT_EQ(panel->command, "gold 100 金");
    Input::PressKey(KeyCode::Backspace); // removes the whole CJK character, not one byte of it
    Frames(1);
    Input::ReleaseKey(KeyCode::Backspace);
    Frames(1);
    EXPECT_EQ(panel->command, "gold 100 ");

    panel->steps.clear();
    Tap({send.x + send.width / 2, send.y + send.height / 2});
    EXPECT_EQ(panel->sent, (std::vector<std::string>{"gold 100 "}));
    EXPECT_EQ(panel->command, "");
    EXPECT_NE(std::find(panel->steps.begin(), panel->steps.end(), EventType::Used), panel->steps.end())
        << "the press and the release each had a step, which the button took";

    // A press that leaves the button before it lifts is no click.
    Input::PressTouch(0, At(send.x + 5, send.y + 5));
    Frames(1);
    Input::MoveTouch(0, At(600, 900));
    Frames(1);
    Input::ReleaseTouch(0, At(600, 900));
    Frames(1);
    EXPECT_EQ(panel->sent.size(), 1u);

    // Off: no callback, no pass, nothing drawn.
    std::int64_t passes = GUI::passCount();
    panel->enabled(false);
    Frames(2);
    EXPECT_EQ(GUI::passCount(), passes);
    EXPECT_TRUE(GUI::drawnTexts().empty());
}

TEST_F(Gui, TheOverlayLiesOverTheCanvasesAndKeepsItsFingers) {
    auto canvas = MakeCanvas();
    auto cam = SceneObject::Create("Camera")->AddComponent<Camera>();
    cam->clearFlags(CameraClearFlags::SolidColor);
    cam->backgroundColor({0, 0, 0, 1});
    MakeEventSystem();
    // A red canvas button across the whole screen.
    auto img = MakeImage(canvas->transform(), {270, 480}, {540, 960}, Color(1, 0, 0, 1), "Under");
    auto button = img->sceneObject()->AddComponent<Button>();
    int canvasClicks = 0;
    button->onClick.Add([&] { ++canvasClicks; });
    auto panel = SceneObject::Create("Panel")->AddComponent<Panel>();
    GUI::skin()->window->backgroundColor = {0, 0, 1, 1}; // opaque, to read it back
    Frames(2);
    Save("gui_overlay.png");
    auto shot = Shot();
    EXPECT_TRUE(Near(shot->GetPixel(480, height - 380), Color(0, 0, 1))) << "the window covers the canvas";
    EXPECT_TRUE(Near(shot->GetPixel(270, 100), Color(1, 0, 0))) << "the canvas shows elsewhere";

    Tap({480, 380}); // on the window, over the canvas button
    EXPECT_EQ(canvasClicks, 0) << "a press on the window does not reach the button below";
    Tap({270, 800});
    EXPECT_EQ(canvasClicks, 1) << "away from the GUI the canvas gets its touches";
    GUI::skin(nullptr);
}

TEST_F(Gui, AScrollViewDragsAndClipsItsLines) {
    struct Log : GUIBehaviour {
        Vector2 pos;
        void OnGUI() override {
            GUILayout::BeginArea({0, 0, 400, 300});
            pos = GUILayout::BeginScrollView(pos, {GUILayout::Height(200)});
            for (int i = 0; i < 50; ++i) GUILayout::Label("line " + std::to_string(i));
            GUILayout::EndScrollView();
            GUILayout::EndArea();
        }
    };
    auto log = SceneObject::Create("Log")->AddComponent<Log>();
    Frames(2);
    EXPECT_EQ(log->pos.y, 0);
    Input::PressTouch(0, At(100, 150));
    Frames(1);
    Input::MoveTouch(0, At(100, 50)); // up by 100: the lines follow the finger
    Frames(1);
    EXPECT_FLOAT_EQ(log->pos.y, 100);
    Input::MoveTouch(0, At(100, -5000)); // far past the end: held at the last line
    Frames(1);
    Input::ReleaseTouch(0, At(100, -5000));
    Frames(2);
    float last = log->pos.y;
    EXPECT_GT(last, 100);
    EXPECT_LT(last, 50 * 40);
    auto texts = GUI::drawnTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().text, "line 49");
}
