// Number rounding and parsing that never follow the locale.
//
// Rounding sends halves to the even neighbour everywhere (2.5 -> 2, 3.5 -> 4), the rule the
// scripts' own rounding uses. Parsing reads the invariant form: "." as decimal point, "," as an
// optional group separator in the integer part of a float, white space allowed around the text,
// a leading sign.
#pragma once
#include <cstdint>
#include <string_view>

namespace Engine {

/// The nearest integer value, halves to the even neighbour (-0.5 gives -0).
double RoundHalfEven(double v) noexcept;
float RoundHalfEven(float v) noexcept;
/// Rounds to `decimals` places (0 to 15, else OutOfRangeError), halves to even, after scaling by
/// a power of ten in double precision: 1.005 (stored as 1.00499...) gives 1, while 2.675 (stored
/// as 2.67499...) scales to exactly 267.5 and gives 2.68.
double RoundHalfEven(double v, int decimals);
/// RoundHalfEven as an integer; throws OverflowError when it does not fit (and for NaN).
int RoundToInt(double v);
std::int64_t RoundToInt64(double v);

/// Reads an integer: optional white space, an optional "+" or "-", decimal digits, optional
/// white space. False (value unchanged) for anything else and for a value that does not fit.
bool TryParseInt(std::string_view text, int& value) noexcept;
bool TryParseInt(std::string_view text, std::int64_t& value) noexcept;
/// The same; throws FormatError for bad text and OverflowError for a value out of range.
int ParseInt(std::string_view text);
std::int64_t ParseInt64(std::string_view text);

/// Reads a float: white space, sign, digits with optional "," groups, ".", digits, an optional
/// exponent ("e" or "E", sign, digits), white space; or "Infinity", "-Infinity", "NaN" in any
/// case. At least one digit is needed. Values beyond the range read as infinity, tiny ones as 0.
/// The float forms round the decimal text directly to single precision.
bool TryParseDouble(std::string_view text, double& value) noexcept;
bool TryParseFloat(std::string_view text, float& value) noexcept;
/// The same; throws FormatError for bad text.
double ParseDouble(std::string_view text);
float ParseFloat(std::string_view text);

} // namespace Engine
