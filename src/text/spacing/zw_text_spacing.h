// Letter spacing and line breaking for UI texts.
//
// ZWTextSpacing spreads every source line of the text on its object (split at line breaks) by
// Spacing between neighbouring characters, keeping the line's horizontal alignment.
// ZWMagicText_WordSpace works from the lines the generator actually made, scales space with the
// font size (space × size / 100) and skips rich-text tags, for marked-up texts such as magic
// texts (add it after the magic text: it hands on a triangle list, six vertices a letter, where
// the magic text reads four). ZWLineBreak breaks its text at a fixed character index, and the game's
// NonBreakingSpaceTextComponent keeps its KalvetText from wrapping at spaces.
//
//     const sp = label.sceneObject.AddComponent(Native.Yarlo.ZWTextSpacing);
//     sp.Spacing = 4;
//
// Both spacing effects take one quad a UTF-16 unit of the text, tags and line breaks included,
// as the engine's texts make them; quads beyond the mesh are skipped (ZWTextSpacing) or end the
// work (ZWMagicText_WordSpace). Each belongs to its object.
#pragma once
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

#include <cstdint>
#include <string>

namespace Yarlo {

class SCRIPT(JS) ZWTextSpacing : public Engine::BaseMeshEffect {
public:
    enum class SCRIPT(JS) HorizontalAligmentType : std::int32_t { Left = 0, Center = 1, Right = 2 };
    /// One source line's range of the triangle list (six vertices a character).
    class SCRIPT(JS) Line {
    public:
        Line(int startVertexIndex, int length)
            : start_(startVertexIndex)
            , end_(startVertexIndex + length * 6 - 1)
            , count_(length * 6) {}
        PROPERTY int StartVertexIndex() const noexcept { return start_; }
        PROPERTY int EndVertexIndex() const noexcept { return end_; }
        PROPERTY int VertexCount() const noexcept { return count_; }

    private:
        int start_, end_, count_;
    };

    /// The extra distance between neighbouring characters.
    STORED() float Spacing = 1;
    NOSCRIPT void ModifyMesh(Engine::VertexHelper& vh) override;
};

class SCRIPT(JS) ZWMagicText_WordSpace : public Engine::BaseMeshEffect {
public:
    PROPERTY static std::string REGEX_TAGS() {
        return "<b>|</b>|<i>|</i>|<size=.*?>|</size>|<color=.*?>|</color>|<material=.*?>|</material>";
    }
    /// The spacing at a font size of 100.
    STORED() float space = 0;
    PROPERTY float offset() const noexcept { return space; }
    /// Marks the mesh when the value changes.
    PROPERTY void offset(float value);
    NOSCRIPT void ModifyMesh(Engine::VertexHelper& vh) override;
};

class SCRIPT(JS) ZWLineBreak : public Engine::Component {
public:
    STORED() Engine::Ref<Engine::Text> text;
    STORED() bool isLineBreak = false;
    STORED() std::int32_t lineBreakIndex = 0;
    /// With isLineBreak: a line break at lineBreakIndex (UTF-16 units), or at the end of a
    /// shorter text.
    void SetText();
};

} // namespace Yarlo

/// Replaces the spaces of the KalvetText on its object with no-break spaces whenever its mesh is
/// marked, from its first frame on.
class SCRIPT(Lua) NonBreakingSpaceTextComponent : public Engine::Component {
public:
    /// U+00A0.
    PROPERTY static std::string no_breaking_space() { return "\xC2\xA0"; }
    /// The text it keeps from wrapping at spaces.
    PROPERTY Engine::Ref<Engine::Text> stext() const { return text_; }

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    void Replace();
    Engine::Ref<Engine::Text> text_;
    Engine::Callback<void()> listener_;
};
