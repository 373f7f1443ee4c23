/*
 * Computes where a UI rectangle lies in its parent and maps screen points onto it. The size and
 * anchor point are worked out on demand from the parent's rectangle, while the position lives in
 * the base transform's localPosition; reference_ remembers the anchor point it was placed from,
 * and anchoredPosition is the difference. Setters for anchors, pivot and size go through
 * Reposition, which shifts the local position and, when the size differs from lastSize_, lets
 * SizeChanged tell components, listeners and then child rectangles. The utility half casts rays
 * onto the rectangle's plane and gathers bounds over a subtree.
 */
#include "engine/ui/rect_transform.h"

#include "engine/graphics/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_behaviour.h"

#include <algorithm>
#include <cmath>

namespace Engine {

RectTransform* UIBehaviour::RawRect() const {
    SceneObject* o = Owner();
    return o ? dynamic_cast<RectTransform*>(o->RawTransform()) : nullptr;
}

// A UI component needs a rectangle, so an object that still has a plain transform is given one
// here.
void UIBehaviour::OnAttached() {
    if (SceneObject* o = Owner(); o && !dynamic_cast<RectTransform*>(o->RawTransform()))
        o->AddComponent<RectTransform>();
}

namespace {
// Takes a separate fraction for x and y, which lets the pivot choose a point between the two
// anchors.
Vector2 Lerp(Vector2 a, Vector2 b, Vector2 t) {
    return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}
Vector2 Mul(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}
// NaN and infinities in a rectangle would spread to every child: they count as zero.
Vector2 Finite(Vector2 v) {
    // Each component is judged alone: (NaN, 5) becomes (0, 5).
    return {std::isfinite(v.x) ? v.x : 0.0f, std::isfinite(v.y) ? v.y : 0.0f};
}
} // namespace

RectTransform::RectTransform() = default;
RectTransform::~RectTransform() = default;

// The parent's rect() asks for its own parent's rectangle in turn, so one query climbs until it
// meets a parent that is no RectTransform.
Rect RectTransform::ParentRect() const {
    if (auto* p = dynamic_cast<const RectTransform*>(Parent())) return p->rect();
    return {};
}

// The point between the anchors at the pivot's fraction, in the parent's space. With a parent
// rectangle at (-100, -50) sized 200 x 100, anchors (0, 0) and (0.5, 1) and a centred pivot, the
// fraction is (0.25, 0.5) and the point (-50, 0).
Vector2 RectTransform::AnchorReference() const {
    Engine::Rect pr = ParentRect();
    return pr.position() + Mul(Lerp(anchorMin_, anchorMax_, pivot_), pr.size());
}

// In an 800 x 600 parent, anchors (0, 0) to (1, 1) with sizeDelta (-40, -40) give 760 x 560; a
// centred pivot puts the corner at (-380, -280).
Rect RectTransform::rect() const {
    Vector2 size = Mul(anchorMax_ - anchorMin_, ParentRect().size()) + sizeDelta_;
    Vector2 min = Mul(pivot_, size) * -1.0f;
    return {min.x, min.y, size.x, size.y};
}

// Measured from the stored reference_, not a fresh AnchorReference(), so the value holds steady
// after the parent changes until Reposition has moved both together.
Vector2 RectTransform::anchoredPosition() const {
    Vector3 lp = localPosition();
    return Vector2{lp.x, lp.y} - reference_;
}

void RectTransform::anchoredPosition(Vector2 v) {
    v = Finite(v);
    Vector3 lp = localPosition();
    Vector2 p = reference_ + v;
    // An unchanged position is not written again; z is carried over in either case.
    if (p.x == lp.x && p.y == lp.y) return;
    localPosition({p.x, p.y, lp.z});
}

Vector3 RectTransform::anchoredPosition3D() const {
    Vector2 a = anchoredPosition();
    return {a.x, a.y, localPosition().z};
}

void RectTransform::anchoredPosition3D(Vector3 v) {
    Vector2 p = reference_ + Finite({v.x, v.y});
    localPosition({p.x, p.y, std::isfinite(v.z) ? v.z : 0.0f});
}

// Moving an anchor moves the reference point, and Reposition shifts localPosition by the same
// amount. The anchored position therefore survives, while the rectangle moves in the parent.
void RectTransform::anchorMin(Vector2 v) {
    v = Finite(v);
    if (v == anchorMin_) return;
    anchorMin_ = v;
    Reposition(false);
}
void RectTransform::anchorMax(Vector2 v) {
    v = Finite(v);
    if (v == anchorMax_) return;
    anchorMax_ = v;
    Reposition(false);
}
// Anchored position and sizeDelta keep their values, so the rectangle itself shifts: at width 100
// with equal anchors, going from pivot x 0.5 to 0 moves it 50 to the right.
void RectTransform::pivot(Vector2 v) {
    v = Finite(v);
    if (v == pivot_) return;
    pivot_ = v;
    Reposition(false);
    // The rectangle moved around its pivot even if its size stayed.
    SizeChanged();
}
// The reference point does not depend on sizeDelta; Reposition is called for its size check, which
// sends the notifications.
void RectTransform::sizeDelta(Vector2 v) {
    v = Finite(v);
    if (v == sizeDelta_) return;
    sizeDelta_ = v;
    Reposition(false);
}

// The anchor span cancels out: both the corner and the lower-left anchor lie back from their pivot
// points by pivot times the span, which leaves only sizeDelta's share.
Vector2 RectTransform::offsetMin() const {
    return anchoredPosition() - Mul(sizeDelta_, pivot_);
}
Vector2 RectTransform::offsetMax() const {
    return anchoredPosition() + Mul(sizeDelta_, Vector2{1, 1} - pivot_);
}
// With sizeDelta 100, pivot 0.5 and position 0 the edges are -50 and 50. Setting -30 gives offset
// 20, sizeDelta 80 and position 10, so the edges become -30 and 50.
void RectTransform::offsetMin(Vector2 v) {
    Vector2 offset = Finite(v) - (anchoredPosition() - Mul(sizeDelta_, pivot_));
    sizeDelta(sizeDelta_ - offset);
    anchoredPosition(anchoredPosition() + Mul(offset, Vector2{1, 1} - pivot_));
}
void RectTransform::offsetMax(Vector2 v) {
    Vector2 offset = Finite(v) - (anchoredPosition() + Mul(sizeDelta_, Vector2{1, 1} - pivot_));
    // Growing goes the other way here: the pivot moves by its own fraction of the offset, which
    // keeps the lower-left corner in place. Dimension callbacks run before the position follows.
    sizeDelta(sizeDelta_ + offset);
    anchoredPosition(anchoredPosition() + Mul(offset, pivot_));
}

void RectTransform::GetLocalCorners(Vector3 out[4]) const {
    Engine::Rect r = rect();
    out[0] = {r.x, r.y, 0};
    out[1] = {r.x, r.yMax(), 0};
    out[2] = {r.xMax(), r.yMax(), 0};
    out[3] = {r.xMax(), r.y, 0};
}
void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    GetLocalCorners(out);
    const Matrix4x4& m = localToWorldMatrix();
    for (int i = 0; i < 4; ++i) out[i] = m.MultiplyPoint(out[i]);
}
std::vector<Vector3> RectTransform::GetWorldCorners() const {
    Vector3 c[4];
    GetWorldCorners(c);
    return {c[0], c[1], c[2], c[3]};
}
std::vector<Vector3> RectTransform::GetLocalCorners() const {
    Vector3 c[4];
    GetLocalCorners(c);
    return {c[0], c[1], c[2], c[3]};
}

// Solves size = span + sizeDelta for one axis. In a parent 800 wide, anchors 0.25 to 0.75 span
// 400, so a size of 500 needs a sizeDelta of 100.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = axis == Axis::Horizontal ? 0 : 1;
    Vector2 parent = ParentRect().size();
    Vector2 d = sizeDelta_;
    float span = i == 0 ? (anchorMax_.x - anchorMin_.x) * parent.x : (anchorMax_.y - anchorMin_.y) * parent.y;
    (i == 0 ? d.x : d.y) = size - span;
    sizeDelta(d);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float anchor = end ? 1.0f : 0.0f;
    // Starts from the current values so that the other axis is left as it was.
    Vector2 amin = anchorMin_, amax = anchorMax_, sd = sizeDelta_, ap = anchoredPosition();
    (axis == 0 ? amin.x : amin.y) = anchor;
    (axis == 0 ? amax.x : amax.y) = anchor;
    (axis == 0 ? sd.x : sd.y) = size;
    float p = axis == 0 ? pivot_.x : pivot_.y;
    // Both anchors sit on the edge, so positions count from it. For the right edge, inset 10, size
    // 100 and pivot 0.5 give -60, and the rectangle covers -110 to -10.
    float pos = end ? -inset - size * (1 - p) : inset + size * p;
    (axis == 0 ? ap.x : ap.y) = pos;
    anchorMin(amin);
    anchorMax(amax);
    sizeDelta(sd);
    anchoredPosition(ap);
}

void RectTransform::ForceUpdateRectTransforms() {
    Reposition(false);
}

// Brings localPosition in line with the current anchor point, then reports a changed size. If
// neither the anchor point nor the size differs from the stored ones, nothing happens. The flag
// turns away nested calls while the position is being written.
void RectTransform::Reposition(bool keepLocal) {
    if (inReposition_) return;
    inReposition_ = true;
    Ref<RectTransform> keep(this);
    Vector2 ref = AnchorReference();
    if (ref != reference_) {
        Vector2 d = ref - reference_;
        // Stored before the position is written, so code that reacts to the write reads a matching
        // anchoredPosition. If the reference goes from 100 to 150, a local x of 80 becomes 130 and
        // the anchored x stays -20.
        reference_ = ref;
        if (!keepLocal) {
            Vector3 lp = localPosition();
            localPosition({lp.x + d.x, lp.y + d.y, lp.z});
        }
    }
    // Cleared before the notifications, because callbacks may use the setters, which need
    // Reposition to work again.
    inReposition_ = false;
    Vector2 size = rect().size();
    if (size != lastSize_) {
        // Recorded before the callbacks run; a nested Reposition then compares with the new size
        // and does not report the same change twice.
        lastSize_ = size;
        SizeChanged();
    }
}

// Runs for a new size or pivot. Components hear first, then the event, then the child rectangles,
// which may in turn report size changes of their own. The reference in keep is held while
// callbacks run.
void RectTransform::SizeChanged() {
    ++placementVersion_;
    Ref<RectTransform> keep(this);
    if (SceneObject* o = Owner()) {
        // By index, re-reading the list, so that a size change costs no copy of it: components
        // added meanwhile are not told, and the list may shrink under a callback.
        const std::size_t count = o->Components().size();
        for (std::size_t i = 0; i < count && i < o->Components().size(); ++i) {
            Ref<Component> c = o->Components()[i];
            if (auto* b = dynamic_cast<UIBehaviour*>(c.Get()); b && b->IsAlive() && b->isActiveAndEnabled())
                b->OnRectTransformDimensionsChange();
        }
    }
    dimensionsChanged.Invoke(keep);
    // Children are visited even when only the pivot moved: the origin of this rectangle changed,
    // and their anchor points with it. IsAlive skips children destroyed by an earlier callback.
    auto children = Children();
    for (auto& c : children)
        if (auto* r = dynamic_cast<RectTransform*>(c.Get()); r && r->IsAlive()) r->Reposition(false);
}

// Placement alone leaves the size as it is, so the counter rises but no dimension callback is
// sent.
void RectTransform::OnPlacementChanged() {
    ++placementVersion_;
}

void RectTransform::OnParentChanged(bool worldPositionStays) {
    // With the world placement kept the rectangle stays where it was on screen; without it, it
    // keeps its anchored position in the new parent.
    Vector2 anchored = anchoredPosition();
    // The anchored position was read first, while reference_ still held the old anchor point;
    // swapping the two steps would lose it.
    Vector2 ref = AnchorReference();
    if (worldPositionStays) {
        // Only the reference changes here, so anchoredPosition takes up the difference.
        reference_ = ref;
    } else {
        reference_ = ref;
        Vector3 lp = localPosition();
        Vector2 p = ref + anchored;
        if (p.x != lp.x || p.y != lp.y) localPosition({p.x, p.y, lp.z});
    }
    ++placementVersion_;
    // Stretched anchors may give another size under the new parent, so the same check as in
    // Reposition is needed.
    Vector2 size = rect().size();
    if (size != lastSize_) {
        lastSize_ = size;
        SizeChanged();
    }
    Ref<RectTransform> keep(this);
    if (SceneObject* o = Owner()) {
        auto comps = o->Components();
        for (auto& c : comps)
            if (auto* b = dynamic_cast<UIBehaviour*>(c.Get()); b && b->IsAlive() && b->isActiveAndEnabled()) {
                b->OnTransformParentChanged();
                b->OnCanvasHierarchyChanged();
            }
    }
}

void RectTransform::OnChildrenChanged() {
    SceneObject* o = Owner();
    // An object being destroyed does not report the loss of its children to its components.
    if (!o || o->IsDestroying()) return;
    Ref<RectTransform> keep(this);
    auto comps = o->Components();
    for (auto& c : comps)
        if (auto* b = dynamic_cast<UIBehaviour*>(c.Get()); b && b->IsAlive() && b->isActiveAndEnabled())
            b->OnTransformChildrenChanged();
}

// ---- RectTransformUtility ----

Camera* RectTransformUtility::CameraOf(const Transform& t) {
    // The root canvas decides, even for a rectangle under a nested one. Null results when there is
    // no owner, canvas or world camera, or for an overlay; the functions below then take world x
    // and y as screen coordinates.
    SceneObject* o = t.Owner();
    if (!o) return nullptr;
    Ref<Canvas> c = o->GetComponentInParent<Canvas>(true);
    if (!c) return nullptr;
    Canvas* root = c->rootCanvas().Get();
    if (!root || root->renderMode() == RenderMode::ScreenSpaceOverlay) return nullptr;
    return root->worldCamera().Get();
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 p) {
    if (!cam) return {p.x, p.y};
    Vector3 s = cam->WorldToScreenPoint(p);
    return {s.x, s.y};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector3& worldPoint) {
    // This value remains in worldPoint when the function returns false.
    worldPoint = {screenPoint.x, screenPoint.y, 0};
    const Matrix4x4& m = rect.localToWorldMatrix();
    Vector3 origin = m.MultiplyPoint({0, 0, 0});
    // The plane that the rectangle's own axes span: a z scale of 0 (which flat UI may well have)
    // leaves it intact.
    Vector3 normal = Vector3::Cross(m.MultiplyVector({0, 1, 0}), m.MultiplyVector({1, 0, 0}));
    Vector3 ro, rd;
    if (cam) {
        Ray ray = cam->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
        ro = ray.origin;
        rd = ray.direction;
    } else {
        // Without a camera the ray runs straight along z from far in front. Its start sets no
        // limit, because a negative t is refused only when there is a camera.
        ro = {screenPoint.x, screenPoint.y, -100000.0f};
        rd = {0, 0, 1};
    }
    float denom = Vector3::Dot(normal, rd);
    // Catches a ray parallel to the plane, and also a rectangle whose x or y scale is 0, for which
    // the normal vanishes.
    if (std::fabs(denom) < 1e-12f) return false;
    // The normal need not have unit length, since its scale cancels in the division. For a plane
    // at z = 5 and the camera-less ray, t is 100005 and the hit lands on z = 5.
    float t = Vector3::Dot(origin - ro, normal) / denom;
    if (cam && t < 0) return false;
    worldPoint = ro + rd * t;
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector2& localPoint) {
    localPoint = {};
    Vector3 w;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, w)) return false;
    // w - origin = a x + b y along the rectangle's world axes, solved in their plane, so that a
    // z scale of 0 does not matter.
    const Matrix4x4& m = rect.localToWorldMatrix();
    const Vector3 x = m.MultiplyVector({1, 0, 0}), y = m.MultiplyVector({0, 1, 0});
    const Vector3 d = w - m.MultiplyPoint({0, 0, 0});
    // Dot products allow for scaled and skewed axes. With both axes of length 2 and d = (10, 6,
    // 0), det is 16 and the result (5, 3).
    const float xx = Vector3::Dot(x, x), xy = Vector3::Dot(x, y), yy = Vector3::Dot(y, y);
    const float det = xx * yy - xy * xy;
    // The determinant vanishes when the axes are parallel or one has no length; localPoint then
    // stays zero.
    if (std::fabs(det) < 1e-20f) return false;
    const float dx = Vector3::Dot(d, x), dy = Vector3::Dot(d, y);
    localPoint = {(dx * yy - dy * xy) / det, (dy * xx - dx * xy) / det};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera* cam) {
    Vector2 l;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, l)) return false;
    Engine::Rect r = rect.rect();
    // All four edges count as inside, so a point on a shared border belongs to both neighbours.
    return l.x >= r.x && l.x <= r.xMax() && l.y >= r.y && l.y <= r.yMax();
}

bool RectTransformUtility::RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint) {
    const RectTransform& r = *rect;
    return RectangleContainsScreenPoint(r, screenPoint, CameraOf(r));
}
bool RectTransformUtility::ScreenPointToLocalPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint,
                                                              Vector2& localPoint) {
    const RectTransform& r = *rect;
    return ScreenPointToLocalPointInRectangle(r, screenPoint, CameraOf(r), localPoint);
}
bool RectTransformUtility::ScreenPointToWorldPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint,
                                                              Vector3& worldPoint) {
    const RectTransform& r = *rect;
    return ScreenPointToWorldPointInRectangle(r, screenPoint, CameraOf(r), worldPoint);
}

namespace {
void GatherCorners(const Transform& t, const Matrix4x4& toRoot, bool& any, Vector3& lo, Vector3& hi) {
    // Returns before the children are visited, so an inactive object removes its whole subtree
    // from the box.
    if (const SceneObject* o = t.Owner(); o && !o->activeInHierarchy()) return;
    if (auto* r = dynamic_cast<const RectTransform*>(&t)) {
        Vector3 c[4];
        r->GetWorldCorners(c);
        for (const Vector3& w : c) {
            Vector3 p = toRoot.MultiplyPoint(w);
            // The first corner seeds both limits; starting from zero would stretch the box to the
            // origin.
            if (!any) {
                lo = hi = p;
                any = true;
            } else {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
        }
    }
    for (const Ref<Transform>& c : t.Children()) GatherCorners(*c, toRoot, any, lo, hi);
}
} // namespace

Bounds RectTransformUtility::CalculateRelativeRectTransformBounds(Ref<Transform> root, Ref<Transform> child) {
    const Transform& c = *child.Checked();
    // Without a root the box is measured in world space.
    const Matrix4x4 toRoot = root ? root->worldToLocalMatrix() : Matrix4x4::identity();
    bool any = false;
    Vector3 lo{}, hi{};
    GatherCorners(c, toRoot, any, lo, hi);
    if (!any) return Bounds({}, {});
    return Bounds::FromMinMax(lo, hi);
}

// An inactive trans gives the empty box, since the walk stops at its first object.
Bounds RectTransformUtility::CalculateRelativeRectTransformBounds(Ref<Transform> trans) {
    return CalculateRelativeRectTransformBounds(trans, trans);
}

} // namespace Engine
