/*
 * Implements the calls that game code makes on a component: reaching its object, switching it on
 * and off, and running sequences. Calls that need the component alive throw on a destroyed handle.
 * Changes of state are handed to ComponentRuntime, which decides what callbacks follow.
 */
#include "engine/scene/component.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/sequence.h"

namespace Engine {

Component::Component() = default;
Component::~Component() = default;

Ref<SceneObject> Component::sceneObject() const {
    if (!IsAlive()) ThrowDestroyedHandle(this);
    return Ref<SceneObject>(owner_);
}

Ref<Transform> Component::transform() const {
    if (!IsAlive() || !owner_) ThrowDestroyedHandle(this);
    return owner_->transform();
}

std::string Component::name() const {
    return sceneObject()->name();
}
std::string Component::tag() const {
    return sceneObject()->tag();
}

Ref<Component> Component::GetComponent(const Reflect::TypeInfo* type) const {
    if (!IsAlive()) ThrowDestroyedHandle(this);
    if (!owner_) return nullptr;
    return owner_->GetComponent(type);
}

void Component::enabled(bool on) {
    if (!IsAlive()) ThrowDestroyedHandle(this);
    if (enabled_ == on) return;
    // Set first because Sync() reads it to choose between OnEnable and OnDisable; on an inactive
    // object neither runs.
    enabled_ = on;
    ComponentRuntime::Sync(this);
}

// A component that does not override a per-frame hook reaches these bodies once; it then leaves
// the list for good, so that it costs nothing in later frames.
void Component::OnUpdate() {
    // Keeps Sync() from joining the list again on a later enable. An override that calls this body
    // leaves the list too.
    noUpdate_ = true;
    ComponentRuntime::List(Phase::Update).Leave(this);
}
void Component::OnLateUpdate() {
    noLateUpdate_ = true;
    ComponentRuntime::List(Phase::LateUpdate).Leave(this);
}
void Component::OnFixedUpdate() {
    noFixedUpdate_ = true;
    ComponentRuntime::List(Phase::FixedUpdate).Leave(this);
}

Ref<SequenceRun> Component::StartSequence(Sequence sequence) {
    if (!IsAlive()) ThrowDestroyedHandle(this);
    if (!owner_ || !owner_->activeInHierarchy() || destroying_)
        throw StateError("a sequence cannot start on the inactive object '" + (owner_ ? owner_->name() : "") +
                         "'");
    if (!sequence.Valid()) throw ArgumentError("StartSequence: the sequence is empty");
    Ref<SequenceRun> run(new SequenceRun(this, sequence.Release()));
    // Stored before the first step, so that StopAllSequences() called from inside that step finds
    // this run as well.
    sequences_.push_back(run);
    run->Step();
    return run;
}

void Component::StopSequence(const Ref<SequenceRun>& run) {
    if (run.IsNull() || run->owner_ != this) return;
    run->Stop();
}

void Component::StopAllSequences() {
    ComponentRuntime::StopSequencesOf(this);
}

} // namespace Engine
