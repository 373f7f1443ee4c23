// Compiles patterns with PCRE2 and builds matching, replacing, splitting and escaping on top. The
// constructor fills a RegexCode that is read-only from then on and shared by the Regex and its
// matches. Match, Matches and NextMatch go through RegexCode::Run, which copies the found offsets
// into a RegexMatch, and RegexCode::Next tells where the following search starts. Replace and
// Split walk the result of Matches and cut the input by byte offsets. The code unit width must be
// defined before pcre2.h is included, because it selects the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "engine/base/regex.h"

#include "engine/base/error.h"
#include "engine/base/format.h"
#include "engine/base/text.h"

#include <list>
#include <mutex>
#include <pcre2.h>

namespace Engine {

namespace {

constexpr std::size_t kUnset = SIZE_MAX;

// PCRE2 returns a negative number for a code it does not know, and also when the message does not
// fit the buffer; both end in the numeric text.
std::string ErrorText(int code) {
    PCRE2_UCHAR buf[256];
    if (pcre2_get_error_message(code, buf, sizeof buf) < 0) return "unknown error " + std::to_string(code);
    return reinterpret_cast<const char*>(buf);
}

// Owns the scratch block that one pcre2_match call writes to. Each search makes its own, which is
// what lets threads share a compiled pattern. It is sized from the pattern, so there is room for
// every group's offsets.
struct MatchData {
    pcre2_match_data* data;
    explicit MatchData(const pcre2_code* code)
        : data(pcre2_match_data_create_from_pattern(code, nullptr)) {
        if (!data) throw std::bad_alloc();
    }
    ~MatchData() { pcre2_match_data_free(data); }
    // A copy would free the same block twice.
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
};

// Bytes taken by the character at `at`, which must be below s.size(). The lead byte gives the
// length: 0xC3 starts two bytes, 0xE4 three. A sequence that is cut off or malformed counts as one
// byte, so a caller stepping through the text moves forward by at least one.
std::size_t CharLength(std::string_view s, std::size_t at) noexcept {
    const auto b = static_cast<unsigned char>(s[at]);
    std::size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (n > 1 && !IsValidUtf8(s.substr(at, n))) n = 1; // a bad byte is a step of its own
    return std::min(n, s.size() - at);
}

} // namespace

namespace detail {

// The compiled pattern and what was read out of it. It is held by shared_ptr from each Regex copy
// and each match, so a match may outlive the Regex that made it.
struct RegexCode {
    std::string pattern;
    RegexOptions options{};
    pcre2_code* code = nullptr;
    std::uint32_t groups = 0;
    std::vector<std::pair<std::string, std::uint32_t>> names; // in table order, may repeat

    // Also runs when the constructor of Regex throws on a bad pattern; `code` is null then, which
    // pcre2_code_free accepts.
    ~RegexCode() { pcre2_code_free(code); }

    // The match at or after byte `start` of `subject`; a failed match when there is none.
    static RegexMatch Run(const std::shared_ptr<const RegexCode>& self,
                          const std::shared_ptr<const std::string>& subject, std::size_t start) {
        const RegexCode& rc = *self;
        RegexMatch m;
        // Set before the search, so a failed match still knows its pattern's group count and its
        // input.
        m.code_ = self;
        m.subject_ = subject;
        // Next returns size + 1 after an empty match at the very end; this check turns that into a
        // failed match and so ends a NextMatch chain.
        if (start > subject->size()) return m;
        MatchData md(rc.code);
        const auto* text = reinterpret_cast<PCRE2_SPTR>(subject->data());
        // The whole subject is passed along with a start offset, not a substring, so that
        // lookbehind, "^" and "\b" still see the text before `start`.
        int r = pcre2_match(rc.code, text, subject->size(), start, 0, md.data, nullptr);
        if (r == PCRE2_ERROR_JIT_STACKLIMIT) // the machine code ran out of stack: interpret instead
            r = pcre2_match(rc.code, text, subject->size(), start, PCRE2_NO_JIT, md.data, nullptr);
        if (r == PCRE2_ERROR_NOMATCH || r == PCRE2_ERROR_PARTIAL) return m;
        if (r == PCRE2_ERROR_MATCHLIMIT || r == PCRE2_ERROR_DEPTHLIMIT || r == PCRE2_ERROR_HEAPLIMIT)
            throw TimeoutError("The regular expression '" + rc.pattern + "' gave up after too many steps.");
        if (r < 0) throw StateError("Regular expression match failed: " + ErrorText(r));
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.data);
        const std::uint32_t pairs = rc.groups + 1;
        // Success() tests whether offsets_ is empty, so the returns above leave a failed match and
        // this resize makes it a successful one.
        m.offsets_.resize(std::size_t(pairs) * 2);
        for (std::uint32_t g = 0; g < pairs; ++g) {
            // `r` is one more than the highest group that was set. With three groups of which only
            // the first matched, r is 2, and groups 2 and 3 are marked unset without reading their
            // slots.
            const bool set = g < std::uint32_t(r) && ov[2 * g] != PCRE2_UNSET;
            m.offsets_[2 * g] = set ? ov[2 * g] : kUnset;
            m.offsets_[2 * g + 1] = set ? ov[2 * g + 1] : kUnset;
        }
        // "\K" in a lookahead can put the start after the end; such a match is read as empty.
        if (m.offsets_[0] > m.offsets_[1]) m.offsets_[0] = m.offsets_[1];
        return m;
    }

    // Start offset for the search after `m`, which must be a successful match. A match with text
    // continues at its end. An empty one would be found again at the same place, so the search
    // moves on by a whole character: after an empty match before a two-byte "é" at 0 it continues
    // at 2.
    static std::size_t Next(const RegexMatch& m) {
        const std::size_t end = m.offsets_[1];
        if (m.offsets_[0] != end) return end;
        return end < m.subject_->size() ? end + CharLength(*m.subject_, end) : end + 1;
    }
};

} // namespace detail

// ---- Groups and matches -----------------------------------------------------------------

std::string_view RegexGroup::Value() const noexcept {
    if (!success_) return {};
    return std::string_view(*subject_).substr(byteIndex_, byteLength_);
}

std::size_t RegexGroup::Index() const {
    // A default-constructed group has no subject.
    return subject_ ? ByteToUtf16Index(*subject_, byteIndex_) : 0;
}
std::size_t RegexGroup::Length() const {
    return Utf16Length(Value());
}

std::size_t RegexMatch::GroupCount() const noexcept {
    // A default-constructed match has no pattern and reports 0; otherwise the count includes group
    // 0.
    return code_ ? code_->groups + 1 : 0;
}

RegexGroup RegexMatch::Group(std::size_t number) const noexcept {
    RegexGroup g;
    g.subject_ = subject_;
    // offsets_ holds two entries per group. A pattern with two groups has 6, so number 2 passes (5
    // < 6) and number 3 reads as failed (7 >= 6).
    if (!Success() || number * 2 + 1 >= offsets_.size() || offsets_[number * 2] == kUnset) return g;
    g.success_ = true;
    g.byteIndex_ = offsets_[number * 2];
    g.byteLength_ = offsets_[number * 2 + 1] - g.byteIndex_;
    return g;
}

RegexGroup RegexMatch::Group(std::string_view name) const noexcept {
    RegexGroup found;
    found.subject_ = subject_;
    if (!code_) return found;
    for (const auto& [n, number] : code_->names) {
        if (n != name) continue;
        RegexGroup g = Group(number);
        // A later group of the same name replaces an earlier one only if it took part, or if
        // nothing has matched so far. For "(?<n>a)|(?<n>b)" on "a", group 1 is kept although group
        // 2 is looked at after it.
        if (g.Success() || !found.Success()) found = g;
    }
    return found;
}

RegexMatch RegexMatch::NextMatch() const {
    // A failed match returns itself, so a loop over NextMatch can simply test Success().
    if (!Success()) return *this;
    return detail::RegexCode::Run(code_, subject_, detail::RegexCode::Next(*this));
}

// ---- Regex ------------------------------------------------------------------------------

Regex::Regex(std::string_view pattern, RegexOptions options) {
    auto rc = std::make_shared<detail::RegexCode>();
    // The pattern is copied because the caller's view may end before this object does; later error
    // messages and Pattern() read the copy.
    rc->pattern = std::string(pattern);
    rc->options = options;
    std::uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_DUPNAMES | PCRE2_ALT_BSUX;
    if (Has(options, RegexOptions::IgnoreCase)) flags |= PCRE2_CASELESS;
    if (Has(options, RegexOptions::Multiline)) flags |= PCRE2_MULTILINE;
    if (Has(options, RegexOptions::Singleline)) flags |= PCRE2_DOTALL;
    if (Has(options, RegexOptions::IgnorePatternWhitespace)) flags |= PCRE2_EXTENDED;
    if (Has(options, RegexOptions::ExplicitCapture)) flags |= PCRE2_NO_AUTO_CAPTURE;
    int error = 0;
    PCRE2_SIZE offset = 0;
    rc->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(rc->pattern.data()), rc->pattern.size(), flags,
                             &error, &offset, nullptr);
    if (!rc->code) {
        // PCRE2 reports a byte offset, but the message counts UTF-16 units. For "é(" the error
        // lies at byte 3, the end of the pattern, and is reported as offset 2.
        throw ArgumentError(
            Format("Invalid pattern '{0}' at offset {1}: {2}.", rc->pattern,
                   ByteToUtf16Index(rc->pattern, std::min<std::size_t>(offset, rc->pattern.size())),
                   ErrorText(error)));
    }
    pcre2_jit_compile(rc->code, PCRE2_JIT_COMPLETE); // without machine code it is interpreted
    pcre2_pattern_info(rc->code, PCRE2_INFO_CAPTURECOUNT, &rc->groups);
    std::uint32_t count = 0, entry = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(rc->code, PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info(rc->code, PCRE2_INFO_NAMEENTRYSIZE, &entry);
    pcre2_pattern_info(rc->code, PCRE2_INFO_NAMETABLE, &table);
    for (std::uint32_t k = 0; k < count; ++k) {
        // Entries have a fixed size: two bytes of group number, high byte first, then the name
        // ending in a zero byte. Bytes 1 and 4 give group 1 * 256 + 4 = 260.
        const PCRE2_SPTR e = table + std::size_t(k) * entry;
        rc->names.emplace_back(reinterpret_cast<const char*>(e + 2), std::uint32_t(e[0] << 8 | e[1]));
    }
    // From here on the code is reachable only as const, which sharing it between threads relies
    // on.
    code_ = std::move(rc);
}

const std::string& Regex::Pattern() const noexcept {
    return code_->pattern;
}
RegexOptions Regex::Options() const noexcept {
    return code_->options;
}
std::size_t Regex::GroupCount() const noexcept {
    return code_->groups;
}

// For a repeated name this gives the first entry in the table, whether or not that group takes
// part in a match.
int Regex::GroupNumber(std::string_view name) const noexcept {
    for (const auto& [n, number] : code_->names)
        if (n == name) return int(number);
    return -1;
}

// Follows the same steps as RegexCode::Run, but searches the caller's text directly: with no match
// object to keep alive, neither the input nor the offsets are copied.
bool Regex::IsMatch(std::string_view input, std::size_t start) const {
    // A start equal to the size is allowed, since an empty match or "$" can still succeed there.
    if (start > input.size()) throw OutOfRangeError("Start offset is past the end of the input.");
    MatchData md(code_->code);
    int r = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(input.data()), input.size(), start, 0,
                        md.data, nullptr);
    if (r == PCRE2_ERROR_JIT_STACKLIMIT)
        r = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(input.data()), input.size(), start,
                        PCRE2_NO_JIT, md.data, nullptr);
    if (r == PCRE2_ERROR_MATCHLIMIT || r == PCRE2_ERROR_DEPTHLIMIT || r == PCRE2_ERROR_HEAPLIMIT)
        throw TimeoutError("The regular expression '" + code_->pattern + "' gave up after too many steps.");
    if (r < 0 && r != PCRE2_ERROR_NOMATCH && r != PCRE2_ERROR_PARTIAL)
        throw StateError("Regular expression match failed: " + ErrorText(r));
    return r >= 0;
}

RegexMatch Regex::Match(std::string_view input, std::size_t start) const {
    if (start > input.size()) throw OutOfRangeError("Start offset is past the end of the input.");
    // The input is copied once here, so the returned match and its groups do not depend on the
    // caller's buffer.
    return detail::RegexCode::Run(code_, std::make_shared<const std::string>(input), start);
}

std::vector<RegexMatch> Regex::Matches(std::string_view input) const {
    std::vector<RegexMatch> all;
    // One copy of the input is shared by all the matches.
    const auto subject = std::make_shared<const std::string>(input);
    for (std::size_t start = 0; start <= subject->size();) {
        RegexMatch m = detail::RegexCode::Run(code_, subject, start);
        if (!m.Success()) break;
        // Must come before the move below, which takes the offsets and the subject out of `m`.
        start = detail::RegexCode::Next(m);
        all.push_back(std::move(m));
    }
    return all;
}

namespace {

// One piece of a parsed replacement: literal text, or a reference to a group or a part of
// the input.
struct Piece {
    // `text` is used by Text alone and `group` by Group alone. "$&" is stored as Group with number
    // 0.
    enum Kind { Text, Group, Before, After, Last, Input } kind;
    std::string text;
    std::size_t group = 0;
};

// Splits a replacement text into pieces once, so that Substitute need not parse it again for each
// match. When a "$" starts no valid reference, only the "$" is added as text and the loop goes on
// with the next character, so "$x" comes out as "$x".
std::vector<Piece> ParseReplacement(std::string_view r, const Regex& re) {
    std::vector<Piece> pieces;
    // Extends the last piece if that is text, so a run of plain characters makes a single piece.
    auto literal = [&](std::string_view t) {
        if (pieces.empty() || pieces.back().kind != Piece::Text) pieces.push_back({Piece::Text, {}, 0});
        pieces.back().text += t;
    };
    const std::size_t groups = re.GroupCount();
    for (std::size_t i = 0; i < r.size(); ++i) {
        // A "$" at the very end has nothing to refer to and is plain text.
        if (r[i] != '$' || i + 1 >= r.size()) {
            literal(r.substr(i, 1));
            continue;
        }
        const char c = r[i + 1];
        if (c == '$') {
            literal("$");
            ++i;
        } else if (c == '&') {
            pieces.push_back({Piece::Group, {}, 0}), ++i;
        } else if (c == '`') {
            pieces.push_back({Piece::Before, {}, 0}), ++i;
        } else if (c == '\'') {
            pieces.push_back({Piece::After, {}, 0}), ++i;
        } else if (c == '+') {
            pieces.push_back({Piece::Last, {}, 0}), ++i;
        } else if (c == '_') {
            pieces.push_back({Piece::Input, {}, 0}), ++i;
        } else if (c >= '0' && c <= '9') {
            // The longest run of digits that still names a group.
            std::size_t number = std::size_t(c - '0');
            if (number > groups) {
                literal("$");
                continue;
            }
            std::size_t j = i + 2;
            // A digit is taken only while the number stays within the group count. With one group,
            // "$12" is group 1 followed by "2"; with twelve groups it is group 12. The same limit
            // keeps the number from overflowing.
            while (j < r.size() && r[j] >= '0' && r[j] <= '9' &&
                   number * 10 + std::size_t(r[j] - '0') <= groups) {
                number = number * 10 + std::size_t(r[j] - '0');
                ++j;
            }
            pieces.push_back({Piece::Group, {}, number});
            // The loop's own ++i then lands on the first character after the digits.
            i = j - 1;
        } else if (c == '{') {
            const std::size_t close = r.find('}', i + 2);
            // Without a closing brace the name is empty, as it is for "${}", and the "$" falls
            // through to plain text.
            const std::string_view name =
                close == std::string_view::npos ? std::string_view() : r.substr(i + 2, close - i - 2);
            int number = name.empty() ? -1 : re.GroupNumber(name);
            // The name is looked up first; an all-digit name that was not found may still be a
            // group number, so "${1}0" is group 1 followed by "0". At most eight digits are
            // accepted, which keeps stoul from throwing and the value within int.
            if (number < 0 && !name.empty() &&
                name.find_first_not_of("0123456789") == std::string_view::npos && name.size() < 9 &&
                std::stoul(std::string(name)) <= groups)
                number = int(std::stoul(std::string(name)));
            if (number < 0) {
                literal("$");
                continue;
            }
            pieces.push_back({Piece::Group, {}, std::size_t(number)});
            i = close;
        } else {
            literal("$");
        }
    }
    return pieces;
}

// Appends what one match is replaced with.
void Substitute(std::string& out, const std::vector<Piece>& pieces, const RegexMatch& m,
                std::string_view input) {
    // `input` must hold the same text the match was made from, because the match's byte offsets
    // index into it.
    for (const Piece& p : pieces) {
        switch (p.kind) {
        case Piece::Text:
            out += p.text;
            break;
        case Piece::Group:
            // A group that took no part has an empty value and adds nothing.
            out += m.Group(p.group).Value();
            break;
        case Piece::Before:
            out += input.substr(0, m.ByteIndex());
            break;
        case Piece::After:
            out += input.substr(m.ByteIndex() + m.ByteLength());
            break;
        case Piece::Last:
            // GroupCount() includes group 0, so minus one is the highest group number. In a
            // pattern without groups that is 0, the whole match.
            out += m.Group(m.GroupCount() - 1).Value();
            break;
        case Piece::Input:
            out += input;
            break;
        }
    }
}

// The shared loop of both Replace forms: copies the text between matches and lets `each` append
// what stands in for a match. For "a*" on "baac" with "-", the matches are empty at 0, "aa" at 1,
// empty at 3 and empty at 4, which gives "-b--c-".
template <class Each>
std::string ReplaceWith(const Regex& re, std::string_view input, int count, Each&& each) {
    std::string out;
    if (count == 0) return std::string(input);
    std::size_t copied = 0;
    int done = 0;
    // All matches are found before the first replacement is made, even when `count` is small, so a
    // match that times out throws before `each` has run.
    for (const RegexMatch& m : re.Matches(input)) {
        out.append(input.substr(copied, m.ByteIndex() - copied));
        each(out, m);
        copied = m.ByteIndex() + m.ByteLength();
        // `done` counts up from 1, so a negative `count` is never reached and everything is
        // replaced.
        if (++done == count) break;
    }
    out.append(input.substr(copied));
    return out;
}

} // namespace

std::string Regex::Replace(std::string_view input, std::string_view replacement, int count) const {
    const std::vector<Piece> pieces = ParseReplacement(replacement, *this);
    return ReplaceWith(*this, input, count,
                       [&](std::string& out, const RegexMatch& m) { Substitute(out, pieces, m, input); });
}

std::string Regex::Replace(std::string_view input,
                           const std::function<std::string(const RegexMatch&)>& evaluator, int count) const {
    // The evaluator's result goes in as it is; a "$" in it has no special meaning.
    return ReplaceWith(*this, input, count,
                       [&](std::string& out, const RegexMatch& m) { out += evaluator(m); });
}

std::vector<std::string> Regex::Split(std::string_view input, int count) const {
    std::vector<std::string> parts;
    // At most one piece means no split, so the search can be skipped.
    if (count == 1) {
        parts.emplace_back(input);
        return parts;
    }
    std::size_t copied = 0;
    int splits = 0;
    for (const RegexMatch& m : Matches(input)) {
        // With a count of 2, "a,b,c" split at "," gives "a" and then "b,c": the second match makes
        // splits 2, which is above 1, and ends the loop. A count of 0 or less sets no limit.
        if (count > 0 && ++splits > count - 1) break;
        parts.emplace_back(input.substr(copied, m.ByteIndex() - copied));
        // Captured groups are added as extra parts that `count` does not include, so the result
        // can be longer than `count`.
        for (std::size_t g = 1; g < m.GroupCount(); ++g) {
            const RegexGroup group = m.Group(g);
            if (group.Success()) parts.emplace_back(group.Value());
        }
        copied = m.ByteIndex() + m.ByteLength();
    }
    // Added even when empty: a match at the end of the input leaves an empty last part, and an
    // empty input without a match gives one empty part.
    parts.emplace_back(input.substr(copied));
    return parts;
}

std::string Regex::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
        case '\\':
        case '*':
        case '+':
        case '?':
        case '|':
        case '{':
        case '[':
        case '(':
        case ')':
        case '^':
        case '$':
        case '.':
        case '#':
        case ' ':
            out.push_back('\\');
            out.push_back(c);
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string Regex::Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Reads exactly `digits` hex digits and moves `i` past them. The end of the text reads as a
    // zero byte, which is no hex digit, so a cut-off escape throws like a wrong one.
    auto hex = [&](std::size_t& i, int digits) {
        unsigned v = 0;
        for (int k = 0; k < digits; ++k, ++i) {
            const char c = i < text.size() ? text[i] : '\0';
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= unsigned(c - 'A' + 10);
            else
                throw ArgumentError("Insufficient or invalid hexadecimal digits in '" + std::string(text) +
                                    "'.");
        }
        return v;
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            out.push_back(text[i++]);
            continue;
        }
        if (++i >= text.size())
            throw ArgumentError("Illegal \\ at end of pattern '" + std::string(text) + "'.");
        const char c = text[i++];
        // Zero means that `c` is not one of the escapes handled there, and the switch decides.
        if (const char control = ControlEscape(c)) {
            out.push_back(control);
            continue;
        }
        switch (c) {
        case 'a':
            out.push_back('\a');
            break;
        case 'e':
            out.push_back('\x1B');
            break;
        case 'v':
            out.push_back('\v');
            break;
        case 'x':
            AppendUtf8(out, hex(i, 2));
            break;
        case 'u': {
            char32_t cp = hex(i, 4);
            if (cp >= 0xD800 && cp <= 0xDBFF && text.substr(i, 2) == "\\u") {
                // A separate index, copied back to `i` only for a real pair; otherwise the second
                // escape is read again on its own.
                std::size_t j = i + 2;
                const unsigned low = hex(j, 4);
                if (low >= 0xDC00 && low <= 0xDFFF)
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00), i = j;
            }
            AppendUtf8(out, cp);
            break;
        }
        case 'c': {
            if (i >= text.size())
                throw ArgumentError("Missing control character in '" + std::string(text) + "'.");
            char l = text[i++];
            // Lower-case letters count as upper case, so "\ca" and "\cA" both give 1. The accepted
            // range "@" to "_" maps to 0 to 31.
            if (l >= 'a' && l <= 'z') l = char(l - 32);
            if (l < '@' || l > '_')
                throw ArgumentError("Unrecognized control character in '" + std::string(text) + "'.");
            out.push_back(char(l - '@'));
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                unsigned v = unsigned(c - '0');
                // Up to three octal digits in all: "\101" is 65, "A". Three digits can reach 511,
                // so the value is cut to its low eight bits.
                for (int k = 0; k < 2 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++k)
                    v = v * 8 + unsigned(text[i++] - '0');
                AppendUtf8(out, v & 0xFF);
            } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_') {
                throw ArgumentError(Format("Unrecognized escape sequence \\{0} in '{1}'.", c, text));
            } else {
                // Any other character stands for itself, so "\." gives ".".
                out.push_back(c);
            }
        }
    }
    return out;
}

bool Regex::IsMatch(std::string_view input, std::string_view pattern, RegexOptions options) {
    // A few patterns come back again and again (a script's check in a loop); keep them compiled.
    static std::mutex lock;
    // Ordered from most to least recently used; both uses of it below hold the lock.
    static std::list<Regex> recent;
    constexpr std::size_t kKeep = 16;
    std::optional<Regex> found;
    {
        std::lock_guard guard(lock);
        for (auto it = recent.begin(); it != recent.end(); ++it) {
            if (it->Pattern() == pattern && it->Options() == options) {
                // Moves the entry to the front without copying it. The loop ends right after, so
                // the moved iterator is not advanced.
                recent.splice(recent.begin(), recent, it);
                // Copying a Regex copies just the shared pointer, and the copy keeps the compiled
                // code alive if another thread drops the entry meanwhile.
                found = recent.front();
                break;
            }
        }
    }
    if (!found) {
        // Compiled outside the lock, so a slow pattern does not hold up other threads. Two threads
        // may then add the same pattern twice, which costs a place but gives the same answers. A
        // bad pattern throws here and is not stored.
        found.emplace(pattern, options);
        std::lock_guard guard(lock);
        recent.push_front(*found);
        if (recent.size() > kKeep) recent.pop_back();
    }
    return found->IsMatch(input);
}

} // namespace Engine
