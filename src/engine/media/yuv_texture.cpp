/*
 * Stores one 4:2:0 picture as a single block of bytes, Y then U then V, and turns it into RGB on
 * request. Load copies a frame in, while Swap exchanges the whole buffer, and both raise version_
 * so that an uploader sees the change. Y, U and V work out their offsets from the picture size, so
 * planes_ must be exactly FrameBytes long. Reading by pixel goes through GetPixel, which flips the
 * row, and then YuvToRgb.
 */
#include "engine/media/yuv_texture.h"

#include "engine/base/error.h"

#include <cmath>
#include <fmt/format.h>

namespace Engine {

namespace {
constexpr int kMaxSize = 16384;

// Rounds before clamping, so 255.6 becomes 256 and then 255, and -3.2 becomes 0. Colours outside
// the RGB range need this.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}
} // namespace

// Y 235 with U and V at 128 gives l = 219 * 255 / 219 = 255 and no chroma, which is white; Y 16
// gives black.
Rgba8 YuvToRgb(std::uint8_t y, std::uint8_t u, std::uint8_t v, YuvMatrix matrix) noexcept {
    // Limited range: Y from 16 to 235, U and V from 16 to 240 around 128. The shader has the same sums.
    float l = (static_cast<float>(y) - 16.0f) * (255.0f / 219.0f);
    float cb = (static_cast<float>(u) - 128.0f) * (255.0f / 224.0f);
    float cr = (static_cast<float>(v) - 128.0f) * (255.0f / 224.0f);
    if (matrix == YuvMatrix::Bt709)
        return {ToByte(l + 1.5748f * cr), ToByte(l - 0.1873f * cb - 0.4681f * cr), ToByte(l + 1.8556f * cb),
                255};
    return {ToByte(l + 1.402f * cr), ToByte(l - 0.344136f * cb - 0.714136f * cr), ToByte(l + 1.772f * cb),
            255};
}

// Odd sizes round the chroma up: 5 x 3 has 15 luma bytes and two planes of 3 x 2, so 27 in all.
std::size_t YuvTexture::FrameBytes(int width, int height) noexcept {
    std::size_t cw = static_cast<std::size_t>((width + 1) / 2),
                ch = static_cast<std::size_t>((height + 1) / 2);
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + 2 * cw * ch;
}

Ref<YuvTexture> YuvTexture::Create(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize)
        throw ArgumentError(fmt::format("a picture of {} x {} pixels cannot be made", width, height));
    Ref<YuvTexture> t(new YuvTexture());
    t->width_ = width;
    t->height_ = height;
    // Chroma 128 is neutral and luma 16 is black; zeros in all planes would show as green.
    t->planes_.assign(FrameBytes(width, height), 128);
    std::fill_n(t->planes_.begin(), static_cast<std::size_t>(width) * height, std::uint8_t{16});
    return t;
}

std::span<const std::uint8_t> YuvTexture::Y() const noexcept {
    return {planes_.data(), static_cast<std::size_t>(width_) * height_};
}
std::span<const std::uint8_t> YuvTexture::U() const noexcept {
    return {planes_.data() + Y().size(), static_cast<std::size_t>(chromaWidth()) * chromaHeight()};
}
std::span<const std::uint8_t> YuvTexture::V() const noexcept {
    return {planes_.data() + Y().size() + U().size(),
            static_cast<std::size_t>(chromaWidth()) * chromaHeight()};
}

// The length is tested first, so a throw leaves picture, matrix and version as they were.
void YuvTexture::Load(std::span<const std::uint8_t> frame, YuvMatrix matrix) {
    if (frame.size() != planes_.size())
        throw ArgumentError(fmt::format("a {} x {} picture is {} bytes, not {}", width_, height_,
                                        planes_.size(), frame.size()));
    std::copy(frame.begin(), frame.end(), planes_.begin());
    matrix_ = matrix;
    version_++;
}

// Exchanges buffers without copying pixels. The caller must pass exactly FrameBytes bytes, and
// spans taken earlier go on pointing into the buffer handed back.
void YuvTexture::Swap(std::vector<std::uint8_t>& planes, YuvMatrix matrix) {
    planes_.swap(planes);
    matrix_ = matrix;
    version_++;
}

Rgba8 YuvTexture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw OutOfRangeError(fmt::format("the pixel {}, {} lies outside {} x {}", x, y, width_, height_));
    // With a height of 4, y = 0 reads stored row 3 and chroma row 1. Each chroma sample serves a
    // block of 2 x 2 pixels.
    int row = height_ - 1 - y;
    auto luma = Y()[static_cast<std::size_t>(row) * width_ + x];
    std::size_t c = static_cast<std::size_t>(row / 2) * chromaWidth() + x / 2;
    return YuvToRgb(luma, U()[c], V()[c], matrix_);
}

std::vector<std::uint8_t> YuvTexture::ToRgba() const {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width_) * height_ * 4);
    std::size_t at = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            Rgba8 c = GetPixel(x, y);
            rgba[at++] = c.r, rgba[at++] = c.g, rgba[at++] = c.b, rgba[at++] = c.a;
        }
    return rgba;
}

} // namespace Engine
