// DynamicAtlasPaking: the rectangle packer of the run-time atlas. Place keeps SPACING pixels free
// to the right of and above every texture and splits the first free rectangle that fits in two
// (guillotine); Release gives an area back, merged with a free neighbour directly to its right of
// the same bottom and height. Insert is a second, maximal-rectangles method without spacing.
//
//     DynamicAtlasPaking packer(1024, 1024);
//     Rect r = packer.Place(100, 50);     // (0, 0, 100, 50); zero when it does not fit
//     packer.Release(r);
//
// Rectangles are in atlas pixels from the lower left. Main thread only.
#pragma once
#include "engine/base/object.h"
#include "engine/math/rect.h"
#include "engine/reflect/annotations.h"

#include <vector>

namespace Util::DynamicAtlas {

class SCRIPT() DynamicAtlasPaking final : public Engine::Object {
public:
    /// Pixels kept free to the right of and above every placed texture.
    static constexpr std::int32_t SPACING = 4;

    std::int32_t Width = 0;
    std::int32_t Height = 0;
    /// Each placed texture's area, its spacing included.
    std::vector<Engine::Rect> OccupyAreas;
    std::vector<Engine::Rect> FreeAreas;

    DynamicAtlasPaking(std::int32_t width, std::int32_t height);

    PROPERTY std::vector<Engine::Rect> kOccupyAreas() const { return OccupyAreas; }
    PROPERTY std::vector<Engine::Rect> kFreeAreas() const { return FreeAreas; }

    /// Sets the size and makes the whole area free.
    void Init(std::int32_t width, std::int32_t height);
    /// Makes the whole area the only free rectangle.
    void Clear();
    /// The area for a width x height texture (at the first free rectangle that holds it with its
    /// spacing), or the zero rectangle.
    Engine::Rect Place(std::int32_t width, std::int32_t height);
    /// Gives back an area that Place returned.
    void Release(Engine::Rect rect);
    /// Places without spacing, keeping maximal free rectangles.
    Engine::Rect Insert(std::int32_t width, std::int32_t height);
    /// The first free rectangle that holds width x height, cut to that size; else zero.
    Engine::Rect FindBestFitArea(std::int32_t width, std::int32_t height) const;
    /// Adds the maximal pieces of freeNode around usedNode; false when they do not overlap.
    bool SplitFreeArea(Engine::Rect freeNode, Engine::Rect usedNode);
    /// Drops every free rectangle that another holds.
    void PruneFreeList();
    /// Orders the free rectangles by y, then x.
    void Sort();
    static bool IsContainedIn(Engine::Rect a, Engine::Rect b);
};

} // namespace Util::DynamicAtlas
