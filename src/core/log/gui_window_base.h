// Windows of the immediate-mode GUI that the debug tools show: a base that draws a window at its
// rectangle, and the channel log window.
//
//     auto w = MakeRef<DebugWindows>(Engine::Rect{0, 400, 1080, 900});
//     w->m_isShow = true;
//     // in a GUI step: w->DrawOnGUI();
//
// Windows are plain objects that live while a handle to them exists; the debug manager keeps
// its own for the process. Main thread only.
#pragma once
#include "core/log/debug_helper.h"
#include "engine/base/callback.h"
#include "engine/base/object.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/reflect/annotations.h"

#include <string>
#include <vector>

namespace Util {

class SCRIPT(Lua) GUIWindowBase : public Engine::Object {
public:
    NOSCRIPT explicit GUIWindowBase(Engine::Rect rect);

    Engine::Rect m_rect;
    int m_id = 0;
    bool m_isShow = false;
    bool m_isStatic = false;
    std::string m_title;

    /// Draws the window's content; the base draws none.
    virtual void DrawWindow() {}
    /// In a GUI step: the window (id 0) at m_rect titled m_title, its content from DrawWindow.
    void DrawOnGUI();

private:
    Engine::Callback<void(int)> draw_; // made once: a pass allocates nothing for it
};

} // namespace Util

namespace Util::DebugTools {

struct DebugNodeData;

/// The stored lines of one channel at a time, with "back" and "next" to page from NetWorkLog to
/// OtherLog.
class SCRIPT(Lua) DebugWindows final : public GUIWindowBase {
public:
    explicit DebugWindows(Engine::Rect rect);
    ~DebugWindows() override;

    Engine::Vector2 m_pos;
    DebugTypeEnum m_e = DebugTypeEnum::Base;

    void DrawWindow() override;

private:
    std::vector<DebugNodeData> lines_;
    std::vector<std::string> texts_;
};

} // namespace Util::DebugTools
