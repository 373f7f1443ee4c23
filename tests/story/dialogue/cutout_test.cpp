// A dialogue's dimming layer with a hole: the cut-out image draws everywhere but the mask's
// shape, and a tap in the hole reaches the button beneath while one beside it is caught.
#include "engine/ui/mask.h"
#include "engine/ui/selectable.h"
#include "story/dialogue/role/dialogue_cutout.h"
#include "ui_fixture.h"

using namespace UiTesting;
using namespace Game::Dialogue;

namespace {
struct Cutout : UiFixture {};
} // namespace

TEST_F(Cutout, TheDimmingLayerHasAHoleThatPassesTapsThrough) {
    auto canvas = MakeCanvas();
    MakeEventSystem();
    auto root = canvas->transform();
    // Beneath: a green button over the whole screen.
    auto below = MakeImage(root, {270, 480}, {540, 960}, Color(0, 1, 0, 1), "Below");
    auto button = below->sceneObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&clicks] { ++clicks; });
    // The hole: a mask whose shape is not drawn, in the middle.
    auto holeImage = MakeImage(root, {270, 480}, {200, 200}, Color(1, 1, 1, 1), "Hole");
    auto mask = holeImage->sceneObject()->AddComponent<DialogueMask>();
    mask->showMaskGraphic(false);
    // The dimming layer under it, full screen, dark red so that it shows.
    auto dimRect = UI::CreateObject("Dim", holeImage->transform());
    dimRect->anchorMin({0, 0});
    dimRect->anchorMax({0, 0});
    dimRect->sizeDelta({540, 960});
    dimRect->anchoredPosition({100, 100}); // the screen's centre, from the hole's lower left
    auto dim = dimRect->sceneObject()->AddComponent<DialogueImage>();
    dim->color(Color(0.5f, 0, 0, 1));
    Frames(2);
    Save("dialogue_cutout.png");
    auto shot = Shot();
    EXPECT_TRUE(Near(shot->GetPixel(270, 480), Color(0, 1, 0))) << "the hole shows the button";
    EXPECT_TRUE(Near(shot->GetPixel(50, 50), Color(0.5f, 0, 0))) << "the dimming layer around it";
    EXPECT_TRUE(Near(shot->GetPixel(270, 620), Color(0.5f, 0, 0))) << "just above the hole";
    EXPECT_EQ(dim->stencilDepth(), 1);
    auto base = dim->material();
    EXPECT_NE(dim->GetModifiedMaterial(base), base);
    EXPECT_EQ(dim->GetModifiedMaterial(base), dim->GetModifiedMaterial(base))
        << "one shared stencil material";

    auto tap = [](Vector2 at) {
        Input::PressTouch(0, at);
        Frames(1);
        Input::ReleaseTouch(0, at);
        Frames(1);
    };
    tap({270, 480});
    EXPECT_EQ(clicks, 1) << "a tap in the hole reaches the button";
    tap({50, 50});
    EXPECT_EQ(clicks, 1) << "the dimming layer catches a tap beside the hole";
    // Disabled, the mask lets the layer catch every tap.
    mask->enabled(false);
    tap({270, 480});
    EXPECT_EQ(clicks, 1);
}
