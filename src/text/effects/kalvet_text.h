// KalvetText: the game's text. With a numeric languageKey it takes its text from the Lua language
// table when it is created; with isCalculateSize (and a vertical overflow that cuts) it shrinks
// its font, a point at a time, until the whole text fits its rectangle, down to 32 (1 for Korean
// or with breakLimit).
//
//     local label = obj:AddComponent(Native.KalvetText)
//     label.isCalculateSize = true
//     label.text = longText                         -- label.actualFontSize tells the size used
//
// A text belongs to its object.
#pragma once
#include "engine/ui/text.h"

#include <string>

class SCRIPT(Lua) KalvetText : public Engine::Text {
public:
    enum class SCRIPT(Lua) Style { Custom = 0, Title = 1, Content = 2, Number = 3, Decoration = 4 };

    /// The id of the text in the Lua language table, or empty.
    STORED() std::string languageKey;
    /// The text after start-up.
    std::string originalText;
    STORED() bool isCalculateSize = false;
    /// A tag for tools.
    STORED() Style style = Style::Custom;
    STORED() bool _isLanguageKeyFromCode = false;

    PROPERTY bool IsLanguageKeyFromCode() const noexcept { return _isLanguageKeyFromCode; }
    /// The font size of the last mesh.
    PROPERTY int actualFontSize() const noexcept { return _actualFontSize; }

    /// The settings of the next mesh, with the fitted font size.
    NOSCRIPT Engine::TextGenerationSettings FittedSettings();
    NOSCRIPT void OnPopulateMesh(Engine::VertexHelper& vh) override;

protected:
    void OnStart() override;
    void OnBeforeDraw() override;

private:
    int _actualFontSize = 0;
    std::uint64_t builtAtlas_ = 0;
    float builtPixels_ = 0;
};
