// Screen: the resolution that the game renders at, and the screen image itself.
//
// The resolution starts at the window's size (or the headless size) and may be set apart from
// it: cameras, canvases and touch positions follow Screen, and the window shows the image scaled.
// Pixel coordinates start at the lower left.
#pragma once
#include "engine/base/callback.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"

#include <filesystem>
#include <string>

namespace Engine {

class Texture2D;

/// How the device is held.
enum class SCRIPT() ScreenOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4
};

class SCRIPT() Screen {
public:
    PROPERTY static int width() noexcept;
    PROPERTY static int height() noexcept;
    /// Changes the resolution the game renders at; the window keeps its size. Sizes below 1 are
    /// refused (ArgumentError). The screen image is rebuilt only when the size really changes.
    static void SetResolution(int width, int height, bool fullScreen = false);
    PROPERTY static bool fullScreen() noexcept;
    /// The orientation last set; until one is set, landscape when the screen is wider than
    /// high, else portrait. Turning between portrait and landscape swaps the sides of the
    /// resolution and of the window; cameras, canvases and touches follow the resolution.
    PROPERTY static ScreenOrientation orientation() noexcept;
    PROPERTY static void orientation(ScreenOrientation value);
    /// Dots per inch, from the device profile.
    PROPERTY static float dpi();
    /// A window position (pixels from the window's upper left, as the window reports touches)
    /// as a screen position (pixels of the resolution, from the lower left).
    static Vector2 FromWindow(Vector2 windowPosition);
    /// Raised after the resolution changed.
    NOSCRIPT static Event<>& resolutionChanged();
    /// How many times the screen image was made: once per size, not per frame.
    PROPERTY static int imageRebuilds() noexcept;
};

/// Screenshots of the screen image.
class SCRIPT() ScreenCapture {
public:
    /// Writes the screen image as it stands now (the last frame drawn) as a PNG file. Throws
    /// IoError when the file cannot be written and StateError without a device.
    NOSCRIPT static void WriteScreenshot(const std::filesystem::path& path);
    /// Asks for a PNG of the next frame, written right after it is drawn.
    NOSCRIPT static void CaptureScreenshot(const std::filesystem::path& path);
    /// The screen image as it stands now, as a new texture (RGBA32).
    static Ref<Texture2D> CaptureScreenshotAsTexture();
    /// What the window shows: the screen image drawn into the window's own surface (scaled as
    /// Present shows it) and read back from there, at the window's size. Headless: the screen image.
    static Ref<Texture2D> CaptureWindow();
};

} // namespace Engine
