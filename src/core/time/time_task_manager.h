// TimeTaskManager: the timer service. One-shot and repeating callbacks on scaled game time,
// ticked once per frame by the application root.
//
//     auto task = TimeTaskManager::Instance()->AddTask([] { ... }, 2.0f);        // once, after 2 s
//     TimeTaskManager::Instance()->AddTask(onTick, 0, 1.0f);                     // every second
//     TimeTaskManager::Instance()->RemoveTask(task);
//
// Additions and removals are buffered: a task added during a tick is first ticked in the next
// frame, and a removed or ended task leaves the running list at the start of the next tick.
// Clear (or OnReleaseAll) from inside a task's callback empties everything at once and ends that
// frame's walk. The service survives the application reset and is never registered. Main
// thread only. A tick with nothing to do allocates nothing.
#pragma once
#include "core/singleton/single_instance.h"
#include "core/time/time_task.h"
#include "engine/reflect/annotations.h"

#include <vector>

namespace Util {

class SCRIPT(Lua) TimeTaskManager final : public SingleInstance::SingleInstance<TimeTaskManager> {
public:
    /// One-shot: fun runs once time seconds have passed.
    Engine::Ref<TimeTask> AddTask(TimeTask::Action fun, float time);
    /// Repeating: fun every updateTime seconds; ends silently after time seconds when time > 0.
    Engine::Ref<TimeTask> AddTask(TimeTask::Action fun, float time, float updateTime);
    /// Repeating, calling over when it ends.
    Engine::Ref<TimeTask> AddTask(TimeTask::Action fun, float time, float updateTime, TimeTask::Action over);
    /// One-shot whose end action receives the task.
    Engine::Ref<TimeTask> AddArgTask(TimeTask::ArgAction fun, float time);

    /// Takes the task out at the next tick; none, ended and foreign tasks are ignored.
    void RemoveTask(const Engine::Ref<TimeTask>& task);

    /// The tick: called once per frame by the application root.
    NOSCRIPT void Update();

    /// Empties all three lists at once.
    void OnReleaseAll() override;
    void Clear() { OnReleaseAll(); }

    /// Freezes every task (no time passes, no list changes) until Start.
    void Stop() noexcept { m_isStop = true; }
    void Start() noexcept { m_isStop = false; }

    bool IsNeedRegister() const override { return false; }

    /// The running tasks, in the order of adding (for tools and tests).
    const std::vector<Engine::Ref<TimeTask>>& Tasks() const noexcept { return m_taskList; }

private:
    friend class SingleInstance::SingleInstance<TimeTaskManager>;
    TimeTaskManager() = default;

    Engine::Ref<TimeTask> Added(Engine::Ref<TimeTask> task);
    void DrainRemovals();

    std::vector<Engine::Ref<TimeTask>> m_taskList;
    std::vector<Engine::Ref<TimeTask>> m_willAdd;
    std::vector<Engine::Ref<TimeTask>> m_willRemove;
    float m_timeScale = 1;
    bool m_isStop = false;
    // Changes whenever the lists are emptied, so that a walk under way knows to end.
    unsigned m_generation = 0;
    TimeTask* m_running = nullptr; // the task being ticked
};

} // namespace Util

namespace Util::SingleInstance {
/// The service's instance, as scripts see it (TimeTaskManager.Instance).
using SingleInstance_TimeTaskManager SCRIPT(Lua) = SingleInstance<TimeTaskManager>;
} // namespace Util::SingleInstance
