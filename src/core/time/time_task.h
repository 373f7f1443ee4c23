// TimeTask: one timer of the timer service, on scaled game time.
//
// A task collects the frame times given to Update. A repeating task calls its tick action each
// time a full interval has been collected (at most once a frame, the remainder carried over); a
// task with a target time ends when its elapsed time reaches it, calling its end action. An
// exception from an action is logged on RunningLog and the task carries on as if the action had
// returned. The service (TimeTaskManager) makes the tasks; a handle stays good for as long as it
// is held, and an ended or removed task keeps its times but lets go of its actions.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"

namespace Util {

class TimeTaskManager;

class SCRIPT(Lua) TimeTask final : public Engine::Object {
public:
    using Action = Engine::Callback<void()>;
    using ArgAction = Engine::Callback<void(Engine::Ref<TimeTask>)>;

    /// One-shot: over is called once time seconds have passed.
    TimeTask(Action over, float time);
    /// Repeating: fun every updateTime seconds; ends silently after time seconds when time > 0.
    TimeTask(Action fun, float time, float updateTime);
    TimeTask(Action fun, float time, float updateTime, Action over);
    /// One-shot whose end action receives the task.
    TimeTask(ArgAction argFun, float time);

    /// Elapsed time over target time; not clamped, and undefined for a task without target.
    float GetToGetherPer() const noexcept { return m_time / m_tagTime; }
    float GetPassTime() const noexcept { return m_time; }
    /// May be negative.
    float GetRemainingTime() const noexcept { return m_tagTime - m_time; }
    /// Drops the tick action and the end action m_over (m_argFun stays).
    void NoUse();
    /// Pauses the task: no time passes for it until Work.
    void Stop() noexcept { m_bIsStop = true; }
    void Work() noexcept { m_bIsStop = false; }

    /// Lets time pass for the task; true once it has ended.
    bool Update(float time);

    Action m_fun;
    ArgAction m_argFun;
    Action m_over;
    /// Seconds since the task was made.
    float m_time = 0;
    /// The task ends when m_time reaches it; 0 or less: never.
    float m_tagTime = 0;
    /// Time collected towards the next tick.
    float m_updateCount = 0;
    /// The tick interval; 0 or less: no ticks (-1 for one-shot tasks).
    float m_updateTime = -1;
    bool m_bIsStop = false;

private:
    friend class TimeTaskManager;
    void DropActions();

    // The service's bookkeeping: whether the task is in its running list, and whether it is
    // marked to leave it at the next drain.
    bool listed_ = false;
    bool leaving_ = false;
};

} // namespace Util
