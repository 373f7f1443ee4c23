/*
 * Answers what the open GL device supports and translates the engine's formats into GL ones; it
 * also holds the half-float conversions that texel access relies on. Capability questions go from
 * the public probes through the format tables to the renderable, filterable and sample-count
 * helpers, which ask the driver. Two caches, the extension list and the memo of format answers,
 * fill on first use and last until ForgetDeviceFacts empties them. Probes test for a ready device
 * before they touch a cache, so an early question leaves no stale answer behind.
 */
#include "engine/graphics/system_info.h"

#include "engine/graphics/device_internal.h"
#include "engine/graphics/formats_internal.h"
#include "engine/graphics/graphics_device.h"

#include <cstring>
#include <unordered_map>

namespace Engine {

namespace Internal {

namespace {
std::vector<std::string>& Extensions() {
    static std::vector<std::string> list;
    return list;
}
} // namespace

std::unordered_map<int, bool>& Memo();
// Has to run when the device changes: both caches describe one context, and without this the next
// device would be given the old one's answers.
void ForgetDeviceFacts() {
    Extensions().clear();
    Memo().clear();
}

// Exact, case-sensitive match against a list read from the driver once. Without a device it
// answers false and leaves the list unfilled, so a later call still asks.
bool HasExtension(const char* name) {
    if (!DeviceReady()) return false;
    auto& list = Extensions();
    if (list.empty()) {
        GLint n = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &n);
        for (GLint i = 0; i < n; ++i)
            if (const char* e =
                    reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))))
                list.emplace_back(e);
        // An empty list means "not asked yet", so a driver that reports nothing gets one
        // placeholder entry; otherwise each call would query it again.
        if (list.empty()) list.emplace_back("");
    }
    for (const auto& e : list)
        if (e == name) return true;
    return false;
}

// The fourth value is the bytes per pixel on the CPU side. It sizes the pixel buffers and steps
// through them, so it has to agree with the format and type beside it: RGBA with half floats is 4
// x 2 = 8.
GlFormat ToGl(TextureFormat f) {
    switch (f) {
    case TextureFormat::Alpha8:
        // Stored in the red channel just like R8; Texture2D::Upload sets a swizzle that makes
        // shaders see it as alpha.
        return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, 1};
    case TextureFormat::R8:
        return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, 1};
    case TextureFormat::RGB24:
        return {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3, 3};
    case TextureFormat::RGBA32:
        return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 4};
    case TextureFormat::RHalf:
        return {GL_R16F, GL_RED, GL_HALF_FLOAT, 2, 1, true};
    case TextureFormat::RGBAHalf:
        return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, 4, true};
    case TextureFormat::RFloat:
        return {GL_R32F, GL_RED, GL_FLOAT, 4, 1, true};
    case TextureFormat::RGBAFloat:
        return {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, 4, true};
    case TextureFormat::ASTC_6x6:
        // Block compression has no whole number of bytes per pixel, hence 0; code that sizes
        // buffers by this value must refuse the format first.
        return {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, GL_RGBA, GL_UNSIGNED_BYTE, 0, 4};
    }
    return {};
}

GlFormat ToGl(RenderTextureFormat f) {
    switch (f) {
    case RenderTextureFormat::ARGB32:
    case RenderTextureFormat::Default:
        return ToGl(TextureFormat::RGBA32);
    case RenderTextureFormat::DefaultHDR:
        // Ends after one more step, because DefaultHdrFormat returns ARGBHalf or ARGB32 and never
        // DefaultHDR itself.
        return ToGl(SystemInfo::DefaultHdrFormat());
    case RenderTextureFormat::ARGBHalf:
        return ToGl(TextureFormat::RGBAHalf);
    case RenderTextureFormat::ARGBFloat:
        return ToGl(TextureFormat::RGBAFloat);
    case RenderTextureFormat::RHalf:
        return ToGl(TextureFormat::RHalf);
    case RenderTextureFormat::RFloat:
        return ToGl(TextureFormat::RFloat);
    case RenderTextureFormat::R8:
        return ToGl(TextureFormat::R8);
    case RenderTextureFormat::RGB111110Float:
        // The 6 bytes are the transfer layout, three half floats; on the device the pixel is
        // packed into 32 bits.
        return {GL_R11F_G11F_B10F, GL_RGB, GL_HALF_FLOAT, 6, 3, true};
    case RenderTextureFormat::Depth:
    case RenderTextureFormat::Shadowmap:
        return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, 1, false, true};
    }
    return {};
}

// The 8-bit formats are renderable in core OpenGL ES 3. Float formats need an extension: either of
// two will do for 16-bit channels, while 32-bit and packed floats need the wider one.
bool IsColorRenderable(GLenum f) {
    switch (f) {
    case GL_R8:
    case GL_RGBA8:
    case GL_RGB8:
    case GL_RGBA8I:
        return true;
    case GL_R16F:
    case GL_RGBA16F:
        return HasExtension("GL_EXT_color_buffer_half_float") || HasExtension("GL_EXT_color_buffer_float");
    case GL_R32F:
    case GL_RGBA32F:
    case GL_R11F_G11F_B10F:
        return HasExtension("GL_EXT_color_buffer_float");
    default:
        return false;
    }
}

// Concerns linear filtering. 16-bit floats have it in core OpenGL ES 3, 32-bit floats need an
// extension, and integer and depth formats answer false.
bool IsFilterable(GLenum f) {
    switch (f) {
    case GL_R32F:
    case GL_RGBA32F:
        return HasExtension("GL_OES_texture_float_linear");
    case GL_RGBA8I:
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH24_STENCIL8:
        return false;
    default:
        return true;
    }
}

// A result of 1 means no multisampling, which is also the answer without a device or for a format
// that is not colour renderable. The driver is asked for the number of counts first, then for the
// list, whose maximum is taken without relying on its order.
int MaxSamplesOf(GLenum f) {
    if (!DeviceReady() || !IsColorRenderable(f)) return 1;
    GLint n = 0;
    glGetInternalformativ(GL_RENDERBUFFER, f, GL_NUM_SAMPLE_COUNTS, 1, &n);
    if (n <= 0) return 1;
    std::vector<GLint> counts(static_cast<std::size_t>(n));
    glGetInternalformativ(GL_RENDERBUFFER, f, GL_SAMPLES, n, counts.data());
    int best = 1;
    for (GLint c : counts) best = std::max(best, static_cast<int>(c));
    return best;
}

// Moves the exponent from bias 15 to bias 127 and widens the mantissa by 13 bits: 0x3C00 has
// exponent 15, which becomes 127, so the result is 1.0.
float HalfToFloat(std::uint16_t h) noexcept {
    std::uint32_t sign = (h & 0x8000u) << 16, exp = (h >> 10) & 0x1F, mant = h & 0x3FF;
    std::uint32_t bits;
    if (exp == 0) {
        if (mant == 0) {
            bits = sign;
        } else { // subnormal: normalise it
            // Shifts until the leading bit reaches 0x400, where it becomes the implicit one and is
            // masked off. For h = 1 that takes 10 shifts, so the exponent drops from 113 to 103
            // and the value is 2^-24.
            exp = 127 - 15 + 1;
            while (!(mant & 0x400)) mant <<= 1, --exp;
            bits = sign | (exp << 23) | ((mant & 0x3FF) << 13);
        }
    } else if (exp == 31) {
        // Exponent 31 is infinity or NaN; keeping the mantissa keeps the two apart.
        bits = sign | 0x7F800000u | (mant << 13);
    } else {
        bits = sign | ((exp + 127 - 15) << 23) | (mant << 13);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The reverse of HalfToFloat, with rounding. Values too large become infinity, small ones become
// subnormals or zero, and the sign is kept throughout.
std::uint16_t FloatToHalf(float f) noexcept {
    std::uint32_t x;
    std::memcpy(&x, &f, 4);
    std::uint32_t sign = (x >> 16) & 0x8000u;
    std::int32_t exp = static_cast<std::int32_t>((x >> 23) & 0xFF) - 127 + 15;
    std::uint32_t mant = x & 0x7FFFFF;
    // Infinity has an empty mantissa. NaN gets one mantissa bit set so that it stays NaN, and the
    // rest of its payload is dropped.
    if (((x >> 23) & 0xFF) == 0xFF) return static_cast<std::uint16_t>(sign | 0x7C00u | (mant ? 0x200u : 0));
    if (exp >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
    if (exp <= 0) {
        // Below 2^-25 even rounding up cannot reach the smallest subnormal, so a signed zero is
        // left.
        if (exp < -10) return static_cast<std::uint16_t>(sign);
        // Subnormals have no implicit leading bit, so it is made explicit before the shift. For
        // 2^-24 exp is -9 and the shift 23, which gives half = 1.
        mant |= 0x800000;
        std::uint32_t shift = static_cast<std::uint32_t>(14 - exp);
        std::uint32_t half = mant >> shift;
        if ((mant >> (shift - 1)) & 1) ++half; // round half up
        return static_cast<std::uint16_t>(sign | half);
    }
    std::uint32_t half = sign | (static_cast<std::uint32_t>(exp) << 10) | (mant >> 13);
    // A carry out of the mantissa runs into the exponent, and that is the right result: 65520
    // starts as 0x7BFF and becomes 0x7C00, infinity.
    if (mant & 0x1000) ++half; // round to nearest
    return static_cast<std::uint16_t>(half);
}

} // namespace Internal

namespace {
// Gives the GL internal format that the helpers above take. A value outside the enum yields 0,
// which IsColorRenderable rejects.
GLenum ProbeFormat(GraphicsFormat f) {
    switch (f) {
    case GraphicsFormat::R8G8B8A8_UNorm:
        return GL_RGBA8;
    case GraphicsFormat::R8G8B8A8_SInt:
        return GL_RGBA8I;
    case GraphicsFormat::R16G16B16A16_SFloat:
        return GL_RGBA16F;
    case GraphicsFormat::R32G32B32A32_SFloat:
        return GL_RGBA32F;
    case GraphicsFormat::B10G11R11_UFloatPack32:
        return GL_R11F_G11F_B10F;
    case GraphicsFormat::R8_UNorm:
        return GL_R8;
    case GraphicsFormat::R16_SFloat:
        return GL_R16F;
    case GraphicsFormat::R32_SFloat:
        return GL_R32F;
    case GraphicsFormat::RGBA_ASTC6X6_UNorm:
        return GL_COMPRESSED_RGBA_ASTC_6x6_KHR;
    case GraphicsFormat::D24_UNorm_S8_UInt:
        return GL_DEPTH24_STENCIL8;
    }
    return 0;
}

} // namespace

namespace Internal {
// The answers do not change while a device is open; probing costs driver calls.
std::unordered_map<int, bool>& Memo() {
    static std::unordered_map<int, bool> m;
    return m;
}
} // namespace Internal
using Internal::Memo;

bool SystemInfo::IsFormatSupported(GraphicsFormat format, FormatUsage usage) {
    if (!Internal::DeviceReady()) return false;
    // Usages stay below 16, so no two pairs share a key: format 2 with usage 3 gives 35. A new
    // usage numbered 16 or more would break this.
    int key = static_cast<int>(format) * 16 + static_cast<int>(usage);
    auto& memo = Memo();
    if (auto it = memo.find(key); it != memo.end()) return it->second;
    GLenum f = ProbeFormat(format);
    bool ok = false;
    bool astc = format == GraphicsFormat::RGBA_ASTC6X6_UNorm;
    bool depth = format == GraphicsFormat::D24_UNorm_S8_UInt;
    bool integer = format == GraphicsFormat::R8G8B8A8_SInt;
    switch (usage) {
    case FormatUsage::Sample:
        ok = astc ? Internal::HasExtension("GL_KHR_texture_compression_astc_ldr") : true;
        break;
    case FormatUsage::Linear:
        ok = astc ? Internal::HasExtension("GL_KHR_texture_compression_astc_ldr") : Internal::IsFilterable(f);
        break;
    case FormatUsage::Render:
        // Depth is tested apart because IsColorRenderable is about colour attachments and answers
        // false for it.
        ok = depth || Internal::IsColorRenderable(f);
        break;
    case FormatUsage::Blend:
        // Integer targets cannot blend in GL, and 32-bit float targets need an extension beyond
        // the one that makes them renderable.
        ok = !integer && !depth && Internal::IsColorRenderable(f) &&
             ((f != GL_RGBA32F && f != GL_R32F) || Internal::HasExtension("GL_EXT_float_blend"));
        break;
    case FormatUsage::MSAA2x:
        // MaxSamplesOf answers 1 for formats that are not colour renderable, depth included, so
        // the MSAA usages come out false for them.
        ok = Internal::MaxSamplesOf(f) >= 2;
        break;
    case FormatUsage::MSAA4x:
        ok = Internal::MaxSamplesOf(f) >= 4;
        break;
    case FormatUsage::MSAA8x:
        ok = Internal::MaxSamplesOf(f) >= 8;
        break;
    }
    memo[key] = ok;
    return ok;
}

CopyTextureSupport SystemInfo::copyTextureSupport() {
    if (!Internal::DeviceReady()) return CopyTextureSupport::None;
    // Graphics::CopyTexture: plain textures through their readable pixels, render textures by a
    // framebuffer blit, a texture into a render texture by a draw, the other way by a read-back.
    // 3D textures are not copied.
    return static_cast<CopyTextureSupport>(static_cast<int>(CopyTextureSupport::Basic) |
                                           static_cast<int>(CopyTextureSupport::DifferentTypes) |
                                           static_cast<int>(CopyTextureSupport::TextureToRT) |
                                           static_cast<int>(CopyTextureSupport::RTToTexture));
}

bool SystemInfo::SupportsTextureFormat(TextureFormat format) {
    if (!Internal::DeviceReady()) return false;
    if (format == TextureFormat::ASTC_6x6)
        return IsFormatSupported(GraphicsFormat::RGBA_ASTC6X6_UNorm, FormatUsage::Sample);
    return true; // every other format is core in OpenGL ES 3
}

// DefaultHDR can be promised on every device because it falls back to ARGB32; the remaining float
// formats depend on the driver.
bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format) {
    if (!Internal::DeviceReady()) return false;
    switch (format) {
    case RenderTextureFormat::Depth:
    case RenderTextureFormat::Shadowmap:
    case RenderTextureFormat::ARGB32:
    case RenderTextureFormat::Default:
    case RenderTextureFormat::DefaultHDR:
    case RenderTextureFormat::R8:
        return true;
    default:
        return Internal::IsColorRenderable(Internal::ToGl(format).internalFormat);
    }
}

// 0 means no device is open and 1 means no multisampling, so callers can tell the two apart.
int SystemInfo::MaxSamples(RenderTextureFormat format) {
    if (!Internal::DeviceReady()) return 0;
    Internal::GlFormat f = Internal::ToGl(format);
    if (f.isDepth) return 1;
    return Internal::MaxSamplesOf(f.internalFormat);
}

int SystemInfo::maxTextureSize() {
    if (!Internal::DeviceReady()) return 0;
    GLint n = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &n);
    return n;
}

std::string SystemInfo::graphicsDeviceName() {
    return GraphicsDevice::DeviceName();
}

// ToGl resolves DefaultHDR through this method, so it must return a concrete format; returning
// DefaultHDR would recurse without end. With no device it gives ARGB32.
RenderTextureFormat SystemInfo::DefaultHdrFormat() {
    if (Internal::DeviceReady() && Internal::IsColorRenderable(GL_RGBA16F))
        return RenderTextureFormat::ARGBHalf;
    return RenderTextureFormat::ARGB32;
}

} // namespace Engine
