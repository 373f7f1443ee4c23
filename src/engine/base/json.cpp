/*
 * Holds a JSON value as a tagged tree, parses it from text and writes it back. Parsing is a
 * recursive descent over one cursor, where each value reader leaves the cursor just past its value
 * and every error is thrown as a FormatError with line and column. Scalars share one storage slot
 * selected by the kind, while arrays and objects own their contents through pointers that are set
 * exactly when the kind says so. Objects keep insertion order in a list and add a hash index once
 * they grow. Reads either throw on a wrong kind or return the caller's fallback, and writing walks
 * the tree through the same public reads.
 */
#include "engine/base/json.h"

#include "engine/base/error.h"
#include "engine/base/format.h"
#include "engine/base/text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace Engine {

// The members in order, and past a few of them an open-addressing index of their positions
// (position + 1; 0 is an empty slot). Positions survive the list's reallocation, unlike views of
// the keys.
struct Json::ObjectData {
    // Below this count a lookup scans the list and the index stays empty.
    static constexpr std::size_t kIndexFrom = 12;

    // Names are unique because callers look a key up before appending it.
    std::vector<Member> members;
    // Either empty or a power of two in size and at most half full, which the mask arithmetic and
    // the probing loops rely on.
    std::vector<std::uint32_t> index;

    static std::size_t Hash(std::string_view key) noexcept { return std::hash<std::string_view>()(key); }

    // Needs a built index with a free slot, and the member must already be in the list because its
    // key is hashed from there.
    void Insert(std::uint32_t pos) {
        const std::size_t mask = index.size() - 1;
        std::size_t slot = Hash(members[pos].first) & mask;
        while (index[slot] != 0) slot = (slot + 1) & mask;
        index[slot] = pos + 1;
    }

    // Rebuilds from nothing, so it also serves after positions have shifted. With 12 members the
    // table has 32 slots; with 17 it needs at least 34 and gets 64.
    void Reindex() {
        index.clear();
        if (members.size() < kIndexFrom) return;
        std::size_t size = 32;
        while (size < members.size() * 2) size *= 2;
        index.assign(size, 0);
        for (std::uint32_t i = 0; i < members.size(); ++i) Insert(i);
    }

    std::ptrdiff_t FindPos(std::string_view key) const noexcept {
        if (index.empty()) {
            for (std::size_t i = 0; i < members.size(); ++i)
                if (members[i].first == key) return std::ptrdiff_t(i);
            return -1;
        }
        const std::size_t mask = index.size() - 1;
        // Linear probing ends at the first empty slot, and one exists because the table is never
        // more than half full.
        for (std::size_t slot = Hash(key) & mask; index[slot] != 0; slot = (slot + 1) & mask) {
            const std::uint32_t pos = index[slot] - 1;
            if (members[pos].first == key) return pos;
        }
        return -1;
    }

    // Does not look for an existing key. The returned reference lasts only until the member list
    // next changes, since growth may move the members.
    Json& Append(std::string_view key, Json value) {
        members.emplace_back(std::string(key), std::move(value));
        if (members.size() >= kIndexFrom) {
            // Also true at the 12th member, when the index is still empty (24 > 0), so this test
            // builds the first index as well as enlarging a full one.
            if (members.size() * 2 > index.size())
                Reindex();
            else
                Insert(std::uint32_t(members.size() - 1));
        }
        return members.back().second;
    }

    // Every later member moves down by one, so all stored positions past this one would be wrong
    // without the rebuild. Erasing therefore costs time linear in the object's size.
    void EraseAt(std::size_t pos) {
        members.erase(members.begin() + std::ptrdiff_t(pos));
        Reindex();
    }
};

namespace {

// One immutable null for the whole process, so that a lookup of a missing name can return a
// reference.
const Json& SharedNull() {
    static const Json null{};
    return null;
}

[[noreturn]] void WrongKind(const char* wanted) {
    throw FormatError(std::string("JSON value is not ") + wanted + ".");
}

// ---- Parsing ----------------------------------------------------------------------------

class Parser {
public:
    // Keeps only a view, so the text must outlive the parser. A leading UTF-8 byte order mark is
    // skipped.
    explicit Parser(std::string_view text)
        : s_(text) {
        if (s_.size() >= 3 && std::memcmp(s_.data(), "\xEF\xBB\xBF", 3) == 0) i_ = 3;
    }

    Json Document() {
        SkipWhite();
        Json v = Value(0);
        SkipWhite();
        if (i_ < s_.size()) Fail("unexpected text after the value");
        return v;
    }

private:
    [[noreturn]] void Fail(std::string_view what) const { FailAt(i_, what); }

    // Finds the position by rescanning from the start, which costs time only when parsing fails.
    // UTF-8 continuation bytes (10xxxxxx) do not advance the column.
    [[noreturn]] void FailAt(std::size_t at, std::string_view what) const {
        int line = 1, column = 1;
        for (std::size_t k = 0; k < at && k < s_.size(); ++k) {
            const auto c = static_cast<unsigned char>(s_[k]);
            if (c == '\n')
                ++line, column = 1;
            else if ((c & 0xC0) != 0x80)
                ++column; // count characters, not bytes
        }
        throw FormatError(Format("Invalid JSON at line {0}, column {1}: {2}.", line, column, what));
    }

    void SkipWhite() noexcept {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
            ++i_;
        }
    }

    // The end of the text reads as a zero character, which matches no token, so callers need no
    // separate bounds check.
    char Peek() const noexcept { return i_ < s_.size() ? s_[i_] : '\0'; }

    // Does not check what follows the word: "truex" passes here and the leftover "x" is refused by
    // the caller.
    void Expect(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) Fail("invalid literal");
        i_ += word.size();
    }

    // The cursor must already be past white space. The depth is that of the enclosing container, 0
    // at the top, and only objects and arrays increase it.
    Json Value(int depth) {
        if (i_ >= s_.size()) Fail("unexpected end of text");
        switch (s_[i_]) {
        case '{':
            return ObjectValue(depth + 1);
        case '[':
            return ArrayValue(depth + 1);
        case '"': {
            Json v(std::string{});
            // Reads straight into the new value's own string to save a copy; the cast is sound
            // because the value itself is not const.
            ReadString(const_cast<std::string&>(v.AsString()));
            return v;
        }
        case 't':
            Expect("true");
            return Json(true);
        case 'f':
            Expect("false");
            return Json(false);
        case 'n':
            Expect("null");
            return Json();
        default:
            return NumberValue();
        }
    }

    Json ObjectValue(int depth) {
        // Limits the recursion, so deeply nested text ends in an error and not in an exhausted
        // stack.
        if (depth > Json::MaxDepth) Fail("nesting is too deep");
        ++i_;
        Json obj = Json::Object();
        SkipWhite();
        if (Peek() == '}') {
            ++i_;
            return obj;
        }
        std::string key;
        for (;;) {
            SkipWhite();
            // Also refuses a trailing comma, since after "," the loop comes back here and finds
            // "}".
            if (Peek() != '"') Fail("expected a member name");
            key.clear();
            ReadString(key);
            SkipWhite();
            if (Peek() != ':') Fail("expected ':'");
            ++i_;
            SkipWhite();
            obj.Set(key, Value(depth)); // a repeated name replaces the earlier value in its place
            SkipWhite();
            const char c = Peek();
            // Steps past the character before it is judged, hence the i_ - 1 in the error. At the
            // end of the text this leaves the cursor one past it, but then the next lines always
            // throw.
            ++i_;
            if (c == '}') return obj;
            if (c != ',') FailAt(i_ - 1, "expected ',' or '}'");
        }
    }

    Json ArrayValue(int depth) {
        if (depth > Json::MaxDepth) Fail("nesting is too deep");
        ++i_;
        Json arr = Json::Array();
        SkipWhite();
        if (Peek() == ']') {
            ++i_;
            return arr;
        }
        for (;;) {
            SkipWhite();
            // After a trailing comma this meets "]", which no value starts with, so "[1,]" is
            // refused.
            arr.Push(Value(depth));
            SkipWhite();
            const char c = Peek();
            ++i_;
            if (c == ']') return arr;
            if (c != ',') FailAt(i_ - 1, "expected ',' or ']'");
        }
    }

    unsigned Hex4() {
        // Written as a subtraction from the size, which cannot wrap because the cursor is never
        // past the end here.
        if (s_.size() - i_ < 4) Fail("bad \\u escape");
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= unsigned(c - 'A' + 10);
            else
                FailAt(i_ - 1, "bad \\u escape");
        }
        return v;
    }

    // Expects the cursor on the opening quote, appends the decoded text to the output and leaves
    // the cursor after the closing quote. The caller clears the output if it is reused.
    void ReadString(std::string& out) {
        ++i_; // the opening quote
        for (;;) {
            // Copy the run of plain ASCII at once.
            std::size_t j = i_;
            while (j < s_.size()) {
                const auto c = static_cast<unsigned char>(s_[j]);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++j;
            }
            out.append(s_.data() + i_, j - i_);
            i_ = j;
            if (i_ >= s_.size()) Fail("unterminated string");
            const auto c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return;
            }
            if (c < 0x20) Fail("control character in string");
            if (c >= 0x80) {
                // The lead byte only suggests a length. A stray continuation byte such as 0x80 is
                // tried as a two-byte sequence and the validation then refuses it.
                std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
                if (len > s_.size() - i_ || !IsValidUtf8(s_.substr(i_, len))) Fail("invalid UTF-8 in string");
                out.append(s_.data() + i_, len);
                i_ += len;
                continue;
            }
            // An escape.
            ++i_;
            if (i_ >= s_.size()) Fail("unterminated string");
            const char e = s_[i_++];
            // A zero result means the letter is no control escape and goes on to the switch.
            if (const char control = ControlEscape(e)) {
                out.push_back(control);
                continue;
            }
            switch (e) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'u': {
                char32_t cp = Hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
                    const std::size_t back = i_;
                    i_ += 2;
                    const unsigned low = Hex4();
                    if (low >= 0xDC00 && low <= 0xDFFF)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else
                        i_ = back; // the next escape stands alone
                }
                AppendUtf8(out, cp); // a lone surrogate becomes U+FFFD
                break;
            }
            default:
                FailAt(i_ - 1, "bad escape in string");
            }
        }
    }

    // Checks the grammar by hand first, because from_chars accepts forms that JSON does not, such
    // as "1." or "inf". The checked range is then converted as an integer when it has no fraction
    // or exponent, otherwise as a double.
    Json NumberValue() {
        const std::size_t start = i_;
        bool negative = false;
        if (Peek() == '-') negative = true, ++i_;
        // A leading zero stands alone: in "01" the number ends after "0" and the caller refuses
        // the "1".
        if (Peek() == '0') {
            ++i_;
        } else if (Peek() >= '1' && Peek() <= '9') {
            while (Peek() >= '0' && Peek() <= '9') ++i_;
        } else if (negative) {
            Fail("expected a digit after '-'");
        } else {
            FailAt(start, "unexpected character");
        }
        bool integer = true;
        if (Peek() == '.') {
            integer = false;
            ++i_;
            if (!(Peek() >= '0' && Peek() <= '9')) Fail("expected a digit after '.'");
            while (Peek() >= '0' && Peek() <= '9') ++i_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            integer = false;
            ++i_;
            if (Peek() == '+' || Peek() == '-') ++i_;
            if (!(Peek() >= '0' && Peek() <= '9')) Fail("expected a digit in the exponent");
            while (Peek() >= '0' && Peek() <= '9') ++i_;
        }
        const char* first = s_.data() + start;
        const char* last = s_.data() + i_;
        // Integers beyond the 64-bit ranges fall through and are read as doubles, so
        // 18446744073709551616 becomes a Float.
        if (integer) {
            std::uint64_t u = 0;
            // The minus sign is skipped because an unsigned conversion does not accept one; the
            // magnitude is negated below.
            const auto r = std::from_chars(first + negative, last, u);
            if (r.ec == std::errc()) {
                if (!negative)
                    return u <= std::uint64_t(std::numeric_limits<std::int64_t>::max())
                               ? Json(std::int64_t(u))
                               : Json(u);
                // The limit is 2^63, one more than the positive maximum, so the smallest 64-bit
                // integer is kept exactly. Negating in unsigned arithmetic avoids signed overflow.
                if (u <= std::uint64_t(1) << 63) return Json(std::int64_t(0 - u));
            }
        }
        double d = 0;
        // Starts at the sign this time, since the conversion to double handles it.
        const auto r = std::from_chars(first, last, d);
        if (r.ec == std::errc::result_out_of_range) {
            // Tiny numbers read as 0; huge ones have no double and are refused.
            const char* e = std::find_if(first, last, [](char c) { return c == 'e' || c == 'E'; });
            bool tiny = false;
            if (e != last) {
                tiny = e[1] == '-';
            }
            if (!tiny) FailAt(start, "number out of range");
            // The sign survives underflow: "-1e-400" reads as -0.0.
            d = negative ? -0.0 : 0.0;
        }
        return Json(d);
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// ---- Writing ----------------------------------------------------------------------------

void WriteString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    // A text with bytes that are no UTF-8 (a server's, a file name) is written with U+FFFD for
    // each, so that everything written parses again.
    std::string valid;
    // The view is redirected to the repaired copy, which is declared outside the condition so that
    // it lives until the end of the function.
    if (!IsValidUtf8(s)) s = valid = ValidUtf8(s);
    out.push_back('"');
    // Start of the text not yet copied. Plain characters are appended in whole runs, when an
    // escape interrupts them or at the end.
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

// JSON has no spelling for NaN or the infinities, so they are written as null and do not read back
// as numbers.
void WriteFloat(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    const std::size_t start = out.size();
    out += ToText(d);
    // Keeps the kind across a round trip: 3.0 prints as "3", which would parse as an Int, so it is
    // written "3.0". The search starts at this number, not at earlier output.
    if (out.find_first_of(".E", start) == std::string::npos) out += ".0";
}

void NewLine(std::string& out, int indent, int level) {
    out.push_back('\n');
    out.append(std::size_t(indent) * std::size_t(level), ' ');
}

} // namespace

// ---- Construction -----------------------------------------------------------------------

Json::Json() noexcept = default;
Json::Json(std::nullptr_t) noexcept {}
// Clears the whole slot before setting the flag, because copies and moves transfer the slot
// through i_.
Json::Json(bool v)
    : kind_(Kind::Bool)
    , i_(0) {
    b_ = v;
}
Json::Json(int v)
    : kind_(Kind::Int)
    , i_(v) {}
Json::Json(unsigned v)
    : kind_(Kind::Int)
    , i_(v) {}
Json::Json(long v)
    : kind_(Kind::Int)
    , i_(v) {}
Json::Json(long long v)
    : kind_(Kind::Int)
    , i_(v) {}
Json::Json(unsigned long v)
    : Json(static_cast<unsigned long long>(v)) {}
// Uses UInt only for values above the signed maximum. Equality and the signed reads depend on each
// integer having just this one representation.
Json::Json(unsigned long long v) {
    if (v <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        kind_ = Kind::Int, i_ = std::int64_t(v);
    else
        kind_ = Kind::UInt, u_ = v;
}
Json::Json(double v)
    : kind_(Kind::Float)
    , d_(v) {}
Json::Json(float v)
    : kind_(Kind::Float)
    , d_(v) {
    // Keep the double that the float's shortest text names, so 0.1f stays 0.1 when written.
    if (std::isfinite(v)) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        // Widening 0.1f directly would give about 0.100000001490116; going through the text "0.1"
        // gives the double 0.1.
        std::from_chars(buf, r.ptr, d_);
    }
}
// A null pointer makes an empty string, not a JSON null.
Json::Json(const char* v)
    : kind_(Kind::String)
    , i_(0)
    , s_(v ? v : "") {}
Json::Json(std::string v)
    : kind_(Kind::String)
    , i_(0)
    , s_(std::move(v)) {}
Json::Json(std::string_view v)
    : kind_(Kind::String)
    , i_(0)
    , s_(v) {}

// Copies the whole tree, so the two values share nothing afterwards. Copying i_ carries whichever
// number or flag the slot holds.
Json::Json(const Json& o)
    : kind_(o.kind_)
    , i_(o.i_)
    , s_(o.s_) {
    if (o.array_) array_ = std::make_unique<std::vector<Json>>(*o.array_);
    if (o.object_) object_ = std::make_unique<ObjectData>(*o.object_);
}

Json::Json(Json&& o) noexcept
    : kind_(o.kind_)
    , i_(o.i_)
    , s_(std::move(o.s_))
    , array_(std::move(o.array_))
    , object_(std::move(o.object_)) {
    // The source has lost its array or object, so its kind must change too; otherwise later reads
    // would follow an empty pointer.
    o.kind_ = Kind::Null;
}

Json& Json::operator=(const Json& o) {
    // Makes the full copy before touching this value, so a failed allocation leaves it unchanged
    // and the source may be one of its own descendants.
    if (this != &o) *this = Json(o);
    return *this;
}

Json& Json::operator=(Json&& o) noexcept {
    if (this == &o) return *this;
    // `o` may live inside this value (a = a["x"]): take it over before releasing what we hold.
    Json taken(std::move(o));
    kind_ = taken.kind_;
    i_ = taken.i_;
    s_ = std::move(taken.s_);
    array_ = std::move(taken.array_);
    object_ = std::move(taken.object_);
    return *this;
}

Json::~Json() = default;

// Together with the object maker below, sets the kind and allocates the contents at once, because
// the accessors follow the pointer after checking only the kind.
Json Json::Array() {
    Json j;
    j.kind_ = Kind::Array;
    j.array_ = std::make_unique<std::vector<Json>>();
    return j;
}

Json Json::Object() {
    Json j;
    j.kind_ = Kind::Object;
    j.object_ = std::make_unique<ObjectData>();
    return j;
}

Json Json::Parse(std::string_view text) {
    return Parser(text).Document();
}

// ---- Writing ----------------------------------------------------------------------------

namespace {

// A negative indent writes everything on one line without spaces. From 0 upwards each element gets
// its own line, indented by indent times level spaces.
void Write(std::string& out, const Json& v, int indent, int level) {
    switch (v.GetKind()) {
    case Json::Kind::Null:
        out += "null";
        return;
    case Json::Kind::Bool:
        out += v.AsBool() ? "true" : "false";
        return;
    case Json::Kind::Int:
        out += ToText(v.AsInt64());
        return;
    case Json::Kind::UInt:
        out += ToText(v.AsUInt64());
        return;
    case Json::Kind::Float:
        WriteFloat(out, v.AsDouble());
        return;
    case Json::Kind::String:
        WriteString(out, v.AsString());
        return;
    case Json::Kind::Array: {
        const auto& items = v.Elements();
        out.push_back('[');
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (k > 0) out.push_back(',');
            if (indent >= 0) NewLine(out, indent, level + 1);
            Write(out, items[k], indent, level + 1);
        }
        // Puts the closing bracket back at the container's own level; empty containers stay "[]"
        // or "{}" on one line.
        if (indent >= 0 && !items.empty()) NewLine(out, indent, level);
        out.push_back(']');
        return;
    }
    case Json::Kind::Object: {
        const auto& members = v.Members();
        out.push_back('{');
        for (std::size_t k = 0; k < members.size(); ++k) {
            if (k > 0) out.push_back(',');
            if (indent >= 0) NewLine(out, indent, level + 1);
            WriteString(out, members[k].first);
            out += indent >= 0 ? ": " : ":";
            Write(out, members[k].second, indent, level + 1);
        }
        if (indent >= 0 && !members.empty()) NewLine(out, indent, level);
        out.push_back('}');
        return;
    }
    }
}

} // namespace

// The overload that lets Format take a JSON value as an argument.
std::string ToText(const Json& value) {
    return value.Dump();
}

std::string Json::Dump(int indent) const {
    std::string out;
    Write(out, *this, indent, 0);
    return out;
}

// ---- Typed reads ------------------------------------------------------------------------

namespace {

bool FloatToInt64(double d, std::int64_t& out) {
    // The upper bound is exclusive because 2^63 is a double but no longer fits, while -2^63 does.
    // Writing the range test negated also refuses NaN. 3.0 passes and 3.5 does not.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d) return false;
    out = static_cast<std::int64_t>(d);
    return true;
}

} // namespace

bool Json::AsBool() const {
    if (kind_ != Kind::Bool) WrongKind("a boolean");
    return b_;
}

std::int64_t Json::AsInt64() const {
    std::int64_t v = 0;
    if (kind_ == Kind::Int) return i_;
    if (kind_ == Kind::Float && FloatToInt64(d_, v)) return v;
    // A UInt also ends here, since it is by construction too large for the signed type.
    WrongKind("a 64-bit integer");
}

std::uint64_t Json::AsUInt64() const {
    if (kind_ == Kind::UInt) return u_;
    if (kind_ == Kind::Int && i_ >= 0) return std::uint64_t(i_);
    // The bound is 2^64, exclusive. The range is tested before the cast because converting an
    // out-of-range double is undefined.
    if (kind_ == Kind::Float && d_ >= 0 && d_ < 18446744073709551616.0 && std::trunc(d_) == d_)
        return std::uint64_t(d_);
    WrongKind("an unsigned 64-bit integer");
}

// Narrows in two steps, first to 64 bits and then to int, so an integral Float such as 7.0 is
// accepted and 3000000000 is refused rather than cut off.
int Json::AsInt() const {
    std::int64_t v = 0;
    if (kind_ == Kind::Int)
        v = i_;
    else if (kind_ != Kind::Float || !FloatToInt64(d_, v))
        WrongKind("an integer");
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        WrongKind("a 32-bit integer");
    return int(v);
}

// Integers above 2^53 in magnitude may be rounded by the conversion.
double Json::AsDouble() const {
    switch (kind_) {
    case Kind::Int:
        return double(i_);
    case Kind::UInt:
        return double(u_);
    case Kind::Float:
        return d_;
    default:
        WrongKind("a number");
    }
}

float Json::AsFloat() const {
    return float(AsDouble());
}

const std::string& Json::AsString() const {
    if (kind_ != Kind::String) WrongKind("a string");
    return s_;
}

bool Json::AsBool(bool fallback) const noexcept {
    return kind_ == Kind::Bool ? b_ : fallback;
}

// Gives the fallback for anything the throwing form would refuse, including fractions and integers
// that are too large.
std::int64_t Json::AsInt64(std::int64_t fallback) const noexcept {
    std::int64_t v = fallback;
    if (kind_ == Kind::Int) return i_;
    if (kind_ == Kind::Float && FloatToInt64(d_, v)) return v;
    return fallback;
}

int Json::AsInt(int fallback) const noexcept {
    std::int64_t v = 0;
    if (kind_ == Kind::Int)
        v = i_;
    else if (kind_ != Kind::Float || !FloatToInt64(d_, v))
        return fallback;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return fallback;
    return int(v);
}

double Json::AsDouble(double fallback) const noexcept {
    // The kind is checked first because the throwing form must not throw out of this noexcept
    // function.
    return IsNumber() ? AsDouble() : fallback;
}

std::string Json::AsString(std::string fallback) const {
    return kind_ == Kind::String ? s_ : fallback;
}

// ---- Arrays -----------------------------------------------------------------------------

std::size_t Json::Size() const noexcept {
    // Counts array elements or object members; every other kind, strings included, has size 0.
    if (kind_ == Kind::Array) return array_->size();
    if (kind_ == Kind::Object) return object_->members.size();
    return 0;
}

const Json& Json::At(std::size_t index) const {
    // The kind must be tested first, since only an array has a list to ask for its size.
    if (kind_ != Kind::Array || index >= array_->size())
        throw IndexError("Index was outside the bounds of the array.");
    return (*array_)[index];
}

Json& Json::At(std::size_t index) {
    if (kind_ != Kind::Array || index >= array_->size())
        throw IndexError("Index was outside the bounds of the array.");
    return (*array_)[index];
}

void Json::Push(Json value) {
    // A null turns into an empty array on the first push, so a default-constructed value can be
    // filled directly.
    if (kind_ == Kind::Null) *this = Array();
    if (kind_ != Kind::Array) WrongKind("an array");
    array_->push_back(std::move(value));
}

const std::vector<Json>& Json::Elements() const {
    if (kind_ != Kind::Array) WrongKind("an array");
    return *array_;
}

// ---- Objects ----------------------------------------------------------------------------

Json::ObjectData& Json::ObjectRef() {
    // The mutable object accesses start here, so writing a member to a null makes it an object,
    // while any other kind throws.
    if (kind_ == Kind::Null) *this = Object();
    if (kind_ != Kind::Object) WrongKind("an object");
    return *object_;
}

bool Json::Has(std::string_view key) const noexcept {
    return Find(key) != nullptr;
}

// Never fails: a missing name or a value that is no object gives the shared null, so chained
// lookups through absent levels also end in null.
const Json& Json::operator[](std::string_view key) const noexcept {
    const Json* v = Find(key);
    return v ? *v : SharedNull();
}

// Unlike the const form, this inserts a null member when the name is missing. The reference may
// dangle once another member is added or erased.
Json& Json::operator[](std::string_view key) {
    ObjectData& o = ObjectRef();
    const std::ptrdiff_t pos = o.FindPos(key);
    return pos >= 0 ? o.members[std::size_t(pos)].second : o.Append(key, Json());
}

const Json* Json::Find(std::string_view key) const noexcept {
    if (kind_ != Kind::Object) return nullptr;
    const std::ptrdiff_t pos = object_->FindPos(key);
    return pos >= 0 ? &object_->members[std::size_t(pos)].second : nullptr;
}

Json* Json::Find(std::string_view key) noexcept {
    // Reuses the const lookup; removing const is sound because this object is not const here.
    return const_cast<Json*>(static_cast<const Json*>(this)->Find(key));
}

// Replacing keeps the member's place in the order; a new name goes to the end.
void Json::Set(std::string_view key, Json value) {
    ObjectData& o = ObjectRef();
    const std::ptrdiff_t pos = o.FindPos(key);
    if (pos >= 0)
        o.members[std::size_t(pos)].second = std::move(value);
    else
        o.Append(key, std::move(value));
}

// Returns whether a member was removed. The order of the others is kept, but pointers to members
// from the erased one onwards no longer refer to the same entries.
bool Json::Erase(std::string_view key) {
    if (kind_ != Kind::Object) return false;
    const std::ptrdiff_t pos = object_->FindPos(key);
    if (pos < 0) return false;
    object_->EraseAt(std::size_t(pos));
    return true;
}

const std::vector<Json::Member>& Json::Members() const {
    if (kind_ != Kind::Object) WrongKind("an object");
    return object_->members;
}

// ---- Equality ---------------------------------------------------------------------------

bool operator==(const Json& a, const Json& b) noexcept {
    using K = Json::Kind;
    if (a.IsNumber() && b.IsNumber()) {
        // Compares by value across kinds, so the Int 1 equals the Float 1.0. NaN is unequal to
        // everything, itself included.
        if (a.kind_ == K::Float || b.kind_ == K::Float) return a.AsDouble(0) == b.AsDouble(0);
        if (a.kind_ != b.kind_) return false; // UInt holds only values above the Int range
        return a.kind_ == K::Int ? a.i_ == b.i_ : a.u_ == b.u_;
    }
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
    case K::Null:
        return true;
    case K::Bool:
        return a.b_ == b.b_;
    case K::String:
        return a.s_ == b.s_;
    case K::Array:
        // Arrays compare element by element in order, through this same operator.
        return *a.array_ == *b.array_;
    case K::Object: {
        // With equal counts and unique names, finding each member of one object in the other is
        // enough. Member order therefore does not matter.
        if (a.object_->members.size() != b.object_->members.size()) return false;
        for (const auto& [key, value] : a.object_->members) {
            const Json* other = b.Find(key);
            if (!other || !(*other == value)) return false;
        }
        return true;
    }
    // Reached by no kind in practice, since two numbers were already compared above.
    default:
        return false;
    }
}

} // namespace Engine
