/*
 * Keeps texture pixels in CPU memory and mirrors them to GL textures when they are needed. Pixel
 * writes go through the texel codecs into data_ and set dirty_; Apply sends them at once if a
 * device is ready, and otherwise NativeId does so on first use. Sampling settings have a flag of
 * their own, so changing a filter costs no pixel upload. Releasing the device texture marks the
 * pixels dirty again, which lets a texture be rebuilt from its CPU copy if it still has one. Rows
 * run from the bottom up, so picture files are flipped on the way in and out.
 */
#include "engine/graphics/texture.h"

#include "engine/base/error.h"
#include "engine/graphics/device_internal.h"
#include "engine/graphics/formats_internal.h"
#include "engine/graphics/render_texture.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fmt/format.h>

namespace Engine {

namespace Internal {

// Gives 0 for ASTC, which is why the constructors and Reinitialize refuse that format.
int BytesPerPixel(TextureFormat format) {
    return ToGl(format).bytesPerPixel;
}

// Channels the format lacks read as 0 and a missing alpha as 1, except that Alpha8 reads as black
// with its alpha. The 16 and 32-bit values are copied out with memcpy because p is a byte pointer
// without guaranteed alignment.
Color ReadTexel(TextureFormat f, const std::uint8_t* p) {
    auto u8 = [&](int i) { return p[i] / 255.0f; };
    auto h = [&](int i) {
        std::uint16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        return HalfToFloat(v);
    };
    auto fl = [&](int i) {
        float v;
        std::memcpy(&v, p + 4 * i, 4);
        return v;
    };
    switch (f) {
    case TextureFormat::Alpha8:
        return {0, 0, 0, u8(0)};
    case TextureFormat::R8:
        return {u8(0), 0, 0, 1};
    case TextureFormat::RGB24:
        return {u8(0), u8(1), u8(2), 1};
    case TextureFormat::RGBA32:
        return {u8(0), u8(1), u8(2), u8(3)};
    case TextureFormat::RHalf:
        return {h(0), 0, 0, 1};
    case TextureFormat::RGBAHalf:
        return {h(0), h(1), h(2), h(3)};
    case TextureFormat::RFloat:
        return {fl(0), 0, 0, 1};
    case TextureFormat::RGBAFloat:
        return {fl(0), fl(1), fl(2), fl(3)};
    case TextureFormat::ASTC_6x6:
        break;
    }
    return {};
}

// Channels the format lacks are dropped, so a colour written to R8 reads back with red alone. p
// must have room for a whole pixel of the format.
void WriteTexel(TextureFormat f, std::uint8_t* p, Color c) {
    // Borrows Color32's own conversion through its red channel, so single texels round the same
    // way as whole Color32 values.
    auto u8 = [&](int i, float v) { p[i] = Color32::FromColor({v, 0, 0, 0}).r; };
    auto h = [&](int i, float v) {
        std::uint16_t x = FloatToHalf(v);
        std::memcpy(p + 2 * i, &x, 2);
    };
    auto fl = [&](int i, float v) { std::memcpy(p + 4 * i, &v, 4); };
    switch (f) {
    case TextureFormat::Alpha8:
        u8(0, c.a);
        break;
    case TextureFormat::R8:
        u8(0, c.r);
        break;
    case TextureFormat::RGB24:
        u8(0, c.r), u8(1, c.g), u8(2, c.b);
        break;
    case TextureFormat::RGBA32:
        u8(0, c.r), u8(1, c.g), u8(2, c.b), u8(3, c.a);
        break;
    case TextureFormat::RHalf:
        h(0, c.r);
        break;
    case TextureFormat::RGBAHalf:
        h(0, c.r), h(1, c.g), h(2, c.b), h(3, c.a);
        break;
    case TextureFormat::RFloat:
        fl(0, c.r);
        break;
    case TextureFormat::RGBAFloat:
        fl(0, c.r), fl(1, c.g), fl(2, c.b), fl(3, c.a);
        break;
    case TextureFormat::ASTC_6x6:
        break;
    }
}

namespace {
// The encoder may deliver its output in several pieces, so each is appended to the string passed
// as context.
void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}
} // namespace

// Expects tightly packed RGBA rows and a height of at least 1; with 0 the pointer to the last row
// would lie before the buffer.
std::string EncodePngBottomUp(int width, int height, const std::uint8_t* rgba) {
    std::string out;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // Files run from the top row; our rows run from the bottom.
    const auto* last = rgba + stride * static_cast<std::size_t>(height - 1);
    // The negative stride makes the encoder start at the last row and walk back, so no flipped
    // copy is needed. For 2x3 pixels the stride is 8: it starts at byte 16 and steps by -8.
    if (!stbi_write_png_to_func(AppendBytes, &out, width, height, 4, last, -static_cast<int>(stride)))
        throw IoError("the picture cannot be encoded as PNG");
    return out;
}

} // namespace Internal

namespace {

GLint GlWrap(TextureWrapMode w) {
    switch (w) {
    case TextureWrapMode::Clamp:
        return GL_CLAMP_TO_EDGE;
    case TextureWrapMode::Mirror:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_REPEAT;
    }
}

// These are fixed limits, checked without a device; the driver's own maximum is not consulted
// here.
void CheckSize(int w, int h, int d = 1) {
    if (w < 1 || h < 1 || d < 1 || w > 16384 || h > 16384 || d > 2048)
        throw ArgumentError(fmt::format("a texture of {}x{}x{} pixels cannot be made", w, h, d));
}

// Counts the base level and halves both sides, with a floor of 1, until 1x1 is reached: 8x2, 4x1,
// 2x1, 1x1 gives 4.
int MipCount(int w, int h) {
    int n = 1;
    while (w > 1 || h > 1) w = std::max(1, w / 2), h = std::max(1, h / 2), ++n;
    return n;
}

// Works before a device is open: Apply then leaves the pixel marked dirty, and NativeId uploads it
// later.
Ref<Texture> MakeSolid(const char* name, Color c) {
    auto t = MakeRef<Texture2D>(1, 1, TextureFormat::RGBA32, false);
    t->name(name);
    t->SetPixel(0, 0, c);
    t->Apply(false);
    return t;
}

} // namespace

Texture::~Texture() {
    // With no device ready there is no GL call to make. GL may hand out a deleted name again, so
    // ForgetTexture is told before the delete.
    if (id_ && Internal::DeviceReady()) {
        GLuint id = id_;
        Gl::ForgetTexture(id);
        glDeleteTextures(1, &id);
    }
}

// Drops the device copy and leaves the CPU pixels alone. Filter and wrap settings live in the GL
// texture object, so samplingDirty_ is set for whichever object comes next. The subclasses extend
// this to mark their pixels dirty too.
void Texture::ReleaseGpu() {
    if (!id_) return;
    GLuint id = id_;
    Gl::ForgetTexture(id);
    if (Internal::DeviceReady()) glDeleteTextures(1, &id);
    id_ = 0;
    HoldDeviceBytes(0);
    samplingDirty_ = true;
    Touch();
}

void Texture::filterMode(FilterMode f) {
    if (f != filter_) filter_ = f, samplingDirty_ = true;
}
void Texture::wrapMode(TextureWrapMode w) {
    wrapU_ = wrapV_ = wrapW_ = w;
    samplingDirty_ = true;
}
void Texture::wrapModeU(TextureWrapMode w) {
    wrapU_ = w, samplingDirty_ = true;
}
void Texture::wrapModeV(TextureWrapMode w) {
    wrapV_ = w, samplingDirty_ = true;
}
void Texture::wrapModeW(TextureWrapMode w) {
    wrapW_ = w, samplingDirty_ = true;
}
void Texture::anisoLevel(int level) {
    // Level 1 means no anisotropic filtering; ApplySampling sends levels above that.
    aniso_ = std::clamp(level, 1, 16);
    samplingDirty_ = true;
}

std::uint32_t Texture::NativeTarget() const {
    return GL_TEXTURE_2D;
}

// The texture must already be bound to target, since the calls below act on the current binding.
// It returns at once when no setting has changed.
void Texture::ApplySampling(std::uint32_t target, bool filterable, bool hasMips) {
    if (!samplingDirty_) return;
    samplingDirty_ = false;
    // GL treats a texture as incomplete if it is filtered linearly in a format that does not allow
    // it, so such formats fall back to nearest whatever the filter mode.
    GLint mag = (filter_ == FilterMode::Point || !filterable) ? GL_NEAREST : GL_LINEAR;
    GLint min = mag;
    // A mipmap minification filter needs a mip chain, so the plain filter stays when there is
    // none. Trilinear blends two levels, while Bilinear filters within the nearest one.
    if (hasMips) {
        if (filter_ == FilterMode::Trilinear && filterable)
            min = GL_LINEAR_MIPMAP_LINEAR;
        else if (filter_ == FilterMode::Bilinear && filterable)
            min = GL_LINEAR_MIPMAP_NEAREST;
        else
            min = GL_NEAREST_MIPMAP_NEAREST;
    }
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GlWrap(wrapU_));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GlWrap(wrapV_));
    // The third wrap direction matters to 3D textures alone.
    if (target == GL_TEXTURE_3D) glTexParameteri(target, GL_TEXTURE_WRAP_R, GlWrap(wrapW_));
    if (aniso_ > 1 && Internal::HasExtension("GL_EXT_texture_filter_anisotropic"))
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(aniso_));
}

// The device texture goes first, then the subclass drops its pixels in OnDestroy, and the object
// is marked destroyed last. On an object that is no longer alive this does nothing.
void Texture::Destroy() {
    if (!IsAlive()) return;
    ReleaseGpu();
    OnDestroy();
    MarkDestroyed();
}

// Made on the first call and then shared by every caller, so a change to its pixels or settings
// shows up everywhere. The static reference keeps it for the rest of the program; the four getters
// below work the same way.
Ref<Texture> Texture::white() {
    static Ref<Texture> t = MakeSolid("White Texture", Color::white());
    return t;
}
Ref<Texture> Texture::black() {
    static Ref<Texture> t = MakeSolid("Black Texture", Color::black());
    return t;
}
Ref<Texture> Texture::clear() {
    static Ref<Texture> t = MakeSolid("Clear Texture", Color::clear());
    return t;
}
Ref<Texture> Texture::grey() {
    static Ref<Texture> t = MakeSolid("Grey Texture", Color::grey());
    return t;
}
Ref<Texture> Texture::normal() {
    // Normal maps store -1..1 as 0..1, so (0.5, 0.5, 1) decodes to about (0, 0, 1), a flat
    // surface.
    static Ref<Texture> t = MakeSolid("Normal Texture", Color(0.5f, 0.5f, 1, 1));
    return t;
}

// ---- Texture2D ----

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool)
    : width_(width)
    , height_(height)
    , format_(format)
    , mipChain_(mipChain) {
    // Runs before the buffer is sized, so a negative or huge size never reaches the allocation.
    CheckSize(width, height);
    if (format == TextureFormat::ASTC_6x6)
        throw ArgumentError("compressed textures cannot be made at run time");
    // The factors are widened before multiplying: 16384 x 16384 pixels of 16 bytes make 2^32, more
    // than an int can hold. The pixels start as zeros.
    data_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                     static_cast<std::size_t>(Internal::BytesPerPixel(format)),
                 0);
}

int Texture2D::mipmapCount() const {
    return mipChain_ ? MipCount(width_, height_) : 1;
}

// Guards direct access to data_, which is emptied once a texture is made non-readable; without it
// the texel offsets would point into an empty buffer.
void Texture2D::RequireReadable(const char* what) const {
    if (!readable_) throw StateError(fmt::format("{}: the texture '{}' is not readable", what, name()));
}

Color Texture2D::GetPixel(int x, int y) const {
    RequireReadable("GetPixel");
    // Reads outside the texture return the nearest edge texel, which GetPixelBilinear relies on;
    // SetPixel ignores such positions instead.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    std::size_t bpp = static_cast<std::size_t>(Internal::BytesPerPixel(format_));
    return Internal::ReadTexel(format_, data_.data() + (static_cast<std::size_t>(y) * width_ + x) * bpp);
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    // Texel centres lie at half positions, hence the -0.5. With a width of 4, u = 0.5 gives fx =
    // 1.5, an even mix of texels 1 and 2. At u = 0, fx is -0.5 and both neighbours clamp to texel
    // 0.
    float fx = std::clamp(u, 0.0f, 1.0f) * width_ - 0.5f, fy = std::clamp(v, 0.0f, 1.0f) * height_ - 0.5f;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    Color a = Color::LerpUnclamped(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
    Color b = Color::LerpUnclamped(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
    return Color::LerpUnclamped(a, b, ty);
}

std::vector<Color> Texture2D::GetPixels() const {
    RequireReadable("GetPixels");
    std::vector<Color> out(static_cast<std::size_t>(width_) * height_);
    std::size_t bpp = static_cast<std::size_t>(Internal::BytesPerPixel(format_));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = Internal::ReadTexel(format_, data_.data() + i * bpp);
    return out;
}

// Goes through float colours, so it serves each readable format, at the cost of a temporary array
// of Color.
std::vector<Color32> Texture2D::GetPixels32() const {
    auto px = GetPixels();
    std::vector<Color32> out(px.size());
    for (std::size_t i = 0; i < px.size(); ++i) out[i] = Color32::FromColor(px[i]);
    return out;
}

void Texture2D::SetPixel(int x, int y, Color c) {
    RequireReadable("SetPixel");
    // A write outside the texture is dropped silently and does not mark it dirty.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::size_t bpp = static_cast<std::size_t>(Internal::BytesPerPixel(format_));
    Internal::WriteTexel(format_, data_.data() + (static_cast<std::size_t>(y) * width_ + x) * bpp, c);
    dirty_ = true;
}

void Texture2D::SetPixels(const std::vector<Color>& colors) {
    SetPixels(0, 0, width_, height_, colors);
}

// Colours are taken row by row from the block's lower-left corner. Both checks come before the
// first write, so a refused call changes nothing. An empty block with no colours is accepted.
void Texture2D::SetPixels(int x, int y, int w, int h, const std::vector<Color>& colors) {
    RequireReadable("SetPixels");
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > width_ || y + h > height_)
        throw ArgumentError(fmt::format("SetPixels: the block {},{} {}x{} leaves the {}x{} texture", x, y, w,
                                        h, width_, height_));
    if (colors.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        throw ArgumentError(fmt::format("SetPixels: {} colours given for {} pixels", colors.size(), w * h));
    std::size_t bpp = static_cast<std::size_t>(Internal::BytesPerPixel(format_));
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            Internal::WriteTexel(
                format_, data_.data() + ((static_cast<std::size_t>(y + row)) * width_ + x + col) * bpp,
                colors[static_cast<std::size_t>(row) * w + col]);
    dirty_ = true;
}

// The number of colours is checked by the SetPixels call at the end.
void Texture2D::SetPixels32(const std::vector<Color32>& colors) {
    std::vector<Color> c(colors.size());
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = colors[i].ToColor();
    SetPixels(c);
}

// Returns the live buffer, not a copy: later writes show through it, and calls that replace or
// drop the pixels invalidate pointers into it.
const std::vector<std::uint8_t>& Texture2D::GetRawTextureData() const {
    RequireReadable("GetRawTextureData");
    return data_;
}

void Texture2D::LoadRawTextureData(std::vector<std::uint8_t> bytes) {
    RequireReadable("LoadRawTextureData");
    // The size has to match exactly because texel offsets and uploads are worked out from width,
    // height and format, not from the buffer's length.
    if (bytes.size() != data_.size())
        throw ArgumentError(fmt::format("LoadRawTextureData: {} bytes given, the texture holds {}",
                                        bytes.size(), data_.size()));
    data_ = std::move(bytes);
    dirty_ = true;
}

void Texture2D::CopyRawTextureData(std::span<const std::uint8_t> bytes) {
    RequireReadable("CopyRawTextureData");
    if (bytes.size() != data_.size())
        throw ArgumentError(fmt::format("CopyRawTextureData: {} bytes given, the texture holds {}",
                                        bytes.size(), data_.size()));
    // Writes into the existing buffer, so repeated calls do not allocate; LoadRawTextureData takes
    // over the vector it is given instead.
    std::copy(bytes.begin(), bytes.end(), data_.begin());
    dirty_ = true;
}

// The checks come first, so a refused call leaves the texture as it was. The old pixels are not
// kept: the new buffer is all zeros, and the texture becomes readable again.
void Texture2D::Reinitialize(int width, int height, TextureFormat format, bool mipChain) {
    CheckSize(width, height);
    if (format == TextureFormat::ASTC_6x6)
        throw ArgumentError("compressed textures cannot be made at run time");
    width_ = width, height_ = height, format_ = format, mipChain_ = mipChain;
    readable_ = true;
    data_.assign(static_cast<std::size_t>(width) * height * Internal::BytesPerPixel(format), 0);
    // Upload reuses the storage of an existing device texture, so the old one has to go when size
    // or format change.
    ReleaseGpu();
    dirty_ = true;
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
    RequireReadable("Apply");
    dirty_ = true;
    // Kept in a member because the upload may happen later, from NativeId, when this argument is
    // gone.
    mipsWanted_ = updateMipmaps;
    if (Internal::DeviceReady()) Upload();
    // The CPU pixels are given up only when a device texture exists; without one they are the sole
    // copy, so the texture stays readable.
    if (makeNoLongerReadable && id_) {
        readable_ = false;
        data_.clear();
        data_.shrink_to_fit();
    }
}

void Texture2D::Apply(const RectInt& block, bool updateMipmaps) {
    RequireReadable("Apply");
    if (block.width <= 0 || block.height <= 0) return;
    if (block.x < 0 || block.y < 0 || block.x + block.width > width_ || block.y + block.height > height_)
        throw ArgumentError(fmt::format("Apply: the block {},{} {}x{} does not lie inside the {}x{} texture",
                                        block.x, block.y, block.width, block.height, width_, height_));
    // Without a device texture in step with the pixels, the whole texture goes.
    if (!Internal::DeviceReady() || id_ == 0 || dirty_) {
        Apply(updateMipmaps);
        return;
    }
    Internal::GlFormat f = Internal::ToGl(format_);
    Gl::BindTexture(0, GL_TEXTURE_2D, id_);
    // These three settings let GL pick the block out of the full pixel buffer. In a 64 wide
    // texture, a block at 8,4 starts at texel 4 * 64 + 8 = 264, and each following row is 64
    // texels further on.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width_);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, block.x);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, block.y);
    glTexSubImage2D(GL_TEXTURE_2D, 0, block.x, block.y, block.width, block.height, f.format, f.type,
                    data_.data());
    // Pixel-store settings are context state, not part of the texture; left set, they would make
    // later uploads read from wrong offsets.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    if (updateMipmaps && mipChain_ && Internal::IsFilterable(f.internalFormat))
        glGenerateMipmap(GL_TEXTURE_2D);
}

// Sends the caller's bytes straight to the device without a CPU copy, which suits contents
// replaced often. Afterwards the texture is not readable, and no mipmaps are generated for the new
// pixels.
void Texture2D::ApplyRawTextureData(std::span<const std::uint8_t> bytes) {
    // Worked out from the dimensions rather than data_.size(), because data_ is empty after an
    // earlier call of this method.
    std::size_t size = static_cast<std::size_t>(width_) * height_ * Internal::BytesPerPixel(format_);
    if (bytes.size() != size)
        throw ArgumentError(
            fmt::format("ApplyRawTextureData: {} bytes given, the texture holds {}", bytes.size(), size));
    mipsWanted_ = false;
    if (!Internal::DeviceReady()) {
        // Kept until the device opens, as pixels set from code are.
        data_.assign(bytes.begin(), bytes.end());
        readable_ = true;
        dirty_ = true;
        return;
    }
    readable_ = false;
    data_.clear();
    data_.shrink_to_fit();
    Upload(bytes.data());
}

void Texture2D::Upload() {
    Upload(data_.empty() ? nullptr : data_.data());
}

// pixels may be null, in which case storage is allocated with undefined contents. A device must be
// ready. The first upload creates the GL texture; later ones reuse it.
void Texture2D::Upload(const std::uint8_t* pixels) {
    Internal::GlFormat f = Internal::ToGl(format_);
    bool fresh = id_ == 0;
    if (fresh) {
        GLuint id = 0;
        glGenTextures(1, &id);
        id_ = id;
        samplingDirty_ = true;
    }
    Gl::BindTexture(0, GL_TEXTURE_2D, id_);
    if (fresh && format_ == TextureFormat::Alpha8) {
        // Alpha8 lives in the red channel, so shader reads are rerouted: colour gives 0 and alpha
        // gives red. The swizzle belongs to the texture object, so setting it once on creation is
        // enough.
        const GLint swizzle[] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
    }
    // Size and format change only through a release of the device texture, so a texture that
    // has one keeps its storage and only its pixels are replaced (pictures of a video).
    if (!fresh && pixels)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, f.format, f.type, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.internalFormat), width_, height_, 0, f.format,
                     f.type, pixels);
    bool filterable = Internal::IsFilterable(f.internalFormat);
    bool mips = mipChain_ && filterable;
    if (mips && mipsWanted_) glGenerateMipmap(GL_TEXTURE_2D);
    {
        const std::int64_t level = std::int64_t{width_} * height_ * Internal::BytesPerPixel(format_);
        // Each level has a quarter of the pixels of the one before, and 1 + 1/4 + 1/16 + ... is
        // 4/3: 64x64 in RGBA32 is 16384 bytes, or 21845 with mips.
        HoldDeviceBytes(mips ? level * 4 / 3 : level); // a full chain adds a third
    }
    // A maximum level of 0 makes the texture complete with its base level alone; 1000 is GL's
    // default and leaves the chain unrestricted.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mips ? 1000 : 0);
    // The minification filter depends on whether there are mips, so ApplySampling must not skip
    // its work here.
    samplingDirty_ = true;
    ApplySampling(GL_TEXTURE_2D, filterable, mips);
    dirty_ = false;
    Touch();
    Gl::Check("uploading a texture");
}

// Brings the device texture up to date and returns its name, or 0 when there is no device or
// nothing to show. Changes made to pixels without Apply are uploaded here.
std::uint32_t Texture2D::NativeId() {
    if (!Internal::DeviceReady()) return 0;
    if (dirty_ || !id_) {
        if (!readable_ && !id_) return 0; // nothing left to send
        Upload();
    }
    // Reached with the flag set when a filter or wrap mode changed but the pixels did not; the
    // texture is bound and its parameters are set again without an upload.
    if (samplingDirty_) {
        Gl::BindTexture(0, GL_TEXTURE_2D, id_);
        Internal::GlFormat f = Internal::ToGl(format_);
        bool filterable = Internal::IsFilterable(f.internalFormat);
        ApplySampling(GL_TEXTURE_2D, filterable, mipChain_ && filterable);
    }
    return id_;
}

void Texture2D::ReleaseGpu() {
    Texture::ReleaseGpu();
    // The next NativeId then uploads the CPU pixels again into a new device texture.
    dirty_ = true;
}

void Texture2D::OnDestroy() {
    data_.clear();
    data_.shrink_to_fit();
    // Makes later pixel access throw from RequireReadable instead of reaching into the emptied
    // buffer.
    readable_ = false;
}

// Replaces size, format and pixels with those of an encoded picture. Decoding and conversion work
// on locals, and members change only after both succeed, so a damaged file leaves the texture
// untouched.
void Texture2D::LoadImage(std::string_view bytes, bool markNonReadable) {
    if (bytes.empty()) throw FormatError("LoadImage: no bytes given");
    // The decoder takes its length as an int, so a larger size would be cut off by the cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw FormatError("LoadImage: the picture is too large");
    const auto* p = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, comp = 0;
    // Reads just the header, so a picture with excessive dimensions is refused before memory for
    // its pixels is allocated.
    if (!stbi_info_from_memory(p, len, &w, &h, &comp))
        throw FormatError(std::string("LoadImage: not a readable PNG or JPEG picture (") +
                          stbi_failure_reason() + ")");
    if (w < 1 || h < 1 || w > 16384 || h > 16384)
        throw FormatError(fmt::format("LoadImage: a picture of {}x{} pixels is refused", w, h));
    stbi_set_flip_vertically_on_load_thread(1); // files start at the top row, textures at the bottom
    stbi_uc* pixels = stbi_load_from_memory(p, len, &w, &h, &comp, 4);
    // The flag holds for the whole thread, so it is reset before the result is tested; other
    // decodes on this thread are not flipped even when this one fails.
    stbi_set_flip_vertically_on_load_thread(0);
    if (!pixels)
        throw FormatError(std::string("LoadImage: the picture is damaged (") + stbi_failure_reason() + ")");
    // Frees the decoder's buffer on every way out, including a failed allocation of the vector
    // below.
    std::unique_ptr<stbi_uc, void (*)(void*)> keep(pixels, stbi_image_free);
    // comp is the channel count of the file, not the 4 asked for; 2 and 4 include alpha. An RGB24
    // texture keeps its format for pictures without alpha, and everything else becomes RGBA32.
    TextureFormat target = (format_ == TextureFormat::RGB24 && comp != 4 && comp != 2)
                               ? TextureFormat::RGB24
                               : TextureFormat::RGBA32;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(w) * h * Internal::BytesPerPixel(target));
    if (target == TextureFormat::RGBA32) {
        std::memcpy(data.data(), pixels, data.size());
    } else {
        // The decoder delivered four bytes a pixel, so the alpha byte is skipped while packing to
        // three.
        for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i)
            std::memcpy(&data[i * 3], pixels + i * 4, 3);
    }
    width_ = w, height_ = h, format_ = target;
    readable_ = true;
    data_ = std::move(data);
    // The picture may differ in size or format, so Apply has to start from a new device texture.
    ReleaseGpu();
    Apply(true, markNonReadable);
}

// Needs a readable texture, which GetPixels checks. Pixels are reduced to 8 bits a channel
// whatever the format.
std::string Texture2D::EncodeToPNG() const {
    auto px = GetPixels32();
    return Internal::EncodePngBottomUp(width_, height_, reinterpret_cast<const std::uint8_t*>(px.data()));
}

std::string Texture2D::EncodeToJPG(int quality) const {
    auto px = GetPixels32();
    std::string out;
    const std::size_t stride = static_cast<std::size_t>(width_) * 4;
    // The JPEG writer takes no stride, so unlike for PNG the rows are flipped into a copy: at
    // height 3, row 0 lands in row 2.
    std::vector<std::uint8_t> flipped(stride * height_);
    for (int y = 0; y < height_; ++y)
        std::memcpy(&flipped[stride * (height_ - 1 - y)],
                    reinterpret_cast<const std::uint8_t*>(px.data()) + stride * y, stride);
    auto append = [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
    };
    if (!stbi_write_jpg_to_func(append, &out, width_, height_, 4, flipped.data(),
                                std::clamp(quality, 1, 100)))
        throw IoError("the picture cannot be encoded as JPEG");
    return out;
}

namespace Internal {
// render_texture.cpp: binds the active render target for reading and gives its size and kind.
bool BindActiveForRead(int& width, int& height, bool& isFloat);
} // namespace Internal

// Copies pixels of the active render target into the CPU buffer at destX, destY. The device
// texture is not changed here: dirty_ is set, and the next Apply or NativeId sends the result.
void Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
    RequireReadable("ReadPixels");
    if (!Internal::DeviceReady()) throw StateError("ReadPixels: no graphics device is open");
    int tw = 0, th = 0;
    bool isFloat = false;
    if (!Internal::BindActiveForRead(tw, th, isFloat)) throw StateError("ReadPixels: nothing to read from");
    int sx = static_cast<int>(source.x), sy = static_cast<int>(source.y);
    int sw = static_cast<int>(source.width), sh = static_cast<int>(source.height);
    // Clip to the source target and to this texture.
    int x0 = std::max({sx, 0, sx - destX}), y0 = std::max({sy, 0, sy - destY});
    // Limits are kept in source coordinates. Reading 100 columns from an 80 wide target into a 64
    // wide texture at destX 10 gives min(100, 80, 54) = 54, which fills columns 10 to 63.
    int x1 = std::min({sx + sw, tw, sx + (width_ - destX)}),
        y1 = std::min({sy + sh, th, sy + (height_ - destY)});
    // When nothing overlaps, the call ends without an error and without marking the texture dirty.
    if (x1 <= x0 || y1 <= y0) return;
    int w = x1 - x0, h = y1 - y0;
    std::size_t bpp = static_cast<std::size_t>(Internal::BytesPerPixel(format_));
    // Float targets are read as floats so that values outside 0..1 survive. Both branches read
    // RGBA, whose rows are multiples of 4 bytes and so meet GL's default pack alignment.
    if (isFloat) {
        std::vector<float> buf(static_cast<std::size_t>(w) * h * 4);
        glReadPixels(x0, y0, w, h, GL_RGBA, GL_FLOAT, buf.data());
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const float* s = &buf[(static_cast<std::size_t>(row) * w + col) * 4];
                // x0 - sx is what clipping cut off on the left, so the rest stays in place: with
                // source x -3 and destX 0, the first pixel read lands in column 3.
                std::size_t di =
                    (static_cast<std::size_t>(destY + (y0 - sy) + row) * width_ + destX + (x0 - sx) + col);
                Internal::WriteTexel(format_, data_.data() + di * bpp, {s[0], s[1], s[2], s[3]});
            }
    } else {
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(w) * h * 4);
        glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const std::uint8_t* s = &buf[(static_cast<std::size_t>(row) * w + col) * 4];
                std::size_t di =
                    (static_cast<std::size_t>(destY + (y0 - sy) + row) * width_ + destX + (x0 - sx) + col);
                // Goes through Color because this texture's format may differ from the bytes read.
                Internal::WriteTexel(format_, data_.data() + di * bpp,
                                     Color32(s[0], s[1], s[2], s[3]).ToColor());
            }
    }
    dirty_ = true;
    Gl::Check("ReadPixels");
}

// ---- Texture3D ----

Texture3D::Texture3D(int width, int height, int depth, TextureFormat format, bool mipChain)
    : width_(width)
    , height_(height)
    , depth_(depth)
    , format_(format)
    , mipChain_(mipChain) {
    CheckSize(width, height, depth);
    if (format == TextureFormat::ASTC_6x6)
        throw ArgumentError("compressed textures cannot be made at run time");
    data_.assign(static_cast<std::size_t>(width) * height * depth * Internal::BytesPerPixel(format), 0);
}

// Clamps to the edge as the 2D version does. There is no readable check, since a 3D texture has no
// mode that gives up its pixels after an upload.
Color Texture3D::GetPixel(int x, int y, int z) const {
    x = std::clamp(x, 0, width_ - 1), y = std::clamp(y, 0, height_ - 1), z = std::clamp(z, 0, depth_ - 1);
    // x runs fastest, then y, then z, the order glTexImage3D expects: in a 4x4x4 texture, voxel
    // 1,2,3 is (3 * 4 + 2) * 4 + 1 = 57.
    std::size_t i = (static_cast<std::size_t>(z) * height_ + y) * width_ + x;
    return Internal::ReadTexel(format_, data_.data() + i * Internal::BytesPerPixel(format_));
}

void Texture3D::SetPixel(int x, int y, int z, Color c) {
    if (x < 0 || y < 0 || z < 0 || x >= width_ || y >= height_ || z >= depth_) return;
    std::size_t i = (static_cast<std::size_t>(z) * height_ + y) * width_ + x;
    Internal::WriteTexel(format_, data_.data() + i * Internal::BytesPerPixel(format_), c);
    dirty_ = true;
}

// Expects the whole volume in that same order; a wrong count is refused before anything is
// written.
void Texture3D::SetPixels(const std::vector<Color>& colors) {
    std::size_t n = static_cast<std::size_t>(width_) * height_ * depth_;
    if (colors.size() != n)
        throw ArgumentError(fmt::format("SetPixels: {} colours given for {} voxels", colors.size(), n));
    std::size_t bpp = static_cast<std::size_t>(Internal::BytesPerPixel(format_));
    for (std::size_t i = 0; i < n; ++i) Internal::WriteTexel(format_, data_.data() + i * bpp, colors[i]);
    dirty_ = true;
}

std::vector<Color> Texture3D::GetPixels() const {
    std::size_t n = static_cast<std::size_t>(width_) * height_ * depth_;
    std::vector<Color> out(n);
    std::size_t bpp = static_cast<std::size_t>(Internal::BytesPerPixel(format_));
    for (std::size_t i = 0; i < n; ++i) out[i] = Internal::ReadTexel(format_, data_.data() + i * bpp);
    return out;
}

// The argument is ignored: whether mipmaps are made follows from the constructor's mipChain.
// Without a device the pixels stay dirty until NativeId is called with one.
void Texture3D::Apply(bool) {
    dirty_ = true;
    if (Internal::DeviceReady()) NativeId();
}

std::uint32_t Texture3D::NativeTarget() const {
    return GL_TEXTURE_3D;
}

// Does the 3D upload itself when pixels are dirty or no device texture exists, then applies
// changed sampling settings. It returns 0 without a device and keeps dirty_ set for later.
std::uint32_t Texture3D::NativeId() {
    if (!Internal::DeviceReady()) return 0;
    Internal::GlFormat f = Internal::ToGl(format_);
    bool filterable = Internal::IsFilterable(f.internalFormat);
    if (dirty_ || !id_) {
        if (!id_) {
            GLuint id = 0;
            glGenTextures(1, &id);
            id_ = id;
        }
        Gl::BindTexture(0, GL_TEXTURE_3D, id_);
        // Sends the whole volume and redefines its storage on each upload, so one changed voxel
        // costs a full transfer.
        glTexImage3D(GL_TEXTURE_3D, 0, static_cast<GLint>(f.internalFormat), width_, height_, depth_, 0,
                     f.format, f.type, data_.data());
        if (mipChain_ && filterable) glGenerateMipmap(GL_TEXTURE_3D);
        // Each level has an eighth of the voxels of the one before, so a full chain adds a
        // seventh: 7000 bytes become 8000. Without mips the factor is 7/7.
        HoldDeviceBytes(std::int64_t{width_} * height_ * depth_ * f.bytesPerPixel *
                        (mipChain_ && filterable ? 8 : 7) / 7);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, mipChain_ && filterable ? 1000 : 0);
        // A new texture object or a changed level range needs its filters set, which the next
        // block does.
        samplingDirty_ = true;
        dirty_ = false;
        Touch();
    }
    if (samplingDirty_) {
        Gl::BindTexture(0, GL_TEXTURE_3D, id_);
        ApplySampling(GL_TEXTURE_3D, filterable, mipChain_ && filterable);
    }
    Gl::Check("uploading a 3D texture");
    return id_;
}

void Texture3D::ReleaseGpu() {
    Texture::ReleaseGpu();
    // Causes the next NativeId to send the voxels again.
    dirty_ = true;
}

void Texture3D::OnDestroy() {
    data_.clear();
    data_.shrink_to_fit();
}

} // namespace Engine
