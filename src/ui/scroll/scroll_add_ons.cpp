/*
 * Adds scrolling behaviours to scroll views: custom inertia with a bounce, drag and stop
 * callbacks, centring on a child, sizing content to a grid, and paging. ScrollRectPro replaces the
 * motion itself: its drag handlers sample the pointer and set velocity, acceleration and a move
 * state, which LateStep then advances frame by frame. The centring and paging components instead
 * sit beside a scroll view, choose the nearest stored position when a drag ends, and ease towards
 * it in their own updates. Those positions are computed at setup, so they reflect the children
 * present then.
 */
#include "ui/scroll/scroll_add_ons.h"

#include "engine/base/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Engine;

// --- ScrollRectPro --------------------------------------------------------------------------------

void ScrollRectPro::Raise() {
    // Listeners may destroy this component: the reference keeps the memory valid, and the check
    // between the two events stops the second from being raised on a dead one.
    Ref<ScrollRectPro> keep(this);
    const Vector2 position = normalizedPosition();
    if (!onValueChangedCalls.calls.empty()) {
        onValueChangedCalls.Invoke(Value::FromStruct(Reflect::TypeOf<Vector2>(), &position));
        if (!IsAlive()) return;
    }
    onValueChanged.Invoke(position);
}

void ScrollRectPro::MoveBy(Vector2 d) {
    if (content()) SetContentAnchoredPosition(content()->anchoredPosition() + d);
}

void ScrollRectPro::OnBeginDrag(const Ref<PointerEventData>& e) {
    velocity({0, 0});
    m_DragTime = Time::time();
    m_DragStartPosition = e->position;
    m_Forward = Along(e->delta) > 0;
}

void ScrollRectPro::OnDrag(const Ref<PointerEventData>& e) {
    MoveBy(e->delta);
    const float along = Along(e->delta);
    bool flipped = false;
    if (along != 0 && (along > 0) != m_Forward) {
        m_Forward = !m_Forward;
        flipped = true;
    }
    const float now = Time::time();
    // Restarting the sample on a turn or after 0.1 seconds makes the release speed reflect only
    // the latest stretch of movement, not the whole drag.
    if (flipped || now - m_DragTime > 0.1f) {
        m_DragStartPosition = e->position;
        m_DragTime = now;
    }
    m_MoveState = MoveState::Dragging;
}

void ScrollRectPro::OnEndDrag(const Ref<PointerEventData>& e) {
    const float dt = Time::time() - m_DragTime;
    Vector2 v{};
    float a = 0;
    // A release in the frame of the sample's start (or with time stopped) has no speed to give.
    if (dt > 0) {
        v = (e->position - m_DragStartPosition) / dt;
        // The acceleration opposes the motion. A horizontal release 60 units from the sample's
        // start after 0.05 seconds gives a speed of 1200 and, at a deceleration rate of 0.1, an
        // acceleration of -2400, which stops it in half a second.
        a = -Along(v) / dt * decelerationRate();
        if (horizontal())
            v.y = 0;
        else
            v.x = 0;
        // Compares squares: a release slower than 50 units a second does not slide.
        if (v.x * v.x + v.y * v.y < 2500) {
            v = {0, 0};
            a = 0;
        }
    }
    // A very short dt can overflow the divisions, and a non-finite velocity would spoil the
    // content's position for good.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(a)) {
        v = {0, 0};
        a = 0;
    }
    velocity(v);
    m_Acceleration = a;
    m_MoveState = MoveState::DragEnd;
    MoveBy(e->delta);
}

void ScrollRectPro::OnPointerEnter(const Ref<PointerEventData>&) {
    velocity({0, 0});
}

void ScrollRectPro::LateStep() {
    if (!content()) return;
    if (m_MoveState == MoveState::None) return;
    // While dragging, OnDrag has already moved the content, so only the listeners are told.
    if (m_MoveState == MoveState::Dragging) {
        Raise();
        return;
    }
    // Pending layout and bounds come first, because the offset below must be measured against the
    // content's current size.
    LayoutRebuilder::RunPending();
    UpdateBounds();
    const float dt = Time::deltaTime();
    const Vector2 offset = CalculateOffset({0, 0});
    const float off2 = offset.x * offset.x + offset.y * offset.y;
    // The bounce ends within one unit of the edge: the remainder is closed in one move and the
    // state goes idle, so later frames return early.
    if (m_MoveState == MoveState::Bounce && off2 < 1) {
        m_MoveState = MoveState::None;
        velocity({0, 0});
        MoveBy(offset);
        Raise();
        return;
    }
    // A slide that has left the bounds is braked harder or softer by m_AccelerationRate; the
    // bounce back starts only once its velocity has reached zero.
    if (m_MoveState == MoveState::DragEnd && off2 > 1) {
        m_MoveState = MoveState::Collide;
        m_Acceleration *= m_AccelerationRate;
    }
    Vector2 v = velocity();
    if (v.x != 0 || v.y != 0) {
        Vector2 next;
        for (int axis = 0; axis < 2; ++axis) {
            const float cur = axis == 0 ? v.x : v.y;
            // The one acceleration is applied to both axes, but an axis at rest stays at rest,
            // because its product with the new speed is 0.
            const float after = cur + dt * m_Acceleration;
            (axis == 0 ? next.x : next.y) = cur * after > 0 ? after : 0; // it stops, never reverses
        }
        // Uses the mean of old and new speed: going from 100 to 80 over 0.05 seconds moves the
        // content 4.5 units.
        MoveBy((v + next) * (dt / 2));
        velocity(next);
    } else if (m_MoveState == MoveState::Collide) {
        const float d = Along(offset);
        const float a = m > 0 ? std::fabs(d) * k / m : 0;
        // Slightly below sqrt(2 * |d| * a), the speed that would just reach the edge, so the
        // return aims to stop short of it. With d = 12 and k / m = 1, a is 12 and the speed is
        // sqrt(289) - 1 = 16, which covers about 10.7 units. If m is 0 or less, both come out 0
        // and the next frame closes the gap at once.
        const float speed = std::sqrt(2 * std::fabs(d) * a + 1) - 1;
        const float dir = d < 0 ? -1.0f : 1.0f;
        velocity(horizontal() ? Vector2{speed * dir, 0} : Vector2{0, speed * dir});
        m_Acceleration = -a * dir;
        m_MoveState = MoveState::Bounce;
    } else {
        // Closes what is left in one move, either after a bounce that stopped short or after a
        // release that came to rest within a unit of the bounds.
        MoveBy(offset);
    }
    Raise();
}

// --- ZWMyScrollRect -------------------------------------------------------------------------------

namespace Yarlo {

void ZWMyScrollRect::OnBeginDrag(const Ref<PointerEventData>& e) {
    ScrollRect::OnBeginDrag(e);
    Ref<ZWMyScrollRect> keep(this);
    if (onBeginDrag) onBeginDrag();
    checkStop = false;
}

void ZWMyScrollRect::OnEndDrag(const Ref<PointerEventData>& e) {
    ScrollRect::OnEndDrag(e);
    Ref<ZWMyScrollRect> keep(this);
    if (onEndDrag) onEndDrag();
    checkStop = true;
}

void ZWMyScrollRect::LateStep() {
    ScrollRect::LateStep();
    // The base step can run listeners that destroy this component, so it is checked before its
    // callback is touched.
    if (!IsAlive() || !checkStop) return;
    const float tiny = 8 * std::numeric_limits<float>::denorm_min();
    const Vector2 v = velocity();
    if (std::fabs(v.x) < tiny && std::fabs(v.y) < tiny) {
        // Cleared before the call, so the end of scrolling is reported once per drag. A release
        // without any slide is reported too, at the next step that finds the velocity at zero.
        checkStop = false;
        if (onEndScroll) onEndScroll();
    }
}

} // namespace Yarlo

// --- ZWAutoCenterChild ----------------------------------------------------------------------------

void ZWAutoCenterChild::OnStart() {
    Setup();
}

void ZWAutoCenterChild::Setup() {
    // Set even when setup fails, so the errors are logged once; the null scrollView_ then turns
    // later drag ends into no-ops.
    setUp_ = true;
    scrollView_ = GetComponent<ScrollRect>();
    if (!scrollView_) {
        Log::Error("ZWAutoCenterChild: there is no scroll view on " + sceneObject()->name());
        return;
    }
    content_ = scrollView_->content();
    auto grid = content_ ? content_->sceneObject()->GetComponentInChildren<GridLayoutGroup>(true) : nullptr;
    if (!grid) {
        Log::Error("ZWAutoCenterChild: the scroll view's content has no grid layout group");
        scrollView_ = nullptr;
        return;
    }
    // The end children's stored positions may lie outside the normal bounds, where a restricted
    // view would pull the content back.
    scrollView_->movementType(ScrollRect::MovementType::Unrestricted);
    grid_ = grid->transform();
    const float step = grid->cellSize().x + grid->spacing().x;
    _childrenPos.clear();
    // The content's x that brings child i to the centre: cells of 200 with spacing 20 give 0,
    // -220, -440.
    for (int i = 0; i < grid_->childCount(); ++i) _childrenPos.push_back(-step * static_cast<float>(i));
}

void ZWAutoCenterChild::OnDrag(const Ref<PointerEventData>&) {
    _centering = false;
}

void ZWAutoCenterChild::OnEndDrag(const Ref<PointerEventData>&) {
    // A drag can end before OnStart has run.
    if (!setUp_) Setup();
    if (!scrollView_ || !content_ || _childrenPos.empty()) return;
    scrollView_->StopMovement();
    _centering = true;
    const float x = content_->localPosition().x;
    std::size_t best = 0;
    // With stored positions 0, -220 and -440, an x of -300 is nearest to -220, so child 1 is
    // chosen. A tie keeps the lower index.
    for (std::size_t i = 1; i < _childrenPos.size(); ++i)
        if (std::fabs(_childrenPos[i] - x) < std::fabs(_childrenPos[best] - x)) best = i;
    _targetPos = _childrenPos[best];
    Ref<SceneObject> child;
    // Children may have been removed since the positions were stored; the event then carries the
    // index with a null child.
    if (grid_ && static_cast<int>(best) < grid_->childCount())
        child = grid_->GetChild(static_cast<int>(best))->sceneObject();
    // Raised when the child is chosen, before the glide towards it starts.
    onCenter.Invoke(static_cast<int>(best), child);
}

void ZWAutoCenterChild::OnLateUpdate() {
    if (!_centering || !content_) return;
    Vector3 p = content_->localPosition();
    // Moves a share of the remaining gap: speed 10 and a frame of 0.02 seconds close a fifth, so
    // 80 becomes 64. The clamp keeps a long frame from overshooting.
    const float f = std::clamp(centerSpeed * Time::deltaTime(), 0.0f, 1.0f);
    p.x += (_targetPos - p.x) * f;
    content_->localPosition(p);
    if (std::fabs(p.x - _targetPos) < 0.01f) _centering = false;
}

// --- ScrollGridAutoSetup --------------------------------------------------------------------------

void ScrollGridAutoSetup::OnLateUpdate() {
    if (!refreshGrid) return;
    // Cleared first, so a refresh that fails logs its error once instead of on every frame.
    refreshGrid = false;
    RefreshGrid();
}

void ScrollGridAutoSetup::RefreshGrid() {
    auto grid = sceneObject()->GetComponentInChildren<GridLayoutGroup>(true);
    if (!grid) {
        Log::Error("ScrollGridAutoSetup: no grid layout group below " + sceneObject()->name());
        return;
    }
    if (grid->constraintCount() == 0) {
        Log::Error("ScrollGridAutoSetup: the grid's constraint count must not be 0");
        return;
    }
    auto view = GetComponent<ScrollRect>();
    if (!view) {
        Log::Error("ScrollGridAutoSetup: no scroll view on " + sceneObject()->name());
        return;
    }
    Ref<RectTransform> content = view->content();
    if (!content) return;
    const int per = grid->constraintCount();
    // Rounds up so a partly filled line counts: 7 children at 3 a line make 3 lines. The count
    // includes inactive children.
    const int lines = (grid->transform()->childCount() + per - 1) / per;
    const Vector2 size = content->sizeDelta();
    if (isHorizontal)
        content->sizeDelta(
            {spaceEnd + (grid->cellSize().x + grid->spacing().x) * static_cast<float>(lines), size.y});
    else
        content->sizeDelta(
            {size.x, spaceEnd + (grid->cellSize().y + grid->spacing().y) * static_cast<float>(lines)});
}

// --- PageView -------------------------------------------------------------------------------------

void PageView::OnStart() {
    rect_ = GetComponent<ScrollRect>();
    auto own = GetComponent<RectTransform>();
    if (!rect_ || !own) return;
    if (!content) content = rect_->content();
    if (!content) return;
    const float w = own->rect().width, h = own->rect().height;
    const int pages = content->childCount();
    content->sizeDelta({w * static_cast<float>(pages), h});
    // The scrollable distance, read after the resize above. Four pages of 800 leave 2400, so the
    // pages stand at 0, 1/3, 2/3 and 1.
    const float L = content->rect().width - w;
    posList.clear();
    Ref<RectTransform> viewContent = rect_->content();
    const int n = viewContent ? viewContent->childCount() : 0;
    // One page has nowhere to go: it stands at 0.
    for (int i = 0; i < n; ++i) posList.push_back(L > 0 ? w * static_cast<float>(i) / L : 0.0f);
}

void PageView::OnBeginDrag(const Ref<PointerEventData>&) {
    isDrag = true;
    if (rect_) startDragHorizontal = rect_->horizontalNormalizedPosition();
}

void PageView::OnEndDrag(const Ref<PointerEventData>&) {
    isDrag = false;
    if (!rect_ || posList.empty()) return;
    const float position = rect_->horizontalNormalizedPosition();
    // Projects the drag onwards so a short flick can turn the page. With four pages and
    // sensitivity 1, a drag from 0 to 0.15 counts as 0.3 and picks page 1, though 0.15 itself is
    // nearer to page 0.
    const float p = std::clamp(position + (position - startDragHorizontal) * sensitivity, 0.0f, 1.0f);
    std::size_t best = 0;
    for (std::size_t i = 1; i < posList.size(); ++i)
        if (std::fabs(posList[i] - p) < std::fabs(posList[best] - p)) best = i;
    targethorizontal = posList[best];
    startTime = 0;
    stopMove = false;
    SetPage(static_cast<int>(best));
}

void PageView::SetPage(int index) {
    // Landing on the same page again raises no event.
    if (index == currentPageIndex) return;
    currentPageIndex = index;
    if (OnPageChanged) OnPageChanged(index);
}

void PageView::OnUpdate() {
    if (isDrag || stopMove || !rect_) return;
    startTime += Time::deltaTime();
    const float t = startTime * smooting;
    const float cur = rect_->horizontalNormalizedPosition();
    // The share of the remaining gap grows with time and reaches 1 when t does, so the last step
    // lands exactly on the page; a smooting of 4 takes a quarter of a second.
    rect_->horizontalNormalizedPosition(cur + (targethorizontal - cur) * std::min(t, 1.0f));
    if (t >= 1) stopMove = true;
}

void PageView::pageTo(int index) {
    if (!rect_ || index < 0 || index >= static_cast<int>(posList.size())) return;
    // Jumps without a glide; an index outside the stored pages has already been ignored, which
    // includes calls made before OnStart fills them.
    rect_->horizontalNormalizedPosition(posList[static_cast<std::size_t>(index)]);
    SetPage(index);
}
