// Small counters of passed time on the three clocks: the device clock (LongTimeCounter), game
// time (FloatTimeCounter) and the server's clock (ServerUnixTimeCounter); and HeartbeatTime,
// which holds the scripts' function for the server time in milliseconds.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <string>

namespace Util {

/// Time since a start on the device's local clock.
class LongTimeCounter final : public Engine::Object {
public:
    LongTimeCounter() { ResetCounter(); }
    /// Starts again from now.
    void ResetCounter();
    /// Seconds since the start.
    float GetPassTime() const;
    /// Ticks of 100 ns since the start.
    std::int64_t GetPassLongTime() const;

    /// Local clock ticks (100 ns since 0001-01-01) at the start.
    std::int64_t m_startTime = 0;

    /// The local clock now, in ticks.
    static std::int64_t LocalTicksNow();
};

/// Time since a start in game time (seconds since the application started), with an end time
/// for counting down.
struct FloatTimeCounter {
    explicit FloatTimeCounter(float endtime = 0);
    /// A counter started now, without end time.
    static FloatTimeCounter Now() { return FloatTimeCounter(0); }

    float GetPassTime() const;
    /// The time left: m_endTime minus the time passed.
    float GetEndTime() const;
    void AddStartTime(float time) { m_startTime += time; }
    void ResetCounter();

    float m_startTime = 0;
    float m_endTime = 0;
};

/// A span between two Unix seconds on the server's clock.
class ServerUnixTimeCounter final : public Engine::Object {
public:
    void SetStartTime(std::int32_t unitTime) { m_startTime = unitTime; }
    void SetEndTime(std::int32_t unitTime) { m_endTime = unitTime; }
    /// Seconds until the end; negative once it has passed.
    std::int32_t GetRemainTime() const;
    /// The remaining seconds as "mm:ss".
    std::string GetRemainTimeString() const;
    /// The seconds since the start as "mm:ss".
    std::string GetEnterTime() const;

    std::int32_t m_startTime = 0;
    std::int32_t m_endTime = 0;
};

} // namespace Util

namespace Game {

/// The server time in milliseconds, as the Lua scripts supply it. Components that need it read
/// HeartbeatTime::Instance()->GetMilliServerTime().
class SCRIPT(Lua) HeartbeatTime final : public Engine::Object {
public:
    PROPERTY static Engine::Ref<HeartbeatTime> Instance();
    /// getMill() when the scripts have set it, else 0.
    std::int64_t GetMilliServerTime() const { return getMill ? getMill() : 0; }

    /// Set by the scripts: returns the server time in milliseconds.
    static inline Engine::Callback<std::int64_t()> getMill;
};

} // namespace Game
