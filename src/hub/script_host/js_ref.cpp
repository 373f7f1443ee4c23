/*
 * Connects scene objects to script behaviours and events. A JSRef hands itself to the script host
 * once, and the scripts answer by storing their object through SetJSObject; its bind table merges
 * an older list into a map on access. JSTrigger2D registers an entry on the object's shared event
 * trigger and routes events through Handle, with a static table of dragged objects that holds back
 * clicks. JSTrigger3D passes a handler name and the event to the JSRef components of its target.
 */
#include "hub/script_host/js_ref.h"

#include "engine/base/log.h"
#include "engine/reflect/type_info.h"
#include "hub/script_host/zw_puerts_manager.h"
#include "hub/util/zw_utils.h"

namespace {
// An event type's name as scripts know it ("Scroll"); its number when it has none.
std::string EventTypeName(Engine::EventTriggerType type) {
    if (const auto* t = Engine::Reflect::TypeOf<Engine::EventTriggerType>())
        for (const auto& item : t->Items())
            if (item.value == static_cast<std::int64_t>(type)) return item.name;
    return std::to_string(static_cast<int>(type));
}
} // namespace

// ---- JSRef

Engine::Ref<JSRef> JSRef::AddJSBehaviour(const Engine::Ref<Engine::SceneObject>& go,
                                         const std::string& jsName) {
    if (!ZWPuertsManager::inited()) return nullptr;
    // AddComponent takes no name, so this static hands it to OnCreate when that runs inside the
    // call. It is cleared on both the normal and the throwing path; otherwise a later JSRef
    // without a name would pick it up.
    _prepareJsName = jsName;
    Engine::Ref<JSRef> ref;
    try {
        ref = go->AddComponent<JSRef>();
    } catch (...) {
        _prepareJsName.clear();
        throw;
    }
    _prepareJsName.clear();
    ref->JsName = jsName;
    // Does nothing if OnCreate has already initialised the behaviour.
    ref->InitJSBehaviour();
    return ref;
}

void JSRef::OnCreate() {
    if (!ZWPuertsManager::inited()) {
        Engine::Log::Error("请在puerts初始化后再执行ts代码!");
        return;
    }
    // The name must be settled before InitJSBehaviour sends it to the scripts, and JsAwake comes
    // last because the scripts can set it during that call. A name already present wins over the
    // prepared one.
    if (JsName.empty() && !_prepareJsName.empty()) JsName = _prepareJsName;
    InitJSBehaviour();
    JsAwake();
}

void JSRef::InitJSBehaviour() {
    if (_inited) return;
    // Set before the scripts run, because they may call GetJSObject from inside the initialiser,
    // which would otherwise start it again. An attempt that finds no host also counts and is not
    // repeated.
    _inited = true;
    auto host = ZWPuertsManager::inst();
    if (!host) return;
    host->ZWExecuteModule<Engine::Callback<void(std::string, Engine::Ref<JSRef>)>>("appInitJsBehaviour")(
        JsName, Engine::Ref<JSRef>(this));
    // The scripts must have called SetJSObject by the time the module function returns; a later
    // call comes too late for this check.
    ZWUtils::Assert(Engine::Value(!_jsobj.IsNone()));
}

void JSRef::SetJSObject(Engine::Value jsobj) {
    _jsobj = std::move(jsobj);
}

Engine::Value JSRef::GetJSObject() {
    // Initialises on demand, so a caller that asks before OnCreate has run can still get the
    // behaviour's object.
    InitJSBehaviour();
    return _jsobj;
}

// Moves the older list into the map. An entry replaces a map value of the same name, and the last
// of several equal names wins. Emptying the list makes the move happen once, so later changes to
// the map are kept.
void JSRef::MoveArgs() {
    if (_args.empty()) return;
    for (auto& arg : _args) _referencesObject[arg.name] = arg.value;
    _args.clear();
}

std::map<std::string, Engine::Ref<Engine::Component>> JSRef::ReferencesObject() {
    MoveArgs();
    return _referencesObject;
}

void JSRef::SetReference(const std::string& field, const Engine::Ref<Engine::Component>& obj) {
    // The old entries go in first; moved afterwards, one with the same name would overwrite the
    // new reference.
    MoveArgs();
    _referencesObject[field] = obj;
}

std::vector<std::string> JSRef::GetAllBindKeys() {
    MoveArgs();
    std::vector<std::string> keys;
    for (const auto& [k, v] : _referencesObject) keys.push_back(k);
    return keys;
}

Engine::Ref<Engine::Component> JSRef::GetBind(const std::string& name) {
    MoveArgs();
    auto it = _referencesObject.find(name);
    return it == _referencesObject.end() ? nullptr : it->second;
}

void JSRef::Clear() {
    _jsobj = {};
    JsAwake = JsStart = JsOnEnable = JsOnDisable = JsOnDestroy = nullptr;
    JsOnApplicationPause = nullptr;
    JsOnTriggerFunc = nullptr;
}

void JSRef::OnDestroy() {
    if (!ZWPuertsManager::inst()) return;
    // The callback must run before Clear, which drops it together with the script object.
    JsOnDestroy();
    Clear();
}

// ---- JSTrigger2D

std::map<Engine::SceneObject*, bool>& JSTrigger2D::_dicDragging() {
    // The keys are raw pointers and keep no object alive, so they serve for lookup only and are
    // erased when the drag ends or a trigger of the object is destroyed.
    static auto& table = *new std::map<Engine::SceneObject*, bool>();
    return table;
}

bool JSTrigger2D::isDragging() {
    return !_dicDragging().empty();
}

Engine::Ref<JSTrigger2D> JSTrigger2D::Create(const Engine::Ref<Engine::SceneObject>& anchorGo,
                                             Engine::EventTriggerType triggerType, Action triggerAction) {
    auto t = anchorGo->AddComponent<JSTrigger2D>();
    // Type and action are stored before Init, which reads the type to choose the event it
    // registers for. The later Init from OnStart then finds the work done.
    t->triggerType = triggerType;
    t->triggerAction = std::move(triggerAction);
    t->Init();
    return t;
}

Engine::Ref<JSTrigger2D> JSTrigger2D::Create(const Engine::Ref<Engine::SceneObject>& anchorGo,
                                             Engine::EventTriggerType triggerType,
                                             Engine::Callback<void()> triggerActionNoParam) {
    auto t = anchorGo->AddComponent<JSTrigger2D>();
    t->triggerType = triggerType;
    t->triggerActionNoParam = std::move(triggerActionNoParam);
    t->Init();
    return t;
}

Engine::Ref<JSTrigger2D> JSTrigger2D::Create(const Engine::Ref<Engine::SceneObject>& anchorGo,
                                             const Engine::Ref<Engine::SceneObject>&,
                                             Engine::EventTriggerType triggerType, const std::string&) {
    auto t = anchorGo->AddComponent<JSTrigger2D>();
    t->triggerType = triggerType;
    t->Init();
    return t;
}

void JSTrigger2D::Create2(const Engine::Ref<Engine::SceneObject>& anchorGo, const std::vector<int>& types,
                          const std::map<std::string, Action>& actions) {
    for (int type : types) {
        bool present = false;
        for (const auto& t : anchorGo->GetComponents<JSTrigger2D>())
            present = present || static_cast<int>(t->triggerType) == type;
        // Checked before the action lookup, so a type already present needs no action. A repeated
        // type in the list is skipped too, since its first occurrence has just created the
        // trigger. A missing action throws, leaving the triggers made so far in place.
        if (present) continue;
        auto it = actions.find(std::to_string(type));
        if (it == actions.end())
            throw Engine::KeyError("no action for the trigger type " + std::to_string(type));
        Create(anchorGo, static_cast<Engine::EventTriggerType>(type), it->second);
    }
}

void JSTrigger2D::ClearAll(const Engine::Ref<Engine::SceneObject>& go) {
    for (const auto& t : go->GetComponents<JSTrigger2D>()) {
        // The event trigger is shared by the object's triggers: it is emptied and destroyed once.
        if (auto trigger = go->GetComponent<Engine::EventTrigger>()) {
            trigger->triggers.clear();
            Engine::SceneObject::DestroyImmediate(trigger);
        }
        Engine::SceneObject::DestroyImmediate(t);
    }
}

void JSTrigger2D::Init() {
    // Both Create and OnStart come here; without the flag, the entry would be added twice and each
    // event handled twice.
    if (_inited) return;
    _inited = true;
    auto object = sceneObject();
    // The event trigger's entries hold this component; this component does not hold the trigger,
    // so the two never keep each other alive.
    auto _trigger = object->GetComponent<Engine::EventTrigger>();
    if (!_trigger) _trigger = object->AddComponent<Engine::EventTrigger>();
    auto entry = Engine::MakeRef<Engine::EventTrigger::Entry>();
    entry->eventID = triggerType;
    entry->callback.Add(Engine::Callback<void(Engine::Ref<Engine::BaseEventData>)>::Bind(
        Engine::Ref<JSTrigger2D>(this), &JSTrigger2D::Handle));
    _trigger->triggers.push_back(entry);
    // Only a Drag trigger maintains the table: it marks the object when a drag begins and starts
    // the delayed removal when it ends.
    if (triggerType == Engine::EventTriggerType::Drag) {
        Engine::SceneObject* key = object.Get();
        _trigger->AddListener(Engine::EventTriggerType::BeginDrag,
                              [key](Engine::Ref<Engine::BaseEventData>) { _dicDragging()[key] = true; });
        Engine::Ref<JSTrigger2D> self(this);
        _trigger->AddListener(Engine::EventTriggerType::EndDrag, [self](Engine::Ref<Engine::BaseEventData>) {
            if (self && self->sceneObject() && self->sceneObject()->activeInHierarchy())
                self->StartSequence(EndDragLater(self->sceneObject()));
        });
    }
}

Engine::Sequence JSTrigger2D::EndDragLater(Engine::Ref<Engine::SceneObject> object) {
    // The entry outlives the end of the drag by one frame, so that a click from the same release
    // still finds it in Handle and is dropped. The object is taken by value because the sequence
    // goes on after its caller has returned.
    co_await Engine::NextFrame();
    _dicDragging().erase(object.Get());
}

void JSTrigger2D::OnDestroy() {
    // An object that goes in the middle of a drag must not leave the table saying so for good.
    if (auto object = sceneObject()) _dicDragging().erase(object.Get());
}

void JSTrigger2D::DoTrigger() {
    // Takes the same path as a real event but without event data: a click trigger still does
    // nothing during a drag, and an unsupported type only logs.
    Handle(nullptr);
}

void JSTrigger2D::Handle(const Engine::Ref<Engine::BaseEventData>& data) {
    using T = Engine::EventTriggerType;
    switch (triggerType) {
    case T::PointerEnter:
    case T::PointerExit:
    case T::PointerDown:
    case T::PointerUp:
    case T::Drag:
    case T::BeginDrag:
    case T::EndDrag:
        break;
    case T::PointerClick:
        // The table is keyed by object, not by component, so a Drag trigger beside this one on the
        // same object is enough to hold back the click.
        if (_dicDragging().count(sceneObject().Get())) return; // a drag does not end in a click
        break;
    default:
        Engine::Log::Error("暂未实现此触发类型：" + EventTypeName(triggerType));
        return;
    }
    // When both callbacks are set, only the one that takes the event data is called.
    if (triggerAction)
        triggerAction(Engine::Cast<Engine::PointerEventData>(data));
    else
        triggerActionNoParam();
}

// ---- JSTrigger3D

void JSTrigger3D::Call(const std::string& func, const Engine::Ref<Engine::PointerEventData>& e) {
    // An empty name means the event is not bound. Testing it before the target keeps an object
    // that uses only clicks from logging an error on drags and drops.
    if (func.empty()) return;
    if (!triggerTarget) {
        Engine::Log::Error("没有设置事件响应对象！");
        return;
    }
    bool handled = false;
    for (const auto& ref : triggerTarget->GetComponents<JSRef>())
        if (ref->JsOnTriggerFunc) handled = ref->JsOnTriggerFunc(func, e);
    if (!handled) Engine::Log::Error("没有在目标对象(" + triggerTarget->name() + ")上找到此方法：" + func);
}
