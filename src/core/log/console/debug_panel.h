// The debug panel ("DebugPanel"): a GM command line with Send, Clear and Return, a detail area
// with the switches (orientation, render-pipeline overlay, remote debug server, dialogue skip,
// safe area, the GM window) and a GM button that can be dragged.
//
// Its controls call the operations below through their stored calls. At start it moves under
// the application root's system layer, finds its parts by their object keys ("Detail@",
// "IptGM@", "btnGM@", "btnSC@ ", "btnUrp@", "btnHDG@", "btnDialogueSkip@"; a missing key is
// passed over) and adds the read-outs that the debug switches ask for. Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/scene/component.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "ui/widgets/ui_base_tool.h"

#include <map>
#include <string>

namespace Util::DebugTools {

class SCRIPT(Lua) DebugPanel final : public Engine::Component {
public:
    Engine::Callback<void(std::string)> sendGMCommon;
    Engine::Callback<void(bool)> enableDialogueSkip;
    Engine::Ref<Engine::SceneObject> _detail;
    Engine::Ref<Engine::InputField> _cmdLine;
    /// The panel's object table (none for a panel template without one).
    Engine::Ref<UIBaseTool> _ui;
    Engine::Ref<Engine::Toggle> _btnGM;
    Engine::Ref<Engine::RectTransform> _GMRect;
    Engine::Ref<Engine::RectTransform> _rt;
    bool isLandscape = false;
    Engine::Ref<Engine::Button> _sc;
    bool alwaysShowSkip = false;

    void ExcuteCMD();
    void ExcuteReturn();
    void ClearCMD();
    void ToggleSafeArea(bool isOn);
    void ShowDetail(bool isOn);
    /// Shows or hides the GM command window.
    void ShowGMWindow(bool isOn);
    void BeginDragGM(bool interact);
    void DragGM(Engine::Ref<Engine::PointerEventData> eventData);
    void ChangeSC();
    void ChangeURP();
    void ChangeHDG();
    void ClickDialogueSkipBtn();

protected:
    void OnStart() override;
    void OnEnable() override;

private:
    void Colour(const char* key, bool green);
    std::map<std::string, Engine::Ref<Engine::SceneObject>> objects_;
    bool started_ = false;
};

} // namespace Util::DebugTools
