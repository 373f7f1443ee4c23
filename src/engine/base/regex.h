// Regular expressions with the syntax and substitution rules the framework's patterns are
// written in: named groups "(?<name>...)", "$1" and "${name}" in replacements, the options
// below, Unicode classes (\d, \w, \s and \b know every script; case folding is Unicode too).
//
//     Regex r("^(?<errorType>\\S+):\\s*(?<errorMessage>.*)", RegexOptions::Singleline);
//     RegexMatch m = r.Match(line);
//     if (m.Success()) name = m.Group("errorType").Value();
//
// A Regex is immutable once built and may be shared between threads. Input is UTF-8; bytes that
// are not valid UTF-8 never match a character class but do not fail the match. Offsets given to
// and taken from the C++ interface are byte offsets; Index() and Length() of a match or group
// count UTF-16 units, as scripts see them. Group numbers run left to right over the pattern.
// A match that backtracks without end stops at a fixed step limit and throws TimeoutError.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// The option numbers scripts pass.
enum class RegexOptions : unsigned {
    None = 0,
    IgnoreCase = 1,
    /// "^" and "$" also match at line ends.
    Multiline = 2,
    /// Only named groups capture.
    ExplicitCapture = 4,
    /// Accepted and ignored: every pattern is compiled to machine code when it can be.
    Compiled = 8,
    /// "." also matches line ends.
    Singleline = 16,
    /// Blanks and "#" comments in the pattern are ignored.
    IgnorePatternWhitespace = 32,
    /// Accepted and ignored: matching never follows a locale.
    CultureInvariant = 512,
};
constexpr RegexOptions operator|(RegexOptions a, RegexOptions b) noexcept {
    return RegexOptions(unsigned(a) | unsigned(b));
}
constexpr bool Has(RegexOptions set, RegexOptions o) noexcept {
    return (unsigned(set) & unsigned(o)) != 0;
}

namespace detail {
struct RegexCode;
}

/// One group of a match. It keeps the matched text alive, so it stays good on its own.
class RegexGroup {
public:
    RegexGroup() = default;
    bool Success() const noexcept { return success_; }
    /// The captured text; empty when the group did not take part.
    std::string_view Value() const noexcept;
    std::size_t ByteIndex() const noexcept { return byteIndex_; }
    std::size_t ByteLength() const noexcept { return byteLength_; }
    /// Start and length in UTF-16 units.
    std::size_t Index() const;
    std::size_t Length() const;

private:
    friend class RegexMatch;
    std::shared_ptr<const std::string> subject_;
    std::size_t byteIndex_ = 0;
    std::size_t byteLength_ = 0;
    bool success_ = false;
};

/// The result of one match; a failed match reads as Success() false with empty groups. It keeps
/// its input and its pattern alive.
class RegexMatch {
public:
    RegexMatch() = default;
    bool Success() const noexcept { return !offsets_.empty(); }
    std::string_view Value() const noexcept { return Group(0).Value(); }
    std::size_t ByteIndex() const noexcept { return Success() ? offsets_[0] : 0; }
    std::size_t ByteLength() const noexcept { return Success() ? offsets_[1] - offsets_[0] : 0; }
    /// Start and length in UTF-16 units.
    std::size_t Index() const { return Group(0).Index(); }
    std::size_t Length() const { return Group(0).Length(); }
    /// Groups including group 0, the whole match; the pattern's count even when it failed.
    std::size_t GroupCount() const noexcept;
    /// Group by number; a number the pattern lacks reads as a failed group.
    RegexGroup Group(std::size_t number) const noexcept;
    /// Group by name; an unknown name reads as a failed group. With a name used twice, the
    /// last group of that name that took part.
    RegexGroup Group(std::string_view name) const noexcept;
    /// The next match in the same input, after this one (one character on after an empty one).
    RegexMatch NextMatch() const;

private:
    friend struct detail::RegexCode;
    std::shared_ptr<const detail::RegexCode> code_;
    std::shared_ptr<const std::string> subject_;
    std::vector<std::size_t> offsets_; // start and end of each group; SIZE_MAX for unset
};

class Regex {
public:
    /// Throws ArgumentError naming the pattern offset of a syntax error.
    explicit Regex(std::string_view pattern, RegexOptions options = RegexOptions::None);

    const std::string& Pattern() const noexcept;
    RegexOptions Options() const noexcept;
    /// Capture groups, not counting group 0.
    std::size_t GroupCount() const noexcept;
    /// The number of a named group, or -1.
    int GroupNumber(std::string_view name) const noexcept;

    /// Whether the pattern matches somewhere from byte offset `start` on (OutOfRangeError past
    /// the end of the input).
    bool IsMatch(std::string_view input, std::size_t start = 0) const;
    /// The first match from byte offset `start` on.
    RegexMatch Match(std::string_view input, std::size_t start = 0) const;
    /// Every match, left to right, none overlapping; after an empty match the search goes on
    /// one character later.
    std::vector<RegexMatch> Matches(std::string_view input) const;

    /// Replaces at most `count` matches (all when negative). In `replacement`, "$n" and
    /// "${name}" stand for a group, "$$" for "$", "$&" for the match, "$`" and "$'" for the
    /// input before and after it, "$+" for the last group and "$_" for the whole input; a
    /// reference to no group stays as written.
    std::string Replace(std::string_view input, std::string_view replacement, int count = -1) const;
    std::string Replace(std::string_view input,
                        const std::function<std::string(const RegexMatch&)>& evaluator, int count = -1) const;
    /// The pieces between matches, each followed by the groups that took part in the match
    /// after it. With `count` above 0, at most `count` - 1 matches split the input (the last
    /// piece holds the rest).
    std::vector<std::string> Split(std::string_view input, int count = 0) const;

    /// The pattern for a text that matches itself: "\", "*", "+", "?", "|", "{", "[", "(",
    /// ")", "^", "$", ".", "#" and white space are escaped.
    static std::string Escape(std::string_view text);
    /// Resolves the escapes of a pattern text ("\n", "\t", "\x41", "\u4E2D", "\.", ...).
    /// Throws ArgumentError for an unknown letter escape or a cut-off one.
    static std::string Unescape(std::string_view text);

    /// One-off matching through a small cache of recently used patterns.
    static bool IsMatch(std::string_view input, std::string_view pattern, RegexOptions options);

private:
    std::shared_ptr<const detail::RegexCode> code_;
};

} // namespace Engine
