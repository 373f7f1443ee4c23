// ScrollRect: a viewport that shows part of a larger content rectangle, moved by dragging, with
// inertia after the release and elastic (or clamped) edges. normalizedPosition is (0, 0) with
// the content's lower-left corner shown and (1, 1) with its upper-right corner shown.
//
// It is made to be subclassed: the drag handlers and the late step are virtual, and the bounds
// and helpers below are open to subclasses, which may replace the drag and inertia model.
//
//     auto view = obj->AddComponent<ScrollRect>();
//     view->viewport(viewportRect);   view->content(contentRect);
//     view->horizontal(false);
//     view->onValueChanged.Add([](Vector2 p) { ... });
//
// Belongs to its object; main thread only.
#pragma once
#include "engine/assets/persistent_call.h"
#include "engine/math/bounds.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"

namespace Engine {

class SCRIPT() ScrollRect : public UIBehaviour,
                            public IInitializePotentialDragHandler,
                            public IBeginDragHandler,
                            public IDragHandler,
                            public IEndDragHandler,
                            public IScrollHandler,
                            public ILayoutGroup {
public:
    enum class SCRIPT() MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    using Requires = std::tuple<RectTransform>;

    STORED() PROPERTY Ref<RectTransform> content() const noexcept { return content_; }
    PROPERTY void content(const Ref<RectTransform>& r) { content_ = r; }
    /// The visible area (this object's rectangle when unset).
    STORED() PROPERTY Ref<RectTransform> viewport() const noexcept { return viewport_; }
    PROPERTY void viewport(const Ref<RectTransform>& r) { viewport_ = r; }
    STORED() PROPERTY bool horizontal() const noexcept { return horizontal_; }
    PROPERTY void horizontal(bool on) { horizontal_ = on; }
    STORED() PROPERTY bool vertical() const noexcept { return vertical_; }
    PROPERTY void vertical(bool on) { vertical_ = on; }
    STORED() PROPERTY MovementType movementType() const noexcept { return movement_; }
    PROPERTY void movementType(MovementType m) { movement_ = m; }
    /// Seconds it takes an overshoot to spring back (Elastic).
    STORED() PROPERTY float elasticity() const noexcept { return elasticity_; }
    PROPERTY void elasticity(float e) { elasticity_ = e; }
    STORED() PROPERTY bool inertia() const noexcept { return inertia_; }
    PROPERTY void inertia(bool on) { inertia_ = on; }
    /// The part of the speed kept after one second.
    STORED() PROPERTY float decelerationRate() const noexcept { return deceleration_; }
    PROPERTY void decelerationRate(float r) { deceleration_ = r; }
    STORED() PROPERTY float scrollSensitivity() const noexcept { return sensitivity_; }
    PROPERTY void scrollSensitivity(float s) { sensitivity_ = s; }
    /// Units per second.
    PROPERTY Vector2 velocity() const noexcept { return velocity_; }
    PROPERTY void velocity(Vector2 v) { velocity_ = v; }
    PROPERTY Vector2 normalizedPosition() const;
    PROPERTY void normalizedPosition(Vector2 p);
    PROPERTY float horizontalNormalizedPosition() const;
    PROPERTY void horizontalNormalizedPosition(float v);
    PROPERTY float verticalNormalizedPosition() const;
    PROPERTY void verticalNormalizedPosition(float v);
    PROPERTY bool dragging() const noexcept { return dragging_; }
    /// Stops the inertia.
    void StopMovement();
    /// Raised with the normalized position whenever the content moved.
    Event<Vector2> onValueChanged;
    /// A template's "onValueChanged"; dynamic calls get the normalized position.
    STORED("onValueChanged") PersistentCalls onValueChangedCalls;

    NOSCRIPT void OnInitializePotentialDrag(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnBeginDrag(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnDrag(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnEndDrag(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnScroll(const Ref<PointerEventData>& e) override;
    NOSCRIPT void SetLayoutHorizontal() override {}
    NOSCRIPT void SetLayoutVertical() override {}
    /// The per-frame step after the updates: inertia, elastic return, the change notice.
    NOSCRIPT virtual void LateStep();

    // For subclasses.
    /// Recomputes viewBounds and contentBounds (in the viewport's space).
    NOSCRIPT void UpdateBounds();
    /// How far the content must move to come back inside, after it moved by delta.
    NOSCRIPT Vector2 CalculateOffset(Vector2 delta) const;
    NOSCRIPT virtual void SetContentAnchoredPosition(Vector2 position);
    NOSCRIPT virtual void SetNormalizedPosition(float value, int axis);
    NOSCRIPT RectTransform* ViewRect() const;
    NOSCRIPT Bounds viewBounds() const noexcept { return viewBounds_; }
    NOSCRIPT Bounds contentBounds() const noexcept { return contentBounds_; }
    /// The content's position when the drag began; subclasses may shift it.
    NOSCRIPT Vector2 contentStartPosition;
    NOSCRIPT Vector2 pointerStartLocalCursor;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;
    static float RubberDelta(float overStretching, float viewSize);
    void UpdatePrevData();
    bool dragging_ = false;
    Vector2 velocity_;

private:
    Bounds GetBounds() const;
    Ref<RectTransform> content_, viewport_;
    bool horizontal_ = true, vertical_ = true;
    MovementType movement_ = MovementType::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float deceleration_ = 0.135f;
    float sensitivity_ = 1;
    Bounds viewBounds_, contentBounds_, prevViewBounds_, prevContentBounds_;
    Vector2 prevPosition_;
    bool havePrev_ = false;
};

} // namespace Engine
