/*
 * Runs the debug panel's buttons and switches. OnStart moves the panel, builds a table of its
 * objects by key and takes from it the parts that later operations use. Those operations test
 * their part for null, so a template that lacks one loses just that function. The detail area and
 * the log window are shown in turn, and typed commands go through ApplyGMCommand, the rule shared
 * with the GM window.
 */
#include "core/log/console/debug_panel.h"

#include "core/app/game_start.h"
#include "core/log/console/debug_console.h"
#include "core/log/console/gm_command.h"
#include "core/log/console/log_console.h"
#include "core/log/console/read_outs.h"
#include "core/log/console/safe_area.h"
#include "core/log/debug_manager.h"
#include "engine/graphics/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "resources/asset/resource_manager.h"
#include "scripting/lua/lua_manager.h"
#include "ui/widgets/ui_base_tool.h"

namespace Util::DebugTools {

namespace {

// The panel's objects by key: its UIBaseTool's table, as a screen template lists them. A panel
// without the tool (a game's own, older template) is read by the names of the objects below it,
// the first of a name winning.
std::map<std::string, Engine::Ref<Engine::SceneObject>> PanelObjects(Engine::SceneObject& panel) {
    if (auto tool = panel.GetComponent<UIBaseTool>()) return tool->m_objects;
    std::map<std::string, Engine::Ref<Engine::SceneObject>> out;
    panel.VisitDown(true, [&](const Engine::SceneObject& o) {
        if (&o != &panel)
            out.emplace(o.name(), Engine::Ref<Engine::SceneObject>(const_cast<Engine::SceneObject*>(&o)));
        return false;
    });
    return out;
}

template <class T>
Engine::Ref<T> Part(const std::map<std::string, Engine::Ref<Engine::SceneObject>>& objects, const char* key) {
    auto it = objects.find(key);
    // A key can be present with a null object, so both cases give null, as does an object without
    // a T.
    if (it == objects.end() || !it->second) return nullptr;
    return it->second->GetComponent<T>();
}

Engine::Ref<Engine::SceneObject> FindObject(const char* name) {
    return Engine::SceneObject::Find(name);
}

} // namespace

void DebugPanel::OnStart() {
    started_ = true;
    Engine::SceneObject* self = Owner();
    if (auto root = ::GameStart::Instance()) {
        auto layers = root->LayerMainArray();
        // Index 5 needs at least six layers; with fewer, the panel stays under its present parent.
        // The entry may be a scene object or a transform, so both casts are tried.
        if (layers.size() > 5) {
            Engine::Ref<Engine::Transform> parent;
            if (auto o = Engine::Cast<Engine::SceneObject>(layers[5]))
                parent = o->transform();
            else
                parent = Engine::Cast<Engine::Transform>(layers[5]);
            if (parent) transform()->SetParent(parent, false);
        }
    }
    _rt = GetComponent<Engine::RectTransform>();
    _ui = GetComponent<UIBaseTool>();
    objects_ = PanelObjects(*self);
    if (auto it = objects_.find("Detail@"); it != objects_.end()) _detail = it->second;
    if (auto field = Part<Engine::InputField>(objects_, "IptGM@")) _cmdLine = field;
    if (auto it = objects_.find("btnGM@"); it != objects_.end() && it->second) {
        _GMRect = it->second->GetComponent<Engine::RectTransform>();
        _btnGM = it->second->GetComponent<Engine::Toggle>();
    }
    // Each handler holds its own reference to the panel and tests it before the call. A key
    // without a Button binds nothing.
    Engine::Ref<DebugPanel> me(this);
    auto bind = [&](const char* key, void (DebugPanel::*op)()) {
        if (auto b = Part<Engine::Button>(objects_, key))
            b->onClick.Add([me, op] {
                if (me) (me.Get()->*op)();
            });
    };
    // The trailing space belongs to the key: the table is searched by exact match, so "btnSC@"
    // would not find this entry.
    bind("btnSC@ ", &DebugPanel::ChangeSC);
    bind("btnUrp@", &DebugPanel::ChangeURP);
    bind("btnHDG@", &DebugPanel::ChangeHDG);
    bind("btnDialogueSkip@", &DebugPanel::ClickDialogueSkipBtn);
    // Needs _detail, hence its place after the table lookups. It also brings up the log window if
    // a console exists.
    ShowDetail(false);
    if (DebugHelper::ShowFPS() && !self->GetComponent<ShowFPS>()) self->AddComponent<ShowFPS>();
    if (DebugHelper::ShowMemory() && !self->GetComponent<ShowMemory>()) self->AddComponent<ShowMemory>();
}

void DebugPanel::OnEnable() {
    // An enable that comes before OnStart is skipped, because the parts have not been looked up
    // yet; OnStart then hides the detail area itself.
    if (started_) ShowDetail(false);
}

void DebugPanel::ExcuteCMD() {
    if (!_cmdLine) return;
    if (ApplyGMCommand(_cmdLine->text(), sendGMCommon)) _cmdLine->text("");
}

void DebugPanel::ExcuteReturn() {
    Engine::Callback<void()> back;
    // The callback is local, so the function is looked up again on each call and none is kept from
    // an earlier Lua environment.
    Util::Lua::LuaManager::Instance()->GetLuaFunc("BackToLogin", back);
    if (back) back();
}

void DebugPanel::ClearCMD() {
    if (_cmdLine) _cmdLine->text("");
}

void DebugPanel::ToggleSafeArea(bool isOn) {
    // The switch says "adaptation on" while the flag says "disabled", hence the negation: isOn
    // true stores false.
    SafeArea::Disabled = !isOn;
    DebugHelper::Log(std::string("异形屏适配：") + (SafeArea::Disabled ? "关" : "开"));
}

void DebugPanel::ShowDetail(bool isOn) {
    if (_detail) _detail->SetActive(isOn);
    // The log window takes the opposite state: opening the detail area hides it, closing the area
    // shows it again.
    if (auto console = DebugLogConsole::Instance()) console->ShowWindow(!isOn);
}

void DebugPanel::ShowGMWindow(bool isOn) {
    // Comes before GetWindow because start-up makes the window only when its debug switches are
    // on.
    DebugManager::CreateDebugWindow();
    if (auto gm = DebugManager::GetWindow("GM")) gm->m_isShow = isOn;
}

void DebugPanel::BeginDragGM(bool interact) {
    if (_btnGM) _btnGM->interactable(interact);
}

void DebugPanel::DragGM(Engine::Ref<Engine::PointerEventData> eventData) {
    // Without an object under the pointer the button keeps its last position.
    if (!eventData || !eventData->pointerEnter || !_rt || !_GMRect) return;
    Engine::Vector3 world;
    if (Engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(
            *_rt, eventData->position, eventData->pressEventCamera(), world))
        _GMRect->position(world);
}

void DebugPanel::ChangeSC() {
    // The flag is read before it is flipped: starting from false, the first press selects
    // LandscapeLeft and stores true, the second returns to Portrait. The flag is not read from the
    // screen.
    Engine::Screen::orientation(isLandscape ? Engine::ScreenOrientation::Portrait
                                            : Engine::ScreenOrientation::LandscapeLeft);
    isLandscape = !isLandscape;
}

void DebugPanel::ChangeURP() {
    // The object's presence in the scene is the switch state, so no flag is kept: found means
    // destroy, not found means make.
    if (auto o = FindObject("URPRenderPipelineDebug")) {
        Engine::SceneObject::Destroy(o);
        return;
    }
    InstantiateTool("URPRenderPipelineDebug");
}

void DebugPanel::ChangeHDG() {
    // Works one way: a second press finds the server, makes no other and leaves the button green.
    if (!FindObject("RemoteDebugServer")) InstantiateTool("RemoteDebugServer");
    Colour("btnHDG@", true);
}

void DebugPanel::ClickDialogueSkipBtn() {
    alwaysShowSkip = !alwaysShowSkip;
    // The Lua function is kept between presses and looked up again only while the callback reads
    // as unset.
    if (!enableDialogueSkip)
        Util::Lua::LuaManager::Instance()->GetLuaFunc("EnableDialogueSkip", enableDialogueSkip);
    if (enableDialogueSkip) enableDialogueSkip(alwaysShowSkip);
    Colour("btnDialogueSkip@", alwaysShowSkip);
}

void DebugPanel::Colour(const char* key, bool green) {
    if (auto image = Part<Engine::Image>(objects_, key))
        image->color(green ? Engine::Color{0, 1, 0, 1} : Engine::Color{1, 1, 1, 1});
}

} // namespace Util::DebugTools
