/*
 * Sizes and turns a picture's RectTransform from the parent's size and the picture's aspect.
 * Refit, SetDirty, OnEnable and OnUpdate all lead to Layout, the one place that writes the
 * transform. Layout also records the parent size and texture it saw; OnUpdate compares against
 * these, so a frame without a change does no layout.
 */
#include "ui/widgets/cg_fitter.h"

#include "engine/math/quaternion.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/image.h"

#include <algorithm>

using Engine::Vector2;

void CGFitter::Refit(std::int32_t mode, float offsetX, float offsetY, bool flip) {
    m_LayoutMode = mode == 1 ? LayoutMode::Cut : LayoutMode::Fit;
    CutOffset = Vector2(offsetX, offsetY);
    m_Flip = flip;
    Layout();
}

void CGFitter::SetDirty() {
    Layout();
}

void CGFitter::OnEnable() {
    Layout();
}

void CGFitter::OnDisable() {
    lastTexture_ = nullptr;
    lastParentSize_ = Vector2(-1, -1);
}

Vector2 CGFitter::ParentSize() const {
    auto* rect = dynamic_cast<Engine::RectTransform*>(transform()->Parent());
    if (!rect) return Vector2(0, 0);
    auto r = rect->rect();
    return Vector2(r.width, r.height);
}

void CGFitter::OnUpdate() {
    auto graphic = GetComponent<Engine::Graphic>();
    const Engine::Texture* texture = graphic ? graphic->mainTexture().Get() : nullptr;
    const Vector2 size = ParentSize();
    if (texture != lastTexture_ || size.x != lastParentSize_.x || size.y != lastParentSize_.y) Layout();
}

void CGFitter::Layout() {
    auto graphic = GetComponent<Engine::Graphic>();
    auto rt = Engine::Cast<Engine::RectTransform>(transform());
    // Recorded before the early returns, so that an object without a picture is not laid out again
    // in every frame. A new sprite on the same texture goes unnoticed and needs SetDirty.
    lastParentSize_ = ParentSize();
    lastTexture_ = graphic ? graphic->mainTexture().Get() : nullptr;
    if (!isActiveAndEnabled() || !graphic || !rt) return;
    float nw = 0, nh = 0;
    // A sprite may cover just part of its texture, so its own rect is preferred to the texture's
    // size.
    if (auto image = Engine::Cast<Engine::Image>(graphic); image && image->sprite()) {
        nw = image->sprite()->rect().width;
        nh = image->sprite()->rect().height;
    } else if (auto t = graphic->mainTexture()) {
        nw = static_cast<float>(t->width());
        nh = static_cast<float>(t->height());
    }
    if (nh == 0) return;
    Vector2 offset = CutOffset;
    if (m_Flip) {
        std::swap(nw, nh);
        offset = Vector2(CutOffset.y, -CutOffset.x);
        rt->localRotation(Engine::Quaternion::Euler(Engine::Vector3(0, 0, -90)));
    } else {
        rt->localRotation(Engine::Quaternion::identity());
    }
    const float a = std::clamp(nw / nh, 0.001f, 1000.0f);
    rt->anchorMin(Vector2(0.5f, 0.5f));
    rt->anchorMax(Vector2(0.5f, 0.5f));
    const Vector2 parent = ParentSize();
    if (m_LayoutMode == LayoutMode::Fit) {
        float pw = parent.x, ph = parent.y;
        if (m_Flip) std::swap(pw, ph);
        float w, h;
        // A 2000 x 1000 picture in a 1080 x 1920 parent has a = 2, so h = min(1920, 540) = 540 and
        // w = 1080.
        if (ph > pw) {
            h = std::min(ph, pw / a);
            w = a * h;
        } else {
            w = std::min(pw, a * ph);
            h = w / a;
        }
        rt->sizeDelta(Vector2(w, h));
        rt->anchoredPosition(Vector2(0, 0));
        return;
    }
    const float pw = parent.x, ph = parent.y;
    // The same picture and parent give w = max(1080, 2 * 1920) = 3840 and h = 1920. With nh in the
    // maximum, the picture is not drawn lower than its own height.
    const float w = std::max(pw, a * std::max(ph, nh));
    const float h = w / a;
    rt->sizeDelta(Vector2(w, h));
    const float x = std::clamp(offset.x * ph / nh, -w / 2, w / 2);
    const float y = std::clamp(offset.y * ph / nh, -h / 2, h / 2);
    rt->anchoredPosition(Vector2(x, y));
}
