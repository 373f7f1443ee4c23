/*
 * Carries out GM commands and draws the window that types them. DrawWindow edits the text in each
 * GUI pass and, on "Send", hands it to ApplyGMCommand together with the window's cached Lua
 * callback. The text is cleared only when the command was taken.
 */
#include "core/log/console/gm_command.h"

#include "engine/graphics/screen.h"
#include "engine/gui/gui.h"
#include "engine/platform/preferences.h"
#include "scripting/lua/lua_manager.h"

#include <cmath>

namespace Framework {

Engine::Ref<Engine::GUIStyle> GUIStyleExtends::Clone(Engine::Ref<Engine::GUIStyle> style) {
    auto copy = Engine::MakeRef<Engine::GUIStyle>();
    copy->CopyFrom(style);
    // Set after CopyFrom, so the copied settings cannot overwrite the new name. The style must not
    // be null, since its name is read here.
    copy->name = style->name + "_Clone";
    return copy;
}

} // namespace Framework

namespace Util::DebugTools {

bool ApplyGMCommand(const std::string& command, Engine::Callback<void(std::string)>& sendGMCommon) {
    if (command.empty()) return false;
    auto lua = Util::Lua::LuaManager::Instance();
    // "#print(1)" runs "print(1)"; a lone "#" runs an empty chunk and still counts as taken.
    if (command.front() == '#') {
        lua->DoString(command.substr(1));
    } else if (command == "battleguide 1" || command == "battleguide 0") {
        Engine::Preferences::SetInt("battleguide", command.back() == '1' ? 1 : 0);
    } else if (command == "editugc") {
        lua->DoString("LuaUIManagerOpenUI('UGCEditorPanel')");
    } else {
        // A callback whose environment went away reads as unset: then the new one is asked.
        if (!sendGMCommon) lua->GetLuaFunc("SendGMCommon", sendGMCommon);
        if (sendGMCommon) sendGMCommon(command);
    }
    return true;
}

} // namespace Util::DebugTools

namespace Util {

GMCommandWindow::GMCommandWindow(Engine::Rect rect)
    : GUIWindowBase(rect) {}

void GMCommandWindow::DrawWindow() {
    using Engine::GUILayout;
    const float h = static_cast<float>(Engine::Screen::height());
    auto skin = Engine::GUI::skin();
    auto& field = *skin->textField;
    auto& button = *skin->button;
    // The styles belong to the current skin, so the sizes are saved here and put back after the
    // two controls are drawn.
    const int fieldSize = field.fontSize, buttonSize = button.fontSize;
    field.fontSize = static_cast<int>(std::floor(h * 0.03f));
    m_command = GUILayout::TextField(m_command, {GUILayout::Height(h * 0.05f)});
    button.fontSize = static_cast<int>(std::floor(h * 0.03f));
    bool send = GUILayout::Button("Send", {GUILayout::Height(h * 0.04f)});
    field.fontSize = fieldSize;
    button.fontSize = buttonSize;
    // Runs after the sizes are restored, so a Lua error thrown from the command cannot leave the
    // skin altered.
    if (send && DebugTools::ApplyGMCommand(m_command, sendGMCommon)) m_command.clear();
}

} // namespace Util
