/*
 * Opens an OpenGL ES 3 context, either without a surface through EGL or in an SDL window, and
 * keeps it in one file-wide state that the other functions read. Opening installs the frame hooks;
 * from then on the frame loop pumps window events into Input and presents the screen image by a
 * blit to the window. Objects with device storage link themselves into a global list, which
 * closing walks to free them while the context is still current. Errors noted along the way gather
 * until TakeErrors collects them.
 */
#include "engine/graphics/graphics_device.h"

#include "engine/base/log.h"
#include "engine/graphics/device_internal.h"
#include "engine/graphics/formats_internal.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/texture.h"
#include "engine/platform/input/input.h"
#include "engine/scene/frame_loop.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>
#include <fmt/format.h>

#include <cstring>
#include <set>

namespace Engine {

namespace {

// A headless device fills display and context, a windowed one window and sdlContext; the other
// pair stays empty, and the code tests window to tell them apart. errors is emptied by TakeErrors,
// while logged keeps its texts, so a message already logged is not logged again.
struct DeviceState {
    bool open = false;
    GraphicsOptions options;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    SDL_Window* window = nullptr;
    SDL_GLContext sdlContext = nullptr;
    std::vector<std::string> errors;
    std::set<std::string> logged;
};
DeviceState d;

[[noreturn]] void NoEs3(const std::string& why) {
    throw GraphicsError("this machine has no OpenGL ES 3: " + why);
}

// eglGetError also resets the error it returns, so ask once, right after the call that failed.
std::string EglError() {
    return fmt::format("EGL error 0x{:04x}", static_cast<unsigned>(eglGetError()));
}

// A failure throws and leaves what was made so far in d; the catch in Open clears it through
// CloseContext.
void OpenSurfaceless() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) NoEs3("EGL cannot open a display without a window");
    d.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d.display == EGL_NO_DISPLAY) NoEs3("EGL has no surfaceless display (" + EglError() + ")");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d.display, &major, &minor)) {
        // Forgotten before the throw, so that CloseContext does not terminate a display that never
        // started.
        d.display = EGL_NO_DISPLAY;
        NoEs3("EGL does not start (" + EglError() + ")");
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) NoEs3("EGL does not offer OpenGL ES");
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    d.context = eglCreateContext(d.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (d.context == EGL_NO_CONTEXT) NoEs3("no OpenGL ES 3.0 context can be made (" + EglError() + ")");
    if (!eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, d.context))
        NoEs3("the context cannot be used without a surface (" + EglError() + ")");
}

// Each failure here undoes its own steps and leaves window and sdlContext null, so the
// CloseContext that follows does not quit SDL's video a second time. The attributes must be set
// before the window is created, since SDL picks the window's format from them.
void OpenWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw GraphicsError(std::string("no window can be opened (") + SDL_GetError() + "); try --headless");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window receives just the finished screen image by a colour blit, so it needs no depth
    // buffer of its own.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    d.window = SDL_CreateWindow(d.options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                d.options.width, d.options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!d.window) {
        // Copied before the clean-up, whose own SDL calls could replace the message.
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw GraphicsError("no window can be opened (" + why + "); try --headless");
    }
    d.sdlContext = SDL_GL_CreateContext(d.window);
    if (!d.sdlContext) {
        std::string why = SDL_GetError();
        SDL_DestroyWindow(d.window);
        d.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        NoEs3("the window has no OpenGL ES 3.0 context (" + why + ")");
    }
    SDL_GL_SetSwapInterval(0);
}

// Works on a half-opened device too, since each part is tested first. The SDL test must come
// before the pointers are cleared, and the EGL context is made not current first, because EGL puts
// off destroying one that is in use.
void CloseContext() {
    if (d.sdlContext) SDL_GL_DeleteContext(d.sdlContext);
    if (d.window) SDL_DestroyWindow(d.window);
    if (d.window || d.sdlContext) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    d.sdlContext = nullptr;
    d.window = nullptr;
    if (d.display != EGL_NO_DISPLAY) {
        eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (d.context != EGL_NO_CONTEXT) eglDestroyContext(d.display, d.context);
        eglTerminate(d.display);
    }
    d.display = EGL_NO_DISPLAY;
    d.context = EGL_NO_CONTEXT;
}

} // namespace

void GraphicsDevice::Open(const GraphicsOptions& options) {
    if (d.open) throw StateError("the graphics device is already open");
    if (options.width < 1 || options.height < 1 || options.width > 16384 || options.height > 16384)
        throw ArgumentError(
            fmt::format("a screen of {}x{} pixels cannot be made", options.width, options.height));
    d.options = options;
    try {
        if (options.headless)
            OpenSurfaceless();
        else
            OpenWindow();
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // Compares the first 11 characters: "OpenGL ES 3.2" passes, "OpenGL ES 2.0" throws and the
        // catch below closes the context again.
        if (!version || std::strncmp(version, "OpenGL ES 3", 11) != 0)
            NoEs3(std::string("the driver offers ") + (version ? version : "no version"));
    } catch (...) {
        CloseContext();
        throw;
    }
    d.open = true;
    Gl::ResetCache();
    // Rows of pixels are packed without padding: five pixels of 3 bytes make a row of 15 bytes,
    // where GL's default alignment of 4 would step 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Space is left-handed: triangles wound clockwise, seen from the viewer, face it.
    glFrontFace(GL_CW);
    // What a shader reads from a vertex input that the mesh lacks.
    glVertexAttrib4f(1, 0, 0, -1, 0);
    glVertexAttrib4f(2, 1, 0, 0, 1);
    glVertexAttrib4f(3, 1, 1, 1, 1);
    glVertexAttrib4f(4, 0, 0, 0, 0);
    glVertexAttrib4f(5, 0, 0, 0, 0);
    Screen::SetResolution(options.width, options.height, false);
    Internal::InstallFrameHooks();
    Gl::Check("opening the device");
}

// The order matters. The hooks go first so that no later frame draws, then the resources free
// their device objects while the context is current and DeviceReady still answers true, and the
// context goes last. Closing a closed device does nothing.
void GraphicsDevice::Close() {
    if (!d.open) return;
    Gl::Check("the last frame");
    Internal::RemoveFrameHooks();
    Internal::ForgetDeviceFacts();
    Internal::ReleaseScreenTarget();
    Internal::ReleaseAllGpu();
    d.open = false;
    CloseContext();
    Gl::ResetCache();
}

bool GraphicsDevice::IsOpen() noexcept {
    return d.open;
}

bool GraphicsDevice::IsHeadless() noexcept {
    return d.open && d.options.headless;
}

const GraphicsOptions& GraphicsDevice::Options() noexcept {
    return d.options;
}

std::string GraphicsDevice::DeviceName() {
    if (!d.open) return {};
    auto str = [](GLenum e) {
        const char* s = reinterpret_cast<const char*>(glGetString(e));
        return std::string(s ? s : "");
    };
    return str(GL_RENDERER) + " / " + str(GL_VERSION);
}

// Headless, the stored options stand in for the window's size. Screen's own resolution is not set
// here; Present stretches the image to fit the window.
void GraphicsDevice::ResizeWindow(int width, int height) {
    if (width < 1 || height < 1) throw ArgumentError("a window needs at least one pixel each way");
    if (d.window)
        SDL_SetWindowSize(d.window, width, height);
    else {
        d.options.width = width;
        d.options.height = height;
    }
}

int GraphicsDevice::WindowWidth() noexcept {
    if (d.window) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(d.window, &w, &h);
        return w;
    }
    return d.options.width;
}

int GraphicsDevice::WindowHeight() noexcept {
    if (d.window) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(d.window, &w, &h);
        return h;
    }
    return d.options.height;
}

namespace {
// Draws the screen image into the window's surface.
void BlitToWindow() {
    GLuint source = Internal::ScreenFramebuffer();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int ww = GraphicsDevice::WindowWidth(), wh = GraphicsDevice::WindowHeight();
    // Equal sizes copy pixel for pixel; otherwise the image is stretched and filtered, as 1280x720
    // into 1920x1080 by 1.5 each way.
    glBlitFramebuffer(0, 0, Screen::width(), Screen::height(), 0, 0, ww, wh, GL_COLOR_BUFFER_BIT,
                      (ww == Screen::width() && wh == Screen::height()) ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Gl::ResetCache(); // the blit changed bindings behind the cache
}
} // namespace

void GraphicsDevice::Present() {
    if (!d.open || !d.window) return;
    BlitToWindow();
    SDL_GL_SwapWindow(d.window);
    Gl::Check("presenting the frame");
}

void GraphicsDevice::Finish() {
    if (d.open) glFinish();
}

Ref<Texture2D> ScreenCapture::CaptureWindow() {
    if (!d.open) throw StateError("no graphics device is open");
    if (!d.window) return CaptureScreenshotAsTexture();
    // Drawn afresh, because the back buffer's content is undefined after a swap.
    BlitToWindow();
    int w = GraphicsDevice::WindowWidth(), h = GraphicsDevice::WindowHeight();
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    Gl::ResetCache();
    Gl::Check("reading the window");
    auto t = MakeRef<Texture2D>(w, h, TextureFormat::RGBA32, false);
    t->LoadRawTextureData(std::move(px));
    t->Apply(false);
    return t;
}

std::vector<std::string> GraphicsDevice::TakeErrors() {
    if (d.open) Gl::Check("the check for errors");
    return std::exchange(d.errors, {});
}

// The same text noted three times gives one log line but three entries for TakeErrors.
void GraphicsDevice::NoteError(std::string text) {
    if (d.logged.insert(text).second) Log::Error("graphics: " + text);
    d.errors.push_back(std::move(text));
}

bool GraphicsDevice::CheckEveryDraw() noexcept {
    return d.options.checkEveryDraw;
}

std::int64_t GraphicsDevice::allocatedBytes() noexcept {
    return Internal::DeviceBytes();
}

namespace Internal {

namespace {
// Head of a doubly linked list through the resources themselves, newest first. No lock guards it
// or the byte count, so resources must not be made or destroyed on two threads at once.
GpuResource* g_first = nullptr;
std::int64_t g_deviceBytes = 0;
} // namespace

// bytes is the new total, not a change: going from 1000 to 400 lowers the global count by 600.
void GpuResource::HoldDeviceBytes(std::int64_t bytes) noexcept {
    g_deviceBytes += bytes - deviceBytes_;
    deviceBytes_ = bytes;
}

std::int64_t DeviceBytes() noexcept {
    return g_deviceBytes;
}

GpuResource::GpuResource() {
    next_ = g_first;
    if (g_first) g_first->prev_ = this;
    g_first = this;
}

// Does not call ReleaseGpu: the derived part is already gone, so a virtual call would no longer
// reach it. A derived class must free its device objects in its own destructor.
GpuResource::~GpuResource() {
    g_deviceBytes -= deviceBytes_;
    if (prev_) prev_->next_ = next_;
    if (next_) next_->prev_ = prev_;
    if (g_first == this) g_first = next_;
}

// The next link is read after ReleaseGpu returns, so ReleaseGpu must not destroy its own object.
// The objects stay in the list and can be released again after a later opening.
void ReleaseAllGpu() {
    for (GpuResource* r = g_first; r; r = r->next_) r->ReleaseGpu();
}

int GpuResourceCount() noexcept {
    int n = 0;
    for (GpuResource* r = g_first; r; r = r->next_) ++n;
    return n;
}

GlCallCounts GlCalls() noexcept {
    return {Gl::callCount, Gl::readBackCount};
}

bool DeviceReady() noexcept {
    return d.open;
}

namespace {
// The keys that text fields and navigation read; letters come as text.
KeyCode MapKey(SDL_Keycode k) {
    switch (k) {
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyCode::Return;
    case SDLK_ESCAPE:
        return KeyCode::Escape;
    case SDLK_DELETE:
        return KeyCode::Delete;
    case SDLK_UP:
        return KeyCode::UpArrow;
    case SDLK_DOWN:
        return KeyCode::DownArrow;
    case SDLK_LEFT:
        return KeyCode::LeftArrow;
    case SDLK_RIGHT:
        return KeyCode::RightArrow;
    case SDLK_HOME:
        return KeyCode::Home;
    case SDLK_END:
        return KeyCode::End;
    // ForwardInput drops keys that map to None.
    default:
        return KeyCode::None;
    }
}

// Touches and the mouse, in screen pixels; the mouse plays finger 0 and real fingers follow it.
void ForwardInput(const SDL_Event& e) {
    auto at = [](float x, float y) { return Screen::FromWindow({x, y}); };
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // SDL also reports touches as mouse events under this id; taking them would count each
        // touch twice.
        if (e.button.which == SDL_TOUCH_MOUSEID) return;
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        Vector2 p = at(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        if (e.type == SDL_MOUSEBUTTONDOWN)
            Input::PressMouse(b, p);
        else
            Input::ReleaseMouse(b, p);
        return;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        Input::MoveMouse(at(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives finger positions as fractions of the window, so 0.5 in a window 800 wide
        // becomes 400, the same units as the mouse events.
        int w = 0, h = 0;
        SDL_GetWindowSize(d.window, &w, &h);
        Vector2 p = at(e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h));
        // The low 16 bits plus 1 keep the id at 1 or more, clear of the mouse's 0: SDL's finger 0
        // becomes 1.
        int id = 1 + static_cast<int>(e.tfinger.fingerId & 0xffff);
        if (e.type == SDL_FINGERDOWN)
            Input::PressTouch(id, p);
        else if (e.type == SDL_FINGERMOTION)
            Input::MoveTouch(id, p);
        else
            Input::ReleaseTouch(id, p);
        return;
    }
    case SDL_MOUSEWHEEL:
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
        // A flipped wheel reports its values with the opposite sign, so negating them gives one
        // direction for both settings.
        Input::ScrollMouse(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY
                                                                       : e.wheel.preciseY);
        return;
    case SDL_TEXTINPUT:
        Input::TypeText(e.text.text);
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // SDL repeats SDL_KEYDOWN while a key is held, and the repeats are passed on as further
        // presses.
        if (KeyCode k = MapKey(e.key.keysym.sym); k != KeyCode::None) {
            if (e.type == SDL_KEYDOWN)
                Input::PressKey(k);
            else
                Input::ReleaseKey(k);
        }
        return;
    default:
        return;
    }
}
} // namespace

// Empties the whole queue each time, so a quit request does not keep the events behind it from
// being handled. Without a window there is nothing to poll.
void PumpWindowEvents() {
    if (!d.window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ForwardInput(e);
        if (e.type == SDL_QUIT) FrameLoop::Quit();
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            Application::SendFocus(true);
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            Application::SendFocus(false);
    }
}

} // namespace Internal

} // namespace Engine
