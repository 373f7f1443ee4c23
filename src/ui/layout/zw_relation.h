// ZWRelation: makes other rectangles grow and shrink with this one. Each related rectangle
// follows the width, the height or both: when this rectangle's size changes by (dw, dh), a
// follower of the width grows by dw and one of the height by dh, and the horizontal (else
// vertical) layout group of the follower's parent lays its row out again.
//
//     {"$type": "Yarlo.ZWRelation", "relatedRectTransforms": [{"$ref": "badge"}, {"$ref": "bar"}],
//      "relationTypes": ["WIDTH", "HEIGHT"]}
//
// The followers are registered when the component is created (templates set the two lists
// before); a ZWRelation created with `size` zero takes its rectangle's size then, so only later
// changes move the followers. Belongs to its object; main thread only.
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"

#include <vector>

namespace Yarlo {

class ZWRelationItem;

class SCRIPT(JS) ZWRelation : public Engine::UIBehaviour {
public:
    enum class SCRIPT(JS) RelationType { WIDTH = 0, HEIGHT = 1 };

    /// The followers, and what each follows (the two lists run in parallel).
    STORED() std::vector<Engine::Ref<Engine::RectTransform>> relatedRectTransforms;
    STORED() std::vector<RelationType> relationTypes;
    /// One item a follower, made when the component is created.
    std::vector<Engine::Ref<ZWRelationItem>> relationItems;
    /// The rectangle watched (this object's when none is set).
    STORED() Engine::Ref<Engine::RectTransform> rect;
    /// The size last applied to the followers.
    STORED() Engine::Vector2 size {};

    /// Applies a change of the watched rectangle's size to the followers now (the size notice
    /// does it by itself for this object's rectangle).
    void Refresh();
    NOSCRIPT void OnRectTransformDimensionsChange() override;

protected:
    void OnCreate() override;

private:
    void Register(const Engine::Ref<Engine::RectTransform>& follower, RelationType type);
};

/// One follower of a ZWRelation and the dimensions it follows (no duplicates).
class SCRIPT(JS) ZWRelationItem final : public Engine::Object {
public:
    explicit ZWRelationItem(Engine::Ref<Engine::RectTransform> owner);
    Engine::Ref<Engine::RectTransform> owner;
    std::vector<ZWRelation::RelationType> relationTypes;

    void Add(ZWRelation::RelationType relationType);
    void Remove(ZWRelation::RelationType relationType);
    /// Grows the follower by the change (width and height as its types say), then lays out the
    /// horizontal or vertical layout group of its parent along that axis.
    void ApplyOwenerDimensionChanged(float dtW, float dtH);
};

} // namespace Yarlo
