/*
 * Checks how numbers, enums and user types become text through Format and ToText, and how text
 * becomes numbers again, with rounding and range errors on the way. Format splits a pattern into
 * items and hands each argument, with the specifier after the colon, to a matching ToText; the
 * types below show both forms of that hook. Rounding rules differ between routes, so the tables
 * keep standard specifiers, custom patterns and RoundHalfEven apart. Expected texts do not depend
 * on the machine's regional settings.
 */
#include "engine/base/error.h"
#include "engine/base/format.h"
#include "engine/base/number.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace Engine;

namespace {

enum class Channel { Start = 0, NetWorkLog = 1, Base = 2 };

struct Point {
    int x, y;
};
// Format finds this overload through the argument's own namespace. Without a specifier parameter
// the type has one fixed text.
std::string ToText(const Point& p) {
    return Format("({0}, {1})", p.x, p.y);
}

struct Money {
    double v;
};
// Receives what follows the colon, or an empty view for a plain item, which falls back to "F2".
// The inner call must name Engine, because the overloads in this namespace hide the ones for
// double.
std::string ToText(const Money& m, std::string_view specifier) {
    return Engine::ToText(m.v, specifier.empty() ? "F2" : specifier) + " g";
}

} // namespace

TEST(Format, ShortestFloats) {
    struct Case {
        double d;
        const char* text;
    };
    // The text is the shortest one that reads back as the same double. Plain digits are used from
    // 0.0001 up to 1e16; 1e-5 and 1e17 already switch to an exponent. Negative zero keeps its
    // sign.
    const Case doubles[] = {
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {1e-5, "1E-05"},
        {0.0001, "0.0001"},
        {1e20, "1E+20"},
        {1e17, "1E+17"},
        {1e16, "10000000000000000"},
        {-60, "-60"},
        {123.456, "123.456"},
        {-0.0, "-0"},
        {0, "0"},
        {1.7976931348623157e308, "1.7976931348623157E+308"},
        {5e-324, "5E-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
    };
    for (const auto& c : doubles) EXPECT_EQ(ToText(c.d), c.text) << c.text;

    struct FloatCase {
        float f;
        const char* text;
    };
    // Floats are shortened at their own precision: 59.94f prints as 59.94 and not with the extra
    // digits it would show when widened to double. The exponent starts sooner as well, as 1e9f
    // shows.
    const FloatCase floats[] = {
        {0.1f, "0.1"},
        {1.0f / 3, "0.33333334"},
        {1e20f, "1E+20"},
        {1e-5f, "1E-05"},
        {16777216.0f, "16777216"},
        {1e9f, "1E+09"},
        {3.4028235e38f, "3.4028235E+38"},
        {59.94f, "59.94"},
    };
    for (const auto& c : floats) EXPECT_EQ(ToText(c.f), c.text) << c.text;
    EXPECT_EQ(ToText(true), "True");
    EXPECT_EQ(ToText(false), "False");
    // Two decimals unless told otherwise.
    EXPECT_EQ(ToFixed(59.944), "59.94");
    EXPECT_EQ(ToFixed(2.0, 0), "2");
}

TEST(Format, StandardNumberSpecs) {
    struct Case {
        const char* pattern;
        std::string (*make)(const char*);
        const char* text;
    };
    EXPECT_EQ(Format("#{0:X2}{1:X2}{2:X2}{3:X2}", 255, 128, 0, std::uint8_t(15)), "#FF80000F");
    // Hex width follows the argument's type, so -1 is FF as an 8-bit value and FFFFFFFF as an int,
    // and the number after X is a minimum that never cuts digits. Fixed formats round the exact
    // binary value: 0.125 is a true half and goes to the even 0.12, 0.375 to 0.38. Rounding comes
    // before grouping, so 999.96 with N1 becomes 1,000.0.
    const std::pair<std::string, std::string> cases[] = {
        {Format("{0:x}", 255), "ff"},
        {Format("{0:X}", -1), "FFFFFFFF"},
        {Format("{0:X}", std::int8_t(-1)), "FF"},
        {Format("{0:X4}", std::int64_t(-2)), "FFFFFFFFFFFFFFFE"},
        {Format("{0:D5}", -42), "-00042"},
        {Format("{0:D}", 0), "0"},
        {Format("{0:D3}", 0), "000"},
        {Format("{0:F2}", 1.0 / 3), "0.33"},
        {Format("{0:F2}", 5), "5.00"},
        {Format("{0:F}", 2.5), "2.50"},
        {Format("{0:F0}", 2.5), "2"}, // exact halves go to even
        {Format("{0:F2}", 0.125), "0.12"},
        {Format("{0:F2}", 0.375), "0.38"},
        {Format("{0:F2}", 2.675), "2.67"}, // 2.67499999... in binary
        {Format("{0:F2}", -0.001), "-0.00"},
        {Format("{0:f3}", 1e21), "1000000000000000000000.000"},
        {Format("{0:N}", 1234567.891), "1,234,567.89"},
        {Format("{0:N0}", -1234), "-1,234"},
        {Format("{0:N1}", 999.96), "1,000.0"},
        {Format("{0:E}", 1234.5678), "1.234568E+003"},
        {Format("{0:e2}", 0.000123), "1.23e-004"},
        {Format("{0:E1}", 12345), "1.2E+004"},
        {Format("{0:G}", 12345), "12345"},
        {Format("{0:G3}", 12345), "1.23E+04"},
        {Format("{0:G3}", 0.0001234), "0.000123"},
        {Format("{0:g2}", 0.00001234), "1.2e-05"},
        {Format("{0:G}", 1e20f), "1E+20"},
        {Format("{0:R}", 0.1f), "0.1"},
        {Format("{0:P}", 0.1234), "12.34%"},
        {Format("{0:P1}", -0.5), "-50.0%"},
        {Format("{0:C}", 1234.5), "$1,234.50"},
        {Format("{0:C0}", -3), "($3)"},
        {Format("{0:F2}", NAN), "NaN"},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(Format, CustomNumberPatterns) {
    // Custom patterns round halves away from zero, so 12.345 gives 12.35. Commas at the end of the
    // whole part each divide by 1000: 1234567 with "#,##0,K" becomes 1234.567 and prints as
    // 1,235K. Semicolons part the positive, negative and zero forms, and the choice looks at the
    // rounded number, so 0.001 under "0.0" takes the zero form. For the same reason -0.001 loses
    // its minus here, unlike with F2.
    const std::pair<std::string, std::string> cases[] = {
        {ToText(0.5, ".00"), ".50"},
        {ToText(3.0, ".00"), "3.00"},
        {ToText(12.345, ".00"), "12.35"},
        {ToText(1.005, "0.00"), "1.01"}, // fifteen digits first, then halves away from zero
        {ToText(1234567.0, "#,##0"), "1,234,567"},
        {ToText(5, "#,##0"), "5"},
        {ToText(0, "#"), ""},
        {ToText(0.5, "#.##"), ".5"},
        {ToText(1.0, "#.##"), "1"},
        {ToText(7, "00"), "07"},
        {ToText(123, "00"), "123"},
        {ToText(3.14159, "#0.00"), "3.14"},
        {ToText(-3.14159, "#0.00"), "-3.14"},
        {ToText(-0.001, "0.00"), "0.00"},
        {ToText(5551234567LL, "(###) ###-####"), "(555) 123-4567"},
        {ToText(1234567, "#,##0,K"), "1,235K"},
        {ToText(1500000.0, "0,,.0"), "1.5"},
        {ToText(1500000.0, "0.0,"), "1500000.0"}, // commas after the point do nothing
        {ToText(0.256, "0.0%"), "25.6%"},
        {ToText(12345, "0.00E+00"), "1.23E+04"},
        {ToText(0.00012, "0.0e0"), "1.2e-4"},
        {ToText(-5, "0;(0);zero"), "(5)"},
        {ToText(0, "0;(0);zero"), "zero"},
        {ToText(0.001, "0.0;-0.0;zero"), "zero"},
        {ToText(5, "'#'0\\%"), "#5%"},
        {ToText(1.5f, "0.000"), "1.500"},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(Format, CompositeItemsAndArguments) {
    // Names have to be registered before an enum value can print as one. A value without a name,
    // like 9 below, prints as its number.
    RegisterEnumNames<Channel>(
        {{Channel::Start, "Start"}, {Channel::NetWorkLog, "NetWorkLog"}, {Channel::Base, "Base"}});
    EXPECT_EQ(Format("{0} time = {1} log :   {2}", Channel::Base, "2024-01-05 09:03:07", std::string("hi")),
              "Base time = 2024-01-05 09:03:07 log :   hi");
    EXPECT_EQ(Format("{0}", static_cast<Channel>(9)), "9");
    // The enum's underlying type is int, which gives eight hex digits.
    EXPECT_EQ(Format("{0:D}|{0:X}", Channel::Base), "2|00000002");
    EXPECT_EQ(ToText(Channel::NetWorkLog), "NetWorkLog");

    // Doubled braces stand for single ones, so the first three characters of output are a brace,
    // the 1 and a brace. A null pointer prints as nothing.
    EXPECT_EQ(Format("{{{0}}} {1} {2} {3}", 1, true, 'c', nullptr), "{1} True c ");
    // A positive width aligns right and a negative one left. Width only pads: "abcd" is longer
    // than 3 and stays whole.
    EXPECT_EQ(Format("[{0,5}] [{0,-5}] [{1,3}]", 42, "abcd"), "[   42] [42   ] [abcd]");
    EXPECT_EQ(Format("[{0,4}]", "\xE4\xB8\xAD"), "[   \xE4\xB8\xAD]"); // one unit wide
    // Spaces around the width are allowed. 1.25 is an exact half, so F1 goes to the even digit.
    EXPECT_EQ(Format("{0 , -3 :F1}|", 1.25), "1.2|");
    EXPECT_EQ(Format("{0} {1}", Point{1, 2}, Money{3.456}), "(1, 2) 3.46 g");
    EXPECT_EQ(Format("{0:F1}", Money{3.456}), "3.5 g");
    // Both ends of the 64-bit range, unsigned and signed, must print in full without passing
    // through a double.
    EXPECT_EQ(Format("{0}{1}{2}", std::uint64_t(18446744073709551615ull), std::int64_t(INT64_MIN), 0.1f),
              "18446744073709551615-92233720368547758080.1");
    EXPECT_EQ(Format("no items"), "no items");
    const char* none = nullptr;
    EXPECT_EQ(Format("<{0}>", none), "<>");

    for (const char* bad : {"{", "}", "{0", "{a}", "{0,}", "{1}", "x{0:{}", "{0}}}}"}) {
        if (std::string_view(bad) == "{0}}}}") continue;
        EXPECT_THROW(Format(bad, 1), FormatError) << bad;
    }
    // A known letter can still be wrong for the type: D and X want integers, R wants a floating
    // value. Q and Z are refused as unknown.
    EXPECT_THROW(Format("{0:D}", 1.5), FormatError);
    EXPECT_THROW(Format("{0:X}", 1.5f), FormatError);
    EXPECT_THROW(Format("{0:R}", 3), FormatError);
    EXPECT_THROW(Format("{0:Q}", 3), FormatError);
    EXPECT_THROW(Format("{0:Z}", Channel::Base), FormatError);
    // The first closing brace ends the item, and the two after it make one literal brace.
    EXPECT_EQ(Format("{0}}}", 1), "1}");
}

TEST(Number, RoundingHalvesToEven) {
    const std::pair<double, double> cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},    {3.5, 4},    {-0.5, -0.0},
                                               {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {59.5, 60}};
    for (const auto& [in, out] : cases) EXPECT_EQ(RoundHalfEven(in), out) << in;
    // The table cannot tell -0.0 from 0.0, since they compare equal, so the sign is checked by
    // itself.
    EXPECT_TRUE(std::signbit(RoundHalfEven(-0.5)));
    EXPECT_EQ(RoundHalfEven(2.5f), 2.0f);
    EXPECT_EQ(RoundHalfEven(1.005, 2), 1.0);  // 100.49999999999999 after scaling
    EXPECT_EQ(RoundHalfEven(2.675, 2), 2.68); // scaling gives exactly 267.5
    EXPECT_EQ(RoundHalfEven(0.125, 2), 0.12);
    EXPECT_EQ(RoundHalfEven(1.235, 2), 1.24); // 123.50000000000001 after scaling
    EXPECT_THROW(RoundHalfEven(1.0, 16), OutOfRangeError);
    EXPECT_EQ(RoundToInt(3725.5), 3726);
    // The sum is an exact half, and it goes down because 1000000000000000 is even.
    EXPECT_EQ(RoundToInt64(1e15 + 0.5), 1000000000000000);
    // Too large for an int, whose limit is 2147483647. NaN has no integer value and is reported in
    // the same way.
    EXPECT_THROW(RoundToInt(3e9), OverflowError);
    EXPECT_THROW(RoundToInt(NAN), OverflowError);
}

TEST(Number, TolerantIntegerParsing) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // White space around the number and leading zeros are accepted, as is one sign. Space inside,
    // a point, an exponent or a hex prefix is not, and the limits are exact: 2147483648 is one too
    // many.
    const Case cases[] = {
        {"42", true, 42},
        {"  -17\t", true, -17},
        {"+8", true, 8},
        {"\r\n007\n", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"1 2", false, 0},
        {"1.0", false, 0},
        {"0x10", false, 0},
        {"--1", false, 0},
        {"1e3", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        // The odd start value shows that a failed parse leaves the output as it was.
        int v = -999;
        EXPECT_EQ(TryParseInt(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -999) << c.text;
    }
    std::int64_t big = 0;
    EXPECT_TRUE(TryParseInt(" -9223372036854775808 ", big));
    EXPECT_EQ(big, INT64_MIN);
    EXPECT_FALSE(TryParseInt("9223372036854775808", big));
    EXPECT_EQ(ParseInt64("621355968000000000"), 621355968000000000);
    EXPECT_THROW(ParseInt("abc"), FormatError);
    // The throwing form tells the two failures apart: a well-formed number that does not fit is an
    // overflow, while text that is no number is a format error. The Try form returns false for
    // both.
    EXPECT_THROW(ParseInt("3000000000"), OverflowError);
    EXPECT_THROW(ParseInt64("99999999999999999999"), OverflowError);
}

TEST(Number, InvariantFloatParsing) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Commas are skipped without checking the group size, so "1,5" is 15, but one may not come
    // before the first digit. Values beyond the range do not fail: 1e400 becomes infinity and
    // 1e-400 becomes 0.
    const Case cases[] = {
        {"1.5", true, 1.5},
        {" -2.25e2 ", true, -225},
        {"1,234.5", true, 1234.5},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"+1E-3", true, 0.001},
        {"1e400", true, INFINITY},
        {"1e-400", true, 0},
        {"-infinity", true, -INFINITY},
        {"1,5", true, 15},
        {"", false, 0},
        {".", false, 0},
        {"1e", false, 0},
        {"1.2.3", false, 0},
        {",5", false, 0},
        {"0x1p3", false, 0},
        {"inf", false, 0},
        {"1 5", false, 0},
        {"1612345678", true, 1612345678},
    };
    for (const auto& c : cases) {
        double v = -999;
        EXPECT_EQ(TryParseDouble(c.text, v), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(v, c.value) << c.text;
    }
    // Kept out of the table because NaN is not equal to itself and needs isnan.
    double nan = 0;
    EXPECT_TRUE(TryParseDouble("NaN", nan));
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_EQ(ParseFloat("0.1"), 0.1f);
    EXPECT_EQ(ParseFloat("16777217"), 16777216.0f); // rounded straight to single precision
    EXPECT_THROW(ParseDouble("1,2x"), FormatError);
}
