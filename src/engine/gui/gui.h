// The immediate-mode GUI: controls that a component draws with plain calls, every frame.
//
// Components that derive from GUIBehaviour (scripts: a GUICallback component with its onGUI
// function) get OnGUI in the GUI pass, which runs after the late updates: once for the layout
// step, once for each input event of the frame (a press, a drag, a release, a key or typed
// text), and once more to draw. The calls return what the event did (a button whether it was
// clicked, a text field its new text), so the same code serves every step:
//
//     void OnGUI() override {
//         GUILayout::BeginArea({0, 200, 1080, 190});
//         m_command = GUILayout::TextField(m_command, {GUILayout::Height(96)});
//         if (GUILayout::Button("Send", {GUILayout::Height(77)})) Send(m_command);
//         GUILayout::EndArea();
//     }
//
// Rectangles are screen pixels from the top left, y downwards. What the drawing step makes is
// drawn in one overlay over everything else, canvases included, with the engine's fonts (with
// their fallbacks) and UI shader. A finger that comes down on a window or a control of the last
// pass belongs to the GUI: the canvases below never see it. The texts drawn by the last pass
// stay readable for tests (GUI::drawnTexts). While no GUI callback is enabled the pass does
// nothing at all. Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/gui/gui_style.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace Engine {

/// What the current step of the GUI pass is for.
enum class SCRIPT() EventType {
    MouseDown = 0,
    MouseUp = 1,
    MouseDrag = 3,
    KeyDown = 4,
    Repaint = 7,
    Layout = 8,
    Used = 12,
};

/// The event of the current step.
class SCRIPT() GUIEvent {
public:
    PROPERTY static EventType type() noexcept;
    /// Where the finger is, in GUI pixels (top left origin).
    PROPERTY static Vector2 mousePosition() noexcept;
    /// Marks the event as taken: later controls of this step ignore it.
    static void Use() noexcept;
};

/// A size option of a layout control.
struct SCRIPT() GUILayoutOption {
    /// 0: fixed width, 1: fixed height.
    int kind = 0;
    float value = 0;
};

/// One text of the last drawing step, with its place.
struct SCRIPT() GUIDrawnText {
    std::string text;
    Rect rect;
    Color color;
    int fontSize = 0;
};

class SCRIPT() GUI {
public:
    /// The skin in use (a stock one until set).
    PROPERTY static Ref<GUISkin> skin();
    PROPERTY static void skin(Ref<GUISkin> s);

    /// A window: its frame and title, then func(id) draws its content, whose rectangles start at
    /// the window's top left below the title. Returns the rectangle.
    static Rect Window(int id, Rect rect, Callback<void(int)> func, std::string_view title);
    static void Label(Rect rect, std::string_view text);
    static void Label(Rect rect, std::string_view text, Ref<GUIStyle> style);
    /// True in the step in which a press that began on it ends on it.
    static bool Button(Rect rect, std::string_view text);
    static bool Button(Rect rect, std::string_view text, Ref<GUIStyle> style);
    /// A one-line field: a press focuses it, typed text goes in at the caret (Backspace, Delete,
    /// the arrows, Home and End work). Returns the text after this step.
    static std::string TextField(Rect rect, std::string text);
    /// A background box with an optional caption.
    static void Box(Rect rect, std::string_view text);

    /// The texts drawn by the last drawing step, in drawing order.
    PROPERTY static std::vector<GUIDrawnText> drawnTexts();
    /// How many GUI passes have run.
    PROPERTY static std::int64_t passCount() noexcept;
    /// Is the point (screen pixels from the lower left, as Input gives them) over a window or a
    /// control of the last pass?
    static bool IsOverGUI(Vector2 screenPosition);
    /// Runs the GUI pass now (the frame loop does so after the late updates).
    NOSCRIPT static void RunPass();
    /// Brings the overlay's mesh up to date with the last pass, as drawing does (benchmarks).
    NOSCRIPT static void BuildOverlay();
    /// Vertices in the overlay's mesh.
    NOSCRIPT static int overlayVertexCount() noexcept;
};

/// Controls that place themselves one below the other (or side by side in a horizontal row).
class SCRIPT() GUILayout {
public:
    static GUILayoutOption Width(float width) noexcept { return {0, width}; }
    static GUILayoutOption Height(float height) noexcept { return {1, height}; }

    /// Starts placing controls in rect (screen pixels); EndArea closes it.
    static void BeginArea(Rect rect);
    static void EndArea();
    static void BeginHorizontal();
    static void EndHorizontal();
    static void BeginVertical();
    static void EndVertical();
    static void Label(std::string_view text, VARIADIC std::vector<GUILayoutOption> options = {});
    static bool Button(std::string_view text, VARIADIC std::vector<GUILayoutOption> options = {});
    static std::string TextField(std::string text, VARIADIC std::vector<GUILayoutOption> options = {});
    static void Space(float pixels);
    /// A view that shows part of its content and scrolls when dragged; returns the position.
    static Vector2 BeginScrollView(Vector2 position, VARIADIC std::vector<GUILayoutOption> options = {});
    // The same for C++ callers, without making a list for the options.
    NOSCRIPT static void Label(std::string_view text, std::initializer_list<GUILayoutOption> options);
    NOSCRIPT static bool Button(std::string_view text, std::initializer_list<GUILayoutOption> options);
    NOSCRIPT static std::string TextField(std::string text, std::initializer_list<GUILayoutOption> options);
    NOSCRIPT static Vector2 BeginScrollView(Vector2 position, std::initializer_list<GUILayoutOption> options);
    static void EndScrollView();
};

/// A component with an OnGUI step. Subclasses that override OnEnable or OnDisable call these.
class SCRIPT() GUIBehaviour : public Component {
public:
    NOSCRIPT GUIBehaviour();
    ~GUIBehaviour() override;
    /// Called in each step of the GUI pass while the component is active and enabled.
    NOSCRIPT virtual void OnGUI() {}

protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// The GUI step of scripts: onGUI runs in every step of the pass.
class SCRIPT() GUICallback final : public GUIBehaviour {
public:
    PROPERTY Callback<void()> onGUI() const { return onGUI_; }
    PROPERTY void onGUI(Callback<void()> f) { onGUI_ = std::move(f); }
    NOSCRIPT void OnGUI() override;

private:
    Callback<void()> onGUI_;
};

} // namespace Engine
