#include "engine/base/base64.h"

#include "engine/base/error.h"
#include "engine/base/text.h"

namespace Engine {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int Value(char c) noexcept {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

template <class Out>
bool Decode(std::string_view text, Out& out) {
    out.clear();
    out.reserve(text.size() / 4 * 3);
    std::uint32_t quad = 0;
    int have = 0;    // characters of the current quad
    int padding = 0; // "=" seen; only more "=" and white space may follow
    for (const char c : text) {
        if (IsAsciiWhite(c)) continue;
        if (c == '=') {
            if (have < 2) return false;
            ++padding, ++have;
            if (padding > 2) return false;
        } else {
            const int v = Value(c);
            if (v < 0 || padding > 0) return false;
            quad = quad << 6 | std::uint32_t(v);
            ++have;
        }
        if (have == 4) {
            quad <<= 6 * padding;
            out.push_back(static_cast<typename Out::value_type>(quad >> 16));
            if (padding < 2) out.push_back(static_cast<typename Out::value_type>(quad >> 8 & 0xFF));
            if (padding < 1) out.push_back(static_cast<typename Out::value_type>(quad & 0xFF));
            quad = 0;
            have = 0;
            if (padding > 0) padding = 3; // the text must end here
        }
    }
    return have == 0;
}

std::string Encode(const std::uint8_t* p, std::size_t n) {
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v = std::uint32_t(p[i]) << 16 | std::uint32_t(p[i + 1]) << 8 | p[i + 2];
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[v >> 12 & 63]);
        out.push_back(kAlphabet[v >> 6 & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    if (i < n) {
        const std::uint32_t v = std::uint32_t(p[i]) << 16 | (i + 1 < n ? std::uint32_t(p[i + 1]) << 8 : 0);
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[v >> 12 & 63]);
        out.push_back(i + 1 < n ? kAlphabet[v >> 6 & 63] : '=');
        out.push_back('=');
    }
    return out;
}

[[noreturn]] void BadBase64() {
    throw FormatError(
        "The input is not a valid Base-64 string as it contains a non-base 64 character, more than "
        "two padding characters, or an illegal character among the padding characters.");
}

int HexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    return Encode(bytes.data(), bytes.size());
}

std::string Base64Encode(std::string_view bytes) {
    return Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::vector<std::uint8_t> Base64Decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    if (!Decode(text, out)) BadBase64();
    return out;
}

std::string Base64DecodeToString(std::string_view text) {
    std::string out;
    if (!Decode(text, out)) BadBase64();
    return out;
}

bool TryBase64Decode(std::string_view text, std::vector<std::uint8_t>& out) {
    return Decode(text, out);
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

std::string ToHex(std::string_view bytes) {
    return ToHex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> FromHex(std::string_view text) {
    if (text.size() % 2 != 0) throw FormatError("A hexadecimal text needs an even number of digits.");
    std::vector<std::uint8_t> out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) throw FormatError("'" + std::string(text) + "' is not a hexadecimal text.");
        out[i] = std::uint8_t(hi << 4 | lo);
    }
    return out;
}

} // namespace Engine
