#include "ui/layout/content_size_fitter_ex.h"

#include <algorithm>

using namespace Engine;

namespace {

// The fit mode along axis, and the rectangle to size (none: nothing to do).
RectTransform* Fitted(ContentSizeFitter& f, int axis, ContentSizeFitter::FitMode& mode) {
    mode = axis == 0 ? f.horizontalFit() : f.verticalFit();
    if (mode == ContentSizeFitter::FitMode::Unconstrained) return nullptr;
    return f.RawRect();
}

void SetSize(RectTransform* rt, int axis, float size) {
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                                  size);
}

} // namespace

void ContentSizeFitterEx::SetLayoutHorizontal() {
    Fit(0);
}
void ContentSizeFitterEx::SetLayoutVertical() {
    Fit(1);
}
void ContentSizeFitterEx::Fit(int axis) {
    FitMode mode;
    RectTransform* rt = Fitted(*this, axis, mode);
    if (!rt) return;
    if (mode == FitMode::MinSize) {
        SetSize(rt, axis, LayoutUtility::GetMinSize(rt, axis));
        return;
    }
    float size = LayoutUtility::GetPreferredSize(rt, axis);
    const float cap = axis == 0 ? m_HorizontalMaxSize : m_VerticalMaxSize;
    if (cap > 0) size = std::min(size, cap);
    SetSize(rt, axis, size);
}

void ContentSizeFitterWithOffset::SetLayoutHorizontal() {
    Fit(0);
}
void ContentSizeFitterWithOffset::SetLayoutVertical() {
    Fit(1);
}
void ContentSizeFitterWithOffset::Fit(int axis) {
    FitMode mode;
    RectTransform* rt = Fitted(*this, axis, mode);
    if (!rt) return;
    if (mode == FitMode::MinSize) {
        SetSize(rt, axis, LayoutUtility::GetMinSize(rt, axis));
        return;
    }
    const float offset = axis == 0 ? m_Offset.x : m_Offset.y;
    const float least = axis == 0 ? m_MinSize.x : m_MinSize.y;
    SetSize(rt, axis, std::max(least, LayoutUtility::GetPreferredSize(rt, axis) + offset));
}
