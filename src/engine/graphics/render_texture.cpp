/*
 * Manages textures that can be drawn into, and a pool of temporary ones. Device objects are made
 * lazily: the first bind or read calls Create, and a changed descriptor only releases them so that
 * the next use rebuilds. Drawing marks the samples and mips as stale, and NativeId brings them up
 * to date before the texture is sampled. The pool, the active texture and the frame counter are
 * shared by the whole program, and CollectTemporaries has to be called with a rising frame number
 * for idle pool entries to be dropped.
 */
#include "engine/graphics/render_texture.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/graphics/device_internal.h"
#include "engine/graphics/formats_internal.h"
#include "engine/graphics/screen.h"

#include <fmt/format.h>

namespace Engine {

namespace {

Ref<RenderTexture> g_active;

// desc is the normalised request that later requests are compared with. lastUsed is the frame in
// which the entry was last handed out or given back.
struct PoolEntry {
    Ref<RenderTexture> rt;
    RenderTextureDescriptor desc;
    bool inUse = false;
    std::int64_t lastUsed = 0;
};
std::vector<PoolEntry>& Pool() {
    static std::vector<PoolEntry> pool;
    return pool;
}
// The frame last passed to CollectTemporaries; it stamps the pool entries.
std::int64_t g_frame = 0;
// An entry released in frame 100 is still kept in frame 115 and may be dropped from frame 116 on.
constexpr std::int64_t kKeepFrames = 15;

// Throws ArgumentError for a size outside 1 to 16384 or for depth bits or samples not listed here.
// Whether the device supports the format is only tested in Create.
void CheckDescriptor(const RenderTextureDescriptor& d) {
    if (d.width < 1 || d.height < 1 || d.width > 16384 || d.height > 16384)
        throw ArgumentError(
            fmt::format("a render texture of {}x{} pixels cannot be made", d.width, d.height));
    if (d.depthBufferBits != 0 && d.depthBufferBits != 16 && d.depthBufferBits != 24 &&
        d.depthBufferBits != 32)
        throw ArgumentError(
            fmt::format("a depth buffer of {} bits cannot be made (0, 16 or 24)", d.depthBufferBits));
    if (d.msaaSamples != 1 && d.msaaSamples != 2 && d.msaaSamples != 4 && d.msaaSamples != 8)
        throw ArgumentError(fmt::format("{} samples a pixel cannot be had (1, 2, 4 or 8)", d.msaaSamples));
}

// A depth of 32 bits is treated as 24, so both requests compare equal and can share a pool entry.
RenderTextureDescriptor Normalised(RenderTextureDescriptor d) {
    if (d.depthBufferBits == 32) d.depthBufferBits = 24;
    return d;
}

} // namespace

RenderTexture::RenderTexture(int width, int height, int depthBufferBits, RenderTextureFormat format)
    : RenderTexture(RenderTextureDescriptor{width, height, format, depthBufferBits}) {}

RenderTexture::RenderTexture(const RenderTextureDescriptor& descriptor)
    : desc_(Normalised(descriptor)) {
    CheckDescriptor(desc_);
    wrapMode(TextureWrapMode::Clamp);
}

RenderTexture::~RenderTexture() {
    // Deleting device objects needs a working device; without one there is nothing left to call.
    if (Internal::DeviceReady()) ReleaseGpu();
}

bool RenderTexture::isDepthFormat() const noexcept {
    return desc_.colorFormat == RenderTextureFormat::Depth ||
           desc_.colorFormat == RenderTextureFormat::Shadowmap;
}

void RenderTexture::Changed() {
    // Without a framebuffer nothing has been built yet, and the next Create reads the new
    // descriptor anyway.
    if (fbo_) Release();
}

// Every setter of the descriptor: check the changed copy, and rebuild only when it differs.
template <class Edit>
void RenderTexture::ChangeDescriptor(Edit edit) {
    // Works on a copy, so a rejected value throws with desc_ untouched. Normalising comes before
    // the comparison: asking for 32 depth bits on a 24-bit texture changes nothing and keeps its
    // contents.
    RenderTextureDescriptor d = desc_;
    edit(d);
    CheckDescriptor(d);
    d = Normalised(d);
    if (d == desc_) return;
    desc_ = d;
    Changed();
}

void RenderTexture::width(int w) {
    ChangeDescriptor([w](RenderTextureDescriptor& d) { d.width = w; });
}

void RenderTexture::height(int h) {
    ChangeDescriptor([h](RenderTextureDescriptor& d) { d.height = h; });
}

void RenderTexture::depthBufferBits(int bits) {
    ChangeDescriptor([bits](RenderTextureDescriptor& d) { d.depthBufferBits = bits; });
}

void RenderTexture::format(RenderTextureFormat f) {
    ChangeDescriptor([f](RenderTextureDescriptor& d) { d.colorFormat = f; });
}

void RenderTexture::antiAliasing(int samples) {
    ChangeDescriptor([samples](RenderTextureDescriptor& d) { d.msaaSamples = samples; });
}

void RenderTexture::useMipMap(bool on) {
    ChangeDescriptor([on](RenderTextureDescriptor& d) { d.useMipMap = on; });
}

int RenderTexture::mipmapCount() const {
    if (!desc_.useMipMap) return 1;
    // Halves both sides, rounding down and stopping at 1, until both are 1. For 256x64 the larger
    // side needs eight halvings, so the result is 9 levels.
    int n = 1, w = desc_.width, h = desc_.height;
    while (w > 1 || h > 1) w = std::max(1, w / 2), h = std::max(1, h / 2), ++n;
    return n;
}

// Builds the storage once; later calls return at the first line. Both failures before
// glGenTextures leave no device objects behind. On success one of the texture's own framebuffers
// stays bound, so callers bind what they need afterwards.
bool RenderTexture::Create() {
    if (fbo_) return true;
    if (!Internal::DeviceReady() || !IsAlive()) return false;
    Internal::GlFormat f = Internal::ToGl(desc_.colorFormat);
    bool depthOnly = isDepthFormat();
    if (!depthOnly && !Internal::IsColorRenderable(f.internalFormat)) {
        Log::Error(fmt::format("render texture '{}': the device cannot draw into this format", name()));
        return false;
    }
    // The request is lowered to what the device offers for the format: 8 samples where it allows 4
    // gives 4. samples_ can therefore be less than desc_.msaaSamples, and the code below goes by
    // samples_.
    samples_ =
        depthOnly ? 1 : std::min(desc_.msaaSamples, std::max(1, Internal::MaxSamplesOf(f.internalFormat)));

    GLuint tex = 0;
    glGenTextures(1, &tex);
    id_ = tex;
    Gl::BindTexture(0, GL_TEXTURE_2D, tex);
    int levels = desc_.useMipMap && !depthOnly ? mipmapCount() : 1;
    // This storage is immutable: its size, format and level count cannot be changed later, which
    // is why a new descriptor needs a full release.
    glTexStorage2D(GL_TEXTURE_2D, levels, f.internalFormat, desc_.width, desc_.height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    if (desc_.colorFormat == RenderTextureFormat::Shadowmap) {
        // Sampling then returns the result of a depth comparison instead of the stored depth; it
        // passes when the reference is less than or equal to the stored value.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    samplingDirty_ = true;
    ApplySampling(GL_TEXTURE_2D,
                  depthOnly ? desc_.colorFormat == RenderTextureFormat::Shadowmap
                            : Internal::IsFilterable(f.internalFormat),
                  levels > 1);

    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    fbo_ = fbo;
    Gl::BindFramebuffer(fbo);
    if (depthOnly) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
        // There is no colour attachment here, so colour drawing and reading are switched off.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    } else if (samples_ > 1) {
        // With several samples, drawing goes into this renderbuffer and not into the texture. The
        // texture is attached to resolveFbo_ further down and filled by Resolve.
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        colorRb_ = rb;
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, f.internalFormat, desc_.width,
                                         desc_.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    }
    if (!depthOnly && desc_.depthBufferBits > 0) {
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        depthRb_ = rb;
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        // The 24-bit format also carries 8 bits of stencil; the 16-bit one has none, so the
        // attachment point below differs too.
        GLenum df = desc_.depthBufferBits >= 24 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16;
        if (samples_ > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, df, desc_.width, desc_.height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, df, desc_.width, desc_.height);
        glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, df == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
            GL_RENDERBUFFER, rb);
    }
    {
        // The texture (a third more with mips), the multisampled colour and the depth buffer.
        const std::int64_t pixels = std::int64_t{desc_.width} * desc_.height;
        // A full mip chain adds about a third. At 1024x1024 with 4 bytes a pixel, one level is
        // 4194304 bytes and the chain counts as 5592405; 4 samples add another 16777216.
        std::int64_t bytes = pixels * f.bytesPerPixel * (levels > 1 ? 4 : 3) / 3;
        if (!depthOnly && samples_ > 1) bytes += pixels * f.bytesPerPixel * samples_;
        if (!depthOnly && desc_.depthBufferBits > 0)
            bytes += pixels * (desc_.depthBufferBits >= 24 ? 4 : 2) * (samples_ > 1 ? samples_ : 1);
        HoldDeviceBytes(bytes);
    }
    // Has to be asked while fbo_ is still bound, because the resolve framebuffer is bound next.
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (samples_ > 1) {
        GLuint rf = 0;
        glGenFramebuffers(1, &rf);
        resolveFbo_ = rf;
        Gl::BindFramebuffer(rf);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    }
    ++created_;
    Touch();
    Gl::Check("making a render texture");
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error(fmt::format("render texture '{}' {}x{} cannot be drawn into (status 0x{:04x})", name(),
                               desc_.width, desc_.height, static_cast<unsigned>(status)));
        // Resets fbo_ to 0, so the next use tries to create the texture again.
        ReleaseGpu();
        return false;
    }
    ClearNew(depthOnly);
    return true;
}

// New storage holds whatever the driver left there: passes that read a texture before they
// first write it (a simulation's state) must meet zeros, and the depth its far value.
void RenderTexture::ClearNew(bool depthOnly) {
    int box[4];
    // Clears are limited by the scissor box, so it is switched off here and put back at the end;
    // otherwise only part of the new storage would be zeroed.
    const bool scissor = Gl::ScissorBox(box);
    const GLuint bound = Gl::CurrentFramebuffer();
    Gl::Scissor(false);
    const float zero[4] = {0, 0, 0, 0};
    Gl::BindFramebuffer(fbo_);
    // Colour is cleared unless the texture is depth only, depth when there is a depth buffer, and
    // stencil when the depth format has it.
    Gl::Clear(!depthOnly, depthOnly || depthRb_ != 0, depthOnly || desc_.depthBufferBits >= 24, zero);
    // The texture behind the samples needs its own clear: no resolve runs before the first
    // BindForDrawing, so an early read would see this storage directly.
    if (resolveFbo_) {
        Gl::BindFramebuffer(resolveFbo_);
        Gl::Clear(true, false, false, zero);
    }
    Gl::BindFramebuffer(bound);
    Gl::Scissor(scissor, box[0], box[1], box[2], box[3]);
    Gl::Check("clearing a new render texture");
}

void RenderTexture::Release() {
    ReleaseGpu();
}

void RenderTexture::ReleaseGpu() {
    // Without a device the names mean nothing any more, so they are dropped with no device calls.
    if (!Internal::DeviceReady()) {
        id_ = fbo_ = resolveFbo_ = colorRb_ = depthRb_ = 0;
        HoldDeviceBytes(0);
        return;
    }
    GLuint fb[2] = {fbo_, resolveFbo_}, rb[2] = {colorRb_, depthRb_};
    // OpenGL may hand out a deleted name again, so Gl is told to forget these before they are
    // deleted.
    for (GLuint f : fb)
        if (f) Gl::ForgetFramebuffer(f);
    if (fb[0] || fb[1]) glDeleteFramebuffers(2, fb);
    if (rb[0] || rb[1]) glDeleteRenderbuffers(2, rb);
    fbo_ = resolveFbo_ = colorRb_ = depthRb_ = 0;
    Texture::ReleaseGpu();
    needsResolve_ = false;
}

void RenderTexture::OnDestroy() {
    // Destroying the active texture empties the slot, and BindActiveForRead then reads the screen.
    if (g_active.Get() == this) g_active = nullptr;
}

// Only marks the resolve and the mips as due. The work waits until the texture is read, so several
// draws in a row cost one resolve.
bool RenderTexture::BindForDrawing() {
    if (!fbo_ && !Create()) return false;
    Gl::BindFramebuffer(fbo_);
    needsResolve_ = samples_ > 1;
    mipsDirty_ = desc_.useMipMap && desc_.autoGenerateMips;
    return true;
}

void RenderTexture::Resolve() {
    if (!needsResolve_) return;
    needsResolve_ = false;
    // Source and destination have the same size, as a blit from a multisampled framebuffer
    // requires. The raw binds bypass Gl, so its recorded framebuffer is bound again afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, desc_.width, desc_.height, 0, 0, desc_.width, desc_.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, Gl::CurrentFramebuffer());
    Gl::Check("resolving samples");
}

std::uint32_t RenderTexture::ReadFramebuffer() {
    if (!fbo_ && !Create()) return 0;
    Resolve();
    // With several samples the resolved copy is returned, since fbo_ holds samples that cannot be
    // read as plain pixels. 0 means the texture could not be created.
    return resolveFbo_ ? resolveFbo_ : fbo_;
}

std::uint32_t RenderTexture::DrawFramebuffer() {
    if (!fbo_ && !Create()) return 0;
    return fbo_;
}

std::uint32_t RenderTexture::NativeId() {
    if (!fbo_ && !Create()) return 0;
    // The order matters: mips are built from level 0, which holds the current picture only after
    // the resolve.
    Resolve();
    if (mipsDirty_) {
        mipsDirty_ = false;
        Gl::BindTexture(0, GL_TEXTURE_2D, id_);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    if (samplingDirty_) {
        Gl::BindTexture(0, GL_TEXTURE_2D, id_);
        Internal::GlFormat f = Internal::ToGl(desc_.colorFormat);
        ApplySampling(GL_TEXTURE_2D,
                      isDepthFormat() ? desc_.colorFormat == RenderTextureFormat::Shadowmap
                                      : Internal::IsFilterable(f.internalFormat),
                      mipmapCount() > 1);
    }
    return id_;
}

void RenderTexture::GenerateMips() {
    if (!desc_.useMipMap) return;
    // Forces a rebuild even when automatic mips are off; NativeId then creates, resolves and
    // generates as needed.
    mipsDirty_ = true;
    NativeId();
}

Ref<RenderTexture> RenderTexture::active() {
    return g_active;
}

void RenderTexture::active(const Ref<RenderTexture>& rt) {
    // A handle to a destroyed texture tests false and is stored as none.
    g_active = rt ? rt : nullptr;
}

Ref<RenderTexture> RenderTexture::GetTemporary(const RenderTextureDescriptor& descriptor) {
    // Normalised first, so that the comparison below matches the stored descriptors.
    RenderTextureDescriptor d = Normalised(descriptor);
    CheckDescriptor(d);
    for (auto& e : Pool()) {
        // A reused texture keeps what its last user drew; only newly made storage is cleared.
        // Entries whose texture was destroyed are passed over.
        if (!e.inUse && e.desc == d && e.rt) {
            e.inUse = true;
            e.lastUsed = g_frame;
            return e.rt;
        }
    }
    auto rt = MakeRef<RenderTexture>(d);
    rt->name("Temporary");
    Pool().push_back({rt, d, true, g_frame});
    return rt;
}

Ref<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBufferBits,
                                               RenderTextureFormat format, int antiAliasing) {
    return GetTemporary(RenderTextureDescriptor{width, height, format, depthBufferBits, antiAliasing});
}

void RenderTexture::ReleaseTemporary(const Ref<RenderTexture>& rt) {
    if (rt.IsNull()) return;
    for (auto& e : Pool()) {
        if (e.rt == rt) {
            // The entry keeps its texture and device storage for the next matching request. A
            // texture that is not in the pool is left alone.
            e.inUse = false;
            e.lastUsed = g_frame;
            if (g_active == rt) g_active = nullptr;
            return;
        }
    }
}

int RenderTexture::TemporaryCount() {
    // Counts idle entries too, as well as destroyed ones until the next collection.
    return static_cast<int>(Pool().size());
}

int RenderTexture::TemporariesInUse() {
    int n = 0;
    for (const auto& e : Pool()) n += e.rt && e.inUse ? 1 : 0;
    return n;
}

void RenderTexture::CollectTemporaries(std::int64_t frame) {
    g_frame = frame;
    auto& pool = Pool();
    std::erase_if(pool, [&](PoolEntry& e) {
        if (!e.rt) return true; // destroyed by its user
        // Textures in use are kept however old their stamp is.
        if (e.inUse || frame - e.lastUsed <= kKeepFrames) return false;
        e.rt->Destroy();
        return true;
    });
}

namespace Internal {

// Binds the active texture, or the screen when there is none, for reading pixels back. Returns
// false for depth formats and for textures that cannot be created; the outputs are then left
// unset.
bool BindActiveForRead(int& width, int& height, bool& isFloat) {
    if (g_active) {
        GLuint fb = g_active->ReadFramebuffer();
        if (!fb || g_active->isDepthFormat()) return false;
        Gl::BindFramebuffer(fb);
        width = g_active->width();
        height = g_active->height();
        isFloat = ToGl(g_active->format()).isFloat;
        return true;
    }
    Gl::BindFramebuffer(ScreenFramebuffer());
    width = Screen::width();
    height = Screen::height();
    isFloat = false;
    return true;
}

} // namespace Internal

} // namespace Engine
