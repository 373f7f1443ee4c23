// The event system: turns touches into UI events on the objects under the fingers.
//
// Each frame, before any component updates, the EventSystem asks every raycaster (a
// GraphicRaycaster on each canvas that pointers should reach) what lies under each finger and
// sends the events. An event goes to the first object, from the one hit upwards, that has a
// receiver for it, and there to all of its receivers (components deriving from the handler
// classes below, in component order). A press sends pointer down and, once the finger has
// moved pixelDragThreshold pixels, begin drag and drag; a release sends pointer up, click (when
// it ends over the object that took the press), drop and end drag, in that order. Events can
// also be sent to a given object with ExecuteEvents. Without an EventSystem in the scene no UI
// event is sent at all; Input still works.
//
// IsPointerOverGameObject is right from the frame in which a finger comes down. A PhysicsRaycaster
// on a camera adds the 3D world's colliders, behind every UI element.
//
// Event data is an object per finger, kept from its press to its release; scripts may hold it.
// Main thread only.
#pragma once
#include "engine/assets/persistent_call.h"
#include "engine/base/object.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/ui_behaviour.h"

#include <functional>
#include <vector>

namespace Engine {

class BaseRaycaster;
class Camera;
class EventSystem;
struct Touch;

/// The numbered kinds of UI event (the numbers cross to scripts).
enum class SCRIPT() EventTriggerType {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16
};

class SCRIPT() BaseEventData : public Object {
public:
    /// Marks the event as taken care of (controls check it).
    void Use() noexcept { used_ = true; }
    PROPERTY bool used() const noexcept { return used_; }
    void Reset() noexcept { used_ = false; }
    PROPERTY Ref<SceneObject> selectedObject() const;
    PROPERTY void selectedObject(const Ref<SceneObject>& o);

private:
    bool used_ = false;
};

/// What a raycaster found under a point.
struct SCRIPT() RaycastResult {
    Ref<SceneObject> gameObject;
    float distance = 0;
    int index = 0;
    /// The graphic's place in its canvas's drawing order (higher is in front).
    int depth = 0;
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vector3 worldPosition;
    Vector2 screenPosition;
    /// The raycaster that found it.
    Ref<BaseRaycaster> module;
    /// The surface's normal where a 3D ray met it; zero for UI elements.
    Vector3 worldNormal;
    PROPERTY bool isValid() const noexcept { return static_cast<bool>(gameObject); }
};

enum class SCRIPT() InputButton { Left = 0, Right = 1, Middle = 2 };

class SCRIPT() PointerEventData final : public BaseEventData {
public:
    /// The object the pointer is over, as events went.
    Ref<SceneObject> pointerEnter;
    /// The object that took the press (that received pointer down, or would take the click).
    Ref<SceneObject> pointerPress;
    /// The object that took the previous press.
    Ref<SceneObject> lastPress;
    /// The object hit when the press began, whether or not it took it.
    Ref<SceneObject> rawPointerPress;
    /// The object that receives the drag events.
    Ref<SceneObject> pointerDrag;
    /// The object that receives the click.
    Ref<SceneObject> pointerClick;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Ref<SceneObject>> hovered;
    bool eligibleForClick = false;
    int pointerId = 0;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    /// Unscaled time of the last press.
    float clickTime = 0;
    int clickCount = 0;
    Vector2 scrollDelta;
    bool useDragThreshold = true;
    bool dragging = false;
    InputButton button = InputButton::Left;

    PROPERTY bool IsPointerMoving() const noexcept { return delta.x != 0 || delta.y != 0; }
    PROPERTY bool IsScrolling() const noexcept { return scrollDelta.x != 0 || scrollDelta.y != 0; }
    /// The camera of the canvas that was hit (none for overlays).
    NOSCRIPT Camera* enterEventCamera() const;
    NOSCRIPT Camera* pressEventCamera() const;
};

// Receivers: components that derive from these get the events of their kind.
class NOSCRIPT IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};
#define KALVET_POINTER_HANDLER(Name, Method)                                                                 \
    class NOSCRIPT Name : public virtual IEventSystemHandler {                                               \
    public:                                                                                                  \
        virtual void Method(const Ref<PointerEventData>& eventData) = 0;                                     \
    };
#define KALVET_BASE_HANDLER(Name, Method)                                                                    \
    class NOSCRIPT Name : public virtual IEventSystemHandler {                                               \
    public:                                                                                                  \
        virtual void Method(const Ref<BaseEventData>& eventData) = 0;                                        \
    };
KALVET_POINTER_HANDLER(IPointerEnterHandler, OnPointerEnter)
KALVET_POINTER_HANDLER(IPointerExitHandler, OnPointerExit)
KALVET_POINTER_HANDLER(IPointerDownHandler, OnPointerDown)
KALVET_POINTER_HANDLER(IPointerUpHandler, OnPointerUp)
KALVET_POINTER_HANDLER(IPointerClickHandler, OnPointerClick)
KALVET_POINTER_HANDLER(IDragHandler, OnDrag)
KALVET_POINTER_HANDLER(IDropHandler, OnDrop)
KALVET_POINTER_HANDLER(IScrollHandler, OnScroll)
KALVET_POINTER_HANDLER(IInitializePotentialDragHandler, OnInitializePotentialDrag)
KALVET_POINTER_HANDLER(IBeginDragHandler, OnBeginDrag)
KALVET_POINTER_HANDLER(IEndDragHandler, OnEndDrag)
KALVET_BASE_HANDLER(IUpdateSelectedHandler, OnUpdateSelected)
KALVET_BASE_HANDLER(ISelectHandler, OnSelect)
KALVET_BASE_HANDLER(IDeselectHandler, OnDeselect)
KALVET_BASE_HANDLER(IMoveHandler, OnMove)
KALVET_BASE_HANDLER(ISubmitHandler, OnSubmit)
KALVET_BASE_HANDLER(ICancelHandler, OnCancel)
#undef KALVET_POINTER_HANDLER
#undef KALVET_BASE_HANDLER

/// Sending events by hand.
class SCRIPT() ExecuteEvents {
public:
    /// Sends the event to every receiver of its kind on target; false when there was none. A
    /// receiver that fails is logged and the others still run. Pointer kinds need pointer data.
    static bool Execute(Ref<SceneObject> target, Ref<BaseEventData> eventData, EventTriggerType type);
    /// Sends it to the first object from root upwards that has a receiver; that object, or none.
    static Ref<SceneObject> ExecuteHierarchy(Ref<SceneObject> root, Ref<BaseEventData> eventData,
                                             EventTriggerType type);
    /// The first object from root upwards that has a receiver of that kind.
    static Ref<SceneObject> GetEventHandler(Ref<SceneObject> root, EventTriggerType type);
    static bool CanHandleEvent(Ref<SceneObject> target, EventTriggerType type);
    NOSCRIPT static bool Handles(const Component* c, EventTriggerType type);
};

/// Finds what a pointer is over, for the event system.
class SCRIPT() BaseRaycaster : public UIBehaviour {
public:
    /// Appends what lies under the pointer, front first.
    NOSCRIPT virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) = 0;
    NOSCRIPT virtual Camera* eventCamera() const = 0;
    PROPERTY virtual int sortOrderPriority() const { return 0; }
    PROPERTY virtual int renderOrderPriority() const { return 0; }
    /// Whether it finds objects of the 3D world rather than UI elements: those come after every
    /// UI element and do not count as being over the UI.
    NOSCRIPT virtual bool HitsScene() const noexcept { return false; }

protected:
    BaseRaycaster() = default;
    void OnEnable() override;
    void OnDisable() override;
};

/// Hits the graphics of the canvas on its object that are raycast targets.
class SCRIPT() GraphicRaycaster final : public BaseRaycaster {
public:
    /// Graphics seen from behind are not hit.
    PROPERTY bool ignoreReversedGraphics() const noexcept { return ignoreReversed_; }
    PROPERTY void ignoreReversedGraphics(bool on) { ignoreReversed_ = on; }
    NOSCRIPT void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    NOSCRIPT Camera* eventCamera() const override;
    PROPERTY int sortOrderPriority() const override;
    PROPERTY int renderOrderPriority() const override;

private:
    bool ignoreReversed_ = true;
};

class SCRIPT() EventSystem final : public UIBehaviour {
public:
    /// The enabled event system (the last one enabled); none when there is none.
    PROPERTY static Ref<EventSystem> current();
    /// A finger for which this answers true is not the UI's (the immediate-mode GUI holds it).
    NOSCRIPT static std::function<bool(const Touch&)>& PointerFilter();
    /// How far a finger must move before a drag begins, in pixels.
    PROPERTY int pixelDragThreshold() const noexcept { return dragThreshold_; }
    PROPERTY void pixelDragThreshold(int px) { dragThreshold_ = px < 0 ? 0 : px; }
    PROPERTY bool sendNavigationEvents() const noexcept { return navigation_; }
    PROPERTY void sendNavigationEvents(bool on) { navigation_ = on; }
    PROPERTY Ref<SceneObject> firstSelectedGameObject() const noexcept { return firstSelected_; }
    PROPERTY void firstSelectedGameObject(const Ref<SceneObject>& o) { firstSelected_ = o; }
    PROPERTY Ref<SceneObject> currentSelectedGameObject() const noexcept { return selected_; }
    /// Selects o (none: nothing), sending deselect to the old and select to the new one.
    void SetSelectedGameObject(Ref<SceneObject> o);
    /// Forgets the hits of the last raycast, so that it holds no graphic (it keeps none between
    /// events; this is for callers that want to be sure).
    void ClearRaycastResults() { hits_.clear(); }
    PROPERTY bool alreadySelecting() const noexcept { return selecting_; }

    /// Whether the finger (-1: any finger) is over a UI element (3D colliders do not count).
    bool IsPointerOverGameObject(int pointerId = -1) const;
    /// Everything under the pointer, front first, from every raycaster.
    std::vector<RaycastResult> RaycastAll(Ref<PointerEventData> eventData);
    NOSCRIPT void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& out);
    /// The data of a finger that is down (none otherwise).
    Ref<PointerEventData> GetPointerEventData(int pointerId) const;

    /// Runs one frame of event processing (the frame loop calls it before the updates).
    NOSCRIPT void Process();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Pointer {
        Ref<PointerEventData> data;
        bool released = false;
    };
    Pointer* Find(int id);
    void Press(PointerEventData& d, bool pressed, bool released);
    void Move(PointerEventData& d);
    void Drag(PointerEventData& d);
    void ExitAndEnter(PointerEventData& d, const Ref<SceneObject>& target);

    int dragThreshold_ = 10;
    bool navigation_ = true;
    bool selecting_ = false;
    Ref<SceneObject> firstSelected_, selected_;
    std::vector<Pointer> pointers_;
    std::vector<RaycastResult> hits_;
};

/// Holds script callbacks for the event kinds; it receives every kind, so an object with one
/// takes all events that bubble to it.
/// One kind of event and the stored calls it makes.
struct SCRIPT() EventTriggerCalls {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    PersistentCalls calls;
    bool operator==(const EventTriggerCalls&) const = default;
};

class SCRIPT() EventTrigger : public UIBehaviour,
                              public IPointerEnterHandler,
                              public IPointerExitHandler,
                              public IPointerDownHandler,
                              public IPointerUpHandler,
                              public IPointerClickHandler,
                              public IDragHandler,
                              public IDropHandler,
                              public IScrollHandler,
                              public IInitializePotentialDragHandler,
                              public IBeginDragHandler,
                              public IEndDragHandler,
                              public IUpdateSelectedHandler,
                              public ISelectHandler,
                              public IDeselectHandler,
                              public IMoveHandler,
                              public ISubmitHandler,
                              public ICancelHandler {
public:
    /// One kind of event and what it calls.
    class SCRIPT() Entry final : public Object {
    public:
        EventTriggerType eventID = EventTriggerType::PointerClick;
        Event<Ref<BaseEventData>> callback;
    };
    /// The entries, in order; an event runs every entry of its kind.
    std::vector<Ref<Entry>> triggers;
    /// What a template's "triggers" call, kind by kind, before the entries; dynamic calls get
    /// the event's data.
    STORED("triggers") std::vector<EventTriggerCalls> storedTriggers;
    /// Adds an entry for the kind (or finds the first one) and adds f to it.
    Ref<Entry> AddListener(EventTriggerType type, Callback<void(Ref<BaseEventData>)> f);

    NOSCRIPT void OnPointerEnter(const Ref<PointerEventData>& e) override {
        Run(EventTriggerType::PointerEnter, e);
    }
    NOSCRIPT void OnPointerExit(const Ref<PointerEventData>& e) override {
        Run(EventTriggerType::PointerExit, e);
    }
    NOSCRIPT void OnPointerDown(const Ref<PointerEventData>& e) override {
        Run(EventTriggerType::PointerDown, e);
    }
    NOSCRIPT void OnPointerUp(const Ref<PointerEventData>& e) override {
        Run(EventTriggerType::PointerUp, e);
    }
    NOSCRIPT void OnPointerClick(const Ref<PointerEventData>& e) override {
        Run(EventTriggerType::PointerClick, e);
    }
    NOSCRIPT void OnDrag(const Ref<PointerEventData>& e) override { Run(EventTriggerType::Drag, e); }
    NOSCRIPT void OnDrop(const Ref<PointerEventData>& e) override { Run(EventTriggerType::Drop, e); }
    NOSCRIPT void OnScroll(const Ref<PointerEventData>& e) override { Run(EventTriggerType::Scroll, e); }
    NOSCRIPT void OnInitializePotentialDrag(const Ref<PointerEventData>& e) override {
        Run(EventTriggerType::InitializePotentialDrag, e);
    }
    NOSCRIPT void OnBeginDrag(const Ref<PointerEventData>& e) override {
        Run(EventTriggerType::BeginDrag, e);
    }
    NOSCRIPT void OnEndDrag(const Ref<PointerEventData>& e) override { Run(EventTriggerType::EndDrag, e); }
    NOSCRIPT void OnUpdateSelected(const Ref<BaseEventData>& e) override {
        Run(EventTriggerType::UpdateSelected, e);
    }
    NOSCRIPT void OnSelect(const Ref<BaseEventData>& e) override { Run(EventTriggerType::Select, e); }
    NOSCRIPT void OnDeselect(const Ref<BaseEventData>& e) override { Run(EventTriggerType::Deselect, e); }
    NOSCRIPT void OnMove(const Ref<BaseEventData>& e) override { Run(EventTriggerType::Move, e); }
    NOSCRIPT void OnSubmit(const Ref<BaseEventData>& e) override { Run(EventTriggerType::Submit, e); }
    NOSCRIPT void OnCancel(const Ref<BaseEventData>& e) override { Run(EventTriggerType::Cancel, e); }

private:
    void Run(EventTriggerType type, const Ref<BaseEventData>& data);
};

} // namespace Engine
