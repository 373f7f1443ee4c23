// The frame loop and the application's notices.
//
// One frame, in order:
//   1. clocks; input and queued messages (Input event, MainQueue, log lines of other threads)
//   2. fixed steps (as many as the scaled time asks for): OnFixedUpdate, then the physics step
//   3. OnStart of new components, then OnUpdate
//   4. sequences waiting on a frame, a time, a test or an operation; then the AfterUpdate hook
//      (animators)
//   5. OnLateUpdate; then the AfterLateUpdate hook (solvers that adjust the pose); then the
//      PlaceCameras hook (camera rigs place their cameras); then the GUI pass (the Gui event)
//   6. drawing (the Draw event)
//   7. sequences waiting on the end of the frame; the EndOfFrame event
//   8. objects destroyed with Destroy(); memory of destroyed objects is released
// The loop runs on the main thread. An exception in any callback ends that callback only.
#pragma once
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"

#include <functional>

namespace Engine {

/// Scripts may ask the loop to quit; running frames and the hooks are the player's.
class SCRIPT() FrameLoop {
public:
    /// Runs one frame.
    NOSCRIPT static void Step();
    /// Runs frames until Quit() (or until frames have run, when frames > 0), sleeping to keep the
    /// target frame rate unless the clock is stepped. Returns the number of frames run.
    NOSCRIPT static std::int64_t Run(std::int64_t frames = 0);
    /// Asks the loop to stop after the current frame; components receive OnQuit first.
    static void Quit();
    static bool QuitRequested() noexcept;
    /// Ends everything: scenes, objects, sequences; resets the clocks (tests call it between cases).
    NOSCRIPT static void Shutdown();

    // Hooks for the engine's subsystems, in frame order.
    NOSCRIPT static Event<>& Input();
    /// After the fixed updates of each fixed step (the physics worlds step here).
    NOSCRIPT static Event<>& AfterFixedUpdate();
    NOSCRIPT static Event<>& BeforeUpdate();
    NOSCRIPT static Event<>& Gui();
    NOSCRIPT static Event<>& AfterUpdate();
    NOSCRIPT static Event<>& AfterLateUpdate();
    /// After the pose solvers: cameras that follow rigs take their places for the frame.
    NOSCRIPT static Event<>& PlaceCameras();
    NOSCRIPT static Event<>& Draw();
    NOSCRIPT static Event<>& EndOfFrame();
    NOSCRIPT static Event<>& Quitting();
};

/// The application's state as the platform reports it. Components receive OnFocus, OnPause,
/// OnLowMemory and OnQuit; services subscribe to the events.
class SCRIPT() Application {
public:
    PROPERTY static bool isFocused() noexcept;
    PROPERTY static bool isPaused() noexcept;
    PROPERTY static bool isPlaying() noexcept;
    // The platform's notices; scripts receive them, they do not send them.
    NOSCRIPT static void SendFocus(bool focused);
    NOSCRIPT static void SendPause(bool paused);
    NOSCRIPT static void SendLowMemory();

    NOSCRIPT static Event<bool>& focusChanged();
    NOSCRIPT static Event<bool>& pauseChanged();
    NOSCRIPT static Event<>& lowMemory();
};

} // namespace Engine
