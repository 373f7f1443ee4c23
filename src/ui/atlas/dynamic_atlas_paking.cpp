/*
 * Divides a fixed rectangle into occupied and free areas and finds room for new ones. Place cuts a
 * padded block from one free area and leaves disjoint remainders, and Release gives such a block
 * back. Insert works differently: it splits each free area the new one touches into overlapping
 * maximal pieces, then prunes those that lie inside others. Both sort FreeAreas by y, then x, so
 * the lowest, leftmost area that fits is normally taken first.
 */
#include "ui/atlas/dynamic_atlas_paking.h"

#include <algorithm>

using Engine::Rect;

namespace Util::DynamicAtlas {

namespace {
bool Empty(const Rect& r) {
    return r.width == 0 && r.height == 0 && r.x == 0 && r.y == 0;
}
} // namespace

DynamicAtlasPaking::DynamicAtlasPaking(std::int32_t width, std::int32_t height) {
    Init(width, height);
}

void DynamicAtlasPaking::Init(std::int32_t width, std::int32_t height) {
    Width = width;
    Height = height;
    Clear();
}

void DynamicAtlasPaking::Clear() {
    OccupyAreas.clear();
    FreeAreas.clear();
    FreeAreas.emplace_back(0.0f, 0.0f, static_cast<float>(Width), static_cast<float>(Height));
}

void DynamicAtlasPaking::Sort() {
    std::sort(FreeAreas.begin(), FreeAreas.end(),
              [](const Rect& a, const Rect& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
}

// First fit. If the padded block is 60 x 40 and the free area is 1024 x 1024 at the origin, what
// remains is (0, 40, 1024, 984) above and (60, 0, 964, 40) to the right. Sorting puts the right
// strip first, so the row fills before a new one opens. The returned rect leaves out SPACING.
Rect DynamicAtlasPaking::Place(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return {};
    const float w = static_cast<float>(width + SPACING), h = static_cast<float>(height + SPACING);
    for (std::size_t i = 0; i < FreeAreas.size(); ++i) {
        Rect f = FreeAreas[i];
        if (f.width < w || f.height < h) continue;
        FreeAreas.erase(FreeAreas.begin() + static_cast<std::ptrdiff_t>(i));
        Rect above(f.x, f.y + h, f.width, f.height - h);
        if (above.height > 0) FreeAreas.push_back(above);
        Rect right(f.x + w, f.y, f.width - w, h);
        if (right.width > 0) FreeAreas.push_back(right);
        Sort();
        OccupyAreas.emplace_back(f.x, f.y, w, h);
        return {f.x, f.y, static_cast<float>(width), static_cast<float>(height)};
    }
    return {};
}

// Takes the rect as Place returned it and adds SPACING again, so that it equals the occupied
// block. A free neighbour on the right with the same y and height is joined: a block 60 wide
// beside 964 free gives 1024. Otherwise the area waits at the end of the list until a later sort.
void DynamicAtlasPaking::Release(Rect rect) {
    Rect r(rect.x, rect.y, rect.width + SPACING, rect.height + SPACING);
    if (auto it = std::find(OccupyAreas.begin(), OccupyAreas.end(), r); it != OccupyAreas.end())
        OccupyAreas.erase(it);
    for (Rect& g : FreeAreas) {
        if (g.x == r.x + r.width && g.y == r.y && g.height == r.height) {
            g = Rect(r.x, g.y, g.width + r.width, g.height);
            if (OccupyAreas.empty()) Clear();
            return;
        }
    }
    FreeAreas.push_back(r);
}

Rect DynamicAtlasPaking::FindBestFitArea(std::int32_t width, std::int32_t height) const {
    for (const Rect& f : FreeAreas)
        if (f.width >= static_cast<float>(width) && f.height >= static_cast<float>(height))
            return {f.x, f.y, static_cast<float>(width), static_cast<float>(height)};
    return {};
}

// Both rects are copies, because emplace_back may move the storage that FreeAreas[i] lives in.
// Using (0, 0, 30, 20) of (0, 0, 100, 100) adds (0, 20, 100, 80) and (30, 0, 70, 100), which
// overlap on purpose.
bool DynamicAtlasPaking::SplitFreeArea(Rect f, Rect u) {
    if (u.x >= f.xMax() || u.xMax() <= f.x || u.y >= f.yMax() || u.yMax() <= f.y) return false;
    if (u.x < f.xMax() && u.xMax() > f.x) {
        if (u.y > f.y && u.y < f.yMax()) FreeAreas.emplace_back(f.x, f.y, f.width, u.y - f.y);
        if (u.yMax() < f.yMax()) FreeAreas.emplace_back(f.x, u.yMax(), f.width, f.yMax() - u.yMax());
    }
    if (u.y < f.yMax() && u.yMax() > f.y) {
        if (u.x > f.x && u.x < f.xMax()) FreeAreas.emplace_back(f.x, f.y, u.x - f.x, f.height);
        if (u.xMax() < f.xMax()) FreeAreas.emplace_back(u.xMax(), f.y, f.xMax() - u.xMax(), f.height);
    }
    return true;
}

void DynamicAtlasPaking::PruneFreeList() {
    // Of two equal areas one survives, since the first test removes i and leaves the inner loop.
    // At i = 0 the unsigned decrement wraps, and the loop's increment brings it back to 0.
    for (std::size_t i = 0; i < FreeAreas.size(); ++i)
        for (std::size_t j = i + 1; j < FreeAreas.size(); ++j) {
            if (IsContainedIn(FreeAreas[i], FreeAreas[j])) {
                FreeAreas.erase(FreeAreas.begin() + static_cast<std::ptrdiff_t>(i));
                --i;
                break;
            }
            if (IsContainedIn(FreeAreas[j], FreeAreas[i])) {
                FreeAreas.erase(FreeAreas.begin() + static_cast<std::ptrdiff_t>(j));
                --j;
            }
        }
}

Rect DynamicAtlasPaking::Insert(std::int32_t width, std::int32_t height) {
    Rect used = FindBestFitArea(width, height);
    if (Empty(used) || width <= 0 || height <= 0) return {};
    // Pieces appended during the loop are visited too, but they only touch the used area's edges,
    // so they are not split again and the loop ends.
    for (std::size_t i = 0; i < FreeAreas.size();) {
        if (SplitFreeArea(FreeAreas[i], used)) {
            // The last rectangle moves into the removed one's place and is looked at next.
            FreeAreas[i] = FreeAreas.back();
            FreeAreas.pop_back();
        } else {
            ++i;
        }
    }
    PruneFreeList();
    Sort();
    OccupyAreas.push_back(used);
    return used;
}

bool DynamicAtlasPaking::IsContainedIn(Rect a, Rect b) {
    return a.x >= b.x && a.y >= b.y && a.xMax() <= b.xMax() && a.yMax() <= b.yMax();
}

} // namespace Util::DynamicAtlas
