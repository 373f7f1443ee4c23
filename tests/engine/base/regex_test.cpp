/*
 * Checks the Regex wrapper: matching with its options, walking through matches, replacing,
 * splitting and escaping. Text is UTF-8, but Index and Length count UTF-16 units, with ByteIndex
 * giving the byte offset. A bad pattern throws when the Regex is constructed, and a search that
 * backtracks too long throws while matching.
 */
#include "engine/base/error.h"
#include "engine/base/regex.h"
#include "engine/base/text.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(Regex, GroupsByIndexAndNameWithUtf16Positions) {
    const Regex report(R"(^(?<errorType>\S+):\s*(?<errorMessage>.*))", RegexOptions::Singleline);
    const RegexMatch m = report.Match("NullReferenceException: Object reference\n  at Foo()");
    ASSERT_TRUE(m.Success());
    EXPECT_EQ(m.Group("errorType").Value(), "NullReferenceException");
    EXPECT_EQ(m.Group("errorMessage").Value(), "Object reference\n  at Foo()");
    EXPECT_EQ(m.Group(1).Value(), "NullReferenceException");
    EXPECT_EQ(report.GroupNumber("errorMessage"), 2);
    // Asking for a group the pattern lacks, by name or by number, gives an unsuccessful group
    // instead of an exception.
    EXPECT_FALSE(m.Group("nope").Success());
    EXPECT_FALSE(m.Group(7).Success());
    EXPECT_EQ(Regex(R"(^(\S+):\s*(.*))").Match("A: b\nc").Group(2).Value(), "b"); // no Singleline

    // "中" is one unit, "😀" two: positions count UTF-16 units, offsets count bytes.
    const RegexMatch emoji = Regex("(b+)").Match("中😀abbc");
    // 1 unit for 中, 2 for 😀 and 1 for "a" make 4; in bytes it is 3 + 4 + 1 = 8.
    EXPECT_EQ(emoji.Index(), 4u);
    EXPECT_EQ(emoji.Length(), 2u);
    EXPECT_EQ(emoji.ByteIndex(), 8u);
    EXPECT_EQ(Regex("\\w+").Match("  Ünïcödé!").Value(), "Ünïcödé");
    EXPECT_TRUE(Regex("STRASSE|ÄRGER", RegexOptions::IgnoreCase).IsMatch("ärger"));
    EXPECT_TRUE(Regex("^b$", RegexOptions::Multiline).IsMatch("a\nb\nc"));
    EXPECT_FALSE(Regex("^b$").IsMatch("a\nb\nc"));
    EXPECT_TRUE(Regex("\\u4E2D\\x41").IsMatch("中A"));
    EXPECT_TRUE(Regex("a b # note", RegexOptions::IgnorePatternWhitespace).IsMatch("ab"));
    // With ExplicitCapture the plain (a) only groups, so the named n is the one group counted.
    EXPECT_EQ(Regex("(a)(?<n>b)", RegexOptions::ExplicitCapture).GroupCount(), 1u);
    EXPECT_TRUE(Regex("x").IsMatch("\xFF\xFEx")); // bad UTF-8 in the input does not fail

    const RegexMatch href = Regex("<a href=([^>\\n\\s]+)>(.*?)(</a>)", RegexOptions::Singleline)
                                .Match("see <a href=http://x/y>the\nlink</a> now");
    EXPECT_EQ(href.Group(1).Value(), "http://x/y");
    EXPECT_EQ(href.Group(2).Value(), "the\nlink");
    // "see " is 4 units, "<a href=" 8, the address 10 and ">" 1, which puts the link text at 23.
    EXPECT_EQ(href.Group(2).Index(), 23u);
}

TEST(Regex, MatchesReplaceAndSplit) {
    const Regex digits("\\d+");
    const auto all = digits.Matches("a1b22c333");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].Value(), "333");
    EXPECT_EQ(all[0].NextMatch().Value(), "22");
    EXPECT_FALSE(all[2].NextMatch().Success());

    std::vector<std::string> empties;
    for (const auto& m : Regex("x*").Matches("axxb")) empties.emplace_back(m.Value());
    // The empty matches lie before "a", before "b" and at the end. After an empty match the search
    // must move on by a character, or it would never finish.
    EXPECT_EQ(empties, (std::vector<std::string>{"", "xx", "", ""}));
    EXPECT_EQ(Regex("").Matches("中😀").size(), 3u); // steps whole characters

    const Regex pair("(?<k>\\w+)=(\\w+)");
    // Groups are numbered by position, so k is 1 and the plain group is 2. References to groups
    // that do not exist, such as $9 or ${nope}, stay in the output as literal text, as does a lone
    // $ at the end.
    const std::pair<std::string, std::string> cases[] = {
        {pair.Replace("a=1, b=2", "$2=${k}"), "1=a, 2=b"},
        {pair.Replace("a=1", "[$&|$$|$0]"), "[a=1|$|a=1]"},
        {pair.Replace("x a=1 y", "<$`|$'>"), "x <x | y> y"},
        {pair.Replace("a=1", "$3$9${nope}${1}$"), "$3$9${nope}a$"},
        {pair.Replace("a=1", "$10"), "a0"}, // the longest number that names a group
        {pair.Replace("a=1", "$+$_"), "1a=1"},
        {pair.Replace("a=1 b=2 c=3", "-", 2), "- - c=3"},
        {Regex("o").Replace("foo", [](const RegexMatch& m) { return std::to_string(m.Index()); }), "f12"},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);

    EXPECT_EQ(Regex(",").Split("a,b,,c"), (std::vector<std::string>{"a", "b", "", "c"}));
    // Captured separators are kept among the pieces.
    EXPECT_EQ(Regex("(-)").Split("a-b"), (std::vector<std::string>{"a", "-", "b"}));
    // The limit counts pieces, so the second one keeps the rest of the text unsplit.
    EXPECT_EQ(Regex(",").Split("a,b,c", 2), (std::vector<std::string>{"a", "b,c"}));
    // An empty pattern also matches at both ends, hence the empty first and last pieces.
    EXPECT_EQ(Regex("").Split("abc"), (std::vector<std::string>{"", "a", "b", "c", ""}));
    EXPECT_EQ(Regex("x").Split("abc"), (std::vector<std::string>{"abc"}));
}

TEST(Regex, EscapesAndErrors) {
    const std::string text = "1+1=2? (a|b) [c] {d} ^$.#\\ \t\n";
    EXPECT_EQ(Regex::Escape("a.b*c (d)"), "a\\.b\\*c\\ \\(d\\)");
    EXPECT_TRUE(Regex("^" + Regex::Escape(text) + "$").IsMatch(text));
    EXPECT_EQ(Regex::Unescape(Regex::Escape(text)), text);
    EXPECT_EQ(Regex::Unescape("\\x41\\u4E2D\\uD83D\\uDE00\\101\\cA\\."), "A中😀A\x01.");
    EXPECT_EQ(Regex::Unescape(""), "");
    for (const char* bad : {"\\", "\\q", "\\x4", "\\u12G4", "\\c"})
        EXPECT_THROW(Regex::Unescape(bad), ArgumentError) << bad;

    try {
        Regex r("ab(c");
        FAIL();
    } catch (const ArgumentError& e) {
        // The pattern is four characters long, so offset 4 is its end, where the closing
        // parenthesis is missing.
        EXPECT_NE(e.Message().find("offset 4"), std::string::npos) << e.Message();
    }
    EXPECT_THROW(Regex("(?<n>a"), ArgumentError);
    // Start 4 lies beyond the three characters of the input.
    EXPECT_THROW(Regex("a").Match("abc", 4), OutOfRangeError);
    // The final "b" prevents a match, and nested repeats can divide 40 letters in exponentially
    // many ways, so the search must be cut off.
    EXPECT_THROW(Regex("(a+)+$").IsMatch(std::string(40, 'a') + "b"), TimeoutError);

    EXPECT_TRUE(Regex::IsMatch("hello", "l+", RegexOptions::None));
    EXPECT_FALSE(Regex::IsMatch("hello", "L+", RegexOptions::None));
    EXPECT_TRUE(Regex::IsMatch("hello", "L+", RegexOptions::IgnoreCase));
}
