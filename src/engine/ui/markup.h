// Rich text markup: <b>, <i>, <size=N>, <color=#RRGGBB[AA] or name> and their closing tags
// (and <material=...>, which is read as a tag and changes nothing). What is not a complete,
// known tag is text: a stray "<", an unknown tag, a bad value, a closing tag that closes
// nothing. A tag left open lasts to the end of the text. Invalid UTF-8 reads as U+FFFD, one
// per bad byte. Parsing never fails.
#pragma once
#include "engine/math/color.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// One character of the source text, with the style that applies to it.
struct MarkupChar {
    char32_t codePoint = 0;
    std::uint8_t units = 1; ///< UTF-16 units: 2 outside the Basic Multilingual Plane
    bool tag = false;       ///< part of a tag, not shown
    bool bold = false, italic = false;
    bool hasColor = false;
    Color32 color;
    float size = 0; ///< 0: the text's own size
    /// With MarkupExtras: the sprite index of a <sprite=N> tag, which stands as one character
    /// (U+FFFC) counting the tag's units; -1 elsewhere.
    std::int32_t sprite = -1;
    /// With MarkupExtras: the index of the innermost <link=id> around it; -1 outside links.
    std::int32_t link = -1;
};

/// Tags that only some texts know: <sprite=N> (also <sprite index=N>) and <link=id>...</link>
/// (the id may be quoted). The ids of the links found, in order of their opening tags.
struct MarkupExtras {
    std::vector<std::string> linkIds;
};

class Markup {
public:
    /// The largest size a size tag may ask for; larger values are clamped.
    static constexpr float kMaxSize = 500;
    /// Splits utf8 into characters; with richText false no tag is recognised.
    static void Parse(std::string_view utf8, bool richText, std::vector<MarkupChar>& out);
    /// The same, also reading the sprite and link tags when extras is given.
    static void Parse(std::string_view utf8, bool richText, std::vector<MarkupChar>& out,
                      MarkupExtras* extras);
    /// Decodes one character at i (advancing i); a bad byte gives U+FFFD and advances by one.
    static char32_t Decode(std::string_view s, std::size_t& i) noexcept;
};

} // namespace Engine
