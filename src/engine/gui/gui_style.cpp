#include "engine/gui/gui_style.h"

namespace Engine {

namespace {
Ref<GUIStyle> MakeStyle(std::string name, Color background, bool drawBackground, TextAnchor alignment) {
    auto s = MakeRef<GUIStyle>();
    s->name = std::move(name);
    s->backgroundColor = background;
    s->drawBackground = drawBackground;
    s->alignment = alignment;
    return s;
}
} // namespace

void GUIStyle::CopyFrom(const Ref<GUIStyle>& other) {
    CopyFrom(*other.Checked());
}

void GUIStyle::CopyFrom(const GUIStyle& o) {
    name = o.name;
    fontSize = o.fontSize;
    textColor = o.textColor;
    alignment = o.alignment;
    backgroundColor = o.backgroundColor;
    drawBackground = o.drawBackground;
    padding = o.padding;
    wordWrap = o.wordWrap;
}

GUISkin::GUISkin()
    : label(MakeStyle("label", {0, 0, 0, 0}, false, TextAnchor::MiddleLeft))
    , button(MakeStyle("button", {0.16f, 0.17f, 0.2f, 0.92f}, true, TextAnchor::MiddleCenter))
    , textField(MakeStyle("textfield", {0.05f, 0.05f, 0.06f, 0.92f}, true, TextAnchor::MiddleLeft))
    , window(MakeStyle("window", {0.09f, 0.1f, 0.12f, 0.86f}, true, TextAnchor::UpperCenter))
    , box(MakeStyle("box", {0.12f, 0.12f, 0.14f, 0.8f}, true, TextAnchor::UpperCenter)) {
    label->padding = 2;
    label->wordWrap = true;
    window->textColor = {0.85f, 0.88f, 0.95f, 1};
}

} // namespace Engine
