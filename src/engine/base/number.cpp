/*
 * Rounds floating-point values with ties going to the even neighbour, and reads integers and
 * floats from text. One shared reader per number family checks the grammar and reports failure by
 * return value. The public Try forms pass that on as false, while the Parse forms turn it into
 * exceptions. Out-of-range integers are refused, but out-of-range floats become infinity or zero.
 * An output argument is written only on success.
 */
#include "engine/base/number.h"

#include "engine/base/error.h"
#include "engine/base/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace Engine {

namespace {

// An exact tie is settled by rounding half the value and doubling it, which gives an even result:
// 2.5 gives 2 * round(1.25) = 2, and 3.5 gives 2 * round(1.75) = 4. NaN and the infinities fail
// the tie test and come back unchanged.
template <class F>
F HalfEven(F v) noexcept {
    const F r = std::round(v); // halves away from zero
    if (std::fabs(v - std::trunc(v)) == F(0.5)) return F(2) * std::round(v / F(2));
    return r;
}

std::string_view TrimAscii(std::string_view s) noexcept {
    while (!s.empty() && IsAsciiWhite(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsAsciiWhite(s.back())) s.remove_suffix(1);
    return s;
}

enum class IntResult { Ok, Bad, Overflow };

// Accepts surrounding white space, one optional sign and then digits alone, so "+ 5" is Bad. The
// caller's min must be negative or zero and its max positive or zero for the range tests below to
// hold.
IntResult ReadInt(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out) noexcept {
    std::string_view s = TrimAscii(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return IntResult::Bad;
    // Accumulate as a negative number so that the most negative value fits.
    std::int64_t acc = 0;
    bool overflow = false;
    for (char c : s) {
        if (c < '0' || c > '9') return IntResult::Bad;
        const int d = c - '0';
        // Tests before multiplying, since signed overflow is undefined. With acc at
        // -922337203685477580, a digit 8 passes and gives exactly the 64-bit minimum, while a 9
        // makes the bound -922337203685477579 and sets the flag. The scan goes on afterwards, so a
        // long number with a stray letter is Bad rather than Overflow.
        if (acc < (std::numeric_limits<std::int64_t>::min() + d) / 10) overflow = true;
        if (!overflow) acc = acc * 10 - d;
    }
    if (overflow) return IntResult::Overflow;
    if (!negative) {
        // Compared while still negative, because negating the 64-bit minimum would itself
        // overflow.
        if (acc < -max) return IntResult::Overflow;
        out = -acc;
    } else {
        if (acc < min) return IntResult::Overflow;
        out = acc;
    }
    return IntResult::Ok;
}

[[noreturn]] void ThrowBadNumber(std::string_view text) {
    throw FormatError("The input string '" + std::string(text) + "' was not in a correct format.");
}

// Folds only the first argument, so the second must already be lower case.
bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return true;
}

// The text is checked and copied without its leading sign and commas, neither of which from_chars
// accepts in that form, and the sign is put back at the end. Commas need only follow an integer
// digit, whatever the group size: "1,234" and "12,34" both read as 1234.
template <class F>
bool ReadFloat(std::string_view text, F& value) noexcept {
    std::string_view s = TrimAscii(text);
    bool negative = false;
    std::string_view body = s;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (EqualsNoCase(body, "infinity") || body == "\xE2\x88\x9E") {
        value = negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
        return true;
    }
    // Tested on the text with its sign, unlike infinity above, so "-nan" is refused.
    if (EqualsNoCase(s, "nan")) {
        value = std::numeric_limits<F>::quiet_NaN();
        return true;
    }
    // Check the shape and copy without group separators and sign; from_chars does the rounding.
    char buf[128];
    std::string heap;
    std::size_t n = 0;
    // The first 128 characters stay on the stack. The next one moves them all to the heap string,
    // and n keeps counting the total in either case.
    auto put = [&](char c) {
        if (n < sizeof buf)
            buf[n] = c;
        else {
            if (heap.empty()) heap.assign(buf, sizeof buf);
            heap.push_back(c);
        }
        ++n;
    };
    std::size_t i = 0;
    int digits = 0;
    int significantInt = 0; // integer digits after leading zeros
    int fractionZeros = 0;  // zeros after the point before the first other digit
    bool seenNonZero = false;
    while (i < body.size()) {
        const char c = body[i];
        if (c >= '0' && c <= '9') {
            put(c), ++digits;
            if (c != '0') seenNonZero = true;
            if (seenNonZero) ++significantInt;
        } else if (c != ',' || digits == 0) {
            break; // a "," after a digit is a group separator
        }
        ++i;
    }
    if (i < body.size() && body[i] == '.') {
        put('.');
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
            if (body[i] != '0') seenNonZero = true;
            if (!seenNonZero) ++fractionZeros;
            put(body[i++]), ++digits;
        }
    }
    // Refuses empty text, a lone "." and "e5", while ".5" passes.
    if (digits == 0) return false;
    long exponent = 0;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        put('e');
        ++i;
        bool expNegative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
            expNegative = body[i] == '-';
            put(body[i++]);
        }
        const std::size_t expStart = i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
            // Stops growing at six digits so that a very long exponent cannot overflow. This value
            // serves just the magnitude estimate below; from_chars gets all the digits.
            if (exponent < 100000) exponent = exponent * 10 + (body[i] - '0');
            put(body[i++]);
        }
        if (i == expStart) return false;
        if (expNegative) exponent = -exponent;
    }
    if (i != body.size()) return false;
    const char* first = heap.empty() ? buf : heap.data();
    F v{};
    const auto r = std::from_chars(first, first + n, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the range: the decimal magnitude tells infinity from zero.
        const long magnitude = significantInt > 0 ? significantInt + exponent : exponent - fractionZeros;
        v = magnitude > 0 ? std::numeric_limits<F>::infinity() : F(0);
    } else if (r.ec != std::errc() || r.ptr != first + n) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

} // namespace

double RoundHalfEven(double v) noexcept {
    return HalfEven(v);
}
float RoundHalfEven(float v) noexcept {
    return HalfEven(v);
}

// Scales, rounds and scales back: 0.125 to 2 decimals becomes 12.5, then 12, then 0.12. The tie is
// judged on the scaled product, which may itself have been rounded.
double RoundHalfEven(double v, int decimals) {
    if (decimals < 0 || decimals > 15) throw OutOfRangeError("Rounding digits must be between 0 and 15.");
    static constexpr double kPower[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (std::fabs(v) >= 1e16) return v; // no fraction left to round
    const double p = kPower[decimals];
    return HalfEven(v * p) / p;
}

int RoundToInt(double v) {
    const double r = HalfEven(v);
    // Written as a negated range test so that NaN, which fails both comparisons, throws too. The
    // check follows the rounding: 2147483647.5 goes to the even 2147483648 and throws, while
    // -2147483648.5 goes to -2147483648 and fits.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw OverflowError("Value was either too large or too small for an Int32.");
    return static_cast<int>(r);
}

std::int64_t RoundToInt64(double v) {
    const double r = HalfEven(v);
    // The upper bound is exclusive because the largest 64-bit integer has no exact double; the
    // nearest one is 2^63, already out of range.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throw OverflowError("Value was either too large or too small for an Int64.");
    return static_cast<std::int64_t>(r);
}

bool TryParseInt(std::string_view text, int& value) noexcept {
    std::int64_t v;
    if (ReadInt(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v) != IntResult::Ok)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool TryParseInt(std::string_view text, std::int64_t& value) noexcept {
    return ReadInt(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                   value) == IntResult::Ok;
}

// "2147483648" throws OverflowError, while "12x" leaves the switch and throws FormatError.
int ParseInt(std::string_view text) {
    std::int64_t v = 0;
    switch (ReadInt(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v)) {
    case IntResult::Ok:
        return static_cast<int>(v);
    case IntResult::Overflow:
        throw OverflowError("Value was either too large or too small for an Int32.");
    case IntResult::Bad:
        break;
    }
    ThrowBadNumber(text);
}

std::int64_t ParseInt64(std::string_view text) {
    std::int64_t v = 0;
    switch (ReadInt(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                    v)) {
    case IntResult::Ok:
        return v;
    case IntResult::Overflow:
        throw OverflowError("Value was either too large or too small for an Int64.");
    case IntResult::Bad:
        break;
    }
    ThrowBadNumber(text);
}

bool TryParseDouble(std::string_view text, double& value) noexcept {
    return ReadFloat(text, value);
}
// Reads straight into a float, so the decimal text is rounded once and not first to double.
bool TryParseFloat(std::string_view text, float& value) noexcept {
    return ReadFloat(text, value);
}

// Throws for malformed text only; "1e400" returns infinity.
double ParseDouble(std::string_view text) {
    double v;
    if (!ReadFloat(text, v)) ThrowBadNumber(text);
    return v;
}

float ParseFloat(std::string_view text) {
    float v;
    if (!ReadFloat(text, v)) ThrowBadNumber(text);
    return v;
}

} // namespace Engine
