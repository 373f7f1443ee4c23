#include "ui/layout/circle_layout_group.h"

#include "engine/scene/scene_object.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Engine;

void CircleLayoutGroup::OnEnable() {
    LayoutGroup::OnEnable();
    CalculateRadial();
}

void CircleLayoutGroup::CalculateLayoutInputHorizontal() {
    CalculateRadial();
}
void CircleLayoutGroup::CalculateLayoutInputVertical() {
    CalculateRadial();
}
void CircleLayoutGroup::SetLayoutHorizontal() {
    CalculateRadial();
}
void CircleLayoutGroup::SetLayoutVertical() {
    CalculateRadial();
}

void CircleLayoutGroup::CalculateRadial() {
    RectTransform* self = Self();
    if (!self) return;
    for (const Ref<Transform>& c : self->Children())
        if (auto* r = dynamic_cast<RectTransform*>(c.Get())) r->drivenByLayout = false;
    if (self->Children().empty()) return;
    LayoutGroup::CalculateLayoutInputHorizontal(); // the children that take part
    const auto& kids = rectChildren();
    const int n = static_cast<int>(kids.size());
    if (n == 0) {
        SetLayoutInputForAxis(radius, 0, 0, 0);
        SetLayoutInputForAxis(radius, 0, 0, 1);
        return;
    }
    constexpr float deg = std::numbers::pi_v<float> / 180;
    float first = initAngle * deg, step = 0;
    if (mode == LayoutMode::Hypodispersion) {
        step = 2 * std::numbers::pi_v<float> / static_cast<float>(n);
    } else {
        const float A = sectorAngle * deg;
        const float s = sectorClockwise ? 1.0f : -1.0f;
        float c = 0;
        if (keepRadLen) {
            // With no radius there is no angle for an arc length: the children stand together.
            c = radius != 0 ? keepRadLenVal / radius : 0;
            if (sectorAlignCenter) {
                first += s * A / 2;
                if (n >= 2) first -= s * static_cast<float>(n - 1) * c / 2;
            }
        } else if (sectorAlignCenter) {
            c = A / static_cast<float>(n + 1);
            first += s * c;
        } else {
            c = n > 1 ? A / static_cast<float>(n - 1) : 0;
        }
        step = s * c;
    }
    if (!std::isfinite(first)) first = 0;
    if (!std::isfinite(step)) step = 0;
    const float r = std::isfinite(radius) ? radius : 0;
    float lo[2] = {0, 0}, hi[2] = {0, 0};
    for (int i = 0; i < n; ++i) {
        RectTransform* child = kids[static_cast<std::size_t>(i)];
        const float theta = first + static_cast<float>(i) * step;
        child->anchorMin({0.5f, 0.5f});
        child->anchorMax({0.5f, 0.5f});
        child->pivot({0.5f, 0.5f});
        const float z = child->localPosition().z;
        child->localPosition({r * std::cos(theta), r * std::sin(theta), z});
        child->drivenByLayout = true;
        const Vector3 p = child->localPosition(), scale = child->localScale();
        const Vector2 half = child->rect().size() * 0.5f;
        const float ex = std::fabs(half.x * scale.x), ey = std::fabs(half.y * scale.y);
        if (i == 0) {
            lo[0] = p.x - ex, hi[0] = p.x + ex, lo[1] = p.y - ey, hi[1] = p.y + ey;
        } else {
            lo[0] = std::min(lo[0], p.x - ex), hi[0] = std::max(hi[0], p.x + ex);
            lo[1] = std::min(lo[1], p.y - ey), hi[1] = std::max(hi[1], p.y + ey);
        }
    }
    SetLayoutInputForAxis(r, hi[0] - lo[0], 0, 0);
    SetLayoutInputForAxis(r, hi[1] - lo[1], 0, 1);
}
