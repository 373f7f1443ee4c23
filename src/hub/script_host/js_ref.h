// Components through which the hub's JavaScript gives scene objects behaviour: JSRef (the home
// of one JavaScript behaviour, with its life-cycle callbacks and a table of named references),
// JSTrigger2D (UI events to script calls), JSTrigger3D (pointer events on 3D objects to named
// handlers of the target's behaviours) and the named-reference dictionaries.
//
//     auto ref = JSRef::AddJSBehaviour(object, "Door");   // none until the scripts are ready
//     JSTrigger2D::Create(button, Engine::EventTriggerType::PointerClick, [] { ... });
//
// Callbacks a behaviour sets are dropped when its object goes, so nothing calls into a
// released environment. Components of their objects; main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"
#include "engine/ui/event_system.h"

#include <map>
#include <string>
#include <vector>

/// Named references to engine objects, filled by scene templates.
class SCRIPT(JS) StringUnityObjectDictionary final : public Engine::Object {
public:
    std::map<std::string, Engine::Ref<Engine::Component>> dictionary;
};

class SCRIPT(JS) StringGameObjectDictionary final : public Engine::Object {
public:
    std::map<std::string, Engine::Ref<Engine::SceneObject>> dictionary;
};

class SCRIPT(JS) JSRef final : public Engine::Component {
public:
    /// One entry of the older form of the bind table.
    struct SCRIPT(JS) HotJsArg {
        std::string name;
        Engine::Ref<Engine::Component> value;
    };
    using OnTriggerFunc = Engine::Callback<bool(std::string, Engine::Ref<Engine::PointerEventData>)>;

    /// None while the scripts are not ready; else a new JSRef whose behaviour jsName is made.
    static Engine::Ref<JSRef> AddJSBehaviour(const Engine::Ref<Engine::SceneObject>& go,
                                             const std::string& jsName);
    /// Once: calls "appInitJsBehaviour"(JsName, this); the scripts must call SetJSObject in it.
    void InitJSBehaviour();
    void SetJSObject(Engine::Value jsobj);
    Engine::Value GetJSObject();
    PROPERTY std::map<std::string, Engine::Ref<Engine::Component>> ReferencesObject();
    void SetReference(const std::string& field, const Engine::Ref<Engine::Component>& obj);
    std::vector<std::string> GetAllBindKeys();
    Engine::Ref<Engine::Component> GetBind(const std::string& name);
    PROPERTY bool inited() const { return _inited; }

    STORED() std::string JsName;
    Engine::Callback<void()> JsAwake, JsStart, JsOnEnable, JsOnDisable, JsOnDestroy, JsOnRebind;
    Engine::Callback<void(bool)> JsOnApplicationPause;
    OnTriggerFunc JsOnTriggerFunc;
    std::vector<HotJsArg> _args;

    std::string TypeName() const override { return "JSRef"; }

protected:
    void OnCreate() override;
    void OnStart() override { JsStart(); }
    void OnEnable() override { JsOnEnable(); }
    void OnDisable() override { JsOnDisable(); }
    void OnPause(bool paused) override { JsOnApplicationPause(paused); }
    void OnDestroy() override;
    void OnQuit() override { Clear(); }

private:
    void MoveArgs();
    void Clear();
    static inline std::string _prepareJsName;
    std::map<std::string, Engine::Ref<Engine::Component>> _referencesObject;
    bool _inited = false;
    Engine::Value _jsobj;
};

class SCRIPT(JS) JSTrigger2D final : public Engine::Component {
public:
    using Action = Engine::Callback<void(Engine::Ref<Engine::PointerEventData>)>;

    static Engine::Ref<JSTrigger2D> Create(const Engine::Ref<Engine::SceneObject>& anchorGo,
                                           Engine::EventTriggerType triggerType, Action triggerAction);
    static Engine::Ref<JSTrigger2D> Create(const Engine::Ref<Engine::SceneObject>& anchorGo,
                                           Engine::EventTriggerType triggerType,
                                           Engine::Callback<void()> triggerActionNoParam);
    /// A trigger of the type with neither callback set.
    static Engine::Ref<JSTrigger2D> Create(const Engine::Ref<Engine::SceneObject>& anchorGo,
                                           const Engine::Ref<Engine::SceneObject>& triggerTarget,
                                           Engine::EventTriggerType triggerType,
                                           const std::string& triggerFunc);
    /// One trigger per listed type the anchor lacks, its action under the type's decimal text.
    static void Create2(const Engine::Ref<Engine::SceneObject>& anchorGo, const std::vector<int>& triggerType,
                        const std::map<std::string, Action>& triggerActionNoParam);
    /// Removes every trigger of the object with its event-trigger component, at once.
    static void ClearAll(const Engine::Ref<Engine::SceneObject>& go);
    void DoTrigger();
    /// Any object at all is in a drag.
    PROPERTY static bool isDragging();

    STORED() Engine::EventTriggerType triggerType = Engine::EventTriggerType::PointerClick;
    Action triggerAction;
    Engine::Callback<void()> triggerActionNoParam;

    std::string TypeName() const override { return "JSTrigger2D"; }

protected:
    void OnStart() override { Init(); }
    void OnDestroy() override;

private:
    void Init();
    void Handle(const Engine::Ref<Engine::BaseEventData>& data);
    static Engine::Sequence EndDragLater(Engine::Ref<Engine::SceneObject> object);
    static std::map<Engine::SceneObject*, bool>& _dicDragging();
    bool _inited = false;
};

class SCRIPT(JS) JSTrigger3D final : public Engine::Component,
                                     public Engine::IPointerClickHandler,
                                     public Engine::IDragHandler,
                                     public Engine::IDropHandler {
public:
    Engine::Ref<Engine::SceneObject> triggerTarget;
    STORED() std::string clickFunc;
    STORED() std::string dragFunc;
    STORED() std::string dropFunc;

    NOSCRIPT void OnPointerClick(const Engine::Ref<Engine::PointerEventData>& e) override {
        Call(clickFunc, e);
    }
    NOSCRIPT void OnDrag(const Engine::Ref<Engine::PointerEventData>& e) override { Call(dragFunc, e); }
    NOSCRIPT void OnDrop(const Engine::Ref<Engine::PointerEventData>& e) override { Call(dropFunc, e); }

    std::string TypeName() const override { return "JSTrigger3D"; }

private:
    void Call(const std::string& func, const Engine::Ref<Engine::PointerEventData>& e);
};
