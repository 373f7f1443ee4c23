#include "core/time/time_task_manager.h"

#include "engine/scene/time.h"

namespace Util {

Engine::Ref<TimeTask> TimeTaskManager::Added(Engine::Ref<TimeTask> task) {
    m_willAdd.push_back(task);
    return task;
}

Engine::Ref<TimeTask> TimeTaskManager::AddTask(TimeTask::Action fun, float time) {
    return Added(Engine::MakeRef<TimeTask>(std::move(fun), time));
}

Engine::Ref<TimeTask> TimeTaskManager::AddTask(TimeTask::Action fun, float time, float updateTime) {
    return Added(Engine::MakeRef<TimeTask>(std::move(fun), time, updateTime));
}

Engine::Ref<TimeTask> TimeTaskManager::AddTask(TimeTask::Action fun, float time, float updateTime,
                                               TimeTask::Action over) {
    return Added(Engine::MakeRef<TimeTask>(std::move(fun), time, updateTime, std::move(over)));
}

Engine::Ref<TimeTask> TimeTaskManager::AddArgTask(TimeTask::ArgAction fun, float time) {
    return Added(Engine::MakeRef<TimeTask>(std::move(fun), time));
}

void TimeTaskManager::RemoveTask(const Engine::Ref<TimeTask>& task) {
    if (task.IsNull()) return;
    m_willRemove.push_back(task);
}

// Marks the leaving tasks and compacts the running list once, so that ending many tasks in one
// frame costs one pass over the list.
void TimeTaskManager::DrainRemovals() {
    bool any = false;
    for (auto& task : m_willRemove) {
        if (task->listed_ && !task->leaving_) {
            task->leaving_ = true;
            any = true;
        }
    }
    m_willRemove.clear();
    if (!any) return;
    std::erase_if(m_taskList, [](const Engine::Ref<TimeTask>& task) {
        if (!task->leaving_) return false;
        task->leaving_ = task->listed_ = false;
        task->DropActions();
        return true;
    });
}

void TimeTaskManager::Update() {
    if ((m_taskList.empty() && m_willAdd.empty()) || m_isStop) return;

    for (auto& task : m_willAdd) {
        task->listed_ = true;
        m_taskList.push_back(std::move(task));
    }
    m_willAdd.clear();
    DrainRemovals();

    const float dt = Engine::Time::deltaTime() * m_timeScale;
    const unsigned generation = m_generation;
    const std::size_t count = m_taskList.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The walk holds the task: a callback may drop every other handle to it.
        Engine::Ref<TimeTask> task = m_taskList[i];
        m_running = task.Get();
        const bool ended = task->Update(dt);
        m_running = nullptr;
        if (generation != m_generation) { // a callback emptied the service
            task->DropActions();
            break;
        }
        if (ended) m_willRemove.push_back(std::move(task));
    }
}

void TimeTaskManager::OnReleaseAll() {
    for (auto& task : m_taskList) {
        task->listed_ = task->leaving_ = false;
        // The task whose callback empties the service finishes its own tick first.
        if (task.Get() != m_running) task->DropActions();
    }
    for (auto& task : m_willAdd) task->DropActions();
    m_taskList.clear();
    m_willAdd.clear();
    m_willRemove.clear();
    ++m_generation;
}

} // namespace Util
