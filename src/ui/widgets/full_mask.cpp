/*
 * Positions the hole of a mask by writing shader properties on an image's material, and closes it
 * in from four times its final size over 0.4 seconds. OnCreate fetches the material, the property
 * ids and the UI camera, and OnEnable the UI scale, so both have to run before a hole is set. The
 * three SetLock methods each work out a position and a size and pass them to Refresh, which writes
 * the start values and starts the tweens. The tweens keep their current value in member fields and
 * copy it to the material at each step.
 */
#include "ui/widgets/full_mask.h"

#include "core/app/game_start.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/shader.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"

using namespace Engine;

std::array<Vector3, 4> FullMask::corners;

void FullMask::OnCreate() {
    if (m_image) m_maskMaterial = m_image->material();
    m_PosX = Shader::PropertyToID("_PosX");
    m_PosY = Shader::PropertyToID("_PosY");
    m_Width = Shader::PropertyToID("_Width");
    m_Height = Shader::PropertyToID("_Height");
    m_Type = Shader::PropertyToID("_Type");
    m_Range = Shader::PropertyToID("_Range");
    if (auto camera = SceneObject::FindWithTag("UICamera")) m_uiCamera = camera->GetComponent<Camera>();
}

void FullMask::OnEnable() {
    m_maxHeight = static_cast<float>(Screen::height());
    // Kept until the next enable; Refresh multiplies each size by it, and without a GameStart
    // instance sizes stay unscaled.
    m_UIScale = GameStart::Instance() ? GameStart::Instance()->UIScale() : 1.0f;
}

// Averages two opposite corners, which gives the middle wherever the pivot sits: (0, 0) and (4, 2)
// give (2, 1). The corner buffer is static, so each call overwrites the last result for all masks.
Vector3 FullMask::GetCenter(const Ref<RectTransform>& rect) {
    rect->GetWorldCorners(corners.data());
    return (corners[0] + corners[2]) * 0.5f;
}

void FullMask::Set(int id, float v) {
    // With no material the write is skipped, so callers need no check of their own.
    if (m_maskMaterial) m_maskMaterial->SetFloat(id, v);
}

void FullMask::StopTweens() {
    for (auto& t : tweens_)
        if (t) t->Kill();
    tweens_.clear();
}

void FullMask::SetLockObject(const Ref<SceneObject>& obj, std::int32_t type, float multiple, Vector3 offset) {
    if (m_image) m_image->raycastTarget(true);
    if (obj) {
        auto rect = Cast<RectTransform>(obj->transform());
        // The offset is added in world space, before the projection to the screen.
        Vector3 centre = (rect ? GetCenter(rect) : obj->transform()->position()) + offset;
        Vector3 screen = m_uiCamera ? m_uiCamera->WorldToScreenPoint(centre) : centre;
        Engine::Rect r = rect ? rect->rect() : Engine::Rect{};
        // Half sizes, because the hole is measured from its centre: a 200 x 100 rect passes 100
        // and 50.
        Refresh(screen, r.width * 0.5f, r.height * 0.5f, type, multiple);
    } else {
        // A hole closing in would come back: clearing stops it.
        StopTweens();
        Set(m_PosX, 0);
        Set(m_PosY, 0);
        Set(m_Range, 0);
        Set(m_Width, 0);
        Set(m_Height, 0);
        Set(m_Type, static_cast<float>(type));
    }
    m_target = obj;
}

// Uses the main canvas's camera if one can be reached, otherwise the main camera. The type is
// fixed at 1, so width alone sets the size and height has no effect; the image's raycast setting
// is left as it was.
void FullMask::SetLock3DObject(Vector3 position, float width, float height) {
    Ref<Camera> camera;
    if (auto start = GameStart::Instance())
        if (auto holder = Cast<SceneObject>(start->canvasMain))
            if (auto canvas = holder->GetComponent<Canvas>()) camera = canvas->worldCamera();
    if (!camera) camera = Camera::main();
    Vector3 screen = camera ? camera->WorldToScreenPoint(position) : position;
    Refresh(screen, width, height, 1, 1);
}

void FullMask::SetLockPos(Vector3 position, float width, float height, std::int32_t type, float multiple) {
    // The image stops being a raycast target here, whereas SetLockObject turns that on.
    if (m_image) m_image->raycastTarget(false);
    Refresh(position, width, height, type, multiple);
}

// Type 2 animates width and height, type 1 a single range taken from width, and any other value
// writes just the position and the type. The type sent to the shader differs from the argument: 2
// becomes -1, and values other than 1 and 2 become 0.
void FullMask::Refresh(Vector3 position, float width, float height, std::int32_t type, float multiple) {
    const float s = m_UIScale;
    Set(m_PosX, position.x);
    Set(m_PosY, position.y);
    // The callbacks run after this call has returned, so each holds self and tests it before use.
    Ref<FullMask> self(this);
    if (type == 2) {
        // The fields must hold the start size before the tweens are made, since the getters read
        // them. With scale 1, multiple 1 and width 100, the value runs from 400 down to 100.
        m_curWidth = 4 * s * width * multiple;
        m_curHeight = 4 * s * height * multiple;
        Set(m_Width, m_curWidth);
        Set(m_Height, m_curHeight);
        tweens_.push_back(DOTween::To([self] { return self ? self->m_curWidth : 0.0f; },
                                      [self](float v) {
                                          if (!self) return;
                                          self->m_curWidth = v;
                                          self->Set(self->m_Width, v);
                                      },
                                      s * width * multiple, 0.4f));
        tweens_.push_back(DOTween::To([self] { return self ? self->m_curHeight : 0.0f; },
                                      [self](float v) {
                                          if (!self) return;
                                          self->m_curHeight = v;
                                          self->Set(self->m_Height, v);
                                      },
                                      s * height * multiple, 0.4f));
        Set(m_Type, -1);
    } else if (type == 1) {
        float r = s * width * multiple;
        m_curRange = 4 * r;
        Set(m_Range, m_curRange);
        tweens_.push_back(DOTween::To([self] { return self ? self->m_curRange : 0.0f; },
                                      [self](float v) {
                                          if (!self) return;
                                          self->m_curRange = v;
                                          self->Set(self->m_Range, v);
                                      },
                                      r, 0.4f));
        Set(m_Type, 1);
    } else {
        Set(m_Type, 0);
    }
    // Drops finished tweens so the list doesn't grow with every call, while running ones stay for
    // StopTweens to kill.
    std::erase_if(tweens_, [](const Ref<Tween>& t) { return !t || !t->IsActive(); });
}
