// The clocks of the frame loop.
//
// Scaled time (`deltaTime`, `time`) is what game rules use: it follows `timeScale` and each
// frame's step is capped at `maximumDeltaTime`. Unscaled time follows the same capped steps
// without the scale; real time is the wall clock since start. Under a stepped clock (tests and the
// player's --step) every frame advances by the same amount and nothing sleeps.
#pragma once
#include <cstdint>

namespace Engine {

class Time {
public:
    static float deltaTime() noexcept;
    static float unscaledDeltaTime() noexcept;
    /// Scaled seconds since start (at the beginning of this frame).
    static float time() noexcept;
    static float unscaledTime() noexcept;
    /// Wall-clock seconds since start; under a stepped clock, the stepped total.
    static float realtimeSinceStartup() noexcept;
    /// Scaled seconds since the active scene was last opened.
    static float timeSinceLevelLoad() noexcept;
    static float timeScale() noexcept;
    static void timeScale(float scale); // negative is refused (ArgumentError)
    static float maximumDeltaTime() noexcept;
    static void maximumDeltaTime(float seconds);
    static float fixedDeltaTime() noexcept;
    static void fixedDeltaTime(float seconds);
    /// Scaled time of the current fixed step while one runs, else of the last one.
    static float fixedTime() noexcept;
    static std::int64_t frameCount() noexcept;
    /// Frames per second the loop aims at; -1 or 0: as fast as possible.
    static int targetFrameRate() noexcept;
    static void targetFrameRate(int fps) noexcept;

    /// Makes every following frame last exactly step seconds (0 returns to the real clock).
    static void UseSteppedClock(float step) noexcept;
    static bool IsStepped() noexcept;
    static float SteppedStep() noexcept;

    // Driven by the frame loop.
    static void BeginFrame();
    static void BeginFixedStep();
    static void EndFixedSteps();
    static void MarkLevelLoad() noexcept;
    static void Reset() noexcept; // back to the state at start (tests)
    /// Seconds the loop should still wait this frame to keep the target frame rate.
    static double SleepBudget() noexcept;
};

} // namespace Engine
