// The debug window's store of recent log lines, one list per channel.
//
// The store is off until a DebugManager component has run OnAwake (the debug canvas creates
// the component and calls it); from then on it lives for the process and keeps the newest 200
// raw texts of every channel. Lines may arrive from any thread: the store has one lock of its
// own, and readers get copies.
#pragma once
#include "core/log/debug_helper.h"
#include "core/log/gui_window_base.h"
#include "engine/gui/gui.h"

#include "engine/base/date_time.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Util::DebugTools {

/// One stored line: the caller's text and the moment it was stored.
struct SCRIPT(Lua) DebugNodeData {
    std::string m_data;
    NOSCRIPT Engine::DateTime m_time; // local

    /// The local date in long form and the text: "Wednesday, May 1, 2024  text".
    std::string ToString() const;
    /// The same into out, reusing its memory.
    void FormatInto(std::string& out) const;
};

/// The stored lines of one channel, oldest first, at most 200.
class SCRIPT(Lua) DebugData final : public Engine::Object {
public:
    static constexpr int kMaxLines = 200;
    /// Declared for scripts; nothing sets or reads it: the bound is kMaxLines.
    static inline int MAX_LENGTH = 0;

    /// Appends text with the time now; the oldest line goes when there are more than 200.
    void Add(std::string text);
    /// A copy of the lines, oldest first.
    std::vector<DebugNodeData> Lines() const;
    /// The same into out, reusing its memory.
    NOSCRIPT void LinesInto(std::vector<DebugNodeData>& out) const;
    int Count() const;

private:
    friend class DebugManager;
    void AddLocked(std::string text);

    std::deque<DebugNodeData> m_data; // guarded by the store's lock
};

/// The debug window's store, and the GUI windows of the debug tools: its GUI step draws each
/// window of m_windowsDic that is shown ("GM", the GM command window, made by CreateDebugWindow).
class SCRIPT(Lua) DebugManager : public Engine::GUIBehaviour {
public:
    /// The component whose OnAwake ran last; none before.
    static Engine::Ref<DebugManager> GetInstance();
    /// Turns the store on with an empty list for each channel from Start to OtherLog.
    void OnAwake();

    /// Stores a line; nothing while the store is off. Any thread.
    static void AddData(DebugTypeEnum type, std::string text);
    /// The channel's lines; none while the store is off or for a channel that has none.
    static Engine::Ref<DebugData> GetData(DebugTypeEnum type);

    /// Adds the GM command window under "GM" unless there is one: x 0, y 200, the screen's width
    /// and a tenth of its height. It lives for the process.
    static void CreateDebugWindow();
    /// The windows by name; they live for the process.
    NOSCRIPT static std::map<std::string, Engine::Ref<GUIWindowBase>>& m_windowsDic();
    /// The window that CreateDebugWindow adds (the console library sets it; unset: none).
    NOSCRIPT static inline std::function<Engine::Ref<GUIWindowBase>(Engine::Rect)> s_gmWindowMaker;
    /// The window of the name, or none.
    static Engine::Ref<GUIWindowBase> GetWindow(std::string_view name);

    /// Not used by any operation; kept for the debug canvas's stored data.
    Engine::Ref<GUIWindowBase> m_windows;
    bool m_isShow = false;
    bool debugBattle = false;

protected:
    void OnGUI() override;
};

} // namespace Util::DebugTools
