/*
 * Checks text helpers: UTF-8 to UTF-16 index conversion, repair of bad bytes, trimming, Base64,
 * hex and HTML colours. Strings are stored as UTF-8 while lengths and indices count UTF-16 units,
 * so the same position has two numbers. Most cases are tables of good input with its result,
 * followed by bad input that must be refused.
 */
#include "engine/base/base64.h"
#include "engine/base/error.h"
#include "engine/base/html_color.h"
#include "engine/base/text.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(Text, Utf16LengthsAndIndices) {
    const std::string s = "a中😀b"; // 1 + 1 + 2 + 1 units; 1 + 3 + 4 + 1 bytes
    EXPECT_EQ(Utf16Length(s), 5u);
    EXPECT_EQ(Utf16Length(""), 0u);
    EXPECT_EQ(Utf16Length("\xFF\xC3"), 2u); // bad bytes count one each
    EXPECT_EQ(Utf16ToByteIndex(s, 2), 4u);
    EXPECT_EQ(Utf16ToByteIndex(s, 3), 4u); // inside the pair: the character's start
    EXPECT_EQ(Utf16ToByteIndex(s, 5), s.size());
    EXPECT_THROW(Utf16ToByteIndex(s, 6), OutOfRangeError);
    // Byte 8 is where "b" starts, after 1 + 3 + 4 bytes; in units that is 1 + 1 + 2 = 4.
    EXPECT_EQ(ByteToUtf16Index(s, 8), 4u);
    EXPECT_EQ(ByteToUtf16Index(s, 5), 2u); // inside a character: that character's index
    // Three units from index 1 cover 中 (one) and 😀 (two).
    EXPECT_EQ(Utf16Substring(s, 1, 3), "中😀");
    EXPECT_EQ(Utf16Substring(s, 4), "b");
    EXPECT_THROW(Utf16Substring(s, 2, 9), OutOfRangeError);

    EXPECT_EQ(ToUtf16(s), u"a中😀b");
    EXPECT_EQ(FromUtf16(u"a中😀b"), s);
    EXPECT_EQ(FromUtf16(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(ToUtf16("\xE4\xB8"), u"\xFFFD\xFFFD");
    EXPECT_TRUE(IsValidUtf8(s));
    // In turn: an overlong form, an encoded surrogate, a value above U+10FFFF, a cut-off sequence
    // and a lone continuation byte. Repair must not change the UTF-16 length, or indices computed
    // before it would no longer fit.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8", "\x80"}) {
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
        const std::string valid = ValidUtf8(bad);
        EXPECT_TRUE(IsValidUtf8(valid)) << bad;
        EXPECT_EQ(Utf16Length(valid), Utf16Length(bad)) << "one U+FFFD per stray byte: " << bad;
    }
    // A U+FFFD already in the text is valid and passes through unchanged; only the FF byte is
    // replaced.
    EXPECT_EQ(ValidUtf8("a\xFF\xEF\xBF\xBD\xE4\xB8\xAD"), "a\xEF\xBF\xBD\xEF\xBF\xBD\xE4\xB8\xAD");
    // The wide space U+3000 and the no-break space U+00A0 are trimmed along with the ASCII ones.
    EXPECT_EQ(Trim(" \t\xE3\x80\x80x y\xC2\xA0\r\n"), "x y");
    EXPECT_EQ(Trim("\xA0x"), "\xA0x"); // a stray byte is not a space
}

TEST(Text, Base64AndHex) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xFF\xFE\x00", 3), "//4A"},
    };
    // The last pair holds a zero byte, so its string is built with an explicit length; encoding
    // must not stop at the zero.
    for (const auto& [plain, coded] : cases) {
        EXPECT_EQ(Base64Encode(plain), coded);
        EXPECT_EQ(Base64DecodeToString(coded), plain);
    }
    EXPECT_EQ(Base64DecodeToString(" Zm9v\r\nYg==\n"), "foob");
    // Padding is required, must complete a group of four and may not be followed by more data.
    for (const char* bad : {
             "Zg",
             "Zg=",
             "Z===",
             "Zm9v=",
             "Zg==Zg==",
             "Zm9*",
             "Zg=a",
             "====",
         })
        EXPECT_THROW(Base64Decode(bad), FormatError) << bad;
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(TryBase64Decode("a", out));

    const std::uint8_t bytes[] = {0x00, 0xAB, 0x7F};
    EXPECT_EQ(ToHex(bytes), "00ab7f");
    EXPECT_EQ(FromHex("00AB7f"), (std::vector<std::uint8_t>{0x00, 0xAB, 0x7F}));
    EXPECT_THROW(FromHex("abc"), FormatError);
    EXPECT_THROW(FromHex("zz"), FormatError);
}

TEST(Text, HtmlColors) {
    struct Case {
        const char* text;
        std::uint8_t r, g, b, a;
    };
    const Case cases[] = {
        {"#FF8000", 255, 128, 0, 255},     {"#ff800080", 255, 128, 0, 128}, {"#F80", 255, 136, 0, 255},
        {"#F808", 255, 136, 0, 136},       {"red", 255, 0, 0, 255},         {"DarkBlue", 0, 0, 160, 255},
        {"lightblue", 173, 216, 230, 255}, {"grey", 128, 128, 128, 255},    {"orange", 255, 165, 0, 255},
        {"magenta", 255, 0, 255, 255},     {"teal", 0, 128, 128, 255},
    };
    // Short forms double each digit, so the 8 in #F80 becomes 88 hex, 136. Without an alpha part
    // the colour is opaque. Results are compared as hex text, which avoids exact float comparison.
    for (const auto& c : cases) {
        float rgba[4] = {};
        ASSERT_TRUE(ParseHtmlColor(c.text, rgba)) << c.text;
        EXPECT_EQ(ToHtmlRGBA(rgba), ToHtmlRGBA(c.r, c.g, c.b, c.a)) << c.text;
    }
    for (const char* bad :
         {"", "#", "FF0000", "#12", "#12345", "#1234567", "#GG0000", "gray", "reds", "#FF0000 "}) {
        // The 9s are markers that show a refused colour leaves the output untouched.
        float rgba[4] = {9, 9, 9, 9};
        EXPECT_FALSE(ParseHtmlColor(bad, rgba)) << bad;
        EXPECT_EQ(rgba[0], 9);
    }
    // Channels are clamped to 0..1 before scaling: -1 gives 00 and 2 gives FF, while 0.5 * 255 =
    // 127.5 rounds up to 128, hex 80.
    const float c[4] = {1.0f, 0.5f, -1.0f, 2.0f};
    EXPECT_EQ(ToHtmlRGB(c), "FF8000");
    EXPECT_EQ(ToHtmlRGBA(c), "FF8000FF");
    EXPECT_EQ(ToHtmlRGB(1, 2, 171), "0102AB");
}
