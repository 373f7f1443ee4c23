/*
 * Advances a timer by the time passed to Update, running a repeating action at each interval and a
 * final one at the end time. Update returns true from the end time on and does not stop the task
 * itself: a further call would run the final action again, so the caller has to act on the result.
 */
#include "core/time/time_task.h"

#include "core/log/debug_helper.h"
#include "engine/base/error.h"

namespace Util {

namespace {

// A failing action is logged with its target's type name and goes no further, so the timer's
// bookkeeping continues.
template <class F>
void Guarded(const char* what, const Engine::Ref<Engine::Object>& target, F&& call) {
    try {
        call();
    } catch (...) {
        std::string name = target.IsNull() ? std::string() : target.Get()->TypeName();
        DebugTools::DebugHelper::LogError(std::string(what) + name + "ex is " +
                                              Engine::DescribeCurrentException(),
                                          DebugTools::DebugTypeEnum::RunningLog);
    }
}

} // namespace

TimeTask::TimeTask(Action over, float time)
    : m_over(std::move(over))
    , m_tagTime(time) {}

TimeTask::TimeTask(Action fun, float time, float updateTime)
    : m_fun(std::move(fun))
    , m_tagTime(time)
    , m_updateTime(updateTime) {}

TimeTask::TimeTask(Action fun, float time, float updateTime, Action over)
    : m_fun(std::move(fun))
    , m_over(std::move(over))
    , m_tagTime(time)
    , m_updateTime(updateTime) {}

TimeTask::TimeTask(ArgAction argFun, float time)
    : m_argFun(std::move(argFun))
    , m_tagTime(time) {}

void TimeTask::NoUse() {
    m_fun.Reset();
    m_over.Reset();
}

// Also clears m_argFun, which NoUse leaves set.
void TimeTask::DropActions() {
    m_fun.Reset();
    m_over.Reset();
    m_argFun.Reset();
}

bool TimeTask::Update(float time) {
    if (m_bIsStop) return false;
    Engine::Ref<TimeTask> keep(this); // an action may drop the last other handle
    m_time += time;
    m_updateCount += time;
    if (m_updateTime > 0 && m_updateCount >= m_updateTime) {
        if (m_fun) {
            // The copy keeps the action alive while it runs, even if it resets m_fun through NoUse
            // or DropActions.
            Action fun = m_fun;
            Guarded("m_fun run error, eventName is ", fun.GetTarget(), [&] { fun(); });
        }
        // Subtracting carries the excess over: steps of 0.4 with interval 1 leave 0.2 after the
        // third. An Update runs m_fun at most once, so a long step is caught up over later ones.
        m_updateCount -= m_updateTime;
    }
    // An m_tagTime of 0 or less means no end.
    if (m_time >= m_tagTime && m_tagTime > 0) {
        if (m_over) {
            Action over = m_over;
            Guarded("m_over run error, eventName is ", over.GetTarget(), [&] { over(); });
        } else if (m_argFun) {
            ArgAction argFun = m_argFun;
            Guarded("m_argFun run error, eventName is ", argFun.GetTarget(), [&] { argFun(keep); });
        }
        return true;
    }
    return false;
}

} // namespace Util
