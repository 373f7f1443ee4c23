/*
 * Builds ready-made UI objects in code: shapes are computed pixel by pixel into white sprites, and
 * controls are assembled from child rectangles and components. Each sprite is made on its first
 * request, held in a static Ref and shared by the controls that use it, while the colour comes
 * from the Image. In the Create functions Child makes the objects, their rectangles are laid out
 * and components added, and a control with parts is then told which children to drive.
 */
#include "engine/ui/default_controls.h"

#include "engine/graphics/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// A white sprite whose alpha is coverage(x, y) for pixel centres in 0..size.
template <class F>
Ref<Sprite> Make(const char* name, int size, float border, F coverage) {
    auto t = MakeRef<Texture2D>(size, size, TextureFormat::RGBA32, false);
    t->name(name);
    t->wrapMode(TextureWrapMode::Clamp);
    std::vector<Color32> px(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float a = std::clamp(coverage(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
            // Adding 0.5 rounds to the nearest byte, since the cast alone cuts off: 0.5 becomes
            // 128, not 127.
            px[static_cast<std::size_t>(y) * size + x] = {255, 255, 255,
                                                          static_cast<std::uint8_t>(a * 255 + 0.5f)};
        }
    t->SetPixels32(px);
    t->Apply(false);
    auto s = Sprite::Create(t, Rect(0, 0, static_cast<float>(size), static_cast<float>(size)), {0.5f, 0.5f},
                            100, {border, border, border, border});
    s->name(name);
    return s;
}

// Signed distance from a point to the edge of a rounded square, negative inside. The point is
// clamped into the inner square spanned by the corner centres, and the radius is taken off the
// distance to it. With size 64 and radius 20, (64, 32) clamps to (44, 32) and gives 0, while (64,
// 64) gives 28.3 - 20 = 8.3. The radius must not exceed half the size, or the clamp bounds cross.
float RoundedDistance(float x, float y, float size, float radius) {
    float cx = std::clamp(x, radius, size - radius), cy = std::clamp(y, radius, size - radius);
    float dx = x - cx, dy = y - cy;
    return std::sqrt(dx * dx + dy * dy) - radius;
}

Ref<RectTransform> Child(const char* name, const Ref<Transform>& parent) {
    return UI::CreateObject(name, parent);
}

// Ties rt to all four edges of its parent; margins are left, bottom, right, top. The last two are
// negated because offsetMax is measured from the upper right corner, where inward is negative.
void Stretch(const Ref<RectTransform>& rt, Vector4 margins = {}) {
    rt->anchorMin({0, 0});
    rt->anchorMax({1, 1});
    rt->offsetMin({margins.x, margins.y});
    rt->offsetMax({-margins.z, -margins.w});
}

Ref<Text> Label(const Ref<Transform>& parent, std::string text, int size, Color color, TextAnchor anchor) {
    auto rt = Child("Text", parent);
    Stretch(rt);
    auto t = rt->sceneObject()->AddComponent<Text>();
    t->text(std::move(text));
    t->fontSize(size);
    t->color(color);
    t->alignment(anchor);
    // Lets a press on the words go to the control underneath.
    t->raycastTarget(false);
    return t;
}

const Color kInk{0.13f, 0.15f, 0.2f, 1};
const Color kTrack{0.85f, 0.87f, 0.91f, 1};

} // namespace

Ref<Sprite> DefaultControls::roundedSprite() {
    // 0.5 - distance gives an edge one pixel wide: full half a pixel inside, half on the line,
    // none half a pixel outside. The border of 24 is wider than the radius of 20, so a whole
    // corner lies within its slice and only straight edges are stretched.
    static Ref<Sprite> s =
        Make("UI Rounded", 64, 24, [](float x, float y) { return 0.5f - RoundedDistance(x, y, 64, 20); });
    return s;
}
Ref<Sprite> DefaultControls::knobSprite() {
    static Ref<Sprite> s = Make("UI Knob", 64, 0, [](float x, float y) {
        float d = std::sqrt((x - 32) * (x - 32) + (y - 32) * (y - 32));
        // A disc of radius 30 in a 64 pixel square, so the soft edge ends before the texture does.
        return 30.5f - d;
    });
    return s;
}
Ref<Sprite> DefaultControls::checkmarkSprite() {
    static Ref<Sprite> s = Make("UI Checkmark", 64, 0, [](float x, float y) {
        // Two strokes: down from the left, then up to the right.
        auto seg = [](float px, float py, float ax, float ay, float bx, float by) {
            float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
            // t is the nearest point along the segment, 0 at a and 1 at b; clamping it gives the
            // strokes round ends and a round joint.
            float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
            float dx = wx - vx * t, dy = wy - vy * t;
            return std::sqrt(dx * dx + dy * dy);
        };
        float d = std::min(seg(x, y, 14, 34, 27, 20), seg(x, y, 27, 20, 51, 46));
        // Half the stroke is 5 pixels: alpha is full up to 4.5 from the line and gone at 5.5.
        return 5.5f - d;
    });
    return s;
}
Ref<Sprite> DefaultControls::shadowSprite() {
    static Ref<Sprite> s = Make("UI Shadow", 128, 56, [](float x, float y) {
        float d = RoundedDistance(x, y, 128, 44);
        // A soft edge that fades out over 20 pixels outside the shape.
        float t = std::clamp((d + 4) / 24.0f, 0.0f, 1.0f);
        return (1 - t) * (1 - t) * 0.55f;
    });
    return s;
}
Ref<Sprite> DefaultControls::spinnerSprite() {
    static Ref<Sprite> s = Make("UI Spinner", 96, 0, [](float x, float y) {
        float dx = x - 48, dy = y - 48;
        float r = std::sqrt(dx * dx + dy * dy);
        float ring = std::min(r - 32, 44 - r) + 0.5f;
        float a = std::atan2(dy, dx);                       // -pi..pi
        float fade = (a + 3.14159265f) / (2 * 3.14159265f); // a tail that fades round the ring
        // Opacity runs from 0.15 at the left side, once round, to 1 on reaching it again; the
        // right side, at angle 0, has 0.575.
        return std::clamp(ring, 0.0f, 1.0f) * (0.15f + 0.85f * fade);
    });
    return s;
}

Ref<SceneObject> DefaultControls::CreatePanel(Ref<Transform> parent) {
    auto rt = Child("Panel", parent);
    rt->sizeDelta({600, 400});
    auto img = rt->sceneObject()->AddComponent<Image>();
    img->sprite(roundedSprite());
    img->type(Image::Type::Sliced);
    img->color({1, 1, 1, 0.96f});
    return rt->sceneObject();
}

Ref<SceneObject> DefaultControls::CreateButton(std::string label, Ref<Transform> parent) {
    auto rt = Child("Button", parent);
    rt->sizeDelta({320, 96});
    auto img = rt->sceneObject()->AddComponent<Image>();
    img->sprite(roundedSprite());
    img->type(Image::Type::Sliced);
    img->color(accentColor());
    auto b = rt->sceneObject()->AddComponent<Button>();
    ColorBlock c;
    c.normalColor = Color::white();
    c.highlightedColor = {0.95f, 0.95f, 0.95f, 1};
    c.pressedColor = {0.8f, 0.8f, 0.85f, 1};
    c.disabledColor = {0.8f, 0.8f, 0.8f, 0.5f};
    b->colors(c);
    Label(rt, std::move(label), 38, Color::white(), TextAnchor::MiddleCenter);
    return rt->sceneObject();
}

Ref<SceneObject> DefaultControls::CreateText(std::string text, Ref<Transform> parent) {
    auto rt = Child("Text", parent);
    rt->sizeDelta({400, 60});
    auto t = rt->sceneObject()->AddComponent<Text>();
    t->text(std::move(text));
    t->color(kInk);
    return rt->sceneObject();
}

Ref<SceneObject> DefaultControls::CreateImage(Ref<Transform> parent) {
    auto rt = Child("Image", parent);
    rt->sceneObject()->AddComponent<Image>();
    return rt->sceneObject();
}

Ref<SceneObject> DefaultControls::CreateRawImage(Ref<Transform> parent) {
    auto rt = Child("RawImage", parent);
    rt->sceneObject()->AddComponent<RawImage>();
    return rt->sceneObject();
}

Ref<SceneObject> DefaultControls::CreateToggle(std::string label, Ref<Transform> parent) {
    auto rt = Child("Toggle", parent);
    rt->sizeDelta({360, 64});
    auto toggle = rt->sceneObject()->AddComponent<Toggle>();
    auto bg = Child("Background", rt);
    bg->anchorMin({0, 0.5f});
    bg->anchorMax({0, 0.5f});
    bg->sizeDelta({56, 56});
    // Hung on the middle of the left edge; 28 is half of the 56 wide box, so with a centred pivot
    // it starts flush with the edge.
    bg->anchoredPosition({28, 0});
    auto bgImg = bg->sceneObject()->AddComponent<Image>();
    bgImg->sprite(roundedSprite());
    bgImg->type(Image::Type::Sliced);
    bgImg->pixelsPerUnitMultiplier(2);
    bgImg->color(kTrack);
    auto mark = Child("Checkmark", bg);
    Stretch(mark, {6, 6, 6, 6});
    auto markImg = mark->sceneObject()->AddComponent<Image>();
    markImg->sprite(checkmarkSprite());
    markImg->color(accentColor());
    markImg->raycastTarget(false);
    auto text = Label(rt, std::move(label), 34, kInk, TextAnchor::MiddleLeft);
    // Replaces the full stretch made by Label: 56 for the box and a gap of 16.
    Stretch(text->rectTransform(), {72, 0, 0, 0});
    toggle->targetGraphic(bgImg);
    toggle->graphic(markImg);
    // Comes last, when the toggle already has the mark it shows and hides.
    toggle->isOn(true);
    return rt->sceneObject();
}

Ref<SceneObject> DefaultControls::CreateSlider(Ref<Transform> parent) {
    auto rt = Child("Slider", parent);
    rt->sizeDelta({420, 48});
    auto slider = rt->sceneObject()->AddComponent<Slider>();
    auto bg = Child("Background", rt);
    bg->anchorMin({0, 0.25f});
    bg->anchorMax({1, 0.75f});
    // The anchors span half of the 48 high slider, 24, and 8 less leaves a 16 high track; the fill
    // area's offsets of 4 and -4 come to the same height.
    bg->sizeDelta({0, -8});
    auto bgImg = bg->sceneObject()->AddComponent<Image>();
    bgImg->sprite(roundedSprite());
    bgImg->type(Image::Type::Sliced);
    bgImg->pixelsPerUnitMultiplier(3);
    bgImg->color(kTrack);
    auto area = Child("Fill Area", rt);
    area->anchorMin({0, 0.25f});
    area->anchorMax({1, 0.75f});
    area->offsetMin({0, 4});
    area->offsetMax({0, -4});
    auto fill = Child("Fill", area);
    fill->sizeDelta({0, 0});
    auto fillImg = fill->sceneObject()->AddComponent<Image>();
    fillImg->sprite(roundedSprite());
    fillImg->type(Image::Type::Sliced);
    fillImg->pixelsPerUnitMultiplier(3);
    fillImg->color(DefaultControls::accentColor());
    fillImg->raycastTarget(false);
    auto handleArea = Child("Handle Slide Area", rt);
    // 24 is half the handle's width, so the handle's edges stay within the slider when its centre
    // reaches either end of this area.
    Stretch(handleArea, {24, 0, 24, 0});
    auto handle = Child("Handle", handleArea);
    handle->sizeDelta({48, 0});
    auto handleImg = handle->sceneObject()->AddComponent<Image>();
    handleImg->sprite(knobSprite());
    auto shadow = handle->sceneObject()->AddComponent<Shadow>();
    shadow->effectColor({0, 0, 0, 0.25f});
    shadow->effectDistance({0, -3});
    slider->fillRect(fill);
    slider->handleRect(handle);
    slider->targetGraphic(handleImg);
    slider->value(0.5f);
    return rt->sceneObject();
}

Ref<SceneObject> DefaultControls::CreateInputField(std::string placeholder, Ref<Transform> parent) {
    auto rt = Child("InputField", parent);
    rt->sizeDelta({480, 96});
    auto img = rt->sceneObject()->AddComponent<Image>();
    img->sprite(roundedSprite());
    img->type(Image::Type::Sliced);
    img->color({0.95f, 0.96f, 0.98f, 1});
    auto outline = rt->sceneObject()->AddComponent<Outline>();
    outline->effectColor({0.75f, 0.78f, 0.85f, 1});
    outline->effectDistance({2, 2});
    auto field = rt->sceneObject()->AddComponent<InputField>();
    auto ph = Label(rt, std::move(placeholder), 34, {0.6f, 0.63f, 0.7f, 1}, TextAnchor::MiddleLeft);
    ph->sceneObject()->name("Placeholder");
    ph->fontStyle(FontStyle::Italic);
    Stretch(ph->rectTransform(), {24, 8, 24, 8});
    // Made after the placeholder with the same margins, so typed text starts where the hint did.
    auto text = Label(rt, "", 34, kInk, TextAnchor::MiddleLeft);
    Stretch(text->rectTransform(), {24, 8, 24, 8});
    field->textComponent(text);
    field->placeholder(ph);
    field->caretColor(accentColor());
    return rt->sceneObject();
}

Ref<SceneObject> DefaultControls::CreateScrollView(Ref<Transform> parent) {
    auto rt = Child("Scroll View", parent);
    rt->sizeDelta({480, 600});
    auto bg = rt->sceneObject()->AddComponent<Image>();
    bg->sprite(roundedSprite());
    bg->type(Image::Type::Sliced);
    bg->color({0.93f, 0.94f, 0.97f, 1});
    auto view = rt->sceneObject()->AddComponent<ScrollRect>();
    auto viewport = Child("Viewport", rt);
    Stretch(viewport, {8, 8, 8, 8});
    viewport->sceneObject()->AddComponent<RectMask2D>();
    auto hit = viewport->sceneObject()->AddComponent<Image>();
    // Alpha 0 adds nothing to the picture; the image is there as a graphic filling the viewport
    // for pointer hits.
    hit->color({1, 1, 1, 0});
    auto content = Child("Content", viewport);
    content->anchorMin({0, 1});
    content->anchorMax({1, 1});
    // Hung from the top edge with the pivot there, so a change of height grows downwards and the
    // top stays put. The viewport is 600 - 16 = 584 high, so a content height of 1200 leaves 616
    // to scroll.
    content->pivot({0.5f, 1});
    content->sizeDelta({0, 1200});
    view->viewport(viewport);
    view->content(content);
    view->horizontal(false);
    return rt->sceneObject();
}

} // namespace Engine
