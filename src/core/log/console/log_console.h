// The in-game log console ("DebugLogCanvas"): the channel log window, which it draws itself in
// the GUI pass, a button that shows and hides it, the pop-up toggle, and the error pop-up that
// every error line raises with its running count and stack trace.
//
// Its object carries the DebugManager, whose store it turns on when it is created. Main thread
// only; it lives with its object.
#pragma once
#include "core/log/gui_window_base.h"
#include "engine/base/log.h"
#include "engine/gui/gui.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace Util::DebugTools {

class ErrorPopupWindow;

class SCRIPT(Lua) DebugLogConsole final : public Engine::GUIBehaviour {
public:
    /// The console made last; none when there is none.
    PROPERTY static Engine::Ref<DebugLogConsole> Instance();

    /// Error lines show the pop-up.
    STORED() bool m_popupOn = true;
    STORED() Engine::Ref<ErrorPopupWindow> m_popup;
    /// Errors received so far.
    int m_errorCount = 0;
    /// The channel log window; made when created.
    Engine::Ref<DebugWindows> m_window;

    /// Shows or hides the channel window (the debug panel hides it while its detail is open).
    void ShowWindow(bool on);
    PROPERTY bool isWindowShown() const noexcept { return m_window && m_window->m_isShow; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnGUI() override;

private:
    void OnLogLine(const std::string& text, const std::string& stack, Engine::LogLevel level);
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> listener_;
};

class SCRIPT(Lua) ErrorPopupWindow final : public Engine::Component {
public:
    STORED() Engine::Ref<Engine::Text> LogText;
    STORED() Engine::Ref<Engine::Text> errorNumTxt;
    STORED() Engine::Ref<Engine::Button> Close;

    /// Nothing while the console's pop-up toggle is off; else the count, and the line with its
    /// stack when the pop-up was hidden.
    void Show(int errorNum, std::string LogStr, std::string stackTrace);
    void Hide();

protected:
    void OnCreate() override;
};

} // namespace Util::DebugTools
