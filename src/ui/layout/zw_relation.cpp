#include "ui/layout/zw_relation.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/layout.h"

#include <algorithm>

using namespace Engine;

namespace Yarlo {

void ZWRelation::OnCreate() {
    if (!rect) rect = Ref<RectTransform>(RawRect());
    relationItems.clear();
    for (std::size_t i = 0; i < relatedRectTransforms.size() && i < relationTypes.size(); ++i)
        if (relatedRectTransforms[i]) Register(relatedRectTransforms[i], relationTypes[i]);
    if (size == Vector2{} && rect) size = rect->rect().size();
}

void ZWRelation::Register(const Ref<RectTransform>& follower, RelationType type) {
    for (auto& item : relationItems) {
        if (item->owner == follower) {
            item->Add(type);
            return;
        }
    }
    auto item = MakeRef<ZWRelationItem>(follower);
    item->Add(type);
    relationItems.push_back(item);
}

void ZWRelation::OnRectTransformDimensionsChange() {
    Refresh();
}

void ZWRelation::Refresh() {
    if (!rect) return;
    const Vector2 now = rect->rect().size();
    const Vector2 delta = now - size;
    if (delta == Vector2{}) return;
    size = now;
    const auto items = relationItems;
    for (const auto& item : items)
        if (item) item->ApplyOwenerDimensionChanged(delta.x, delta.y);
}

ZWRelationItem::ZWRelationItem(Ref<RectTransform> o)
    : owner(std::move(o)) {}

void ZWRelationItem::Add(ZWRelation::RelationType t) {
    if (std::find(relationTypes.begin(), relationTypes.end(), t) == relationTypes.end())
        relationTypes.push_back(t);
}

void ZWRelationItem::Remove(ZWRelation::RelationType t) {
    std::erase(relationTypes, t);
}

void ZWRelationItem::ApplyOwenerDimensionChanged(float dtW, float dtH) {
    if (!owner) return;
    for (ZWRelation::RelationType t : relationTypes) {
        Vector2 s = owner->sizeDelta();
        if (t == ZWRelation::RelationType::HEIGHT)
            s.y += dtH;
        else
            s.x += dtW;
        owner->sizeDelta(s);
    }
    Ref<Transform> parent = owner->parent();
    if (!parent) return;
    SceneObject& p = *parent->sceneObject();
    if (auto h = p.GetComponent<HorizontalLayoutGroup>())
        h->SetLayoutHorizontal();
    else if (auto v = p.GetComponent<VerticalLayoutGroup>())
        v->SetLayoutVertical();
}

} // namespace Yarlo
