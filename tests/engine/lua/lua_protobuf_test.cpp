/*
 * Builds a compiled protobuf schema in memory, loads it into a LuaEnv and has scripts encode
 * tables to bytes and decode them again by message name. SchemaSet describes the messages through
 * descriptor objects, so no .proto file or protoc run is needed. The test first checks a full
 * round trip, then uses the same environment for a table of failing calls whose messages must name
 * the problem.
 */
#include "engine/lua/lua_env.h"

#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

using namespace Engine;
namespace pb = google::protobuf;

namespace {

/// A compiled schema set of two files, the second importing the first, given in reverse order.
std::string SchemaSet() {
    pb::FileDescriptorProto common;
    common.set_name("common.proto");
    common.set_package("game");
    auto* kind = common.add_enum_type();
    kind->set_name("Kind");
    auto* a = kind->add_value();
    a->set_name("NONE");
    a->set_number(0);
    auto* b = kind->add_value();
    b->set_name("HERO");
    // The number 2 differs from the value's position in the list, so a decoder returning the index
    // 1 would be caught.
    b->set_number(2);
    auto* item = common.add_message_type();
    item->set_name("Item");
    // Adds one field to a message and returns it, so that callers can chain set_type_name, which
    // enum and message fields need.
    auto field = [](pb::DescriptorProto* m, const char* name, int number, pb::FieldDescriptorProto::Type type,
                    pb::FieldDescriptorProto::Label label = pb::FieldDescriptorProto::LABEL_OPTIONAL) {
        auto* f = m->add_field();
        f->set_name(name);
        f->set_number(number);
        f->set_type(type);
        f->set_label(label);
        return f;
    };
    field(item, "id", 1, pb::FieldDescriptorProto::TYPE_INT32);
    field(item, "name", 2, pb::FieldDescriptorProto::TYPE_STRING);

    pb::FileDescriptorProto login;
    login.set_name("login.proto");
    login.set_package("game");
    login.add_dependency("common.proto");
    auto* msg = login.add_message_type();
    msg->set_name("Login");
    field(msg, "account", 1, pb::FieldDescriptorProto::TYPE_STRING);
    field(msg, "seq", 2, pb::FieldDescriptorProto::TYPE_INT64);
    field(msg, "token", 3, pb::FieldDescriptorProto::TYPE_BYTES);
    // The leading dot marks the type name as fully qualified, so it is not resolved relative to
    // the enclosing message.
    field(msg, "kind", 4, pb::FieldDescriptorProto::TYPE_ENUM)->set_type_name(".game.Kind");
    field(msg, "items", 5, pb::FieldDescriptorProto::TYPE_MESSAGE, pb::FieldDescriptorProto::LABEL_REPEATED)
        ->set_type_name(".game.Item");
    field(msg, "scores", 6, pb::FieldDescriptorProto::TYPE_FLOAT, pb::FieldDescriptorProto::LABEL_REPEATED);
    // A protobuf map is described as a repeated field of a nested entry message with a key, a
    // value and the map_entry option; this one stands for map<string, int32> tags.
    auto* entry = msg->add_nested_type();
    entry->set_name("TagsEntry");
    entry->mutable_options()->set_map_entry(true);
    field(entry, "key", 1, pb::FieldDescriptorProto::TYPE_STRING);
    field(entry, "value", 2, pb::FieldDescriptorProto::TYPE_INT32);
    field(msg, "tags", 7, pb::FieldDescriptorProto::TYPE_MESSAGE, pb::FieldDescriptorProto::LABEL_REPEATED)
        ->set_type_name(".game.Login.TagsEntry");

    // login.proto comes first although it imports common.proto, so the loader has to work out the
    // order by itself.
    pb::FileDescriptorSet set;
    *set.add_file() = login;
    *set.add_file() = common;
    return set.SerializeAsString();
}

} // namespace

TEST(LuaProtobuf, EncodesTablesAndDecodesBytesByMessageName) {
    auto env = MakeRef<LuaEnv>();
    env->LoadProtoSchema(SchemaSet());
    // seq is 2^53 + 1, which a double would round, so it must travel as an integer. The token
    // holds a zero byte and must not be cut there. kind goes in by name and comes back as the
    // number 2, and the second item's unset name decodes as nil.
    env->DoString(R"(
        local pb = require "pb"
        local bytes = pb.encode("game.Login", {
            account = "ann", seq = 9007199254740993, token = "\0\1\2", kind = "HERO",
            items = {{id = 1, name = "sword"}, {id = 2}}, scores = {1.5, 2}, tags = {a = 1, b = 2}})
        assert(type(bytes) == "string" and #bytes > 0)
        local t = pb.decode("game.Login", bytes)
        assert(t.account == "ann" and t.seq == 9007199254740993 and t.token == "\0\1\2")
        assert(t.kind == 2 and #t.items == 2 and t.items[1].name == "sword" and t.items[2].name == nil)
        assert(t.scores[1] == 1.5 and t.tags.b == 2)
        local empty = pb.decode("game.Login", "")
        assert(next(empty) == nil)
    )",
                  "pb");
    // The doubled backslashes leave the escapes to Lua, which makes three bytes of 255: a varint
    // that never ends. The last case puts the bad value inside a nested item.
    struct Case {
        const char* code;
        const char* says;
    } cases[] = {
        {"require('pb').encode('game.Nope', {})", "no protobuf message 'game.Nope'"},
        {"require('pb').encode('game.Login', {nope = 1})", "has no field 'nope'"},
        {"require('pb').encode('game.Login', {seq = 'x'})", "integer expected"},
        {"require('pb').encode('game.Login', {kind = 'VILLAIN'})", "no value named VILLAIN"},
        {"require('pb').decode('game.Login', '\\255\\255\\255')", "no valid game.Login"},
        {"require('pb').load('not a schema')", "no compiled protobuf schema"},
        {"local t = {} t.items = {t} require('pb').encode('game.Login', {items = {{id = 'x'}}})",
         "integer expected"},
    };
    // All cases share one environment, so an error raised by one must leave it usable for the
    // next.
    for (const auto& c : cases) {
        try {
            env->DoString(c.code, "pb");
            ADD_FAILURE() << c.code << " raised nothing";
        } catch (const LuaError& e) {
            EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find("pb:1:"), std::string::npos) << e.Message();
        }
    }
}
