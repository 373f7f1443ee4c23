// The GM command line: one rule for the GM window and the debug panel, and the window itself.
//
// A command that starts with "#" runs the rest as Lua source; "battleguide 1" and "battleguide 0"
// store that number under the preference key "battleguide"; "editugc" opens the UGC editor
// panel; anything else goes to the Lua function "SendGMCommon". A Lua error reaches the caller
// (and so the log) and the command stays where it was typed.
//
//     auto gm = MakeRef<GMCommandWindow>(Engine::Rect{0, 200, 1080, 192});
//     gm->m_isShow = true;   // the debug manager draws it in each GUI pass
//
// Main thread only.
#pragma once
#include "core/log/gui_window_base.h"
#include "engine/base/callback.h"
#include "engine/gui/gui_style.h"

#include <string>

namespace Framework {

class SCRIPT(Lua) GUIStyleExtends {
public:
    /// A new style with style's settings, named after it with "_Clone" appended.
    static Engine::Ref<Engine::GUIStyle> Clone(Engine::Ref<Engine::GUIStyle> style);
};

} // namespace Framework

namespace Util::DebugTools {

/// The rule itself. sendGMCommon is the caller's cached Lua function: looked up when unset, and
/// again once the environment that it came from is gone (a reset disposes it). Returns whether
/// the command was taken (empty commands are not); the caller then empties its command line.
bool ApplyGMCommand(const std::string& command, Engine::Callback<void(std::string)>& sendGMCommon);

} // namespace Util::DebugTools

namespace Util {

class SCRIPT(Lua) GMCommandWindow final : public GUIWindowBase {
public:
    explicit GMCommandWindow(Engine::Rect rect);

    /// The Lua function "SendGMCommon", looked up on first need.
    Engine::Callback<void(std::string)> sendGMCommon;
    std::string m_command;

    /// A field of the command and a "Send" button, sized by the screen height.
    void DrawWindow() override;
};

} // namespace Util
