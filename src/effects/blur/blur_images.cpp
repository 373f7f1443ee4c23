/*
 * Puts blurred pictures on UI elements and sprites. BlurRawImage and BlurSpriteRender get their
 * render textures from the shared ShotCameraBlur service, which files them under the component's
 * scene object until ReleaseOne; BlurCG owns its texture and blits by itself. A new snapshot is a
 * sequence over two frame ends, because the layer switch, the capture and the blur must follow in
 * that order. The other two components finish their work within one call and repeat it from
 * OnUpdate when needed.
 */
#include "effects/blur/blur_images.h"

#include "core/app/game_start.h"
#include "effects/blur/shot_camera_blur.h"
#include "engine/base/log.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/screen.h"
#include "engine/ui/canvas.h"
#include "ui/widgets/ui_base_tool.h"

#include <algorithm>
#include <cmath>

using namespace Engine;

namespace {

/// The running blur service, without making one (a popup closing at shutdown must not).
Ref<ShotCameraBlur> RunningBlur() {
    return ShotCameraBlur::s_instance;
}

// A canvas under one pixel on either side counts as missing and the screen's size is used, since
// RecalculateUv divides by the result.
Vector2 MainCanvasPixels() {
    if (auto root = GameStart::Instance())
        if (auto object = Ref<SceneObject>(dynamic_cast<SceneObject*>(root->canvasMain.Get())))
            if (auto canvas = object->GetComponent<Canvas>()) {
                Rect r = canvas->pixelRect();
                if (r.width >= 1 && r.height >= 1) return {r.width, r.height};
            }
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

/// The outermost object at or above o that carries a UIBaseTool; none when there is none.
Ref<SceneObject> PopupRoot(const Ref<SceneObject>& o) {
    Ref<SceneObject> root;
    Ref<UIBaseTool> tool = o->GetComponentInParent<UIBaseTool>(true);
    while (tool) {
        root = tool->sceneObject();
        // The search goes on from the parent; started at root again, it would find the same tool
        // and the loop would not end.
        Transform* parent = root->RawTransform()->Parent();
        if (!parent || !parent->Owner()) break;
        tool = parent->Owner()->GetComponentInParent<UIBaseTool>(true);
    }
    return root;
}

} // namespace

// ---- BlurRawImage ----

void BlurRawImage::OnCreate() {
    // A missing "UI" layer falls back to layer 0, so the root can still be put on it. The popup
    // layer keeps its negative value, which Capture tests.
    UI_LAYERMASK = std::max(0, Layers::NameToLayer("UI"));
    UIPOPUP_LAYERMASK = Layers::NameToLayer("UIPopUp");
    m_image = GetComponent<RawImage>();
    m_rectTransform = GetComponent<RectTransform>();
    Vector3 p = transform()->localPosition();
    transform()->localPosition({p.x, p.y, ZPosition});
    if (AppConst::isFringe && m_rectTransform) m_rectTransform->offsetMax({0, AppConst::fh});
}

void BlurRawImage::OnEnable() {
    // With sharing allowed, the service returns the texture already filed for this object or the
    // latest snapshot of another popup. Either can be shown at once, without a layer switch or a
    // wait. With none to share, the capture below runs.
    if (bAlowedUserPreviw)
        if (auto blur = ShotCameraBlur::Instance())
            if (auto shared = blur->ShotOne(sceneObject(), true)) {
                m_texture = shared;
                if (m_image) m_image->texture(shared);
                RecalculateUv(); // a reused snapshot is placed as an own one is
                return;
            }
    StartSequence(Capture(GetComponent<BlurRawImage>()));
}

Sequence BlurRawImage::Capture(Ref<BlurRawImage> self) {
    Ref<SceneObject> root = PopupRoot(self->sceneObject());
    if (!root) co_return; // outside any popup: no snapshot
    self->m_root = root;
    // The root alone: the capture leaves out the UI under it.
    if (UIPOPUP_LAYERMASK >= 0) {
        root->layer(UIPOPUP_LAYERMASK);
    } else {
        static bool told = false;
        if (!told)
            Log::Warning("BlurRawImage: the app names no layer \"UIPopUp\" (app.json \"layers\"), so "
                         "popups show in their own blurred backdrop");
        told = true;
    }
    // The frame in progress may already have drawn the popup on its old layer. Waiting for its end
    // means the snapshot requested next is filled by a frame that sees the new layer.
    co_await EndOfFrame();
    if (!self->m_texture)
        if (auto blur = ShotCameraBlur::Instance()) {
            self->m_texture = blur->ShotOne(self->sceneObject(), false);
            if (self->m_image) self->m_image->texture(self->m_texture);
        }
    co_await EndOfFrame(); // captured while this frame renders, blurred at its end
    // The root goes to the UI layer whatever layer it had before, and not until the captured frame
    // is over; any earlier, the popup would appear in its own backdrop.
    if (root) root->layer(UI_LAYERMASK);
    self->RecalculateUv();
}

void BlurRawImage::RecalculateUv() {
    if (!m_image) return;
    if (fullScrean || !m_rectTransform || !m_texture) {
        m_image->uvRect({0, 0, 1, 1});
        return;
    }
    // Turns the element's rectangle into fractions of the canvas, taking the parent to span the
    // whole canvas. On a 1920 by 1080 canvas, a centred 960 by 540 element with a middle pivot has
    // its left edge at (960 - 480) / 1920 = 0.25, its bottom at 0.25 and a size of 0.5 by 0.5.
    const Vector2 canvas = MainCanvasPixels();
    const float W = canvas.x, H = canvas.y;
    const Rect r = m_rectTransform->rect();
    const Vector2 amin = m_rectTransform->anchorMin(), amax = m_rectTransform->anchorMax();
    const Vector2 pos = m_rectTransform->anchoredPosition(), pivot = m_rectTransform->pivot();
    const float left = (W * (amin.x + amax.x) / 2 + pos.x - r.width * pivot.x) / W;
    const float bottom = (H * (amin.y + amax.y) / 2 + pos.y - r.height * pivot.y) / H;
    m_image->uvRect({left, bottom, r.width / W, r.height / H});
}

void BlurRawImage::OnRectTransformDimensionsChange() {
    if (isActiveAndEnabled()) RecalculateUv();
}

void BlurRawImage::Restore() {
    // Done even without a texture, so that a popup disabled in the middle of a capture does not
    // stay on the capture layer.
    if (m_root) m_root->layer(UI_LAYERMASK);
    if (m_texture) {
        if (auto blur = RunningBlur()) blur->ReleaseOne(sceneObject());
        if (m_image) m_image->texture(nullptr);
        // Clearing the reference keeps a second call, from OnDestroy after OnDisable, from
        // releasing again.
        m_texture = nullptr;
    }
}

void BlurRawImage::OnDisable() {
    Restore();
}

void BlurRawImage::OnDestroy() {
    Restore();
}

// ---- BlurSpriteRender ----

void BlurSpriteRender::SetUp() {
    // A mode other than None means the copies exist, so repeated DoBlur calls skip the set-up
    // until OnDisable resets it.
    if (mode != RenderMode::None) return;
    if (!imageRender) imageRender = GetComponent<Image>();
    if (!spriteRenderer) spriteRenderer = GetComponent<SpriteRenderer>();
    if (!rawRender) rawRender = GetComponent<RawImage>();
    // The last kind found decides.
    if (imageRender && imageRender->sprite()) mode = RenderMode::Image;
    if (spriteRenderer && spriteRenderer->sprite()) mode = RenderMode::SpriteRenderer;
    if (rawRender && rawRender->mainTexture() && rawRender->texture()) mode = RenderMode::Texture;
    if (mode == RenderMode::None) return;
    if (mode == RenderMode::Texture) {
        originalTex = rawRender->texture();
        // Same size as the source, because DoBlur copies the result into it pixel for pixel.
        tex = MakeRef<Texture2D>(originalTex->width(), originalTex->height(), TextureFormat::RGBA32, false);
        return;
    }
    originalSprite = mode == RenderMode::Image ? imageRender->sprite() : spriteRenderer->sprite();
    Ref<Texture> whole = originalSprite->texture();
    if (!whole || !whole->IsAlive()) {
        // Back to None, so that OnUpdate tries the set-up again on later frames.
        mode = RenderMode::None; // a sprite without a texture has nothing to blur
        originalSprite = nullptr;
        return;
    }
    tex = MakeRef<Texture2D>(whole->width(), whole->height(), TextureFormat::RGBA32, false);
    bluredSprite = Sprite::Create(
        tex, {0, 0, static_cast<float>(whole->width()), static_cast<float>(whole->height())}, {0.5f, 0.5f});
    bluredSprite->name("Blured_" + originalSprite->name());
}

// Depends on mode and the saved originals, so it has to run before either is reset.
void BlurSpriteRender::ShowOriginal() {
    switch (mode) {
    case RenderMode::Image:
        if (imageRender) imageRender->sprite(originalSprite);
        break;
    case RenderMode::SpriteRenderer:
        if (spriteRenderer) spriteRenderer->sprite(originalSprite);
        break;
    case RenderMode::Texture:
        if (rawRender) rawRender->texture(originalTex);
        break;
    case RenderMode::None:
        break;
    }
}

void BlurSpriteRender::DoBlur() {
    SetUp();
    if (mode == RenderMode::None) return;
    // The mode and the copies are kept, so a later DoBlur with positive values blurs without a new
    // set-up.
    if (downSample <= 0 || iteration <= 0) {
        ShowOriginal();
        return;
    }
    // Taken from the originals that SetUp saved, not from the renderer: from the second run on,
    // the renderer shows the blurred copy, and blurring that would add up frame after frame.
    Ref<Texture> source;
    switch (mode) {
    case RenderMode::Image:
        if (imageRender) imageRender->sprite(bluredSprite);
        source = originalSprite ? originalSprite->texture() : nullptr;
        break;
    case RenderMode::SpriteRenderer:
        if (spriteRenderer) spriteRenderer->sprite(bluredSprite);
        source = originalSprite ? originalSprite->texture() : nullptr;
        break;
    case RenderMode::Texture:
        if (rawRender) rawRender->texture(tex);
        source = originalTex;
        break;
    case RenderMode::None:
        break;
    }
    auto blur = ShotCameraBlur::Instance();
    Ref<RenderTexture> result =
        blur ? blur->BlurSprite(sceneObject(), source, downSample, iteration) : nullptr;
    if (!result || !tex || !tex->IsAlive()) return;
    // The result belongs to the service, which takes it back at ReleaseOne or at this object's
    // next BlurSprite, so the renderer shows a copy. The result has the source's present size, tex
    // the size at set-up, and the copy needs them equal.
    if (result->width() == tex->width() && result->height() == tex->height())
        Graphics::CopyTexture(result, tex);
    else
        Log::Warning(
            "BlurSpriteRender: the picture changed size since the copy was made; disable and enable again");
}

void BlurSpriteRender::OnEnable() {
    DoBlur();
}

void BlurSpriteRender::OnUpdate() {
    // Without UpdateMode this still retries while there is no picture to blur, so a sprite
    // assigned after enabling is picked up.
    if (UpdateMode || mode == RenderMode::None) DoBlur();
}

void BlurSpriteRender::OnDisable() {
    // The original goes back first, while mode still names the renderer and before the sprite and
    // texture it shows are destroyed.
    ShowOriginal();
    if (bluredSprite) SceneObject::Destroy(bluredSprite);
    if (tex) SceneObject::Destroy(tex);
    bluredSprite = nullptr;
    tex = nullptr;
    if (auto blur = RunningBlur()) blur->ReleaseOne(sceneObject());
    mode = RenderMode::None;
}

// ---- BlurCG ----

void BlurCG::OnEnable() {
    if (!m_image) m_image = GetComponent<RawImage>();
    Blur();
}

void BlurCG::OnUpdate() {
    Blur();
}

// Compares the raw image's texture with the blurred copy and with the last source seen. The copy
// itself means nothing changed; a new texture is blurred; the last source showing again, as after
// OnDisable, gets the existing copy back without new blits. Only the texture reference is
// compared, so new content in the same texture goes unnoticed.
void BlurCG::Blur() {
    if (!m_image) return;
    Ref<Texture> shown = m_image->texture();
    if (texture_blur && shown == Ref<Texture>(texture_blur)) return;
    if (shown != _textureInLastCheck) {
        // Remembered before Process, which replaces the raw image's texture with the blurred one.
        _textureInLastCheck = shown;
        Process();
    } else if (texture_blur) {
        m_image->texture(texture_blur);
    } else {
        Process();
    }
}

void BlurCG::Process() {
    if (!m_image) return;
    Ref<Texture> source = m_image->texture();
    if (!source || !source->IsAlive()) return;
    if (!texture_blur || !texture_blur->IsAlive()) {
        texture_blur = MakeRef<RenderTexture>(source->width(), source->height(), 0);
        texture_blur->name("Blur CG RT");
        texture_blur->filterMode(FilterMode::Bilinear);
    }
    // A divisor that scripts set to 0, below or to no number at all counts as 1.
    const float d = downSample > 0 && std::isfinite(downSample) ? downSample : 1.0f;
    auto side = [d](int size) {
        // A side of 1920 with divisor 4 gives 481. The added 1 keeps a tiny source from reaching
        // 0, and the clamp stops a very small divisor: 0.01 would ask for 192001 and gets 8192.
        // Clamping before the cast keeps the value within int.
        const float s = std::trunc(static_cast<float>(size) / d) + 1;
        return static_cast<int>(std::clamp(s, 1.0f, 8192.0f));
    };
    auto step = MakeRef<RenderTexture>(side(source->width()), side(source->height()), 0);
    step->name("Blur CG RT2");
    step->filterMode(FilterMode::Bilinear);
    // Shrinking and stretching back with bilinear filtering is the whole blur; a larger divisor
    // gives a softer picture.
    Graphics::Blit(source, step);
    Graphics::Blit(step, texture_blur);
    step->Destroy();
    m_image->texture(texture_blur);
}

void BlurCG::OnDisable() {
    // The blurred texture is kept until OnDestroy, so enabling again with the same source can
    // reuse it.
    if (m_image) m_image->texture(_textureInLastCheck);
}

void BlurCG::OnDestroy() {
    if (texture_blur) texture_blur->Destroy();
    texture_blur = nullptr;
}
