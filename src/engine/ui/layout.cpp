/*
 * Sizes and places rectangles in two rounds, horizontal first and then vertical, so that heights
 * can depend on widths already set. Setters and enable or disable callbacks mark a rectangle; the
 * mark climbs to the outermost enclosing layout group, which is queued until RunPending rebuilds
 * it. In each round the inputs are gathered from the leaves up, then sizes are set from the root
 * down. A group collects its children in the horizontal input step and reuses that list and its
 * stored totals in the later steps, so the four steps must keep their order. The queue, the list
 * of enabled groups and the rebuilding flag are shared by the whole file.
 */
#include "engine/ui/layout.h"

#include "engine/base/log.h"
#include "engine/scene/scene_object.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// The roots waiting for RunPending, held by reference so they stay in memory until then. A
// function-local static is built at first use, whatever the order of static initialisation.
std::vector<Ref<RectTransform>>& Pending() {
    static std::vector<Ref<RectTransform>> v;
    return v;
}
// True while Rebuild runs. Marks made in that time are dropped, so the dimension callbacks set off
// by a rebuild do not queue the same root again.
bool g_rebuilding = false;
// Raw pointers: a group adds itself in OnEnable and must take itself out in OnDisable, or
// RunPending would call a dead object.
std::vector<LayoutGroup*>& Groups() {
    static std::vector<LayoutGroup*> v;
    return v;
}

// f runs inside the loop over the components, so it must not add or remove any. CalcInput
// therefore collects pointers here and calls them afterwards.
template <class T>
void ForEachEnabled(const SceneObject* o, auto&& f) {
    for (const Ref<Component>& c : o->Components())
        if (auto* t = dynamic_cast<T*>(c.Get()); t && c->isActiveAndEnabled()) f(t);
}

bool Ignores(const SceneObject* o) {
    bool ignore = false;
    ForEachEnabled<ILayoutIgnorer>(o, [&](ILayoutIgnorer* i) { ignore |= i->ignoreLayout(); });
    return ignore;
}

// Only enabled groups count, so a group that is switched off no longer draws its children's marks
// up to itself.
bool IsLayoutGroupParent(const Transform* t) {
    const Transform* p = t->Parent();
    if (!p || !p->Owner()) return false;
    bool found = false;
    ForEachEnabled<ILayoutGroup>(p->Owner(), [&](ILayoutGroup*) { found = true; });
    return found;
}

// Elements deepest first, so that a parent's input can use its children's.
void CalcInput(RectTransform* rt, int axis) {
    SceneObject* o = rt->Owner();
    // An inactive object is skipped with its whole subtree.
    if (!o || !o->activeInHierarchy()) return;
    for (const Ref<Transform>& c : rt->Children())
        if (auto* r = dynamic_cast<RectTransform*>(c.Get())) CalcInput(r, axis);
    std::vector<ILayoutElement*> elements;
    ForEachEnabled<ILayoutElement>(o, [&](ILayoutElement* e) { elements.push_back(e); });
    for (ILayoutElement* e : elements) {
        if (axis == 0)
            e->CalculateLayoutInputHorizontal();
        else
            e->CalculateLayoutInputVertical();
    }
}

// Controllers parents first: the self controllers of an object before its groups.
void SetLayout(RectTransform* rt, int axis) {
    SceneObject* o = rt->Owner();
    if (!o || !o->activeInHierarchy()) return;
    // A self controller, such as a fitter, settles the object's own size, which the groups then
    // share out among the children. A component that is both kinds goes into self only and is
    // called once.
    std::vector<ILayoutController*> self, groups;
    for (const Ref<Component>& c : o->Components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (auto* s = dynamic_cast<ILayoutSelfController*>(c.Get()))
            self.push_back(s);
        else if (auto* g = dynamic_cast<ILayoutController*>(c.Get()))
            groups.push_back(g);
    }
    for (auto* s : self) axis == 0 ? s->SetLayoutHorizontal() : s->SetLayoutVertical();
    for (auto* g : groups) axis == 0 ? g->SetLayoutHorizontal() : g->SetLayoutVertical();
    // A controller called for an earlier child may destroy a later one, hence the IsAlive test.
    auto children = rt->Children();
    for (const Ref<Transform>& c : children)
        if (auto* r = dynamic_cast<RectTransform*>(c.Get()); r && r->IsAlive()) SetLayout(r, axis);
}

// 0 to 2 are the minimum, preferred and flexible width, 3 to 5 the same for height; the callers in
// LayoutUtility pick the number by axis.
float ElementValue(const ILayoutElement* e, int which) {
    switch (which) {
    case 0:
        return e->minWidth();
    case 1:
        return e->preferredWidth();
    case 2:
        return e->flexibleWidth();
    case 3:
        return e->minHeight();
    case 4:
        return e->preferredHeight();
    default:
        return e->flexibleHeight();
    }
}

// The value of the element with the highest priority that sets one (>= 0).
float LayoutProperty(const RectTransform* rect, int which, float fallback) {
    if (!rect || !rect->Owner()) return fallback;
    float value = fallback;
    int best = std::numeric_limits<int>::min();
    ForEachEnabled<ILayoutElement>(rect->Owner(), [&](ILayoutElement* e) {
        // An element that also asks to be ignored gives no values.
        if (auto* ig = dynamic_cast<ILayoutIgnorer*>(e); ig && ig->ignoreLayout()) return;
        float v = ElementValue(e, which);
        // A negative value means "not set" and leaves the field to elements of lower priority: -1
        // at priority 1 and 100 at priority 0 give 100.
        if (!std::isfinite(v) || v < 0) return;
        int p = e->layoutPriority();
        // Among equals the largest wins: 50 and 80 at priority 1 with 200 at priority 0 give 80.
        if (p > best) {
            best = p;
            value = v;
        } else if (p == best && v > value) {
            value = v;
        }
    });
    return value;
}

} // namespace

// ---- LayoutRebuilder ----

void LayoutRebuilder::MarkLayoutForRebuild(Ref<RectTransform> rect) {
    if (!rect || g_rebuilding) return;
    RectTransform* root = rect.Get();
    // The layout root: climb while the parent is controlled by a layout group.
    for (RectTransform* t = root; t && IsLayoutGroupParent(t);) {
        auto* p = dynamic_cast<RectTransform*>(t->Parent());
        if (!p) break;
        root = p;
        t = p;
    }
    // A fitter or group on the element itself makes it its own root too.
    auto& v = Pending();
    // However many children mark the same root in a frame, it is queued once.
    for (auto& r : v)
        if (r.Get() == root) return;
    v.push_back(Ref<RectTransform>(root));
}

void LayoutRebuilder::Rebuild(RectTransform* root) {
    if (!root || !root->IsAlive() || !root->Owner() || !root->Owner()->activeInHierarchy()) return;
    // Keeps the root in memory if a component destroys it during the passes.
    Ref<RectTransform> keep(root);
    // Restored rather than cleared, so a rebuild forced from inside another one leaves the outer
    // one's flag set. The catch does the same; otherwise a single exception would make every later
    // mark be dropped.
    bool was = g_rebuilding;
    g_rebuilding = true;
    try {
        // The horizontal round is finished before the vertical input is read, so that a wrapped
        // text or a flexible grid can work out its height from its final width.
        CalcInput(root, 0);
        SetLayout(root, 0);
        CalcInput(root, 1);
        SetLayout(root, 1);
    } catch (...) {
        g_rebuilding = was;
        throw;
    }
    g_rebuilding = was;
}

// Lays out exactly this rectangle, now: it does not climb to the layout root and leaves the queue
// as it is.
void LayoutRebuilder::ForceRebuildLayoutImmediate(Ref<RectTransform> rect) {
    Rebuild(rect.Checked());
}

// Child changes are found by polling here, not by events, so a new, moved or hidden child takes
// effect at the next call.
void LayoutRebuilder::RunPending() {
    // Groups whose children came, went or reordered since they last laid out.
    for (LayoutGroup* g : Groups())
        if (g->ChildrenChanged()) g->SetDirty();
    auto& v = Pending();
    if (v.empty()) return;
    std::vector<Ref<RectTransform>> roots;
    // Emptied before any root runs, so the loop below walks a list that no mark can add to.
    roots.swap(v);
    // Outer roots first, so that an inner root sees its final size.
    auto depth = [](const RectTransform* t) {
        // The number of ancestors; 0 for a transform without a parent.
        int d = 0;
        for (const Transform* p = t->Parent(); p; p = p->Parent()) ++d;
        return d;
    };
    // An insertion sort; the strict comparison leaves roots of equal depth in the order they were
    // queued.
    for (std::size_t i = 1; i < roots.size(); ++i)
        for (std::size_t j = i; j > 0 && depth(roots[j].Get()) < depth(roots[j - 1].Get()); --j)
            std::swap(roots[j], roots[j - 1]);
    for (auto& r : roots) {
        // A root that throws is logged and the remaining ones are still laid out.
        try {
            Rebuild(r.Get());
        } catch (...) {
            Log::CurrentException();
        }
    }
    // Gives the larger buffer back to the queue, so later calls need not allocate it again.
    // Clearing first releases the roots.
    if (v.capacity() < roots.capacity()) {
        roots.clear();
        v.swap(roots);
    }
}

// ---- LayoutUtility ----

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis) {
    return LayoutProperty(rect, axis == 0 ? 0 : 3, 0);
}
float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
    // Never below the minimum: minimum 100 and preferred 60 give 100.
    return std::max(LayoutProperty(rect, axis == 0 ? 0 : 3, 0), LayoutProperty(rect, axis == 0 ? 1 : 4, 0));
}
float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
    return LayoutProperty(rect, axis == 0 ? 2 : 5, 0);
}
float LayoutUtility::GetMinSize(Ref<RectTransform> rect, int axis) {
    return GetMinSize(rect.Checked(), axis);
}
float LayoutUtility::GetPreferredSize(Ref<RectTransform> rect, int axis) {
    return GetPreferredSize(rect.Checked(), axis);
}
float LayoutUtility::GetFlexibleSize(Ref<RectTransform> rect, int axis) {
    return GetFlexibleSize(rect.Checked(), axis);
}

// ---- LayoutElement ----

void LayoutElement::Set(int i, float v) {
    // Done before the comparison: NaN never equals itself, so storing it would mark a rebuild at
    // each call. The -1 counts as "not set".
    if (!std::isfinite(v)) v = -1;
    if (v_[i] == v) return;
    v_[i] = v;
    if (auto* rt = RawRect()) LayoutRebuilder::MarkLayoutForRebuild(Ref<RectTransform>(rt));
}
void LayoutElement::ignoreLayout(bool on) {
    if (on == ignore_) return;
    ignore_ = on;
    if (auto* rt = RawRect()) LayoutRebuilder::MarkLayoutForRebuild(Ref<RectTransform>(rt));
}
void LayoutElement::layoutPriority(int p) {
    priority_ = p;
    if (auto* rt = RawRect()) LayoutRebuilder::MarkLayoutForRebuild(Ref<RectTransform>(rt));
}
void LayoutElement::OnEnable() {
    if (auto* rt = RawRect()) LayoutRebuilder::MarkLayoutForRebuild(Ref<RectTransform>(rt));
}
// A disabled element's values stop counting, so the rectangle has to be laid out again without
// them.
void LayoutElement::OnDisable() {
    if (auto* rt = RawRect()) LayoutRebuilder::MarkLayoutForRebuild(Ref<RectTransform>(rt));
}

// ---- LayoutGroup ----

void LayoutGroup::padding(RectOffset p) {
    if (p == padding_) return;
    padding_ = p;
    SetDirty();
}
void LayoutGroup::childAlignment(TextAnchor a) {
    if (a == alignment_) return;
    alignment_ = a;
    SetDirty();
}

void LayoutGroup::SetDirty() {
    if (auto* rt = RawRect()) LayoutRebuilder::MarkLayoutForRebuild(Ref<RectTransform>(rt));
}

void LayoutGroup::OnEnable() {
    Groups().push_back(this);
    SetDirty();
}
void LayoutGroup::OnDisable() {
    std::erase(Groups(), this);
    // With an empty record ChildrenChanged reports a change as soon as there is a child.
    seen_.clear();
    SetDirty();
}
void LayoutGroup::OnRectTransformDimensionsChange() {
    SetDirty();
}
void LayoutGroup::OnDidApplyAnimationProperties() {
    SetDirty();
}

// Compares the children with the record taken by the last CalculateLayoutInputHorizontal: the same
// objects, in the same order, with the same activeSelf. The size test comes first because the loop
// indexes both records by child.
bool LayoutGroup::ChildrenChanged() const {
    auto* rt = RawRect();
    if (!rt) return false;
    const auto& kids = rt->Children();
    if (kids.size() != seen_.size()) return true;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        SceneObject* o = kids[i]->Owner();
        if (o != seen_[i] || (o && o->activeSelf()) != seenActive_[i]) return true;
    }
    return false;
}

// Rebuilds the child list that the other three steps read, so it has to run first in each rebuild.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    children_.clear();
    seen_.clear();
    seenActive_.clear();
    auto* rt = RawRect();
    if (!rt) return;
    for (const Ref<Transform>& c : rt->Children()) {
        SceneObject* o = c->Owner();
        // Recorded for every child, also for those skipped below, so that an inactive child that
        // is switched on is noticed.
        seen_.push_back(o);
        seenActive_.push_back(o && o->activeSelf());
        auto* r = dynamic_cast<RectTransform*>(c.Get());
        if (!r || !o || !o->activeInHierarchy() || Ignores(o)) continue;
        children_.push_back(r);
    }
}

// The groups below pass totals that include their padding.
void LayoutGroup::SetLayoutInputForAxis(float mn, float pref, float flex, int axis) {
    total_[axis][0] = mn;
    total_[axis][1] = pref;
    total_[axis][2] = flex;
}

// The anchor counts row by row in a 3 by 3 grid. Value 5 gives column 2, so 1.0 (right), and row
// 1, so 0.5 (middle).
float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    int a = static_cast<int>(alignment_);
    if (axis == 0) return (a % 3) * 0.5f;
    return (a / 3) * 0.5f;
}

// Where content of the given size, without padding, starts from the left or top edge. Width 200,
// padding 10 on each side, required 100, centred: 180 available, 80 left over, start 10 + 40 = 50.
// Content that is too large gives a negative surplus, so when centred it overflows both sides
// equally.
float LayoutGroup::GetStartOffset(int axis, float required) const {
    auto* rt = RawRect();
    float size = rt ? (axis == 0 ? rt->rect().width : rt->rect().height) : 0;
    float pad =
        axis == 0 ? static_cast<float>(padding_.horizontal()) : static_cast<float>(padding_.vertical());
    float available = size - pad;
    float surplus = available - required;
    float align = GetAlignmentOnAxis(axis);
    return (axis == 0 ? static_cast<float>(padding_.left) : static_cast<float>(padding_.top)) +
           surplus * align;
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos) {
    if (!rect) return;
    // Keeps the child's own size and only moves it.
    SetChildAlongAxisWithScale(rect, axis, pos, axis == 0 ? rect->sizeDelta().x : rect->sizeDelta().y, 1);
}
void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) {
    SetChildAlongAxisWithScale(rect, axis, pos, size, 1);
}
void LayoutGroup::SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float size,
                                             float scale) {
    if (!rect) return;
    rect->drivenByLayout = true;
    Vector2 amin = rect->anchorMin(), amax = rect->anchorMax();
    // Both anchors go to the left or top edge of the parent. With the anchors together, sizeDelta
    // is the size itself and no longer a difference from the parent's, so this has to precede the
    // size.
    if (axis == 0)
        amin.x = amax.x = 0;
    else
        amin.y = amax.y = 1;
    rect->anchorMin(amin);
    rect->anchorMax(amax);
    Vector2 sd = rect->sizeDelta();
    (axis == 0 ? sd.x : sd.y) = size;
    rect->sizeDelta(sd);
    Vector2 ap = rect->anchoredPosition();
    // pos is the distance from the parent's edge to the child's near edge, while anchoredPosition
    // places the pivot. pos 10, size 100, pivot 0.5 and scale 1 give x = 60, and y = -60 because y
    // points up. The scale acts around the pivot, so it multiplies the pivot's share of the size.
    float p = axis == 0 ? rect->pivot().x : rect->pivot().y;
    if (axis == 0)
        ap.x = pos + size * p * scale;
    else
        ap.y = -pos - size * (1 - p) * scale;
    rect->anchoredPosition(ap);
}

// ---- HorizontalOrVerticalLayoutGroup ----

void HorizontalOrVerticalLayoutGroup::spacing(float s) {
    // A NaN would spread from here into each later child's position.
    if (!std::isfinite(s) || s == spacing_) return;
    spacing_ = s;
    SetDirty();
}
void HorizontalOrVerticalLayoutGroup::SetFlag(bool& f, bool on) {
    if (f == on) return;
    f = on;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize,
                                                    bool forceExpand, float& mn, float& pref,
                                                    float& flex) const {
    // Without size control the child's present size is both minimum and preferred, so it is
    // neither squeezed nor stretched.
    if (!controlSize) {
        mn = axis == 0 ? child->sizeDelta().x : child->sizeDelta().y;
        pref = mn;
        flex = 0;
    } else {
        mn = LayoutUtility::GetMinSize(child, axis);
        pref = LayoutUtility::GetPreferredSize(child, axis);
        flex = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Gives the child a share of the free space even if it asks for none. An uncontrolled child
    // keeps its size and only its cell grows.
    if (forceExpand) flex = std::max(flex, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    const RectOffset& pad = padding();
    float combinedPadding =
        axis == 0 ? static_cast<float>(pad.horizontal()) : static_cast<float>(pad.vertical());
    bool controlSize = control_[axis], useScale = scale_[axis], forceExpand = expand_[axis];
    float totalMin = combinedPadding, totalPref = combinedPadding, totalFlex = 0;
    // True for the widths of a vertical group and the heights of a horizontal one, where children
    // lie side by side and the largest decides; otherwise their sizes add up.
    bool alongOtherAxis = isVertical ^ (axis == 1);
    const auto& kids = rectChildren();
    for (std::size_t i = 0; i < kids.size(); ++i) {
        RectTransform* child = kids[i];
        float mn, pref, flex;
        GetChildSizes(child, axis, controlSize, forceExpand, mn, pref, flex);
        if (useScale) {
            float s = axis == 0 ? child->localScale().x : child->localScale().y;
            mn *= s, pref *= s, flex *= s;
        }
        if (alongOtherAxis) {
            totalMin = std::max(mn + combinedPadding, totalMin);
            totalPref = std::max(pref + combinedPadding, totalPref);
            totalFlex = std::max(flex, totalFlex);
        } else {
            // Two children of 50 with spacing 10 and padding 5 + 5: 10 + 60 + 60, less the last
            // spacing below, is 120.
            totalMin += mn + spacing_;
            totalPref += pref + spacing_;
            totalFlex += flex;
        }
    }
    // The loop added one spacing per child but there is one gap fewer; an empty group has none to
    // take back.
    if (!alongOtherAxis && !kids.empty()) {
        totalMin -= spacing_;
        totalPref -= spacing_;
    }
    totalPref = std::max(totalMin, totalPref);
    SetLayoutInputForAxis(totalMin, totalPref, totalFlex, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    auto* rt = Self();
    if (!rt) return;
    float size = axis == 0 ? rt->rect().width : rt->rect().height;
    bool controlSize = control_[axis], useScale = scale_[axis], forceExpand = expand_[axis];
    float alignmentOnAxis = GetAlignmentOnAxis(axis);
    bool alongOtherAxis = isVertical ^ (axis == 1);
    const RectOffset& pad = padding();
    const auto& kids = rectChildren();
    int n = static_cast<int>(kids.size());
    if (alongOtherAxis) {
        float inner =
            size - (axis == 0 ? static_cast<float>(pad.horizontal()) : static_cast<float>(pad.vertical()));
        for (int i = 0; i < n; ++i) {
            RectTransform* child = kids[static_cast<std::size_t>(i)];
            float mn, pref, flex;
            GetChildSizes(child, axis, controlSize, forceExpand, mn, pref, flex);
            float scale = useScale ? (axis == 0 ? child->localScale().x : child->localScale().y) : 1;
            // The child gets the inner space, but no less than its minimum and, without flex, no
            // more than its preferred size. Inner 180 in a size of 200 with preferred 60 gives 60,
            // or 180 with flex.
            float requiredSpace = std::clamp(inner, mn, flex > 0 ? size : pref);
            float startOffset = GetStartOffset(axis, requiredSpace * scale);
            if (controlSize)
                SetChildAlongAxisWithScale(child, axis, startOffset, requiredSpace, scale);
            else {
                // The child keeps its size and is aligned inside the space reserved for it.
                float offsetInCell =
                    (requiredSpace - (axis == 0 ? child->sizeDelta().x : child->sizeDelta().y)) *
                    alignmentOnAxis;
                SetChildAlongAxisWithScale(child, axis, startOffset + offsetInCell,
                                           axis == 0 ? child->sizeDelta().x : child->sizeDelta().y, scale);
            }
        }
        return;
    }
    float pos = axis == 0 ? static_cast<float>(pad.left) : static_cast<float>(pad.top);
    float itemFlexibleMultiplier = 0;
    // Both figures include the padding, so they can be compared directly.
    float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        // With no flexible child the row or column is aligned as one block; the padding is taken
        // off because GetStartOffset adds it itself. Otherwise the free space is split by flex: 90
        // over flex 1 and 2 gives 30 and 60.
        if (GetTotalFlexibleSize(axis) == 0)
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) -
                                           (axis == 0 ? static_cast<float>(pad.horizontal())
                                                      : static_cast<float>(pad.vertical())));
        else if (GetTotalFlexibleSize(axis) > 0)
            itemFlexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    // How far the children get from minimum to preferred: totals 100 and 300 in a size of 200 give
    // 0.5, so each child stands halfway. Equal totals skip the division by zero.
    float minMaxLerp = 0;
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp =
            std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)),
                       0.0f, 1.0f);
    for (int k = 0; k < n; ++k) {
        // Reversing changes which child comes first, not the side the row starts from.
        int i = reverse_ ? n - 1 - k : k;
        RectTransform* child = kids[static_cast<std::size_t>(i)];
        float mn, pref, flex;
        GetChildSizes(child, axis, controlSize, forceExpand, mn, pref, flex);
        float scale = useScale ? (axis == 0 ? child->localScale().x : child->localScale().y) : 1;
        float childSize = mn + (pref - mn) * minMaxLerp;
        childSize += flex * itemFlexibleMultiplier;
        if (controlSize)
            SetChildAlongAxisWithScale(child, axis, pos, childSize, scale);
        else {
            // childSize is the cell; the uncontrolled child is aligned in it and the next position
            // still advances by the whole cell.
            float offsetInCell =
                (childSize - (axis == 0 ? child->sizeDelta().x : child->sizeDelta().y)) * alignmentOnAxis;
            SetChildAlongAxisWithScale(child, axis, pos + offsetInCell,
                                       axis == 0 ? child->sizeDelta().x : child->sizeDelta().y, scale);
        }
        pos += childSize * scale + spacing_;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    // Must come first: it fills rectChildren(), which CalcAlongAxis reads here and again in the
    // vertical step.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() {
    CalcAlongAxis(1, false);
}
void HorizontalLayoutGroup::SetLayoutHorizontal() {
    SetChildrenAlongAxis(0, false);
}
void HorizontalLayoutGroup::SetLayoutVertical() {
    SetChildrenAlongAxis(1, false);
}
void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    // The widest child gives the width here, while the vertical step adds the heights up.
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() {
    CalcAlongAxis(1, true);
}
void VerticalLayoutGroup::SetLayoutHorizontal() {
    SetChildrenAlongAxis(0, true);
}
void VerticalLayoutGroup::SetLayoutVertical() {
    SetChildrenAlongAxis(1, true);
}

// ---- GridLayoutGroup ----

void GridLayoutGroup::startCorner(Corner c) {
    corner_ = c;
    SetDirty();
}
void GridLayoutGroup::startAxis(Axis a) {
    axis_ = a;
    SetDirty();
}
void GridLayoutGroup::cellSize(Vector2 s) {
    // Zero, negative and non-finite sizes become 0; spacing, by contrast, may be negative.
    cell_ = {std::isfinite(s.x) && s.x > 0 ? s.x : 0, std::isfinite(s.y) && s.y > 0 ? s.y : 0};
    SetDirty();
}
void GridLayoutGroup::spacing(Vector2 s) {
    spacing_ = {std::isfinite(s.x) ? s.x : 0, std::isfinite(s.y) ? s.y : 0};
    SetDirty();
}
void GridLayoutGroup::constraint(Constraint c) {
    constraint_ = c;
    SetDirty();
}
void GridLayoutGroup::constraintCount(int n) {
    // At least 1, because the row and column counts are divided by it.
    count_ = std::max(1, n);
    SetDirty();
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    int n = static_cast<int>(rectChildren().size());
    int minColumns = 0, preferredColumns = 0;
    if (constraint_ == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = count_;
    } else if (constraint_ == Constraint::FixedRowCount) {
        // Rounds up: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
        minColumns = preferredColumns = (n + count_ - 1) / count_;
    } else {
        // Can shrink to a single column but prefers a near square: 10 children ask for 4 columns.
        minColumns = 1;
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    float pad = static_cast<float>(padding().horizontal());
    // The last column has no gap after it, so one spacing comes off: 3 columns of 100 with spacing
    // 10 take 320 plus padding. The flexible value -1 counts as "not set".
    SetLayoutInputForAxis(pad + (cell_.x + spacing_.x) * minColumns - spacing_.x,
                          pad + (cell_.x + spacing_.x) * preferredColumns - spacing_.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    int n = static_cast<int>(rectChildren().size());
    int minRows = 0;
    if (constraint_ == Constraint::FixedColumnCount) {
        minRows = (n + count_ - 1) / count_;
    } else if (constraint_ == Constraint::FixedRowCount) {
        minRows = count_;
    } else {
        // Already the final width, since the horizontal round has run. Width 320 without padding,
        // cell 100 and spacing 10 give 330 / 110 = 3 columns; the 0.001 keeps rounding from losing
        // a column that fits exactly.
        float width = Self() ? Self()->rect().width : 0;
        int cellCountX =
            std::max(1, static_cast<int>(std::floor(
                            (width - static_cast<float>(padding().horizontal()) + spacing_.x + 0.001f) /
                            (cell_.x + spacing_.x))));
        minRows = (n + cellCountX - 1) / cellCountX;
    }
    float pad = static_cast<float>(padding().vertical());
    float mn = pad + (cell_.y + spacing_.y) * minRows - spacing_.y;
    // Minimum and preferred are equal, as rows cannot be squeezed.
    SetLayoutInputForAxis(mn, mn, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() {
    SetCellsAlongAxis(0);
}
void GridLayoutGroup::SetLayoutVertical() {
    SetCellsAlongAxis(1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const auto& kids = rectChildren();
    int n = static_cast<int>(kids.size());
    if (axis == 0) {
        // Only sizes in the horizontal pass; positions once both are known.
        for (RectTransform* r : kids) {
            r->drivenByLayout = true;
            r->anchorMin({0, 1});
            r->anchorMax({0, 1});
            r->sizeDelta(cell_);
        }
        return;
    }
    auto* rt = Self();
    if (!rt) return;
    float width = rt->rect().width, height = rt->rect().height;
    int cellCountX = 1, cellCountY = 1;
    // How many cells fit, with one gap added because the last cell needs none. A cell and gap that
    // sum to nothing give 1 instead of a division by zero.
    auto fit = [](float space, float cell, float gap) {
        return cell + gap <= 0
                   ? 1
                   : std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / (cell + gap))));
    };
    if (constraint_ == Constraint::FixedColumnCount) {
        cellCountX = count_;
        cellCountY = n > cellCountX ? (n + cellCountX - 1) / cellCountX : 1;
    } else if (constraint_ == Constraint::FixedRowCount) {
        cellCountY = count_;
        cellCountX = n > cellCountY ? (n + cellCountY - 1) / cellCountY : 1;
    } else {
        cellCountX = fit(width - static_cast<float>(padding().horizontal()), cell_.x, spacing_.x);
        cellCountY = fit(height - static_cast<float>(padding().vertical()), cell_.y, spacing_.y);
    }
    // An odd value mirrors the columns and a value of 2 or 3 mirrors the rows, so 3 fills from the
    // lower right.
    int cornerX = static_cast<int>(corner_) % 2, cornerY = static_cast<int>(corner_) / 2;
    int cellsPerMainAxis, actualCellCountX, actualCellCountY;
    if (axis_ == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        // Counts only the cells in use, so that the alignment centres what is there: 2 children in
        // a row with room for 5 make a block 2 wide.
        actualCellCountX = std::clamp(cellCountX, 1, std::max(n, 1));
        actualCellCountY =
            std::clamp(cellCountY, 1, std::max(1, (n + cellsPerMainAxis - 1) / cellsPerMainAxis));
    } else {
        cellsPerMainAxis = cellCountY;
        actualCellCountY = std::clamp(cellCountY, 1, std::max(n, 1));
        actualCellCountX =
            std::clamp(cellCountX, 1, std::max(1, (n + cellsPerMainAxis - 1) / cellsPerMainAxis));
    }
    Vector2 required{actualCellCountX * cell_.x + (actualCellCountX - 1) * spacing_.x,
                     actualCellCountY * cell_.y + (actualCellCountY - 1) * spacing_.y};
    Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < n; ++i) {
        int px, py;
        // With 3 cells on the main axis, child 5 goes to column 2, row 1 when filling by rows, and
        // to column 1, row 2 when filling by columns.
        if (axis_ == Axis::Horizontal) {
            px = i % cellsPerMainAxis;
            py = i / cellsPerMainAxis;
        } else {
            px = i / cellsPerMainAxis;
            py = i % cellsPerMainAxis;
        }
        // Mirrored within the used columns: of 3, column 0 becomes 2.
        if (cornerX == 1) px = actualCellCountX - 1 - px;
        if (cornerY == 1) py = actualCellCountY - 1 - py;
        RectTransform* r = kids[static_cast<std::size_t>(i)];
        SetChildAlongAxis(r, 0, start.x + (cell_.x + spacing_.x) * px, cell_.x);
        SetChildAlongAxis(r, 1, start.y + (cell_.y + spacing_.y) * py, cell_.y);
    }
}

// ---- ContentSizeFitter ----

void ContentSizeFitter::horizontalFit(FitMode m) {
    if (m == fit_[0]) return;
    fit_[0] = m;
    SetDirty();
}
void ContentSizeFitter::verticalFit(FitMode m) {
    if (m == fit_[1]) return;
    fit_[1] = m;
    SetDirty();
}
void ContentSizeFitter::SetDirty() {
    if (auto* rt = RawRect()) LayoutRebuilder::MarkLayoutForRebuild(Ref<RectTransform>(rt));
}
void ContentSizeFitter::OnEnable() {
    SetDirty();
}
void ContentSizeFitter::OnDisable() {
    SetDirty();
}
// The fitter's own resizing during a rebuild can end here too; that mark is dropped, so it does
// not start a new rebuild.
void ContentSizeFitter::OnRectTransformDimensionsChange() {
    SetDirty();
}
void ContentSizeFitter::SetLayoutHorizontal() {
    HandleSelfFittingAlongAxis(0);
}
void ContentSizeFitter::SetLayoutVertical() {
    HandleSelfFittingAlongAxis(1);
}
void ContentSizeFitter::HandleSelfFittingAlongAxis(int axis) {
    auto* rt = RawRect();
    if (!rt) return;
    FitMode m = fit_[axis];
    if (m == FitMode::Unconstrained) return;
    // Reads the enabled layout elements of the same object, whose inputs for this axis were
    // gathered just before, such as a group's totals. Without any the size becomes 0.
    float size = m == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                       : LayoutUtility::GetPreferredSize(rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                                  size);
}

} // namespace Engine
