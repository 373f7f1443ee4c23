// The clocks of the frame loop.
//
// Scaled time (`deltaTime`, `time`) is what game rules use: it follows `timeScale` and each
// frame's step is capped at `maximumDeltaTime`. Unscaled time follows the same capped steps
// without the scale; real time is the wall clock since start. Under a stepped clock (tests and the
// player's --step) every frame advances by the same amount and nothing sleeps.
#pragma once
#include "engine/reflect/annotations.h"

#include <cstdint>

namespace Engine {

class SCRIPT() Time {
public:
    PROPERTY static float deltaTime() noexcept;
    PROPERTY static float unscaledDeltaTime() noexcept;
    /// Scaled seconds since start (at the beginning of this frame).
    PROPERTY static float time() noexcept;
    PROPERTY static float unscaledTime() noexcept;
    /// Wall-clock seconds since start; under a stepped clock, the stepped total.
    PROPERTY static float realtimeSinceStartup() noexcept;
    /// Scaled seconds since the active scene was last opened.
    PROPERTY static float timeSinceLevelLoad() noexcept;
    PROPERTY static float timeScale() noexcept;
    PROPERTY static void timeScale(float scale); // negative is refused (ArgumentError)
    PROPERTY static float maximumDeltaTime() noexcept;
    PROPERTY static void maximumDeltaTime(float seconds);
    PROPERTY static float fixedDeltaTime() noexcept;
    PROPERTY static void fixedDeltaTime(float seconds);
    /// Scaled time of the current fixed step while one runs, else of the last one.
    PROPERTY static float fixedTime() noexcept;
    PROPERTY static std::int64_t frameCount() noexcept;
    /// Frames per second the loop aims at; -1 or 0: as fast as possible.
    PROPERTY static int targetFrameRate() noexcept;
    PROPERTY static void targetFrameRate(int fps) noexcept;

    /// Makes every following frame last exactly step seconds (0 returns to the real clock).
    NOSCRIPT static void UseSteppedClock(float step) noexcept;
    static bool IsStepped() noexcept;
    static float SteppedStep() noexcept;

    // Driven by the frame loop.
    NOSCRIPT static void BeginFrame();
    NOSCRIPT static void BeginFixedStep();
    NOSCRIPT static void EndFixedSteps();
    NOSCRIPT static void MarkLevelLoad() noexcept;
    NOSCRIPT static void Reset() noexcept; // back to the state at start (tests)
    /// Seconds the loop should still wait this frame to keep the target frame rate.
    NOSCRIPT static double SleepBudget() noexcept;
};

} // namespace Engine
