// Textures: pictures that materials sample.
//
// A texture is an Object held through Ref<Texture2D> and so on; it lives while a handle exists,
// or until Destroy(). Pixels set from code stay in memory (the texture is readable) so that they
// can be read back and sent again after the device closes; Apply(…, makeNoLongerReadable) drops
// them once they are on the device. Coordinates start at the lower left: pixel (0, 0) is the
// first pixel of the bottom row.
//
//     auto t = MakeRef<Texture2D>(4, 4, TextureFormat::RGBA32, /*mipChain=*/false);
//     t->SetPixel(0, 0, Color::red());
//     t->Apply();                           // sends the pixels to the device
//     material->SetTexture("_MainTex", t);
//     std::string png = t->EncodeToPNG();   // and LoadImage(png) reads it back
#pragma once
#include "engine/base/object.h"
#include "engine/graphics/gpu_resource.h"
#include "engine/graphics/system_info.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Engine {

enum class SCRIPT() FilterMode { Point, Bilinear, Trilinear };
enum class SCRIPT() TextureWrapMode { Repeat, Clamp, Mirror };

class SCRIPT() Texture : public Object, protected Internal::GpuResource {
public:
    ~Texture() override;

    PROPERTY const std::string& name() const noexcept { return name_; }
    PROPERTY void name(std::string n) { name_ = std::move(n); }
    PROPERTY virtual int width() const = 0;
    PROPERTY virtual int height() const = 0;
    /// 1 for flat textures.
    PROPERTY virtual int depth() const { return 1; }

    PROPERTY FilterMode filterMode() const noexcept { return filter_; }
    PROPERTY void filterMode(FilterMode f);
    PROPERTY TextureWrapMode wrapMode() const noexcept { return wrapU_; }
    /// Sets all axes.
    PROPERTY void wrapMode(TextureWrapMode w);
    PROPERTY TextureWrapMode wrapModeU() const noexcept { return wrapU_; }
    PROPERTY void wrapModeU(TextureWrapMode w);
    PROPERTY TextureWrapMode wrapModeV() const noexcept { return wrapV_; }
    PROPERTY void wrapModeV(TextureWrapMode w);
    PROPERTY TextureWrapMode wrapModeW() const noexcept { return wrapW_; }
    PROPERTY void wrapModeW(TextureWrapMode w);
    /// 1 to 16; above 1 only where the device filters anisotropically.
    PROPERTY int anisoLevel() const noexcept { return aniso_; }
    PROPERTY void anisoLevel(int level);
    PROPERTY virtual int mipmapCount() const { return 1; }

    /// Frees the device copy and the pixels; every handle then tests false.
    void Destroy();

    /// Makes the texture ready to sample and gives its device name (0 without a device).
    /// For the renderer's own use.
    NOSCRIPT virtual std::uint32_t NativeId() = 0;
    NOSCRIPT virtual std::uint32_t NativeTarget() const;
    /// Increases whenever the device copy is replaced, so the renderer knows to bind it again.
    NOSCRIPT std::uint64_t version() const noexcept { return version_; }

    /// Built-in 1 x 1 textures: white (1,1,1,1), black (0,0,0,1), clear (0,0,0,0), grey
    /// (0.5,0.5,0.5,1) and the flat normal (0.5,0.5,1,1).
    PROPERTY static Ref<Texture> white();
    PROPERTY static Ref<Texture> black();
    PROPERTY static Ref<Texture> clear();
    PROPERTY static Ref<Texture> grey();
    PROPERTY static Ref<Texture> normal();

protected:
    Texture() = default;
    /// Sends filter, wrap and anisotropy to the bound texture of target when they changed.
    void ApplySampling(std::uint32_t target, bool filterable, bool hasMips);
    void ReleaseGpu() override;
    virtual void OnDestroy() {}
    void Touch() noexcept { ++version_; }

    std::uint32_t id_ = 0;
    bool samplingDirty_ = true;

private:
    std::string name_;
    FilterMode filter_ = FilterMode::Bilinear;
    TextureWrapMode wrapU_ = TextureWrapMode::Repeat, wrapV_ = TextureWrapMode::Repeat,
                    wrapW_ = TextureWrapMode::Repeat;
    int aniso_ = 1;
    std::uint64_t version_ = 1;
};

class SCRIPT() Texture2D final : public Texture {
public:
    /// A texture of width x height pixels, all clear (0,0,0,0). Sizes from 1 to 16384;
    /// ASTC_6x6 cannot be made (ArgumentError).
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true,
              bool linear = false);

    PROPERTY int width() const override { return width_; }
    PROPERTY int height() const override { return height_; }
    PROPERTY TextureFormat format() const noexcept { return format_; }
    PROPERTY int mipmapCount() const override;
    /// False after Apply(…, true): pixel reads and writes then throw StateError.
    PROPERTY bool isReadable() const noexcept { return readable_; }

    /// Pixels outside the texture are clamped to its edge.
    Color GetPixel(int x, int y) const;
    /// u, v from 0 to 1, filtered bilinearly, clamped.
    Color GetPixelBilinear(float u, float v) const;
    /// Rows from the bottom, left to right.
    std::vector<Color> GetPixels() const;
    std::vector<Color32> GetPixels32() const;
    void SetPixel(int x, int y, Color c); ///< outside the texture: ignored
    /// Exactly width x height colours (ArgumentError otherwise).
    void SetPixels(const std::vector<Color>& colors);
    /// A block; it must lie inside the texture and colors must hold w x h values.
    void SetPixels(int x, int y, int w, int h, const std::vector<Color>& colors);
    void SetPixels32(const std::vector<Color32>& colors);
    /// The pixels in the format's own layout (rows from the bottom).
    NOSCRIPT const std::vector<std::uint8_t>& GetRawTextureData() const;
    /// Replaces them; the size must match (ArgumentError).
    NOSCRIPT void LoadRawTextureData(std::vector<std::uint8_t> bytes);
    /// The same, copied into the pixels the texture holds (no new buffer).
    NOSCRIPT void CopyRawTextureData(std::span<const std::uint8_t> bytes);
    /// Sends pixels in the format's own layout straight to the device, without keeping a copy:
    /// the texture is no longer readable afterwards. For pictures replaced every frame, such as a
    /// video's. While the device is closed the pixels are kept and sent on first use.
    NOSCRIPT void ApplyRawTextureData(std::span<const std::uint8_t> bytes);
    /// Changes size and format; the pixels become clear.
    void Reinitialize(int width, int height, TextureFormat format, bool mipChain);

    /// Sends the pixels to the device (when open; otherwise on first use).
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    /// Sends only the block's pixels (rows from the bottom), for textures changed a piece at a
    /// time such as a run-time atlas. The block must lie inside the texture (ArgumentError); an
    /// empty one sends nothing. Before the texture's first upload it sends everything.
    void Apply(const RectInt& block, bool updateMipmaps = false);

    /// Replaces size and pixels by a PNG or JPEG picture (RGBA32, or RGB24 for pictures without
    /// alpha when the texture is RGB24). A damaged or unknown picture throws FormatError and
    /// leaves the texture as it was. The pixels are applied.
    void LoadImage(std::string_view bytes, bool markNonReadable = false);
    std::string EncodeToPNG() const;
    /// quality 1 to 100.
    std::string EncodeToJPG(int quality = 75) const;

    /// Copies a block of the active render target (RenderTexture::active(), or the screen) into
    /// this texture at (destX, destY); pixels outside either are skipped. Call Apply afterwards.
    void ReadPixels(const Rect& source, int destX, int destY);

    NOSCRIPT std::uint32_t NativeId() override;

private:
    void ReleaseGpu() override;
    void OnDestroy() override;
    void RequireReadable(const char* what) const;
    void Upload();
    void Upload(const std::uint8_t* pixels);

    int width_, height_;
    TextureFormat format_;
    bool mipChain_;
    bool readable_ = true;
    bool dirty_ = true;
    bool mipsWanted_ = true;
    std::vector<std::uint8_t> data_;
};

class SCRIPT() Texture3D final : public Texture {
public:
    Texture3D(int width, int height, int depth, TextureFormat format = TextureFormat::RGBA32,
              bool mipChain = false);
    PROPERTY int width() const override { return width_; }
    PROPERTY int height() const override { return height_; }
    PROPERTY int depth() const override { return depth_; }
    PROPERTY TextureFormat format() const noexcept { return format_; }
    Color GetPixel(int x, int y, int z) const;
    void SetPixel(int x, int y, int z, Color c);
    /// width x height x depth colours, slice by slice from z 0.
    void SetPixels(const std::vector<Color>& colors);
    std::vector<Color> GetPixels() const;
    void Apply(bool updateMipmaps = true);
    NOSCRIPT std::uint32_t NativeId() override;
    NOSCRIPT std::uint32_t NativeTarget() const override;

private:
    void ReleaseGpu() override;
    void OnDestroy() override;
    int width_, height_, depth_;
    TextureFormat format_;
    bool mipChain_;
    bool dirty_ = true;
    std::vector<std::uint8_t> data_;
};

namespace Internal {
/// Reads one pixel of a buffer in a texture format; writes one.
Color ReadTexel(TextureFormat format, const std::uint8_t* p);
void WriteTexel(TextureFormat format, std::uint8_t* p, Color c);
int BytesPerPixel(TextureFormat format);
/// A PNG of RGBA8 rows given from the bottom (flipped for the file).
std::string EncodePngBottomUp(int width, int height, const std::uint8_t* rgba);
} // namespace Internal

} // namespace Engine
