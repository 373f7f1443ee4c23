/*
 * Moves a content rectangle behind a viewport in response to drags, wheel input and leftover
 * speed, and reports when the view of it changes. The pointer handlers and LateStep share one
 * pattern: UpdateBounds measures view and content in the view's local space, CalculateOffset tells
 * how far a planned move would leave the edges, and SetContentAnchoredPosition applies the result.
 * The cached bounds describe the content where it stands now, so they must be refreshed before an
 * offset is worked out. Drags place the content directly, while LateStep samples their speed, then
 * coasts or springs back after the release and raises the change events.
 */
#include "engine/ui/scroll_rect.h"

#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

namespace {

// Moves current towards target like a critically damped spring, carrying its speed between calls
// in velocity. With smoothTime 0.1 and dt 0.02, omega is 20 and x is 0.4; from 10 towards 0 at
// rest, one step gives about 9.38 and a velocity of about -53.6.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // A step that reaches or passes the target ends exactly on it with zero velocity, so the
    // spring doesn't swing to the other side.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}

bool SameBounds(const Bounds& a, const Bounds& b) {
    return a.center == b.center && a.extents == b.extents;
}

} // namespace

RectTransform* ScrollRect::ViewRect() const {
    if (viewport_) return viewport_.Get();
    return RawRect();
}

// Without a baseline, the next LateStep records the current state and raises no event for it.
void ScrollRect::OnEnable() {
    havePrev_ = false;
}
void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {};
}

void ScrollRect::StopMovement() {
    velocity_ = {};
}

// Transforms the content's four world corners into view space and takes their extremes, so a
// scaled or rotated content gets the box that encloses it. Without content the result is a default
// Bounds.
Bounds ScrollRect::GetBounds() const {
    RectTransform* view = ViewRect();
    if (!content_ || !view) return {};
    Vector3 corners[4];
    content_->GetWorldCorners(corners);
    Matrix4x4 toView = view->worldToLocalMatrix();
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (auto& c : corners) {
        Vector3 p = toView.MultiplyPoint(c);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return Bounds::FromMinMax(lo, hi);
}

void ScrollRect::UpdateBounds() {
    RectTransform* view = ViewRect();
    if (!view) return;
    Engine::Rect r = view->rect();
    viewBounds_ = Bounds({r.center().x, r.center().y, 0}, {r.width, r.height, 0});
    contentBounds_ = GetBounds();
    if (!content_) return;
    // Content smaller than the view is treated as the view's size, placed by its pivot.
    Vector3 size = contentBounds_.size(), center = contentBounds_.center;
    Vector2 pivot = content_->pivot();
    Vector3 excess = viewBounds_.size() - size;
    if (excess.x > 0) {
        // Padding is split by the pivot, so the pivot's side stays in place. With a view 100 wide,
        // content 60 wide and pivot x 0, the excess is 40 and the center moves right by 20: the
        // left edge stays put and the padding falls on the right.
        center.x -= excess.x * (pivot.x - 0.5f);
        size.x = viewBounds_.size().x;
    }
    if (excess.y > 0) {
        center.y -= excess.y * (pivot.y - 0.5f);
        size.y = viewBounds_.size().y;
    }
    contentBounds_ = Bounds(center, size);
}

// Works on contentBounds_ shifted by delta without moving anything. With a view from 0 to 100 and
// content from -20 to 180, a delta of 30 puts the content at 10 to 210, and the offset is -10. A
// disabled axis yields 0, and the 0.001 tolerance keeps rounding noise from counting as an
// overshoot.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset{};
    if (movement_ == MovementType::Unrestricted) return offset;
    Vector3 mn = contentBounds_.min(), mx = contentBounds_.max();
    if (horizontal_) {
        mn.x += delta.x, mx.x += delta.x;
        float maxOffset = viewBounds_.max().x - mx.x, minOffset = viewBounds_.min().x - mn.x;
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical_) {
        mn.y += delta.y, mx.y += delta.y;
        float maxOffset = viewBounds_.max().y - mx.y, minOffset = viewBounds_.min().y - mn.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

// Turns an overshoot into a smaller one that grows ever more slowly and stays below viewSize,
// keeping its sign. For 50 units over in a view of 100, the result is about 21.6.
float ScrollRect::RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

// Disabled axes keep their present coordinate whatever the caller asks for. The bounds are
// measured again after a move, because later offsets in the same frame are based on them.
void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    if (!content_) return;
    Vector2 cur = content_->anchoredPosition();
    if (!horizontal_) p.x = cur.x;
    if (!vertical_) p.y = cur.y;
    if (p != cur) {
        content_->anchoredPosition(p);
        UpdateBounds();
    }
}

// Catches coasting content: its speed is dropped before any drag has begun.
void ScrollRect::OnInitializePotentialDrag(const Ref<PointerEventData>&) {
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(const Ref<PointerEventData>& e) {
    if (!isActiveAndEnabled() || e->button != InputButton::Left) return;
    UpdateBounds();
    RectTransform* view = ViewRect();
    // The drag is measured from this pair of starting points, pointer and content, and not from
    // frame to frame, so rounding errors don't add up.
    pointerStartLocalCursor = {};
    if (view)
        RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, e->position, e->pressEventCamera(),
                                                                 pointerStartLocalCursor);
    contentStartPosition = content_ ? content_->anchoredPosition() : Vector2{};
    dragging_ = true;
}

void ScrollRect::OnEndDrag(const Ref<PointerEventData>& e) {
    if (e->button != InputButton::Left) return;
    dragging_ = false;
}

void ScrollRect::OnDrag(const Ref<PointerEventData>& e) {
    if (!dragging_ || !isActiveAndEnabled() || e->button != InputButton::Left || !content_) return;
    RectTransform* view = ViewRect();
    Vector2 local;
    if (!view || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, e->position,
                                                                           e->pressEventCamera(), local))
        return;
    UpdateBounds();
    Vector2 pointerDelta = local - pointerStartLocalCursor;
    Vector2 position = contentStartPosition + pointerDelta;
    // CalculateOffset expects a move relative to the current position, since that is where
    // contentBounds_ was measured; the drag's own start would give a wrong offset.
    Vector2 offset = CalculateOffset(position - content_->anchoredPosition());
    position = position + offset;
    // Adding the offset has put the content back at the edge; this lets part of the overshoot
    // return. Pulled 50 past the edge in a view of 100, the offset is -50 and the content ends up
    // about 21.6 past it.
    if (movement_ == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(const Ref<PointerEventData>& e) {
    if (!isActiveAndEnabled() || !content_) return;
    UpdateBounds();
    Vector2 d = e->scrollDelta;
    d.y *= -1;
    // With one axis enabled, the stronger wheel component drives it, so a sideways wheel can
    // scroll a vertical list. A delta of (3, 1) becomes (3, -1) after the flip, and then (0, 3).
    if (vertical_ && !horizontal_) {
        if (std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
        d.x = 0;
    }
    if (horizontal_ && !vertical_) {
        if (std::fabs(d.y) > std::fabs(d.x)) d.x = d.y;
        d.y = 0;
    }
    Vector2 position = content_->anchoredPosition() + d * sensitivity_;
    // Only Clamped stops at the edge here. Elastic content may be scrolled past it and is drawn
    // back by LateStep.
    if (movement_ == MovementType::Clamped)
        position = position + CalculateOffset(position - content_->anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

void ScrollRect::OnLateUpdate() {
    LateStep();
}

// Runs in a fixed order: settle free content, sample the drag speed, then compare with the
// previous state. The sampling reads prevPosition_, so UpdatePrevData must come after it.
void ScrollRect::LateStep() {
    if (!content_) return;
    UpdateBounds();
    float dt = Time::unscaledDeltaTime();
    Vector2 offset = CalculateOffset({});
    if (dt > 0 && !dragging_ && (offset != Vector2{} || velocity_ != Vector2{})) {
        Vector2 position = content_->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& v = axis == 0 ? velocity_.x : velocity_.y;
            float& p = axis == 0 ? position.x : position.y;
            float o = axis == 0 ? offset.x : offset.y;
            // Past an edge the spring takes over from inertia, but it starts with the coasting
            // speed, so a flick runs a little over the edge before it returns. Speeds below 1 are
            // cut to 0 so that the motion comes to an end.
            if (movement_ == MovementType::Elastic && o != 0) {
                float speed = v;
                float cur = axis == 0 ? content_->anchoredPosition().x : content_->anchoredPosition().y;
                p = SmoothDamp(cur, cur + o, speed, elasticity_, dt);
                if (std::fabs(speed) < 1) speed = 0;
                v = speed;
            } else if (inertia_) {
                // Raising the rate to the power dt makes the slowdown independent of the frame
                // rate: at 0.135, a speed of 1000 falls to 135 after one second, however many
                // frames that takes.
                v *= std::pow(deceleration_, dt);
                if (std::fabs(v) < 1) v = 0;
                p += v * dt;
            } else {
                v = 0;
            }
        }
        if (movement_ == MovementType::Clamped) {
            offset = CalculateOffset(position - content_->anchoredPosition());
            position = position + offset;
        }
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia_ && dt > 0) {
        Vector2 nv = (content_->anchoredPosition() - prevPosition_) / dt;
        // Blends the new speed into the old one, so a single uneven frame doesn't decide the
        // release speed. At dt 0.02 a fifth of the difference is taken; from 0.1 upwards the new
        // speed replaces the old.
        float k = std::min(1.0f, dt * 10);
        velocity_ = velocity_ + (nv - velocity_) * k;
    }
    if (!havePrev_ || !SameBounds(viewBounds_, prevViewBounds_) ||
        !SameBounds(contentBounds_, prevContentBounds_) || content_->anchoredPosition() != prevPosition_) {
        bool first = !havePrev_;
        // The new state is stored before the handlers run, so content moved by a handler counts as
        // a fresh change in the next step.
        UpdatePrevData();
        if (!first) {
            // A handler may destroy this component. The reference keeps the memory valid for the
            // IsAlive check between the stored calls and onValueChanged.
            Ref<ScrollRect> keep(this);
            const Vector2 position = normalizedPosition();
            if (!onValueChangedCalls.calls.empty()) {
                onValueChangedCalls.Invoke(Value::FromStruct(Reflect::TypeOf<Vector2>(), &position));
                if (!IsAlive()) return;
            }
            onValueChanged.Invoke(position);
        }
    }
}

void ScrollRect::UpdatePrevData() {
    prevPosition_ = content_ ? content_->anchoredPosition() : Vector2{};
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
    havePrev_ = true;
}

// Gives the hidden length left of the view as a share of all hidden length: with 200 hidden and
// the content starting 50 before the view, 0.25. When nothing is hidden the answer is 0 or 1,
// which avoids a division by zero. The const_cast is there because reading also refreshes the
// cached bounds.
float ScrollRect::horizontalNormalizedPosition() const {
    const_cast<ScrollRect*>(this)->UpdateBounds();
    float hidden = contentBounds_.size().x - viewBounds_.size().x;
    if (hidden <= 0) return viewBounds_.min().x > contentBounds_.min().x ? 1.0f : 0.0f;
    return (viewBounds_.min().x - contentBounds_.min().x) / hidden;
}
float ScrollRect::verticalNormalizedPosition() const {
    const_cast<ScrollRect*>(this)->UpdateBounds();
    float hidden = contentBounds_.size().y - viewBounds_.size().y;
    if (hidden <= 0) return viewBounds_.min().y > contentBounds_.min().y ? 1.0f : 0.0f;
    return (viewBounds_.min().y - contentBounds_.min().y) / hidden;
}
Vector2 ScrollRect::normalizedPosition() const {
    return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
}
void ScrollRect::horizontalNormalizedPosition(float v) {
    SetNormalizedPosition(v, 0);
}
void ScrollRect::verticalNormalizedPosition(float v) {
    SetNormalizedPosition(v, 1);
}
void ScrollRect::normalizedPosition(Vector2 p) {
    SetNormalizedPosition(p.x, 0);
    SetNormalizedPosition(p.y, 1);
}

// The inverse of the getters: finds where the content's lower edge must lie and shifts it there.
// With the view starting at 0, 200 hidden and a value of 0.25, that edge goes to -50. Values
// outside 0 to 1 aren't clamped and place the content past an edge.
void ScrollRect::SetNormalizedPosition(float value, int axis) {
    if (!content_ || !std::isfinite(value)) return;
    UpdateBounds();
    float hidden = axis == 0 ? contentBounds_.size().x - viewBounds_.size().x
                             : contentBounds_.size().y - viewBounds_.size().y;
    float contentMin = (axis == 0 ? viewBounds_.min().x : viewBounds_.min().y) - value * hidden;
    float shift = contentMin - (axis == 0 ? contentBounds_.min().x : contentBounds_.min().y);
    Vector3 lp = content_->localPosition();
    float newPos = (axis == 0 ? lp.x : lp.y) + shift;
    if (std::fabs((axis == 0 ? lp.x : lp.y) - newPos) > 0.01f) {
        (axis == 0 ? lp.x : lp.y) = newPos;
        content_->localPosition(lp);
        // Only the axis being set loses its speed; otherwise inertia would carry the content away
        // from the requested place.
        velocity_ = axis == 0 ? Vector2{0, velocity_.y} : Vector2{velocity_.x, 0};
        UpdateBounds();
    }
}

} // namespace Engine
