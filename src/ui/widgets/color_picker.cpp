/*
 * Runs a colour picker made of a hue ring, a shade square with a cursor, and a panel of sliders,
 * fields and buttons. ColorManager joins them: a hue from the ring repaints the square, the cursor
 * then reports its position, and the colour sampled there goes out through onCallbackDrag and back
 * to the panel. Slider changes take the same way through the square. The parts share two statics
 * of ColorManager: isDrag, true while the ring or square is dragged, and the end callback, called
 * on release. The calls are synchronous and nested, so the order of statements in the handlers
 * matters.
 */
#include "ui/widgets/color_picker.h"

#include "engine/base/log.h"
#include "engine/base/number.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/sprite.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "render/settings/render_pipeline_setting_manager.h"

#include <cmath>

using namespace Engine;

namespace {

// kYellow has 235/255 green and 4/255 blue instead of 1 and 0. Both hue tables use it, so changing
// it shifts the drawn ring and the picked colours together.
constexpr Color kWhite{1, 1, 1, 1}, kBlack{0, 0, 0, 1}, kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1},
    kBlue{0, 0, 1, 1}, kCyan{0, 1, 1, 1}, kMagenta{1, 0, 1, 1}, kYellow{1, 235.0f / 255, 4.0f / 255, 1};
constexpr float kDegToRad = 3.1415927f / 180.0f;

// A float that scripts may have set, as a whole number inside [lo, hi] (NaN counts as lo).
int WholeIn(float v, int lo, int hi) {
    // The negated test is what catches NaN. Both bounds are checked before the cast because
    // converting a float outside int's range is undefined. Truncation goes towards zero, so -0.5
    // with lo = -1 gives 0.
    if (!(v >= static_cast<float>(lo))) return lo;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(v); // truncation, as the picker has always measured
}

Color Over255(Color c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// The six 60° rows of a hue table, each a lerp from one colour to the next.
Color HueRow(const Color (&stops)[7], float angle, bool lowerInclusive) {
    // Rows exclude their start and include their end: 60 is the end of row 0, and 90 lies halfway
    // through row 1. Angle 0 therefore belongs to a row only with lowerInclusive; an angle in no
    // row, NaN included, gives white.
    for (int i = 0; i < 6; ++i) {
        float start = 60.0f * static_cast<float>(i), end = start + 60;
        bool inside =
            (i == 0 && lowerInclusive) ? (angle >= start && angle <= end) : (angle > start && angle <= end);
        if (inside) return Color::Lerp(stops[i], stops[i + 1], (angle - start) / 60.0f);
    }
    return kWhite;
}

} // namespace

// ---- ColorManager ----

Callback<void(Color)>& ColorManager::EndCallback() {
    static auto* end = new Callback<void(Color)>(); // outlives every script environment
    return *end;
}

Ref<Camera> ColorManager::UICamera() {
    auto settings = RPS::RenderPipelineSettingManager::Instance();
    return settings ? settings->UICamera() : nullptr;
}

// A failed conversion is logged and gives (0, 0), which the caller cannot tell from a real hit
// there. In ColorRGB::Pick it leads to angle 0, which is red.
Vector2 ColorManager::ScreenPointToLocalPointInRectangleByCustomRect(const Ref<RectTransform>& rect,
                                                                     Vector2 argV2) {
    Vector2 local;
    Ref<Camera> cam = UICamera();
    if (rect && RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, argV2, cam.Get(), local))
        return local;
    Log::Error("ScreenPointToLocalPointInRectangle Error");
    return {0, 0};
}

void ColorManager::OnStart() {
    Ref<ColorManager> self(this);
    // The listener has to be in place before anything calls UpdateColorByPos, which throws while
    // onPosChange has none.
    if (colorCircle)
        colorCircle->onPosChange.Add([self](Vector2 pos) {
            if (self) self->OnDragValueChangedPos(pos);
        });
    if (colorRGB)
        colorRGB->onColorChange = [self](Color c) {
            if (self) self->OnCRGBValueChanged(c);
        };
    if (colorToolsPanel) {
        colorToolsPanel->onColorChange = [self](Color c) {
            if (self) self->OnCTPValueChanged(c);
        };
        colorToolsPanel->Init(nullptr);
        // The current colour goes first because SetSliderValue paints the slider pictures from it,
        // not from its own argument.
        colorToolsPanel->SetCurrentColor(getColor);
        colorToolsPanel->SetSliderValue(getColor);
    }
    // OnSetColor hangs on onCallbackDrag, so invoking that event is enough to update the result
    // image and tell the scripts.
    onCallbackDrag.Add([self](Color c) {
        if (self) self->OnSetColor(c);
    });
}

void ColorManager::OnSetColor(Color color) {
    if (imageResult) imageResult->color(color);
    if (onColorChanged) onColorChanged(color);
}

void ColorManager::OnDragValueChangedPos(Vector2 pos) {
    if (!colorPanel) return;
    getColor = colorPanel->GetColorByPosition(pos);
    // The square holds no alpha; it comes from the toggle as 1 or 0, and is 1 when there is no
    // toggle.
    getColor.a =
        colorToolsPanel && colorToolsPanel->tgAlpha ? (colorToolsPanel->tgAlpha->isOn() ? 1.0f : 0.0f) : 1.0f;
    onCallbackDrag.Invoke(getColor);
    if (!colorToolsPanel) return;
    // The slider pictures made here still use the panel's previous colour: a single tap on the
    // square changes the result, not the sliders.
    // Inside a ring change the sliders are written again right after with this same colour (and
    // the panel's colour set below), so writing them here too would change nothing that lasts.
    if (isDrag && !inRingChange_) colorToolsPanel->SetSliderValue(getColor);
    colorToolsPanel->SetCurrentColor(getColor);
}

// Nothing is reported directly here. UpdateColorByPos comes back through OnDragValueChangedPos,
// which samples the repainted square, replaces getColor and invokes onCallbackDrag. The square
// must therefore be repainted first, and the sliders at the end get the sampled colour.
void ColorManager::OnCRGBValueChanged(Color c) {
    getColor = c;
    if (colorPanel) colorPanel->SetColorPanel(c);
    if (colorCircle) {
        inRingChange_ = true;
        // UpdateColorByPos can throw, and so can a listener it reaches. If inRingChange_ stayed
        // true, later drags on the square would no longer move the sliders.
        try {
            colorCircle->UpdateColorByPos();
        } catch (...) {
            inRingChange_ = false;
            throw;
        }
        inRingChange_ = false;
    }
    if (colorToolsPanel) colorToolsPanel->SetSliderValue(getColor);
}

void ColorManager::OnCTPValueChanged(Color c) {
    // Holds c just until UpdateColorByPos samples the repainted square and overwrites it; the last
    // Invoke then sends the sampled colour. Without a circle, c itself goes out.
    getColor = c;
    if (colorPanel) colorPanel->SetColorPanel(c);
    if (colorCircle) colorCircle->UpdateColorByPos();
    onCallbackDrag.Invoke(getColor); // so the scripts hear this colour twice
}

// ---- ColorCircle ----

void ColorCircle::UpdateColorByPos() {
    if (onPosChange.Count() == 0) throw StateError("ColorCircle.UpdateColorByPos: onPosChange is not set");
    auto rt = GetComponent<RectTransform>();
    onPosChange.Invoke(rt ? rt->anchoredPosition() : Vector2{});
}

// ---- ColorPanel ----

void ColorPanel::Ensure() {
    if (tex2d) return;
    tex2d = MakeRef<Texture2D>(TexPixelLength, TexPixelLength, TextureFormat::RGB24, true);
    tex2d->name("ColorPanel");
    arrayColor.resize(static_cast<std::size_t>(TexPixelLength * TexPixelLength));
}

void ColorPanel::OnStart() {
    if (auto rt = GetComponent<RectTransform>()) rt->sizeDelta({panelWidth, panelWidth});
    Ensure();
    SetColorPanel(_curColor);
    if (circleRect) circleRect->anchoredPosition({99, 99});
    // One assignment is enough: the texture is made once and later repainted in place.
    if (ri) ri->texture(tex2d);
}

void ColorPanel::SetColorPanel(Color end) {
    Ensure();
    // In single precision, as the gradient has always been made: the left edge black to white,
    // the top edge white to the corner colour, the bottom row black.
    const Color stepX = Over255(end - kWhite);
    // Steps are 1/255 of the whole difference, so index 255 reaches the end colour. With red as
    // the corner, x = 51 gives a top of (1, 0.8, 0.8), and y = 51 in that column gives (0.2, 0.16,
    // 0.16).
    for (int x = 0; x < TexPixelLength; ++x) {
        const Color top = kWhite + stepX * static_cast<float>(x);
        const Color stepY = Over255(top - kBlack);
        for (int y = 0; y < TexPixelLength; ++y)
            arrayColor[static_cast<std::size_t>(y * TexPixelLength + x)] =
                Color32::FromColor(kBlack + stepY * static_cast<float>(y));
    }
    tex2d->SetPixels32(arrayColor);
    tex2d->Apply();
}

Color ColorPanel::GetColorByPosition(Vector2 pos) const {
    if (!tex2d) return kBlack;
    // ratioWidth turns panel units into texture pixels. The range goes one index past both edges,
    // so a position far outside reaches GetPixel as -1 or TexPixelLength.
    Color c = tex2d->GetPixel(WholeIn(pos.x / ratioWidth, -1, TexPixelLength),
                              WholeIn(pos.y / ratioWidth, -1, TexPixelLength));
    c.a = 1;
    return c;
}

void ColorPanel::MoveCursor(const Ref<PointerEventData>& e, bool clamp) {
    auto rt = GetComponent<RectTransform>();
    if (!circleRect || !rt) return;
    Vector3 world;
    // If the conversion fails the cursor stays where it is, but its colour is still sampled and
    // reported.
    if (RectTransformUtility::ScreenPointToWorldPointInRectangle(*rt, e->position, e->pressEventCamera(),
                                                                 world))
        circleRect->position(world);
    if (clamp) {
        Rect r = rt->rect();
        Vector2 p = circleRect->anchoredPosition();
        // A drag can leave the panel, so the cursor is held inside: a width of 200 allows 0 to
        // 199. The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // permit.
        p.x = std::clamp(p.x, 0.0f, std::max(0.0f, r.width - 1));
        p.y = std::clamp(p.y, 0.0f, std::max(0.0f, r.height - 1));
        circleRect->anchoredPosition(p);
    }
    _bColorDirty = true;
    // Kept for OnPointerUp; the manager samples the square again by itself when the circle reports
    // its position.
    _curColor = GetColorByPosition(circleRect->anchoredPosition());
    if (auto circle = circleRect->GetComponent<ColorCircle>()) circle->UpdateColorByPos();
}

void ColorPanel::OnPointerDown(const Ref<PointerEventData>& e) {
    MoveCursor(e, false);
}

void ColorPanel::OnDrag(const Ref<PointerEventData>& e) {
    // Set before the cursor moves, because OnDragValueChangedPos reads it during that call to
    // decide whether the sliders follow.
    ColorManager::isDrag = true;
    MoveCursor(e, true);
}

void ColorPanel::OnEndDrag(const Ref<PointerEventData>&) {
    ColorManager::isDrag = false;
}

void ColorPanel::OnPointerUp(const Ref<PointerEventData>&) {
    // A release with no pick since the last one reports nothing.
    if (!_bColorDirty) return;
    _bColorDirty = false;
    if (auto& end = ColorManager::EndCallback()) end(_curColor);
}

// ---- ColorRGB ----

float ColorRGB::TransformAngle360(float angle) {
    return angle < 0 ? angle + 360 : angle;
}

// Measures clockwise from `from` to `to`, ignoring z: from (1, 0), the vector (0, -1) gives 90 and
// (0, 1) gives -90, returned as 270. A vector without length gives 0, and the clamp keeps rounding
// from pushing acos out of its range.
float ColorRGB::GetAngleByVector(Vector3 from, Vector3 to) {
    const float la = std::sqrt(from.x * from.x + from.y * from.y), lb = std::sqrt(to.x * to.x + to.y * to.y);
    if (!(la > 0) || !(lb > 0)) return 0;
    float cosine = std::clamp((from.x * to.x + from.y * to.y) / (la * lb), -1.0f, 1.0f);
    float angle = std::acos(cosine) / kDegToRad;
    if (to.x * from.y - to.y * from.x < 0) angle = -angle; // z of to x from
    return TransformAngle360(angle);
}

Color ColorRGB::GetColorByAnnulusColor(float anlge) const {
    static const Color stops[7] = {kRed, kYellow, kGreen, kCyan, kBlue, kMagenta, kRed};
    return HueRow(stops, anlge, false);
}

Color ColorRGB::GetColorBySliderValue(float value) const {
    if (!tex2d) return {0, 0, 0, 0};
    return tex2d->GetPixel(0, WholeIn((1 - value) * 199, 0, TexPixelHeight - 1));
}

void ColorRGB::OnStart() {
    // The stops run the other way round than in GetColorByAnnulusColor because r is measured
    // clockwise here, while Pick passes a counterclockwise angle.
    static const Color stops[7] = {kYellow, kRed, kMagenta, kBlue, kCyan, kGreen, kYellow};
    const int n = TexPixelHeight;
    arrayColor.assign(static_cast<std::size_t>(n * n), Color{0, 0, 0, 0});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float u = static_cast<float>(x) / 200.0f, v = static_cast<float>(y) / 200.0f;
            float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
            // Pixels outside the band keep the transparent colour from the assign above.
            if (d < 0.34f || d > 0.42f) continue;
            float r = GetAngleByVector({0.5f, 1, 0}, {u - 0.5f, v - 0.5f, 0});
            // A pixel in the reference direction, such as x = 134, y = 168, can give an angle of
            // exactly 0, which would be white without the inclusive start.
            Color c = HueRow(stops, r, true);
            // Opaque across most of the band, with soft edges: d = 0.35 gives 6 * 0.25 = 1.5, cut
            // to 1, while d = 0.341 gives 6 * 0.025 = 0.15.
            c.a = std::clamp(6 * (1 - std::fabs(0.38f - d) / 0.04f), 0.0f, 1.0f);
            arrayColor[static_cast<std::size_t>(y * n + x)] = c;
        }
    tex2d = MakeRef<Texture2D>(n, n, TextureFormat::RGBA32, true);
    tex2d->name("ColorRGB");
    tex2d->filterMode(FilterMode::Trilinear);
    tex2d->SetPixels(arrayColor);
    tex2d->Apply();
    if (ri) ri->texture(tex2d);
    if (imageSelected)
        if (auto rt = imageSelected->rectTransform()) rt->sizeDelta({2, 19});
}

void ColorRGB::Pick(const Ref<PointerEventData>& e) {
    Vector2 local = ColorManager::ScreenPointToLocalPointInRectangleByCustomRect(
        ri ? ri->rectTransform() : nullptr, e->position);
    // Only the direction from the centre counts, not the distance, so a touch inside or outside
    // the drawn band picks a hue too.
    float theta = GetAngleByVector({1, 0, 0}, {local.x, local.y, 0});
    if (imageSelected)
        if (auto rt = imageSelected->rectTransform()) {
            // Places the marker on a circle of radius 98, clockwise from the right: theta 0 gives
            // (98, 0), theta 90 gives (0, -98). The rotation below keeps its long side pointing
            // along the radius.
            rt->anchoredPosition(
                {98 * std::sin((theta + 90) * kDegToRad), 98 * std::cos((theta + 90) * kDegToRad)});
            rt->localEulerAngles({0, 0, 270 - theta});
        }
    _bColorDirty = true;
    // Turns the clockwise angle into a counterclockwise one. Theta 90 becomes 270, halfway from
    // blue to magenta; theta 0 becomes 360, the included end of the last row, red.
    _curColor = GetColorByAnnulusColor(360 - theta);
    if (onColorChange) onColorChange(_curColor);
}

void ColorRGB::OnPointerDown(const Ref<PointerEventData>& e) {
    Pick(e);
}

void ColorRGB::OnDrag(const Ref<PointerEventData>& e) {
    ColorManager::isDrag = true;
    Pick(e);
}

void ColorRGB::OnEndDrag(const Ref<PointerEventData>&) {
    ColorManager::isDrag = false;
}

void ColorRGB::OnPointerUp(const Ref<PointerEventData>&) {
    if (!_bColorDirty) return;
    _bColorDirty = false;
    if (auto& end = ColorManager::EndCallback()) end(_curColor);
}

// ---- ColorToolsPanel ----

Ref<Slider> ColorToolsPanel::SliderOf(int k) const {
    return k == 1 ? sliderR : k == 2 ? sliderG : sliderB;
}
Ref<Image> ColorToolsPanel::ImageOf(int k) const {
    return k == 1 ? imageR : k == 2 ? imageG : imageB;
}
Ref<InputField> ColorToolsPanel::FieldOf(int k) const {
    return k == 1 ? ifR : k == 2 ? ifG : ifB;
}

void ColorToolsPanel::OnStart() {
    Ref<ColorToolsPanel> self(this);
    for (int k = 1; k <= 3; ++k) {
        if (auto field = FieldOf(k)) {
            field->text("0");
            field->onEndEdit.Add([self, k](std::string text) {
                if (self) self->FieldEdited(k, text);
            });
        }
        if (auto slider = SliderOf(k))
            slider->onValueChanged.Add([self, k](float v) {
                if (self) self->SliderMoved(k, v);
            });
    }
    if (tgAlpha)
        tgAlpha->onValueChanged.Add([self](bool on) {
            if (!self) return;
            self->getColor.a = on ? 1.0f : 0.0f;
            if (self->onColorChange) self->onColorChange(self->getColor);
        });
    if (btnCaptureColor)
        btnCaptureColor->onClick.Add([self] {
            if (!self) return;
            self->getColor = self->captureColor;
            if (self->onColorChange) self->onColorChange(self->getColor);
        });
    if (btnPicture)
        btnPicture->onClick.Add([self] {
            if (self && self->callTools) self->callTools();
        });
}

void ColorToolsPanel::OnDestroy() {
    // The panel made these textures in RebuildSprite and has to destroy them itself.
    for (auto& t : textures_)
        if (t) t->Destroy();
}

void ColorToolsPanel::SliderMoved(int k, float value) {
    // SetSliderValue moves the sliders with executeEvent off; without this test those moves would
    // come back as user input.
    if (!executeEvent) return;
    if (auto field = FieldOf(k)) field->text(std::to_string(WholeIn(value * 255, -255, 255)));
    Color c = getColor;
    (k == 1 ? c.r : k == 2 ? c.g : c.b) = value;
    c.a = 1;
    getColor = c;
    // Called before the pictures are rebuilt, because the manager may answer with SetCurrentColor
    // and RebuildSprite paints from getColor.
    if (onColorChange) onColorChange(getColor);
    for (int other = 1; other <= 3; ++other)
        if (other != k) RebuildSprite(other);
}

// The typed number goes through the slider: "51" sets it to 0.2, and the slider's change event
// then runs SliderMoved, which updates the colour and tells the manager.
void ColorToolsPanel::FieldEdited(int k, const std::string& text) {
    if (executeEvent)
        if (auto slider = SliderOf(k)) {
            float n = 0;
            if (!TryParseFloat(text, n))
                Log::Error("ColorToolsPanel: '" + text + "' is not a number"); // the slider keeps its value
            else
                slider->value(n / 255.0f);
        }
    for (int other = 1; other <= 3; ++other)
        if (other != k) RebuildSprite(other);
}

void ColorToolsPanel::Init(Callback<void()> toolsCall) {
    callTools = std::move(toolsCall);
    if (tgAlpha) tgAlpha->isOn(true);
    // Without a tools callback the picture button would do nothing, so it is hidden.
    if (btnPicture) btnPicture->sceneObject()->SetActive(static_cast<bool>(callTools));
}

void ColorToolsPanel::SetSliderValue(Color c) {
    // Must be true again at the end, or SliderMoved and FieldEdited would go on ignoring the user.
    // getColor is not touched; callers set it with SetCurrentColor.
    executeEvent = false;
    for (int k = 1; k <= 3; ++k) {
        float v = k == 1 ? c.r : k == 2 ? c.g : c.b;
        if (auto field = FieldOf(k)) field->text(std::to_string(WholeIn(v * 255, -255, 255)));
        if (auto slider = SliderOf(k)) slider->value(v);
    }
    for (int k = 1; k <= 3; ++k) RebuildSprite(k);
    executeEvent = true;
}

void ColorToolsPanel::SetCaptureColor(Color color) {
    // Just stored and shown on the button; a click on it makes this the current colour.
    captureColor = color;
    if (btnCaptureColor)
        if (auto image = btnCaptureColor->GetComponent<Image>()) image->color(color);
}

void ColorToolsPanel::SetCurrentColor(Color color) {
    getColor = color;
}

void ColorToolsPanel::RebuildSprite(int k) {
    auto image = ImageOf(k);
    if (!image || !imageB) return;
    // The size of imageB serves for all three pictures, so without it none is built.
    Rect size = imageB->rectTransform()->rect();
    const int w = WholeIn(size.width, 0, 4096), h = WholeIn(size.height, 0, 4096);
    if (w < 1 || h < 1) return;
    auto texture = MakeRef<Texture2D>(w, h, TextureFormat::RGBA32, false);
    pixels_.resize(static_cast<std::size_t>(w * h));
    for (int i = 0; i < w; ++i) {
        // Column i shows the current colour with channel k replaced by i / w: with w = 200, column
        // 50 has 0.25 and the last one 0.995.
        Color c = getColor;
        (k == 1 ? c.r : k == 2 ? c.g : c.b) = static_cast<float>(i) / static_cast<float>(w);
        c.a = 1;
        const Color32 p = Color32::FromColor(c);
        for (int j = 0; j < h; ++j) pixels_[static_cast<std::size_t>(j * w + i)] = p;
    }
    texture->SetPixels32(pixels_);
    texture->Apply(false);
    image->sprite(Sprite::Create(texture, {0, 0, static_cast<float>(w), static_cast<float>(h)}, {0, 0}));
    // The replaced picture is not used again.
    auto& slot = textures_[k - 1];
    // Destroyed after the image has its new sprite, so the image is not left showing a destroyed
    // texture. slot is a reference, so the assignment below records the new texture for the next
    // rebuild and for OnDestroy.
    if (slot) slot->Destroy();
    slot = texture;
}
