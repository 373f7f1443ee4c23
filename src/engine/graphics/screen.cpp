/*
 * Keeps one resolution for the whole game and an offscreen framebuffer of that size to draw it
 * into. SetResolution just stores its values and raises the changed event; the GL objects are made
 * later, when ScreenFramebuffer is next called and finds that the built size differs from the
 * wanted one. The state s is shared by the Screen methods, the Internal functions and the
 * screenshot methods, which read the pixels back through that same framebuffer. GL work needs an
 * open device, while sizes and orientation can be read and set without one.
 */
#include "engine/graphics/screen.h"

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/graphics/device_internal.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/texture.h"
#include "engine/platform/device.h"

#include <fmt/format.h>

namespace Engine {

namespace {
struct ScreenState {
    int width = 0, height = 0;
    bool fullScreen = false;
    GLuint fbo = 0, color = 0, depth = 0;
    // The size the GL objects were made at, kept apart from width and height so that
    // ScreenFramebuffer can tell when they no longer fit.
    int builtW = 0, builtH = 0;
    int rebuilds = 0;
    int orientation = 0; // none set yet
};
ScreenState s;

Event<>& Changed() {
    static Event<> e;
    return e;
}

std::vector<std::uint8_t> ReadScreenRgba() {
    if (!Internal::DeviceReady()) throw StateError("no graphics device is open");
    Gl::BindFramebuffer(Internal::ScreenFramebuffer());
    // Four bytes a pixel, in rows from the bottom up as glReadPixels delivers them. The cast comes
    // first so that the product is not worked out in int.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(s.width) * s.height * 4);
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    Gl::Check("reading the screen");
    return px;
}
} // namespace

int Screen::width() noexcept {
    return s.width > 0 ? s.width : DeviceProfile::Current().screenWidth;
}

int Screen::height() noexcept {
    return s.height > 0 ? s.height : DeviceProfile::Current().screenHeight;
}

void Screen::SetResolution(int width, int height, bool fullScreen) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw ArgumentError(fmt::format("a screen of {}x{} pixels cannot be had", width, height));
    // Stored ahead of the early return, so a call that changes just this flag takes effect but
    // raises no event.
    s.fullScreen = fullScreen;
    if (width == s.width && height == s.height) return;
    s.width = width;
    s.height = height;
    Changed().Invoke();
}

ScreenOrientation Screen::orientation() noexcept {
    if (s.orientation != 0) return static_cast<ScreenOrientation>(s.orientation);
    return width() > height() ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

void Screen::orientation(ScreenOrientation value) {
    const int v = static_cast<int>(value);
    if (v < 1 || v > 4) throw ArgumentError(fmt::format("no screen orientation {}", v));
    auto portrait = [](ScreenOrientation o) {
        return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
    };
    // Must be worked out before s.orientation is overwritten, since orientation() reads it.
    // LandscapeLeft to LandscapeRight is no turn and leaves the sizes alone.
    const bool turn = portrait(orientation()) != portrait(value);
    s.orientation = v;
    if (!turn) return;
    // Taken before the window is resized, so that the swap works on the old sides: 1920x1080
    // becomes 1080x1920.
    const int w = width(), h = height();
    if (GraphicsDevice::IsOpen())
        GraphicsDevice::ResizeWindow(GraphicsDevice::WindowHeight(), GraphicsDevice::WindowWidth());
    SetResolution(h, w, s.fullScreen);
}

bool Screen::fullScreen() noexcept {
    return s.fullScreen;
}

float Screen::dpi() {
    return DeviceProfile::Current().screenDpi;
}

Vector2 Screen::FromWindow(Vector2 p) {
    float ww = static_cast<float>(GraphicsDevice::WindowWidth()),
          wh = static_cast<float>(GraphicsDevice::WindowHeight());
    if (ww <= 0 || wh <= 0) return p;
    // In an 800x600 window with a resolution of 1600x1200, (200, 150) gives x = 200 * 1600 / 800 =
    // 400 and y = (600 - 150) * 1200 / 600 = 900.
    return {p.x * width() / ww, (wh - p.y) * height() / wh};
}

Event<>& Screen::resolutionChanged() {
    return Changed();
}

int Screen::imageRebuilds() noexcept {
    return s.rebuilds;
}

namespace Internal {

namespace {
GLuint g_redirect = 0;
}

void RedirectScreen(GLuint fbo) {
    g_redirect = fbo;
}

GLuint ScreenFramebuffer() {
    if (!DeviceReady()) return 0;
    // A redirect wins over the screen's own image, which is neither resized nor rebuilt while one
    // is set.
    if (g_redirect) return g_redirect;
    int w = Screen::width(), h = Screen::height();
    if (s.fbo && s.builtW == w && s.builtH == h) return s.fbo;
    ReleaseScreenTarget();
    GLuint tex = 0, rb = 0, fbo = 0;
    glGenTextures(1, &tex);
    Gl::BindTexture(0, GL_TEXTURE_2D, tex);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &fbo);
    Gl::BindFramebuffer(fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
    // An incomplete framebuffer is recorded as an error but still kept, so the same size is not
    // built again on the next call.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Gl::RecordError(fmt::format("the screen image of {}x{} cannot be drawn into", w, h));
    const float black[4] = {0, 0, 0, 1};
    Gl::Scissor(false);
    Gl::Clear(true, true, true, black);
    s.fbo = fbo, s.color = tex, s.depth = rb, s.builtW = w, s.builtH = h;
    ++s.rebuilds;
    Gl::Check("making the screen image");
    return fbo;
}

GLuint ScreenColorTexture() {
    // Called for its effect: it rebuilds the image after a change of size, which gives s.color a
    // new name.
    ScreenFramebuffer();
    return s.color;
}

int ScreenRebuilds() {
    return s.rebuilds;
}

void ReleaseScreenTarget() {
    if (!s.fbo) return;
    if (DeviceReady()) {
        // Forgotten before deletion, because GL may hand a deleted name out again for a new
        // object.
        Gl::ForgetFramebuffer(s.fbo);
        Gl::ForgetTexture(s.color);
        glDeleteFramebuffers(1, &s.fbo);
        glDeleteTextures(1, &s.color);
        glDeleteRenderbuffers(1, &s.depth);
    }
    s.fbo = s.color = s.depth = 0;
    s.builtW = s.builtH = 0;
}

} // namespace Internal

void ScreenCapture::WriteScreenshot(const std::filesystem::path& path) {
    auto px = ReadScreenRgba();
    WriteFileAtomically(path, Internal::EncodePngBottomUp(s.width, s.height, px.data()));
}

Ref<Texture2D> ScreenCapture::CaptureScreenshotAsTexture() {
    auto px = ReadScreenRgba();
    auto t = MakeRef<Texture2D>(s.width, s.height, TextureFormat::RGBA32, false);
    t->LoadRawTextureData(std::move(px));
    t->Apply(false);
    return t;
}

} // namespace Engine
