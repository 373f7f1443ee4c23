/*
 * Turns touch or mouse input into press, click, drag, long-press and zoom calls on one listener,
 * and casts camera rays onto planes. ExGesture updates its recogniser each frame; the recogniser's
 * Update handles press and release and leaves drags and long presses to the shared Move. The press
 * state lives in the recogniser, while the over-UI flag is static and so shared by the listeners.
 * Init has to come before Register, which can attach the listener only to a recogniser that
 * exists.
 */
#include "scenes/exhibition/ex_gesture.h"

#include "engine/physics/collider.h"
#include "engine/platform/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/event_system.h"
#include "render/settings/render_pipeline_setting_manager.h"
#include "resources/asset/resource_manager.h"
#include "scenes/exhibition/ex_mesh_data.h"

using namespace Engine;

ExPlaneData::ExPlaneData(int index, Vector3 point, Vector3 normal)
    : Index(index)
    , plane_(Plane::FromPointNormal(point, normal)) {}

namespace Game::Exhibition {

namespace {

// Without a current event system no press counts as over the UI.
bool OverUi(int fingerId) {
    auto es = EventSystem::current();
    return es && es->IsPointerOverGameObject(fingerId);
}

} // namespace

// ---- listener ----

// The instance member unless the press began over the UI, then the broadcast member.
#define KALVET_EX_SEND(member, broadcast, ...)                                                               \
    do {                                                                                                     \
        Ref<Object> keep(this);                                                                              \
        if (!BroadCast_IsPointerOverGameObject_ && member) member(__VA_ARGS__);                              \
        if (broadcast##_) broadcast##_(__VA_ARGS__);                                                         \
    } while (false)

// This and the other senders below hold a reference to the listener during both calls, because a
// script callback may drop the last one. The two members are tested separately, so a broadcast
// goes out even when the instance member is unset.
void ExGestureEventListener::OnClick(Vector2 v) {
    KALVET_EX_SEND(onClick, BroadCast_onClick, v);
}
void ExGestureEventListener::OnPointDown(Vector2 v, Listeners g) {
    KALVET_EX_SEND(onPointDown, BroadCast_onPointDown, v, g);
}
void ExGestureEventListener::OnPointUp(Vector2 v) {
    KALVET_EX_SEND(onPointUp, BroadCast_onPointUp, v);
}
void ExGestureEventListener::OnDragBegin(Vector2 o, Vector2 v) {
    KALVET_EX_SEND(onDragBegin, BroadCast_onDragBegin, o, v);
}
void ExGestureEventListener::OnDragEnd(Vector2 o, Vector2 v) {
    KALVET_EX_SEND(onDragEnd, BroadCast_onDragEnd, o, v);
}
void ExGestureEventListener::OnDrag(Vector2 o, Vector2 v) {
    KALVET_EX_SEND(onDrag, BroadCast_onDrag, o, v);
}
void ExGestureEventListener::OnZoom(float dis) {
    KALVET_EX_SEND(onZoom, BroadCast_onZoom, dis);
}
void ExGestureEventListener::OnLongPressStart(float time) {
    KALVET_EX_SEND(onLongPressStart, BroadCast_onLongPressStart, time);
}
void ExGestureEventListener::OnLongPressContinue(float time) {
    KALVET_EX_SEND(onLongPressContinue, BroadCast_onLongPressContinue, time);
}
void ExGestureEventListener::OnLongPressCancel() {
    KALVET_EX_SEND(onLongPressCancel, BroadCast_onLongPressCancel);
}
void ExGestureEventListener::OnLongPressSuccess() {
    KALVET_EX_SEND(onLongPressSuccess, BroadCast_onLongPressSuccess);
}
#undef KALVET_EX_SEND

// The recognisers do not consult this or the four queries below; a drag is reported whatever the
// answer. An unset predicate counts as a no.
bool ExGestureEventListener::CanDrag() {
    if (!onDrag) return false;
    return canDrag ? canDrag() : false;
}
bool ExGestureEventListener::CanHandle() {
    return canHandle ? canHandle() : false;
}
bool ExGestureEventListener::IsPrefer() {
    return isPrefer ? isPrefer() : false;
}
bool ExGestureEventListener::CanLongPress() {
    return canLongPress ? canLongPress() : false;
}
int ExGestureEventListener::GetTier() {
    return getTier ? getTier() : 0;
}

void ExGestureEventListener::Release() {
    onClick = nullptr;
    onPointDown = nullptr;
    onPointUp = nullptr;
    onDragBegin = nullptr;
    onDragEnd = nullptr;
    onDrag = nullptr;
    onZoom = nullptr;
    onLongPressStart = nullptr;
    onLongPressContinue = nullptr;
    onLongPressCancel = nullptr;
    onLongPressSuccess = nullptr;
    canDrag = nullptr;
    canHandle = nullptr;
    isPrefer = nullptr;
    canLongPress = nullptr;
    getTier = nullptr;
}

// ---- recognisers ----

ExGestureEventListener* ExGestureBase::Live() const {
    // The pointer is good only until the next callback, which may destroy or replace the listener.
    // Callers therefore ask again for each event instead of keeping it.
    return listener && listener->IsAlive() ? listener.Get() : nullptr;
}

void ExGestureBase::Release() {
    if (ExGestureEventListener* l = Live()) l->Release();
    listener = nullptr;
    camera = nullptr;
}

// The state is complete before OnPointDown goes out, so a callback can already read it. The list
// has one entry per collider hit, so an object with two colliders under the finger appears twice.
void ExGestureBase::Press(Vector2 p) {
    oldPos = downPos = p;
    isPointDown = true;
    downTime = Time::time();
    castListeners.clear();
    // Without a live camera the list stays empty, which also keeps Move from starting a long
    // press.
    if (camera && camera->IsAlive()) {
        const Ray ray = camera->ScreenPointToRay({p.x, p.y, 0});
        for (const RaycastHit& hit : Physics::RaycastAll(ray.origin, ray.direction, MaxDistance())) {
            if (!hit.collider) continue;
            if (auto l = hit.collider->GetComponent<ExGestureEventListener>()) castListeners.push_back(l);
        }
    }
    if (ExGestureEventListener* l = Live()) l->OnPointDown(p, castListeners);
}

void ExGestureBase::CancelLongPress() {
    if (!isLongPress) return;
    // Cleared before the callback, so that a nested call does not send a second cancel.
    isLongPress = false;
    if (ExGestureEventListener* l = Live()) l->OnLongPressCancel();
}

// Handles one frame of a held press, which is either still waiting or already a drag. A drag is
// not left again until the release resets isDrag. The reference keeps the recogniser alive if a
// callback replaces it.
void ExGestureBase::Move(Vector2 p, bool cancelFirst) {
    Ref<Object> keep(this);
    if (!isDrag) {
        // Measured from the press point, so slow movement adds up. With the default of 10, a
        // distance of exactly 10 is not yet a drag.
        if ((p - downPos).magnitude() > DragStartThreshold) {
            isDrag = true;
            if (cancelFirst) CancelLongPress();
            // oldPos still holds the press point here and is not advanced, so the first OnDrag
            // starts there too. For a press at x 100 and frames at 112, 115 and 120, the calls are
            // begin(100, 112), drag(100, 115) and drag(115, 120).
            if (ExGestureEventListener* l = Live()) l->OnDragBegin(oldPos, p);
            if (!cancelFirst) CancelLongPress();
        } else if (!castListeners.empty()) {
            // Time counts from the end of the start delay. With the defaults, the long press
            // starts once 0.1 s have passed since the press and succeeds once 0.6 s have passed.
            const float t = Time::time() - downTime - LongPressStartTime;
            if (isLongPress) {
                if (ExGestureEventListener* l = Live()) l->OnLongPressContinue(t);
                if (t > LongPressTime) {
                    isLongPress = false;
                    if (ExGestureEventListener* l = Live()) l->OnLongPressSuccess();
                }
            } else if (t > 0) {
                isLongPress = true;
                if (ExGestureEventListener* l = Live()) l->OnLongPressStart(t);
            }
        }
    } else if ((p - oldPos).magnitude() > 0) {
        if (ExGestureEventListener* l = Live()) l->OnDrag(oldPos, p);
        // Advanced after the callback, and only on movement, so a resting finger sends no OnDrag.
        oldPos = p;
    }
}

void ExGestureTouch::Update() {
    Ref<Object> keep(this);
    const std::vector<Touch> touches = Input::Touches(); // callbacks may feed input
    if (touches.empty()) return;
    const Touch first = touches[0];
    const Vector2 p = first.position;
    if (first.phase == TouchPhase::Began) {
        // Has to be set before Press, whose OnPointDown already depends on it.
        ExGestureEventListener::BroadCast_IsPointerOverGameObject_ = OverUi(first.fingerId);
        if (!isPointDown) Press(p);
        // With the default settings this does nothing in the frame of the press: the distance is 0
        // and the long-press time is -0.1.
        if (isPointDown) Move(p, false);
    } else if (first.phase == TouchPhase::Ended || first.phase == TouchPhase::Canceled) {
        // A touch whose beginning this recogniser never saw, for example one held while Init ran,
        // ends without events.
        if (!isPointDown) return;
        isPointDown = false;
        if (isDrag) {
            if (ExGestureEventListener* l = Live()) l->OnDragEnd(oldPos, p);
        } else {
            // A press that never became a drag is a click, however long it was held. If a long
            // press is still running, its cancel follows the click.
            if (ExGestureEventListener* l = Live()) l->OnClick(p);
            CancelLongPress();
        }
        if (ExGestureEventListener* l = Live()) l->OnPointUp(p);
        // Cleared only after OnPointUp, so that its callback can still read the listeners of this
        // press.
        castListeners.clear();
        isDrag = false;
    } else if (isPointDown) {
        Move(p, false);
    }
    if (touches.size() >= 2) {
        const Touch& q = touches[1];
        const float d = (p - q.position).magnitude();
        if (first.phase == TouchPhase::Moved && q.phase == TouchPhase::Moved) {
            // Spreading the fingers gives a positive change: from 200 to 230 at ratio 1 sends 30.
            // When only one finger moves, LastZoom stays, so that part is included the next time
            // both move.
            const float change = (d - LastZoom) * ZoomRatio;
            LastZoom = d;
            if (ExGestureEventListener* l = Live()) l->OnZoom(change);
        } else if (first.phase == TouchPhase::Began || q.phase == TouchPhase::Began) {
            // A new finger sets the baseline, so the first change is not measured against an
            // earlier pinch.
            LastZoom = d;
        }
    }
}

void ExGestureWindow::Update() {
    Ref<Object> keep(this);
    const Vector2 p = Input::mousePosition();
    bool released = false;
    if (Input::GetMouseButtonDown(0)) {
        ExGestureEventListener::BroadCast_IsPointerOverGameObject_ = OverUi(Input::kMouseFinger);
        if (!isPointDown) Press(p);
    } else if (Input::GetMouseButtonUp(0) && isPointDown) {
        // isPointDown is cleared as well, but a callback could set it again; this flag keeps Move
        // out of the release frame even then.
        released = true;
        isPointDown = false;
        if (isDrag) {
            if (ExGestureEventListener* l = Live()) l->OnDragEnd(oldPos, p);
        } else {
            if (ExGestureEventListener* l = Live()) l->OnClick(p);
            CancelLongPress();
        }
        isDrag = false;
        if (ExGestureEventListener* l = Live()) l->OnPointUp(p);
        castListeners.clear();
    }
    if (!released && isPointDown) Move(p, true);
    // Sent in each frame, with 0 while the wheel rests, unlike the touch recogniser's zoom. An
    // axis value of 0.1 gives 20 at the default ratio.
    if (ExGestureEventListener* l = Live()) l->OnZoom(Input::GetAxis("Mouse ScrollWheel") * ZoomRatio);
}

// ---- ExGesture ----

void ExGesture::Init() {
    // The new recogniser has no listener and no press in progress, so Register has to be called
    // again after a repeated Init.
    kExGestureBase_ = MakeRef<ExGestureTouch>();
    auto manager = RPS::RenderPipelineSettingManager::Instance();
    MainCamera = manager ? manager->managedCamera() : nullptr;
    kExGestureBase_->camera = MainCamera;
    planes.clear();
    RoomPlanes.clear();
}

Ref<ExGestureEventListener> ExGesture::Register() {
    auto l = GetComponent<ExGestureEventListener>();
    if (!l) l = sceneObject()->AddComponent<ExGestureEventListener>();
    // Before Init the component is still added and returned, but no gestures reach it.
    if (kExGestureBase_) kExGestureBase_->listener = l;
    return l;
}

void ExGesture::UnRegister() {
    if (!kExGestureBase_ || !kExGestureBase_->listener) return;
    Ref<ExGestureEventListener> l = kExGestureBase_->listener;
    if (l->IsAlive()) {
        l->Release();
        SceneObject::Destroy(l);
    }
    kExGestureBase_->listener = nullptr;
    // MainCamera stays, so ray casts go on working. Register does not restore the recogniser's
    // camera; until Init or SetCamera does, presses collect no listeners.
    kExGestureBase_->camera = nullptr;
}

void ExGesture::OnRelease() {
    // Comes first because it reaches the listener through the recogniser.
    UnRegister();
    kExGestureBase_ = nullptr;
    MainCamera = nullptr;
}

void ExGesture::OnUpdate() {
    // The local reference keeps the recogniser alive if a callback calls Init or OnRelease during
    // Update.
    if (Ref<ExGestureBase> g = kExGestureBase_) g->Update();
}

bool ExGesture::Ray(float x, float y, Engine::Ray& out) const {
    if (!MainCamera || !MainCamera->IsAlive()) return false;
    out = MainCamera->ScreenPointToRay({x, y, 0});
    return true;
}

void ExGesture::SetPlane(Vector3 normal, Vector3 p) {
    plane = Plane::FromPointNormal(p, normal);
}

Vector3 ExGesture::RayCast(float x, float y) {
    Engine::Ray ray;
    if (!Ray(x, y, ray)) return {};
    float enter = 0;
    // A zero normal marks a plane that was never set. The zero result is also a possible hit: a
    // ray straight down from (0, 10, 0) onto the plane y = 0 meets it at the origin.
    if (plane.normal == Vector3{} || !plane.Raycast(ray, enter)) return {};
    return ray.GetPoint(enter);
}

void ExGesture::SetPlanes(Vector3 normal, std::vector<Vector3> p) {
    planes.clear();
    for (Vector3 point : p) planes.push_back(Plane::FromPointNormal(point, normal));
}

// The result has one entry per plane in the same order, so callers can match them by index.
// Without a live camera each entry is zero.
std::vector<Vector3> ExGesture::RayCastList(Vector3 pos) {
    std::vector<Vector3> out;
    Engine::Ray ray;
    const bool ok = Ray(pos.x, pos.y, ray);
    for (const Plane& pl : planes) {
        if (!ok) {
            out.push_back({});
            continue;
        }
        float enter = 0;
        pl.Raycast(ray, enter); // behind the camera too: enter is the signed distance
        out.push_back(ray.GetPoint(enter));
    }
    return out;
}

void ExGesture::SetRoomPlanes(std::vector<Ref<ExPlaneData>> d) {
    RoomPlanes = std::move(d);
}

// Misses and unset entries are left out, so positions in the result do not match RoomPlanes; Index
// tells which plane was hit.
std::vector<Ref<ExCastData>> ExGesture::RayCastRoomPlanes(float x, float y) {
    std::vector<Ref<ExCastData>> out;
    Engine::Ray ray;
    if (!Ray(x, y, ray)) return out;
    for (const Ref<ExPlaneData>& d : RoomPlanes) {
        if (!d) continue;
        float enter = 0;
        if (d->KPlane().Raycast(ray, enter))
            out.push_back(MakeRef<ExCastData>(d->Index, ray.GetPoint(enter)));
    }
    return out;
}

Ref<ExPlaneData> ExGesture::GetPlaneData(int index, Vector3 point, Vector3 normal) {
    return MakeRef<ExPlaneData>(index, point, normal);
}

Ref<ExHouseMeshData> ExGesture::LoadHouseData(const std::string& name) {
    auto h = Util::Resource::ResourceHelper::UnSafeLoadAssetData<ExHouseMeshData>(name);
    return h ? h->_obj() : nullptr;
}

Ref<ExFurnituresMeshData> ExGesture::LoadFurnitureData(const std::string& name) {
    auto h = Util::Resource::ResourceHelper::UnSafeLoadAssetData<ExFurnituresMeshData>(name);
    return h ? h->_obj() : nullptr;
}

// ---- ExColliderChecker ----

void ExColliderChecker::OnTriggerEnter(const Ref<Collider>& other) {
    // True means entered, false left. Only the name is passed on, so objects that share a name
    // cannot be told apart.
    if (onTrigger && other) onTrigger(true, other->sceneObject()->name());
}
void ExColliderChecker::OnTriggerExit(const Ref<Collider>& other) {
    if (onTrigger && other) onTrigger(false, other->sceneObject()->name());
}

} // namespace Game::Exhibition
