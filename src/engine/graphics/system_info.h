// SystemInfo: what the graphics device supports, asked of the driver (not assumed).
//
// Every answer needs an open GraphicsDevice; without one all probes answer false and counts 0.
#pragma once
#include "engine/reflect/annotations.h"

#include <string>

namespace Engine {

/// Formats of plain textures (Texture2D, Texture3D).
enum class SCRIPT() TextureFormat {
    Alpha8,    ///< one 8-bit channel read as alpha (colour reads black)
    R8,        ///< one 8-bit channel
    RGB24,     ///< 8-bit red, green, blue
    RGBA32,    ///< 8-bit red, green, blue, alpha
    RHalf,     ///< one 16-bit float channel
    RGBAHalf,  ///< four 16-bit float channels
    RFloat,    ///< one 32-bit float channel
    RGBAFloat, ///< four 32-bit float channels
    ASTC_6x6,  ///< compressed; only probed, not made
};

/// Formats of render textures.
enum class SCRIPT() RenderTextureFormat {
    ARGB32,         ///< 8 bits a channel
    Default,        ///< the device's usual LDR colour format (8 bits a channel)
    DefaultHDR,     ///< the device's usual HDR colour format (16-bit float where it renders)
    ARGBHalf,       ///< four 16-bit float channels
    ARGBFloat,      ///< four 32-bit float channels
    RHalf,          ///< one 16-bit float channel
    RFloat,         ///< one 32-bit float channel
    R8,             ///< one 8-bit channel
    RGB111110Float, ///< packed unsigned floats, 11, 11 and 10 bits
    Depth,          ///< no colour: the texture is the depth buffer
    Shadowmap,      ///< a depth texture that shaders sample with depth comparison
};

/// Exact formats, for the capability probes.
enum class SCRIPT() GraphicsFormat {
    R8G8B8A8_UNorm,
    R8G8B8A8_SInt,
    R16G16B16A16_SFloat,
    R32G32B32A32_SFloat,
    B10G11R11_UFloatPack32,
    R8_UNorm,
    R16_SFloat,
    R32_SFloat,
    RGBA_ASTC6X6_UNorm,
    D24_UNorm_S8_UInt,
};

enum class SCRIPT() FormatUsage {
    Sample, ///< a texture of it can be made and read
    Linear, ///< and read with bilinear filtering
    Render, ///< it can be drawn into
    Blend,  ///< and drawn into with blending
    MSAA2x, ///< it can be drawn into with 2 samples a pixel
    MSAA4x, ///< with 4
    MSAA8x, ///< with 8
};

/// What Graphics::CopyTexture can do on the device (flags).
enum class SCRIPT() CopyTextureSupport {
    None = 0,
    Basic = 1,          ///< between textures of the same kind
    Copy3D = 2,         ///< into and out of 3D textures
    DifferentTypes = 4, ///< between textures of different kinds
    TextureToRT = 8,    ///< from a texture into a render texture
    RTToTexture = 16,   ///< from a render texture into a texture
};

class SCRIPT() SystemInfo {
public:
    /// The copies the open device can do; None while no device is open.
    PROPERTY static CopyTextureSupport copyTextureSupport();
    static bool SupportsTextureFormat(TextureFormat format);
    static bool SupportsRenderTextureFormat(RenderTextureFormat format);
    static bool IsFormatSupported(GraphicsFormat format, FormatUsage usage);
    /// The largest sample count the device offers for a render texture of that format (1: none).
    static int MaxSamples(RenderTextureFormat format);
    PROPERTY static int maxTextureSize();
    PROPERTY static std::string graphicsDeviceName();
    /// The colour format a DefaultHDR render texture gets on this device.
    static RenderTextureFormat DefaultHdrFormat();
};

} // namespace Engine
