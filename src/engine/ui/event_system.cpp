/*
 * Runs the per-finger event state machine and delivers its events to components. Enabling an
 * EventSystem puts it on a shared list and installs one frame hook, which calls Process on the
 * last system in that list. Process turns each touch into pointer data, lets the listed raycasters
 * collect hits, sorts them, and hands the front one to Press, then Move and Drag while the finger
 * stays down. Those send through ExecuteEvents, which picks receivers by their handler class.
 * Handlers can disable or destroy things in the middle of this, so the code holds references,
 * walks copies and checks again after calls.
 */
#include "engine/ui/event_system.h"

#include "engine/base/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/renderer.h"
#include "engine/platform/input/input.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

#include <algorithm>

namespace Engine {

namespace {

// Enabled systems in the order they were enabled. OnEnable appends and OnDisable erases, so when
// the last one is disabled the one before it becomes current again.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> v;
    return v;
}
std::vector<BaseRaycaster*>& Raycasters() {
    static std::vector<BaseRaycaster*> v;
    return v;
}

// Runs on every OnEnable but adds the callback once. The callback looks up the current system each
// frame instead of capturing one, so it keeps working as systems come and go and does nothing when
// there is none.
void HookProcessing() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    // After Input has taken this frame's touches, before any component updates.
    Input::EnsureHooked();
    FrameLoop::BeforeUpdate().Add([] {
        if (auto es = EventSystem::current()) {
            try {
                es->Process();
            } catch (...) {
                // An exception that escapes Process is logged here and does not reach the frame
                // loop.
                Log::CurrentException();
            }
        }
    });
}

// Calls the method if the component has the handler class and the data is of the kind that method
// takes. Returns false without calling when either cast fails, for example when a pointer kind is
// sent with plain BaseEventData.
template <class H, class D, class M>
bool Call(Component* c, const Ref<BaseEventData>& data, M method) {
    auto* h = dynamic_cast<H*>(c);
    if (!h) return false;
    Ref<D> d = Cast<D>(data);
    if (!d) return false;
    (h->*method)(d);
    return true;
}

// Maps a kind to its handler method and data type: kinds marked P need PointerEventData, kinds
// marked B take any event data. Handles must cover the same kinds, because Execute asks it before
// coming here.
bool Dispatch(Component* c, const Ref<BaseEventData>& e, EventTriggerType type) {
    using P = PointerEventData;
    using B = BaseEventData;
    switch (type) {
    case EventTriggerType::PointerEnter:
        return Call<IPointerEnterHandler, P>(c, e, &IPointerEnterHandler::OnPointerEnter);
    case EventTriggerType::PointerExit:
        return Call<IPointerExitHandler, P>(c, e, &IPointerExitHandler::OnPointerExit);
    case EventTriggerType::PointerDown:
        return Call<IPointerDownHandler, P>(c, e, &IPointerDownHandler::OnPointerDown);
    case EventTriggerType::PointerUp:
        return Call<IPointerUpHandler, P>(c, e, &IPointerUpHandler::OnPointerUp);
    case EventTriggerType::PointerClick:
        return Call<IPointerClickHandler, P>(c, e, &IPointerClickHandler::OnPointerClick);
    case EventTriggerType::Drag:
        return Call<IDragHandler, P>(c, e, &IDragHandler::OnDrag);
    case EventTriggerType::Drop:
        return Call<IDropHandler, P>(c, e, &IDropHandler::OnDrop);
    case EventTriggerType::Scroll:
        return Call<IScrollHandler, P>(c, e, &IScrollHandler::OnScroll);
    case EventTriggerType::InitializePotentialDrag:
        return Call<IInitializePotentialDragHandler, P>(
            c, e, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
    case EventTriggerType::BeginDrag:
        return Call<IBeginDragHandler, P>(c, e, &IBeginDragHandler::OnBeginDrag);
    case EventTriggerType::EndDrag:
        return Call<IEndDragHandler, P>(c, e, &IEndDragHandler::OnEndDrag);
    case EventTriggerType::UpdateSelected:
        return Call<IUpdateSelectedHandler, B>(c, e, &IUpdateSelectedHandler::OnUpdateSelected);
    case EventTriggerType::Select:
        return Call<ISelectHandler, B>(c, e, &ISelectHandler::OnSelect);
    case EventTriggerType::Deselect:
        return Call<IDeselectHandler, B>(c, e, &IDeselectHandler::OnDeselect);
    case EventTriggerType::Move:
        return Call<IMoveHandler, B>(c, e, &IMoveHandler::OnMove);
    case EventTriggerType::Submit:
        return Call<ISubmitHandler, B>(c, e, &ISubmitHandler::OnSubmit);
    case EventTriggerType::Cancel:
        return Call<ICancelHandler, B>(c, e, &ICancelHandler::OnCancel);
    }
    // Reached for a number that names no kind, which is possible because the numbers also come
    // from scripts.
    return false;
}

// Turns a reference to a dead object into none. Execute ignores an empty target, so callers can
// wrap stored objects in this and need no check of their own.
Ref<SceneObject> Obj(const Ref<SceneObject>& o) {
    return o && o->IsAlive() ? o : nullptr;
}

} // namespace

// ---- event data ----

Ref<SceneObject> BaseEventData::selectedObject() const {
    // The selection belongs to the current event system and not to the event, so this gives the
    // selection at the time of the call.
    auto es = EventSystem::current();
    return es ? es->currentSelectedGameObject() : nullptr;
}
void BaseEventData::selectedObject(const Ref<SceneObject>& o) {
    if (auto es = EventSystem::current()) es->SetSelectedGameObject(o);
}

// Goes by the latest hit, so the answer can change from frame to frame while the finger moves.
Camera* PointerEventData::enterEventCamera() const {
    if (!pointerCurrentRaycast.gameObject) return nullptr;
    return RectTransformUtility::CameraOf(*pointerCurrentRaycast.gameObject->RawTransform());
}
// Goes by the hit stored at the press, so it stays the same through a drag that leaves the pressed
// object.
Camera* PointerEventData::pressEventCamera() const {
    if (!pointerPressRaycast.gameObject) return nullptr;
    return RectTransformUtility::CameraOf(*pointerPressRaycast.gameObject->RawTransform());
}

// ---- ExecuteEvents ----

bool ExecuteEvents::Handles(const Component* c, EventTriggerType type) {
    // A new event kind needs a case here as well as in Dispatch; with only one of the two, Execute
    // never delivers it.
    switch (type) {
    case EventTriggerType::PointerEnter:
        return dynamic_cast<const IPointerEnterHandler*>(c);
    case EventTriggerType::PointerExit:
        return dynamic_cast<const IPointerExitHandler*>(c);
    case EventTriggerType::PointerDown:
        return dynamic_cast<const IPointerDownHandler*>(c);
    case EventTriggerType::PointerUp:
        return dynamic_cast<const IPointerUpHandler*>(c);
    case EventTriggerType::PointerClick:
        return dynamic_cast<const IPointerClickHandler*>(c);
    case EventTriggerType::Drag:
        return dynamic_cast<const IDragHandler*>(c);
    case EventTriggerType::Drop:
        return dynamic_cast<const IDropHandler*>(c);
    case EventTriggerType::Scroll:
        return dynamic_cast<const IScrollHandler*>(c);
    case EventTriggerType::InitializePotentialDrag:
        return dynamic_cast<const IInitializePotentialDragHandler*>(c);
    case EventTriggerType::BeginDrag:
        return dynamic_cast<const IBeginDragHandler*>(c);
    case EventTriggerType::EndDrag:
        return dynamic_cast<const IEndDragHandler*>(c);
    case EventTriggerType::UpdateSelected:
        return dynamic_cast<const IUpdateSelectedHandler*>(c);
    case EventTriggerType::Select:
        return dynamic_cast<const ISelectHandler*>(c);
    case EventTriggerType::Deselect:
        return dynamic_cast<const IDeselectHandler*>(c);
    case EventTriggerType::Move:
        return dynamic_cast<const IMoveHandler*>(c);
    case EventTriggerType::Submit:
        return dynamic_cast<const ISubmitHandler*>(c);
    case EventTriggerType::Cancel:
        return dynamic_cast<const ICancelHandler*>(c);
    }
    return false;
}

bool ExecuteEvents::CanHandleEvent(Ref<SceneObject> target, EventTriggerType type) {
    if (!target) return false;
    // Disabled components do not count, so an event bubbles past an object whose only receiver is
    // switched off.
    for (const Ref<Component>& c : target->Components())
        if (c && c->isActiveAndEnabled() && Handles(c.Get(), type)) return true;
    return false;
}

bool ExecuteEvents::Execute(Ref<SceneObject> target, Ref<BaseEventData> data, EventTriggerType type) {
    if (!target || !data) return false;
    // A copy, so handlers may add or remove components during the loop. Whether a component is
    // active is tested just before its own call, so one handler can silence those after it by
    // disabling them.
    auto comps = target->Components();
    bool any = false;
    for (const Ref<Component>& c : comps) {
        // A component destroyed earlier in its object's teardown is passed over, not touched.
        if (!c || !c->isActiveAndEnabled() || !Handles(c.Get(), type)) continue;
        try {
            any |= Dispatch(c.Get(), data, type);
        } catch (...) {
            Log::CurrentException();
            // A receiver that threw still counts as having received the event.
            any = true;
        }
    }
    return any;
}

Ref<SceneObject> ExecuteEvents::GetEventHandler(Ref<SceneObject> root, EventTriggerType type) {
    // Walks from root to its ancestors and includes root itself. With a label inside a button, a
    // click kind that only the button receives gives the button. A dead object on the way ends the
    // search with none.
    for (SceneObject* o = root ? root.Get() : nullptr; o; o = o->ParentObject()) {
        if (!o->IsAlive()) return nullptr;
        if (CanHandleEvent(Ref<SceneObject>(o), type)) return Ref<SceneObject>(o);
    }
    return nullptr;
}

Ref<SceneObject> ExecuteEvents::ExecuteHierarchy(Ref<SceneObject> root, Ref<BaseEventData> data,
                                                 EventTriggerType type) {
    Ref<SceneObject> h = GetEventHandler(root, type);
    if (!h) return nullptr;
    Execute(h, data, type);
    // Returns the object that was found even if Execute reported false, for instance because the
    // data was of the wrong kind.
    return h;
}

// ---- raycasters ----

static bool IsSceneHit(const RaycastResult& r) {
    // A hit without a living module counts as a UI hit.
    return r.module && r.module->IsAlive() && r.module->HitsScene();
}

void BaseRaycaster::OnEnable() {
    // The order of this list settles ties in RaycastAll: between otherwise equal hits, the
    // raycaster enabled first wins.
    Raycasters().push_back(this);
}
void BaseRaycaster::OnDisable() {
    std::erase(Raycasters(), this);
}

Camera* GraphicRaycaster::eventCamera() const {
    auto c = GetComponent<Canvas>();
    return c ? c->EventCamera() : nullptr;
}
int GraphicRaycaster::sortOrderPriority() const {
    auto c = GetComponent<Canvas>();
    // Only a canvas whose root is a screen space overlay reports its order; the rest give 0.
    return c && c->rootCanvas()->renderMode() == RenderMode::ScreenSpaceOverlay ? c->sortingOrder() : 0;
}
int GraphicRaycaster::renderOrderPriority() const {
    return 0;
}

void GraphicRaycaster::Raycast(const PointerEventData& e, std::vector<RaycastResult>& results) {
    auto canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isActiveAndEnabled()) return;
    // The list of drawn graphics belongs to the render root and can include graphics outside this
    // raycaster's object, which is why each one is checked for ancestry below.
    Canvas* root = canvas->RenderRoot();
    Camera* cam = eventCamera();
    const auto& drawn = root->DrawnGraphics();
    SceneObject* self = Owner();
    int layer = SortingLayer::GetLayerValueFromID(root->sortingLayerID());
    // Front first: the last drawn is on top.
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        Graphic* g = it->Get();
        if (!g->IsAlive() || !g->raycastTarget() || g->depth() < 0 || !g->isActiveAndEnabled()) continue;
        SceneObject* o = g->Owner();
        bool below = false;
        // Keeps a graphic only if this raycaster's object is the graphic's own object or one of
        // its ancestors.
        for (SceneObject* p = o; p; p = p->ParentObject())
            if (p == self) below = true;
        if (!below) continue;
        if (!g->Raycast(e.position, cam)) continue;
        Transform* t = o->RawTransform();
        if (cam && ignoreReversed_) {
            // A graphic faces the camera when both forward vectors point the same way. With the
            // camera looking along (0,0,1), an unrotated graphic gives 1 and is kept; turned half
            // round it gives -1 and is dropped, and edge-on it gives 0 and is dropped too. Without
            // a camera the test is skipped.
            Vector3 fwd = cam->Owner()->RawTransform()->forward();
            if (Vector3::Dot(fwd, t->forward()) <= 0) continue;
        }
        RaycastResult r;
        r.gameObject = Ref<SceneObject>(o);
        r.depth = g->depth();
        r.sortingLayer = layer;
        r.sortingOrder = root->sortingOrder();
        r.screenPosition = e.position;
        r.module = Ref<BaseRaycaster>(this);
        // The position of the graphic's transform, not the point where the pointer touches it.
        r.worldPosition = t->position();
        // Depth along the view direction, not straight-line distance. With the camera at (0,0,-10)
        // looking along (0,0,1) and the graphic at (3,0,5), the offset is (3,0,15) and the
        // distance 15. Without a camera it stays 0.
        if (cam)
            r.distance = Vector3::Dot(r.worldPosition - cam->Owner()->RawTransform()->position(),
                                      cam->Owner()->RawTransform()->forward());
        r.index = static_cast<int>(results.size());
        results.push_back(r);
    }
}

// ---- EventSystem ----

Ref<EventSystem> EventSystem::current() {
    auto& v = Systems();
    return v.empty() ? nullptr : Ref<EventSystem>(v.back());
}

void EventSystem::OnEnable() {
    HookProcessing();
    Systems().push_back(this);
}

void EventSystem::OnDisable() {
    // Leaving the list first means current() no longer returns this system. The pointers and the
    // selection are then dropped without exit, pointer up or deselect events.
    std::erase(Systems(), this);
    // Fingers that were down end without further events.
    pointers_.clear();
    selected_ = nullptr;
}

void EventSystem::SetSelectedGameObject(Ref<SceneObject> o) {
    // Set while the deselect and select handlers run, so a handler that changes the selection
    // again is refused and cannot nest a second change inside the first.
    if (selecting_) {
        Log::Error("EventSystem: SetSelectedGameObject called while selecting; ignored");
        return;
    }
    if (o == selected_) return;
    selecting_ = true;
    auto data = MakeRef<BaseEventData>();
    // Deselect handlers still see the old object as selected and select handlers already see the
    // new one, because the field changes between the two sends.
    Ref<SceneObject> old = selected_;
    ExecuteEvents::Execute(Obj(old), data, EventTriggerType::Deselect);
    selected_ = o;
    ExecuteEvents::Execute(Obj(o), data, EventTriggerType::Select);
    selecting_ = false;
}

// Also finds a finger marked as released. The result points into the vector, so it must be looked
// up again after any call that could change pointers_.
EventSystem::Pointer* EventSystem::Find(int id) {
    for (auto& p : pointers_)
        if (p.data->pointerId == id) return &p;
    return nullptr;
}

Ref<PointerEventData> EventSystem::GetPointerEventData(int id) const {
    for (auto& p : pointers_)
        if (p.data->pointerId == id && !p.released) return p.data;
    return nullptr;
}

// Any negative id matches every finger. A finger released this frame still counts until the next
// Process removes it, so code that runs after the event system can ask about the release.
bool EventSystem::IsPointerOverGameObject(int id) const {
    for (auto& p : pointers_)
        if ((id < 0 || p.data->pointerId == id) && p.data->pointerCurrentRaycast.gameObject &&
            !IsSceneHit(p.data->pointerCurrentRaycast))
            return true;
    return false;
}

void EventSystem::RaycastAll(const PointerEventData& e, std::vector<RaycastResult>& out) {
    out.clear();
    // A copy, so the loop is not upset if the list changes during a Raycast call.
    auto casters = Raycasters();
    for (BaseRaycaster* r : casters)
        if (r->IsAlive() && r->isActiveAndEnabled()) r->Raycast(e, out);
    // Numbers the hits in the order they were found. std::sort does not keep equal elements in
    // order, so the comparison needs this number as its last step.
    for (std::size_t i = 0; i < out.size(); ++i) out[i].index = static_cast<int>(i);
    // Puts the front hit first: UI before scene hits, then higher layer, higher order, higher
    // depth, smaller distance, earlier find. Within one layer, a graphic with order 5 and depth 1
    // comes before one with order 2 and depth 9, because depth is only compared when the orders
    // are equal.
    std::sort(out.begin(), out.end(), [](const RaycastResult& a, const RaycastResult& b) {
        if (IsSceneHit(a) != IsSceneHit(b)) return IsSceneHit(b);
        if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.index < b.index;
    });
}

std::vector<RaycastResult> EventSystem::RaycastAll(Ref<PointerEventData> e) {
    // Fills its own list and not hits_, so a handler may call this while Process is at work.
    std::vector<RaycastResult> out;
    RaycastAll(*e.Checked(), out);
    return out;
}

std::function<bool(const Touch&)>& EventSystem::PointerFilter() {
    // One filter shared by all event systems. It starts empty, and Process then takes every touch.
    static std::function<bool(const Touch&)> f;
    return f;
}

void EventSystem::Process() {
    // A handler may drop the last other reference to this system; this one keeps it valid until
    // Process returns.
    Ref<EventSystem> keep(this);
    // Last frame's released fingers go now.
    std::erase_if(pointers_, [](const Pointer& p) { return p.released; });
    if (selected_ && selected_->IsAlive())
        ExecuteEvents::Execute(selected_, MakeRef<BaseEventData>(), EventTriggerType::UpdateSelected);
    else
        selected_ = nullptr;
    const auto& touches = Input::Touches();
    for (std::size_t i = 0; i < touches.size(); ++i) {
        // A copy, so the values stay the same while the handlers called below run.
        const Touch t = touches[i];
        if (auto& filter = PointerFilter(); filter && filter(t)) continue;
        bool pressed = t.phase == TouchPhase::Began;
        bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        Pointer* p = Find(t.fingerId);
        if (!p) {
            if (!pressed && !released) {
                // A finger that was down before the event system came: it starts now.
                pressed = true;
            } else if (released && !pressed) {
                // The release of a finger that has no pointer here has no press to finish, so it
                // sends nothing.
                continue;
            }
            // Adding can move the vector's contents, so the pointer is taken afterwards.
            pointers_.push_back({MakeRef<PointerEventData>(), false});
            p = &pointers_.back();
            p->data->pointerId = t.fingerId;
            p->data->position = t.position;
        }
        // Holds the data on its own, because a handler that disables the system clears pointers_
        // and leaves p dangling. From here on p is not used.
        Ref<PointerEventData> d = p->data;
        d->Reset();
        // Must come before the position is overwritten. A move from (100,50) to (104,50) gives
        // (4,0); a press gives zero, so Drag does nothing in the frame of the press.
        d->delta = pressed ? Vector2{} : t.position - d->position;
        d->position = t.position;
        d->button = InputButton::Left;
        // Done for resting fingers too, so enter and exit events also follow UI that moves under a
        // still finger.
        RaycastAll(*d, hits_);
        d->pointerCurrentRaycast = hits_.empty() ? RaycastResult{} : hits_.front();
        hits_.clear();
        Press(*d, pressed, released);
        if (!released) {
            Move(*d);
            Drag(*d);
        } else if (Pointer* again = Find(t.fingerId)) {
            // Marked and not erased, so its data lasts for the rest of the frame. It is looked up
            // again because the handlers may have cleared the list.
            again->released = true;
        }
        // A handler may have disabled or destroyed this system, in which case the remaining
        // touches are left alone.
        if (!IsAlive() || !isActiveAndEnabled()) return;
    }
}

void EventSystem::Press(PointerEventData& d, bool pressed, bool released) {
    // Keeps the data alive across handlers. d must therefore already be an object held by
    // references, as the ones Process makes are.
    Ref<PointerEventData> data(&d);
    // Found once, so every step below uses the same object even if a handler changes the scene.
    Ref<SceneObject> over = Obj(d.pointerCurrentRaycast.gameObject);
    if (pressed) {
        d.eligibleForClick = true;
        d.delta = {};
        d.dragging = false;
        // Set again at each press, before InitializePotentialDrag, so a handler of that event can
        // turn the threshold off for this one gesture.
        d.useDragThreshold = true;
        d.pressPosition = d.position;
        d.pointerPressRaycast = d.pointerCurrentRaycast;
        // Pressing elsewhere takes the selection away.
        if (selected_ && ExecuteEvents::GetEventHandler(over, EventTriggerType::Select) != selected_)
            SetSelectedGameObject(nullptr);
        if (d.pointerEnter != over) {
            // Enter events go out before pointer down, so a receiver is hovered by the time it is
            // pressed.
            ExitAndEnter(d, over);
            d.pointerEnter = over;
        }
        Ref<SceneObject> newPressed =
            ExecuteEvents::ExecuteHierarchy(over, data, EventTriggerType::PointerDown);
        Ref<SceneObject> newClick = ExecuteEvents::GetEventHandler(over, EventTriggerType::PointerClick);
        // An object that takes clicks but not pointer down still counts as the one pressed, and so
        // gets pointer up as well.
        if (!newPressed) newPressed = newClick;
        float now = Time::unscaledTime();
        if (newPressed && newPressed == d.lastPress) {
            d.clickCount = now - d.clickTime < 0.3f ? d.clickCount + 1 : 1;
        } else {
            d.clickCount = 1;
        }
        d.pointerPress = newPressed;
        d.rawPointerPress = over;
        d.pointerClick = newClick;
        d.clickTime = now;
        // The drag receiver is chosen here for the whole gesture; moving over other objects later
        // does not change it.
        d.pointerDrag = ExecuteEvents::GetEventHandler(over, EventTriggerType::Drag);
        if (d.pointerDrag)
            ExecuteEvents::Execute(d.pointerDrag, data, EventTriggerType::InitializePotentialDrag);
    }
    if (released) {
        // pointerPress is empty if Drag already took the press away, so pointer up is not sent a
        // second time.
        ExecuteEvents::Execute(Obj(d.pointerPress), data, EventTriggerType::PointerUp);
        // Looked up again under the finger. A press on a button's icon that ends on its label
        // still clicks, since both lead to the same button; a release outside it does not.
        Ref<SceneObject> clickHandler = ExecuteEvents::GetEventHandler(over, EventTriggerType::PointerClick);
        if (d.pointerClick && d.pointerClick == clickHandler && d.eligibleForClick)
            ExecuteEvents::Execute(Obj(d.pointerClick), data, EventTriggerType::PointerClick);
        // Drop goes to whatever is under the finger now, while end drag goes to the object chosen
        // at the press. Both need dragging and pointerDrag, which are therefore cleared only after
        // end drag.
        if (d.pointerDrag && d.dragging) ExecuteEvents::ExecuteHierarchy(over, data, EventTriggerType::Drop);
        d.eligibleForClick = false;
        // Has to be stored before the next line clears pointerPress.
        d.lastPress = d.pointerPress;
        d.pointerPress = nullptr;
        d.rawPointerPress = nullptr;
        d.pointerClick = nullptr;
        if (d.pointerDrag && d.dragging)
            ExecuteEvents::Execute(Obj(d.pointerDrag), data, EventTriggerType::EndDrag);
        d.dragging = false;
        d.pointerDrag = nullptr;
        // A lifted finger is over nothing.
        ExitAndEnter(d, nullptr);
        d.pointerEnter = nullptr;
    }
}

void EventSystem::Move(PointerEventData& d) {
    Ref<SceneObject> over = Obj(d.pointerCurrentRaycast.gameObject);
    // Right after a press this matches already, because Press has sent the enter events. A hit
    // object that has died counts as nothing and leads to exits.
    if (d.pointerEnter == over) return;
    ExitAndEnter(d, over);
    d.pointerEnter = over;
}

// Sends exits from the old object upwards, then enters from the new one upwards, and keeps hovered
// equal to the objects entered and not yet left. The caller sets pointerEnter afterwards, since
// the old value is read here.
void EventSystem::ExitAndEnter(PointerEventData& d, const Ref<SceneObject>& target) {
    Ref<PointerEventData> data(&d);
    Ref<SceneObject> old = Obj(d.pointerEnter);
    if (!target || !old) {
        // Also covers an old object that has died: its surviving ancestors in hovered get their
        // exit here, and the new chain is then entered from scratch.
        for (auto& h : d.hovered) ExecuteEvents::Execute(Obj(h), data, EventTriggerType::PointerExit);
        d.hovered.clear();
        if (!target) return;
    }
    // The common ancestor keeps its hover.
    SceneObject* common = nullptr;
    if (old)
        for (SceneObject* a = old.Get(); a && !common; a = a->ParentObject())
            for (SceneObject* b = target.Get(); b; b = b->ParentObject())
                if (a == b) {
                    // The lowest shared object, at which both loops below stop. Moving from A to
                    // B, both children of a panel, sends exit to A and enter to B and nothing to
                    // the panel or anything above it.
                    common = a;
                    break;
                }
    if (old)
        for (SceneObject* a = old.Get(); a && a != common; a = a->ParentObject()) {
            ExecuteEvents::Execute(Ref<SceneObject>(a), data, EventTriggerType::PointerExit);
            std::erase_if(d.hovered, [a](const Ref<SceneObject>& h) { return h.Get() == a; });
        }
    for (SceneObject* b = target.Get(); b && b != common; b = b->ParentObject()) {
        ExecuteEvents::Execute(Ref<SceneObject>(b), data, EventTriggerType::PointerEnter);
        d.hovered.push_back(Ref<SceneObject>(b));
    }
}

void EventSystem::Drag(PointerEventData& d) {
    Ref<PointerEventData> data(&d);
    if (!d.IsPointerMoving() || !d.pointerDrag) return;
    if (!d.dragging) {
        // Measured from where the press began, so slow movement adds up over frames. Squares are
        // compared to avoid a root: with the default of 10, an offset of (6,8) gives 100 and
        // starts the drag, while (6,7) gives 85 and does not.
        Vector2 m = d.pressPosition - d.position;
        float threshold = static_cast<float>(dragThreshold_);
        if (!d.useDragThreshold || m.x * m.x + m.y * m.y >= threshold * threshold) {
            ExecuteEvents::Execute(Obj(d.pointerDrag), data, EventTriggerType::BeginDrag);
            // Set after the send, so begin drag handlers still see dragging as false. The first
            // drag event follows in the same frame.
            d.dragging = true;
        }
    }
    // Checked again because a begin drag handler can clear pointerDrag.
    if (d.dragging && d.pointerDrag) {
        // The press and the drag belong to different objects, as with a button inside a scrolling
        // list: the button gets its pointer up now and loses the click. If one object takes both,
        // it keeps the press and can still be clicked on release.
        if (d.pointerPress != d.pointerDrag) {
            ExecuteEvents::Execute(Obj(d.pointerPress), data, EventTriggerType::PointerUp);
            d.eligibleForClick = false;
            d.pointerPress = nullptr;
            d.rawPointerPress = nullptr;
        }
        ExecuteEvents::Execute(Obj(d.pointerDrag), data, EventTriggerType::Drag);
    }
}

// ---- EventTrigger ----

Ref<EventTrigger::Entry> EventTrigger::AddListener(EventTriggerType type,
                                                   Callback<void(Ref<BaseEventData>)> f) {
    // Listeners of one kind share the first entry of that kind, and empty entries are passed over.
    // The entry is returned so the caller can reach its callback later.
    Ref<Entry> e;
    for (auto& t : triggers)
        if (t && t->eventID == type) {
            e = t;
            break;
        }
    if (!e) {
        e = MakeRef<Entry>();
        e->eventID = type;
        triggers.push_back(e);
    }
    e->callback.Add(std::move(f));
    return e;
}

void EventTrigger::Run(EventTriggerType type, const Ref<BaseEventData>& data) {
    // A callback may destroy this trigger, so a reference is held until the end.
    Ref<EventTrigger> keep(this);
    if (!storedTriggers.empty()) {
        const auto stored = storedTriggers;
        for (const EventTriggerCalls& t : stored)
            if (t.eventID == type) t.calls.Invoke(Value(Ref<Object>(data)));
        // If a stored call destroyed this component, the entries added by code no longer run.
        if (!IsAlive()) return;
    }
    // A copy, so callbacks may change triggers: an entry added during the run waits for the next
    // event, and one removed during it still runs this time.
    auto list = triggers;
    for (auto& e : list)
        if (e && e->eventID == type) e->callback.Invoke(data);
}

} // namespace Engine
