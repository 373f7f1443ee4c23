#include "ui/layout/zw_layout_controller.h"

#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

using namespace Engine;

namespace Yarlo {

Vector2 ZWLayoutController::ContentSize() const {
    RectTransform* rt = RawRect();
    return rt ? rt->rect().size() : Vector2{};
}

void ZWLayoutController::OnDestroy() {
    layoutChanged = nullptr;
}

void ZWLayoutController::BuildLayout() {
    RectTransform* self = RawRect();
    if (!self) return;
    const auto children = self->Children();
    float bx = 1, by = 1;
    for (const Ref<Transform>& c : children) {
        Bounds b = RectTransformUtility::CalculateRelativeRectTransformBounds(c);
        bx = std::max(bx, b.size().x);
        by = std::max(by, b.size().y);
    }
    int count = 1;
    const Vector2 own = self->rect().size();
    double quotient = 1;
    if (layoutType == LayoutType::HorizontalFlow) quotient = (own.x + spacing.x) / (bx + spacing.x);
    if (layoutType == LayoutType::VerticalFlow) quotient = (own.y + spacing.y) / (by + spacing.y);
    // To the nearest whole number, halves to the even one; a zero or negative step gives one a line.
    if (std::isfinite(quotient) && quotient < 1e9)
        count = std::max(1, static_cast<int>(std::nearbyint(quotient)));
    Vector2 p{};
    int i = 0;
    for (const Ref<Transform>& c : children) {
        auto* rt = dynamic_cast<RectTransform*>(c.Get());
        if (!rt) {
            ++i;
            continue;
        }
        rt->anchorMin({0, 1});
        rt->anchorMax({0, 1});
        rt->pivot({0, 1});
        rt->anchoredPosition(p);
        const bool lineEnds = i % count == count - 1;
        switch (layoutType) {
        case LayoutType::HorizontalFlow:
            if (lineEnds) {
                p.x = 0;
                p.y -= by + spacing.y;
            } else {
                p.x += bx + spacing.x;
            }
            break;
        case LayoutType::VerticalFlow:
            if (lineEnds) {
                p.y = 0;
                p.x += bx + spacing.x;
            } else {
                p.y -= by + spacing.y;
            }
            break;
        case LayoutType::SingleColumn:
            p.y -= by + spacing.y;
            break;
        case LayoutType::SingleRow:
            p.x += bx + spacing.x;
            break;
        }
        ++i;
    }
}

} // namespace Yarlo
