/*
 * Converts between UTF-8 and UTF-16, measures and cuts UTF-8 text by UTF-16 index, and repairs,
 * trims and form-encodes it. The functions that read UTF-8 step through it with Decode, which
 * moves the index past one character or one bad byte, so they agree on where characters begin. A
 * code point of 0x10000 or more counts as two units, anything else as one. Functions returning a
 * string_view point into the caller's bytes, which must outlive the result. Nothing here keeps
 * state between calls.
 */
#include "engine/base/text.h"

#include "engine/base/error.h"

#include <cctype>

namespace Engine {

namespace {

// Decodes one character at `i`; returns its code point (U+FFFD for a bad byte) and moves `i`
// past it. A bad byte is consumed alone so that the rest still decodes.
char32_t Decode(std::string_view s, std::size_t& i) noexcept {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int need;
    char32_t cp;
    char32_t min;
    // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only begin overlong forms, and 0xF5
    // upwards would pass U+10FFFF, so none of them may lead a character.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The lead byte needs `need` more bytes after it. With size 5, i 3 and need 2 only one byte
    // follows, 5 - 3 <= 2 holds, and the lead counts as bad. This also keeps the loop below inside
    // the text.
    if (s.size() - i <= static_cast<std::size_t>(need)) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= need; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // `min` catches overlong forms: E0 9F BF yields 0x7FF, below the 0x800 that three bytes must
    // reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    // `i` stays on the lead byte until the whole sequence has passed, which lets every failure
    // above step over just one byte.
    i += need + 1;
    return cp;
}

bool IsUnicodeSpace(char32_t c) noexcept {
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

std::size_t Utf16Length(std::string_view text) noexcept {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // ASCII skips Decode; the count would be the same without this branch.
        if (b < 0x80) {
            ++i, ++n;
            continue;
        }
        n += Decode(text, i) >= 0x10000 ? 2 : 1;
    }
    return n;
}

std::size_t Utf16ToByteIndex(std::string_view text, std::size_t index) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size() && units < index) {
        const std::size_t at = i;
        const std::size_t w = Decode(text, i) >= 0x10000 ? 2 : 1;
        // For 'a' followed by U+1F600, index 2 arrives here with units 1 and w 2; 3 > 2, so the
        // result is byte 1, where the pair's character starts.
        if (units + w > index) return at; // inside a surrogate pair
        units += w;
    }
    // The loop ran out of text first. An index equal to the text's length does not throw and
    // returns text.size().
    if (units < index) throw OutOfRangeError("index is past the end of the text");
    return i;
}

std::size_t ByteToUtf16Index(std::string_view text, std::size_t byteIndex) {
    if (byteIndex > text.size()) throw OutOfRangeError("byte offset is past the end of the text");
    std::size_t units = 0;
    for (std::size_t i = 0; i < byteIndex;) {
        const std::size_t w = Decode(text, i) >= 0x10000 ? 2 : 1;
        // Decode has already moved past the whole character. For a two-byte character at 0 and
        // byteIndex 1, i becomes 2 and the character is not counted, giving 0.
        if (i > byteIndex) break; // the offset is inside this character
        units += w;
    }
    return units;
}

std::string_view Utf16Substring(std::string_view text, std::size_t start, std::size_t length) {
    const std::size_t from = Utf16ToByteIndex(text, start);
    // The length is measured from `from`, not from `start`. If start fell inside a pair, the cut
    // begins at that character: start 1, length 2 on U+1F600 returns the whole character.
    const std::size_t to = from + Utf16ToByteIndex(text.substr(from), length);
    return text.substr(from, to - from);
}

std::string_view Utf16Substring(std::string_view text, std::size_t start) {
    return text.substr(Utf16ToByteIndex(text, start));
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input, since no character gives more UTF-16 units than it has bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = Decode(text, i);
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower
            // ten, 0x200, give DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    // Replaced before the length is chosen, so U+FFFD is written as an ordinary three-byte
    // character.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Only a high surrogate directly followed by a low one is joined: D83D DE00 gives 0x10000
        // + 0xF400 + 0x200 = 0x1F600. Any other surrogate goes on alone and AppendUtf8 replaces
        // it.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, c);
    }
    return out;
}

bool IsValidUtf8(std::string_view text) noexcept {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t at = i;
        // U+FFFD alone proves nothing, as the text may really contain it. The real one is three
        // bytes long, while a bad byte moves `i` by exactly one.
        if (Decode(text, i) == 0xFFFD && i == at + 1) return false;
    }
    return true;
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    // Each replacement turns one byte into three, so the extra 8 leaves room for four of them
    // before the string must grow.
    out.reserve(text.size() + 8);
    std::size_t run = 0; // the start of the well-formed bytes not yet copied
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t at = i;
        if (Decode(text, i) == 0xFFFD && i == at + 1) {
            // Copies the good bytes before the bad one in a single append; the run may be empty
            // when bad bytes are adjacent.
            out.append(text.data() + run, at - run);
            out += "\xEF\xBF\xBD";
            run = i;
        }
    }
    out.append(text.data() + run, text.size() - run);
    return out;
}

std::string_view Trim(std::string_view text) noexcept {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!IsUnicodeSpace(Decode(text, next))) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        // Goes back over continuation bytes, at most to four bytes before `end`, the longest UTF-8
        // character, and not past `begin`.
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4)
            --start;
        std::size_t next = start;
        const char32_t c = Decode(text, next);
        // The decoded character must end exactly at `end`. In a space followed by a lone 0x80,
        // Decode reads the space but stops one byte short, so trimming ends there.
        if (next != end || !IsUnicodeSpace(c)) break; // a stray byte is never a space
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string FormEncode(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    // Unsigned, because std::isalnum is undefined for negative values other than EOF and c >> 4
    // must stay within 0 to 15. A multi-byte character becomes one escape per byte: C3 A9 gives
    // %C3%A9.
    for (unsigned char c : bytes) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace Engine
