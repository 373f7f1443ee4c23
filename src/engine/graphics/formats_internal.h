// How each format maps to the device. Internal to src/engine/graphics.
#pragma once
#include "engine/graphics/gl_api.h"
#include "engine/graphics/system_info.h"

namespace Engine::Internal {

struct GlFormat {
    GLenum internalFormat = 0, format = 0, type = 0;
    int bytesPerPixel = 0;
    int channels = 0;
    bool isFloat = false; ///< half or full float
    bool isDepth = false;
};

GlFormat ToGl(TextureFormat format);
/// The colour format behind a render texture format (resolving Default and DefaultHDR).
GlFormat ToGl(RenderTextureFormat format);
bool HasExtension(const char* name);
/// Forgets extensions and probe answers (the device closed).
void ForgetDeviceFacts();
bool IsColorRenderable(GLenum internalFormat);
bool IsFilterable(GLenum internalFormat);
int MaxSamplesOf(GLenum internalFormat);

float HalfToFloat(std::uint16_t h) noexcept;
std::uint16_t FloatToHalf(float f) noexcept;

} // namespace Engine::Internal
