/*
 * Connects screen widgets to their child objects, buttons and asynchronously loaded sprites. The
 * item cell numbers its requests per image, so that a sprite that arrives late can be told from
 * the newest one, and collects the names it asked for to release them on destruction. The flag
 * button finds its children on creation and routes its clicks through one shared handler, which
 * its own menu toggle uses too until a caller replaces it. Callbacks that may outlive their widget
 * hold a Ref to it and test that first.
 */
#include "ui/widgets/small_widgets.h"

#include "core/audio/audio_manager.h"
#include "core/log/debug_helper.h"
#include "engine/base/format.h"
#include "engine/base/regex.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

#include "resources/asset/resource_manager.h"

#include <cmath>
#include <fmt/format.h>

using namespace Engine;

namespace {
// Gives null when the path finds nothing or the object found has no T. The parent itself must not
// be null.
template <class T>
Ref<T> OnChild(const Ref<Transform>& parent, std::string_view path) {
    Ref<Transform> t = parent->Find(std::string(path));
    return t && t->Owner() ? t->Owner()->GetComponent<T>() : nullptr;
}
/// The cell's short number: "1.23亿", "1.5万" or the number (the host's SameNumberStr).
std::string ShortNumber(std::int32_t number) {
    auto twoDecimals = [](double v) {
        // Two decimals are always written, so the zero stripping stops at the point at the latest:
        // 100.00 becomes "100." and then "100", with its whole part intact.
        std::string s = Engine::Format("{0:F2}", std::nearbyint(v * 100) / 100);
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    // The larger unit is tested first, because such numbers pass the 10000 test as well. Negative
    // numbers pass neither and are written in full.
    if (number >= 100000000)
        return Engine::Format("{0}亿",
                              twoDecimals(static_cast<double>(static_cast<float>(number) / 100000000.0f)));
    if (number >= 10000)
        return Engine::Format("{0}万",
                              twoDecimals(static_cast<double>(static_cast<float>(number) / 10000.0f)));
    return std::to_string(number);
}

std::string SpriteName(const Ref<Image>& image) {
    Ref<Sprite> s = image ? image->sprite() : nullptr;
    return s ? s->name() : std::string();
}
} // namespace

void ItemInfoNode::SetInfo(std::int32_t number, const std::string& name, const std::string& iconName,
                           const std::string& typeSpriteName, Callback<void()> click,
                           const std::string& markImgName) {
    if (m_number) m_number->text(ShortNumber(number));
    if (m_name) {
        m_name->sceneObject()->SetActive(!name.empty());
        if (!name.empty()) m_name->text(name);
    }
    // Every call is a new request for each image: a load still on its way from an earlier call
    // puts nothing on.
    for (auto& r : requests_) ++r;
    // The request numbers went up even for an image that Load skips because it already shows the
    // name, so an older load cannot replace that sprite later.
    Load(m_icon, iconName, 0);
    Load(m_type, typeSpriteName, 1);
    // Set before the mark is handled, since the early returns below would otherwise leave the
    // click out.
    AddClick(std::move(click));
    if (!markImg) return;
    if (markImgName.empty()) {
        markImg->sceneObject()->SetActive(false);
        return;
    }
    // A name that returns after "" hid the mark shows it again, loaded or not.
    markImg->sceneObject()->SetActive(true);
    Ref<ItemInfoNode> self(this);
    Load(markImg, markImgName, 2, [self] {
        if (self && self->m_icon) self->m_icon->SetNativeSize();
    });
}

void ItemInfoNode::Load(const Ref<Image>& image, const std::string& name, int slot, Callback<void()> done) {
    if (!image || name.empty() || name == SpriteName(image)) return;
    // Recorded per request, before the result is known, so that a load overtaken by a later one is
    // released too.
    m_resourceList.push_back(name);
    Ref<ItemInfoNode> self(this);
    // Captured by value. After a first SetInfo the slot holds 1, after a second 2; the first
    // call's sprite then comes back with 1 and is dropped.
    const std::uint64_t request = requests_[static_cast<std::size_t>(slot)];
    Ref<Image> target = image;
    Util::Resource::ResourceHelper::UnSafeLoadSpriteAsync(
        name,
        [self, target, name, slot, request, done](Ref<Sprite> sprite) {
            // On failure the image keeps the sprite it had and done does not run.
            if (!sprite) {
                Util::DebugTools::DebugHelper::LogError("sprite load failed , sprite name is = " + name,
                                                        Util::DebugTools::DebugTypeEnum::Base);
                return;
            }
            if (!self || !target || self->requests_[static_cast<std::size_t>(slot)] != request) return;
            target->sprite(sprite);
            if (done) done();
        },
        0, {});
}

void ItemInfoNode::AddClick(Callback<void()> click) {
    Ref<Button> button = m_icon ? m_icon->sceneObject()->GetComponent<Button>() : nullptr;
    if (!button && m_type) button = m_type->sceneObject()->GetComponent<Button>();
    if (!button) return;
    m_clickAction = click;
    button->enabled(static_cast<bool>(click));
    // A handler from an earlier call may stay on the button, but it finds m_clickAction empty and
    // runs nothing.
    if (!click) return;
    // Without this, each SetInfo on a reused cell would add another handler and one click would
    // run the action several times.
    button->onClick.Clear();
    Ref<ItemInfoNode> self(this);
    button->onClick.Add([self] {
        if (self && self->m_clickAction) self->m_clickAction();
    });
}

void ItemInfoNode::OnDestroy() {
    // The list is emptied before the first release. A name that was requested twice stands in it
    // twice and is released twice.
    auto names = std::move(m_resourceList);
    m_resourceList.clear();
    for (const std::string& n : names) Util::Resource::ResourceManager::Instance()->ReleaseResource(n);
}

void FlagButton::OnCreate() {
    Ref<Transform> own = transform();
    m_button = OnChild<Button>(own, "button");
    m_flagImage = OnChild<Image>(own, "flag");
    if (!m_button || !m_flagImage)
        throw NullError("FlagButton '" + sceneObject()->name() + "' needs children \"button\" and \"flag\"");
    m_lockImage = OnChild<Image>(own, "lock");
    if (Ref<Transform> sub = own->Find("subMenu")) menu = Cast<RectTransform>(sub);
    // Without a menu no click handler is set here; the button waits for SetClick or
    // SetOverrideClick.
    if (!menu) return;
    if (Ref<Transform> content = menu->Find("Mask/Content")) menuContent = Cast<RectTransform>(content);
    Vector2 size = menu->sizeDelta();
    // Only the axis the menu pops along is closed. A 200 x 300 menu closes to (200, 0) when
    // Vertical, (0, 300) when Horizontal and (0, 0) when Both.
    if (menuDirection != PopingDirection::Horizontal) size.y = 0;
    if (menuDirection != PopingDirection::Vertical) size.x = 0;
    closedSize_ = size;
    menu->sizeDelta(closedSize_);
    Ref<FlagButton> self(this);
    // Goes through SetClick, so GetAction returns the menu toggle until another action is set.
    SetClick([self] {
        if (self) self->ToggleMenu();
    });
}

void FlagButton::ToggleMenu() {
    Ref<RectTransform> m = menu;
    // Without a content child the target is the closed size both ways, so the menu does not open.
    Vector2 to = menuPoping ? closedSize_ : (menuContent ? menuContent->sizeDelta() : closedSize_);
    // Flipped at the click, not when the tween ends, so a second click within the 0.1 s already
    // heads for the opposite size.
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
    // Copied rather than moved, because the next line still needs the action.
    m_action = action;
    Handle(std::move(action));
}

// Leaves m_action alone, so a caller can go back with SetClick(GetAction()).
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

// Reacts to changes only: the toggle's starting value is not applied here, so Menu and Panel stay
// as they are until the first change.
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
    // Built once, on first use. The anchors make it match exactly one character, which is why it
    // is given one code point at a time.
    static const Regex punctuation(R"(^[\p{Pc}\p{Pd}\p{Ps}\p{Pe}\p{Pi}\p{Pf}\p{Po}]$)");
    // Code point by code point: ASCII, the common ideographs, else one of the punctuation classes.
    // Text that is not UTF-8 fails.
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte.
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        // The mask keeps the lead byte's payload bits. For E4 B8 AD, n is 3 and the mask 0x0F,
        // leaving 4; the two continuation bytes make it 0x138 and then 0x4E2D, an accepted
        // ideograph.
        char32_t cp = n == 1 ? b : (b & (0x7F >> n));
        for (std::size_t k = 1; k < n; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Code points above U+FFFF, emoji for example, fail without reaching the expression.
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
