// Small pieces that screens are built from:
// - FlagButton: a button with a flag and a lock image and, with a "subMenu" child, a menu that
//   pops out (0.1 s) on click. Its children "button" and "flag" are required.
// - ItemInfoNode: an item cell: number, name, icon, type and mark images, the icon's or type's
//   button; sprites load asynchronously by name (the latest SetInfo wins) and are released when
//   the cell goes.
// - Yarlo.ZWSwitchPanels: a toggle that shows Menu when on and Panel when off.
// - ZWInputField: an input field with a 4-pixel caret and onSelect / onDeSelect callbacks.
// - InputHelper.CheckInput: whether typed text holds only ASCII, common CJK ideographs and
//   punctuation (names, chat).
// - SliderText: shows a slider's value with two decimals.
// - Yarlo.ZWBehaviour, Yarlo.ZWInspectorShow, ImageAnim: data for the scripts.
// Each component belongs to its object. Main thread only.
#pragma once
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

#include <array>
#include <string>
#include <vector>

class SCRIPT() FlagButton final : public Engine::UIBehaviour {
public:
    enum class SCRIPT() PopingDirection { Vertical = 0, Horizontal = 1, Both = 2 };
    Engine::Ref<Engine::Button> m_button;
    Engine::Ref<Engine::Image> m_flagImage, m_lockImage;
    Engine::Ref<Engine::RectTransform> menu, menuContent;
    STORED() PopingDirection menuDirection = PopingDirection::Vertical;
    bool menuPoping = false;

    /// Replaces the run-time click handlers: a click plays "button_click" and runs action.
    void SetClick(Engine::Callback<void()> action);
    /// The same, keeping GetAction as it was.
    void SetOverrideClick(Engine::Callback<void()> action);
    void SetFlag(bool b);
    void SetLock(bool b);
    Engine::Callback<void()> GetAction() const { return m_action; }
    /// Drops the run-time handlers and clicks once, reaching only the template's stored calls.
    void ReleaseClick();

protected:
    void OnCreate() override;

private:
    void Handle(Engine::Callback<void()> action);
    void ToggleMenu();
    Engine::Callback<void()> m_action;
    Engine::Vector2 closedSize_;
};

class SCRIPT() ItemInfoNode final : public Engine::UIBehaviour {
public:
    STORED() Engine::Ref<Engine::Text> m_number;
    STORED() Engine::Ref<Engine::Text> m_name;
    STORED() Engine::Ref<Engine::Image> m_type;
    STORED() Engine::Ref<Engine::Image> m_icon;
    STORED() Engine::Ref<Engine::Image> markImg;
    Engine::Callback<void()> m_clickAction;
    /// Every sprite name it loaded, once per load; each is released once when it is destroyed.
    std::vector<std::string> m_resourceList;

    /// Fills the cell. A name that an image already shows loads nothing; an empty mark name
    /// hides the mark and a non-empty one shows it. Only the latest call's sprites are put on.
    void SetInfo(std::int32_t number, const std::string& name, const std::string& iconName,
                 const std::string& typeSpriteName, Engine::Callback<void()> click = {},
                 const std::string& markImgName = {});
    /// The icon's button (else the type's) runs click; it is enabled only with one.
    void AddClick(Engine::Callback<void()> click);

protected:
    void OnDestroy() override;

private:
    /// Loads name for image unless it shows it already; done runs on arrival of the latest load.
    void Load(const Engine::Ref<Engine::Image>& image, const std::string& name, int slot,
              Engine::Callback<void()> done = {});
    /// Per image (icon, type, mark): the number of the latest request.
    std::array<std::uint64_t, 3> requests_{};
};

namespace Yarlo {

class SCRIPT() ZWSwitchPanels final : public Engine::UIBehaviour {
public:
    STORED() Engine::Ref<Engine::SceneObject> Menu;
    STORED() Engine::Ref<Engine::SceneObject> Panel;
    void OnToggleClick(bool isActive);

protected:
    void OnCreate() override;
};

class SCRIPT() ZWBehaviour final : public Engine::Component {
public:
    STORED() std::string abName;
};

/// A caption for a field as an inspector would show it; nothing at run time reads it.
class SCRIPT() ZWInspectorShow final : public Engine::Object {
public:
    explicit ZWInspectorShow(std::string label)
        : label(std::move(label)) {}
    std::string label;
};

} // namespace Yarlo

class SCRIPT() ZWInputField final : public Engine::InputField {
public:
    Engine::Callback<void()> onSelect;
    Engine::Callback<void()> onDeSelect;
    NOSCRIPT void OnSelect(const Engine::Ref<Engine::BaseEventData>& e) override;
    NOSCRIPT void OnDeselect(const Engine::Ref<Engine::BaseEventData>& e) override;

protected:
    void OnStart() override;
};

class SCRIPT() InputHelper final {
public:
    /// True for non-empty text of ASCII, CJK ideographs U+4E00 to U+9FA5 and punctuation only.
    static bool CheckInput(const std::string& text);
};

class SCRIPT() SliderText final : public Engine::UIBehaviour {
public:
    /// The text on this object shows value with two decimals.
    void SetText(float value);
};

enum class SCRIPT() DiaImageAnimType { None = 0, FadeIn = 1, FadeOut = 2 };

struct SCRIPT() ImageAnim {
    STORED() DiaImageAnimType animType = DiaImageAnimType::None;
    STORED() float time = 0;
    STORED() float delay = 0;
};
