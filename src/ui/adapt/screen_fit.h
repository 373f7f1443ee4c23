// Fitting the UI, authored for a 1080 x 1920 portrait screen, to the real one:
// - ZWNotchScreenAdapt: reads the Android display cutout and window insets for the hub scripts
//   (through the Java side; without one it logs the failed call and stops).
// - ZWBGScaleAdapter: sizes a background picture so that it covers its canvas, keeping its aspect.
// - FullScreen: sizes its rectangle to the host canvas's width, height, or so that it covers it.
// - ScreenFitCtrl: sizes the background rectangles to the host canvas and moves them below the
//   notch.
// - UIScreenFringeHight: stretches its rectangle up by the notch's height.
// - ZWScreenAdapter: writes its rectangle's size and top offset back once (kept for old screens).
// The components belong to their objects. Main thread only.
//
//     local notch = Native.ZWNotchScreenAdapt()
//     notch:Init()
//     if notch.hasDisplayCutout then top = notch.safeInsets[4] end   -- bottom, left, right, top
#pragma once
#include "engine/math/vector.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"

#include <array>
#include <vector>

class SCRIPT() ZWNotchScreenAdapt final : public Engine::Object {
public:
    bool isAndroid = false;
    std::int32_t APILevel = 0;
    std::int32_t layoutInDisplayCutoutMode = 0;
    /// Pixels, in the order bottom, left, right, top.
    std::vector<std::int32_t> stableInsets = std::vector<std::int32_t>(4);
    std::vector<std::int32_t> systemInsets = std::vector<std::int32_t>(4);
    std::vector<std::int32_t> safeInsets = std::vector<std::int32_t>(4);
    bool hasDisplayCutout = false;

    /// Reads what the API level offers; never throws (a failed Java call is logged and ends it).
    void Init();
};

class SCRIPT() ZWBGScaleAdapter final : public Engine::UIBehaviour {
public:
    /// The picture's own size.
    STORED() Engine::Vector2 textureOriginSize { 860, 1386 };
    /// UI units added to the height (and, by the picture's aspect, to the width).
    STORED() std::int32_t extraSize = 0;

    /// Sizes the rectangle to cover the canvas above it.
    void Scaler();
    /// Stores the picture's size and scales.
    void UpdateSize(float width, float height);

protected:
    void OnStart() override;
    /// Scales again when the canvas's size changed (the scaler lays it out after the first start).
    void OnUpdate() override;

private:
    Engine::Ref<Engine::CanvasScaler> _canvasScaler;
    float _lastMatchVal = 0;
    Engine::Vector2 lastCanvasSize_{-1, -1};
};

class SCRIPT() FullScreen final : public Engine::UIBehaviour {
public:
    enum class SCRIPT() UseType { Width = 0, Height = 1, FullScreen = 2 };
    STORED() UseType m_enum = UseType::Height;
    float m_width = 0, m_height = 0;

protected:
    void OnCreate() override;
    void OnEnable() override;

private:
    Engine::Ref<Engine::RectTransform> m_rect;
};

class SCRIPT() ScreenFitCtrl final : public Engine::UIBehaviour {
public:
    STORED() float ComWidth = 1080;
    STORED() float ComHight = 1920;
    float ratio = 1;
    STORED() std::vector<Engine::Ref<Engine::RectTransform>> BGRects;

    /// Sizes every background to the host canvas; below the notch unless withoutFix.
    void SetBG(bool withoutFix);

protected:
    void OnCreate() override;
};

class SCRIPT() UIScreenFringeHight final : public Engine::UIBehaviour {
public:
    /// Fills the parent, the top edge the notch's height above the parent's top.
    void SetOff();

protected:
    void OnStart() override;

private:
    Engine::Ref<Engine::RectTransform> m_rectTransform;
};

class SCRIPT() ZWScreenAdapter final : public Engine::UIBehaviour {
public:
    Engine::Vector3 initialSizeDelta;
    Engine::Vector3 initialOffsetMax;

protected:
    void OnCreate() override;
};
