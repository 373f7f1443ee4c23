// Text helpers: UTF-8 <-> UTF-16 conversions and the one way to measure text.
//
// Text is UTF-8 everywhere, but scripts see lengths and indices as UTF-16 units (a character
// outside the Basic Multilingual Plane counts two). Every length or index that a script can
// observe goes through these functions, so that all of them agree.
//
// Bytes that are not valid UTF-8 count as one unit each (they read as U+FFFD when converted).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace Engine {

/// The number of UTF-16 units of a UTF-8 text.
std::size_t Utf16Length(std::string_view text) noexcept;

/// The byte offset of UTF-16 index `index` (0 to Utf16Length). An index that falls between the
/// two halves of a surrogate pair gives the offset of that character. Throws OutOfRangeError
/// past the end.
std::size_t Utf16ToByteIndex(std::string_view text, std::size_t index);

/// The UTF-16 index of byte offset `byteIndex` (0 to text.size()); an offset inside a character
/// gives that character's index. Throws OutOfRangeError past the end.
std::size_t ByteToUtf16Index(std::string_view text, std::size_t byteIndex);

/// The part of `text` from UTF-16 index `start` of `length` units, the way scripts cut text.
/// Throws OutOfRangeError when the range leaves the text.
std::string_view Utf16Substring(std::string_view text, std::size_t start, std::size_t length);
/// The part of `text` from UTF-16 index `start` to the end.
std::string_view Utf16Substring(std::string_view text, std::size_t start);

/// UTF-16 form of a UTF-8 text; invalid bytes become U+FFFD.
std::u16string ToUtf16(std::string_view text);
/// UTF-8 form of UTF-16 units; a lone surrogate becomes U+FFFD.
std::string FromUtf16(std::u16string_view text);
/// Appends the UTF-8 form of one code point (an invalid one is written as U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);
/// Bytes as a form body or query writes them: letters, digits and "-_.~" stay, a space becomes
/// '+', every other byte %XX (upper-case hex).
std::string FormEncode(std::string_view bytes);

/// Whether the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool IsValidUtf8(std::string_view text) noexcept;
/// The text made well-formed: each byte that starts no well-formed character becomes U+FFFD, so
/// the result has the same UTF-16 length as the text (each such byte counts one unit either way).
/// Text from outside (a server, a file, a script) passes through here before a library that
/// trusts its input sees it.
std::string ValidUtf8(std::string_view text);

/// Whether `c` is white space as text trimming and number parsing understand it: ASCII blank,
/// tab, line feed, vertical tab, form feed, carriage return.
/// The control character that a backslash escape stands for in JSON, regular expressions and C:
/// \b \f \n \r \t; 0 for any other letter.
constexpr char ControlEscape(char letter) noexcept {
    switch (letter) {
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return 0;
    }
}

constexpr bool IsAsciiWhite(char c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// The text without leading and trailing white space, Unicode spaces included (no-break space,
/// the ideographic space, line and paragraph separators and the other space characters).
std::string_view Trim(std::string_view text) noexcept;

} // namespace Engine
