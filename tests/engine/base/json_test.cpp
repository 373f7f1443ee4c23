/*
 * Checks the Json value type in three steps: text parsed and written back, values edited in place,
 * and malformed text refused. Parsed text goes through Parse into a tree, is read through typed
 * accessors, and comes out through Dump, so the expected strings pin member order, number kinds
 * and escaping together. Accessors called without a default throw on a wrong kind, while those
 * given one fall back to it. Parse errors are judged by the line and column in their message.
 */
#include "engine/base/error.h"
#include "engine/base/json.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(Json, ParsesAndWritesBackInOrder) {
    const std::string text =
        R"({"m_resourceConfig":{"m_curVer":1,"m_workMode":0},"m_networkConfig":{"m_currentIP":"127.0.0.1","m_port":8887},)"
        R"("m_playerId":9223372036854775807,"big":18446744073709551615,"neg":-9223372036854775808,)"
        R"("f":0.1,"whole":3.0,"e":1E+20,"tiny":1e-7,"list":[true,false,null,[],{}],"s":"a\"b\\c\n\u4e2d\ud83d\ude00"})";
    const Json j = Json::Parse(text);
    EXPECT_EQ(j.Dump(), text.substr(0, text.find("\"e\":")) +
                            R"("e":1E+20,"tiny":1E-07,"list":[true,false,null,[],{}],"s":"a\"b\\c\n中😀"})");
    EXPECT_EQ(j["m_playerId"].AsInt64(), INT64_MAX);
    // This number is above INT64_MAX, so it needs the unsigned kind; a double would round it.
    EXPECT_EQ(j["big"].GetKind(), Json::Kind::UInt);
    EXPECT_EQ(j["big"].AsUInt64(), UINT64_MAX);
    EXPECT_EQ(j["neg"].AsInt64(), INT64_MIN);
    EXPECT_EQ(j["m_networkConfig"]["m_port"].AsInt(), 8887);
    EXPECT_EQ(j["whole"].GetKind(), Json::Kind::Float);
    EXPECT_EQ(j["whole"].AsInt(), 3);
    // Looking up a missing key on a const value does not throw, so lookups can be chained and the
    // default 7 comes out at the end.
    EXPECT_EQ(j["missing"]["deeper"].AsInt(7), 7);
    EXPECT_EQ(Json::Parse("\xEF\xBB\xBF [1, 2 ]\r\n").Size(), 2u);
    EXPECT_EQ(Json::Parse("123456789012345678901234567890").GetKind(), Json::Kind::Float);
    EXPECT_EQ(Json::Parse("\"\\ud800x\"").AsString(), "\xEF\xBF\xBDx"); // a lone surrogate
    // The float is written with its own shortest digits; widened to double first, it would show as
    // 0.10000000149011612.
    EXPECT_EQ(Json(0.1f).Dump(), "0.1");
    EXPECT_EQ(Json(NAN).Dump(), "null");
    EXPECT_EQ(Json(-0.0).Dump(), "-0.0");

    Json pretty = Json::Object();
    pretty.Set("a", 1);
    pretty["b"].Push("x");
    pretty["b"].Push(Json::Object());
    EXPECT_EQ(pretty.Dump(2), "{\n  \"a\": 1,\n  \"b\": [\n    \"x\",\n    {}\n  ]\n}");
    EXPECT_EQ(Json::Parse(pretty.Dump(2)), pretty);
}

TEST(Json, EditsKeepPlacesAndKinds) {
    Json j;
    j.Set("z", 1);
    j.Set("a", 2);
    j.Set("z", "again"); // replaced in its place
    EXPECT_EQ(j.Dump(), R"({"z":"again","a":2})");
    EXPECT_TRUE(j.Erase("z"));
    EXPECT_FALSE(j.Erase("z"));
    EXPECT_EQ(j.Dump(), R"({"a":2})");
    EXPECT_EQ(Json::Parse(R"({"k":1,"k":2})").Dump(), R"({"k":2})");

    // Past a dozen members the index takes over; order and lookups must not change.
    Json many = Json::Object();
    // Keys go in backwards: key199 gets 0 and key0 gets 199. Insertion order thus differs from
    // numeric order, and Members()[0] must be key199.
    for (int i = 0; i < 200; ++i) many.Set("key" + std::to_string(199 - i), i);
    EXPECT_EQ(many.Size(), 200u);
    EXPECT_EQ(many["key0"].AsInt(), 199);
    EXPECT_EQ(many.Members()[0].first, "key199");
    for (int i = 0; i < 200; i += 2) EXPECT_TRUE(many.Erase("key" + std::to_string(i)));
    EXPECT_EQ(many.Size(), 100u);
    EXPECT_FALSE(many.Has("key0"));
    EXPECT_EQ(many["key1"].AsInt(), 198);

    Json copy = many;
    copy["key1"] = 5;
    EXPECT_EQ(many["key1"].AsInt(), 198);
    EXPECT_NE(copy, many);
    Json self = Json::Parse(R"({"inner":{"x":[1]}})");
    // The source lives inside the destination, so assignment must secure the inner value before
    // the old tree is released.
    self = self["inner"]; // moving a part of itself into itself
    EXPECT_EQ(self.Dump(), R"({"x":[1]})");

    // Equality goes by value: 1 equals 1.0 across number kinds, and member order is ignored
    // although Dump keeps it.
    EXPECT_EQ(Json(1), Json(1.0));
    EXPECT_EQ(Json::Parse(R"({"a":1,"b":2})"), Json::Parse(R"({"b":2,"a":1})"));
    EXPECT_NE(Json("1"), Json(1));

    EXPECT_THROW(Json(1).AsString(), FormatError);
    EXPECT_THROW(Json(1.5).AsInt(), FormatError);
    // 2 to the power of 40 is a whole number but does not fit an int, so it throws instead of
    // being cut off.
    EXPECT_THROW(Json(std::int64_t(1) << 40).AsInt(), FormatError);
    EXPECT_THROW(Json(-1).AsUInt64(), FormatError);
    EXPECT_THROW(Json("x").Push(1), FormatError);
    EXPECT_THROW(Json(2)["k"], FormatError);
    EXPECT_THROW(Json::Array().At(0), IndexError);
    EXPECT_EQ(Json("x").AsInt(3), 3);
    EXPECT_EQ(Json(true).AsString("d"), "d");
}

TEST(Json, ErrorsNameLineAndColumn) {
    struct Case {
        const char* text;
        const char* where;
    };
    // Columns start at 1 and point at the offending character: in {"a":1,} the closing brace is
    // the eighth. Text that ends too early reports the position just past its end, while 1e400,
    // well formed but out of range, reports the start of the number.
    const Case cases[] = {
        {"", "line 1, column 1"},
        {"{\"a\":1,}", "line 1, column 8"},
        {"[1,\n 2,\n x]", "line 3, column 2"},
        {"{\"a\" 1}", "line 1, column 6"},
        {"[1] 2", "line 1, column 5"},
        {"\"abc", "line 1, column 5"},
        {"\"a\tb\"", "line 1, column 3"},
        {"\"\\x\"", "line 1, column 3"},
        {"01", "line 1, column 2"},
        {"-", "line 1, column 2"},
        {"1.", "line 1, column 3"},
        {"1e400", "line 1, column 1"},
        {"tru", "line 1, column 1"},
        {"\"\xC3\x28\"", "line 1, column 2"},
        {"\"\xED\xA0\x80\"", "line 1, column 2"},     // an encoded surrogate
        {"{\"\xE4\xB8\xAD\":x}", "line 1, column 6"}, // columns count characters
    };
    for (const auto& c : cases) {
        try {
            Json::Parse(c.text);
            // Without this line a text that parsed by mistake would pass, because the check on the
            // message sits in the catch block.
            ADD_FAILURE() << "parsed: " << c.text;
        } catch (const FormatError& e) {
            EXPECT_NE(e.Message().find(c.where), std::string::npos) << c.text << " -> " << e.Message();
        }
    }
    // What is written always reads back: bytes that are no UTF-8 are written as U+FFFD.
    Json bad = Json::Object();
    // C3 is not continued by 28, so it becomes one U+FFFD and the 28 stays as "(". The cut-off E4
    // B8 gives two, one for each byte.
    bad.Set("\xFFkey", std::string("a\xC3\x28\xE4\xB8"));
    const Json back = Json::Parse(bad.Dump());
    EXPECT_EQ(back["\xEF\xBF\xBDkey"].AsString(), "a\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD");
    // Too small a number rounds to zero, while too large a one is an error.
    EXPECT_EQ(Json::Parse("1e-400").AsDouble(), 0.0);
    // Exactly MaxDepth nested arrays are accepted and one more is refused even though its brackets
    // balance. The run of 100000 must end in a FormatError, not in an exhausted stack.
    const std::string deep(Json::MaxDepth, '[');
    EXPECT_NO_THROW(Json::Parse(deep + std::string(Json::MaxDepth, ']')));
    EXPECT_THROW(Json::Parse(deep + "[" + std::string(Json::MaxDepth + 1, ']')), FormatError);
    EXPECT_THROW(Json::Parse(std::string(100000, '[')), FormatError);
}
