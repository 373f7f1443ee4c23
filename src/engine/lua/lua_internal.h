// What the Lua environment's files share. Not for use outside src/engine/lua.
#pragma once
#include "engine/lua/lua_env.h"
#include "engine/reflect/type_info.h"

#include <lua.hpp>

#include <unordered_map>
#include <unordered_set>

namespace Engine::LuaDetail {

using Reflect::TypeInfo;
using Reflect::TypeRef;

/// Whether an environment is still there; held by everything that outlives it.
class Life final : public Object {
public:
    LuaEnv::State* state = nullptr; // null once disposed
};

enum class UdKind : std::uint8_t { Handle, Struct, List, Map, Event, Function };

/// Every userdata of ours starts with the cookie, so that one is told from a library's (a file
/// handle, say) by its size and first word, without fetching its metatable.
inline constexpr std::uint64_t kUdCookie = 0x6b616c7665745544ULL;

struct UdHeader {
    std::uint64_t cookie;
    UdKind kind;
    const TypeInfo* type;
};
struct HandleUd : UdHeader {
    Object* object; // a reference is held
};
struct StructUd : UdHeader {
    void* Data() { return reinterpret_cast<char*>(this) + Offset(); }
    static constexpr std::size_t Offset() { return (sizeof(UdHeader) + 15) & ~std::size_t(15); }
};
struct ViewUd : UdHeader {
    void* address;
    const TypeRef* ref;
    Object* owner; // a reference is held; null for a static field or a record's field
};
struct FunctionUd : UdHeader {
    Function* fn; // a reference is held
};

struct Binding {
    int meta = LUA_NOREF; // the instances' metatable
    int cls = LUA_NOREF;  // the class table
    const void* metaPtr = nullptr;
};

struct ProtoCodec;
void DeleteProtoCodec(ProtoCodec* codec);
void OpenProtobuf(lua_State* L, LuaEnv::State& s);
void LoadProto(LuaEnv::State& s, std::string_view descriptorSet);

} // namespace Engine::LuaDetail

namespace Engine {

struct LuaEnv::State {
    lua_State* L = nullptr;
    Ref<LuaDetail::Life> life;
    int depth = 0; // calls from C++ into Lua in progress
    bool disposeRequested = false;
    std::size_t heapBytes = 0;
    std::vector<Loader> loaders;

    std::unordered_map<const LuaDetail::TypeInfo*, LuaDetail::Binding> bindings;
    // Metatable address -> what its userdata are.
    std::unordered_map<const void*, std::pair<LuaDetail::UdKind, const LuaDetail::TypeInfo*>> metas;
    // Class table address -> its type.
    std::unordered_map<const void*, const LuaDetail::TypeInfo*> classTables;
    std::unordered_set<std::string> namespaces;
    std::vector<const LuaDetail::TypeInfo*> warmQueue;
    std::size_t warmNext = 0;
    int objectCache = LUA_NOREF;   // light userdata Object* -> userdata (weak values)
    int functionCache = LUA_NOREF; // function -> light userdata LuaFunction*
    int scriptMethods = LUA_NOREF; // full type name -> {name -> Lua function}: methods written in Lua
    int viewMeta[3] = {LUA_NOREF, LUA_NOREF, LUA_NOREF};
    int functionMeta = LUA_NOREF;
    const void* viewMetaPtr[3] = {};
    const void* functionMetaPtr = nullptr;
    std::unique_ptr<LuaDetail::ProtoCodec, void (*)(LuaDetail::ProtoCodec*)> proto{
        nullptr, &LuaDetail::DeleteProtoCodec};
};

namespace LuaDetail {
/// Script value at idx as a Value.
Value ToValue(lua_State* L, LuaEnv::State& s, int idx, int depth = 0);
/// Pushes a Value.
void PushValue(lua_State* L, LuaEnv::State& s, const Value& v);
} // namespace LuaDetail

} // namespace Engine
