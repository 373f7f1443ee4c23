/*
 * Keeps the frame loop's clocks in one State, s, which the getters read and BeginFrame advances.
 * BeginFrame measures or steps the frame, caps it and adds the result to the unscaled, scaled and
 * fixed-step totals. TakeFixedSteps then turns the accumulated scaled time into a number of fixed
 * steps, and AdvanceFixedTime moves the fixed clock by one of them. Between BeginFixedStep and
 * EndFixedSteps, deltaTime and time answer with the fixed clock's values.
 */
#include "engine/scene/time.h"

#include "engine/base/error.h"

#include <chrono>

namespace Engine {

namespace {
using Clock = std::chrono::steady_clock;

struct State {
    Clock::time_point start = Clock::now();
    Clock::time_point frameStart = start;
    double real = 0; // seconds since start, at the beginning of this frame
    double scaled = 0;
    double unscaled = 0;
    double levelLoad = 0; // scaled time when the active scene was opened
    double fixed = 0;
    double fixedAccumulated = 0;
    float delta = 0, unscaledDelta = 0;
    float scale = 1;
    float maxDelta = 1.0f / 3.0f;
    float fixedDelta = 0.02f;
    float stepped = 0;
    bool inFixed = false;
    bool first = true;
    std::int64_t frames = 0;
    int targetFps = 60;
};
State s;
} // namespace

float Time::deltaTime() noexcept {
    return s.inFixed ? s.fixedDelta : s.delta;
}
float Time::unscaledDeltaTime() noexcept {
    return s.unscaledDelta;
}
float Time::time() noexcept {
    return static_cast<float>(s.inFixed ? s.fixed : s.scaled);
}
float Time::unscaledTime() noexcept {
    return static_cast<float>(s.unscaled);
}
float Time::realtimeSinceStartup() noexcept {
    // The stepped total moves only in BeginFrame, so it stays the same within a frame; the real
    // clock is read anew at each call.
    if (s.stepped > 0) return static_cast<float>(s.real);
    return std::chrono::duration<float>(Clock::now() - s.start).count();
}
float Time::timeSinceLevelLoad() noexcept {
    return static_cast<float>(s.scaled - s.levelLoad);
}
float Time::timeScale() noexcept {
    return s.scale;
}
void Time::timeScale(float scale) {
    // Written as a negation so that NaN, which fails the comparison, is refused too.
    if (!(scale >= 0)) throw ArgumentError("timeScale must be zero or more");
    s.scale = scale;
}
float Time::maximumDeltaTime() noexcept {
    return s.maxDelta;
}
void Time::maximumDeltaTime(float seconds) {
    if (!(seconds > 0)) throw ArgumentError("maximumDeltaTime must be positive");
    s.maxDelta = seconds;
}
float Time::fixedDeltaTime() noexcept {
    return s.fixedDelta;
}
void Time::fixedDeltaTime(float seconds) {
    if (!(seconds >= 0.0001f)) throw ArgumentError("fixedDeltaTime must be at least 0.0001");
    s.fixedDelta = seconds;
}
float Time::fixedTime() noexcept {
    return static_cast<float>(s.fixed);
}
std::int64_t Time::frameCount() noexcept {
    return s.frames;
}
int Time::targetFrameRate() noexcept {
    return s.targetFps;
}
void Time::targetFrameRate(int fps) noexcept {
    s.targetFps = fps;
}

void Time::UseSteppedClock(float step) noexcept {
    s.stepped = step > 0 ? step : 0;
}
bool Time::IsStepped() noexcept {
    return s.stepped > 0;
}
float Time::SteppedStep() noexcept {
    return s.stepped;
}

void Time::BeginFrame() {
    double raw;
    if (s.stepped > 0) {
        raw = s.stepped;
        s.real += raw;
    } else {
        auto now = Clock::now();
        raw = s.first ? 0.0 : std::chrono::duration<double>(now - s.frameStart).count();
        s.frameStart = now;
        s.real = std::chrono::duration<double>(now - s.start).count();
    }
    if (s.first) raw = s.stepped > 0 ? raw : 0.0;
    s.first = false;
    float step = static_cast<float>(raw);
    if (step > s.maxDelta) step = s.maxDelta;
    s.unscaledDelta = step;
    // The cap comes before the scale: with the default cap, a 2 s stall at scale 2 gives an
    // unscaled step of 1/3 s and a delta of 2/3 s.
    s.delta = step * s.scale;
    s.unscaled += step;
    s.scaled += s.delta;
    s.fixedAccumulated += s.delta;
    ++s.frames;
}

void Time::BeginFixedStep() {
    s.inFixed = true;
}
void Time::EndFixedSteps() {
    s.inFixed = false;
}

void Time::MarkLevelLoad() noexcept {
    s.levelLoad = s.scaled;
}

void Time::Reset() noexcept {
    // The stepped setting outlives the reset, while scale, cap and rates go back to their defaults
    // and State{} reads the clock for a new start.
    float stepped = s.stepped;
    s = State{};
    s.stepped = stepped;
}

double Time::SleepBudget() noexcept {
    if (s.stepped > 0 || s.targetFps <= 0) return 0;
    double frame = 1.0 / s.targetFps;
    // At 60 fps a frame lasts 16.7 ms; 10 ms after BeginFrame, 6.7 ms are left.
    double spent = std::chrono::duration<double>(Clock::now() - s.frameStart).count();
    return frame > spent ? frame - spent : 0;
}

// The fixed-step accumulator lives here so that the loop and the clock agree on it.
int TakeFixedSteps(double& fixedTime) {
    // With 0.05 s accumulated and steps of 0.02 s this returns 2 and leaves about 0.01 s for the
    // next frame.
    int n = 0;
    while (s.fixedAccumulated >= s.fixedDelta && n < 64) {
        s.fixedAccumulated -= s.fixedDelta;
        ++n;
    }
    // At 64 steps the backlog is dropped, so slow frames cannot pile up more and more work: with
    // 0.001 s steps, a 1/3 s frame runs 64 of them and forgets the other 0.27 s.
    if (n == 64) s.fixedAccumulated = 0;
    fixedTime = s.fixed;
    return n;
}
void AdvanceFixedTime() {
    s.fixed += s.fixedDelta;
}

} // namespace Engine
