// InputField: a text that a finger focuses and the keyboard types into.
//
// A click focuses it (it becomes the selected object and asks for text input); typed text,
// Backspace, Delete, the arrows, Home and End edit it at the caret; Return ends a single-line
// edit (and inserts a line in MultiLineNewline), Escape ends it too; a press elsewhere ends it.
// onValueChanged is raised on every change of text, by typing or by code; onEndEdit when the
// edit ends. The caret is a thin image inside the text's object. Belongs to its object.
#pragma once
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace Engine {

class SCRIPT() InputField : public Selectable,
                            public IUpdateSelectedHandler,
                            public IPointerClickHandler,
                            public ISubmitHandler {
public:
    enum class SCRIPT() ContentType {
        Standard = 0,
        IntegerNumber = 1,
        DecimalNumber = 2,
        Alphanumeric = 3,
        Password = 4
    };
    enum class SCRIPT() LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };

    /// The text that shows what was typed.
    STORED() PROPERTY Ref<Text> textComponent() const noexcept { return textComponent_; }
    PROPERTY void textComponent(const Ref<Text>& t);
    /// Shown while the text is empty.
    STORED() PROPERTY Ref<Graphic> placeholder() const noexcept { return placeholder_; }
    PROPERTY void placeholder(const Ref<Graphic>& g);
    STORED() PROPERTY std::string text() const { return text_; }
    /// Raises onValueChanged when it changes (cut to characterLimit and to the content type).
    PROPERTY void text(std::string value);
    void SetTextWithoutNotify(std::string value);
    /// UTF-16 units; 0 means no limit.
    STORED() PROPERTY int characterLimit() const noexcept { return limit_; }
    PROPERTY void characterLimit(int n);
    STORED() PROPERTY ContentType contentType() const noexcept { return contentType_; }
    PROPERTY void contentType(ContentType t);
    STORED() PROPERTY LineType lineType() const noexcept { return lineType_; }
    PROPERTY void lineType(LineType t) { lineType_ = t; }
    STORED() PROPERTY bool readOnly() const noexcept { return readOnly_; }
    PROPERTY void readOnly(bool on) { readOnly_ = on; }
    STORED() PROPERTY Color caretColor() const noexcept { return caretColor_; }
    PROPERTY void caretColor(Color c) { caretColor_ = c; }
    /// Blinks per second (0: always shown).
    /// The caret's width in pixels; 0: a width that follows the text's height.
    STORED() PROPERTY int caretWidth() const noexcept { return caretWidth_; }
    PROPERTY void caretWidth(int w) { caretWidth_ = w < 0 ? 0 : w; }
    STORED() PROPERTY float caretBlinkRate() const noexcept { return blinkRate_; }
    PROPERTY void caretBlinkRate(float r) { blinkRate_ = r; }
    /// In UTF-16 units from the start.
    PROPERTY int caretPosition() const noexcept { return caret_; }
    PROPERTY void caretPosition(int p);
    PROPERTY bool isFocused() const noexcept { return focused_; }

    void ActivateInputField();
    void DeactivateInputField();
    void MoveTextEnd(bool shift = false);
    void MoveTextStart(bool shift = false);

    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;
    Event<std::string> onSubmit;
    /// A template's "onValueChanged", "onEndEdit" and "onSubmit"; dynamic calls get the text.
    STORED("onValueChanged") PersistentCalls onValueChangedCalls;
    STORED("onEndEdit") PersistentCalls onEndEditCalls;
    STORED("onSubmit") PersistentCalls onSubmitCalls;

    NOSCRIPT void OnUpdateSelected(const Ref<BaseEventData>& e) override;
    NOSCRIPT void OnPointerClick(const Ref<PointerEventData>& e) override;
    NOSCRIPT void OnSubmit(const Ref<BaseEventData>& e) override;
    NOSCRIPT void OnDeselect(const Ref<BaseEventData>& e) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;
    /// Whether c may be typed at the caret.
    virtual bool Accepts(char32_t c) const;

private:
    /// The stored calls, then the run-time handlers, with the text as it is now.
    void Raise(const PersistentCalls& calls, Event<std::string>& event);
    void Set(std::string value, bool notify);
    void Insert(const std::string& typed);
    void Erase(bool forward);
    void UpdateLabel();
    void PlaceCaret();
    Ref<Text> textComponent_;
    Ref<Graphic> placeholder_;
    Ref<Image> caretImage_;
    std::string text_;
    int limit_ = 0;
    ContentType contentType_ = ContentType::Standard;
    LineType lineType_ = LineType::SingleLine;
    bool readOnly_ = false;
    Color caretColor_{0.2f, 0.2f, 0.2f, 1};
    float blinkRate_ = 0.85f;
    int caret_ = 0;
    int caretWidth_ = 0;
    bool focused_ = false;
    float focusTime_ = 0;
};

} // namespace Engine
