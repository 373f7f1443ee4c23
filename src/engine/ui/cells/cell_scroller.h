// CellScroller: a float position over a row of items, moved by drags, with inertia, elastic,
// clamped or looping ends, snapping to the nearest item, jumps and animated scrolls. Position 3
// means item 3 stands where the row is focused; a CellScrollView places its cells by it.
//
// Drags reach it on its own object: those that start on its viewport (or anything below the
// object, such as a button on a cell) bubble up to it, and a control may hand it a drag with
// ExecuteEvents. A drag moves the position by scrollSensitivity per viewport length, towards
// higher items when the finger goes left (Horizontal) or up (Vertical).
//
//     auto scroller = obj->AddComponent<CellScroller>();
//     scroller->totalCount(20);
//     scroller->onPositionChanged.Add([](float p) { ... });   // every change of the position
//     scroller->onFocusChanged.Add([](int i) { ... });        // a jump, or a scroll to an item
//     scroller->ScrollTo(5, 0.35f, Ease::OutCubic);
//
// Without loop the ends are 0 and totalCount - 1; with loop the position stays in
// [0, totalCount) and goes round. Times are game time. Belongs to its object; main thread only.
#pragma once
#include "engine/tween/ease.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace Engine {

class SCRIPT() CellScroller : public UIBehaviour,
                              public IInitializePotentialDragHandler,
                              public IBeginDragHandler,
                              public IDragHandler,
                              public IEndDragHandler {
public:
    enum class SCRIPT() MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    enum class SCRIPT() ScrollDirection { Horizontal = 0, Vertical = 1 };
    using Requires = std::tuple<RectTransform>;

    /// The rectangle whose length a drag is measured against (this object's when unset); a drag
    /// must start inside it.
    STORED() PROPERTY Ref<RectTransform> viewport() const noexcept { return viewport_; }
    PROPERTY void viewport(const Ref<RectTransform>& r) { viewport_ = r; }
    STORED() PROPERTY ScrollDirection scrollDirection() const noexcept { return direction_; }
    PROPERTY void scrollDirection(ScrollDirection d) { direction_ = d; }
    /// What happens past the ends without loop.
    STORED() PROPERTY MovementType movementType() const noexcept { return movement_; }
    PROPERTY void movementType(MovementType m) { movement_ = m; }
    /// The position goes round: after the last item comes the first.
    STORED() PROPERTY bool loop() const noexcept { return loop_; }
    PROPERTY void loop(bool on);
    /// Seconds it takes an overshoot to spring back (Elastic).
    STORED() PROPERTY float elasticity() const noexcept { return elasticity_; }
    PROPERTY void elasticity(float seconds) { elasticity_ = Finite(seconds, elasticity_); }
    /// Items moved by dragging one viewport length.
    STORED() PROPERTY float scrollSensitivity() const noexcept { return sensitivity_; }
    PROPERTY void scrollSensitivity(float s) { sensitivity_ = Finite(s, sensitivity_); }
    STORED() PROPERTY bool inertia() const noexcept { return inertia_; }
    PROPERTY void inertia(bool on) { inertia_ = on; }
    /// The part of the speed kept after one second of coasting.
    STORED() PROPERTY float decelerationRate() const noexcept { return deceleration_; }
    PROPERTY void decelerationRate(float r) { deceleration_ = Finite(r, deceleration_); }
    /// Ends a coast (or a release) on the nearest item, with an animated scroll.
    STORED() PROPERTY bool snap() const noexcept { return snap_; }
    PROPERTY void snap(bool on) { snap_ = on; }
    /// Items per second below which a coast snaps.
    STORED() PROPERTY float snapVelocityThreshold() const noexcept { return snapThreshold_; }
    PROPERTY void snapVelocityThreshold(float v) { snapThreshold_ = Finite(v, snapThreshold_); }
    STORED() PROPERTY float snapDuration() const noexcept { return snapDuration_; }
    PROPERTY void snapDuration(float seconds) { snapDuration_ = Finite(seconds, snapDuration_); }
    STORED() PROPERTY Ease snapEase() const noexcept { return snapEase_; }
    PROPERTY void snapEase(Ease e) { snapEase_ = e; }
    /// Whether fingers move it (scrolls by code always do).
    STORED() PROPERTY bool draggable() const noexcept { return draggable_; }
    PROPERTY void draggable(bool on) { draggable_ = on; }
    /// The number of items (negative counts as 0).
    STORED() PROPERTY int totalCount() const noexcept { return count_; }
    PROPERTY void totalCount(int n);

    /// The current position (with loop in [0, totalCount)).
    PROPERTY float position() const noexcept;
    /// Puts the position there at once and stops any motion; raises the position notice.
    PROPERTY void position(float p);
    /// Items per second.
    PROPERTY float velocity() const noexcept { return velocity_; }
    PROPERTY bool dragging() const noexcept { return dragging_; }
    /// An animated scroll (ScrollTo or a snap) is running.
    PROPERTY bool scrolling() const noexcept { return animating_; }
    /// The item nearest the position (halves to even), wrapped with loop, else clamped into
    /// [0, totalCount - 1]; 0 without items.
    PROPERTY int previewFocus() const noexcept;

    /// Puts the position on item index at once, stopping any motion, and raises both notices.
    /// With loop any index goes round; without, an index outside the items throws. Nothing
    /// happens without items.
    void JumpTo(int index);
    /// Scrolls to position over duration seconds (0 or less: at once), eased; with loop the
    /// short way round. Raises the focus notice with the item it will stop on.
    void ScrollTo(float position, float duration, Ease ease);
    void ScrollTo(float position, float duration) { ScrollTo(position, duration, Ease::OutCubic); }
    /// Stops a coast, an elastic return or an animated scroll where it is.
    void StopMovement();

    /// Raised with the position whenever it changes.
    Event<float> onPositionChanged;
    /// Raised with an item when a jump or a scroll towards it begins.
    Event<int> onFocusChanged;

    NOSCRIPT void OnInitializePotentialDrag(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnBeginDrag(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnDrag(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnEndDrag(const Ref<PointerEventData>& e) override;

protected:
    void OnDisable() override;
    void OnUpdate() override;

private:
    static float Finite(float v, float fallback) noexcept { return v == v && v - v == 0 ? v : fallback; }
    RectTransform* View() const;
    bool PointerLocal(const PointerEventData& e, Vector2 screen, Vector2& local) const;
    /// The unwrapped position goes there; the notice when the visible position changed.
    void Move(float raw, bool notify = true);
    /// How far raw must move to be back between the ends (0 with loop or Unrestricted).
    float Overshoot(float raw) const noexcept;
    int FocusOf(float raw) const noexcept;

    Ref<RectTransform> viewport_;
    ScrollDirection direction_ = ScrollDirection::Horizontal;
    MovementType movement_ = MovementType::Elastic;
    bool loop_ = false;
    float elasticity_ = 0.1f;
    float sensitivity_ = 1;
    bool inertia_ = true;
    float deceleration_ = 0.03f;
    bool snap_ = true;
    float snapThreshold_ = 0.5f;
    float snapDuration_ = 0.3f;
    Ease snapEase_ = Ease::OutExpo;
    bool draggable_ = true;
    int count_ = 0;

    float raw_ = 0;      // unwrapped: a drag or scroll across the seam stays continuous
    float reported_ = 0; // the position last raised
    float prevRaw_ = 0;  // at the previous update, for the drag's speed
    float velocity_ = 0;
    bool dragging_ = false;
    bool snapPending_ = false; // a drag ended or a coast runs: it ends on an item
    float dragStart_ = 0;
    Vector2 pointerStart_;
    bool animating_ = false;
    float animFrom_ = 0, animTo_ = 0, animTime_ = 0, animDuration_ = 0;
    Ease animEase_ = Ease::OutCubic;
};

} // namespace Engine
