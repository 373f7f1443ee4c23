/*
 * Turns drags, coasts, spring-backs, snaps and scripted scrolls into one unwrapped float, raw_,
 * which Move stores and reports. The drag handlers set raw_ from the finger while OnUpdate
 * measures the speed; after the release OnUpdate runs the animation, the spring or the coast, and
 * hands a slow row to ScrollTo to settle on an item. With loop, raw_ may leave the item range and
 * position() wraps it. Listeners may destroy the scroller, hence the Ref it holds on itself and
 * the IsAlive checks after notices.
 */
#include "engine/ui/cells/cell_scroller.h"

#include "engine/base/error.h"
#include "engine/scene/time.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Positions closer than this to their target have arrived.
constexpr float kSettled = 1e-4f;

// Brings x into [0, n): with n = 5, 7 gives 2 and -0.5 gives 4.5. A tiny negative x can round up
// to n itself, which the last line turns into 0.
float Wrap(float x, int n) {
    if (n <= 0) return x;
    const float m = static_cast<float>(n);
    float r = x - std::floor(x / m) * m;
    return r >= m || r < 0 ? 0 : r;
}

int WrapIndex(long long i, int n) {
    long long r = i % n;
    return static_cast<int>(r < 0 ? r + n : r);
}

// The nearest whole number, halves to even.
long long Nearest(float x) {
    return static_cast<long long>(std::nearbyint(static_cast<double>(x)));
}

// One step of a critically damped spring; e approximates exp(-x), which keeps long frames stable.
// The caller must pass the same velocity variable at each step.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}

// How far a finger's overshoot past an end shows: less and less as it grows.
float Rubber(float over) {
    // An overshoot of 1 item shows as 1 - 1/1.55, about 0.35, and one of 10 as about 0.85; it
    // never shows more than one item.
    return (1 - 1 / (std::fabs(over) * 0.55f + 1)) * (over < 0 ? -1.0f : 1.0f);
}

} // namespace

void CellScroller::loop(bool on) {
    if (loop_ == on) return;
    loop_ = on;
    raw_ = position();
    Move(raw_);
}

void CellScroller::totalCount(int n) {
    count_ = std::max(0, n);
    if (loop_) Move(Wrap(raw_, count_));
}

float CellScroller::position() const noexcept {
    return loop_ ? Wrap(raw_, count_) : raw_;
}

void CellScroller::position(float p) {
    if (!std::isfinite(p)) throw ArgumentError("CellScroller.position: not a number");
    StopMovement();
    Move(p);
}

int CellScroller::FocusOf(float raw) const noexcept {
    if (count_ <= 0) return 0;
    // Rounding can reach the count itself: 4.6 of 5 items rounds to 5, which WrapIndex takes to
    // item 0.
    const long long i = Nearest(loop_ ? Wrap(raw, count_) : raw);
    if (loop_) return WrapIndex(i, count_);
    return static_cast<int>(std::clamp<long long>(i, 0, count_ - 1));
}

int CellScroller::previewFocus() const noexcept {
    return FocusOf(raw_);
}

float CellScroller::Overshoot(float raw) const noexcept {
    if (loop_ || movement_ == MovementType::Unrestricted) return 0;
    // With 5 items the last place is 4, so raw 4.5 gives -0.5 and raw -0.5 gives 0.5; adding the
    // result to raw lands on the end.
    const float hi = static_cast<float>(std::max(0, count_ - 1));
    if (raw < 0) return -raw;
    if (raw > hi) return hi - raw;
    return 0;
}

void CellScroller::Move(float raw, bool notify) {
    if (!std::isfinite(raw)) return;
    raw_ = raw;
    if (!loop_ && movement_ == MovementType::Clamped) raw_ += Overshoot(raw_);
    const float p = position();
    // With loop a whole lap leaves p unchanged and raises nothing. reported_ is set before the
    // notice, so a listener that moves the row again is compared with the new value.
    if (!notify || p == reported_) return;
    reported_ = p;
    onPositionChanged.Invoke(p);
}

void CellScroller::StopMovement() {
    velocity_ = 0;
    animating_ = false;
    snapPending_ = false;
}

void CellScroller::JumpTo(int index) {
    if (count_ <= 0) return;
    if (!loop_ && (index < 0 || index >= count_))
        throw OutOfRangeError("CellScroller.JumpTo: index " + std::to_string(index) + " outside 0 to " +
                              std::to_string(count_ - 1));
    const int item = loop_ ? WrapIndex(index, count_) : index;
    Ref<CellScroller> keep(this);
    StopMovement();
    dragging_ = false;
    // Moves silently, then raises the notice by hand, so that a jump to the place already held is
    // still reported.
    Move(static_cast<float>(item), false);
    prevRaw_ = raw_;
    reported_ = position();
    onPositionChanged.Invoke(reported_);
    if (!IsAlive()) return;
    onFocusChanged.Invoke(item);
}

void CellScroller::ScrollTo(float target, float duration, Ease ease) {
    if (!std::isfinite(target)) throw ArgumentError("CellScroller.ScrollTo: not a number");
    float to = target;
    if (loop_ && count_ > 0) {
        // The short way round, from where the position stands now.
        float amount = Wrap(target, count_) - Wrap(raw_, count_);
        const float n = static_cast<float>(count_);
        // With 10 items, from 9 to 1 the difference is -8, so 10 is added and the row goes 2
        // forward, to raw 11.
        if (std::fabs(amount) > n * 0.5f) amount += amount > 0 ? -n : n;
        to = raw_ + amount;
    }
    Ref<CellScroller> keep(this);
    velocity_ = 0;
    animating_ = false;
    snapPending_ = false;
    if (count_ > 0) {
        onFocusChanged.Invoke(FocusOf(to));
        if (!IsAlive()) return;
    }
    if (!(duration > 0) || !std::isfinite(duration)) {
        Move(to);
        return;
    }
    animating_ = true;
    animFrom_ = raw_;
    animTo_ = to;
    animTime_ = 0;
    animDuration_ = duration;
    animEase_ = ease;
}

RectTransform* CellScroller::View() const {
    if (viewport_) return viewport_.Get();
    return RawRect();
}

bool CellScroller::PointerLocal(const PointerEventData& e, Vector2 screen, Vector2& local) const {
    RectTransform* view = View();
    return view && RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, screen,
                                                                            e.pressEventCamera(), local);
}

void CellScroller::OnInitializePotentialDrag(const Ref<PointerEventData>& e) {
    // A press stops a coast before any drag begins. snapPending_ stays, so a mere tap lets
    // OnUpdate settle the row on an item.
    if (e && e->button == InputButton::Left && draggable_) velocity_ = 0;
}

void CellScroller::OnBeginDrag(const Ref<PointerEventData>& e) {
    if (!e || !draggable_ || !isActiveAndEnabled() || e->button != InputButton::Left) return;
    RectTransform* view = View();
    Vector2 pressed;
    if (!view || !PointerLocal(*e, e->pressPosition, pressed) || !view->rect().Contains(pressed)) return;
    // The drag follows the finger from where it is now, not from where the press was.
    if (!PointerLocal(*e, e->position, pointerStart_)) return;
    StopMovement();
    // Starts each drag within one lap, which keeps raw_ small and the float precise however often
    // the row has gone round.
    if (loop_) raw_ = position();
    dragStart_ = raw_;
    prevRaw_ = raw_;
    dragging_ = true;
}

void CellScroller::OnDrag(const Ref<PointerEventData>& e) {
    if (!e || !dragging_ || !isActiveAndEnabled() || e->button != InputButton::Left) return;
    RectTransform* view = View();
    Vector2 local;
    if (!view || !PointerLocal(*e, e->position, local)) return;
    const Rect r = view->rect();
    const bool across = direction_ == ScrollDirection::Horizontal;
    const float length = across ? r.width : r.height;
    if (!(length > 0)) return;
    const Vector2 d = local - pointerStart_;
    // Reckoned from the start of the drag, so rounding errors do not add up: 100 units left on a
    // 400 wide view is +0.25 item at sensitivity 1.
    float raw = dragStart_ + (across ? -d.x : d.y) / length * sensitivity_;
    if (movement_ == MovementType::Elastic) {
        const float over = Overshoot(raw);
        if (over != 0) raw = raw + over - Rubber(over);
    }
    Move(raw);
}

void CellScroller::OnEndDrag(const Ref<PointerEventData>& e) {
    if (!e || e->button != InputButton::Left || !dragging_) return;
    dragging_ = false;
    snapPending_ = true;
}

void CellScroller::OnDisable() {
    dragging_ = false;
    StopMovement();
}

void CellScroller::OnUpdate() {
    const float dt = Time::deltaTime();
    if (dragging_) {
        if (dt > 0) {
            const float now = (raw_ - prevRaw_) / dt;
            // Smooths the speed, so that one jerky event does not decide the coast; at dt = 0.02 a
            // fifth of the difference is taken.
            velocity_ += (now - velocity_) * std::min(1.0f, dt * 10);
            if (!inertia_) velocity_ = 0;
        }
        prevRaw_ = raw_;
        return;
    }
    Ref<CellScroller> keep(this);
    if (animating_) {
        animTime_ += dt;
        const float u = std::min(1.0f, animTime_ / animDuration_);
        const float eased = u >= 1 ? 1 : EaseManager::Evaluate(animEase_, u);
        const float to = animTo_;
        const bool done = u >= 1;
        // Cleared before Move, since a listener may start a new scroll there and that one must
        // keep its flag.
        if (done) animating_ = false;
        Move(done ? to : animFrom_ + (to - animFrom_) * eased);
        prevRaw_ = raw_;
        return;
    }
    if (!(dt > 0)) return;
    const float over = Overshoot(raw_);
    if (over != 0 && movement_ == MovementType::Elastic) {
        const float target = raw_ + over;
        float raw = SmoothDamp(raw_, target, velocity_, elasticity_, dt);
        if (std::fabs(raw - target) < kSettled) {
            raw = target;
            velocity_ = 0;
        }
        Move(raw);
        if (!IsAlive()) return;
    } else if (velocity_ != 0) {
        if (inertia_) {
            // The power of dt makes the decay the same at any frame rate: at a rate of 0.03, 10
            // items per second become 0.3 after one second.
            velocity_ *= std::pow(deceleration_, dt);
            if (!std::isfinite(velocity_) || std::fabs(velocity_) < kSettled) velocity_ = 0;
            float raw = raw_ + velocity_ * dt;
            // A coast stops at a clamped end.
            if (!loop_ && movement_ == MovementType::Clamped && Overshoot(raw) != 0) velocity_ = 0;
            Move(raw);
            if (!IsAlive()) return;
        } else {
            velocity_ = 0;
        }
    }
    prevRaw_ = raw_;
    // A listener may have begun a scroll during Move, hence the look at animating_. With loop and
    // 5 items, 4.7 has item 0 nearest, and ScrollTo turns that into 0.3 forward.
    if (snap_ && snapPending_ && !animating_ && count_ > 0 && Overshoot(raw_) == 0 &&
        std::fabs(velocity_) < snapThreshold_) {
        // Even a drag that ends right on an item tells which item it is.
        snapPending_ = false;
        const auto item = static_cast<float>(FocusOf(raw_));
        ScrollTo(item, std::fabs(item - raw_) > kSettled ? snapDuration_ : 0, snapEase_);
    }
}

} // namespace Engine
