/*
 * Keeps a decoded picture in three single-channel textures bound to one material, which also
 * receives the picture's colour matrix. Upload compares the picture's address and version with the
 * last ones sent, has Resize remake the textures when the size differs, then fills them. Show just
 * points an image at the material and the luma texture, so an Upload has to come first for there
 * to be a picture.
 */
#include "core/video/yuv_planes.h"

#include "engine/graphics/shader.h"

namespace Util::Video {

using Engine::Ref;

Ref<YuvPlanes> YuvPlanes::Create() {
    auto p = Engine::MakeRef<YuvPlanes>();
    p->material_ = Engine::MakeRef<Engine::Material>(Engine::Shader::Find("Kalvet/UI-YUV"));
    return p;
}

void YuvPlanes::Resize(int width, int height) {
    // Destroy zeroes the stored size, so it has to run before the new one is written.
    Destroy();
    width_ = width;
    height_ = height;
    auto make = [](int w, int h) {
        auto t = Engine::MakeRef<Engine::Texture2D>(w, h, Engine::TextureFormat::R8, false);
        t->wrapMode(Engine::TextureWrapMode::Clamp);
        return t;
    };
    y_ = make(width, height);
    // Chroma has half the luma size, rounded up so that an odd edge keeps its sample: a 5 by 3
    // picture gets 3 by 2 planes.
    u_ = make((width + 1) / 2, (height + 1) / 2);
    v_ = make((width + 1) / 2, (height + 1) / 2);
    material_->SetTexture("_YTex", y_);
    material_->SetTexture("_UTex", u_);
    material_->SetTexture("_VTex", v_);
}

void YuvPlanes::Send(const Ref<Engine::Texture2D>& t, std::span<const std::uint8_t> plane) {
    t->ApplyRawTextureData(plane);
}

void YuvPlanes::Upload(const Engine::YuvTexture& picture) {
    if (&picture == sent_ && picture.version() == sentVersion_ && y_) return;
    if (!y_ || picture.width() != width_ || picture.height() != height_)
        Resize(picture.width(), picture.height());
    material_->SetFloat("_YuvMatrix", picture.matrix() == Engine::YuvMatrix::Bt709 ? 1.0f : 0.0f);
    Send(y_, picture.Y());
    Send(u_, picture.U());
    Send(v_, picture.V());
    sent_ = &picture;
    sentVersion_ = picture.version();
}

void YuvPlanes::Show(const Ref<Engine::RawImage>& image) {
    if (!image) return;
    image->material(material_);
    // The luma plane gives the image the picture's native size; the material draws all three.
    image->texture(y_);
}

void YuvPlanes::Destroy() {
    for (auto* t : {&y_, &u_, &v_}) {
        if (*t) (*t)->Destroy();
        *t = nullptr;
    }
    // Forgetting the picture makes the next Upload send it again, even at an unchanged version.
    sent_ = nullptr;
    width_ = height_ = 0;
}

} // namespace Util::Video
