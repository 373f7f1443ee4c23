// Run-time text formatting that never follows the locale.
//
// Format() takes composite patterns as the framework's texts are written: "{index[,alignment]
// [:specifier]}" items, "{{" and "}}" for braces.
//
//     Format("{0} time = {1} log :   {2}", channel, now, text);
//     Format("#{0:X2}{1:X2}{2:X2}{3:X2}", r, g, b, a);   // "#FF8000FF"
//     Format("{0,-8}|{1,6:F2}", "fps", 59.94);            // "fps     | 59.94"
//
// Arguments may be integers of any width, float, double, bool ("True"/"False"), text, char,
// enumerations (by registered name, else by number) and any type with a ToText(const T&)
// overload that argument-dependent lookup finds (with ToText(const T&, std::string_view specifier)
// the item's specifier is passed on). A bad pattern, a missing argument or a specifier that does not fit
// the value throws FormatError.
//
// Number specifiers: D/d digits, X/x digits (two's complement at the value's width), F/f, N/n
// (groups of three), E/e, G/g, P/p (times 100, "%"), C/c ("$"), R/r, each with an optional
// precision; anything else is a custom pattern such as "0.00", "#,##0", ".00", "00", "0.###E+0",
// with "%", quoted literals and up to three sections "positive;negative;zero".
// Floats without a specifier print in the shortest form that reads back as the same value, switching
// to exponent form ("1E+20", "1E-05") when the exponent is large (above 17 digits for double,
// 9 for float) or below -5. Fixed-point forms round the exact binary value, halves to even;
// custom patterns round 15 significant digits (7 for float), halves away from zero.
#pragma once
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace Engine {

// ---- Enumeration names ------------------------------------------------------------------

/// Registers the names of an enumeration's values, for Format and ToText. The type table does
/// this for every enumeration scripts can see; registering a type again replaces its names.
/// Safe from any thread.
void RegisterEnumNames(std::type_index type,
                       std::span<const std::pair<std::int64_t, std::string_view>> names);

template <class E>
    requires std::is_enum_v<E>
void RegisterEnumNames(std::initializer_list<std::pair<E, std::string_view>> names) {
    std::vector<std::pair<std::int64_t, std::string_view>> list;
    list.reserve(names.size());
    for (const auto& [value, name] : names) list.emplace_back(static_cast<std::int64_t>(value), name);
    RegisterEnumNames(typeid(E), list);
}

/// The registered name of a value, or empty when it has none. The view stays good for the
/// life of the process.
std::string_view FindEnumName(std::type_index type, std::int64_t value) noexcept;

// ---- Text of single values --------------------------------------------------------------

/// "True" or "False".
std::string ToText(bool v);
/// The shortest text that reads back as the same value ("0.1", "1E+20", "-0", "NaN",
/// "Infinity"). A float is printed as a float: 0.1f gives "0.1".
std::string ToText(double v);
std::string ToText(float v);
std::string ToText(char c);
std::string ToText(std::int64_t v);
std::string ToText(std::uint64_t v);

template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, std::int64_t> &&
             !std::same_as<T, std::uint64_t>)
std::string ToText(T v) {
    if constexpr (std::is_signed_v<T>)
        return ToText(static_cast<std::int64_t>(v));
    else
        return ToText(static_cast<std::uint64_t>(v));
}

/// A number in a format specifier, as `Format("{0:specifier}", v)` would write it.
std::string ToText(double v, std::string_view specifier);
std::string ToText(float v, std::string_view specifier);
/// `byteWidth` is the width of the original type, for "X" of negative values.
std::string ToText(std::int64_t v, std::string_view specifier, int byteWidth = 8);
std::string ToText(std::uint64_t v, std::string_view specifier, int byteWidth = 8);

template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, std::int64_t> && !std::same_as<T, std::uint64_t>)
std::string ToText(T v, std::string_view specifier) {
    if constexpr (std::is_signed_v<T>)
        return ToText(static_cast<std::int64_t>(v), specifier, int(sizeof(T)));
    else
        return ToText(static_cast<std::uint64_t>(v), specifier, int(sizeof(T)));
}

/// Fixed-point text with `decimals` places (the "F2" form by default): 59.944 gives "59.94".
std::string ToFixed(double v, int decimals = 2);

/// An enumeration value by its registered name, else its number.
std::string EnumToText(std::type_index type, std::int64_t value);
template <class E>
    requires std::is_enum_v<E>
std::string ToText(E v) {
    return EnumToText(typeid(E), static_cast<std::int64_t>(v));
}

// ---- Composite formatting ---------------------------------------------------------------

/// One argument of Format, referring to the caller's value; it must not outlive the call.
class FormatArg {
public:
    enum class Kind : std::uint8_t { Empty, Int, UInt, Double, Float, Bool, Char, Text, Enum, Custom };
    using Writer = void (*)(std::string& out, const void* value, std::string_view specifier);

    FormatArg(std::nullptr_t) noexcept {}
    FormatArg(const char* s) noexcept
        : kind_(s ? Kind::Text : Kind::Empty)
        , text_(s ? s : "") {}
    FormatArg(char* s) noexcept
        : FormatArg(static_cast<const char*>(s)) {}

    template <class T>
    FormatArg(const T& v) noexcept {
        if constexpr (std::is_same_v<T, bool>) {
            kind_ = Kind::Bool, i_ = v;
        } else if constexpr (std::is_same_v<T, char>) {
            kind_ = Kind::Char, i_ = static_cast<unsigned char>(v), width_ = 1;
        } else if constexpr (std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>) {
            kind_ = Kind::Char, i_ = static_cast<std::int64_t>(v);
        } else if constexpr (std::is_integral_v<T>) {
            width_ = sizeof(T);
            if constexpr (std::is_signed_v<T>)
                kind_ = Kind::Int, i_ = v;
            else
                kind_ = Kind::UInt, u_ = v;
        } else if constexpr (std::is_same_v<T, float>) {
            kind_ = Kind::Float, f_ = v;
        } else if constexpr (std::is_floating_point_v<T>) {
            kind_ = Kind::Double, d_ = static_cast<double>(v);
        } else if constexpr (std::is_enum_v<T>) {
            kind_ = Kind::Enum, i_ = static_cast<std::int64_t>(v), width_ = sizeof(T), type_ = &typeid(T);
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            kind_ = Kind::Text, text_ = std::string_view(v);
        } else {
            kind_ = Kind::Custom, object_ = &v, writer_ = &WriteCustom<T>;
        }
    }

    Kind GetKind() const noexcept { return kind_; }
    /// Writes the value as the item `{n:specifier}` asks; throws FormatError when the specifier does not
    /// fit the value.
    void Write(std::string& out, std::string_view specifier) const;

private:
    template <class T>
    static void WriteCustom(std::string& out, const void* p, std::string_view specifier) {
        const T& v = *static_cast<const T*>(p);
        if constexpr (requires { ToText(v, specifier); })
            out += ToText(v, specifier);
        else {
            static_assert(requires { ToText(v); }, "Format: this type has no ToText overload");
            out += ToText(v);
        }
    }

    Kind kind_ = Kind::Empty;
    std::uint8_t width_ = 8;
    union {
        std::int64_t i_ = 0;
        std::uint64_t u_;
        double d_;
        float f_;
        const void* object_;
    };
    std::string_view text_;
    union {
        const std::type_info* type_ = nullptr;
        Writer writer_;
    };
};

/// Appends the formatted pattern to `out`.
void FormatTo(std::string& out, std::string_view pattern, std::span<const FormatArg> args);

template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    std::string out;
    if constexpr (sizeof...(Args) == 0) {
        FormatTo(out, pattern, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        FormatTo(out, pattern, list);
    }
    return out;
}

} // namespace Engine
