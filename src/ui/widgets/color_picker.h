// The colour picker: a hue ring (ColorRGB), a square gradient (ColorPanel) with its cursor
// (ColorCircle), a tools panel with three RGB sliders, three number fields, an alpha toggle and a
// capture button (ColorToolsPanel), and the controller that wires them and reports the result
// (ColorManager). It does no HSV arithmetic: the ring yields a pure hue, which becomes the
// top-right corner of the square's 256 x 256 gradient texture, and the picked colour is always
// the texture pixel under the square's cursor. The stock template "ColorPicker" holds all five.
//
//     auto picker = StockTemplates::Load("ColorPicker")->Instantiate(canvas->transform());
//     picker->GetComponent<ColorManager>()->onColorChanged = [](Color c) { ... };
//
// The ring's hues are drawn about 3.43° counter-clockwise of the direction that picks them (the
// drawing measures from (0.5, 1), the picking from the right), and the scripts get a colour from
// the tools panel twice: both as the picker has always done. Each part lives with its object;
// ColorManager::isDrag and onColorChangedEnd are shared by every picker. Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/graphics/texture.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_behaviour.h"

#include <vector>

class ColorRGB;
class ColorPanel;
class ColorCircle;
class ColorToolsPanel;

class SCRIPT() ColorManager final : public Engine::UIBehaviour {
public:
    STORED() Engine::Ref<ColorRGB> colorRGB;
    STORED() Engine::Ref<ColorPanel> colorPanel;
    STORED() Engine::Ref<ColorCircle> colorCircle;
    STORED() Engine::Ref<ColorToolsPanel> colorToolsPanel;
    STORED() Engine::Ref<Engine::Image> imageResult;
    /// The current colour.
    STORED() Engine::Color getColor { 1, 1, 1, 1 };
    /// The result for the scripts.
    Engine::Callback<void(Engine::Color)> onColorChanged;
    /// A drag on the ring or the square is under way.
    static inline bool isDrag = false;
    /// A ring or square interaction ended with a change.
    PROPERTY static Engine::Callback<void(Engine::Color)> onColorChangedEnd() { return EndCallback(); }
    PROPERTY static void onColorChangedEnd(Engine::Callback<void(Engine::Color)> f) {
        EndCallback() = std::move(f);
    }
    NOSCRIPT static Engine::Callback<void(Engine::Color)>& EndCallback();

    /// Colours the result image and tells the scripts.
    void OnSetColor(Engine::Color color);
    void OnDragValueChangedPos(Engine::Vector2 pos);
    void OnCRGBValueChanged(Engine::Color c);
    void OnCTPValueChanged(Engine::Color c);

    /// The render settings' UI camera; none without render settings.
    PROPERTY static Engine::Ref<Engine::Camera> UICamera();
    /// The screen point in rect's space as UICamera sees it; (0, 0), with the error logged, when
    /// it cannot be converted.
    static Engine::Vector2
    ScreenPointToLocalPointInRectangleByCustomRect(const Engine::Ref<Engine::RectTransform>& rect,
                                                   Engine::Vector2 argV2);

protected:
    void OnStart() override;

private:
    Engine::Event<Engine::Color> onCallbackDrag;
    bool inRingChange_ = false;
};

class SCRIPT() ColorCircle final : public Engine::Component {
public:
    Engine::Event<Engine::Vector2> onPosChange;
    std::int32_t width = 256;
    std::int32_t height = 256;
    /// Raises onPosChange with the cursor's anchored position; without a handler: StateError.
    void UpdateColorByPos();
};

class SCRIPT() ColorPanel final : public Engine::UIBehaviour,
                                  public Engine::IDragHandler,
                                  public Engine::IEndDragHandler,
                                  public Engine::IPointerDownHandler,
                                  public Engine::IPointerUpHandler {
public:
    static constexpr std::int32_t TexPixelLength = 256;
    static constexpr float panelWidth = 100;
    static constexpr float ratioWidth = 0.390625f;

    STORED() Engine::Ref<Engine::RawImage> ri;
    STORED() Engine::Ref<Engine::RectTransform> circleRect;
    Engine::Ref<Engine::Texture2D> tex2d;

    /// Rebuilds the square's texture for that top-right corner.
    void SetColorPanel(Engine::Color endColor);
    /// The texture's pixel at pos / 0.390625 (alpha 1).
    Engine::Color GetColorByPosition(Engine::Vector2 pos) const;
    PROPERTY Engine::Color curColor() const noexcept { return _curColor; }

    NOSCRIPT void OnDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnPointerDown(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnPointerUp(const Engine::Ref<Engine::PointerEventData>& e) override;

protected:
    void OnStart() override;

private:
    void MoveCursor(const Engine::Ref<Engine::PointerEventData>& e, bool clamp);
    void Ensure();
    std::vector<Engine::Color32> arrayColor; // the grid, as the texture takes it
    bool _bColorDirty = false;
    Engine::Color _curColor{1, 0, 0, 1};
};

class SCRIPT() ColorRGB final : public Engine::UIBehaviour,
                                public Engine::IDragHandler,
                                public Engine::IEndDragHandler,
                                public Engine::IPointerDownHandler,
                                public Engine::IPointerUpHandler {
public:
    static constexpr std::int32_t TexPixelWdith = 16;
    static constexpr std::int32_t TexPixelHeight = 200;

    STORED() Engine::Ref<Engine::RawImage> ri;
    STORED() Engine::Ref<Engine::Image> imageSelected;
    Engine::Ref<Engine::Texture2D> tex2d;
    Engine::Callback<void(Engine::Color)> onColorChange;

    /// The hue for a counter-clockwise angle from the right (degrees); white outside (0, 360].
    Engine::Color GetColorByAnnulusColor(float anlge) const;
    /// The ring texture's pixel at column 0, row trunc((1 - value) x 199).
    Engine::Color GetColorBySliderValue(float value) const;
    /// The clockwise angle in degrees, in [0, 360), from from to to in the x-y plane.
    static float GetAngleByVector(Engine::Vector3 from, Engine::Vector3 to);
    static float TransformAngle360(float angle);
    PROPERTY Engine::Color curColor() const noexcept { return _curColor; }

    NOSCRIPT void OnDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnEndDrag(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnPointerDown(const Engine::Ref<Engine::PointerEventData>& e) override;
    NOSCRIPT void OnPointerUp(const Engine::Ref<Engine::PointerEventData>& e) override;

protected:
    void OnStart() override;

private:
    void Pick(const Engine::Ref<Engine::PointerEventData>& e);
    std::vector<Engine::Color> arrayColor;
    bool _bColorDirty = false;
    Engine::Color _curColor{1, 0, 0, 1};
};

class SCRIPT() ColorToolsPanel final : public Engine::UIBehaviour {
public:
    STORED() Engine::Ref<Engine::Slider> sliderR;
    STORED() Engine::Ref<Engine::Slider> sliderG;
    STORED() Engine::Ref<Engine::Slider> sliderB;
    STORED() Engine::Ref<Engine::Image> imageR;
    STORED() Engine::Ref<Engine::Image> imageG;
    STORED() Engine::Ref<Engine::Image> imageB;
    STORED() Engine::Ref<Engine::InputField> ifR;
    STORED() Engine::Ref<Engine::InputField> ifG;
    STORED() Engine::Ref<Engine::InputField> ifB;
    STORED() Engine::Ref<Engine::Button> btnPicture;
    STORED() Engine::Ref<Engine::Button> btnCaptureColor;
    STORED() Engine::Ref<Engine::Toggle> tgAlpha;
    Engine::Callback<void()> callTools;
    Engine::Callback<void(Engine::Color)> onColorChange;
    /// False while the panel writes its own controls.
    static inline bool executeEvent = true;

    void Init(Engine::Callback<void()> toolsCall);
    /// Writes the colour into the fields and sliders and rebuilds the slider pictures.
    void SetSliderValue(Engine::Color getColor);
    void SetCaptureColor(Engine::Color color);
    void SetCurrentColor(Engine::Color color);
    PROPERTY Engine::Color currentColor() const noexcept { return getColor; }

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    void SliderMoved(int channel, float value);
    void FieldEdited(int channel, const std::string& text);
    /// The slider picture of channel 1 (red), 2 or 3: that channel rising left to right.
    void RebuildSprite(int channel);
    Engine::Ref<Engine::Slider> SliderOf(int channel) const;
    Engine::Ref<Engine::Image> ImageOf(int channel) const;
    Engine::Ref<Engine::InputField> FieldOf(int channel) const;
    Engine::Color captureColor{1, 1, 1, 1};
    Engine::Color getColor{1, 1, 1, 1};
    Engine::Ref<Engine::Texture2D> textures_[3];
    std::vector<Engine::Color32> pixels_;
};
