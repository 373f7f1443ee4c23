// YuvPlanes: a YUV picture on its way to the screen, as three one-channel textures and the
// material (Kalvet/UI-YUV) that turns them into colour on a raw image.
//
//     auto planes = YuvPlanes::Create();
//     planes->Upload(*player->texture());   // only when the picture changed
//     planes->Show(rawImage);               // the image draws the picture at its native size
//
// The textures are made at the picture's size and made again when it changes. The owner calls
// Destroy when it is done; the image then draws nothing until it is given another. Main thread.
#pragma once
#include "engine/graphics/material.h"
#include "engine/graphics/texture.h"
#include "engine/media/yuv_texture.h"
#include "engine/ui/image.h"

namespace Util::Video {

class SCRIPT() YuvPlanes final : public Engine::Object {
public:
    static Engine::Ref<YuvPlanes> Create();

    /// Sends the picture's planes to the textures, unless this version was sent already.
    NOSCRIPT void Upload(const Engine::YuvTexture& picture);
    /// The image draws the planes from now on.
    void Show(const Engine::Ref<Engine::RawImage>& image);
    /// Frees the textures.
    void Destroy();

    /// The luma plane: the picture's size, for layouts.
    PROPERTY Engine::Ref<Engine::Texture2D> texture() const { return y_; }
    PROPERTY Engine::Ref<Engine::Material> material() const { return material_; }
    PROPERTY int width() const noexcept { return width_; }
    PROPERTY int height() const noexcept { return height_; }

private:
    void Resize(int width, int height);
    static void Send(const Engine::Ref<Engine::Texture2D>& t, std::span<const std::uint8_t> plane);

    Engine::Ref<Engine::Material> material_;
    Engine::Ref<Engine::Texture2D> y_, u_, v_;
    int width_ = 0, height_ = 0;
    const Engine::YuvTexture* sent_ = nullptr;
    std::uint64_t sentVersion_ = 0;
};

} // namespace Util::Video
