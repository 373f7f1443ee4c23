// Json: an ordered JSON value with exact 64-bit integers.
//
// Objects keep their keys in the order of insertion (and of the text they were parsed from), so
// a record written, read and written again gives the same text. Integers are kept as 64-bit
// signed (or unsigned, above the signed range) values, never through a double.
//
//     Json cfg = Json::Parse(text);             // throws FormatError with line and column
//     int port = cfg["m_port"].AsInt(8887);     // a missing key reads as null, so the default
//     cfg.Set("m_account", "ann");
//     std::string out = cfg.Dump();             // compact; Dump(2) indents
//
// Floats are written in their shortest exact form ("0.1", "1E+20", "3.0" for a float that holds
// a whole number, so that it reads back as a float); NaN and the infinities are written as null.
// A float given as `float` is kept as the double of its shortest text, so 0.1f writes "0.1".
// Strings are UTF-8; parsing rejects bad UTF-8, writing puts U+FFFD for each byte that is no UTF-8
// (so what is written always reads back), and a lone surrogate escape reads as U+FFFD.
// Objects of many members keep a hash index beside their list, so lookups stay fast.
// A Json value is a plain value: copies are deep, and it belongs to whoever holds it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

class Json {
public:
    enum class Kind { Null, Bool, Int, UInt, Float, String, Array, Object };
    using Member = std::pair<std::string, Json>;

    Json() noexcept; // null
    Json(std::nullptr_t) noexcept;
    Json(bool v);
    Json(int v);
    Json(unsigned v);
    Json(long v);
    Json(long long v);
    Json(unsigned long v);
    Json(unsigned long long v);
    Json(double v);
    Json(float v);
    Json(const char* v);
    Json(std::string v);
    Json(std::string_view v);
    Json(const Json& o);
    Json(Json&& o) noexcept;
    Json& operator=(const Json& o);
    Json& operator=(Json&& o) noexcept;
    ~Json();

    static Json Array();
    static Json Object();

    /// Nesting deeper than this is refused by Parse, so hostile text cannot exhaust the stack.
    static constexpr int MaxDepth = 512;

    /// Parses a whole JSON text (UTF-8, an optional byte-order mark is skipped). Throws
    /// FormatError naming line and column on bad input, including trailing garbage.
    /// An integer beyond the 64-bit range reads as a float; a float beyond the double range is
    /// refused.
    static Json Parse(std::string_view text);
    /// Compact text when indent is negative; otherwise pretty-printed with that many blanks.
    /// Floats are written in their shortest exact form.
    std::string Dump(int indent = -1) const;

    Kind GetKind() const noexcept { return kind_; }
    bool IsNull() const noexcept { return kind_ == Kind::Null; }
    bool IsBool() const noexcept { return kind_ == Kind::Bool; }
    bool IsInteger() const noexcept { return kind_ == Kind::Int || kind_ == Kind::UInt; }
    bool IsNumber() const noexcept { return IsInteger() || kind_ == Kind::Float; }
    bool IsString() const noexcept { return kind_ == Kind::String; }
    bool IsArray() const noexcept { return kind_ == Kind::Array; }
    bool IsObject() const noexcept { return kind_ == Kind::Object; }

    // Typed reads. The plain forms throw FormatError when the kind does not fit (an integer
    // that does not fit the asked width counts as not fitting; a float that holds a whole
    // number fits an integer read); the forms with a fallback return it for null and for a
    // value of another kind.
    bool AsBool() const;
    std::int64_t AsInt64() const;
    std::uint64_t AsUInt64() const;
    int AsInt() const;
    double AsDouble() const; // any number
    float AsFloat() const;
    const std::string& AsString() const;
    bool AsBool(bool fallback) const noexcept;
    std::int64_t AsInt64(std::int64_t fallback) const noexcept;
    int AsInt(int fallback) const noexcept;
    double AsDouble(double fallback) const noexcept;
    std::string AsString(std::string fallback) const;

    // Arrays
    std::size_t Size() const noexcept;       // elements of an array, members of an object, else 0
    const Json& At(std::size_t index) const; // throws IndexError
    Json& At(std::size_t index);
    void Push(Json value);                     // turns null into an array; throws FormatError on other kinds
    const std::vector<Json>& Elements() const; // throws FormatError unless an array

    // Objects
    bool Has(std::string_view key) const noexcept;
    /// The member, or a shared null value when there is none (or this is not an object).
    const Json& operator[](std::string_view key) const noexcept;
    /// The member, created as null when missing; turns null into an object. Throws
    /// FormatError on other kinds.
    Json& operator[](std::string_view key);
    const Json* Find(std::string_view key) const noexcept;
    Json* Find(std::string_view key) noexcept;
    /// Sets or replaces a member, keeping its place when it exists. Turns null into an object;
    /// throws FormatError on other kinds.
    void Set(std::string_view key, Json value);
    bool Erase(std::string_view key);
    const std::vector<Member>& Members() const; // throws FormatError unless an object

    /// Deep equality. Numbers compare by value whatever their kind (1 equals 1.0); objects
    /// compare their members whatever their order.
    friend bool operator==(const Json& a, const Json& b) noexcept;

private:
    struct ObjectData;
    ObjectData& ObjectRef();

    Kind kind_ = Kind::Null;
    union {
        bool b_;
        std::int64_t i_ = 0;
        std::uint64_t u_;
        double d_;
    };
    std::string s_;
    std::unique_ptr<std::vector<Json>> array_;
    std::unique_ptr<ObjectData> object_;
};

/// For Format: the compact text.
std::string ToText(const Json& value);

} // namespace Engine
