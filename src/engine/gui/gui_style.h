// GUIStyle and GUISkin: how the immediate-mode GUI's controls look.
//
// A style holds a font size, a text colour, an alignment, a padding and an optional background
// colour (none: the text is drawn over whatever lies below). The skin holds one style per kind
// of control; scripts change a style for a few calls and give it back:
//
//     auto s = GUI::skin()->button;
//     int old = s->fontSize;
//     s->fontSize = 48;
//     if (GUILayout::Button("Send")) Send();
//     s->fontSize = old;
//
// Styles are plain objects that live while a handle to them exists. Main thread only.
#pragma once
#include "engine/base/object.h"
#include "engine/math/color.h"
#include "engine/reflect/annotations.h"
#include "engine/ui/ui_types.h"

#include <string>

namespace Engine {

class SCRIPT() GUIStyle final : public Object {
public:
    GUIStyle() = default;
    /// Takes every setting of other, its name included.
    void CopyFrom(const Ref<GUIStyle>& other);
    NOSCRIPT void CopyFrom(const GUIStyle& other);

    std::string name;
    /// Pixels; 0 takes the skin's font size.
    int fontSize = 0;
    Color textColor{1, 1, 1, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// Drawn behind the control when drawBackground is set.
    Color backgroundColor{0, 0, 0, 0};
    bool drawBackground = false;
    /// Space between the control's edge and its text, in pixels.
    float padding = 4;
    /// Text wraps at the control's width.
    bool wordWrap = false;
};

/// The styles of the controls. GUI::skin() is the one in use.
class SCRIPT() GUISkin final : public Object {
public:
    /// The stock look: white text, dark translucent buttons, fields and windows.
    GUISkin();

    /// The size of a style whose fontSize is 0.
    int fontSize = 28;
    Ref<GUIStyle> label;
    Ref<GUIStyle> button;
    Ref<GUIStyle> textField;
    Ref<GUIStyle> window;
    Ref<GUIStyle> box;
    /// The colour of a pressed button and of a focused field's frame.
    Color activeColor{0.25f, 0.55f, 0.95f, 0.95f};
};

} // namespace Engine
