/*
 * Converts colour texts to four float channels and back to hexadecimal digits. Parsing collects
 * the channels as bytes in a local array, from digits after "#" or from a linear search of the
 * name table, and scales them to 0..1 only once the whole text has been accepted. Writing goes the
 * other way: floats become bytes first, and the byte overloads produce the digits.
 */
#include "engine/base/html_color.h"

#include "engine/base/number.h"

#include <algorithm>

namespace Engine {

namespace {

struct Named {
    std::string_view name;
    std::uint32_t rgb;
};

// Names must be lower-case here, since the comparison folds only the caller's text.
constexpr Named kNames[] = {
    {"red", 0xFF0000},       {"cyan", 0x00FFFF},    {"blue", 0x0000FF},   {"darkblue", 0x0000A0},
    {"lightblue", 0xADD8E6}, {"purple", 0x800080},  {"yellow", 0xFFFF00}, {"lime", 0x00FF00},
    {"fuchsia", 0xFF00FF},   {"white", 0xFFFFFF},   {"silver", 0xC0C0C0}, {"grey", 0x808080},
    {"black", 0x000000},     {"orange", 0xFFA500},  {"brown", 0xA52A2A},  {"maroon", 0x800000},
    {"green", 0x008000},     {"olive", 0x808000},   {"navy", 0x000080},   {"teal", 0x008080},
    {"aqua", 0x00FFFF},      {"magenta", 0xFF00FF},
};

int Hex(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Folds ASCII letters of the first text only; the second must already be lower-case.
bool SameNoCase(std::string_view a, std::string_view lower) noexcept {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        if (c != lower[i]) return false;
    }
    return true;
}

std::uint8_t ToByte(float v) {
    const float c = std::clamp(v, 0.0f, 1.0f); // NaN stays NaN and becomes 0 below
    // For example 0.5 gives 127.5, which rounds to 128 and is written as "80".
    const double r = RoundHalfEven(double(c) * 255.0);
    // A NaN fails both comparisons and so takes the 0 branch, which avoids converting it to an
    // integer.
    return r >= 0 && r <= 255 ? std::uint8_t(r) : 0;
}

void PutHex(std::string& out, std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
}

} // namespace

bool ParseHtmlColor(std::string_view text, float rgba[4]) noexcept {
    std::uint8_t c[4] = {0, 0, 0, 255};
    if (!text.empty() && text[0] == '#') {
        const std::string_view digits = text.substr(1);
        const std::size_t n = digits.size();
        int v[8];
        // The bound of 8 protects the array; longer texts are refused by the length checks below.
        for (std::size_t i = 0; i < n && i < 8; ++i)
            if ((v[i] = Hex(digits[i])) < 0) return false;
        if (n == 3 || n == 4) {
            // Multiplying by 17 doubles the digit: "8" gives 136, which is 0x88, so "#F80" equals
            // "#FF8800".
            for (std::size_t i = 0; i < n; ++i) c[i] = std::uint8_t(v[i] * 17);
        } else if (n == 6 || n == 8) {
            for (std::size_t i = 0; i < n / 2; ++i) c[i] = std::uint8_t(v[2 * i] << 4 | v[2 * i + 1]);
        } else {
            return false;
        }
    } else {
        const auto it = std::find_if(std::begin(kNames), std::end(kNames),
                                     [&](const Named& n) { return SameNoCase(text, n.name); });
        if (it == std::end(kNames)) return false;
        // The narrowing casts drop the higher channels: 0xADD8E6 >> 8 is 0xADD8, of which 0xD8 is
        // kept.
        c[0] = std::uint8_t(it->rgb >> 16), c[1] = std::uint8_t(it->rgb >> 8), c[2] = std::uint8_t(it->rgb);
    }
    for (int i = 0; i < 4; ++i) rgba[i] = float(c[i]) / 255.0f;
    return true;
}

std::string ToHtmlRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::string out;
    PutHex(out, r), PutHex(out, g), PutHex(out, b);
    return out;
}

std::string ToHtmlRGBA(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::string out = ToHtmlRGB(r, g, b);
    PutHex(out, a);
    return out;
}

std::string ToHtmlRGB(const float rgba[4]) {
    return ToHtmlRGB(ToByte(rgba[0]), ToByte(rgba[1]), ToByte(rgba[2]));
}

std::string ToHtmlRGBA(const float rgba[4]) {
    return ToHtmlRGBA(ToByte(rgba[0]), ToByte(rgba[1]), ToByte(rgba[2]), ToByte(rgba[3]));
}

} // namespace Engine
