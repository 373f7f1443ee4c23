/*
 * Holds an editable UTF-8 string with a caret counted in UTF-16 units, and mirrors both into a
 * label, a placeholder and a caret image. Typed, erased and assigned text all ends in Set, which
 * filters it, pulls the caret back inside it, refreshes the label and only then raises the change
 * event. Keys are read in OnUpdateSelected while the field is focused and not read-only.
 * PlaceCaret takes the caret's place from the label's generated characters, so the label has to be
 * updated before it runs.
 */
#include "engine/ui/input_field.h"

#include "engine/base/text.h"
#include "engine/platform/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"

#include <cmath>

namespace Engine {

void InputField::textComponent(const Ref<Text>& t) {
    textComponent_ = t;
    // With rich text on, typed tags would be read as markup and the label's characters would no
    // longer match the caret's count.
    if (t) t->supportRichText(false);
    UpdateLabel();
}
void InputField::placeholder(const Ref<Graphic>& g) {
    placeholder_ = g;
    UpdateLabel();
}
void InputField::characterLimit(int n) {
    limit_ = n < 0 ? 0 : n;
    // Filters the present text again, so a lower limit cuts it at once and raises onValueChanged
    // if that changed it.
    Set(text_, true);
}
void InputField::contentType(ContentType t) {
    contentType_ = t;
    // "12a" becomes "12" when the type turns to IntegerNumber.
    Set(text_, true);
}
void InputField::caretPosition(int p) {
    int n = static_cast<int>(Utf16Length(text_));
    // Out-of-range positions land on the nearer end, so callers may pass caret_ - 1 at the start.
    caret_ = std::clamp(p, 0, n);
    // Never inside a surrogate pair.
    caret_ =
        static_cast<int>(ByteToUtf16Index(text_, Utf16ToByteIndex(text_, static_cast<std::size_t>(caret_))));
    PlaceCaret();
}
void InputField::text(std::string value) {
    Set(std::move(value), true);
}
void InputField::SetTextWithoutNotify(std::string value) {
    Set(std::move(value), false);
}

// Judges a character by itself, not by its place, so '-' passes anywhere in a number. Password
// takes the default branch.
bool InputField::Accepts(char32_t c) const {
    // Drops control characters, tab included; a newline is left to the next test.
    if (c < 0x20 && c != '\n') return false;
    if (c == '\n' && lineType_ != LineType::MultiLineNewline) return false;
    switch (contentType_) {
    case ContentType::IntegerNumber:
        return (c >= '0' && c <= '9') || c == '-';
    case ContentType::DecimalNumber:
        return (c >= '0' && c <= '9') || c == '-' || c == '.';
    case ContentType::Alphanumeric:
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    default:
        return true;
    }
}

void InputField::Raise(const PersistentCalls& calls, Event<std::string>& event) {
    // A handler may release the field; this reference keeps it in memory until the call returns.
    Ref<InputField> keep(this);
    // A copy, so the stored calls and the run-time handlers get the same text even if one of them
    // changes the field.
    const std::string text = text_;
    calls.Invoke(Value(text));
    // A stored call may have destroyed the field, and then the run-time handlers are skipped.
    if (IsAlive()) event.Invoke(text);
}

// The one place that writes text_. A handler may set the text again from inside the event: the
// state is already stored by then, and the nested call raises again only if the text differs.
void InputField::Set(std::string value, bool notify) {
    // Keep what the content type allows, up to the limit, as valid UTF-8.
    std::string clean;
    std::size_t units = 0;
    for (std::size_t i = 0; i < value.size();) {
        char32_t c = Markup::Decode(value, i);
        if (!Accepts(c)) continue;
        // Characters above 0xFFFF take a surrogate pair. With limit 3, two letters and such a
        // character give 2 + 2 > 3, so the loop stops at the two letters and no pair is split.
        std::size_t u = c > 0xFFFF ? 2 : 1;
        if (limit_ > 0 && units + u > static_cast<std::size_t>(limit_)) break;
        AppendUtf8(clean, c);
        units += u;
    }
    bool changed = clean != text_;
    text_ = std::move(clean);
    // Must come before UpdateLabel, which places the caret. It only pulls the caret back; Insert
    // and Erase set its exact place afterwards.
    caret_ = std::min(caret_, static_cast<int>(Utf16Length(text_)));
    UpdateLabel();
    if (changed && notify) {
        Ref<InputField> keep(this);
        Raise(onValueChangedCalls, onValueChanged);
    }
}

void InputField::UpdateLabel() {
    if (textComponent_) {
        std::string shown = text_;
        // One star per UTF-16 unit, so that caret_ also indexes the masked label.
        if (contentType_ == ContentType::Password) shown.assign(Utf16Length(text_), '*');
        textComponent_->text(shown);
    }
    if (placeholder_) placeholder_->enabled(text_.empty());
    PlaceCaret();
}

void InputField::Insert(const std::string& typed) {
    std::size_t at = Utf16ToByteIndex(text_, static_cast<std::size_t>(caret_));
    std::string next = text_.substr(0, at);
    std::string accepted;
    for (std::size_t i = 0; i < typed.size();) {
        char32_t c = Markup::Decode(typed, i);
        if (c == '\r') c = '\n';
        if (Accepts(c)) AppendUtf8(accepted, c);
    }
    if (limit_ > 0) {
        // Cuts the typed text rather than the old tail, which Set would cut. Limit 5, "abcd",
        // caret 1, typing "xy": room is 1 and the result is "axbcd".
        std::size_t room = static_cast<std::size_t>(limit_) > Utf16Length(text_)
                               ? static_cast<std::size_t>(limit_) - Utf16Length(text_)
                               : 0;
        if (Utf16Length(accepted) > room) accepted = std::string(Utf16Substring(accepted, 0, room));
    }
    if (accepted.empty()) return;
    next += accepted;
    next += text_.substr(at);
    // Worked out before Set, whose handlers may move the caret or change the text; caretPosition
    // then clamps it to the text as it stands.
    int caret = caret_ + static_cast<int>(Utf16Length(accepted));
    Set(next, true);
    caretPosition(caret);
}

void InputField::Erase(bool forward) {
    std::size_t n = Utf16Length(text_);
    // Nothing to erase at either end; at the start, at - 1 below would wrap around.
    if (forward ? static_cast<std::size_t>(caret_) >= n : caret_ <= 0) return;
    std::size_t at = Utf16ToByteIndex(text_, static_cast<std::size_t>(caret_));
    std::size_t from = at, to = at;
    // Removes a whole character. Backspace steps back over UTF-8 continuation bytes (top bits 10):
    // in bytes 61 C3 A9 with at = 3, from goes to 2, then to 1, and both bytes of the last
    // character go.
    if (forward) {
        Markup::Decode(text_, to);
    } else {
        // Back to the start of the previous character.
        from = at - 1;
        while (from > 0 && (static_cast<unsigned char>(text_[from]) & 0xC0) == 0x80) --from;
    }
    int caret = forward ? caret_ : static_cast<int>(ByteToUtf16Index(text_, from));
    Set(text_.substr(0, from) + text_.substr(to), true);
    caretPosition(caret);
}

void InputField::ActivateInputField() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    // A second click on a focused field keeps the caret and the blink phase.
    if (!focused_) {
        focused_ = true;
        focusTime_ = Time::unscaledTime();
        Input::imeRequested(true);
        // Needs focused_ set already, or PlaceCaret would hide the image instead of showing it.
        MoveTextEnd();
    }
    Select();
}

void InputField::DeactivateInputField() {
    // OnDeselect and OnDisable can both come here for one edit; this test lets onEndEdit be raised
    // once.
    if (!focused_) return;
    focused_ = false;
    Input::imeRequested(false);
    PlaceCaret();
    Ref<InputField> keep(this);
    Raise(onEndEditCalls, onEndEdit);
}

void InputField::MoveTextEnd(bool) {
    caretPosition(static_cast<int>(Utf16Length(text_)));
}
void InputField::MoveTextStart(bool) {
    caretPosition(0);
}

void InputField::OnPointerClick(const Ref<PointerEventData>& e) {
    if (e->button != InputButton::Left) return;
    ActivateInputField();
}
void InputField::OnSubmit(const Ref<BaseEventData>&) {
    if (!focused_) ActivateInputField();
}
void InputField::OnDeselect(const Ref<BaseEventData>& e) {
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

void InputField::OnUpdateSelected(const Ref<BaseEventData>&) {
    if (!focused_ || readOnly_) return;
    // Each edit below can raise handlers that release the field.
    Ref<InputField> keep(this);
    if (Input::GetKeyDown(KeyCode::Backspace)) Erase(false);
    if (Input::GetKeyDown(KeyCode::Delete)) Erase(true);
    if (Input::GetKeyDown(KeyCode::LeftArrow)) caretPosition(caret_ - 1 - (caret_ >= 2 ? 0 : 0));
    if (Input::GetKeyDown(KeyCode::RightArrow)) {
        std::size_t at = Utf16ToByteIndex(text_, static_cast<std::size_t>(caret_));
        if (at < text_.size()) {
            Markup::Decode(text_, at);
            caretPosition(static_cast<int>(ByteToUtf16Index(text_, at)));
        }
    }
    if (Input::GetKeyDown(KeyCode::Home)) MoveTextStart();
    if (Input::GetKeyDown(KeyCode::End)) MoveTextEnd();
    std::string typed = Input::inputString();
    if (!typed.empty()) Insert(typed);
    if (Input::GetKeyDown(KeyCode::Return)) {
        if (lineType_ == LineType::MultiLineNewline) {
            Insert("\n");
        } else {
            Raise(onSubmitCalls, onSubmit);
            // Clearing the selection ends the edit through OnDeselect; a field that is not the
            // selected object ends it directly.
            if (auto es = EventSystem::current(); es && es->currentSelectedGameObject() == sceneObject())
                es->SetSelectedGameObject(nullptr);
            else
                DeactivateInputField();
        }
    }
    if (Input::GetKeyDown(KeyCode::Escape)) {
        if (auto es = EventSystem::current(); es && es->currentSelectedGameObject() == sceneObject())
            es->SetSelectedGameObject(nullptr);
        else
            DeactivateInputField();
    }
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateLabel();
}
void InputField::OnDisable() {
    DeactivateInputField();
    if (caretImage_) caretImage_->enabled(false);
    Selectable::OnDisable();
}

void InputField::PlaceCaret() {
    if (!textComponent_ || !textComponent_->IsAlive()) return;
    if (!focused_) {
        if (caretImage_) caretImage_->enabled(false);
        return;
    }
    // Made at the first focus and then kept, hidden while unfocused.
    if (!caretImage_) {
        auto rt = UI::CreateObject("Caret", textComponent_->transform());
        caretImage_ = rt->sceneObject()->AddComponent<Image>();
        caretImage_->raycastTarget(false);
        rt->anchorMin({0.5f, 0.5f});
        rt->anchorMax({0.5f, 0.5f});
        rt->pivot({0, 1});
    }
    caretImage_->color(caretColor_);
    auto gen = textComponent_->cachedTextGenerator();
    auto* rt = caretImage_->RawRect();
    const auto chars = gen->characters();
    const auto lines = gen->lines();
    float height = static_cast<float>(textComponent_->fontSize()) * 1.2f;
    Vector2 at{0, 0};
    Engine::Rect tr = textComponent_->RawRect() ? textComponent_->RawRect()->rect() : Engine::Rect();
    // The caret stands at the right edge of the character before it; at position 0, or beyond the
    // generated characters, it takes the first character's place.
    if (!chars.empty() && caret_ > 0 && static_cast<std::size_t>(caret_) <= chars.size()) {
        const UICharInfo& c = chars[static_cast<std::size_t>(caret_ - 1)];
        at = {c.cursorPos.x + c.charWidth, c.cursorPos.y};
    } else if (!chars.empty()) {
        at = chars.front().cursorPos;
    } else {
        // For an empty label the alignment gives column (% 3) and row (/ 3). Value 4 in a
        // rectangle 40 high with a caret 20 high puts its top 10 below the upper edge.
        int anchor = static_cast<int>(textComponent_->alignment());
        at = {tr.x + tr.width * (anchor % 3) * 0.5f, tr.yMax() - (tr.height - height) * (anchor / 3) * 0.5f};
    }
    if (!lines.empty()) height = static_cast<float>(std::max(lines.front().height, 1));
    rt->sizeDelta({caretWidth_ > 0 ? static_cast<float>(caretWidth_) : std::max(2.0f, height / 16), height});
    rt->anchoredPosition(at - tr.center());
    caretImage_->enabled(true);
}

void InputField::OnLateUpdate() {
    if (!caretImage_ || !focused_) return;
    PlaceCaret();
    // Shown in the first half of each cycle, counted from the focus: at rate 0.85 about 0.59 s on
    // and 0.59 s off.
    bool visible =
        blinkRate_ <= 0 || std::fmod((Time::unscaledTime() - focusTime_) * blinkRate_, 1.0f) < 0.5f;
    Color c = caretColor_;
    c.a = visible ? caretColor_.a : 0;
    caretImage_->color(c);
}

} // namespace Engine
