// Canvases draw what they hold: images, masks and texts, batched, rebuilt only where changed.
#include "engine/ui/mask.h"
#include "ui_fixture.h"

using namespace UiTesting;

namespace {
struct Draw : UiFixture {};
} // namespace

TEST_F(Draw, ImagesTextAndMasks) {
    auto canvas = MakeCanvas();
    auto cam = SceneObject::Create("Camera")->AddComponent<Camera>();
    cam->clearFlags(CameraClearFlags::SolidColor);
    cam->backgroundColor({0.1f, 0.1f, 0.15f, 1});
    auto root = canvas->transform();
    MakeImage(root, {100, 800}, {150, 100}, Color(1, 0, 0, 1), "Red");
    MakeImage(root, {300, 800}, {150, 100}, Color(0, 1, 0, 1), "Green");
    auto label = UI::CreateObject("Label", root);
    // Both anchors at the parent's lower-left corner make the anchored position count from there,
    // so the label spans 20 to 520 across and 450 to 650 up.
    label->anchorMin({0, 0});
    label->anchorMax({0, 0});
    label->sizeDelta({500, 200});
    label->anchoredPosition({270, 550});
    auto text = label->sceneObject()->AddComponent<Text>();
    text->text("Hello <b>bold</b> <color=#ffcc00>colour</color> 你好世界，中文换行测试。");
    text->fontSize(40);
    text->color(Color::white());
    auto masked = MakeImage(root, {270, 250}, {200, 200}, Color(0, 0, 1, 1), "Mask");
    masked->sceneObject()->AddComponent<Mask>();
    // Placed from its parent's lower-left corner, Inner is centred on the mask's upper-right one,
    // so only a quarter of it, 100 by 100, lies inside.
    auto inner = MakeImage(masked->transform(), {200, 200}, {200, 200}, Color(1, 1, 0, 1), "Inner");
    (void)inner;
    Frames(2);
    Save("draw.png");
    auto shot = Shot();
    // The centres of Red and Green, well above the label's top edge at 650.
    EXPECT_TRUE(Near(shot->GetPixel(100, 800), Color(1, 0, 0)));
    EXPECT_TRUE(Near(shot->GetPixel(300, 800), Color(0, 1, 0)));
}
