#include "ui/widgets/small_widgets.h"

#include "core/audio/audio_manager.h"
#include "engine/base/regex.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

#include <fmt/format.h>

using namespace Engine;

namespace {
template <class T>
Ref<T> OnChild(const Ref<Transform>& parent, std::string_view path) {
    Ref<Transform> t = parent->Find(std::string(path));
    return t && t->Owner() ? t->Owner()->GetComponent<T>() : nullptr;
}
} // namespace

void FlagButton::OnCreate() {
    Ref<Transform> own = transform();
    m_button = OnChild<Button>(own, "button");
    m_flagImage = OnChild<Image>(own, "flag");
    if (!m_button || !m_flagImage)
        throw NullError("FlagButton '" + sceneObject()->name() + "' needs children \"button\" and \"flag\"");
    m_lockImage = OnChild<Image>(own, "lock");
    if (Ref<Transform> sub = own->Find("subMenu")) menu = Cast<RectTransform>(sub);
    if (!menu) return;
    if (Ref<Transform> content = menu->Find("Mask/Content")) menuContent = Cast<RectTransform>(content);
    Vector2 size = menu->sizeDelta();
    if (menuDirection != PopingDirection::Horizontal) size.y = 0;
    if (menuDirection != PopingDirection::Vertical) size.x = 0;
    closedSize_ = size;
    menu->sizeDelta(closedSize_);
    Ref<FlagButton> self(this);
    SetClick([self] {
        if (self) self->ToggleMenu();
    });
}

void FlagButton::ToggleMenu() {
    Ref<RectTransform> m = menu;
    Vector2 to = menuPoping ? closedSize_ : (menuContent ? menuContent->sizeDelta() : closedSize_);
    menuPoping = !menuPoping;
    DOTween::ToVector2([m] { return m ? m->sizeDelta() : Vector2(); },
                       [m](Vector2 v) {
                           if (m) m->sizeDelta(v);
                       },
                       to, 0.1f);
}

void FlagButton::Handle(Callback<void()> action) {
    if (!m_button) return;
    // Only the run-time handlers go: the template's stored calls stay.
    m_button->onClick.Clear();
    m_button->onClick.Add([action] {
        try {
            Util::Audio::AudioManager::Instance()->PlaySound("button_click", false, 0);
        } catch (const Engine::Error&) {
            // No sound service or clip: the click still counts.
        }
        if (action) action();
    });
}

void FlagButton::SetClick(Callback<void()> action) {
    if (!m_button) return;
    m_action = action;
    Handle(std::move(action));
}

void FlagButton::SetOverrideClick(Callback<void()> action) {
    Handle(std::move(action));
}

void FlagButton::ReleaseClick() {
    if (!m_button) return;
    m_action = {};
    m_button->onClick.Clear();
    m_button->Press();
}

void FlagButton::SetFlag(bool b) {
    if (m_flagImage) m_flagImage->sceneObject()->SetActive(b);
}
void FlagButton::SetLock(bool b) {
    if (m_lockImage) m_lockImage->sceneObject()->SetActive(b);
}

namespace Yarlo {

void ZWSwitchPanels::OnCreate() {
    if (auto toggle = GetComponent<Toggle>()) {
        Ref<ZWSwitchPanels> self(this);
        toggle->onValueChanged.Add([self](bool on) {
            if (self) self->OnToggleClick(on);
        });
    }
}

void ZWSwitchPanels::OnToggleClick(bool isActive) {
    if (Menu) Menu->SetActive(isActive);
    if (Panel) Panel->SetActive(!isActive);
}

} // namespace Yarlo

void ZWInputField::OnStart() {
    InputField::OnStart();
    caretWidth(4);
}

void ZWInputField::OnSelect(const Ref<BaseEventData>& e) {
    InputField::OnSelect(e);
    if (onSelect) onSelect();
}

void ZWInputField::OnDeselect(const Ref<BaseEventData>& e) {
    InputField::OnDeselect(e);
    if (onDeSelect) onDeSelect();
}

bool InputHelper::CheckInput(const std::string& text) {
    if (text.empty()) return false;
    static const Regex punctuation(R"(^[\p{Pc}\p{Pd}\p{Ps}\p{Pe}\p{Pi}\p{Pf}\p{Po}]$)");
    // Code point by code point: ASCII, the common ideographs, else one of the punctuation classes.
    // Text that is not UTF-8 fails.
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        char32_t cp = n == 1 ? b : (b & (0x7F >> n));
        for (std::size_t k = 1; k < n; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        bool ok = cp <= 0x7F || (cp >= 0x4E00 && cp <= 0x9FA5) ||
                  (cp <= 0xFFFF && punctuation.IsMatch(std::string_view(text).substr(i, n)));
        if (!ok) return false;
        i += n;
    }
    return true;
}

void SliderText::SetText(float value) {
    if (auto t = GetComponent<Text>()) t->text(fmt::format("{:.2f}", value));
}
