/*
 * Turns pointer, drag and selection events on one scene object into handler calls, with press
 * feedback and click throttling on the way. A press passes the gate, records its position and
 * starts the feedback; the release passes the gate again, reverses the feedback and decides from
 * distance and elapsed time whether onClick runs. Both halves go through ClickAnim, which branches
 * on status_ and reads the isExit flag left by the exit handler. Drags go to the object's own
 * handlers, to a scroll rect, or to both. Scale tweens are held in _dictCurrTweens so that
 * OnDestroy can stop those still active.
 */
#include "ui/widgets/zw_ui_event_listener.h"

#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/platform/input/input.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "ui/anim/do_tween_utils.h"

#include <algorithm>
#include <cmath>

using namespace Engine;

namespace Yarlo {

namespace {
// Zero counts as positive, so an axis scaled to 0 still takes the tweened value instead of being
// multiplied by 0.
float Sign(float v) {
    return v < 0 ? -1.0f : 1.0f;
}
} // namespace

double ZWUIEventListener::Now() {
    return static_cast<double>(Time::time());
}

// Fills in only what is still unset: the mode is replaced while it is Nor, the scale is recorded
// while it is 0. Later calls with the defaults, as ClickCallBack makes them, leave a chosen mode
// alone. A non-null animScaleGo is different and replaces the earlier target each time.
Ref<ZWUIEventListener> ZWUIEventListener::Get(const GO& go, std::int32_t animStatus, const GO& animScaleGo) {
    Ref<ZWUIEventListener> l = go->GetComponent<ZWUIEventListener>();
    if (!l) l = go->AddComponent<ZWUIEventListener>();
    if (animStatus == 0) {
        if (auto image = go->GetComponent<Image>(); image && image->sprite()) {
            std::string name = image->sprite()->name();
            // A sprite named "button_2(Clone)" is also tried as "button_2". The seven characters
            // are cut from the end, wherever the marker stands in the name.
            std::string cut = name.find("(Clone)") != std::string::npos && name.size() >= 7
                                  ? name.substr(0, name.size() - 7)
                                  : std::string();
            bool listed = std::find(_scaleAnimImageList.begin(), _scaleAnimImageList.end(), name) !=
                              _scaleAnimImageList.end() ||
                          (!cut.empty() && std::find(_scaleAnimImageList.begin(), _scaleAnimImageList.end(),
                                                     cut) != _scaleAnimImageList.end());
            if (listed) animStatus = static_cast<int>(AnimStatus::Scale);
        }
    }
    if (l->status_ == AnimStatus::Nor) l->status_ = static_cast<AnimStatus>(animStatus);
    if (animScaleGo) l->animScaleGo_ = animScaleGo;
    // Only x is read, and 0 doubles as the mark for not yet recorded.
    if (l->originalScale_ == 0)
        l->originalScale_ = (animScaleGo ? animScaleGo : go)->transform()->localScale().x;
    return l;
}

// Measures again even when a scale is already recorded, which Get would not do. animScaleGo only
// picks the object to read here; the press target stays as Get set it.
Ref<ZWUIEventListener> ZWUIEventListener::RecordOriginalScale(const GO& go, const GO& animScaleGo) {
    Ref<ZWUIEventListener> l = go->GetComponent<ZWUIEventListener>();
    l->originalScale_ = (animScaleGo ? animScaleGo : go)->transform()->localScale().x; // throws without one
    return l;
}

// The object needs its Toggle already; only the listener is added on demand. Each call subscribes
// once more, so call it once per object to have onChange run once per change.
Ref<ZWUIEventListener> ZWUIEventListener::GetToggle(const GO& go) {
    Ref<ZWUIEventListener> l = go->GetComponent<ZWUIEventListener>();
    if (!l) l = go->AddComponent<ZWUIEventListener>();
    Ref<Toggle> toggle = go->GetComponent<Toggle>();
    Ref<ZWUIEventListener> keep = l;
    GO owner = go;
    toggle->onValueChanged.Add([keep, owner](bool value) {
        if (keep) keep->onChange.Invoke(owner, value);
    });
    return l;
}

// A scroll rect with both axes off is passed over, which lets a drag reach an outer one. Null when
// the chain holds none.
Ref<ScrollRect> ZWUIEventListener::GetScrollRect() const {
    for (Transform* t = transform().Get(); t; t = t->Parent()) {
        SceneObject* o = t->Owner();
        if (!o) continue;
        if (auto s = o->GetComponent<ScrollRect>(); s && (s->horizontal() || s->vertical())) return s;
    }
    return nullptr;
}

// Returns a zero vector when there is no transform, when its parent is not a RectTransform, or
// when the pointer misses the plane.
Vector3 ZWUIEventListener::CurrMousePosition(const Ref<Transform>& thisTrans) const {
    if (!thisTrans) return {};
    auto* parent = dynamic_cast<RectTransform*>(thisTrans->Parent());
    if (!parent) return {};
    Ref<Camera> camera;
    if (auto holder = SceneObject::Find("ZWGameRoot/ZWCamera")) camera = holder->GetComponent<Camera>();
    Vector3 world;
    // The first touch decides while a finger is down; the mouse counts only without touches.
    Vector2 pointer = Input::touchCount() > 0 ? Input::GetTouch(0).position : Input::mousePosition();
    if (!RectTransformUtility::ScreenPointToWorldPointInRectangle(*parent, pointer, camera.Get(), world))
        return {};
    return world;
}

void ZWUIEventListener::ClickCallBack(const GO& obj, Callback<void()> fun, bool isSend) {
    if (isSend && fun) fun();
    Get(obj);
}
void ZWUIEventListener::ClickCallBack(const GO& obj, bool) {
    Get(obj);
}
// The handler is subscribed on obj's listener, which may be another than this one; this one
// forwards the click to ClickCallBack.
void ZWUIEventListener::AddListener(const GO& obj, Callback<void()> fun) {
    auto l = Get(obj);
    Ref<ZWUIEventListener> self(this);
    l->onClick.Add([self, fun](GO go) {
        if (self) self->ClickCallBack(go, fun, true);
    });
}
// The click itself only runs Get, but a non-empty onClick is also what switches on press feedback
// for obj.
void ZWUIEventListener::AddListener(const GO& obj) {
    auto l = Get(obj);
    Ref<ZWUIEventListener> self(this);
    l->onClick.Add([self](GO go) {
        if (self) self->ClickCallBack(go, false);
    });
}

bool ZWUIEventListener::Gate() {
    if (!CanClick || (judgeCanClick && !judgeCanClick(sceneObject()))) {
        Log::Plain("当前不能点击");
        return false;
    }
    return true;
}

void ZWUIEventListener::OnPointerEnter(const Ref<PointerEventData>&) {
    if (!onEnter.Empty()) onEnter.Invoke(sceneObject());
}

void ZWUIEventListener::OnPointerExit(const Ref<PointerEventData>&) {
    if (!onExit.Empty()) onExit.Invoke(sceneObject());
    // isDown limits this to once per press. isExit tells ClickAnim that the pointer left: MoveY
    // comes back down at once, while the scale modes only clear the flag and scale back on a later
    // pointer-up.
    if (isDown) {
        isExit = true;
        if (!onClick.Empty()) (this->*clickAnim)(sceneObject(), false);
        isDown = false;
    }
}

void ZWUIEventListener::OnPointerDown(const Ref<PointerEventData>& e) {
    if (!Gate()) return;
    onDownPointerPosition = e->position;
    if (!onDown.Empty()) onDown.Invoke(sceneObject());
    // The throttle is tested here and again at the release, and the two can differ: after a click
    // at 10.0 s, a press at 10.2 shows nothing while its release at 10.4 animates and can click.
    if (!onClick.Empty() && Now() - clock_tick > 0.3) (this->*clickAnim)(sceneObject(), true);
    isDown = true;
}

void ZWUIEventListener::OnPointerUp(const Ref<PointerEventData>& e) {
    if (!Gate()) return;
    onUpPointerPosition = e->position;
    // A running drag holds back onUp but not the click test below, which looks at distance and
    // time only.
    if (!isDrag && !onUp.Empty()) onUp.Invoke(sceneObject());
    bool spaced = Now() - clock_tick > 0.3;
    if (!onClick.Empty() && spaced) (this->*clickAnim)(sceneObject(), false);
    isDown = false;
    // Each axis is tested by itself: a shift of (21, 21) still counts as a click, (22, 0) does
    // not.
    bool near = std::fabs(onDownPointerPosition.x - onUpPointerPosition.x) < 22 &&
                std::fabs(onDownPointerPosition.y - onUpPointerPosition.y) < 22;
    if (!near || onClick.Empty() || !spaced) return;
    try {
        // Every mode but Nor, OnlyClick included, sets the tick before the handlers, so the
        // throttle holds even when one of them throws.
        if (status_ != AnimStatus::Nor) {
            clock_tick = Now();
            onClick.Invoke(sceneObject());
        } else {
            onClick.Invoke(sceneObject());
            clock_tick = Now();
        }
    } catch (const std::exception& ex) {
        Log::Exception(ex);
    }
}

void ZWUIEventListener::PlaceClickMarker() {
    Ref<Transform> own = transform();
    for (const auto& child : own->Children())
        if (child->Owner() && child->Owner()->name() == "ClickObj") {
            // The loop ends right after this, since destroying a child may change the list being
            // walked.
            SceneObject::DestroyImmediate(Ref<SceneObject>(child->Owner()));
            break;
        }
    auto marker = SceneObject::Create("ClickObj");
    // Parent first, position last: the position is a world point, and reparenting with false keeps
    // local values, so a point set earlier would shift with the new parent.
    marker->transform()->SetParent(own, false);
    marker->transform()->localScale({1, 1, 1});
    marker->transform()->position(CurrMousePosition(own));
}

// The tween runs on a float of its own, not on the object's scale, so it starts at from whatever
// the current scale is. The float is shared because both lambdas outlive this call.
void ZWUIEventListener::ScaleTween(const GO& target, float from, float to, float duration) {
    auto value = std::make_shared<float>(from);
    GO t = target;
    Ref<Tween> tween = DOTween::To([value] { return *value; },
                                   [value, t](float v) {
                                       *value = v;
                                       if (!t) return;
                                       Vector3 s = t->transform()->localScale();
                                       // An object at (-1, 1, 1) shrinks to (-0.9, 0.9, 0.9) and
                                       // stays mirrored. All three axes get the same magnitude,
                                       // and z takes the value without a sign.
                                       t->transform()->localScale({Sign(s.x) * v, Sign(s.y) * v, v});
                                   },
                                   to, duration);
    std::string id = DOTweenUtils::GetTweenStringID();
    tween->SetId(id);
    // Finished ones leave the table, so that a repeated id never finds a live entry.
    std::erase_if(_dictCurrTweens, [](const auto& kv) { return !kv.second || !kv.second->IsActive(); });
    _dictCurrTweens[id] = tween;
}

void ZWUIEventListener::ClickAnim(const GO& obj, bool isPress) {
    switch (status_) {
    case AnimStatus::Nor:
        // Runs for press, release and exit alike, each time putting a new marker at the current
        // pointer.
        PlaceClickMarker();
        break;
    case AnimStatus::MoveY: {
        if (isExit) {
            isExit = false;
            // A press that moved it up still comes down.
            if (!movedUp_) break;
        }
        // Down only after up: a release whose press was throttled leaves it where it is.
        if (isPress == movedUp_) break;
        Vector3 p = obj->transform()->localPosition();
        // From y 40 the press goes to 50 and the release back to 40; z becomes 0 either way.
        obj->transform()->localPosition({p.x, p.y + (isPress ? 10.0f : -10.0f), 0});
        movedUp_ = isPress;
        break;
    }
    case AnimStatus::Scale: {
        if (isExit) {
            isExit = false;
            break;
        }
        // The magnitude: the signs of the current scale are kept by the tween.
        float s = std::fabs(originalScale_);
        GO target = animScaleGo_ ? animScaleGo_ : obj;
        // With a recorded scale of 2 the press runs from 2 to 1.8 and the release from 1.8 to 2.
        ScaleTween(target, isPress ? s : 0.9f * s, isPress ? 0.9f * s : s, 0.1f);
        break;
    }
    case AnimStatus::ScaleAndEffect:
        if (isExit) {
            isExit = false;
            break;
        }
        // Works on obj itself between fixed values, so originalScale_ and animScaleGo_ play no
        // part in this mode.
        ScaleTween(obj, isPress ? 1.0f : 0.9f, isPress ? 0.9f : 1.0f, 0.2f);
        if (isPress) PlaceClickMarker();
        break;
    default:
        break;
    }
}

void ZWUIEventListener::OnBeginDrag(const Ref<PointerEventData>& e) {
    if (Input::touchCount() > 1) return;
    isDrag = true;
    if (!onDragStart.Empty()) {
        onDragStart.Invoke(sceneObject());
        // Lets raycasts through the dragged object, so the pointer can hit what lies beneath it;
        // OnEndDrag turns them back on.
        if (auto group = GetComponent<CanvasGroup>()) group->blocksRaycasts(false);
        if (forceAdjustScrollDrag && mScroll) mScroll->OnBeginDrag(e);
    } else {
        mScroll = GetScrollRect();
        if (mScroll) mScroll->OnBeginDrag(e);
    }
    startDragTime = Time::time();
    // startDragPos stays put for the flick test in OnEndDrag, while preDragPos moves on with each
    // step reported to onDrag.
    startDragPos = preDragPos = Vector3(e->position.x, e->position.y, 0);
}

void ZWUIEventListener::OnDrag(const Ref<PointerEventData>& e) {
    if (Input::touchCount() > 1) return;
    if (!onDrag.Empty()) {
        Vector3 pos;
        // The point lies on this object's own plane and no camera is passed, unlike in
        // CurrMousePosition. A miss gives a zero vector.
        if (auto* rt = RawRect())
            if (!RectTransformUtility::ScreenPointToWorldPointInRectangle(*rt, e->position, nullptr, pos))
                pos = {};
        Vector3 now(e->position.x, e->position.y, 0);
        onDrag.Invoke(sceneObject(), e, pos, now - preDragPos);
        preDragPos = now;
        if (!forceAdjustScrollDrag) return;
    }
    if (mScroll) mScroll->OnDrag(e);
}

void ZWUIEventListener::OnEndDrag(const Ref<PointerEventData>& e) {
    isDrag = false;
    float dx = e->position.x - startDragPos.x;
    float dt = Time::time() - startDragTime;
    // Whatever the handlers, a canvas group made transparent at the start blocks again.
    if (!onDragStart.Empty())
        if (auto group = GetComponent<CanvasGroup>()) group->blocksRaycasts(true);
    if (!onDragEnd.Empty()) {
        // 100 pixels to the right in 0.15 s give pageUp; the same distance in 0.3 s gives neither
        // flag. Vertical movement is not looked at.
        bool flick = dt <= 0.2f && std::fabs(dx) >= 80;
        onDragEnd.Invoke(sceneObject(), e, flick && dx > 0, flick && dx < 0);
        // Needed again for a listener that has onDragEnd but no onDragStart, and for handlers that
        // turned raycasts off themselves.
        if (auto group = GetComponent<CanvasGroup>()) group->blocksRaycasts(true);
        if (!forceAdjustScrollDrag) return;
    }
    if (mScroll) mScroll->OnEndDrag(e);
}

void ZWUIEventListener::OnUpdateSelected(const Ref<BaseEventData>&) {
    if (!onUpdateSelect.Empty()) onUpdateSelect.Invoke(sceneObject());
}
void ZWUIEventListener::OnSelect(const Ref<BaseEventData>&) {
    if (!onSelect.Empty()) onSelect.Invoke(sceneObject());
}

// Counts active entries rather than the table's size, since finished tweens stay in it until the
// next ScaleTween.
std::int32_t ZWUIEventListener::runningTweens() const {
    return static_cast<std::int32_t>(
        std::count_if(_dictCurrTweens.begin(), _dictCurrTweens.end(),
                      [](const auto& kv) { return kv.second && kv.second->IsActive(); }));
}

// Dropping the table alone would not stop the tweens, as DOTween runs them itself. Kill(false)
// halts each where it is, without jumping to its end value.
void ZWUIEventListener::OnDestroy() {
    for (auto& [id, tween] : _dictCurrTweens)
        if (tween && tween->IsActive()) tween->Kill(false);
    _dictCurrTweens.clear();
    EventTrigger::OnDestroy();
}

} // namespace Yarlo
