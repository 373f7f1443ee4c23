// The protobuf codec that scripts reach as require "pb": messages of a compiled schema set,
// encoded from and decoded to plain tables through the library's dynamic messages.
//
//     pb.load(bytes)                      -- a serialized FileDescriptorSet (protoc --include_imports)
//     local bytes = pb.encode("game.Login", {account = "ann", seq = 3})
//     local t = pb.decode("game.Login", bytes)
//
// Fields that a decoded message does not carry are absent from its table; repeated fields are
// arrays and map fields are tables; enumerations are integers (their names are accepted too).
#include "engine/lua/lua_internal.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <limits>
#include <memory>

namespace Engine::LuaDetail {

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;

// One per environment, created by the first LoadProto and kept in State::proto. The factory builds
// its prototypes from the pool's descriptors, so the pool is declared first and destroyed last.
struct ProtoCodec {
    pb::DescriptorPool pool;
    pb::DynamicMessageFactory factory{&pool};
};

// The shared header only declares ProtoCodec, so State's unique_ptr deletes through this function,
// defined where the type is complete.
void DeleteProtoCodec(ProtoCodec* codec) {
    delete codec;
}

namespace {

// The extra space in front of a lua_State holds the State pointer. Lua copies the main thread's
// extra space into each new coroutine, so this works from inside one too, provided the pointer was
// stored before the coroutine was made.
LuaEnv::State& StateOf(lua_State* L) {
    return **static_cast<LuaEnv::State**>(lua_getextraspace(L));
}

class Collector final : public pb::DescriptorPool::ErrorCollector {
public:
    void AddError(const std::string& file, const std::string& element, const pb::Message*, ErrorLocation,
                  const std::string& message) override {
        // Keeps the first error only; those after it are often just its consequences.
        if (text.empty()) text = file + ": " + element + ": " + message;
    }
    std::string text;
};

// Accepts a fully qualified name with its leading dot: ".game.Login" is looked up as "game.Login".
// With no schema loaded it throws the same KeyError, so a caller that gets a descriptor back may
// use s.proto without a null check.
const pb::Descriptor* FindMessage(LuaEnv::State& s, std::string_view name) {
    std::string n(name);
    if (!n.empty() && n[0] == '.') n.erase(0, 1);
    const pb::Descriptor* d = s.proto ? s.proto->pool.FindMessageTypeByName(n) : nullptr;
    if (!d) throw KeyError("no protobuf message '" + n + "' is loaded");
    return d;
}

// Deepest nesting for both directions, counting the outermost message as 0. It bounds the C++
// recursion and stops a table that contains itself. A message held as a map value uses two levels,
// one for its entry and one for itself.
constexpr int kMaxDepth = 64;

// lua_tointegerx also converts strings such as "12", hence the separate type test. A float with an
// integral value passes (3.0 gives 3), while 3.5 is refused.
std::int64_t IntegerAt(lua_State* L, int idx, const FD* f) {
    int ok = 0;
    lua_Integer v = lua_tointegerx(L, idx, &ok);
    if (!ok || lua_type(L, idx) != LUA_TNUMBER)
        throw ConversionError("field '" + f->full_name() + "': integer expected, got " +
                              luaL_typename(L, idx));
    return v;
}

// The comparison is made in 64-bit signed, so T's limits must fit there: right for int32 and
// uint32, not for uint64. For uint32, both -1 and 4294967296 throw instead of wrapping.
template <class T>
T Ranged(std::int64_t v, const FD* f) {
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        throw ConversionError("field '" + f->full_name() + "': " + std::to_string(v) + " is out of range");
    return static_cast<T>(v);
}

// Numbers are refused rather than converted, because lua_tolstring changes a number in place and a
// map key changed that way would confuse lua_next. The explicit length keeps zero bytes inside
// bytes fields.
std::string StringAt(lua_State* L, int idx, const FD* f) {
    if (lua_type(L, idx) != LUA_TSTRING)
        throw ConversionError("field '" + f->full_name() + "': string expected, got " +
                              luaL_typename(L, idx));
    std::size_t n = 0;
    const char* p = lua_tolstring(L, idx, &n);
    return std::string(p, n);
}

// A string is looked up among the enumeration's value names. A number need only fit 32 bits; it is
// not compared with the declared values here.
int EnumAt(lua_State* L, int idx, const FD* f) {
    if (lua_type(L, idx) == LUA_TSTRING) {
        const pb::EnumValueDescriptor* e = f->enum_type()->FindValueByName(lua_tostring(L, idx));
        if (!e)
            throw ConversionError("field '" + f->full_name() + "': no value named " + lua_tostring(L, idx));
        return e->number();
    }
    return Ranged<std::int32_t>(IntegerAt(L, idx, f), f);
}

double NumberAt(lua_State* L, int idx, const FD* f) {
    if (lua_type(L, idx) != LUA_TNUMBER)
        throw ConversionError("field '" + f->full_name() + "': number expected, got " +
                              luaL_typename(L, idx));
    return lua_tonumber(L, idx);
}

void Fill(lua_State* L, int idx, pb::Message& m, int depth);

// Stores the Lua value at idx in field f, appending when f is repeated and setting it otherwise.
// Fill calls it for a single field, for each array element, and for the key and value of a map
// entry. The value's type must match the field's; a mismatch throws ConversionError.
void SetOne(lua_State* L, int idx, pb::Message& m, const FD* f, int depth) {
    const pb::Reflection* r = m.GetReflection();
    const bool rep = f->is_repeated();
    switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32: {
        auto v = Ranged<std::int32_t>(IntegerAt(L, idx, f), f);
        rep ? r->AddInt32(&m, f, v) : r->SetInt32(&m, f, v);
        break;
    }
    case FD::CPPTYPE_INT64: {
        auto v = IntegerAt(L, idx, f);
        rep ? r->AddInt64(&m, f, v) : r->SetInt64(&m, f, v);
        break;
    }
    case FD::CPPTYPE_UINT32: {
        auto v = Ranged<std::uint32_t>(IntegerAt(L, idx, f), f);
        rep ? r->AddUInt32(&m, f, v) : r->SetUInt32(&m, f, v);
        break;
    }
    case FD::CPPTYPE_UINT64: {
        auto v = static_cast<std::uint64_t>(IntegerAt(L, idx, f)); // Lua integers carry the 64 bits
        rep ? r->AddUInt64(&m, f, v) : r->SetUInt64(&m, f, v);
        break;
    }
    case FD::CPPTYPE_DOUBLE: {
        double v = NumberAt(L, idx, f);
        rep ? r->AddDouble(&m, f, v) : r->SetDouble(&m, f, v);
        break;
    }
    case FD::CPPTYPE_FLOAT: {
        // Narrowing rounds to the nearest float, so 0.1 decodes later as about 0.10000000149.
        auto v = static_cast<float>(NumberAt(L, idx, f));
        rep ? r->AddFloat(&m, f, v) : r->SetFloat(&m, f, v);
        break;
    }
    case FD::CPPTYPE_BOOL: {
        if (!lua_isboolean(L, idx))
            throw ConversionError("field '" + f->full_name() + "': boolean expected, got " +
                                  luaL_typename(L, idx));
        bool v = lua_toboolean(L, idx) != 0;
        rep ? r->AddBool(&m, f, v) : r->SetBool(&m, f, v);
        break;
    }
    case FD::CPPTYPE_ENUM: {
        int v = EnumAt(L, idx, f);
        rep ? r->AddEnumValue(&m, f, v) : r->SetEnumValue(&m, f, v);
        break;
    }
    case FD::CPPTYPE_STRING: {
        std::string v = StringAt(L, idx, f);
        rep ? r->AddString(&m, f, std::move(v)) : r->SetString(&m, f, std::move(v));
        break;
    }
    case FD::CPPTYPE_MESSAGE: {
        if (lua_type(L, idx) != LUA_TTABLE)
            throw ConversionError("field '" + f->full_name() + "': table expected, got " +
                                  luaL_typename(L, idx));
        // The submessage belongs to m and is filled in place, so nothing needs freeing if Fill
        // throws. An empty table still marks a single message field as present.
        pb::Message* sub = rep ? r->AddMessage(&m, f) : r->MutableMessage(&m, f);
        Fill(L, idx, *sub, depth + 1);
        break;
    }
    }
}

// Copies the table at idx into m, calling itself through SetOne for nested messages. A key that
// names no field is an error, so a misspelt name does not vanish silently. A throw leaves values
// on the Lua stack and m half filled; the callers then drop both.
void Fill(lua_State* L, int idx, pb::Message& m, int depth) {
    if (depth > kMaxDepth) throw ConversionError("a message nests too deep, or holds itself");
    // A relative index such as -1 would point elsewhere after the pushes below.
    idx = lua_absindex(L, idx);
    luaL_checkstack(L, 6, "message too deep");
    const pb::Descriptor* d = m.GetDescriptor();
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        // The test must come before lua_tostring, which would turn a number key into a string in
        // place and break the lua_next traversal.
        if (lua_type(L, -2) != LUA_TSTRING)
            throw ConversionError(d->full_name() + ": field names are strings");
        const FD* f = d->FindFieldByName(lua_tostring(L, -2));
        if (!f)
            throw ConversionError(d->full_name() + " has no field '" + std::string(lua_tostring(L, -2)) +
                                  "'");
        const int value = lua_gettop(L);
        // Map fields also count as repeated, so this test has to come first.
        if (f->is_map()) {
            if (lua_type(L, value) != LUA_TTABLE)
                throw ConversionError("field '" + f->full_name() + "': table expected");
            const FD* kf = f->message_type()->map_key();
            const FD* vf = f->message_type()->map_value();
            lua_pushnil(L);
            while (lua_next(L, value)) {
                // A map is stored as repeated entry messages, each with one key field and one
                // value field.
                pb::Message* entry = m.GetReflection()->AddMessage(&m, f);
                SetOne(L, -2, *entry, kf, depth + 1);
                SetOne(L, -1, *entry, vf, depth + 1);
                // Drops the value and leaves the key, which lua_next needs to go on.
                lua_pop(L, 1);
            }
        } else if (f->is_repeated()) {
            if (lua_type(L, value) != LUA_TTABLE)
                throw ConversionError("field '" + f->full_name() + "': array expected");
            // Only indices 1 to the raw length are read; other keys are ignored. A hole below that
            // length reads as nil, which SetOne refuses.
            const auto n = static_cast<lua_Integer>(lua_rawlen(L, value));
            for (lua_Integer i = 1; i <= n; ++i) {
                lua_rawgeti(L, value, i);
                SetOne(L, -1, m, f, depth);
                lua_pop(L, 1);
            }
        } else {
            SetOne(L, value, m, f, depth);
        }
        // Whatever the branch did, this leaves just the field's key on top for the next lua_next.
        lua_settop(L, value - 1);
    }
}

void PushMessage(lua_State* L, const pb::Message& m, int depth);

// Pushes exactly one value. The index i is used only when f is repeated; for other fields callers
// pass 0.
void PushOne(lua_State* L, const pb::Message& m, const FD* f, int i, int depth) {
    const pb::Reflection* r = m.GetReflection();
    const bool rep = f->is_repeated();
    switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32:
        lua_pushinteger(L, rep ? r->GetRepeatedInt32(m, f, i) : r->GetInt32(m, f));
        break;
    case FD::CPPTYPE_INT64:
        lua_pushinteger(L, static_cast<lua_Integer>(rep ? r->GetRepeatedInt64(m, f, i) : r->GetInt64(m, f)));
        break;
    case FD::CPPTYPE_UINT32:
        lua_pushinteger(L, rep ? r->GetRepeatedUInt32(m, f, i) : r->GetUInt32(m, f));
        break;
    case FD::CPPTYPE_UINT64:
        // Values from 2^63 up reach the script as negative integers, 2^64-1 as -1, and encoding
        // turns them back into the same 64 bits.
        lua_pushinteger(L,
                        static_cast<lua_Integer>(rep ? r->GetRepeatedUInt64(m, f, i) : r->GetUInt64(m, f)));
        break;
    case FD::CPPTYPE_DOUBLE:
        lua_pushnumber(L, rep ? r->GetRepeatedDouble(m, f, i) : r->GetDouble(m, f));
        break;
    case FD::CPPTYPE_FLOAT:
        lua_pushnumber(L, rep ? r->GetRepeatedFloat(m, f, i) : r->GetFloat(m, f));
        break;
    case FD::CPPTYPE_BOOL:
        lua_pushboolean(L, rep ? r->GetRepeatedBool(m, f, i) : r->GetBool(m, f));
        break;
    case FD::CPPTYPE_ENUM:
        lua_pushinteger(L, rep ? r->GetRepeatedEnumValue(m, f, i) : r->GetEnumValue(m, f));
        break;
    case FD::CPPTYPE_STRING: {
        // Storage the reflection may use when it has no string to refer to. It must live until
        // lua_pushlstring has copied the bytes.
        std::string scratch;
        const std::string& v =
            rep ? r->GetRepeatedStringReference(m, f, i, &scratch) : r->GetStringReference(m, f, &scratch);
        lua_pushlstring(L, v.data(), v.size());
        break;
    }
    case FD::CPPTYPE_MESSAGE:
        PushMessage(L, rep ? r->GetRepeatedMessage(m, f, i) : r->GetMessage(m, f), depth + 1);
        break;
    }
}

// Pushes one new table for m. ListFields reports only fields that are present, so a field without
// presence tracking that holds its default, such as a proto3 seq of 0, gets no key.
void PushMessage(lua_State* L, const pb::Message& m, int depth) {
    if (depth > kMaxDepth) throw FormatError("a message nests too deep");
    luaL_checkstack(L, 6, "message too deep");
    const pb::Reflection* r = m.GetReflection();
    std::vector<const FD*> fields;
    r->ListFields(m, &fields);
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (const FD* f : fields) {
        if (f->is_map()) {
            lua_createtable(L, 0, r->FieldSize(m, f));
            const FD* kf = f->message_type()->map_key();
            const FD* vf = f->message_type()->map_value();
            for (int i = 0; i < r->FieldSize(m, f); ++i) {
                const pb::Message& entry = r->GetRepeatedMessage(m, f, i);
                // Key and value are read without asking for presence, so an entry whose key is 0
                // or whose value is empty still yields a full pair.
                PushOne(L, entry, kf, 0, depth + 1);
                PushOne(L, entry, vf, 0, depth + 1);
                lua_rawset(L, -3);
            }
        } else if (f->is_repeated()) {
            const int n = r->FieldSize(m, f);
            lua_createtable(L, n, 0);
            for (int i = 0; i < n; ++i) {
                PushOne(L, m, f, i, depth);
                // Reflection counts from 0 and Lua arrays from 1.
                lua_rawseti(L, -2, i + 1);
            }
        } else {
            PushOne(L, m, f, 0, depth);
        }
        lua_setfield(L, -2, f->name().c_str());
    }
}

// Runs f and turns a C++ exception into a Lua error prefixed with the calling script's place, such
// as "LuaMain:12:". lua_error does not return, so it is called after the handler has ended and the
// exception object is gone.
template <class F>
int Guarded(lua_State* L, F&& f) {
    std::string message;
    try {
        return f();
    } catch (const Error& e) {
        luaL_where(L, 1);
        message = std::string(lua_tostring(L, -1)) + e.what();
    } catch (const std::exception& e) {
        luaL_where(L, 1);
        message = std::string(lua_tostring(L, -1)) + "Exception: " + e.what();
    }
    lua_pushlstring(L, message.data(), message.size());
    return lua_error(L);
}

// The argument check raises a Lua error by itself and so stays outside Guarded. The bytes at p
// remain valid because the string stays on the stack as argument 1.
int Load(lua_State* L) {
    std::size_t n = 0;
    const char* p = luaL_checklstring(L, 1, &n);
    return Guarded(L, [&] {
        LoadProto(StateOf(L), std::string_view(p, n));
        lua_pushboolean(L, 1);
        return 1;
    });
}

int Encode(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    return Guarded(L, [&] {
        LuaEnv::State& s = StateOf(L);
        const pb::Descriptor* d = FindMessage(s, name);
        // The prototype belongs to the factory and is shared; New makes a separate message that
        // this call owns.
        std::unique_ptr<pb::Message> m(s.proto->factory.GetPrototype(d)->New());
        Fill(L, 2, *m, 0);
        std::string out;
        // Serializing fails when a proto2 required field, here or in a nested message, was not
        // set.
        if (!m->SerializeToString(&out)) throw FormatError(d->full_name() + " lacks required fields");
        lua_pushlstring(L, out.data(), out.size());
        return 1;
    });
}

int Decode(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    std::size_t n = 0;
    const char* p = luaL_checklstring(L, 2, &n);
    return Guarded(L, [&] {
        LuaEnv::State& s = StateOf(L);
        const pb::Descriptor* d = FindMessage(s, name);
        std::unique_ptr<pb::Message> m(s.proto->factory.GetPrototype(d)->New());
        // ParseFromArray takes an int, so a longer input is refused before the cast could change
        // its length. Zero bytes are a valid message unless the type has required fields, and
        // decode to an empty table.
        if (n > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
            !m->ParseFromArray(p, static_cast<int>(n)))
            throw FormatError("the bytes are no valid " + d->full_name());
        PushMessage(L, *m, 0);
        return 1;
    });
}

int OpenModule(lua_State* L) {
    static const luaL_Reg fns[] = {
        {"load", &Load}, {"encode", &Encode}, {"decode", &Decode}, {nullptr, nullptr}};
    luaL_newlib(L, fns);
    return 1;
}

} // namespace

// Adds a schema set to the environment's pool and may be called repeatedly. When it throws part
// way, the files already built stay loaded.
void LoadProto(LuaEnv::State& s, std::string_view descriptorSet) {
    pb::FileDescriptorSet set;
    if (descriptorSet.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !set.ParseFromArray(descriptorSet.data(), static_cast<int>(descriptorSet.size())))
        throw FormatError("the bytes are no compiled protobuf schema set");
    if (!s.proto) s.proto.reset(new ProtoCodec);
    // Files build once their imports have: add them in as many rounds as the imports need.
    std::vector<const pb::FileDescriptorProto*> waiting;
    // A file whose name is already in the pool is skipped without comparing contents, so sets may
    // share imports, but loading again does not replace a schema.
    for (const auto& f : set.file())
        if (!s.proto->pool.FindFileByName(f.name())) waiting.push_back(&f);
    while (!waiting.empty()) {
        std::vector<const pb::FileDescriptorProto*> later;
        // If a imports b and b imports c, the order a, b, c takes three rounds, building c, then
        // b, then a. The order c, b, a takes one, since each file is found as soon as it is built.
        for (const auto* f : waiting) {
            bool ready = true;
            for (const auto& dep : f->dependency())
                ready = ready && s.proto->pool.FindFileByName(dep) != nullptr;
            if (!ready) {
                later.push_back(f);
                continue;
            }
            Collector errors;
            if (!s.proto->pool.BuildFileCollectingErrors(*f, &errors))
                throw FormatError("protobuf schema " + f->name() + " does not build: " + errors.text);
        }
        // A round that built nothing would repeat for ever. This happens when an import is neither
        // in the set nor in the pool.
        if (later.size() == waiting.size())
            throw FormatError("protobuf schema " + later.front()->name() +
                              " imports a file that the set lacks");
        waiting = std::move(later);
    }
}

// Registers the opener in package.preload, so the module table is made when a script first
// requires "pb", and no loader is asked for it.
void OpenProtobuf(lua_State* L, LuaEnv::State&) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L, &OpenModule);
    lua_setfield(L, -2, "pb");
    lua_pop(L, 1);
}

} // namespace Engine::LuaDetail
