/*
 * Draws full-screen passes and single meshes outside cameras, copies pixels between textures, and
 * ties the device to the frame loop. Most drawing takes two steps: a render texture or the screen
 * is bound as the target, then DrawMeshWith sets program, properties and raster state and draws,
 * with DrawFullScreen feeding it one big triangle. The triangle, the copy material, the waiting
 * screenshot path and the hooks are function-local statics, made on first use and shared by later
 * calls. The hooks go in when the device opens and come out when it closes.
 */
#include "engine/graphics/graphics.h"

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/graphics/device_internal.h"
#include "engine/graphics/formats_internal.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/render_internal.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/shader_internal.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/time.h"

#include <fmt/format.h>

namespace Engine {

namespace {

// One triangle that covers the whole target. Clip space ends at 1, half way from -1 to 3, and
// there the UV is half way from 0 to 2, so the visible part spans 0 to 1. The indices 0, 2, 1 run
// clockwise, which the device sets as the front face.
Ref<Mesh>& Triangle() {
    static Ref<Mesh> m = [] {
        auto mesh = MakeRef<Mesh>();
        mesh->name("Blit Triangle");
        mesh->vertices({{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}});
        mesh->uv({{0, 0}, {2, 0}, {0, 2}});
        mesh->triangles({0, 2, 1});
        return mesh;
    }();
    return m;
}

Material& Copy() {
    static Ref<Material> m = [] {
        auto s = Shader::Find("Kalvet/Copy");
        return MakeRef<Material>(s ? s : Shader::Error());
    }();
    return *m;
}

std::filesystem::path& PendingShot() {
    static std::filesystem::path p;
    return p;
}

// Kept after it is added, because RemoveFrameHooks must hand the frame loop the callback that
// InstallFrameHooks gave it.
Callback<void()>& DrawHook() {
    static Callback<void()> c;
    return c;
}
Callback<void()>& InputHook() {
    static Callback<void()> c;
    return c;
}

} // namespace

namespace Internal {

bool BindDrawTarget(RenderTexture* rt) {
    if (!DeviceReady()) return false;
    if (rt) {
        if (!rt->BindForDrawing()) return false;
        Gl::Viewport(0, 0, rt->width(), rt->height());
    } else {
        Gl::BindFramebuffer(ScreenFramebuffer());
        Gl::Viewport(0, 0, Screen::width(), Screen::height());
    }
    Gl::Scissor(false);
    return true;
}

// Draws one submesh with one pass. A pass out of range (-1 too), a pass the material has switched
// off, a missing program variant or a mesh that cannot be bound draws nothing and raises no error
// here.
void DrawMeshWith(Mesh& mesh, const Matrix4x4& matrix, Material& material, int pass, int submesh,
                  const PropertySheet* block) {
    ShaderData& sd = material.shader()->Data();
    if (pass < 0 || pass >= static_cast<int>(sd.passes.size())) return;
    if (!material.PassEnabled(pass)) return;
    Program* p = sd.Variant(pass, material.keywordMask() | sd.GlobalMask());
    if (!p || !mesh.Bind()) return;
    Gl::UseProgram(p->id);
    ApplyProperties(*p, sd, &material, &material.values(), block);
    Gl::ApplyRaster(ResolveState(sd.passes[static_cast<std::size_t>(pass)].state, &material.values(), sd));
    SetObjectToWorld(*p, matrix);
    mesh.Bind();
    mesh.DrawSubmesh(submesh);
    CountDraw();
}

// block is static and outlives the call, so what one caller puts in must come out at the end: the
// source, which it would otherwise keep alive, and the values of extra, which would otherwise show
// up in the next full-screen draw.
void DrawFullScreen(Texture* source, Material* material, int pass, const PropertySheet* extra) {
    static PropertySheet block;
    const auto& ids = BuiltinIds::Get();
    static const int texel = Shader::PropertyToID("_MainTex_TexelSize");
    block.SetTexture(ids.mainTex, Ref<Texture>(source));
    if (source)
        block.SetVector(texel, {1.0f / source->width(), 1.0f / source->height(),
                                static_cast<float>(source->width()), static_cast<float>(source->height())});
    block.SetVector(ids.mainTexST, {1, 1, 0, 0});
    if (extra) block.Merge(*extra);
    Material& m = material ? *material : Copy();
    int passes = m.passCount();
    Mesh& tri = *Triangle();
    for (int p = 0; p < passes; ++p)
        if (pass < 0 || pass == p) DrawMeshWith(tri, Matrix4x4(), m, p, 0, &block);
    block.SetTexture(ids.mainTex, nullptr); // let go of the source
    if (extra)
        for (const auto& v : extra->Values()) block.Remove(v.id);
}

void FrameEnded() {
    RenderTexture::CollectTemporaries(Time::frameCount());
}

// The order inside the draw hook matters: the screenshot is taken after the frame is rendered and
// before Present, so it shows this frame.
void InstallFrameHooks() {
    DrawHook() = Callback<void()>([] {
        Graphics::RenderFrame();
        auto& shot = PendingShot();
        if (!shot.empty()) {
            try {
                ScreenCapture::WriteScreenshot(shot);
            } catch (...) {
                // A failed write is logged and does not stop the frame: Present still runs, and
                // clearing the path below keeps the write from being tried again every frame.
                Log::CurrentException();
            }
            shot.clear();
        }
        GraphicsDevice::Present();
    });
    InputHook() = Callback<void()>([] { PumpWindowEvents(); });
    FrameLoop::Draw().Add(DrawHook());
    FrameLoop::Input().Add(InputHook());
}

void RemoveFrameHooks() {
    FrameLoop::Draw().Remove(DrawHook());
    FrameLoop::Input().Remove(InputHook());
}

} // namespace Internal

// Notes the path; the draw hook writes the file once the next frame is rendered. A second request
// before then replaces the first, and an empty path withdraws it.
void ScreenCapture::CaptureScreenshot(const std::filesystem::path& path) {
    PendingShot() = path;
}

// source may be null, for a material that needs no input. Without a material, pass is ignored and
// pass 0 of the plain copy is drawn.
void Graphics::Blit(const Ref<Texture>& source, const Ref<RenderTexture>& dest, const Ref<Material>& material,
                    int pass) {
    if (!Internal::DeviceReady()) throw StateError("Blit: no graphics device is open");
    Ref<Texture> src = source;
    Ref<RenderTexture> tmp;
    if (src && dest && src == Ref<Texture>(dest)) {
        // A draw may not read the texture it writes: go through a copy.
        tmp = RenderTexture::GetTemporary(dest->width(), dest->height(), 0, dest->format());
        if (Internal::BindDrawTarget(tmp.Get())) Internal::DrawFullScreen(src.Get(), nullptr, 0);
        src = tmp;
    }
    if (Internal::BindDrawTarget(dest ? dest.Get() : nullptr))
        Internal::DrawFullScreen(src ? src.Get() : nullptr, material.Get(), material ? pass : 0);
    if (tmp) RenderTexture::ReleaseTemporary(tmp);
    Gl::Check("Blit");
}

namespace {
// A block may touch the far edge but not cross it: in a source 64 pixels wide, x 32 with width 32
// ends at 64 and fits, while x 33 throws. A width or height of 0 passes.
void CheckBlock(const Texture& s, const RectInt& b, const Texture& d, int dx, int dy) {
    if (b.x < 0 || b.y < 0 || b.width < 0 || b.height < 0 || b.x + b.width > s.width() ||
        b.y + b.height > s.height() || dx < 0 || dy < 0 || dx + b.width > d.width() ||
        dy + b.height > d.height())
        throw ArgumentError(
            fmt::format("CopyTexture: the block {},{} {}x{} to {},{} does not fit a {}x{} source and a "
                        "{}x{} destination",
                        b.x, b.y, b.width, b.height, dx, dy, s.width(), s.height(), d.width(), d.height()));
}
} // namespace

void Graphics::CopyTexture(const Ref<Texture>& source, const Ref<Texture>& dest) {
    if (!source || !dest) throw ArgumentNullError("CopyTexture needs a source and a destination");
    if (source->width() != dest->width() || source->height() != dest->height())
        throw ArgumentError(fmt::format("CopyTexture: a {}x{} texture does not fit a {}x{} one",
                                        source->width(), source->height(), dest->width(), dest->height()));
    CopyTexture(source, RectInt{0, 0, source->width(), source->height()}, dest, 0, 0);
}

// The kinds of the two textures choose the way: two Texture2D go pixel by pixel and need no open
// device, two render textures use a framebuffer blit, a render texture is read back into a
// Texture2D, and another texture is drawn into a render texture.
void Graphics::CopyTexture(const Ref<Texture>& source, const RectInt& b, const Ref<Texture>& dest, int dx,
                           int dy) {
    if (!source || !dest) throw ArgumentNullError("CopyTexture needs a source and a destination");
    CheckBlock(*source, b, *dest, dx, dy);
    auto* s2 = dynamic_cast<Texture2D*>(source.Get());
    auto* d2 = dynamic_cast<Texture2D*>(dest.Get());
    auto* sr = dynamic_cast<RenderTexture*>(source.Get());
    auto* dr = dynamic_cast<RenderTexture*>(dest.Get());
    if (s2 && d2) {
        if (!s2->isReadable() || !d2->isReadable())
            throw StateError("CopyTexture: both textures must be readable");
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) d2->SetPixel(dx + x, dy + y, s2->GetPixel(b.x + x, b.y + y));
        d2->Apply(false);
        return;
    }
    if (!Internal::DeviceReady()) throw StateError("CopyTexture: no graphics device is open");
    if (sr && dr) {
        GLuint rf = sr->ReadFramebuffer(), df = dr->DrawFramebuffer();
        if (!rf || !df) return;
        dr->BindForDrawing();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, rf);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, df);
        GLbitfield bits = sr->isDepthFormat() ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT;
        glBlitFramebuffer(b.x, b.y, b.x + b.width, b.y + b.height, dx, dy, dx + b.width, dy + b.height, bits,
                          GL_NEAREST);
        // The two raw binds above went past Gl, so the framebuffer it has on record is bound again
        // to make both agree.
        glBindFramebuffer(GL_FRAMEBUFFER, Gl::CurrentFramebuffer());
    } else if (sr && d2) {
        Ref<RenderTexture> keep = RenderTexture::active();
        RenderTexture::active(Ref<RenderTexture>(sr));
        d2->ReadPixels(Rect(static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.width),
                            static_cast<float>(b.height)),
                       dx, dy);
        RenderTexture::active(keep);
        d2->Apply(false);
    } else if (dr) {
        // A plain texture into a render texture: draw it into the block.
        if (!dr->BindForDrawing()) return;
        // Shifts the viewport so that the block's corner in source falls on (dx, dy), one pixel
        // for one, and the scissor cuts off the rest. A block at (16, 8) going to (4, 4) starts
        // the viewport at (-12, -4), so source column 16 lands on 4.
        Gl::Viewport(dx - b.x, dy - b.y, source->width(), source->height());
        Gl::Scissor(true, dx, dy, b.width, b.height);
        Internal::DrawFullScreen(source.Get(), nullptr, 0);
        Gl::Scissor(false);
    } else {
        throw NotSupportedError("CopyTexture: these kinds of texture cannot be copied into each other");
    }
    Gl::Check("CopyTexture");
}

void Graphics::DrawMeshNow(const Ref<Mesh>& mesh, const Matrix4x4& matrix, const Ref<Material>& material,
                           int pass, int submesh) {
    if (!mesh || !material) throw ArgumentNullError("DrawMeshNow needs a mesh and a material");
    if (!Internal::DeviceReady()) throw StateError("DrawMeshNow: no graphics device is open");
    Ref<RenderTexture> active = RenderTexture::active();
    Internal::BindDrawTarget(active.Get());
    Internal::DrawMeshWith(*mesh, matrix, *material, pass, submesh, nullptr);
}

// The eye's position is the point that view moves to the origin, found by sending the origin
// through the inverse: a view that shifts the world by (0, 0, -5) has its eye at (0, 0, 5). The
// size comes from the active target, so make that active first.
void Graphics::SetViewProjection(const Matrix4x4& view, const Matrix4x4& projection) {
    Ref<RenderTexture> a = RenderTexture::active();
    Internal::SetViewGlobals(view, projection, view.inverse().MultiplyPoint({}),
                             a ? a->width() : Screen::width(), a ? a->height() : Screen::height(), 0, 1);
}

} // namespace Engine
