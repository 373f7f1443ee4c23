/*
 * Shows the on-screen log window with its two buttons, and counts logged errors. While the console
 * is enabled, its listener receives each log notice; errors raise the count and go to the popup,
 * which decides whether to open. The console registers itself as the current instance on creation,
 * and the popup and the debug panel reach it that way.
 */
#include "core/log/console/log_console.h"

#include "core/log/debug_manager.h"
#include "engine/graphics/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/event_system.h"

namespace Util::DebugTools {

namespace {
Engine::Ref<DebugLogConsole>& Current() {
    // Allocated once and never deleted, so the reference stays usable during static destruction at
    // exit.
    static auto* c = new Engine::Ref<DebugLogConsole>();
    return *c;
}
} // namespace

Engine::Ref<DebugLogConsole> DebugLogConsole::Instance() {
    return Current();
}

void DebugLogConsole::OnCreate() {
    Current() = Engine::Ref<DebugLogConsole>(this);
    if (auto manager = GetComponent<DebugManager>()) manager->OnAwake();
    // The panel's controls need pointer events: a game without an event system gets one here.
    if (!Engine::EventSystem::current()) Owner()->AddComponent<Engine::EventSystem>();
    const float w = static_cast<float>(Engine::Screen::width()),
                h = static_cast<float>(Engine::Screen::height());
    m_window = Engine::MakeRef<DebugWindows>(Engine::Rect{0, h * 0.45f, w, h * 0.4f});
    m_window->m_title = "Log";
    m_window->m_isShow = true;
    Engine::Ref<DebugLogConsole> self(this);
    // Kept in a field because OnDisable must remove the same listener that OnEnable added.
    listener_ = decltype(listener_)(
        [self](const std::string& text, const std::string& stack, Engine::LogLevel level) {
            if (self) self->OnLogLine(text, stack, level);
        });
}

void DebugLogConsole::OnEnable() {
    GUIBehaviour::OnEnable();
    Engine::Log::Notice().Add(listener_);
}

void DebugLogConsole::OnDisable() {
    Engine::Log::Notice().Remove(listener_);
    GUIBehaviour::OnDisable();
}

void DebugLogConsole::OnDestroy() {
    // Clears the slot only if it still holds this console; a newer one that has replaced it stays
    // registered.
    if (Current().Get() == this) Current() = nullptr;
}

void DebugLogConsole::ShowWindow(bool on) {
    if (m_window) m_window->m_isShow = on;
}

void DebugLogConsole::OnLogLine(const std::string& text, const std::string& stack, Engine::LogLevel level) {
    if (level != Engine::LogLevel::Error && level != Engine::LogLevel::Exception &&
        level != Engine::LogLevel::Assert)
        return;
    // Counted before the popup is consulted, so errors logged while popups are off still show in
    // the next total.
    ++m_errorCount;
    if (m_popup && m_popup->IsAlive()) m_popup->Show(m_errorCount, text, stack);
}

void DebugLogConsole::OnGUI() {
    using Engine::GUI;
    const float w = static_cast<float>(Engine::Screen::width()),
                h = static_cast<float>(Engine::Screen::height());
    // On a 1080 by 1920 screen the buttons are 172.8 by 57.6; the minimums of 160 and 56 apply on
    // smaller ones.
    const float bw = std::max(160.0f, w * 0.16f), bh = std::max(56.0f, h * 0.03f);
    // Below the log window, clear of the panel's detail area above it.
    Engine::Rect toggle{w - bw - 10, h * 0.85f + 8, bw, bh};
    if (GUI::Button(toggle, isWindowShown() ? "隐藏日志" : "显示日志")) ShowWindow(!isWindowShown());
    Engine::Rect popup{toggle.x - bw - 10, toggle.y, bw, bh};
    if (GUI::Button(popup, m_popupOn ? "报错弹窗:开" : "报错弹窗:关")) m_popupOn = !m_popupOn;
    if (m_window && m_window->m_isShow) {
        // Set again in every pass so that the window follows a change of resolution or
        // orientation. It ends at 0.85 of the height, 8 units above the buttons.
        m_window->m_rect = {0, h * 0.45f, w, h * 0.4f};
        m_window->DrawOnGUI();
    }
}

// ---- ErrorPopupWindow ----

void ErrorPopupWindow::OnCreate() {
    if (!Close) return;
    Engine::Ref<ErrorPopupWindow> self(this);
    Close->onClick.Add([self] {
        if (self) self->Hide();
    });
}

void ErrorPopupWindow::Show(int errorNum, std::string LogStr, std::string stackTrace) {
    auto console = DebugLogConsole::Instance();
    // Without a console the popup is still allowed; only an existing console can switch it off.
    if (console && !console->m_popupOn) return;
    if (errorNumTxt) errorNumTxt->text("累计报错:" + std::to_string(errorNum));
    Engine::SceneObject* o = Owner();
    // An open popup keeps its first error while the total goes on rising: after three errors it
    // reads 3 above the text of the first. Once hidden, the next error supplies new text.
    if (!o || o->activeSelf()) return;
    o->SetActive(true);
    if (LogText) LogText->text(LogStr + "\n\n" + stackTrace);
}

void ErrorPopupWindow::Hide() {
    if (Engine::SceneObject* o = Owner()) o->SetActive(false);
}

} // namespace Util::DebugTools
