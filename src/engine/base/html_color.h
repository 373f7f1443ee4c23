// Colour texts as rich text and settings write them: "#RGB", "#RRGGBB", "#RGBA", "#RRGGBBAA"
// (hexadecimal digits in either case) and the names red, cyan, blue, darkblue, lightblue,
// purple, yellow, lime, fuchsia, white, silver, grey, black, orange, brown, maroon, green,
// olive, navy, teal, aqua and magenta (in any case). Channels are floats from 0 to 1, in the
// order red, green, blue, alpha.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace Engine {

/// Reads a colour text into `rgba`; alpha is 1 when the text has none. False (and `rgba`
/// unchanged) for anything else, such as hexadecimal digits without "#".
bool ParseHtmlColor(std::string_view text, float rgba[4]) noexcept;

/// "RRGGBB" and "RRGGBBAA" in upper-case digits, without "#". Each channel is clamped to 0..1
/// and scaled to 0..255, rounding halves to even.
std::string ToHtmlRGB(const float rgba[4]);
std::string ToHtmlRGBA(const float rgba[4]);
/// The same from bytes.
std::string ToHtmlRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b);
std::string ToHtmlRGBA(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

} // namespace Engine
