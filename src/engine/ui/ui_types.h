// Small value types of the UI: anchors of text and children, and padding.
#pragma once
#include "engine/reflect/annotations.h"

namespace Engine {

/// Where content sits in its rectangle.
enum class SCRIPT() TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8
};

/// Padding in UI units.
struct SCRIPT() RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    RectOffset() = default;
    RectOffset(int l, int r, int t, int b)
        : left(l)
        , right(r)
        , top(t)
        , bottom(b) {}
    PROPERTY int horizontal() const noexcept { return left + right; }
    PROPERTY int vertical() const noexcept { return top + bottom; }
    bool operator==(const RectOffset&) const = default;
};

} // namespace Engine
