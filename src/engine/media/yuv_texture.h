// YuvTexture: a picture as three planes of 4:2:0 YUV, the way videos arrive.
//
// Videos and raw YUV frames keep their pictures in this form; the renderer uploads the planes as
// three one-channel textures ("_YTex", "_UTex", "_VTex") and the stock shader
// content/shaders/yuv_to_rgb.frag turns them into colour, with the same sums as GetPixel here.
// Planes are stored with the first row at the top, as video frames are; GetPixel and ToRgba count
// rows from the bottom, as textures do.
//
//     auto picture = player->texture();          // changes in place as the video plays
//     if (picture->version() != uploaded) Upload(picture->Y(), picture->U(), picture->V());
//     Rgba8 c = picture->GetPixel(10, 10);       // 10 pixels right of and above the lower left
//
// A video player's texture lives while handles hold it; it keeps its last picture after the
// player has stopped. Main thread only.
#pragma once
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Engine {

class VideoPlayer;

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

/// How the planes turn into colour. Both are limited range (Y from 16 to 235).
enum class YuvMatrix { Bt601 = 0, Bt709 = 1 };

/// One pixel's colour, as the shader computes it.
Rgba8 YuvToRgb(std::uint8_t y, std::uint8_t u, std::uint8_t v, YuvMatrix matrix = YuvMatrix::Bt601) noexcept;

class SCRIPT() YuvTexture final : public Object {
public:
    /// A black picture. Throws ArgumentError for sizes below 1 or above 16384.
    static Ref<YuvTexture> Create(int width, int height);
    std::string TypeName() const override { return "YuvTexture"; }

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    /// (width + 1) / 2 and (height + 1) / 2: the size of the U and V planes.
    int chromaWidth() const noexcept { return (width_ + 1) / 2; }
    int chromaHeight() const noexcept { return (height_ + 1) / 2; }
    NOSCRIPT YuvMatrix matrix() const noexcept { return matrix_; }
    /// Counts the pictures that were put in; an uploader compares it with the one it has.
    std::uint64_t version() const noexcept { return version_; }

    /// Rows of width bytes, the top row first.
    NOSCRIPT std::span<const std::uint8_t> Y() const noexcept;
    /// Rows of chromaWidth bytes, the top row first.
    NOSCRIPT std::span<const std::uint8_t> U() const noexcept;
    NOSCRIPT std::span<const std::uint8_t> V() const noexcept;

    /// Puts in a picture of this size: the Y plane, then U, then V, each row after row from the
    /// top (I420). Throws ArgumentError when frame is not exactly that long.
    NOSCRIPT void Load(std::span<const std::uint8_t> frame, YuvMatrix matrix = YuvMatrix::Bt601);
    /// The colour at x, y from the lower left. Throws OutOfRangeError outside the picture.
    NOSCRIPT Rgba8 GetPixel(int x, int y) const;
    /// The picture as RGBA bytes, the bottom row first.
    NOSCRIPT std::vector<std::uint8_t> ToRgba() const;

    /// Bytes of one I420 picture of that size.
    NOSCRIPT static std::size_t FrameBytes(int width, int height) noexcept;

private:
    friend class VideoPlayer;
    YuvTexture() = default;
    /// Takes planes (an I420 picture of this size) and gives back the old ones.
    void Swap(std::vector<std::uint8_t>& planes, YuvMatrix matrix);

    int width_ = 0, height_ = 0;
    YuvMatrix matrix_ = YuvMatrix::Bt601;
    std::uint64_t version_ = 0;
    std::vector<std::uint8_t> planes_;
};

} // namespace Engine
