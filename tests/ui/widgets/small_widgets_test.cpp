// Small widgets by touch and by table: a flag button's sub-menu pops open and closed, its
// released click reaches only what the template stored, a toggle switches two panels, the input
// field's caret and select callbacks, typed-text checks and the slider read-out.
#include "engine/ui/ui_fixture.h"

#include "engine/tween/tween.h"
#include "engine/ui/default_controls.h"
#include "ui/widgets/small_widgets.h"

using namespace UiTesting;

namespace {

// Gives each test a fresh canvas and an event system, without which the touches of Tap would reach
// no widget. Screen points in the tests are in pixels, with (270, 480) as the middle.
class Widgets : public UiFixture {
protected:
    Ref<Canvas> canvas;
    void SetUp() override {
        UiFixture::SetUp();
        canvas = MakeCanvas();
        MakeEventSystem();
    }
    // Tweens are killed while the widgets still exist, so none runs on into the next test against
    // an object that is gone.
    void TearDown() override {
        DOTween::KillAll();
        canvas = nullptr;
        UiFixture::TearDown();
    }
    // A frame runs after the press and another after the release, so the event system sees them as
    // two separate steps and can make a click of them.
    static void Tap(Vector2 p) {
        Input::PressTouch(1, p);
        Frames(1);
        Input::ReleaseTouch(1, p);
        Frames(1);
    }
    // With both anchors at the parent's centre, sizeDelta is the full size and anchoredPosition an
    // offset from that centre: {0, -350} on the canvas lands at (270, 130) on the screen.
    Ref<RectTransform> Child(const Ref<Transform>& parent, const std::string& name, Vector2 pos,
                             Vector2 size) {
        auto rt = UI::CreateObject(name, parent);
        rt->anchorMin({0.5f, 0.5f});
        rt->anchorMax({0.5f, 0.5f});
        rt->anchoredPosition(pos);
        rt->sizeDelta(size);
        return rt;
    }
};

TEST_F(Widgets, AFlagButtonsMenuPopsAndItsReleasedClickReachesOnlyStoredCalls) {
    // Made inactive so that its children exist when it is created.
    auto root = Child(canvas->transform(), "Flag", {0, 0}, {200, 80});
    root->sceneObject()->SetActive(false);
    auto button = DefaultControls::CreateButton("Go", root);
    button->name("button");
    Cast<RectTransform>(button->transform())->sizeDelta({200, 80});
    Child(root, "flag", {80, 30}, {20, 20})->sceneObject()->AddComponent<Image>();
    auto menu = Child(root, "subMenu", {0, -100}, {180, 240});
    auto mask = Child(menu, "Mask", {0, 0}, {180, 240});
    Child(mask, "Content", {0, 0}, {180, 240});
    // Added while the root is still inactive, so its set-up waits for SetActive(true), when the
    // button, the flag and the subMenu/Mask/Content chain are all in place.
    auto flag = root->sceneObject()->AddComponent<FlagButton>();
    root->sceneObject()->SetActive(true);
    EXPECT_EQ(menu->sizeDelta(), Vector2(180, 0)) << "closed: no height, the width kept";

    Frames(2); // laid out
    const Vector2 centre{270, 480};
    Tap(centre);
    // The height is compared exactly below, so the pop needs these extra frames to reach its end.
    Frames(4);
    EXPECT_TRUE(flag->menuPoping);
    EXPECT_EQ(menu->sizeDelta(), Vector2(180, 240));
    Tap(centre);
    Frames(4);
    EXPECT_FALSE(flag->menuPoping);
    EXPECT_EQ(menu->sizeDelta(), Vector2(180, 0));

    int runtime = 0;
    flag->SetClick([&runtime] { ++runtime; });
    // The count goes to 1 here and must stay there after ReleaseClick, though the same point is
    // tapped again.
    Tap(centre);
    EXPECT_EQ(runtime, 1);
    flag->ReleaseClick();
    Tap(centre);
    EXPECT_EQ(runtime, 1) << "a run-time handler survived ReleaseClick";
    EXPECT_FALSE(flag->GetAction());
    flag->SetFlag(false);
    EXPECT_FALSE(flag->m_flagImage->sceneObject()->activeSelf());
}

TEST_F(Widgets, ATogglesPanelsAndTheInputFieldsCaretAndCallbacks) {
    auto toggle = DefaultControls::CreateToggle("Switch", canvas->transform());
    auto menu = Child(canvas->transform(), "Menu", {0, 200}, {50, 50})->sceneObject();
    auto panel = Child(canvas->transform(), "Panel", {0, -200}, {50, 50})->sceneObject();
    auto sw = toggle->AddComponent<Yarlo::ZWSwitchPanels>();
    sw->Menu = menu;
    sw->Panel = panel;
    // Both states are checked because the panels are opposites: Menu is active when the toggle is
    // on, Panel when it is off.
    toggle->GetComponent<Toggle>()->isOn(false);
    EXPECT_FALSE(menu->activeSelf());
    EXPECT_TRUE(panel->activeSelf());
    toggle->GetComponent<Toggle>()->isOn(true);
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_FALSE(panel->activeSelf());

    auto fieldObject = Child(canvas->transform(), "Field", {0, -350}, {300, 60})->sceneObject();
    fieldObject->AddComponent<Image>();
    auto text =
        Child(fieldObject->transform(), "Text", {0, 0}, {280, 50})->sceneObject()->AddComponent<Text>();
    auto field = fieldObject->AddComponent<ZWInputField>();
    field->textComponent(text);
    std::vector<std::string> seen;
    field->onSelect = [&seen] { seen.push_back("select"); };
    field->onDeSelect = [&seen] { seen.push_back("deselect"); };
    Frames(1);
    // Nothing in this test sets a width, so the 4 comes from the component itself.
    EXPECT_EQ(field->caretWidth(), 4);
    Tap({270, 480 - 350});
    // The field covers x 120 to 420 and y 100 to 160, so this tap falls outside it and takes the
    // selection away.
    Tap({20, 900});
    EXPECT_EQ(seen, (std::vector<std::string>{"select", "deselect"}));
}

// One refused character fails the whole string, as "ok" with an emoji shows, and empty text fails
// too. The full-width comma passes while the full-width A does not, so that block is not accepted
// as a whole.
TEST(InputHelper, AcceptsAsciiCommonIdeographsAndPunctuationOnly) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"abc", true},
        {"你好，世界", true},
        {"\xef\xbc\x8c", true},  // U+FF0C full-width comma
        {"\xef\xbc\xa1", false}, // U+FF21 full-width A
        {"\xc2\xa5", false},     // U+00A5 yen sign
        {"", false},
        {"ok\xf0\x9f\x98\x80", false}, // an emoji
        {"\xe9\xbe\xa6", false},       // U+9FA6, past the range
    };
    for (const Case& c : cases) EXPECT_EQ(InputHelper::CheckInput(c.text), c.ok) << c.text;
}

TEST_F(Widgets, ASliderReadOutHasTwoDecimals) {
    auto label = Child(canvas->transform(), "Value", {0, 0}, {100, 40})->sceneObject();
    auto text = label->AddComponent<Text>();
    // 0.456 tells rounding from cutting off, which would give 0.45.
    label->AddComponent<SliderText>()->SetText(0.456f);
    EXPECT_EQ(text->text(), "0.46");
}

} // namespace
