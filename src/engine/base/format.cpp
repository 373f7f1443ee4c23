/*
 * Turns numbers, enumeration values and other arguments into text, alone or as items of a brace
 * pattern. Except for hexadecimal and non-finite values, a number first becomes a Decimal, and the
 * layouts then work on its digits, so integers and floats share grouping, padding and exponents.
 * AppendNumber sends a letter with optional digits to the standard layouts and other specifiers to
 * the custom patterns. Enumeration names live in one process-wide registry behind a shared lock
 * and must be registered before a lookup can find them. Malformed specifiers and patterns throw
 * FormatError.
 */
#include "engine/base/format.h"

#include "engine/base/error.h"
#include "engine/base/text.h"

#include <charconv>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace Engine {

namespace {

// ---- Enumeration names ------------------------------------------------------------------

struct EnumRegistry {
    std::shared_mutex lock;
    // Ordered by type and then by value, so the entries of one type form a single run that
    // RegisterEnumNames can erase. The views point into storage.
    std::map<std::pair<std::type_index, std::int64_t>, std::string_view> names;
    std::deque<std::string> storage; // never shrinks, so views handed out stay good
};

EnumRegistry& Enums() {
    // Not destroyed at exit, so destructors of other statics can still look names up. The language
    // makes racing first calls create it once.
    static auto* registry = new EnumRegistry();
    return *registry;
}

// ---- Decimal digits ---------------------------------------------------------------------

// A number as decimal digits: value = 0.d1 d2 d3 ... * 10^scale. Zero has no digits. Digits
// carry no leading or trailing zeros.
struct Decimal {
    bool negative = false;
    std::string digits;
    // Places the decimal point relative to the first digit: 1200 is "12" with scale 4, 0.05 is "5"
    // with scale -1.
    int scale = 0;

    bool IsZero() const noexcept { return digits.empty(); }
    // Positions outside the stored digits read as zero, so layouts may run past either end: 1200
    // gets its last two zeros this way, 0.05 its first decimal.
    char At(int i) const noexcept { return i >= 0 && i < int(digits.size()) ? digits[i] : '0'; }

    // Restores the form the layouts rely on. Dropping a leading zero moves the point, so the scale
    // falls with it: "005" at scale 1 becomes "5" at scale -1. Trailing zeros leave the scale
    // alone.
    void Normalize() {
        std::size_t lead = 0;
        while (lead < digits.size() && digits[lead] == '0') ++lead;
        digits.erase(0, lead);
        scale -= int(lead);
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        if (digits.empty()) scale = 0;
    }
};

Decimal FromUnsigned(std::uint64_t v, bool negative) {
    Decimal d;
    d.negative = negative;
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    d.digits.assign(buf, r.ptr);
    // Taken before Normalize strips the trailing zeros, since "12" alone would no longer tell 12
    // from 1200.
    d.scale = int(d.digits.size());
    d.Normalize();
    return d;
}

// Parses to_chars output, scientific ("d.ddde+XX") or fixed ("ddd.ddd").
Decimal FromChars(std::string_view s, bool negative) {
    Decimal d;
    d.negative = negative;
    int intDigits = 0;
    bool point = false;
    std::size_t i = 0;
    // Digits before the point give the scale and the exponent shifts it: "1.25e+02" yields "125"
    // with scale 1 + 2 = 3.
    for (; i < s.size() && s[i] != 'e'; ++i) {
        if (s[i] == '.')
            point = true;
        else {
            d.digits.push_back(s[i]);
            if (!point) ++intDigits;
        }
    }
    int exp = 0;
    // std::from_chars accepts a minus sign but no plus, so a plus is stepped over first.
    if (i < s.size()) std::from_chars(s.data() + i + 1 + (s[i + 1] == '+'), s.data() + s.size(), exp);
    d.scale = intDigits + exp;
    d.Normalize();
    return d;
}

enum class FloatMode { Shortest, Significant, Fixed };

// Exactly rounded digits of a binary float: shortest round trip, `n` significant digits, or
// `n` digits after the point. Halves go to even, on the exact binary value.
template <class F>
Decimal FloatDigits(F v, FloatMode mode, int n) {
    // signbit also sees negative zero, so -0.0 keeps its sign.
    const bool negative = std::signbit(v);
    v = std::fabs(v);
    if (v == 0) return Decimal{negative, {}, 0};
    char small[64];
    std::string big;
    std::to_chars_result r;
    char* first = small;
    if (mode == FloatMode::Shortest) {
        r = std::to_chars(small, small + sizeof small, v, std::chars_format::scientific);
    } else if (mode == FloatMode::Significant) {
        // Leaves room for the point and the exponent beside the digits. Here n must be at least 1,
        // because n - 1 of the digits follow the point.
        big.resize(std::size_t(n) + 16);
        first = big.data();
        r = std::to_chars(first, first + big.size(), v, std::chars_format::scientific, n - 1);
    } else {
        // The largest double has 309 digits before the point; 320 covers them and the point
        // itself.
        big.resize(std::size_t(n) + 320);
        first = big.data();
        r = std::to_chars(first, first + big.size(), v, std::chars_format::fixed, n);
    }
    return FromChars(std::string_view(first, std::size_t(r.ptr - first)), negative);
}

// Keeps `pos` digits, rounding halves away from zero on the digit text.
void RoundDigits(Decimal& d, int pos) {
    if (pos >= int(d.digits.size())) return;
    // The value is below a tenth of the last place kept, so it can only become zero. At pos 0 it
    // can still round up, as 0.7 does to 1.
    if (pos < 0) {
        d.digits.clear();
        d.scale = 0;
        return;
    }
    const bool up = d.digits[pos] >= '5';
    d.digits.resize(pos);
    if (up) {
        while (!d.digits.empty() && d.digits.back() == '9') d.digits.pop_back();
        // The kept digits were all nines, or none were kept, and the carry makes a new first
        // digit: 9.96 cut to two digits goes from "996" at scale 1 to "1" at scale 2, which is 10.
        if (d.digits.empty()) {
            d.digits = "1";
            ++d.scale;
        } else {
            ++d.digits.back();
        }
    }
    d.Normalize();
}

// ---- Standard layouts -------------------------------------------------------------------

void AppendIntegerPart(std::string& out, const Decimal& d, bool grouping) {
    if (d.scale <= 0) {
        out.push_back('0');
        return;
    }
    for (int i = 0; i < d.scale; ++i) {
        out.push_back(d.At(i));
        // Digits still to come. A comma follows when they form whole groups of three: 1234567 gets
        // one after the 1 and one after the 4.
        const int left = d.scale - 1 - i;
        if (grouping && left > 0 && left % 3 == 0) out.push_back(',');
    }
}

// Cuts without rounding, so d must already be rounded to the wanted decimals. Missing ones are
// filled with zeros.
void AppendFixed(std::string& out, const Decimal& d, int decimals, bool grouping) {
    AppendIntegerPart(out, d, grouping);
    if (decimals > 0) {
        out.push_back('.');
        for (int k = 0; k < decimals; ++k) out.push_back(d.At(d.scale + k));
    }
}

void AppendExponent(std::string& out, int exp, char e, int minDigits, bool plus) {
    out.push_back(e);
    if (exp < 0)
        out.push_back('-'), exp = -exp;
    else if (plus)
        out.push_back('+');
    char buf[12];
    const auto r = std::to_chars(buf, buf + sizeof buf, exp);
    for (int n = int(r.ptr - buf); n < minDigits; ++n) out.push_back('0');
    out.append(buf, r.ptr);
}

void AppendScientific(std::string& out, const Decimal& d, int decimals, char e) {
    out.push_back(d.At(0));
    if (decimals > 0) {
        out.push_back('.');
        for (int k = 1; k <= decimals; ++k) out.push_back(d.At(k));
    }
    // The first digit stands before the point here but after it in a Decimal, hence one less:
    // 1234.5 has scale 4 and ends in E+003. Zero has no first digit and takes exponent 0.
    AppendExponent(out, d.IsZero() ? 0 : d.scale - 1, e, 3, true);
}

void AppendGeneral(std::string& out, const Decimal& d, int maxDigits, char e) {
    int pos = d.scale;
    // At most three zeros may follow the point before the first digit: 0.0001 has scale -3 and
    // stays plain, 0.00001 has scale -4 and becomes 1E-05.
    const bool scientific = !d.IsZero() && (pos > maxDigits || pos < -3);
    if (scientific) pos = 1;
    int i = 0;
    if (pos > 0) {
        for (; i < pos; ++i) out.push_back(d.At(i));
    } else {
        out.push_back('0');
    }
    // The point is written only when something follows it, so a whole number does not end in a
    // bare point.
    if (i < int(d.digits.size()) || pos < 0) {
        out.push_back('.');
        for (; pos < 0; ++pos) out.push_back('0');
        for (; i < int(d.digits.size()); ++i) out.push_back(d.digits[i]);
    }
    if (scientific) AppendExponent(out, d.scale - 1, e, 2, true);
}

// ---- Number values ----------------------------------------------------------------------

struct Number {
    enum class Kind { Int, UInt, Double, Float } kind;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    float f = 0;
    // Size in bytes of the value's own type; hexadecimal output uses it to cut off sign extension.
    int width = 8;

    bool IsFloat() const noexcept { return kind == Kind::Double || kind == Kind::Float; }
    double AsDouble() const noexcept { return kind == Kind::Float ? double(f) : d; }

    // For the integer kinds only, since it reads i or u. The magnitude is negated as unsigned,
    // because the lowest int64 has no positive counterpart in its own type.
    Decimal Exact() const {
        if (kind == Kind::Int) {
            const bool neg = i < 0;
            return FromUnsigned(neg ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i), neg);
        }
        return FromUnsigned(u, false);
    }
    Decimal Digits(FloatMode mode, int n) const {
        // Works on the float itself: the shortest digits of 0.1f are "1", while the same value
        // widened to double would need many more.
        if (kind == Kind::Float) return FloatDigits(f, mode, n);
        return FloatDigits(d, mode, n);
    }
};

[[noreturn]] void BadSpec(std::string_view specifier) {
    throw FormatError("Format specifier '" + std::string(specifier) + "' was invalid.");
}

void AppendCustom(std::string& out, const Number& n, std::string_view specifier);

void AppendStandard(std::string& out, const Number& n, char letter, int precision,
                    std::string_view specifier) {
    const char upper = letter >= 'a' ? char(letter - 32) : letter;
    const bool isFloat = n.IsFloat();
    if (isFloat) {
        const double v = n.AsDouble();
        // Settled before the letter is looked at, because the digit code below cannot represent
        // these values.
        if (std::isnan(v)) return void(out += "NaN");
        if (std::isinf(v)) return void(out += v < 0 ? "-Infinity" : "Infinity");
    }
    Decimal d;
    switch (upper) {
    case 'D': {
        if (isFloat) BadSpec(specifier);
        d = n.Exact();
        if (d.negative) out.push_back('-');
        // The precision counts digits without the sign, so the minus goes out before the zeros:
        // -42 under D5 gives -00042.
        for (int k = std::max(d.scale, 0); k < precision; ++k) out.push_back('0');
        // Zero has scale 0, so the padding above has already written it: D3 gives 000. Only
        // without a positive precision does it need a digit here.
        if (d.IsZero()) {
            if (precision <= 0) out.push_back('0');
        } else {
            AppendIntegerPart(out, d, false);
        }
        return;
    }
    case 'X': {
        if (isFloat) BadSpec(specifier);
        std::uint64_t bits = n.kind == Number::Kind::Int ? static_cast<std::uint64_t>(n.i) : n.u;
        // A negative value is sign-extended to 64 bits; the mask brings -1 of a one-byte type down
        // to FF. Width 8 must skip this, as a shift by 64 is undefined.
        if (n.width < 8) bits &= (std::uint64_t(1) << (8 * n.width)) - 1;
        char buf[17];
        const auto r = std::to_chars(buf, buf + sizeof buf, bits, 16);
        for (int k = int(r.ptr - buf); k < precision; ++k) out.push_back('0');
        for (char* p = buf; p != r.ptr; ++p) out.push_back(letter == 'X' && *p >= 'a' ? char(*p - 32) : *p);
        return;
    }
    case 'R':
        if (!isFloat) BadSpec(specifier);
        // Falls into the general layout as if no precision were given, which selects the shortest
        // round-trip digits.
        precision = -1;
        [[fallthrough]];
    case 'G': {
        int maxDigits;
        if (isFloat) {
            if (precision <= 0) {
                d = n.Digits(FloatMode::Shortest, 0);
                // Without a precision, a double stays plain up to 17 integer digits: 1e16 has
                // scale 17 and is written out, 1e17 has scale 18 and becomes 1E+17.
                maxDigits = std::max(int(d.digits.size()), n.kind == Number::Kind::Float ? 9 : 17);
            } else {
                d = n.Digits(FloatMode::Significant, precision);
                maxDigits = precision;
            }
        } else {
            d = n.Exact();
            // d.scale counts the zeros that Normalize dropped, so an integer without a precision
            // does not turn to an exponent. Under G2, 1234 is cut to "12" at scale 4, which
            // exceeds 2, and gives 1.2E+03.
            maxDigits = precision <= 0 ? std::max(int(d.digits.size()), d.scale) : precision;
            if (precision > 0) RoundDigits(d, precision);
        }
        if (d.negative) out.push_back('-');
        AppendGeneral(out, d, maxDigits, letter == 'g' ? 'e' : 'E');
        return;
    }
    case 'E': {
        if (precision < 0) precision = 6;
        if (isFloat) {
            d = n.Digits(FloatMode::Significant, precision + 1);
        } else {
            d = n.Exact();
            RoundDigits(d, precision + 1);
        }
        if (d.negative) out.push_back('-');
        AppendScientific(out, d, precision, letter == 'e' ? 'e' : 'E');
        return;
    }
    case 'F':
    case 'N':
    case 'P':
    case 'C': {
        if (precision < 0) precision = 2;
        const int shift = upper == 'P' ? 2 : 0;
        // A percentage needs two more places before its shift: 0.12345 under P1 is rounded to
        // 0.123 and then shifted to 12.3%. Integers are exact and need no rounding.
        d = isFloat ? n.Digits(FloatMode::Fixed, precision + shift) : n.Exact();
        if (!d.IsZero()) d.scale += shift;
        const bool grouping = upper != 'F';
        // A negative currency amount stands in brackets instead of taking a minus, as in ($5.00).
        // The sign is kept even when the digits round to zero.
        if (upper == 'C' && d.negative)
            out.push_back('(');
        else if (d.negative)
            out.push_back('-');
        if (upper == 'C') out.push_back('$');
        AppendFixed(out, d, precision, grouping);
        if (upper == 'P') out.push_back('%');
        if (upper == 'C' && d.negative) out.push_back(')');
        return;
    }
    default:
        BadSpec(specifier);
    }
}

// Parses a standard specifier: one letter and at most two digits of precision.
bool IsStandard(std::string_view specifier, char& letter, int& precision) {
    if (specifier.empty()) {
        letter = 'G', precision = -1;
        return true;
    }
    const char c = specifier[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    // Longer specifiers are left to the custom patterns. At most nine digits remain, so p cannot
    // overflow an int.
    if (specifier.size() > 10) return false;
    int p = -1;
    for (std::size_t i = 1; i < specifier.size(); ++i) {
        // A letter followed by something other than digits is not an error here; the caller reads
        // it as a custom pattern.
        if (specifier[i] < '0' || specifier[i] > '9') return false;
        p = (p < 0 ? 0 : p) * 10 + (specifier[i] - '0');
    }
    // The value counts, not the number of digits: F002 means 2, while F100 throws.
    if (p > 99)
        throw FormatError("Precision of format specifier '" + std::string(specifier) + "' is above 99.");
    letter = c, precision = p;
    return true;
}

void AppendNumber(std::string& out, const Number& n, std::string_view specifier) {
    char letter;
    int precision;
    if (IsStandard(specifier, letter, precision))
        AppendStandard(out, n, letter, precision, specifier);
    else
        AppendCustom(out, n, specifier);
}

// ---- Custom patterns --------------------------------------------------------------------

constexpr std::string_view kPerMille = "\xE2\x80\xB0";

// Splits `specifier` into its sections at ";" outside quotes and escapes.
int SplitSections(std::string_view specifier, std::string_view (&sections)[3]) {
    int count = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= specifier.size(); ++i) {
        // The end of the specifier also closes a section, so "0;(0)" yields two. Text after the
        // third section is ignored.
        if (i == specifier.size() || specifier[i] == ';') {
            if (count < 3) sections[count++] = specifier.substr(start, i - start);
            start = i + 1;
            if (count == 3) break;
        } else if (specifier[i] == '\\') {
            ++i;
        } else if (specifier[i] == '\'' || specifier[i] == '"') {
            const char q = specifier[i];
            while (i + 1 < specifier.size() && specifier[++i] != q) {
            }
        }
    }
    return count;
}

// What one section asks for, gathered before a digit is written, because both the rounding
// position and the meaning of a comma depend on the whole section.
struct Layout {
    int intPlaces = 0;  // digit placeholders before the point
    int minInt = 0;     // of them, from the first "0" on
    int fracPlaces = 0; // digit placeholders after the point
    int minFrac = 0;    // up to the last "0" after the point
    bool grouping = false;
    int scaleShift = 0; // powers of ten from "%", per mille and scaling commas
    bool scientific = false;
};

Layout ScanLayout(std::string_view s) {
    Layout l;
    bool point = false;
    int firstZero = -1;
    // The number of integer places seen before each comma. Whether a comma groups or scales is
    // known only once the total is.
    int commaRuns[8];
    int commaCount = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '0' || c == '#') {
            if (point) {
                ++l.fracPlaces;
                // Each later zero overwrites this, so 0.0#0# has 4 decimal places, of which the
                // first 3 must be filled.
                if (c == '0') l.minFrac = l.fracPlaces;
            } else {
                if (c == '0' && firstZero < 0) firstZero = l.intPlaces;
                ++l.intPlaces;
            }
        } else if (c == '.') {
            point = true;
        } else if (c == ',') {
            // A comma before the first place or after the point has no effect, and those beyond
            // the eighth are ignored.
            if (!point && l.intPlaces > 0 && commaCount < 8) commaRuns[commaCount++] = l.intPlaces;
        } else if (c == '%') {
            l.scaleShift += 2;
        } else if (s.substr(i, 3) == kPerMille) {
            l.scaleShift += 3;
            i += 2;
        } else if (c == '\\') {
            ++i;
        } else if (c == '\'' || c == '"') {
            while (i + 1 < s.size() && s[++i] != c) {
            }
        } else if ((c == 'E' || c == 'e') && !l.scientific) {
            std::size_t j = i + 1;
            if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
            // The letter marks an exponent only when a zero follows, with or without a sign;
            // otherwise it is plain text. Its zeros are skipped so that they do not count as digit
            // places.
            if (j < s.size() && s[j] == '0') {
                l.scientific = true;
                while (j < s.size() && s[j] == '0') ++j;
                i = j - 1;
            }
        }
    }
    // From the first zero on, each place must be filled, even a "#": #0# gives 3 - 1 = 2.
    if (firstZero >= 0) l.minInt = l.intPlaces - firstZero;
    for (int k = 0; k < commaCount; ++k) {
        // No integer place follows this comma, so it divides by 1000; other commas ask for
        // grouping. "#,##0," has one of each and writes 1234567 as 1,235.
        if (commaRuns[k] == l.intPlaces)
            l.scaleShift -= 3;
        else
            l.grouping = true;
    }
    return l;
}

// Needs d already scaled and rounded for l. The digits are prepared in full first, then the
// section is walked again and filled from them. A section without a place, a point or an exponent
// writes just its own text.
void AppendCustomSection(std::string& out, std::string_view s, const Layout& l, const Decimal& d, bool sign) {
    // Integer digits, padded to the "0" placeholders; fraction digits after rounding.
    std::string intDigits;
    std::string_view frac;
    int exponent = 0;
    if (l.scientific) {
        const int shown = std::max(l.intPlaces, 0);
        for (int k = 0; k < shown; ++k) intDigits.push_back(d.At(k));
        // The mantissa takes as many integer digits as there are places: 1234 under 00.0E+0 shows
        // 12.3, which leaves the exponent 4 - 2 = 2.
        if (!d.IsZero()) exponent = d.scale - shown;
        // Leading zeros of the mantissa only where "0" placeholders ask for them.
        std::size_t lead = 0;
        // A nonzero d has no leading zeros, so this serves the value zero: ##0E+0 starts from
        // "000" and keeps one digit.
        while (lead < intDigits.size() && intDigits[lead] == '0' && int(intDigits.size() - lead) > l.minInt)
            ++lead;
        intDigits.erase(0, lead);
        if (int(d.digits.size()) > shown) frac = std::string_view(d.digits).substr(std::size_t(shown));
    } else {
        for (int k = 0; k < d.scale; ++k) intDigits.push_back(d.At(k));
        if (d.scale < int(d.digits.size())) {
            frac = std::string_view(d.digits).substr(std::size_t(std::max(d.scale, 0)));
        }
    }
    std::string fracDigits;
    // Zeros between the point and the first digit are not stored: 0.05 is "5" at scale -1 and
    // needs one put back.
    if (!l.scientific && d.scale < 0) fracDigits.assign(std::size_t(-d.scale), '0');
    fracDigits += frac;
    while (int(intDigits.size()) < l.minInt) intDigits.insert(intDigits.begin(), '0');
    // When this is zero the point is left out too, so 5 under 0.## gives 5.
    const int fracShown = std::max(int(fracDigits.size()), l.minFrac);

    if (sign) out.push_back('-');
    int intSeen = 0, fracSeen = 0;
    bool point = false, intWritten = false, expWritten = false;
    const int total = int(intDigits.size());
    auto writeDigit = [&](int k) {
        out.push_back(intDigits[std::size_t(k)]);
        const int left = total - 1 - k;
        if (l.grouping && left > 0 && left % 3 == 0) out.push_back(',');
    };
    // Writes integer digits that no place has taken: .00 has no integer places, so the 12 of 12.5
    // goes out when the point is reached.
    auto writeAllInt = [&] {
        if (!intWritten) {
            for (int k = 0; k < total; ++k) writeDigit(k);
            intWritten = true;
        }
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if ((c == '0' || c == '#') && !point) {
            // Placeholders are filled from the right; the first takes any surplus digits.
            const int fromRight = l.intPlaces - intSeen; // this placeholder's place, 1 = units
            // With 12345 under 00, the first of 2 places writes 5 - 2 + 1 = 4 digits and the
            // second writes the last. When there are fewer digits than places, the loop may write
            // none.
            if (intSeen == 0) {
                for (int k = 0; k < total - fromRight + 1; ++k) writeDigit(k);
            } else if (fromRight <= total) {
                writeDigit(total - fromRight);
            }
            ++intSeen;
            if (intSeen == l.intPlaces) intWritten = true;
        } else if (c == '0' || c == '#') {
            // Once the digits run out, places up to minFrac get a zero and later ones write
            // nothing.
            if (fracSeen < int(fracDigits.size()))
                out.push_back(fracDigits[std::size_t(fracSeen)]);
            else if (fracSeen < l.minFrac)
                out.push_back('0');
            ++fracSeen;
        } else if (c == '.') {
            if (point) continue;
            point = true;
            writeAllInt();
            if (fracShown > 0) out.push_back('.');
        } else if (c == ',') {
            // grouping or scaling, already applied
        } else if (c == '\\') {
            if (i + 1 < s.size()) out.push_back(s[++i]);
        } else if (c == '\'' || c == '"') {
            while (i + 1 < s.size() && s[++i] != c) out.push_back(s[i]);
        } else if ((c == 'E' || c == 'e') && l.scientific && !expWritten) {
            std::size_t j = i + 1;
            bool plus = false;
            if (j < s.size() && (s[j] == '+' || s[j] == '-')) plus = s[j++] == '+';
            if (j < s.size() && s[j] == '0') {
                int zeros = 0;
                while (j < s.size() && s[j] == '0') ++j, ++zeros;
                writeAllInt();
                AppendExponent(out, exponent, c, zeros, plus);
                expWritten = true;
                i = j - 1;
            } else {
                out.push_back(c);
            }
        } else {
            // Percent and per mille signs also arrive here as text; their effect on the value was
            // applied through scaleShift.
            out.push_back(c);
        }
    }
}

void AppendCustom(std::string& out, const Number& n, std::string_view specifier) {
    Decimal d;
    if (n.IsFloat()) {
        const double v = n.AsDouble();
        if (std::isnan(v)) return void(out += "NaN");
        if (std::isinf(v)) return void(out += v < 0 ? "-Infinity" : "Infinity");
        // Rounding to 15 or 7 digits first hides the binary tail, and the section then rounds that
        // decimal text. So 2.675 gives 2.68 under 0.00, while F2 rounds the exact binary value,
        // which lies just below, and gives 2.67.
        d = n.Digits(FloatMode::Significant, n.kind == Number::Kind::Float ? 7 : 15);
    } else {
        d = n.Exact();
    }
    std::string_view sections[3];
    const int count = SplitSections(specifier, sections);
    // A missing or empty section falls back to the first.
    auto pick = [&](int wanted) { return wanted < count && !sections[wanted].empty() ? wanted : 0; };
    int section = pick(d.IsZero() ? 2 : d.negative ? 1 : 0);
    Layout l = ScanLayout(sections[section]);
    if (!d.IsZero()) {
        d.scale += l.scaleShift;
        // The position counts from the first digit, not from the point: 1234.567 under 0.0 keeps 4
        // + 1 = 5 digits and becomes 1234.6.
        RoundDigits(d, l.scientific ? std::max(l.intPlaces + l.fracPlaces, 1) : d.scale + l.fracPlaces);
        // Rounding may leave nothing, and then the zero section applies: -0.4 under 0;(0);none
        // gives none and not (0). The layout is scanned again because the new section has its own
        // places.
        if (d.IsZero()) {
            const int zero = pick(2);
            if (zero != section) {
                section = zero;
                l = ScanLayout(sections[section]);
            }
        }
    }
    // The negative section supplies its own sign text, so a minus is added only when the first
    // section is used.
    AppendCustomSection(out, sections[section], l, d, section == 0 && d.negative && !d.IsZero());
}

// ---- Composite --------------------------------------------------------------------------

[[noreturn]] void BadPattern(std::string_view why) {
    throw FormatError("Input string was not in a correct format: " + std::string(why) + ".");
}

void AppendEnum(std::string& out, std::type_index type, std::int64_t value, int width,
                std::string_view specifier) {
    if (specifier.empty() || specifier == "G" || specifier == "g" || specifier == "F" || specifier == "f") {
        // A value without a name of its own, such as a combination of flags, is written as its
        // number.
        const std::string_view name = FindEnumName(type, value);
        if (!name.empty()) return void(out += name);
        return AppendNumber(out, Number{Number::Kind::Int, value, 0, 0, 0, width}, {});
    }
    if (specifier == "D" || specifier == "d")
        return AppendNumber(out, Number{Number::Kind::Int, value, 0, 0, 0, width}, {});
    if (specifier == "X" || specifier == "x") {
        // Pads to the full width of the type, two digits for each byte: 1 in a four-byte
        // enumeration gives 00000001.
        const std::string x = specifier[0] + std::to_string(2 * width);
        return AppendNumber(out, Number{Number::Kind::Int, value, 0, 0, 0, width}, x);
    }
    throw FormatError("Format string can be only \"G\", \"g\", \"X\", \"x\", \"F\", \"f\", \"D\" or \"d\".");
}

} // namespace

void RegisterEnumNames(std::type_index type,
                       std::span<const std::pair<std::int64_t, std::string_view>> names) {
    EnumRegistry& r = Enums();
    std::unique_lock lock(r.lock);
    // A repeated registration replaces the earlier one. The old texts stay in storage, since views
    // of them may still be in use.
    for (auto it = r.names.lower_bound({type, INT64_MIN}); it != r.names.end() && it->first.first == type;)
        it = r.names.erase(it);
    for (const auto& [value, name] : names) {
        // Two names for one value: the first one stands, as a lookup by value finds it.
        if (r.names.count({type, value})) continue;
        // The view must refer to the stored copy and not to the caller's text. A deque leaves its
        // elements in place when it grows at the end, so earlier views hold.
        r.names.emplace(std::pair{type, value}, std::string_view(r.storage.emplace_back(name)));
    }
}

// An empty view means that no name is known. The result stays usable after the lock is released
// because storage keeps its strings.
std::string_view FindEnumName(std::type_index type, std::int64_t value) noexcept {
    EnumRegistry& r = Enums();
    std::shared_lock lock(r.lock);
    const auto it = r.names.find({type, value});
    return it == r.names.end() ? std::string_view() : it->second;
}

std::string EnumToText(std::type_index type, std::int64_t value) {
    const std::string_view name = FindEnumName(type, value);
    return name.empty() ? ToText(value) : std::string(name);
}

std::string ToText(bool v) {
    return v ? "True" : "False";
}

std::string ToText(char c) {
    return std::string(1, c);
}

std::string ToText(std::int64_t v) {
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string ToText(std::uint64_t v) {
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string ToText(double v) {
    std::string out;
    // The empty specifier selects the general layout with the shortest digits that read back as
    // the same double.
    AppendNumber(out, Number{Number::Kind::Double, 0, 0, v, 0, 8}, {});
    return out;
}

std::string ToText(float v) {
    std::string out;
    AppendNumber(out, Number{Number::Kind::Float, 0, 0, 0, v, 4}, {});
    return out;
}

std::string ToText(double v, std::string_view specifier) {
    std::string out;
    AppendNumber(out, Number{Number::Kind::Double, 0, 0, v, 0, 8}, specifier);
    return out;
}

std::string ToText(float v, std::string_view specifier) {
    std::string out;
    AppendNumber(out, Number{Number::Kind::Float, 0, 0, 0, v, 4}, specifier);
    return out;
}

std::string ToText(std::int64_t v, std::string_view specifier, int byteWidth) {
    std::string out;
    AppendNumber(out, Number{Number::Kind::Int, v, 0, 0, 0, byteWidth}, specifier);
    return out;
}

std::string ToText(std::uint64_t v, std::string_view specifier, int byteWidth) {
    std::string out;
    AppendNumber(out, Number{Number::Kind::UInt, 0, v, 0, 0, byteWidth}, specifier);
    return out;
}

std::string ToFixed(double v, int decimals) {
    std::string out;
    // The same upper limit that IsStandard sets; it must be checked here because this call goes
    // round the specifier parser.
    if (decimals < 0 || decimals > 99) throw OutOfRangeError("decimals must be between 0 and 99");
    AppendStandard(out, Number{Number::Kind::Double, 0, 0, v, 0, 8}, 'F', decimals, "F");
    return out;
}

void FormatArg::Write(std::string& out, std::string_view specifier) const {
    char buf[24];
    switch (kind_) {
    // Adds no text, yet an alignment in the pattern still pads the item to its width.
    case Kind::Empty:
        return;
    case Kind::Int:
        // A shortcut past Decimal that gives the same text as the general layout.
        if (specifier.empty()) return void(out.append(buf, std::to_chars(buf, buf + sizeof buf, i_).ptr));
        return AppendNumber(out, Number{Number::Kind::Int, i_, 0, 0, 0, width_}, specifier);
    case Kind::UInt:
        if (specifier.empty()) return void(out.append(buf, std::to_chars(buf, buf + sizeof buf, u_).ptr));
        return AppendNumber(out, Number{Number::Kind::UInt, 0, u_, 0, 0, width_}, specifier);
    case Kind::Double:
        return AppendNumber(out, Number{Number::Kind::Double, 0, 0, d_, 0, 8}, specifier);
    case Kind::Float:
        return AppendNumber(out, Number{Number::Kind::Float, 0, 0, 0, f_, 4}, specifier);
    case Kind::Bool:
        out += i_ ? "True" : "False";
        return;
    case Kind::Char:
        if (width_ == 1)
            out.push_back(static_cast<char>(i_)); // a byte of UTF-8 text as it stands
        else
            AppendUtf8(out, static_cast<char32_t>(i_));
        return;
    case Kind::Text:
        out += text_;
        return;
    case Kind::Enum:
        return AppendEnum(out, *type_, i_, width_, specifier);
    case Kind::Custom:
        // The specifier is passed on unread, so its meaning and its errors are up to the writer.
        return writer_(out, object_, specifier);
    }
}

// Appends to out in a single pass over the pattern. A throw midway leaves in out what was already
// appended.
void FormatTo(std::string& out, std::string_view pattern, std::span<const FormatArg> args) {
    out.reserve(out.size() + pattern.size() + 16 * args.size());
    const std::size_t n = pattern.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = pattern[i];
        if (c == '}') {
            if (i + 1 < n && pattern[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            BadPattern("unexpected '}'");
        }
        if (c != '{') {
            // Copy the run of plain text at once.
            std::size_t j = i + 1;
            while (j < n && pattern[j] != '{' && pattern[j] != '}') ++j;
            out.append(pattern.data() + i, j - i);
            i = j;
            continue;
        }
        if (i + 1 < n && pattern[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        // "{index[,alignment][:specifier]}", with blanks allowed after the index and around the alignment.
        ++i;
        auto skipBlanks = [&] {
            while (i < n && pattern[i] == ' ') ++i;
        };
        if (i >= n || pattern[i] < '0' || pattern[i] > '9') BadPattern("'{' not followed by an index");
        std::size_t index = 0;
        while (i < n && pattern[i] >= '0' && pattern[i] <= '9') {
            index = index * 10 + std::size_t(pattern[i++] - '0');
            // Checked after each digit, so the number is refused long before it could overflow.
            if (index >= 1000000) BadPattern("index too large");
        }
        skipBlanks();
        int width = 0;
        bool left = false;
        if (i < n && pattern[i] == ',') {
            ++i;
            skipBlanks();
            if (i < n && pattern[i] == '-') left = true, ++i;
            if (i >= n || pattern[i] < '0' || pattern[i] > '9') BadPattern("bad alignment");
            while (i < n && pattern[i] >= '0' && pattern[i] <= '9') {
                width = width * 10 + (pattern[i++] - '0');
                if (width >= 1000000) BadPattern("alignment too large");
            }
            skipBlanks();
        }
        std::string_view specifier;
        if (i < n && pattern[i] == ':') {
            const std::size_t start = ++i;
            // The first closing brace ends the specifier, even when another follows: {0:0}}} is
            // the item {0:0} and then an escaped brace.
            while (i < n && pattern[i] != '}') {
                if (pattern[i] == '{') BadPattern("'{' inside a format specifier");
                ++i;
            }
            specifier = pattern.substr(start, i - start);
        }
        if (i >= n || pattern[i] != '}') BadPattern("format item not closed");
        ++i;
        if (index >= args.size()) {
            throw FormatError(
                "Index (zero based) must be greater than or equal to zero and less than the size of "
                "the argument list.");
        }
        // out may hold earlier text, so the item is measured and padded from here on.
        const std::size_t start = out.size();
        args[index].Write(out, specifier);
        if (width > 0) {
            // The width is compared with Utf16Length and not with the byte count. Longer text is
            // not cut. For 42, {0,5} puts three blanks before it and {0,-5} three after.
            const std::size_t len = Utf16Length(std::string_view(out).substr(start));
            if (len < std::size_t(width)) {
                const std::size_t pad = std::size_t(width) - len;
                if (left)
                    out.append(pad, ' ');
                else
                    out.insert(start, pad, ' ');
            }
        }
    }
}

} // namespace Engine
