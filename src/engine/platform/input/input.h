// Input: the fingers on the screen, the mouse, the keys and the text typed, frame by frame.
//
// The window (the mouse acts as finger 0), the player's timed input file and tests feed events
// through Press/Move/Release/Cancel, TypeText and the key calls; they take effect at the start of
// the next frame's updates, in the order they were fed, so everything that runs in a frame sees
// the same touches. A finger appears with phase Began in the first frame, Moved or Stationary
// while it stays, and Ended (or Canceled) in the frame after it lifted; then it is gone.
//
//     for (const Touch& t : Input::touches())
//         if (t.phase == TouchPhase::Began) StartDrag(t.fingerId, t.position);
//
// Axes: "Mouse X" is the pointer's horizontal movement in this frame, in pixels × 0.1 (the mouse,
// or the finger that moved; a finger coming down is no movement); "Mouse ScrollWheel" is 0.1 a notch of the
// wheel turned in this frame, positive away from the user. The gyroscope's gravity comes from the device
// profile until something sets it.
//
// Positions are screen pixels from the lower left. Main thread only.
#pragma once
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"

#include <string>
#include <vector>

namespace Engine {

enum class SCRIPT() TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

/// One finger in this frame.
struct SCRIPT() Touch {
    int fingerId = 0;
    Vector2 position;
    /// Where the finger came down.
    Vector2 rawPosition;
    /// Movement since the previous frame.
    Vector2 deltaPosition;
    /// Seconds since the previous change of this finger.
    float deltaTime = 0;
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

/// The keys that the UI reads (text input and navigation); letters arrive as typed text.
enum class SCRIPT() KeyCode {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Delete = 127,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Home = 278,
    End = 279,
};

class SCRIPT() Input {
public:
    /// The finger that the mouse plays.
    static constexpr int kMouseFinger = 0;

    PROPERTY static int touchCount() noexcept;
    /// Throws OutOfRangeError outside 0..touchCount-1.
    static Touch GetTouch(int index);
    PROPERTY static std::vector<Touch> touches();
    NOSCRIPT static const std::vector<Touch>& Touches() noexcept;

    /// Where the mouse is (or the last finger was).
    PROPERTY static Vector2 mousePosition() noexcept;
    /// Button 0 is the left one; it is also finger 0.
    static bool GetMouseButton(int button) noexcept;
    static bool GetMouseButtonDown(int button) noexcept;
    static bool GetMouseButtonUp(int button) noexcept;

    /// "Mouse X" or "Mouse ScrollWheel" in this frame; throws ArgumentError for another name.
    static float GetAxis(const std::string& axisName);
    /// The gravity that the gyroscope reports, in g, in the screen's frame (x right, y up, z out
    /// of the screen): the device profile's until SetGravity.
    PROPERTY static Vector3 gravity() noexcept;

    static bool GetKey(KeyCode key) noexcept;
    static bool GetKeyDown(KeyCode key) noexcept;
    static bool GetKeyUp(KeyCode key) noexcept;
    /// The text typed in this frame (UTF-8).
    PROPERTY static std::string inputString();
    /// Whether something should receive typed text (an input field has the focus); the window
    /// turns its text input on and off with it.
    PROPERTY static bool imeRequested() noexcept;
    PROPERTY static void imeRequested(bool on) noexcept;

    // Feeding: the window, the input file and tests. A press of a finger that is down moves it;
    // a move or release of a finger that is not down is ignored.
    static void PressTouch(int fingerId, Vector2 position);
    static void MoveTouch(int fingerId, Vector2 position);
    static void ReleaseTouch(int fingerId, Vector2 position);
    static void CancelTouch(int fingerId);
    /// The mouse moved without a button (for hover); with the left button down it moves finger 0.
    static void MoveMouse(Vector2 position);
    static void PressMouse(int button, Vector2 position);
    static void ReleaseMouse(int button, Vector2 position);
    /// The wheel turned by notches (positive away from the user; fractions for fine wheels).
    static void ScrollMouse(float notches);
    /// What the gyroscope reports from the next frame on.
    static void SetGravity(Vector3 g);
    static void TypeText(std::string text);
    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);

    /// Applies what was fed since the last frame; the frame loop calls it before the updates.
    NOSCRIPT static void BeginFrame();
    /// Joins the frame loop now, so that a later subscriber to the same step sees this frame's
    /// touches (the UI's event processing).
    NOSCRIPT static void EnsureHooked();
    /// Forgets every finger, key and queued event (tests).
    NOSCRIPT static void Reset();
};

} // namespace Engine
