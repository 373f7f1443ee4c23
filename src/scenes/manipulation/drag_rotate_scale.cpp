/*
 * Turns touches into moves, turns and scaling of a 3D model, and pointer drags into panning and
 * scaling of a framed UI picture. The model's component polls the touches on each update: one
 * finger goes through the drag step and then the rotate step, two go to the scale step, and they
 * share the hold timer and the drag flag. The picture's component works from events: the start of
 * a drag records position, size and grabbed corner, and later events compute from that record, so
 * rounding does not build up. Its start must run first, as it measures the frame and the native
 * size.
 */
#include "scenes/manipulation/drag_rotate_scale.h"

#include "engine/graphics/screen.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

using namespace Engine;

namespace {

bool OverUi(int fingerId) {
    auto es = EventSystem::current();
    return es && es->IsPointerOverGameObject(fingerId);
}

// The system's tick count in milliseconds: the stepped total under a stepped clock.
int TickCount() {
    // The remainder keeps the value within the range of int, since converting a larger double to
    // int is undefined.
    return static_cast<int>(
        std::fmod(static_cast<double>(Time::realtimeSinceStartup()) * 1000.0, 2147483647.0));
}

} // namespace

// ---- DragRotateScale ----

void DragRotateScale::OnStart() {
    transform_ = transform();
    init_position = transform_->localPosition();
    init_rotation = transform_->rotation();
    if (!ShowCamera) ShowCamera = Camera::main();
    plane = Plane::FromPointNormal({0, 0, 0}, {0, 0, 1});
}

// Clears the whole gesture state, so a press or hold from before the component was disabled does
// not carry on.
void DragRotateScale::OnEnable() {
    is_mouse_down = false;
    Drop();
    is_long_touch_timing = false;
}

// Disabling first keeps touches from turning the model against the tween. Enabling again runs
// OnEnable, which also ends a drag that was under way.
void DragRotateScale::ResetTransform(Callback<void()> func) {
    enabled(false);
    Ref<DragRotateScale> self(this);
    ShortcutExtensions::DORotateQuaternion(transform(), init_rotation, 0.5f)
        ->OnComplete(Callback<void()>([self, func] {
            // The callback runs half a second later, so self is tested before use; if the test
            // fails, func is not called either.
            if (!self) return;
            self->enabled(true);
            if (func) func();
        }));
}

// Casts a ray through the screen point and returns where it meets the plane. Without a camera, or
// when the ray misses the plane, the result is the origin.
Vector3 DragRotateScale::PlanePoint(Vector2 screen) const {
    if (!ShowCamera) return {};
    const Ray ray = ShowCamera->ScreenPointToRay({screen.x, screen.y, 0});
    float enter = 0;
    return plane.Raycast(ray, enter) ? ray.GetPoint(enter) : Vector3{};
}

// Every end of a drag gives the model back the scale it had when it was picked up.
void DragRotateScale::Drop() {
    if (is_dragging && transform_) transform_->localScale(scaleBeforePickUp_);
    is_dragging = false;
}

void DragRotateScale::OnUpdate() {
    const std::vector<Touch> touches = Input::Touches();
    if (!transform_) transform_ = transform();
    if (touches.empty()) {
        Drop();
        is_long_touch_timing = false;
        is_mouse_down = false;
        return;
    }
    if (touches.size() == 1) {
        const Touch& t = touches[0];
        if (!is_mouse_down) {
            if (OverUi(t.fingerId)) return;
            // Taken once per press, so the first swipe is measured from where the finger was then
            // and not from an older touch.
            mouse_position_x = t.position.x;
            mouse_position_y = t.position.y;
            is_mouse_down = true;
        }
        if (is_dragable) DragStep(t);
        if (!IsAlive() || !isActiveAndEnabled()) return;
        if (is_rotation) RotateStep(t);
        return;
    }
    if (is_scale) ScaleStep(touches[0], touches[1]);
}

void DragRotateScale::DragStep(const Touch& t) {
    const Vector2 p = t.position;
    // A held model no longer needs the ray to hit it, so a fast finger cannot lose it.
    if (is_dragging) {
        if (t.phase == TouchPhase::Moved) {
            const Vector2 primary = Input::Touches().front().position;
            // On a 1920 x 1080 screen the finger must be at x 384 to 1536 and y 216 to 864, edges
            // excluded. Outside, the model stays where it is but remains held.
            const int w5 = Screen::width() / 5, h5 = Screen::height() / 5;
            if (primary.x > static_cast<float>(w5) && primary.x < static_cast<float>(w5 * 4) &&
                primary.y > static_cast<float>(h5) && primary.y < static_cast<float>(h5 * 4))
                transform_->position(PlanePoint(p) + drag_offset);
        } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            Drop();
            is_long_touch_timing = false;
        }
        return;
    }
    if (!ShowCamera) return;
    const Ray ray = ShowCamera->ScreenPointToRay({p.x, p.y, 0});
    RaycastHit hit;
    if (!Physics::Raycast(ray.origin, ray.direction, hit) || !hit.collider) return;
    Ref<Transform> hitTransform = hit.collider->transform();
    // The match is by object name, so a collider on a child picks the model up only if the child
    // has the same name.
    if (hitTransform->sceneObject()->name() != sceneObject()->name()) return;
    // The hold is timed from the first hit. RotateStep clears this flag when the finger moves
    // before the pick-up, which starts the wait again.
    if (!is_long_touch_timing) {
        is_long_touch_timing = true;
        start_time_stamp = TickCount();
    }
    if (static_cast<double>(TickCount() - start_time_stamp) >=
        static_cast<double>(long_touch_drag_time) * 1000.0) {
        is_dragging = true;
        // The scale must be saved before the shrink, because Drop writes this value back.
        scaleBeforePickUp_ = transform_->localScale();
        transform_->localScale(scaleBeforePickUp_ * 0.98f);
        distance_z = hitTransform->position().z - ShowCamera->transform()->position().z;
        // Keeps the distance between model and finger, so the model does not jump to the finger on
        // the first move.
        drag_offset = hitTransform->position() - PlanePoint(p);
    }
}

void DragRotateScale::RotateStep(const Touch& t) {
    const Vector2 p = t.position;
    if (t.phase == TouchPhase::Moved && !is_dragging) is_long_touch_timing = false;
    const float height = static_cast<float>(Screen::height());
    const float band = height > 0 ? p.y / height : 0;
    if (band > rotation_upmax || band < rotation_upmin) return;
    const Vector2 d{p.x - mouse_position_x, p.y - mouse_position_y};
    // std::clamp needs its lower bound not above its upper one, so a negative setting is made
    // positive before -m and m are used.
    const float m = std::fabs(maxRotateSpeed);
    maxRotateSpeed = m;
    // The larger movement picks the axis, and a tie counts as vertical. A swipe of 60 pixels with
    // a limit of 40 and a speed of 0.5 turns the model by -20 degrees.
    if (std::fabs(d.x) > std::fabs(d.y)) {
        if (rotateHorizion && std::fabs(d.x) > 5)
            transform_->Rotate({0, -std::clamp(d.x, -m, m) * rotation_speed, 0}, false);
    } else if (rotateVertical && std::fabs(d.y) > 5) {
        transform_->Rotate({-std::clamp(d.y, -m, m) * rotation_speed, 0, 0}, true);
    }
    mouse_position_x = p.x;
    mouse_position_y = p.y;
}

void DragRotateScale::ScaleStep(const Touch& a, const Touch& b) {
    // Drop comes first so the pinch starts from the full scale and not from the 98% of a held
    // model.
    Drop();
    is_long_touch_timing = false;
    // The second finger's first frame only records the distance, as there is no earlier one to
    // compare with.
    if (b.phase == TouchPhase::Began) {
        oldTouch1 = a;
        oldTouch2 = b;
        return;
    }
    // Fingers moving from 200 to 250 pixels apart at a speed of 0.01 add 0.5 to each axis. A step
    // that would take x to a limit or past it is dropped, not cut to fit.
    const float change =
        ((a.position - b.position).magnitude() - (oldTouch1.position - oldTouch2.position).magnitude()) *
        scale_speed;
    const Vector3 s = transform_->localScale();
    const float x = s.x + change;
    if (min_scale < x && x < max_scale) transform_->localScale({s.x + change, s.y + change, s.z + change});
    oldTouch1 = a;
    oldTouch2 = b;
}

// ---- OperateCgWallEvent ----

namespace {

// The corner offsets of a w x h rectangle, in the order of EOperateCgWallEvent.
void Corners(Vector2 size, Vector2 out[4]) {
    const float w = size.x / 2, h = size.y / 2;
    out[0] = {-w, -h};
    out[1] = {-w, h};
    out[2] = {w, h};
    out[3] = {w, -h};
}

float Sign(float v) {
    return v < 0 ? -1.0f : 1.0f;
}

} // namespace

Ref<RectTransform> OperateCgWallEvent::Rect() const {
    return Cast<RectTransform>(transform());
}

void OperateCgWallEvent::OnStart() {
    Ref<RectTransform> rt = Rect();
    _container = rt && rt->Parent() ? Cast<RectTransform>(Ref<Transform>(rt->Parent())) : nullptr;
    // The frame's rectangle, in the space of the image's anchored position.
    if (_container && rt) {
        const Engine::Rect pr = _container->rect();
        const Vector2 amin = rt->anchorMin(), amax = rt->anchorMax(), pv = rt->pivot();
        // The point that an anchored position of zero stands for. In an 800 x 600 frame with both
        // anchors at the lower left corner, the bounds become 0 to 800 and 0 to 600; with centred
        // anchors and a centred frame, -400 to 400 and -300 to 300.
        const Vector2 ref{pr.x + (amin.x + (amax.x - amin.x) * pv.x) * pr.width,
                          pr.y + (amin.y + (amax.y - amin.y) * pv.y) * pr.height};
        _containerBounds =
            Bounds({pr.x + pr.width / 2 - ref.x, pr.y + pr.height / 2 - ref.y, 0}, {pr.width, pr.height, 0});
    }
    // Stays zero without an image or sprite, and OnUpdate then leaves the size alone.
    _nativeSize = {};
    if (auto image = GetComponent<Image>()) {
        if (Ref<Sprite> s = image->overrideSprite()) {
            const float ppu = image->pixelsPerUnit();
            _nativeSize = {s->rect().width / ppu, s->rect().height / ppu};
        }
    }
    _uiCamera = nullptr;
    _canvasScaler = nullptr;
    if (auto camObject = SceneObject::FindWithTag("UICamera")) {
        _uiCamera = camObject->GetComponent<Camera>();
        auto t = camObject->transform();
        if (t->childCount() > 0) _canvasScaler = t->GetChild(0)->sceneObject()->GetComponent<CanvasScaler>();
    }
}

// Screen pixels per canvas unit: the canvas's own factor if there is one, then the scaler's, else
// 1.
float OperateCgWallEvent::ScaleFactor() const {
    if (_canvasScaler) {
        if (auto canvas = _canvasScaler->GetComponent<Canvas>()) return canvas->scaleFactor();
        return _canvasScaler->scaleFactor();
    }
    return 1;
}

void OperateCgWallEvent::OnUpdate() {
    Ref<RectTransform> rt = Rect();
    if (!rt || _nativeSize.x <= 0 || _nativeSize.y <= 0) return;
    Vector2 size = rt->sizeDelta();
    if (size.y == 0) return;
    const float native = _nativeSize.x / _nativeSize.y;
    // Cuts the side that is too long, so the picture never grows here. With a native 1600 x 900, a
    // size of 400 x 300 becomes 400 x 225.
    if (size.x / size.y > native)
        size.x = size.y * native;
    else if (size.x / size.y < native)
        size.y = size.x * _nativeSize.y / _nativeSize.x;
    else
        return;
    rt->sizeDelta(size);
}

bool OperateCgWallEvent::Inside(Vector2 p) const {
    const Vector3 lo = _containerBounds.min(), hi = _containerBounds.max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

// Edges count as inside in both Inside and this clamp, so a clamped point passes the test.
Vector2 OperateCgWallEvent::Closest(Vector2 p) const {
    const Vector3 lo = _containerBounds.min(), hi = _containerBounds.max();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

void OperateCgWallEvent::OnBeginDrag(const Ref<PointerEventData>& eventData) {
    Ref<RectTransform> rt = Rect();
    if (!rt || !eventData) return;
    _clickPointCenter = rt->anchoredPosition();
    _clicksizeDelta = rt->sizeDelta();
    _clickPos = eventData->position;
    Corners(_clicksizeDelta, _clickPointsOffset);
    _OperateType = EOperateCgWallEvent::Move;
    const float scale = ScaleFactor();
    // The radius is in screen pixels: 50 reference pixels at a factor of 2 reach 100. It shrinks
    // to each match, so the nearest corner wins where several are in reach.
    float r = scale * static_cast<float>(ScaleTouchPixel);
    Vector3 at = rt->position();
    if (_uiCamera) at = _uiCamera->WorldToScreenPoint(at);
    for (int i = 0; i < 4; ++i) {
        const Vector2 corner = Vector2{at.x, at.y} + _clickPointsOffset[i] * scale;
        const float d = (corner - _clickPos).magnitude();
        if (d <= r) {
            _OperateType = static_cast<EOperateCgWallEvent>(i);
            r = d;
        }
    }
}

void OperateCgWallEvent::OnDrag(const Ref<PointerEventData>& eventData) {
    if (!eventData) return;
    const Vector2 delta = (eventData->position - _clickPos) / ScaleFactor();
    const int corner = static_cast<int>(_OperateType);
    if (corner < 0 || corner > 3) // Move, or a value that names no corner
        Pan(delta);
    else
        Scale(delta);
}

void OperateCgWallEvent::Pan(Vector2 delta) {
    Ref<RectTransform> rt = Rect();
    if (!rt) return;
    Vector2 pos = _clickPointCenter + delta;
    Vector2 offsets[4];
    Corners(rt->sizeDelta(), offsets);
    // Each corner outside the frame pushes the picture back by its overshoot, and the next corner
    // is tested at the new place. A picture 80 wide at x 70 in a frame ending at 100 overshoots by
    // 10 and moves to 60.
    for (const Vector2& o : offsets) {
        const Vector2 c = pos + o;
        pos = pos + (Closest(c) - c);
    }
    rt->anchoredPosition(pos);
}

void OperateCgWallEvent::Scale(Vector2 delta) {
    Ref<RectTransform> rt = Rect();
    if (!rt) return;
    const int i = static_cast<int>(_OperateType);
    // Corners run around the rectangle, so two places on is the opposite one, which stays fixed.
    const Vector2 a = _clickPointsOffset[i], t = _clickPointsOffset[(i + 2) % 4];
    const Vector2 c = _clickPointCenter;
    const Vector2 n = Closest(c + a + delta);
    // The larger of the two axis ratios wins. For a 200 x 100 picture with its right upper corner
    // pulled 20 to the right, y gives 1 and x gives 220 / 200, so the ratio is 1.1.
    const float ratio = std::max((t.y + c.y - n.y) / (t.y - a.y), (t.x + c.x - n.x) / (t.x - a.x));
    // A side of zero length divides by zero, and a ratio that is not finite falls back to 1.
    double s = std::isfinite(ratio) ? std::trunc(static_cast<double>(ratio) * 100) * 0.01 : 1.0;
    Vector2 pos = c, size = _clicksizeDelta;
    // Shrinks in steps of 0.01 until all four corners fit; the step count bounds the loop if none
    // does.
    for (int step = 0; step < 1000; ++step) {
        s -= 0.01;
        const float f = static_cast<float>(s);
        // Half the scaled diagonal from the fixed corner gives the new centre; at a factor of 1
        // this is the old centre.
        pos = (a - t) * f * 0.5f + c + t;
        size = _clicksizeDelta * f;
        Vector2 corners[4];
        Corners(size, corners);
        bool inside = true;
        for (const Vector2& o : corners) inside = inside && Inside(pos + o);
        if (inside) break;
    }
    const float sx = static_cast<float>(s) * _clicksizeDelta.x;
    // Rebuilds the size from the native one and places the centre half of it away from the fixed
    // corner, so that corner also holds at a limit.
    auto limit = [&](float k) {
        pos = c + t - Vector2{Sign(t.x) * _nativeSize.x, Sign(t.y) * _nativeSize.y} * k * 0.5f;
        size = _nativeSize * k;
    };
    if (sx <= MinScale * _nativeSize.x)
        limit(MinScale);
    else if (sx > MaxScale * _nativeSize.x)
        limit(MaxScale);
    rt->anchoredPosition({std::trunc(pos.x), std::trunc(pos.y)});
    rt->sizeDelta({std::trunc(size.x), std::trunc(size.y)});
}
