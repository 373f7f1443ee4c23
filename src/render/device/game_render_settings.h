// GameRenderSettings: what the rendering code and the scripts need to know about the device:
// which render-texture and texture formats and which multisample counts it supports, whether it
// is a tablet, the physical screen size and the size the game renders at, and two switches of
// the render settings.
//
// The host start-up calls Init once with the screen size, before the render settings template
// loads; the values live for the whole process (the host's reset keeps them). The support flags
// are asked of the graphics device (SystemInfo) and are only ever set, never cleared. Main
// thread only.
//
//     GameRenderSettings::Init(Screen::width(), Screen::height());
//     GameRenderSettings::SetResolutionAspectRatio(0.75f);   // render at 3/4 of the screen
#pragma once
#include "engine/reflect/annotations.h"

#include <string>

class SCRIPT() GameRenderSettings {
public:
    /// A flag the scripts keep for themselves.
    static bool UseHDR;
    static bool SupportRGB111110Float;
    static bool SupportHalfTexture;
    /// At least one of B10G11R11, RGBA half float and RGBA 8-bit signed integer draws with 2
    /// (or 4) samples a pixel.
    static bool SupportMSAA2X;
    static bool SupportMSAA4X;
    /// When true the render setting manager runs its executors' late step after every frame's
    /// updates.
    static bool RPSettingRunLateUpdate;
    static bool SupportASTC6X6;
    /// A flag the scripts keep for themselves.
    static bool SupportBlurSprite;
    static int ScreenWidth;
    static int ScreenHeight;
    static bool IsTablet;
    /// The scale the scripts may pass to SetResolutionAspectRatio.
    static float resolutionAspectRatio;
    /// The upper limit of the host's UI scale.
    static float maxUIScale;

    /// The size the game renders at. Setting either also gives the notch package the screen
    /// size (not the target size) as its target resolution.
    PROPERTY static int TargetScreenWidth() { return _targetScreenWidth; }
    PROPERTY static void TargetScreenWidth(int w);
    PROPERTY static int TargetScreenHeight() { return _targetScreenHeight; }
    PROPERTY static void TargetScreenHeight(int h);

    /// Keeps the screen size (as the target size too), probes the formats, logs what the device
    /// supports as one warning, and decides whether the device is a tablet.
    static void Init(int x, int y);
    /// Renders at the screen size times ratio (each side truncated), keeping the full-screen
    /// mode, and has the host recompute its UI scale from that size.
    static void SetResolutionAspectRatio(float ratio);
    /// The screen's diagonal (from the current resolution and its dots per inch) is 7 inches or
    /// more; a screen that reports 0 dots per inch counts as a tablet.
    static bool isTablet();

    /// The probe text of the last Init (tests and the debug console).
    PROPERTY static std::string supportLog() { return s_log; }

private:
    static int _targetScreenWidth, _targetScreenHeight;
    static std::string s_log;
};
