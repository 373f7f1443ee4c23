// GraphicsDevice: the OpenGL ES 3 context that everything visual draws with.
//
// The player opens it once at start: a window (SDL2) or, with --headless, a surfaceless context
// that renders to memory only. Every frame the renderer draws the cameras into the screen image
// (Screen) and Present() shows it in the window. There is at most one device per process; it
// belongs to the main thread. Textures, meshes and shaders can be made before it opens: they are
// sent to the device on first use.
//
//     GraphicsDevice::Open({.headless = true, .width = 540, .height = 960});
//     FrameLoop::Run(10);                     // each frame's Draw renders and presents
//     ScreenCapture::WriteScreenshot("shot.png");
//     GraphicsDevice::Close();
#pragma once
#include "engine/base/error.h"
#include "engine/reflect/annotations.h"

#include <string>
#include <vector>

namespace Engine {

/// A failure of the graphics device: no OpenGL ES 3, no window, a lost context.
class GraphicsError : public Error {
public:
    explicit GraphicsError(std::string message)
        : Error("GraphicsException", std::move(message)) {}
};

struct GraphicsOptions {
    bool headless = true; ///< false: a window
    int width = 1080;     ///< the window's size and the first screen resolution
    int height = 1920;
    std::string title = "Kalvet";
    bool checkEveryDraw = false; ///< read the error flags after every draw (tests), not only per pass
};

/// Scripts may ask about the device; only the player opens, closes and presents it.
class SCRIPT() GraphicsDevice {
public:
    /// Opens the context and hooks drawing into the frame loop. Throws GraphicsError with one
    /// line that says what is missing ("this machine has no OpenGL ES 3: ...").
    NOSCRIPT static void Open(const GraphicsOptions& options);
    /// Releases every device object, then the context and the window. Objects that survive keep
    /// their contents where they can (readable textures, meshes) and are sent again on next use.
    NOSCRIPT static void Close();
    PROPERTY static bool IsOpen() noexcept;
    PROPERTY static bool IsHeadless() noexcept;
    NOSCRIPT static const GraphicsOptions& Options() noexcept;

    /// The driver's name and version, e.g. "llvmpipe (LLVM 15.0.6, 256 bits) / OpenGL ES 3.2 Mesa".
    PROPERTY static std::string DeviceName();
    PROPERTY static int WindowWidth() noexcept;
    PROPERTY static int WindowHeight() noexcept;
    /// Gives the window (or the headless surface's nominal size) new sides, as turning the
    /// device does; nothing without a device.
    NOSCRIPT static void ResizeWindow(int width, int height);

    /// Shows the screen image in the window (scaled to it); does nothing headless.
    NOSCRIPT static void Present();
    /// Waits until the device has done everything asked of it (for timing).
    NOSCRIPT static void Finish();

    /// The device errors recorded since the last call, each naming where it was found.
    NOSCRIPT static std::vector<std::string> TakeErrors();
    /// Records one (the renderer's own checks call it).
    NOSCRIPT static void NoteError(std::string text);
    /// Whether every draw is followed by an error check.
    NOSCRIPT static bool CheckEveryDraw() noexcept;
    /// The bytes that textures, render targets and mesh buffers hold on the device now.
    PROPERTY static std::int64_t allocatedBytes() noexcept;
};

} // namespace Engine
