// The exhibition's gestures: one source of press, click, drag, long-press and zoom events for the
// hall and its rooms, and the ray casts that their Lua scripts place furniture with.
//
// ExGesture (a component singleton) owns a recogniser that reads the first finger each frame and
// hands every event to one listener component, ExGestureEventListener. At each press it also
// collects the listeners on every collider under the finger (the ray takes the layers that ray
// casts take by default) and passes them with the press, so that the scripts can pick the object
// that handles the gesture by the listeners' tiers, preferences and predicates. A press that
// begins over a UI element silences the listeners' own callbacks until the next press; the
// broadcast callbacks still hear everything.
//
//     local g = Native.Game.Exhibition.ExGesture.Instance
//     g:Init()
//     local l = g:Register()
//     l.onClick = function(pos) ... end
//     l.onPointDown = function(pos, listeners) ... end
//     g:SetPlane(Native.Engine.Vector3(0, 1, 0), Native.Engine.Vector3.zero)
//     local onFloor = g:RayCast(x, y)
//
// The recogniser is always the touch one (the mouse plays finger 0). Main thread only.
#pragma once
#include "core/singleton/mono_single_instance.h"
#include "engine/base/callback.h"
#include "engine/graphics/camera.h"
#include "engine/math/bounds.h"
#include "engine/math/vector.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene.h"

#include <string>
#include <vector>

/// A room's plane with its index.
class SCRIPT(Lua) ExPlaneData final : public Engine::Object {
public:
    ExPlaneData() = default;
    /// The plane through point with that normal.
    ExPlaneData(int index, Engine::Vector3 point, Engine::Vector3 normal);
    std::int32_t Index = 0;
    PROPERTY Engine::Plane KPlane() const noexcept { return plane_; }

private:
    Engine::Plane plane_{Engine::Vector3{0, 0, 0}, 0};
};

/// Where a ray met a room's plane.
class SCRIPT(Lua) ExCastData final : public Engine::Object {
public:
    ExCastData() = default;
    ExCastData(int index, Engine::Vector3 point)
        : Index(index)
        , Point(point) {}
    std::int32_t Index = 0;
    Engine::Vector3 Point;
};

namespace Game::Exhibition {

class ExGestureEventListener;
class ExHouseMeshData;
class ExFurnituresMeshData;

/// Receives the gestures: the scripts set its members. Each On... first calls the instance
/// member (unless the press began over a UI element), then the matching broadcast member.
class SCRIPT(Lua) ExGestureEventListener final : public Engine::Component {
public:
    using Listeners = std::vector<Engine::Ref<ExGestureEventListener>>;
    using PosFunc = Engine::Callback<void(Engine::Vector2)>;
    using PointDownFunc = Engine::Callback<void(Engine::Vector2, Listeners)>;
    using MoveFunc = Engine::Callback<void(Engine::Vector2, Engine::Vector2)>;
    using FloatFunc = Engine::Callback<void(float)>;
    using VoidFunc = Engine::Callback<void()>;
    using BoolFunc = Engine::Callback<bool()>;
    using IntFunc = Engine::Callback<int()>;

    PosFunc onClick;
    PointDownFunc onPointDown;
    PosFunc onPointUp;
    MoveFunc onDragBegin;
    MoveFunc onDragEnd;
    MoveFunc onDrag;
    FloatFunc onZoom;
    FloatFunc onLongPressStart;
    FloatFunc onLongPressContinue;
    VoidFunc onLongPressCancel;
    VoidFunc onLongPressSuccess;
    BoolFunc canDrag;
    BoolFunc canHandle;
    BoolFunc isPrefer;
    BoolFunc canLongPress;
    IntFunc getTier;

    /// The current press began over a UI element: the instance members stay silent.
    NOSCRIPT static inline bool BroadCast_IsPointerOverGameObject_ = false;
    SCRIPT_NAME("BroadCast_IsPointerOverGameObject") PROPERTY static bool OverUi() {
        return BroadCast_IsPointerOverGameObject_;
    }
    SCRIPT_NAME("BroadCast_IsPointerOverGameObject") PROPERTY static void OverUi(bool on) {
        BroadCast_IsPointerOverGameObject_ = on;
    }
#define KALVET_EX_BROADCAST(Type, Name)                                                                      \
    NOSCRIPT static inline Type& Name##_ = *new Type();                                                      \
    SCRIPT_NAME(#Name) PROPERTY static Type Name##Fn() { return Name##_; }                                   \
    SCRIPT_NAME(#Name) PROPERTY static void Name##Fn(Type f) { Name##_ = std::move(f); }
    KALVET_EX_BROADCAST(PosFunc, BroadCast_onClick)
    KALVET_EX_BROADCAST(PointDownFunc, BroadCast_onPointDown)
    KALVET_EX_BROADCAST(PosFunc, BroadCast_onPointUp)
    KALVET_EX_BROADCAST(MoveFunc, BroadCast_onDragBegin)
    KALVET_EX_BROADCAST(MoveFunc, BroadCast_onDragEnd)
    KALVET_EX_BROADCAST(MoveFunc, BroadCast_onDrag)
    KALVET_EX_BROADCAST(FloatFunc, BroadCast_onZoom)
    KALVET_EX_BROADCAST(FloatFunc, BroadCast_onLongPressStart)
    KALVET_EX_BROADCAST(FloatFunc, BroadCast_onLongPressContinue)
    KALVET_EX_BROADCAST(VoidFunc, BroadCast_onLongPressCancel)
    KALVET_EX_BROADCAST(VoidFunc, BroadCast_onLongPressSuccess)
#undef KALVET_EX_BROADCAST

    void OnClick(Engine::Vector2 v);
    void OnPointDown(Engine::Vector2 v, Listeners g);
    void OnPointUp(Engine::Vector2 v);
    void OnDragBegin(Engine::Vector2 o, Engine::Vector2 v);
    void OnDragEnd(Engine::Vector2 o, Engine::Vector2 v);
    void OnDrag(Engine::Vector2 o, Engine::Vector2 v);
    void OnZoom(float dis);
    void OnLongPressStart(float time);
    void OnLongPressContinue(float time);
    void OnLongPressCancel();
    void OnLongPressSuccess();
    /// False when onDrag is unset, else canDrag's answer (false when that is unset).
    bool CanDrag();
    bool CanHandle();
    bool IsPrefer();
    bool CanLongPress();
    /// getTier's answer; 0 when unset.
    int GetTier();
    /// Unsets the sixteen instance members; the broadcast members stay.
    void Release();
};

/// The recognisers' shared state and settings; reached through ExGesture.ExGestureProxy.
class SCRIPT(Lua) ExGestureBase : public Engine::Object {
public:
    float LongPressTime = 0.5f;
    float LongPressStartTime = 0.1f;
    float DragStartThreshold = 10;
    PROPERTY float MaxDistance() const noexcept { return 100; }
    Engine::Ref<ExGestureEventListener> listener;
    Engine::Ref<Engine::Camera> camera;
    Engine::Vector2 downPos;
    Engine::Vector2 oldPos;
    float downTime = 0;
    bool isPointDown = false;
    bool isDrag = false;
    bool isLongPress = false;
    std::vector<Engine::Ref<ExGestureEventListener>> castListeners;

    PROPERTY Engine::Ref<ExGestureEventListener> Listener() const { return listener; }
    PROPERTY void Listener(const Engine::Ref<ExGestureEventListener>& l) { listener = l; }
    void SetCamera(const Engine::Ref<Engine::Camera>& c) { camera = c; }
    /// LongPressStartTime = start, LongPressTime = end.
    void SetLongPressTime(float start, float end) {
        LongPressStartTime = start;
        LongPressTime = end;
    }
    void SetDragThreshold(float d) { DragStartThreshold = d; }
    /// Unsets the listener's instance members, then forgets listener and camera.
    void Release();
    /// One frame of recognition; the base does nothing.
    virtual void Update() {}

protected:
    /// The listener, when it is set and alive.
    ExGestureEventListener* Live() const;
    /// The press: over-UI flag already set; position, time, the listeners under the finger.
    void Press(Engine::Vector2 p);
    /// The long-press and drag step while a press is in progress; cancelFirst says whether a
    /// running long press is cancelled before OnDragBegin (the mouse) or after it (touches).
    void Move(Engine::Vector2 p, bool cancelFirst);
    void CancelLongPress();
};

/// The recogniser of the touch screen: finger 0 presses, drags and long-presses; two fingers zoom.
class SCRIPT(Lua) ExGestureTouch final : public ExGestureBase {
public:
    float ZoomRatio = 1;
    float LastZoom = 0;
    void Update() override;
};

/// The recogniser of the mouse: button 0 presses, the wheel zooms.
class SCRIPT(Lua) ExGestureWindow final : public ExGestureBase {
public:
    float ZoomRatio = 200;
    void Update() override;
};

class SCRIPT(Lua) ExGesture final : public Util::SingleInstance::MonoSingleInstance<ExGesture> {
public:
    Engine::Ref<Engine::Camera> MainCamera;
    Engine::Plane plane{Engine::Vector3{0, 0, 0}, 0};
    std::vector<Engine::Plane> planes;
    std::vector<Engine::Ref<ExPlaneData>> RoomPlanes;

    /// A new touch recogniser, the render setting manager's camera, empty plane lists.
    void Init();
    /// The listener component on this object (added when absent) becomes the recogniser's.
    Engine::Ref<ExGestureEventListener> Register();
    /// Destroys the listener, unsets its members and clears the recogniser's listener and camera.
    void UnRegister();
    PROPERTY Engine::Ref<ExGestureBase> ExGestureProxy() const { return kExGestureBase_; }

    void SetPlane(Engine::Vector3 normal, Engine::Vector3 p);
    /// Where the camera's ray through (x, y) meets the plane in front of it; zero otherwise.
    Engine::Vector3 RayCast(float x, float y);
    void SetPlanes(Engine::Vector3 normal, std::vector<Engine::Vector3> p);
    /// One point per plane: the ray's line at the plane's signed distance along it (the ray's
    /// origin for a plane parallel to it).
    std::vector<Engine::Vector3> RayCastList(Engine::Vector3 pos);
    void SetRoomPlanes(std::vector<Engine::Ref<ExPlaneData>> d);
    /// The room planes met in front of the camera, in list order.
    std::vector<Engine::Ref<ExCastData>> RayCastRoomPlanes(float x, float y);
    Engine::Ref<ExPlaneData> GetPlaneData(int index, Engine::Vector3 point, Engine::Vector3 normal);
    Engine::Ref<Engine::Camera> GetCamera() const { return MainCamera; }
    /// The data asset of that logical name; none when missing or of another type. It stays loaded.
    Engine::Ref<ExHouseMeshData> LoadHouseData(const std::string& name);
    Engine::Ref<ExFurnituresMeshData> LoadFurnitureData(const std::string& name);

    /// UnRegister, then drops the recogniser and the camera.
    void OnRelease() override;

protected:
    void OnUpdate() override;

private:
    bool Ray(float x, float y, Engine::Ray& out) const;
    Engine::Ref<ExGestureBase> kExGestureBase_;
};

/// Reports the colliders that enter and leave its trigger, by their object's name.
class SCRIPT(Lua) ExColliderChecker final : public Engine::Component, public Engine::ContactHandler {
public:
    Engine::Callback<void(bool, std::string)> onTrigger;
    void Release() { onTrigger = nullptr; }
    NOSCRIPT void OnTriggerEnter(const Engine::Ref<Engine::Collider>& other) override;
    NOSCRIPT void OnTriggerExit(const Engine::Ref<Engine::Collider>& other) override;
};

} // namespace Game::Exhibition

using MonoSingleInstance_ExGesture
    SCRIPT(Lua) = Util::SingleInstance::MonoSingleInstance<Game::Exhibition::ExGesture>;
