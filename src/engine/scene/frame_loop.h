// The frame loop and the application's notices.
//
// One frame, in order:
//   1. clocks; input and queued messages (Input event, MainQueue, log lines of other threads)
//   2. fixed steps (as many as the scaled time asks for)
//   3. OnStart of new components, then OnUpdate
//   4. sequences waiting on a frame, a time, a test or an operation
//   5. OnLateUpdate
//   6. drawing (the Draw event)
//   7. sequences waiting on the end of the frame; the EndOfFrame event
//   8. objects destroyed with Destroy(); memory of destroyed objects is released
// The loop runs on the main thread. An exception in any callback ends that callback only.
#pragma once
#include "engine/base/callback.h"

#include <functional>

namespace Engine {

class FrameLoop {
public:
    /// Runs one frame.
    static void Step();
    /// Runs frames until Quit() (or until frames have run, when frames > 0), sleeping to keep the
    /// target frame rate unless the clock is stepped. Returns the number of frames run.
    static std::int64_t Run(std::int64_t frames = 0);
    /// Asks the loop to stop after the current frame; components receive OnQuit first.
    static void Quit();
    static bool QuitRequested() noexcept;
    /// Ends everything: scenes, objects, sequences; resets the clocks (tests call it between cases).
    static void Shutdown();

    // Hooks for the engine's subsystems, in frame order.
    static Event<>& Input();
    static Event<>& BeforeUpdate();
    static Event<>& Draw();
    static Event<>& EndOfFrame();
    static Event<>& Quitting();
};

/// The application's state as the platform reports it. Components receive OnFocus, OnPause,
/// OnLowMemory and OnQuit; services subscribe to the events.
class Application {
public:
    static bool isFocused() noexcept;
    static bool isPaused() noexcept;
    static bool isPlaying() noexcept;
    static void SendFocus(bool focused);
    static void SendPause(bool paused);
    static void SendLowMemory();

    static Event<bool>& focusChanged();
    static Event<bool>& pauseChanged();
    static Event<>& lowMemory();
};

} // namespace Engine
