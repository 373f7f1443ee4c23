/*
 * Measures time by subtracting a stored start from a clock read anew at each call, so nothing has
 * to be updated in between. The server counter works in 32-bit seconds taken from TimeHelper and
 * therefore follows its synchronisation.
 */
#include "core/time/time_counters.h"

#include "core/time/time_helper.h"
#include "engine/scene/time.h"

namespace Util {

std::int64_t LongTimeCounter::LocalTicksNow() {
    return Engine::DateTime::Now().Ticks();
}

void LongTimeCounter::ResetCounter() {
    m_startTime = LocalTicksNow();
}

float LongTimeCounter::GetPassTime() const {
    // A tick is 100 ns: 25,000,000 ticks give 2.5 seconds.
    return static_cast<float>(GetPassLongTime()) * 0.0000001f;
}

std::int64_t LongTimeCounter::GetPassLongTime() const {
    // Local time moves with the time zone, daylight saving and clock changes, so the difference
    // can jump or be negative.
    return LocalTicksNow() - m_startTime;
}

FloatTimeCounter::FloatTimeCounter(float endtime)
    : m_startTime(Engine::Time::time())
    , m_endTime(endtime) {}

float FloatTimeCounter::GetPassTime() const {
    return Engine::Time::time() - m_startTime;
}

float FloatTimeCounter::GetEndTime() const {
    // Falls below 0 after the end: started at 10 with end time 5, it gives -1 at 16.
    return m_endTime - (Engine::Time::time() - m_startTime);
}

void FloatTimeCounter::ResetCounter() {
    m_startTime = Engine::Time::time();
}

namespace {
std::int32_t WrappingDifference(std::int32_t a, std::int32_t b) {
    // Unsigned subtraction wraps where signed overflow would be undefined: -2147483648 minus
    // 2147483647 gives 1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
} // namespace

std::int32_t ServerUnixTimeCounter::GetRemainTime() const {
    return WrappingDifference(m_endTime, TimeHelper::UnixTime());
}

std::string ServerUnixTimeCounter::GetRemainTimeString() const {
    return TimeHelper::SecondToMinString(GetRemainTime());
}

std::string ServerUnixTimeCounter::GetEnterTime() const {
    return TimeHelper::SecondToMinString(WrappingDifference(TimeHelper::UnixTime(), m_startTime));
}

} // namespace Util

namespace Game {

Engine::Ref<HeartbeatTime> HeartbeatTime::Instance() {
    // The Ref is never freed, so it stays valid during static destruction at exit.
    static auto* instance = new Engine::Ref<HeartbeatTime>(Engine::MakeRef<HeartbeatTime>());
    return *instance;
}

} // namespace Game
