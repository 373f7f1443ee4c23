// RenderTexture: a texture that cameras and passes draw into.
//
// Held through Ref<RenderTexture>; it lives while a handle exists or until Destroy(). Its device
// objects are made on first use (or by Create()) and remade only when its size or format
// changes. With antiAliasing above 1 it is drawn with that many samples a pixel and resolved
// when it is next read. A depth buffer of 16 bits, or 24 bits with an 8-bit stencil, may come
// with it; the Depth and Shadowmap formats are the depth buffer alone, readable by shaders.
//
// Temporary render textures come from a pool: GetTemporary hands out an unused one of the
// same description (or makes one); ReleaseTemporary gives it back. A pooled texture that stays
// unused for a few frames is freed.
//
//     auto rt = RenderTexture::GetTemporary(256, 256, 24);
//     camera->targetTexture(rt);  camera->Render();
//     Graphics::Blit(rt, blurred, blurMaterial);
//     RenderTexture::ReleaseTemporary(rt);
#pragma once
#include "engine/graphics/texture.h"
#include "engine/reflect/annotations.h"

namespace Engine {

struct SCRIPT() RenderTextureDescriptor {
    int width = 0, height = 0;
    RenderTextureFormat colorFormat = RenderTextureFormat::Default;
    int depthBufferBits = 0; ///< 0, 16, or 24 (24 has a stencil of 8 bits)
    int msaaSamples = 1;     ///< 1, 2, 4 or 8; more than the device offers is lowered
    bool useMipMap = false;
    bool autoGenerateMips = true;
    NOSCRIPT bool operator==(const RenderTextureDescriptor&) const = default;
};

class SCRIPT() RenderTexture final : public Texture {
public:
    RenderTexture(int width, int height, int depthBufferBits,
                  RenderTextureFormat format = RenderTextureFormat::Default);
    explicit RenderTexture(const RenderTextureDescriptor& descriptor);
    ~RenderTexture() override;

    PROPERTY int width() const override { return desc_.width; }
    PROPERTY int height() const override { return desc_.height; }
    /// Changing the size or the format of a created texture releases it; it is made again on
    /// next use. Setting the same value changes nothing.
    PROPERTY void width(int w);
    PROPERTY void height(int h);
    PROPERTY int depthBufferBits() const noexcept { return desc_.depthBufferBits; }
    PROPERTY void depthBufferBits(int bits);
    PROPERTY RenderTextureFormat format() const noexcept { return desc_.colorFormat; }
    PROPERTY void format(RenderTextureFormat f);
    PROPERTY int antiAliasing() const noexcept { return desc_.msaaSamples; }
    PROPERTY void antiAliasing(int samples);
    PROPERTY bool useMipMap() const noexcept { return desc_.useMipMap; }
    PROPERTY void useMipMap(bool on);
    PROPERTY bool autoGenerateMips() const noexcept { return desc_.autoGenerateMips; }
    PROPERTY void autoGenerateMips(bool on) { desc_.autoGenerateMips = on; }
    PROPERTY const RenderTextureDescriptor& descriptor() const noexcept { return desc_; }
    PROPERTY int mipmapCount() const override;

    /// Makes the device objects now; false when the device cannot (no device, unsupported
    /// format: logged).
    bool Create();
    /// Frees the device objects; the texture can be used again (it is then made anew).
    void Release();
    bool IsCreated() const noexcept { return fbo_ != 0; }
    void GenerateMips();
    /// How many times the device objects were made (tests check that an unchanged size rebuilds
    /// nothing).
    PROPERTY int timesCreated() const noexcept { return created_; }

    /// The target that Graphics draws into and ReadPixels reads from; none is the screen.
    PROPERTY static Ref<RenderTexture> active();
    PROPERTY static void active(const Ref<RenderTexture>& rt);

    static Ref<RenderTexture> GetTemporary(const RenderTextureDescriptor& descriptor);
    static Ref<RenderTexture> GetTemporary(int width, int height, int depthBufferBits = 0,
                                           RenderTextureFormat format = RenderTextureFormat::Default,
                                           int antiAliasing = 1);
    /// Gives a temporary texture back; a texture that is not from the pool is ignored.
    static void ReleaseTemporary(const Ref<RenderTexture>& rt);
    /// Pooled textures, in use or waiting.
    static int TemporaryCount();
    /// Pooled textures taken and not given back.
    static int TemporariesInUse();
    /// Frees pooled textures unused for more than a few frames; the frame hooks call it.
    NOSCRIPT static void CollectTemporaries(std::int64_t frame);

    // For the renderer's own use.
    NOSCRIPT std::uint32_t NativeId() override;
    /// Binds the texture for drawing (creating it when needed) and marks its content changed.
    /// False when it cannot be made.
    NOSCRIPT bool BindForDrawing();
    /// The framework that holds the readable content (after resolving samples).
    NOSCRIPT std::uint32_t ReadFramebuffer();
    NOSCRIPT std::uint32_t DrawFramebuffer();
    NOSCRIPT bool isDepthFormat() const noexcept;
    /// The samples a pixel that it is drawn with, as the device allows (1 before it is made).
    NOSCRIPT int DrawnSamples() const noexcept { return samples_; }

private:
    void ReleaseGpu() override;
    void OnDestroy() override;
    void Resolve();
    void ClearNew(bool depthOnly);
    void Changed();
    template <class Edit>
    void ChangeDescriptor(Edit edit);

    RenderTextureDescriptor desc_;
    std::uint32_t fbo_ = 0, resolveFbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    int samples_ = 1;
    bool needsResolve_ = false;
    bool mipsDirty_ = false;
    int created_ = 0;
};

} // namespace Engine
