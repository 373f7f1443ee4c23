/*
 * Schedules delayed calls as sequences owned by the component.
 */
#include "core/time/late_call_helper.h"

#include "engine/scene/scene_object.h"

namespace Util {

namespace {
// fun is taken by value so that the suspended sequence owns it; a reference could dangle before
// the wait ends.
Engine::Sequence CallLater(Engine::Callback<void()> fun, float time) {
    // Only an exact 0 chooses the next frame.
    if (time != 0)
        co_await Engine::Seconds(time);
    else
        co_await Engine::NextFrame();
    if (fun) fun();
}
} // namespace

Engine::Ref<Engine::SequenceRun> LateCallHelper::LateCall(Engine::Callback<void()> fun, float time) {
    Engine::SceneObject* object = Owner();
    if (!object || !object->activeInHierarchy()) return nullptr;
    return StartSequence(CallLater(std::move(fun), time));
}

void LateCallHelper::StopTask(const Engine::Ref<Engine::SequenceRun>& task) {
    if (task.IsNull()) return;
    StopSequence(task);
}

void LateCallHelper::OnDisable() {
    StopAllSequences();
}

} // namespace Util
