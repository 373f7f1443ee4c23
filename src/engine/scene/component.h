// Component: behaviour attached to a SceneObject.
//
// A component belongs to its object; it ends when it or the object is destroyed. Its callbacks,
// in the order of its life:
//   OnCreate    once, when its object is first active (inside AddComponent on an active
//               object; stored fields are already set)
//   OnEnable    whenever it becomes active and enabled
//   OnStart     once, before its first update
//   OnFixedUpdate, OnUpdate, OnLateUpdate   every fixed step / frame while active and enabled
//   OnDisable   whenever it stops being active and enabled
//   OnDestroy   once, when destroyed, only if OnCreate ran
// A component may deactivate or destroy itself or anything else inside any callback. An
// exception ends that callback only and is logged. A component that does not override OnUpdate,
// OnLateUpdate or OnFixedUpdate costs nothing per frame after its first.
#pragma once
#include "engine/base/callback.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/type_info.h"
#include "engine/reflect/value.h"

#include <string>
#include <vector>

namespace Engine {

class SceneObject;
class Transform;
class Sequence;
class SequenceRun;

class SCRIPT() Component : public Object {
public:
    /// Components are made by AddComponent (or templates), never alone.
    NOSCRIPT Component();
    ~Component() override;

    /// The object this component is attached to.
    PROPERTY Ref<SceneObject> sceneObject() const;
    PROPERTY Ref<Transform> transform() const;
    /// Raw access for the engine's own hot paths; null once detached.
    NOSCRIPT SceneObject* Owner() const noexcept { return owner_; }

    PROPERTY bool enabled() const noexcept { return enabled_; }
    PROPERTY void enabled(bool on);
    /// Active in the hierarchy, enabled, and OnEnable has run.
    PROPERTY bool isActiveAndEnabled() const noexcept { return enableCalled_; }

    PROPERTY std::string name() const;
    PROPERTY std::string tag() const;

    template <class T>
    Ref<T> GetComponent() const;
    /// The first component of type on this object (scripts: c:GetComponent(T)).
    Ref<Component> GetComponent(const Reflect::TypeInfo* type) const;

    /// Starts a sequence on this component. Its first step runs inside this call. It ends when it
    /// returns, when it is stopped, or when this object is deactivated or destroyed; then its
    /// locals are destroyed. Starting on an inactive object is refused (StateError).
    NOSCRIPT Ref<SequenceRun> StartSequence(Sequence sequence);
    /// Starts a sequence driven by two functions, for scripts: the first step waits on what
    /// next() returns; each later step first asks done() and ends when it says so, else waits
    /// on next() again. What next() returns is a wait (see Wait::From): none for the next
    /// frame, a number of seconds, a Wait, a SequenceRun or an operation. The sequence also ends
    /// when either function becomes unset (its script environment went away).
    Ref<SequenceRun> StartGenerator(Callback<Value()> next, Callback<bool()> done);
    /// Stops the sequence; none, finished and foreign ones are ignored. It may be the sequence
    /// that is running this very call: it ends at its next wait.
    void StopSequence(const Ref<SequenceRun>& run);
    void StopAllSequences();

    /// Lower runs first; components of equal order run in the order they were enabled.
    virtual int ExecutionOrder() const { return 0; }

protected:
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate();
    virtual void OnLateUpdate();
    virtual void OnFixedUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnFocus(bool focused) {}
    virtual void OnPause(bool paused) {}
    virtual void OnLowMemory() {}
    virtual void OnQuit() {}
    /// Called as soon as the component is attached, before its stored fields are set and before
    /// OnCreate; a component adds what it needs on its object here (a UI element its RectTransform),
    /// however it was added: by C++, by the type table or by a template.
    virtual void OnAttached() {}

private:
    friend class SceneObject;
    friend class ComponentRuntime;
    friend class PhaseList;
    friend class SequenceRun;
    friend class ComponentNotices;

    SceneObject* owner_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool enableCalled_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroying_ = false;
    // Which per-frame lists this component has proven that it does not need.
    bool noUpdate_ = false, noLateUpdate_ = false, noFixedUpdate_ = false;
    int slot_[3] = {-1, -1, -1};
    std::vector<Ref<SequenceRun>> sequences_;
};

} // namespace Engine
