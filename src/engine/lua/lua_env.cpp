/*
 * Runs Lua scripts inside the engine and lets them use its reflected types. Open builds the
 * machine; EnsureBinding builds a type's Lua tables once and keeps them. A script's use of a
 * member lands in RunMember or RunProperty, where LuaCall reads arguments from the Lua stack and
 * pushes results. The other way, CallLua runs script functions in protected mode, with ToValue and
 * PushValue converting values. State is shared by both directions; LuaFunction and LuaTable reach
 * it through Life, which Close clears before it shuts the machine. A Dispose from inside a running
 * script waits until the outermost CallLua ends.
 */
#include "engine/lua/lua_env.h"

#include "engine/base/log.h"
#include "engine/lua/lua_internal.h"
#include "engine/reflect/call.h"
#include "engine/reflect/marshal.h"
#include "engine/reflect/value_call.h"

#include <cstdlib>
#include <cstring>
#include <deque>

namespace Engine {

using namespace LuaDetail;
using Reflect::ArgumentMismatch;
using Reflect::Kind;
using Reflect::Method;
using Reflect::Property;
using Reflect::TypeKind;
using State = LuaEnv::State;

namespace LuaDetail {

namespace {

// Open stores the State pointer in the machine's extra space. Lua copies the main thread's extra
// space into each new coroutine, so the lookup gives the same State when a member is called from
// inside one.
State& StateOf(lua_State* L) {
    return **static_cast<State**>(lua_getextraspace(L));
}

/// "chunk:line: " of the script that called into native code.
std::string Where(lua_State* L) {
    luaL_where(L, 1);
    // Copied before the pop, because the characters belong to a Lua string that may be collected
    // once it is off the stack. luaL_where leaves an empty string when level 1 has no line
    // information.
    std::string out = lua_tostring(L, -1);
    lua_pop(L, 1);
    return out;
}

/// The state whose script is calling a bound member on this thread, innermost call first.
thread_local lua_State* tCaller = nullptr;

/// Marks L as the calling script while a bound member runs.
class CallerScope {
public:
    // The former caller is kept because calls nest: a script calls native code that runs another
    // script, which calls native code again. Putting it back lets CallerPlace name the outer
    // script once the inner call is over, also when that one ends by an exception.
    explicit CallerScope(lua_State* L) noexcept
        : previous_(tCaller) {
        tCaller = L;
    }
    ~CallerScope() { tCaller = previous_; }
    CallerScope(const CallerScope&) = delete;
    CallerScope& operator=(const CallerScope&) = delete;

private:
    lua_State* previous_;
};

/// Raises a Lua error with a message; C++ locals of the caller are destroyed on the way out.
[[noreturn]] void Raise(lua_State* L, const std::string& message) {
    lua_pushlstring(L, message.data(), message.size());
    lua_error(L);
    std::abort(); // lua_error does not return
}

/// Runs f and turns any failure into a Lua error naming the script's place.
template <class F>
int Guard(lua_State* L, F&& f) {
    std::string message;
    try {
        return f();
    } catch (const LuaError& e) {
        message = e.Message(); // already names its place
    } catch (const Error& e) {
        message = Where(L) + e.what();
    } catch (const std::exception& e) {
        message = Where(L) + "Exception: " + e.what();
    }
    // Raised only after the handlers have finished, so the caught exception is already released
    // when Lua starts to unwind. The message therefore lives outside the try block.
    Raise(L, message);
}

const char* LuaTypeName(lua_State* L, int idx) {
    return luaL_typename(L, idx);
}

UdHeader* ToUd(lua_State* L, State&, int idx) {
    // Scripts can also hold userdata of other libraries, such as the file handles of io. The size
    // is tested first so that reading the cookie stays inside the block, and the cookie then tells
    // our userdata from foreign ones, which give null.
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) < sizeof(UdHeader)) return nullptr;
    auto* h = static_cast<UdHeader*>(lua_touserdata(L, idx));
    return h->cookie == kUdCookie ? h : nullptr;
}

// Names a value for the "got ..." part of an error message. A handle or record gives its type's
// full name, 3 gives "integer", 3.5 gives "number", and what has no special form falls back to
// Lua's own type name.
std::string DescribeLua(lua_State* L, State& s, int idx) {
    if (UdHeader* h = ToUd(L, s, idx)) {
        switch (h->kind) {
        case UdKind::Handle: {
            auto* hu = static_cast<HandleUd*>(h);
            return std::string(hu->type->fullName) + (hu->object->IsAlive() ? "" : " (destroyed)");
        }
        case UdKind::Struct:
            return h->type->fullName;
        case UdKind::List:
            return "list";
        case UdKind::Map:
            return "map";
        case UdKind::Event:
            return "event";
        case UdKind::Function:
            return "function";
        }
    }
    if (lua_type(L, idx) == LUA_TNUMBER) return lua_isinteger(L, idx) ? "integer" : "number";
    // A class table is an ordinary table to Lua. It is recognised by its address, which
    // EnsureBinding records in classTables.
    if (lua_type(L, idx) == LUA_TTABLE && s.classTables.contains(lua_topointer(L, idx))) return "type";
    return LuaTypeName(L, idx);
}

} // namespace

Binding& EnsureBinding(lua_State* L, State& s, const TypeInfo* t);
void PushHandle(lua_State* L, State& s, Object* o, const TypeInfo* staticType);
void PushStruct(lua_State* L, State& s, const void* data, const TypeInfo* t);
void PushView(lua_State* L, State& s, void* address, const TypeRef* ref, Object* owner, int ownerIndex);
void PushClass(lua_State* L, State& s, const TypeInfo* t);

// --- Functions held by native code ------------------------------------------------------------

namespace {

// Counts the calls into Lua that are in progress. While depth is above zero, Dispose only sets
// disposeRequested; the destructor that brings depth back to zero then closes the machine, when
// none of these calls needs it any more. If a script calls native code that calls a script, depth
// goes 1, 2, 1, 0 and the close happens at the last step.
struct Entered {
    explicit Entered(State& s)
        : s(s) {
        ++s.depth;
    }
    ~Entered();
    State& s;
};

void Close(State& s);

Entered::~Entered() {
    if (--s.depth == 0 && s.disposeRequested && s.L) Close(s);
}

// Runs at the point of the error, before the stack is unwound, which is why the traceback can
// still be taken here. Strings and numbers get the traceback added. An error object whose
// __tostring yields a string is replaced by that text alone; other values are reported by their
// type name.
int MessageHandler(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (!msg) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
        msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    // Level 1 leaves this handler itself out of the traceback.
    luaL_traceback(L, L, msg, 1);
    return 1;
}

/// Calls the function below the nargs arguments on top of the stack, in protected mode.
std::vector<Value> CallLua(State& s, int nargs) {
    lua_State* L = s.L;
    // With two arguments and a top of 5 the function is at 3. The handler is inserted there and
    // moves the function to 4, so the results later start at base + 1 = 4, and reset cuts the
    // stack to 2, its height before the function was pushed.
    const int base = lua_gettop(L) - nargs; // the function
    lua_pushcfunction(L, &MessageHandler);
    lua_insert(L, base);
    // Declared before reset and so destroyed after it: the stack is cut back first, and only then
    // may the machine be closed.
    Entered entered(s);
    struct Reset {
        State& s;
        int top;
        ~Reset() {
            if (s.L) lua_settop(s.L, top);
        }
    } reset{s, base - 1};
    if (lua_pcall(L, nargs, LUA_MULTRET, base) != LUA_OK) {
        // The text has to be copied into a C++ string here, since reset drops the Lua string from
        // the stack while the exception leaves.
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
        throw LuaError(std::move(message));
    }
    std::vector<Value> results;
    // ToValue throws for a value with no native form, such as a coroutine returned by the script.
    // The call has then already run, and its remaining results are dropped by reset.
    for (int i = base + 1; i <= lua_gettop(L); ++i) results.push_back(ToValue(L, s, i));
    return results;
}

// Packs a result list into one Value: no results give None, one gives itself, and more become a
// list, so "return 1, 2" arrives as the list 1, 2.
Value Collapse(std::vector<Value> results) {
    if (results.empty()) return {};
    if (results.size() == 1) return std::move(results[0]);
    return Value(Value::List(std::move(results)));
}

// Gives null once the environment is closed, and also while a dispose is pending, so that no new
// call starts while the outermost one is still on its way out.
State* Usable(const Ref<Life>& life) {
    State* s = life->state;
    if (!s || !s->L || s->disposeRequested) return nullptr;
    return s;
}

} // namespace

/// A Lua function behind a native callback.
class LuaFunction final : public Function {
public:
    // Takes over ref, a registry reference that keeps the Lua function from being collected. The
    // destructor gives it back.
    LuaFunction(Ref<Life> life, int ref)
        : life_(std::move(life))
        , ref_(ref) {}
    ~LuaFunction() override {
        // Usable would be too strict here: while a dispose is pending the machine still exists and
        // its registry entries can be released. After Close the state is null, and the registry
        // has gone with the machine.
        State* s = life_->state;
        if (!s || !s->L) return;
        lua_State* L = s->L;
        // The cache maps the Lua function to this object's bare address, so the entry must go
        // before the memory does; FunctionAt would otherwise hand out a dangling pointer. The
        // function is fetched through ref_ to serve as the key, which is why ref_ is released
        // last.
        lua_rawgeti(L, LUA_REGISTRYINDEX, s->functionCache);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        luaL_unref(L, LUA_REGISTRYINDEX, ref_);
    }
    bool Valid() const override { return Usable(life_) != nullptr; }
    // On an environment that is closed or about to close, the call gives no results instead of an
    // error. A Lua error inside the function leaves CallLua as a LuaError.
    Value::List Invoke(std::span<const Value> args) override {
        State* s = Usable(life_);
        if (!s) return {};
        lua_State* L = s->L;
        // Covers the function, its arguments and the message handler that CallLua inserts below
        // them.
        luaL_checkstack(L, static_cast<int>(args.size()) + 4, "too many arguments");
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        for (const Value& a : args) PushValue(L, *s, a);
        return CallLua(*s, static_cast<int>(args.size()));
    }
    // A registry reference has a meaning only in its own environment. PushValue asks this before
    // it uses RefId, and wraps a function of another environment like any native one.
    bool Of(const Life* life) const { return life_.Get() == life; }
    int RefId() const { return ref_; }

private:
    Ref<Life> life_;
    int ref_;
};

namespace {

// Gives a Lua function the same LuaFunction for as long as that object lives. Add and Remove of an
// event both convert through here, so they hand over the same object for the same Lua function.
// The cache holds no count on the object; it relies on ~LuaFunction to take the entry out.
Ref<Function> FunctionAt(lua_State* L, State& s, int idx) {
    // Made absolute first, since the pushes below would shift what a negative index refers to.
    idx = lua_absindex(L, idx);
    lua_rawgeti(L, LUA_REGISTRYINDEX, s.functionCache);
    lua_pushvalue(L, idx);
    if (lua_rawget(L, -2) == LUA_TLIGHTUSERDATA) {
        auto* fn = static_cast<LuaFunction*>(lua_touserdata(L, -1));
        lua_pop(L, 2);
        return Ref<Function>(fn);
    }
    lua_pop(L, 1);
    lua_pushvalue(L, idx);
    // luaL_ref pops the value it stores, so it works on a copy and the caller's slot stays as it
    // was.
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    Ref<LuaFunction> fn = MakeRef<LuaFunction>(s.life, ref);
    lua_pushvalue(L, idx);
    lua_pushlightuserdata(L, fn.Get());
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return Ref<Function>(fn);
}

} // namespace

// --- Values both ways ---------------------------------------------------------------------------

Value ToValue(lua_State* L, State& s, int idx, int depth) {
    // The table loops below push keys and values while they still read from idx, so a relative
    // index such as -1 would soon point elsewhere.
    idx = lua_absindex(L, idx);
    switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL:
        return {};
    case LUA_TBOOLEAN:
        return Value(static_cast<bool>(lua_toboolean(L, idx)));
    case LUA_TNUMBER:
        // Lua's two number forms stay apart: 3 becomes an Int and 3.0 a Float.
        if (lua_isinteger(L, idx)) return Value(static_cast<std::int64_t>(lua_tointeger(L, idx)));
        return Value(static_cast<double>(lua_tonumber(L, idx)));
    case LUA_TSTRING: {
        std::size_t n = 0;
        const char* p = lua_tolstring(L, idx, &n);
        // The length is passed along, so a string with zero bytes in it arrives whole.
        return Value(std::string(p, n));
    }
    case LUA_TFUNCTION:
        return Value(FunctionAt(L, s, idx));
    case LUA_TTABLE: {
        // Tested before the contents are looked at: a class table stands for its type and must not
        // be copied entry by entry.
        auto cls = s.classTables.find(lua_topointer(L, idx));
        if (cls != s.classTables.end()) return Value(cls->second);
        // The outermost table has depth 0, so tables at depths 0 to 64 convert and the next level
        // throws. A table that holds itself would otherwise recurse without end.
        if (depth > 64) throw ConversionError("a table nests too deep, or holds itself");
        luaL_checkstack(L, 4, "table too deep");
        // A first pass decides between list and map. {10, 20, 30} has length 3 and three keys
        // within 1 to 3, so it is a list. {10, 20, x = 1} has a key that is no integer, and {10,
        // nil, 30} has fewer entries than its highest key, so both become maps.
        const lua_Unsigned len = lua_rawlen(L, idx);
        std::size_t count = 0;
        bool sequence = true;
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            ++count;
            if (!lua_isinteger(L, -2) || lua_tointeger(L, -2) < 1 ||
                static_cast<lua_Unsigned>(lua_tointeger(L, -2)) > len)
                sequence = false;
            lua_pop(L, 1);
        }
        if (sequence && count == len && count > 0) {
            Value::List out;
            out.reserve(count);
            for (lua_Unsigned i = 1; i <= len; ++i) {
                lua_rawgeti(L, idx, static_cast<lua_Integer>(i));
                out.push_back(ToValue(L, s, -1, depth + 1));
                lua_pop(L, 1);
            }
            return Value(std::move(out));
        }
        // Mixed and sparse tables end up here, and so does {}: with a count of 0 nothing shows
        // that a list was meant, and it becomes a map without entries.
        Value::Map out;
        out.reserve(count);
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            Value v = ToValue(L, s, -1, depth + 1);
            Value k = ToValue(L, s, -2, depth + 1);
            out.emplace_back(std::move(k), std::move(v));
            // Only the value is popped. The key has to stay on top, because lua_next uses it to
            // find the following entry.
            lua_pop(L, 1);
        }
        return Value(std::move(out));
    }
    case LUA_TUSERDATA: {
        UdHeader* h = ToUd(L, s, idx);
        // Userdata of other libraries have no native form and go on to the ConversionError at the
        // end.
        if (!h) break;
        switch (h->kind) {
        case UdKind::Handle:
            return Value(Ref<Object>(static_cast<HandleUd*>(h)->object));
        case UdKind::Struct:
            return Value::FromStruct(h->type, static_cast<StructUd*>(h)->Data());
        case UdKind::Function:
            return Value(Ref<Function>(static_cast<FunctionUd*>(h)->fn));
        case UdKind::List:
        case UdKind::Map: {
            auto* v = static_cast<ViewUd*>(h);
            // The view's address points into its owner, so a destroyed owner is reported before
            // the address is read.
            if (v->owner && !v->owner->IsAlive()) ThrowDestroyedHandle(v->owner);
            // ValueCall plays the receiver of a native result: PushView gives it the list or map
            // with its TypeRef, and Result returns that as a Value.
            Reflect::ValueCall copy({});
            copy.PushView(v->address, *v->ref);
            return copy.Result();
        }
        case UdKind::Event:
            break;
        }
        break;
    }
    default:
        break;
    }
    // Reached by coroutines, light userdata, foreign userdata and events. For a coroutine the text
    // reads "a thread cannot pass to native code".
    throw ConversionError(std::string("a ") + LuaTypeName(L, idx) + " cannot pass to native code");
}

void PushValue(lua_State* L, State& s, const Value& v) {
    // Lists and maps call this function again for their elements, so the stack is grown at each
    // level instead of once at the start.
    luaL_checkstack(L, 4, "value too deep");
    switch (v.GetKind()) {
    case Value::Kind::None:
        lua_pushnil(L);
        return;
    case Value::Kind::Bool:
        lua_pushboolean(L, v.AsBool());
        return;
    case Value::Kind::Int:
        lua_pushinteger(L, static_cast<lua_Integer>(v.AsInt()));
        return;
    case Value::Kind::Float:
        lua_pushnumber(L, static_cast<lua_Number>(v.AsFloat()));
        return;
    case Value::Kind::String:
    case Value::Kind::Bytes: {
        const std::string& str = v.AsString();
        lua_pushlstring(L, str.data(), str.size());
        return;
    }
    case Value::Kind::Object: {
        Object* o = v.AsObject().Get();
        if (auto* t = dynamic_cast<LuaTable*>(o); t && t->Of(s.life.Get())) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, t->RefId()); // a table of this environment is itself again
            return;
        }
        // Without a static type, the class that scripts see is chosen from the object itself.
        PushHandle(L, s, o, nullptr);
        return;
    }
    case Value::Kind::Struct:
        PushStruct(L, s, v.StructData(), v.StructType());
        return;
    case Value::Kind::List: {
        const auto& list = v.AsList();
        lua_createtable(L, static_cast<int>(list.size()), 0);
        for (std::size_t i = 0; i < list.size(); ++i) {
            PushValue(L, s, list[i]);
            // Native lists count from 0 and Lua from 1, so list[0] becomes t[1].
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
        return;
    }
    case Value::Kind::Map: {
        const auto& map = v.AsMap();
        lua_createtable(L, 0, static_cast<int>(map.size()));
        for (const auto& [k, e] : map) {
            // Lua raises an error for nil as a key, so such an entry is left out. An entry whose
            // value is None is stored as nil, which means that the table does not have it either.
            if (k.IsNone()) continue;
            PushValue(L, s, k);
            PushValue(L, s, e);
            lua_rawset(L, -3);
        }
        return;
    }
    case Value::Kind::Function: {
        Function* fn = v.AsFunction().Get();
        // A function that came from this environment goes back as the original Lua function and
        // not as a wrapper, so a script can compare it with its own.
        if (auto* lf = dynamic_cast<LuaFunction*>(fn); lf && lf->Of(s.life.Get())) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, lf->RefId());
            return;
        }
        auto* u = static_cast<FunctionUd*>(lua_newuserdatauv(L, sizeof(FunctionUd), 0));
        u->cookie = kUdCookie;
        u->kind = UdKind::Function;
        u->type = nullptr;
        u->fn = fn;
        // The userdata owns one count on the function, which FunctionGc drops.
        fn->AddRef();
        // Attached last: __gc takes effect only through the metatable, and by then fn is set and
        // counted.
        lua_rawgeti(L, LUA_REGISTRYINDEX, s.functionMeta);
        lua_setmetatable(L, -2);
        return;
    }
    case Value::Kind::Type:
        PushClass(L, s, v.AsType());
        return;
    }
}

// --- One call of a bound member ---------------------------------------------------------------

namespace {

// Presents one Lua call to a native thunk. Arguments are numbered from 0 and read straight from
// the stack; results are pushed on top and counted. The object must outlive the thunk's run,
// because GetObject and GetStruct can return raw pointers to things it keeps in tables_ and
// scratch_.
class LuaCall final : public Reflect::Call {
public:
    /// Arguments start at first; the receiver, when there is one, is at self.
    LuaCall(lua_State* L, State& s, int first, int self)
        : L_(L)
        , s_(s)
        , first_(first)
        , self_(self)
        , top_(lua_gettop(L)) {}

    // How many values the Push methods have left on the stack. RunMember and RunProperty return it
    // to Lua as the number of results.
    int results = 0;

    // For a:Add(5, 6) the stack holds three values and first_ is 2, so Count is 3 - 2 + 1 = 2.
    // With the receiver alone top_ is 1, below first_, and Count is 0.
    int Count() const override { return top_ >= first_ ? top_ - first_ + 1 : 0; }
    bool IsNone(int i) const override { return i >= Count() || lua_isnil(L_, Idx(i)); }
    std::string DescribeArg(int i) const override {
        return i >= Count() ? "nil" : DescribeLua(L_, s_, Idx(i));
    }

    // Tells whether argument i may be read as t, without converting it. For records it is looser
    // than the getter: a plain table passes here, and only GetStruct finds out whether its fields
    // fit.
    bool Accepts(int i, const TypeRef& t) const override {
        // Past the last argument only the kinds that can stand for nothing are accepted; a missing
        // Int or String makes the overload unfit.
        if (i >= Count()) return t.kind == Kind::Optional || t.kind == Kind::Any || t.kind == Kind::Object;
        const int idx = Idx(i);
        const int lt = lua_type(L_, idx);
        switch (t.kind) {
        case Kind::Void:
            return false;
        case Kind::Bool:
            return lt == LUA_TBOOLEAN;
        case Kind::Int:
        case Kind::Enum: {
            if (lt != LUA_TNUMBER) return false;
            int ok = 0;
            // Floats with an integer value count as integers: 3.0 passes and 3.5 does not.
            lua_tointegerx(L_, idx, &ok);
            return ok != 0;
        }
        case Kind::Float:
        case Kind::DateTime:
            return lt == LUA_TNUMBER;
        case Kind::Char:
            // An integer is taken as well as a string. lua_isinteger looks at the number's form,
            // so 65 passes and 65.0 does not, unlike for Int.
            return lt == LUA_TSTRING || lua_isinteger(L_, idx);
        case Kind::String:
        case Kind::Bytes:
            return lt == LUA_TSTRING;
        case Kind::Object: {
            if (lt == LUA_TNIL) return true;
            // A table can stand for an object only where any object will do, since GetObject then
            // wraps it in a LuaTable. Class tables are left out because they denote types.
            if (lt == LUA_TTABLE && AnyObject(t.type ? t.type() : nullptr))
                return !s_.classTables.contains(lua_topointer(L_, idx));
            UdHeader* h = ToUd(L_, s_, idx);
            if (!h || h->kind != UdKind::Handle) return false;
            const TypeInfo* want = t.type ? t.type() : nullptr;
            // PushHandle may have given the handle a base class because the object's own class is
            // not visible to Lua. The object itself is therefore asked too when the handle's type
            // does not match.
            return !want || h->type->IsA(want) || want->isInstance(static_cast<HandleUd*>(h)->object);
        }
        case Kind::Struct: {
            if (lt == LUA_TTABLE) return !s_.classTables.contains(lua_topointer(L_, idx));
            UdHeader* h = ToUd(L_, s_, idx);
            // Records need exactly the same type; there is no step to a base as there is with
            // objects.
            return h && h->kind == UdKind::Struct && t.type && h->type == t.type();
        }
        case Kind::List:
        case Kind::Map: {
            // Lists and maps are not told apart here: a plain table, or a view of either kind,
            // passes for both.
            if (lt == LUA_TTABLE) return !s_.classTables.contains(lua_topointer(L_, idx));
            UdHeader* h = ToUd(L_, s_, idx);
            return h && (h->kind == UdKind::List || h->kind == UdKind::Map);
        }
        case Kind::Optional:
            // Optional adds nil to what its element accepts, and the same argument is then tested
            // against the element's type.
            return lt == LUA_TNIL || Accepts(i, *t.element);
        case Kind::Callback:
        case Kind::Event: {
            if (lt == LUA_TFUNCTION || lt == LUA_TNIL) return true;
            UdHeader* h = ToUd(L_, s_, idx);
            return h && h->kind == UdKind::Function;
        }
        case Kind::Any:
            return true;
        case Kind::Tuple:
            return false;
        case Kind::Type:
            return lt == LUA_TNIL || (lt == LUA_TTABLE && s_.classTables.contains(lua_topointer(L_, idx)));
        }
        return false;
    }

    bool GetBool(int i) override {
        const int idx = Idx(i);
        // A missing argument or nil reads as false. Other values that are not booleans are
        // refused, so Lua's rule that 0 counts as true does not apply.
        if (i >= Count() || lua_isnil(L_, idx)) return false;
        if (!lua_isboolean(L_, idx)) Mismatch(i, "boolean");
        return lua_toboolean(L_, idx) != 0;
    }
    std::int64_t GetInt(int i) override {
        const int idx = Idx(i);
        if (i < Count() && lua_type(L_, idx) == LUA_TNUMBER) {
            // The conversion keeps the value exact: 3.0 gives 3, while 3.5 and 1e300 fail. These
            // get a message of their own, because "expected integer, got number" would hide the
            // reason.
            int ok = 0;
            lua_Integer v = lua_tointegerx(L_, idx, &ok);
            if (ok) return v;
            throw ArgumentMismatch(i, "integer", "a number with no integer representation");
        }
        Mismatch(i, "integer");
    }
    double GetFloat(int i) override {
        const int idx = Idx(i);
        if (i < Count() && lua_type(L_, idx) == LUA_TNUMBER) return lua_tonumber(L_, idx);
        Mismatch(i, "number");
    }
    std::string_view GetString(int i) override {
        const int idx = Idx(i);
        // The type is tested first because lua_tolstring would turn a number into a string,
        // changing the argument in place. The returned view points into Lua's own string and holds
        // while the argument stays on the stack.
        if (i < Count() && lua_type(L_, idx) == LUA_TSTRING) {
            std::size_t n = 0;
            const char* p = lua_tolstring(L_, idx, &n);
            return {p, n};
        }
        Mismatch(i, "string");
    }
    std::string_view GetBytes(int i) override { return GetString(i); }

    Object* GetObject(int i, const TypeInfo* type) override {
        // Nil and a missing argument both mean no object, whatever type is wanted.
        if (i >= Count() || lua_isnil(L_, Idx(i))) return nullptr;
        // A plain table where any object is wanted is kept by reference, so that native code can
        // call back into it with itself as self.
        if (lua_type(L_, Idx(i)) == LUA_TTABLE && AnyObject(type) &&
            !s_.classTables.contains(lua_topointer(L_, Idx(i)))) {
            // luaL_ref pops what it stores, so a copy is pushed and the argument keeps its place.
            // The LuaTable goes into tables_, since the caller receives only a raw pointer.
            lua_pushvalue(L_, Idx(i));
            tables_.push_back(MakeRef<LuaTable>(Ref<Object>(s_.life), luaL_ref(L_, LUA_REGISTRYINDEX)));
            return tables_.back().Get();
        }
        UdHeader* h = ToUd(L_, s_, Idx(i));
        if (h && h->kind == UdKind::Handle) {
            auto* hu = static_cast<HandleUd*>(h);
            if (!type || hu->type->IsA(type) || type->isInstance(hu->object)) return hu->object;
        }
        Mismatch(i, type ? type->fullName : "object");
    }
    void* GetStruct(int i, const TypeInfo* type) override {
        if (i < Count()) {
            const int idx = Idx(i);
            UdHeader* h = ToUd(L_, s_, idx);
            // A record that already has the type is passed by the address inside its userdata, so
            // what native code changes through the pointer shows in the script's value.
            if (h && h->kind == UdKind::Struct && h->type == type) return static_cast<StructUd*>(h)->Data();
            if (lua_type(L_, idx) == LUA_TTABLE) {
                // A table such as {x = 1, y = 2} first becomes a Value, and ValueCall then builds
                // the record from it as its own argument 0.
                Value map = ToValue(L_, s_, idx);
                Reflect::ValueCall build(std::span<const Value>(&map, 1));
                try {
                    if (!scratch_) scratch_ = std::make_unique<std::deque<Value>>();
                    void* data = build.GetStruct(0, type);
                    // The pointer handed out must stay good until the thunk ends. Adding to the
                    // back of a deque leaves its older elements where they are, so a second table
                    // argument does not move the record made for the first; a vector could.
                    scratch_->push_back(Value::FromStruct(type, data));
                    return scratch_->back().StructData();
                } catch (const ArgumentMismatch& e) {
                    // ValueCall counted the table as its argument 0, so the error is raised again
                    // with the index that the script's call has.
                    throw ArgumentMismatch(i, e.Message());
                }
            }
        }
        Mismatch(i, type->fullName);
    }
    Value GetValue(int i, const TypeRef& type) override {
        if (i >= Count()) return {};
        // An ArgumentMismatch already names its argument and passes through. A ConversionError
        // from ToValue knows only the value, so the index and the wanted type are added here.
        try {
            return ToValue(L_, s_, Idx(i));
        } catch (const ArgumentMismatch&) {
            throw;
        } catch (const ConversionError& e) {
            throw ArgumentMismatch(i, Reflect::Describe(type), e.Message());
        }
    }

    Object* SelfObject(const TypeInfo* type, bool allowDestroyed) override {
        // self_ is 0 when the member takes no receiver; the error then says that nothing was
        // given.
        UdHeader* h = self_ ? ToUd(L_, s_, self_) : nullptr;
        if (!h || h->kind != UdKind::Handle) {
            throw ArgumentMismatch(-1, std::string(type->fullName) + " (call it with ':')",
                                   self_ ? DescribeLua(L_, s_, self_) : "nothing");
        }
        auto* hu = static_cast<HandleUd*>(h);
        // The cheap comparison comes first, then the handle's base classes, and last the object
        // itself, for a handle that shows only a base of the real class.
        if (hu->type != type && !hu->type->IsA(type) && !type->isInstance(hu->object))
            throw ArgumentMismatch(-1, type->fullName, hu->type->fullName);
        // The handle keeps the object's memory but not its life in the engine, so a destroyed
        // object is refused unless the member says that it can cope.
        if (!allowDestroyed && !hu->object->IsAlive()) ThrowDestroyedHandle(hu->object);
        // Set only after the checks have passed. PushView reads it to tie a returned view to this
        // receiver.
        selfTaken_ = true;
        return hu->object;
    }
    void* SelfStruct(const TypeInfo* type) override {
        UdHeader* h = self_ ? ToUd(L_, s_, self_) : nullptr;
        // The type must match exactly, because the thunk is given the record's bare address.
        if (!h || h->kind != UdKind::Struct || h->type != type)
            throw ArgumentMismatch(-1, std::string(type->fullName) + " (call it with ':')",
                                   self_ ? DescribeLua(L_, s_, self_) : "nothing");
        selfTaken_ = true;
        return static_cast<StructUd*>(h)->Data();
    }

    void PushNone() override { Room(), lua_pushnil(L_), ++results; }
    void PushBool(bool v) override { Room(), lua_pushboolean(L_, v), ++results; }
    void PushInt(std::int64_t v) override {
        Room(), lua_pushinteger(L_, static_cast<lua_Integer>(v)), ++results;
    }
    void PushFloat(double v) override { Room(), lua_pushnumber(L_, v), ++results; }
    void PushString(std::string_view v) override {
        Room(), lua_pushlstring(L_, v.data(), v.size()), ++results;
    }
    void PushBytes(std::string_view v) override { PushString(v); }
    void PushObject(Object* o, const TypeInfo* type) override {
        Room();
        if (auto* t = dynamic_cast<LuaTable*>(o); t && t->Of(s_.life.Get()))
            lua_rawgeti(L_, LUA_REGISTRYINDEX, t->RefId()); // a table kept by native code is itself again
        else
            PushHandle(L_, s_, o, type);
        ++results;
    }
    void PushStruct(const void* data, const TypeInfo* type) override {
        Room();
        LuaDetail::PushStruct(L_, s_, data, type);
        ++results;
    }
    void PushValue(const Value& v, const TypeRef&) override {
        Room();
        LuaDetail::PushValue(L_, s_, v);
        ++results;
    }
    void PushView(void* address, const TypeRef& type) override {
        Room();
        Object* owner = nullptr;
        int ownerIndex = 0;
        // A view points into its receiver, so something must keep that alive. For an object it is
        // a count on the owner. A record lives in its userdata, so its stack index is passed on
        // and the view refers to that userdata. If the receiver was not taken, the view gets
        // neither.
        if (selfTaken_) {
            UdHeader* h = ToUd(L_, s_, self_);
            if (h && h->kind == UdKind::Handle)
                owner = static_cast<HandleUd*>(h)->object;
            else
                ownerIndex = self_;
        }
        LuaDetail::PushView(L_, s_, address, &type, owner, ownerIndex);
        ++results;
    }

private:
    int Idx(int i) const { return first_ + i; }
    // Called before each result, as a thunk may push more values than the slots Lua guarantees to
    // a C function.
    void Room() { luaL_checkstack(L_, 3, "too many results"); }
    [[noreturn]] void Mismatch(int i, const char* expected) const {
        throw ArgumentMismatch(i, expected, DescribeArg(i));
    }

    lua_State* L_;
    State& s_;
    int first_;
    int self_;
    // The height of the stack when the call began. Taking it once keeps pushed results from being
    // counted as arguments.
    int top_;
    bool selfTaken_ = false;
    std::unique_ptr<std::deque<Value>> scratch_; // made only when a table becomes a record
    std::vector<Ref<LuaTable>> tables_;          // tables passed as objects, alive for the call
    static bool AnyObject(const TypeInfo* type) { return !type || type == Reflect::TypeOf<Object>(); }
};

/// "Probe.Fixture:Add: argument #1: integer expected, got string".
std::string MismatchText(const TypeInfo* type, const char* member, bool isStatic, const ArgumentMismatch& e) {
    // An index of -2 means the call as a whole, and the message stands as it is. An index of -1
    // means the receiver, and others count from 0, so 0 is written "argument #1". An empty Got
    // means that the message is already a full sentence, and " expected, got " is left out.
    std::string where = std::string(type ? type->fullName : "?") + (isStatic ? "." : ":") + member + ": ";
    if (e.Index() == -2) return where + e.Message();
    std::string what = e.Index() == -1 ? "self" : "argument #" + std::to_string(e.Index() + 1);
    return where + what + ": " + e.Message() + (e.Got().empty() ? "" : " expected, got " + e.Got());
}

// Runs a method or constructor: Resolve picks the overload for these arguments, and its thunk
// reads them and pushes the results. first is the stack index of the first argument, self that of
// the receiver or 0. Errors are put into message and raised after the handlers, when call and
// caller are destroyed and tCaller is back to its former value.
int RunMember(lua_State* L, const Method& m, const TypeInfo* type, int first, int self) {
    State& s = StateOf(L);
    std::string message;
    try {
        CallerScope caller(L);
        LuaCall call(L, s, first, self);
        const Reflect::Overload& o = Reflect::Resolve(m, call);
        o.thunk(call);
        return call.results;
    } catch (const ArgumentMismatch& e) {
        const bool isStatic = (m.flags & Reflect::kStatic) != 0;
        UdHeader* h = isStatic ? nullptr : ToUd(L, s, self);
        if (!isStatic && e.Index() == -2 &&
            (!h || (h->kind != UdKind::Handle && h->kind != UdKind::Struct))) {
            // A method called with '.' instead of ':' fails on its receiver first.
            message = Where(L) + "ArgumentException: " +
                      MismatchText(type, m.name, false,
                                   ArgumentMismatch(-1, std::string(type->fullName) + " (call it with ':')",
                                                    DescribeLua(L, s, self)));
        } else {
            message = Where(L) + "ArgumentException: " + MismatchText(type, m.name, isStatic, e);
        }
    } catch (const LuaError& e) {
        message = e.Message();
    } catch (const Error& e) {
        message = Where(L) + e.what();
    } catch (const std::exception& e) {
        message = Where(L) + "Exception: " + e.what();
    }
    Raise(L, message);
}

/// A method: upvalue 1 the Method, upvalue 2 its type. Static methods take no receiver.
int MethodCall(lua_State* L) {
    const auto* m = static_cast<const Method*>(lua_touserdata(L, lua_upvalueindex(1)));
    const auto* t = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    // In T.f(x) the first argument is at index 1. In a:f(x) index 1 holds the receiver and the
    // arguments start at 2.
    if (m->flags & Reflect::kStatic) return RunMember(L, *m, t, 1, 0);
    return RunMember(L, *m, t, 2, 1);
}

/// Lua gives a unary operator its operand twice.
int UnaryCall(lua_State* L) {
    // Without the cut the second copy of the operand would count as an argument; now only the
    // receiver is left and Count is 0.
    lua_settop(L, 1);
    return MethodCall(L);
}

/// A constructor, called through the class table: T(...).
int ConstructorCall(lua_State* L) {
    const auto* m = static_cast<const Method*>(lua_touserdata(L, lua_upvalueindex(1)));
    const auto* t = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    // Index 1 is the class table that was called, so the arguments start at 2 and there is no
    // receiver.
    return RunMember(L, *m, t, 2, 0);
}

// Arguments start at 3 because __newindex receives the target, the key and the value, so a setter
// finds the value as argument 0. A getter runs with only target and key on the stack and finds no
// arguments.
int RunProperty(lua_State* L, const Property& p, const TypeInfo* type, bool set, int self) {
    State& s = StateOf(L);
    std::string message;
    try {
        CallerScope caller(L);
        LuaCall call(L, s, 3, self);
        if (set) {
            // A property without a setter is read-only. The StateError becomes a Lua error in the
            // handlers below.
            if (!p.set) throw StateError(std::string(type->fullName) + "." + p.name + " is read-only");
            p.set(call);
            return 0;
        }
        p.get(call);
        return call.results;
    } catch (const ArgumentMismatch& e) {
        std::string what = e.Index() == -1 ? "self: " : "";
        message = Where(L) + "ArgumentException: " + type->fullName + "." + p.name + ": " + what +
                  e.Message() + (e.Got().empty() ? "" : " expected, got " + e.Got());
    } catch (const LuaError& e) {
        message = e.Message();
    } catch (const Error& e) {
        message = Where(L) + e.what();
    } catch (const std::exception& e) {
        message = Where(L) + "Exception: " + e.what();
    }
    Raise(L, message);
}

/// __index of instances: upvalue 1 the members table, upvalue 2 the type.
int InstanceIndex(lua_State* L) {
    // The members table holds closures for native methods and light userdata for properties. Light
    // userdata means a Property whose getter runs now; other values, or nil for an unknown name,
    // go to the script as they are.
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
        const auto* p = static_cast<const Property*>(lua_touserdata(L, -1));
        // Popped so that the stack holds just the object and the key again. RunProperty takes what
        // lies at index 3 for an argument.
        lua_pop(L, 1);
        return RunProperty(L, *p, static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2))), false,
                           1);
    }
    return 1;
}

// Only properties can be assigned. A method's name or an unknown one raises an error, so a
// misspelt field does not go unnoticed and scripts cannot hang fields of their own on native
// values.
int InstanceNewIndex(lua_State* L) {
    const auto* t = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
        const auto* p = static_cast<const Property*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        lua_settop(L, 3);
        return RunProperty(L, *p, t, true, 1);
    }
    const char* key = lua_tostring(L, 2);
    Raise(L, Where(L) + "InvalidOperationException: " + t->fullName + " has no field '" + (key ? key : "?") +
                 "'");
}

// Walks from the type to its bases and stops at the first match, so a static property of a derived
// class hides one of the same name in a base.
const Property* FindStatic(const TypeInfo* t, std::string_view name) {
    for (const TypeInfo* p = t; p; p = p->Base())
        for (const Property& prop : p->Properties())
            if ((prop.flags & Reflect::kStatic) && name == prop.name) return &prop;
    return nullptr;
}

/// __index of class tables: static fields and properties, then nested types.
int ClassIndex(lua_State* L) {
    const auto* t = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    std::string_view key = lua_tostring(L, 2);
    // Property values are not stored in the class table, because each read has to run the getter
    // again.
    if (const Property* p = FindStatic(t, key)) return RunProperty(L, *p, t, false, 0);
    const TypeInfo* nested = Reflect::Registry::Find(std::string(t->fullName) + "." + std::string(key));
    if (nested && (nested->languages & Reflect::kLua)) {
        State& s = StateOf(L);
        PushClass(L, s, nested);
        // The nested class is put into the class table, so the next lookup finds it without
        // __index. The raw set is needed because __newindex refuses names that are not static
        // properties.
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -2);
        lua_rawset(L, 1);
        return 1;
    }
    return 0;
}

int ClassNewIndex(lua_State* L) {
    const auto* t = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (key) {
        // Static properties are the only names that can be set here; a key that is not a string
        // goes straight to the error.
        if (const Property* p = FindStatic(t, key)) {
            lua_settop(L, 3);
            return RunProperty(L, *p, t, true, 0);
        }
    }
    Raise(L, Where(L) + "InvalidOperationException: " + t->fullName + " has no static field '" +
                 (key ? key : "?") + "'");
}

int ClassToString(lua_State* L) {
    const auto* t = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushfstring(L, "type %s", t->fullName);
    return 1;
}

int HandleGc(lua_State* L) {
    auto* h = static_cast<HandleUd*>(lua_touserdata(L, 1));
    // The pointer is cleared before the count is dropped, so a second run, or one caused by the
    // drop itself, finds nothing to release.
    if (h && h->object) std::exchange(h->object, nullptr)->DropRef();
    return 0;
}

int StructGc(lua_State* L) {
    auto* u = static_cast<StructUd*>(lua_touserdata(L, 1));
    // PushStruct sets type only once the copy is complete, and it is cleared again below, so the
    // destructor runs once at most and only on a constructed record.
    if (u && u->type) {
        u->type->destroy(u->Data());
        u->type = nullptr;
    }
    return 0;
}

int InstanceToString(lua_State* L) {
    const auto* t = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    State& s = StateOf(L);
    UdHeader* h = ToUd(L, s, 1);
    // An object prints as its type name, its instance id and, once destroyed, a note saying so. It
    // reads only the id and IsAlive, so printing a destroyed object raises no error.
    if (h && h->kind == UdKind::Handle) {
        auto* o = static_cast<HandleUd*>(h)->object;
        lua_pushfstring(L, "%s: %I%s", h->type->fullName, static_cast<lua_Integer>(o->InstanceId()),
                        o->IsAlive() ? "" : " (destroyed)");
        return 1;
    }
    if (const Method* m = t->FindMethod("ToString"); m && !(m->flags & Reflect::kStatic)) {
        // Only the receiver stays on the stack, so ToString is resolved with no arguments. A
        // record without such a method prints its type name.
        lua_settop(L, 1);
        return RunMember(L, *m, t, 2, 1);
    }
    lua_pushstring(L, t->fullName);
    return 1;
}

} // namespace

void PushClass(lua_State* L, State& s, const TypeInfo* t) {
    Binding& b = EnsureBinding(L, s, t);
    lua_rawgeti(L, LUA_REGISTRYINDEX, b.cls);
}

// Builds a type's tables on the stack: the members that instances look up, the instances'
// metatable, and the class table with a metatable of its own. The registry references in Binding
// keep the class table and the metatable alive, and the closures in the metatable keep the members
// alive.
Binding& EnsureBinding(lua_State* L, State& s, const TypeInfo* t) {
    auto found = s.bindings.find(t);
    if (found != s.bindings.end()) return found->second;
    luaL_checkstack(L, 10, "binding");
    const int top = lua_gettop(L);
    const bool isStruct = t->kind == TypeKind::Struct;

    // The instances' members, nearest class first.
    lua_newtable(L);
    // Taken as an absolute index, since the helpers below use it at varying stack heights.
    const int members = lua_gettop(L);
    // Adds a method only if its name is still free. The walk goes from the type to its bases, so a
    // derived class's method hides the base's. The closure carries the Method and the class that
    // owns it, which is the name that error messages show.
    auto addMethod = [&](const Method& m, const TypeInfo* owner) {
        lua_pushstring(L, m.name);
        if (lua_rawget(L, members) != LUA_TNIL) {
            lua_pop(L, 1);
            return;
        }
        lua_pop(L, 1);
        lua_pushstring(L, m.name);
        lua_pushlightuserdata(L, const_cast<Method*>(&m));
        lua_pushlightuserdata(L, const_cast<TypeInfo*>(owner));
        lua_pushcclosure(L, &MethodCall, 2);
        lua_rawset(L, members);
    };
    // This table maps a class's full name to its methods written in Lua, so it has to be loaded
    // before the first binding is made.
    lua_rawgeti(L, LUA_REGISTRYINDEX, s.scriptMethods);
    const int scripted = lua_gettop(L);
    for (const TypeInfo* p = t; p; p = p->Base()) {
        // Methods written in Lua come before the native ones of their class.
        if (lua_getfield(L, scripted, p->fullName) == LUA_TTABLE) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                // The lookup uses a copy of the key, because the original must stay in place for
                // lua_next.
                lua_pushvalue(L, -2);
                if (lua_rawget(L, members) == LUA_TNIL) {
                    lua_pop(L, 1);
                    lua_pushvalue(L, -2);
                    lua_pushvalue(L, -2);
                    lua_rawset(L, members);
                } else {
                    lua_pop(L, 1);
                }
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        // Static methods belong in the class table and names with two underscores in the
        // metatable, so both are passed over here.
        for (const Method& m : p->Methods())
            if (!(m.flags & Reflect::kStatic) && std::strncmp(m.name, "__", 2) != 0) addMethod(m, p);
        for (const Method* m : Reflect::Registry::Extensions(p)) addMethod(*m, p);
        for (const Property& prop : p->Properties()) {
            if (prop.flags & Reflect::kStatic) continue;
            lua_pushstring(L, prop.name);
            if (lua_rawget(L, members) == LUA_TNIL) {
                lua_pop(L, 1);
                lua_pushstring(L, prop.name);
                // Stored as light userdata and not as a closure: this is how InstanceIndex and
                // InstanceNewIndex tell a property from a method.
                lua_pushlightuserdata(L, const_cast<Property*>(&prop));
                lua_rawset(L, members);
            } else {
                lua_pop(L, 1);
            }
        }
    }
    if (t->kind == TypeKind::Class) {
        const TypeInfo* root = Reflect::TypeOf<Object>();
        // Object's methods come last and fill only the names that the class and its bases left
        // free.
        for (const Method& m : root->Methods()) addMethod(m, root);
    }

    // The instances' metatable.
    lua_newtable(L);
    const int meta = lua_gettop(L);
    lua_pushvalue(L, members);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(t));
    lua_pushcclosure(L, &InstanceIndex, 2);
    lua_setfield(L, meta, "__index");
    lua_pushvalue(L, members);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(t));
    lua_pushcclosure(L, &InstanceNewIndex, 2);
    lua_setfield(L, meta, "__newindex");
    // A record is destroyed inside its userdata, while a handle only drops its count on the
    // object.
    lua_pushcfunction(L, isStruct ? &StructGc : &HandleGc);
    lua_setfield(L, meta, "__gc");
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(t));
    lua_pushcclosure(L, &InstanceToString, 1);
    lua_setfield(L, meta, "__tostring");
    lua_pushstring(L, t->fullName);
    lua_setfield(L, meta, "__name");
    lua_pushstring(L, "native");
    lua_setfield(L, meta, "__metatable"); // scripts may not swap it
    // Operators of value types ("__add", "__eq", ...).
    for (const TypeInfo* p = t; p; p = p->Base()) {
        for (const Method& m : p->Methods()) {
            if (std::strncmp(m.name, "__", 2) != 0) continue;
            lua_pushlightuserdata(L, const_cast<Method*>(&m));
            lua_pushlightuserdata(L, const_cast<TypeInfo*>(p));
            lua_pushcclosure(L, std::strcmp(m.name, "__unm") == 0 ? &UnaryCall : &MethodCall, 2);
            lua_setfield(L, meta, m.name);
        }
    }

    // The class table: static methods and enumeration items, then static properties and nested
    // types through its metatable.
    lua_newtable(L);
    const int cls = lua_gettop(L);
    for (const TypeInfo* p = t; p; p = p->Base()) {
        for (const Method& m : p->Methods()) {
            if (!(m.flags & Reflect::kStatic) || std::strncmp(m.name, "__", 2) == 0) continue;
            lua_pushstring(L, m.name);
            // A static method of a class nearer to t has already taken the name and hides this
            // one.
            if (lua_rawget(L, cls) != LUA_TNIL) {
                lua_pop(L, 1);
                continue;
            }
            lua_pop(L, 1);
            lua_pushlightuserdata(L, const_cast<Method*>(&m));
            lua_pushlightuserdata(L, const_cast<TypeInfo*>(p));
            lua_pushcclosure(L, &MethodCall, 2);
            lua_setfield(L, cls, m.name);
        }
    }
    // Enumeration items are plain integers in the class table, so reading one reaches neither
    // __index nor native code.
    for (const auto& item : t->Items()) {
        lua_pushinteger(L, static_cast<lua_Integer>(item.value));
        lua_setfield(L, cls, item.name);
    }
    lua_newtable(L);
    const int clsMeta = lua_gettop(L);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(t));
    lua_pushcclosure(L, &ClassIndex, 1);
    lua_setfield(L, clsMeta, "__index");
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(t));
    lua_pushcclosure(L, &ClassNewIndex, 1);
    lua_setfield(L, clsMeta, "__newindex");
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(t));
    lua_pushcclosure(L, &ClassToString, 1);
    lua_setfield(L, clsMeta, "__tostring");
    // A type without a constructor gets no __call, so T(...) fails with Lua's own error about
    // calling a table.
    if (t->constructor) {
        lua_pushlightuserdata(L, const_cast<Method*>(t->constructor));
        lua_pushlightuserdata(L, const_cast<TypeInfo*>(t));
        lua_pushcclosure(L, &ConstructorCall, 2);
        lua_setfield(L, clsMeta, "__call");
    }
    lua_pushstring(L, "native");
    lua_setfield(L, clsMeta, "__metatable");
    lua_setmetatable(L, cls);

    Binding b;
    // The addresses recorded here serve as keys for as long as the environment lives. They stay
    // valid because the registry references taken below keep both tables, and Lua does not move
    // its objects.
    b.metaPtr = lua_topointer(L, meta);
    s.classTables[lua_topointer(L, cls)] = t;
    s.metas[b.metaPtr] = {isStruct ? UdKind::Struct : UdKind::Handle, t};
    lua_pushvalue(L, cls);
    b.cls = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, meta);
    b.meta = luaL_ref(L, LUA_REGISTRYINDEX);
    // Drops the working tables and leaves the stack as the caller had it, since this runs in the
    // middle of other pushes.
    lua_settop(L, top);
    return s.bindings.emplace(t, b).first->second;
}

void PushHandle(lua_State* L, State& s, Object* o, const TypeInfo* staticType) {
    if (!o) {
        lua_pushnil(L);
        return;
    }
    luaL_checkstack(L, 4, "handle");
    // The cache gives each object one userdata, found by its address, so the same object compares
    // equal in Lua wherever it came from. The userdata holds a count on the object until it is
    // finalised, and by then Lua has cleared the weak entry, so an address in the cache cannot
    // have passed to a new object.
    lua_rawgeti(L, LUA_REGISTRYINDEX, s.objectCache);
    if (lua_rawgetp(L, -1, o) == LUA_TUSERDATA) {
        auto* h = static_cast<HandleUd*>(lua_touserdata(L, -1));
        // First seen through a base class: now that its class is known, show all of it.
        if (staticType && h->type != staticType && staticType->IsA(h->type) &&
            (staticType->languages & Reflect::kLua)) {
            h->type = staticType;
            lua_rawgeti(L, LUA_REGISTRYINDEX, EnsureBinding(L, s, staticType).meta);
            lua_setmetatable(L, -2);
        }
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    // Starts at the object's own class and climbs to the nearest one marked for Lua, so a class
    // hidden from scripts appears as its visible base. Object is the last resort.
    const TypeInfo* t = Reflect::DynamicType(o, staticType);
    while (t && !(t->languages & Reflect::kLua)) t = t->Base();
    if (!t) t = Reflect::TypeOf<Object>();
    const int meta = EnsureBinding(L, s, t).meta;
    auto* h = static_cast<HandleUd*>(lua_newuserdatauv(L, sizeof(HandleUd), 0));
    h->cookie = kUdCookie;
    h->kind = UdKind::Handle;
    h->type = t;
    h->object = o;
    // The handle's own count, given back by HandleGc. It is taken before the metatable, and with
    // it __gc, is attached.
    o->AddRef();
    lua_rawgeti(L, LUA_REGISTRYINDEX, meta);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, o);
    lua_remove(L, -2);
}

void PushStruct(lua_State* L, State& s, const void* data, const TypeInfo* t) {
    if (t->align > 16) throw NotSupportedError(std::string(t->fullName) + " is aligned beyond 16 bytes");
    const int meta = EnsureBinding(L, s, t).meta;
    // Header and record share one block: the record starts at StructUd::Offset(), so the size is
    // that offset plus the type's own size.
    auto* u = static_cast<StructUd*>(lua_newuserdatauv(L, StructUd::Offset() + t->size, 0));
    u->cookie = kUdCookie;
    u->kind = UdKind::Struct;
    u->type = nullptr; // not yet constructed: nothing to destroy
    // If the copy throws, the userdata has neither a type nor a metatable yet, and Lua collects it
    // as plain memory without running a destructor.
    t->copy(u->Data(), data);
    u->type = t;
    lua_rawgeti(L, LUA_REGISTRYINDEX, meta);
    lua_setmetatable(L, -2);
}

void PushView(lua_State* L, State& s, void* address, const TypeRef* ref, Object* owner, int ownerIndex) {
    // The numbers match the order in which Open fills viewMeta: 0 for lists, 1 for maps, and 2 for
    // events.
    const int slot = ref->kind == Kind::List ? 0 : ref->kind == Kind::Map ? 1 : 2;
    auto* v = static_cast<ViewUd*>(lua_newuserdatauv(L, sizeof(ViewUd), 1));
    v->cookie = kUdCookie;
    v->kind = slot == 0 ? UdKind::List : slot == 1 ? UdKind::Map : UdKind::Event;
    v->type = nullptr;
    v->address = address;
    v->ref = ref;
    v->owner = owner;
    // The count keeps the owner's memory and is dropped by ViewGc. The engine can still destroy
    // the object meanwhile, which is why CheckView asks IsAlive at each use.
    if (owner) owner->AddRef();
    if (ownerIndex) {
        // A record's field lives inside the record's userdata: keep that alive.
        lua_pushvalue(L, ownerIndex);
        lua_setiuservalue(L, -2, 1);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, s.viewMeta[slot]);
    lua_setmetatable(L, -2);
}

// --- Live views of lists, maps and events -------------------------------------------------------

namespace {

// Fetches the view at index 1 and checks its kind and that its owner is alive, since the address
// points into the owner. It throws C++ exceptions, so it must be called inside Guard.
ViewUd* CheckView(lua_State* L, UdKind kind) {
    State& s = StateOf(L);
    UdHeader* h = ToUd(L, s, 1);
    if (!h || h->kind != kind) throw ArgumentMismatch(-1, "a view expected");
    auto* v = static_cast<ViewUd*>(h);
    if (v->owner && !v->owner->IsAlive()) ThrowDestroyedHandle(v->owner);
    return v;
}

// The cast relies on CheckView: PushView derived the userdata's kind from ref->kind, so a view
// that passed as a list carries ListOps. The same holds for the map and event versions below.
const Reflect::ListOps& ListOf(ViewUd* v) {
    return *static_cast<const Reflect::ListOps*>(v->ref->ops);
}
const Reflect::MapOps& MapOf(ViewUd* v) {
    return *static_cast<const Reflect::MapOps*>(v->ref->ops);
}
const Reflect::EventOps& EventOf(ViewUd* v) {
    return *static_cast<const Reflect::EventOps*>(v->ref->ops);
}

// Turns a script's index, counted from 1, into one from 0. In a list of 3, the indexes 1 to 3
// become 0 to 2. Index 4 becomes 3 if allowEnd is set and is an IndexError otherwise, as are 0 and
// 1.5.
std::size_t ListIndex(lua_State* L, int idx, std::size_t size, bool allowEnd) {
    int ok = 0;
    lua_Integer i = lua_tointegerx(L, idx, &ok);
    if (!ok || i < 1 || static_cast<lua_Unsigned>(i) > size + (allowEnd ? 1 : 0))
        throw IndexError("index " + std::string(lua_tostring(L, idx) ? lua_tostring(L, idx) : "?") +
                         " is outside the list of " + std::to_string(size));
    return static_cast<std::size_t>(i - 1);
}

int ListIndexMeta(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::List);
        State& s = StateOf(L);
        const auto& ops = ListOf(v);
        // The list's methods sit in its metatable beside __gc and the other metamethods. Only the
        // names listed here are let through; other strings read as nil.
        if (lua_type(L, 2) == LUA_TSTRING) {
            std::string_view key = lua_tostring(L, 2);
            // Methods of the list itself.
            static const char* const names[] = {"Add", "Insert", "RemoveAt", "Clear", "Count"};
            for (const char* n : names) {
                if (key == n) {
                    lua_getmetatable(L, 1);
                    lua_getfield(L, -1, n);
                    return 1;
                }
            }
            return 0;
        }
        int ok = 0;
        lua_Integer i = lua_tointegerx(L, 2, &ok);
        // Reading outside the list gives nil and not an error, as with a Lua table. ipairs depends
        // on this to find the end.
        if (!ok || i < 1 || static_cast<std::size_t>(i) > ops.size(v->address)) return 0;
        PushValue(L, s, ops.get(v->address, static_cast<std::size_t>(i - 1)));
        return 1;
    });
}

int ListNewIndexMeta(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::List);
        State& s = StateOf(L);
        const auto& ops = ListOf(v);
        const std::size_t size = ops.size(v->address);
        // allowEnd lets t[#t + 1] = x append. In a list of 3, index 4 becomes 3, which equals the
        // size, and set at that place adds an element, just as ListAdd does.
        const std::size_t i = ListIndex(L, 2, size, true);
        // In a list of 3, t[3] = nil gives i = 2 and erases the last element. t[1] = nil would
        // leave a hole, which a native list cannot have, so it throws.
        if (lua_isnil(L, 3)) {
            if (i == size - 1)
                ops.erase(v->address, i); // t[#t] = nil shortens the list
            else
                throw StateError("only the last element of a list can be set to nil");
            return 0;
        }
        ops.set(v->address, i, ToValue(L, s, 3));
        return 0;
    });
}

int ListLen(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::List);
        lua_pushinteger(L, static_cast<lua_Integer>(ListOf(v).size(v->address)));
        return 1;
    });
}

int ListAdd(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::List);
        const auto& ops = ListOf(v);
        // Setting at the index one past the last element is what appends.
        ops.set(v->address, ops.size(v->address), ToValue(L, StateOf(L), 2));
        return 0;
    });
}

int ListInsert(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::List);
        const auto& ops = ListOf(v);
        // allowEnd permits a place after the last element: a list of 3 accepts 1 to 4.
        const std::size_t i = ListIndex(L, 2, ops.size(v->address), true);
        ops.insert(v->address, i, ToValue(L, StateOf(L), 3));
        return 0;
    });
}

int ListRemoveAt(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::List);
        const auto& ops = ListOf(v);
        ops.erase(v->address, ListIndex(L, 2, ops.size(v->address), false));
        return 0;
    });
}

int ListClear(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::List);
        ListOf(v).clear(v->address);
        return 0;
    });
}

// The control value is the index returned last, 0 at the start. The size is asked again at each
// step, so a list that shrinks during the walk just ends it sooner, and elements appended
// meanwhile are visited.
int ListNext(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::List);
        const auto& ops = ListOf(v);
        const lua_Integer i = luaL_optinteger(L, 2, 0) + 1;
        if (i < 1 || static_cast<std::size_t>(i) > ops.size(v->address)) return 0;
        lua_pushinteger(L, i);
        PushValue(L, StateOf(L), ops.get(v->address, static_cast<std::size_t>(i - 1)));
        return 2;
    });
}

// Hands pairs the step function, the view and the start value 0. It does not look at the view, so
// it needs no Guard; ListNext checks it at each step.
int ListPairs(lua_State* L) {
    lua_pushcfunction(L, &ListNext);
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

int MapIndexMeta(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::Map);
        State& s = StateOf(L);
        Value out;
        // A string key is always data here. Maps offer scripts no methods, so an entry named
        // "Clear" or "Count" can be read like the others.
        if (!MapOf(v).get(v->address, ToValue(L, s, 2), out)) return 0;
        PushValue(L, s, out);
        return 1;
    });
}

int MapNewIndexMeta(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::Map);
        State& s = StateOf(L);
        MapOf(v).set(v->address, ToValue(L, s, 2), ToValue(L, s, 3));
        return 0;
    });
}

int MapLen(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::Map);
        lua_pushinteger(L, static_cast<lua_Integer>(MapOf(v).size(v->address)));
        return 1;
    });
}

/// The walk of a map goes over the keys it had when pairs began: upvalue 1 the key list.
int MapNext(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::Map);
        State& s = StateOf(L);
        const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, lua_upvalueindex(1)));
        // The position is kept in upvalue 2, so the key that Lua passes in does not have to be
        // searched for in the list.
        lua_Integer pos = lua_tointeger(L, lua_upvalueindex(2));
        while (pos < n) {
            ++pos;
            // The new position is stored before the entry is looked up, so a removed entry or an
            // error does not make the next step repeat this key.
            lua_pushinteger(L, pos);
            lua_replace(L, lua_upvalueindex(2));
            lua_rawgeti(L, lua_upvalueindex(1), pos);
            Value out;
            if (!MapOf(v).get(v->address, ToValue(L, s, -1), out)) {
                lua_pop(L, 1);
                continue; // taken out during the walk
            }
            PushValue(L, s, out);
            return 2;
        }
        return 0;
    });
}

int MapPairs(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::Map);
        // The keys are pushed as a Lua table that the closure holds. Entries added during the walk
        // are therefore not visited, and changing the map while walking it does not upset the
        // order.
        PushValue(L, StateOf(L), Value(MapOf(v).keys(v->address)));
        lua_pushinteger(L, 0);
        lua_pushcclosure(L, &MapNext, 2);
        lua_pushvalue(L, 1);
        lua_pushnil(L);
        return 3;
    });
}

// Methods are looked up in the event's metatable. Names that start with two underscores are held
// back, so a script cannot get at __gc or __call through the event.
int EventIndexMeta(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    lua_getmetatable(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (lua_type(L, -1) != LUA_TFUNCTION || std::strncmp(lua_tostring(L, 2), "__", 2) == 0) return 0;
    return 1;
}

int EventAdd(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::Event);
        // Refuses nil, numbers, strings and tables before they are converted, and names the wanted
        // type in the error.
        if (lua_type(L, 2) != LUA_TFUNCTION && !ToUd(L, StateOf(L), 2))
            throw ArgumentMismatch(0, "function", luaL_typename(L, 2));
        EventOf(v).add(v->address, ToValue(L, StateOf(L), 2));
        return 0;
    });
}

int EventRemove(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::Event);
        // FunctionAt returns the LuaFunction that Add was given as long as it is alive, so remove
        // receives the same object and not a new wrapper.
        EventOf(v).remove(v->address, ToValue(L, StateOf(L), 2));
        return 0;
    });
}

int EventClear(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::Event);
        EventOf(v).clear(v->address);
        return 0;
    });
}

int EventCount(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::Event);
        lua_pushinteger(L, static_cast<lua_Integer>(EventOf(v).count(v->address)));
        return 1;
    });
}

int EventInvoke(lua_State* L) {
    return Guard(L, [&] {
        ViewUd* v = CheckView(L, UdKind::Event);
        State& s = StateOf(L);
        std::vector<Value> args;
        // Starts at 2 because index 1 is the event itself, both in e(x), which comes through
        // __call, and in e:Invoke(x).
        for (int i = 2; i <= lua_gettop(L); ++i) args.push_back(ToValue(L, s, i));
        EventOf(v).invoke(v->address, args);
        return 0;
    });
}

int ViewGc(lua_State* L) {
    auto* v = static_cast<ViewUd*>(lua_touserdata(L, 1));
    // A view into a record or a static member has no owner, and there is nothing to drop.
    if (v && v->owner) std::exchange(v->owner, nullptr)->DropRef();
    return 0;
}

int FunctionCallMeta(lua_State* L) {
    return Guard(L, [&] {
        State& s = StateOf(L);
        UdHeader* h = ToUd(L, s, 1);
        if (!h || h->kind != UdKind::Function) throw ArgumentMismatch(-1, "function");
        // A count of its own keeps the function alive through the call and past lua_settop, which
        // takes the userdata off the stack.
        Ref<Function> fn(static_cast<FunctionUd*>(h)->fn);
        std::vector<Value> args;
        for (int i = 2; i <= lua_gettop(L); ++i) args.push_back(ToValue(L, s, i));
        Value::List r = fn->Invoke(args);
        // Clears the receiver and arguments, so that only the results are left to return.
        lua_settop(L, 0);
        luaL_checkstack(L, static_cast<int>(r.size()) + 2, "too many results");
        for (const Value& v : r) PushValue(L, s, v);
        return static_cast<int>(r.size());
    });
}

int FunctionGc(lua_State* L) {
    auto* u = static_cast<FunctionUd*>(lua_touserdata(L, 1));
    if (u && u->fn) std::exchange(u->fn, nullptr)->DropRef();
    return 0;
}

// Makes one metatable for a kind of userdata. It lands in *ref as a registry reference, which also
// keeps the address in *ptr valid, and metas records which kind it belongs to. The "native" entry
// hides it from getmetatable and blocks setmetatable in scripts.
void MakeMeta(lua_State* L, State& s, int* ref, const void** ptr, UdKind kind, const luaL_Reg* fns) {
    lua_newtable(L);
    luaL_setfuncs(L, fns, 0);
    lua_pushstring(L, "native");
    lua_setfield(L, -2, "__metatable");
    *ptr = lua_topointer(L, -1);
    s.metas[*ptr] = {kind, nullptr};
    *ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

// --- The Native namespace and the environment ---------------------------------------------------

/// __index of Native and its namespaces: upvalue 1 the namespace's full name.
int NamespaceIndex(lua_State* L) {
    return Guard(L, [&] {
        if (lua_type(L, 2) != LUA_TSTRING) return 0;
        State& s = StateOf(L);
        // With the prefix "Engine" the key "Wait" is looked up as "Engine.Wait". A namespace gives
        // a new table with the longer prefix, so a dotted name is resolved one part at a time.
        std::string prefix = lua_tostring(L, lua_upvalueindex(1));
        std::string full = prefix.empty() ? lua_tostring(L, 2) : prefix + "." + lua_tostring(L, 2);
        const TypeInfo* t = Reflect::Registry::Find(full);
        // A type that contains others is also listed as a namespace. The type is tried first, and
        // ClassIndex then finds the nested ones.
        if (t && (t->languages & Reflect::kLua)) {
            PushClass(L, s, t);
        } else if (s.namespaces.contains(full)) {
            lua_newtable(L);
            lua_newtable(L);
            lua_pushstring(L, full.c_str());
            lua_pushcclosure(L, &NamespaceIndex, 1);
            lua_setfield(L, -2, "__index");
            lua_setmetatable(L, -2);
        } else {
            return 0;
        }
        // Stored in the table itself, so __index is not asked again for this name. Names that were
        // not found are not stored and read as nil.
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -2);
        lua_rawset(L, 1);
        return 1;
    });
}

int Print(lua_State* L) {
    // Takes the place of Lua's print: the arguments are joined with tabs, as there, and the
    // finished line goes to the log in one piece. luaL_tolstring honours __tostring, so native
    // values print by InstanceToString.
    std::string line;
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        std::size_t len = 0;
        const char* p = luaL_tolstring(L, i, &len);
        if (i > 1) line += '\t';
        line.append(p, len);
        lua_pop(L, 1);
    }
    Log::Plain(line);
    return 0;
}

/// package.searchers entry: asks the environment's loaders for the module's source.
int Searcher(lua_State* L) {
    State& s = StateOf(L);
    const std::string name = luaL_checkstring(L, 1);
    std::optional<std::string> source;
    // Loaders are C++ functions and may throw, so Guard turns that into a Lua error. They are
    // asked in the order they were added, and the first that returns a source ends the search.
    Guard(L, [&] {
        for (const auto& loader : s.loaders) {
            source = loader(name);
            if (source) break;
        }
        return 0;
    });
    if (!source) {
        // A searcher that finds nothing returns a string, and require puts these texts together in
        // its error message.
        lua_pushfstring(L, "\n\tno module '%s' from the environment's loaders", name.c_str());
        return 1;
    }
    const std::string chunk = "@" + name;
    if (luaL_loadbufferx(L, source->data(), source->size(), chunk.c_str(), "t") != LUA_OK)
        return lua_error(L);
    // Lua expects the compiled chunk and one extra value from a searcher; require calls the chunk
    // with the module's name and this value.
    lua_pushstring(L, name.c_str());
    return 2;
}

// Lua's allocator, which keeps heapBytes equal to the bytes in use: a block that grows from 64 to
// 128 takes 64 off and adds 128. When realloc fails the old block still exists, so the count is
// left alone and Lua gets null.
void* Alloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* s = static_cast<State*>(ud);
    if (nsize == 0) {
        if (ptr) s->heapBytes -= osize;
        std::free(ptr);
        return nullptr;
    }
    void* p = std::realloc(ptr, nsize);
    if (!p) return nullptr;
    // For a new block osize is not a size but tells what sort of object is being made, so it is
    // subtracted only when there was a block before.
    if (ptr) s->heapBytes -= osize;
    s->heapBytes += nsize;
    return p;
}

// Members that only make sense in Lua, written in Lua: a component runs a Lua coroutine as a
// sequence, each value it yields being the wait (nothing: the next frame; a number of seconds;
// a Native.Engine.Wait; a SequenceRun; an operation). The native side sees the neutral form,
// StartGenerator(next, done).
constexpr const char* kScriptMethods = R"(
    local Native = Native
    local create, resume, status = coroutine.create, coroutine.resume, coroutine.status
    local pack, unpack = table.pack, table.unpack
    local now
    local function StartSequence(self, body, ...)
        local co
        if type(body) == "thread" then
            co = body
        elseif type(body) == "function" then
            co = create(body)
        else
            error("ArgumentException: Engine.Component:StartSequence: argument #1: function or coroutine expected, got "
                  .. type(body), 2)
        end
        local args, first = pack(...), true
        local function next()
            local ok, wait
            if first then
                first = false
                ok, wait = resume(co, unpack(args, 1, args.n))
            else
                ok, wait = resume(co)
            end
            if not ok then error(wait, 0) end
            if status(co) == "dead" then
                now = now or Native.Engine.Wait.Now()
                return now
            end
            return wait
        end
        local function done() return status(co) == "dead" end
        return self:StartGenerator(next, done)
    end
    return {["Engine.Component"] = {StartSequence = StartSequence}}
)";

// Runs kScriptMethods and keeps the table it returns, keyed by class name. This must happen before
// the first EnsureBinding, which reads scriptMethods. The Lua code itself looks up
// Native.Engine.Wait only when a sequence ends, so loading it binds no type.
void LoadScriptMethods(lua_State* L, State& s) {
    // The chunk's StartSequence makes a next function that resumes the coroutine once per call.
    // Only the first resume passes the extra arguments; pack keeps their count in n, so nils among
    // them are not lost. When the coroutine ends, next returns Wait.Now() in place of the body's
    // return value, and done turns true.
    if (luaL_loadbufferx(L, kScriptMethods, std::strlen(kScriptMethods), "=native", "t") != LUA_OK ||
        lua_pcall(L, 0, 1, 0) != LUA_OK || !lua_istable(L, -1)) {
        const std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        throw StateError("the Lua environment's own methods did not load: " + message);
    }
    s.scriptMethods = luaL_ref(L, LUA_REGISTRYINDEX);
}

// The order matters: the State pointer goes into the extra space before anything that calls
// StateOf can run, the caches and metatables exist before values are pushed, and the script
// methods are loaded before a type is bound.
void Open(State& s) {
    lua_State* L = lua_newstate(&Alloc, &s);
    if (!L) throw StateError("the Lua environment could not be created");
    s.L = L;
    *static_cast<State**>(lua_getextraspace(L)) = &s;
    luaL_openlibs(L);
    lua_pushcfunction(L, &Print);
    lua_setglobal(L, "print");
    // Scripts must not be able to break the bindings' invariants: no binary chunks (malformed
    // bytecode crashes the machine), and none of the debug functions that reach the registry or
    // rewrite native closures and metatables.
    static const char* const kHarden = R"(
        local load, loadfile = load, loadfile
        _G.load = function(chunk, name, mode, env) return load(chunk, name, "t", env) end
        _G.loadfile = function(file, mode, env) return loadfile(file, "t", env) end
        _G.dofile = function(file)
            local f = assert(loadfile(file, "t"))
            return f()
        end
        for _, name in ipairs({"getregistry", "getupvalue", "setupvalue", "upvaluejoin", "upvalueid",
                               "setmetatable", "getmetatable", "setuservalue", "getuservalue"}) do
            debug[name] = nil
        end
    )";
    if (luaL_loadbufferx(L, kHarden, std::strlen(kHarden), "=harden", "t") != LUA_OK ||
        lua_pcall(L, 0, 0, 0) != LUA_OK) {
        // Open runs inside LuaEnv's constructor. If it throws, ~LuaEnv does not run, so the
        // machine is closed here before the error goes on.
        lua_close(L);
        s.L = nullptr;
        throw StateError("the Lua environment could not be prepared");
    }

    // The environment's loaders come right after the preloaded modules.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    const auto n = static_cast<lua_Integer>(lua_rawlen(L, -1));
    // Moves the entries up by one from the end, so none is overwritten before it has been copied.
    // With four searchers, 4 goes to 5, 3 to 4 and 2 to 3, which leaves place 2 free.
    for (lua_Integer i = n; i >= 2; --i) {
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushcfunction(L, &Searcher);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);

    // The object cache has weak values: it finds a handle that scripts still use but does not keep
    // an unused one from being collected.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    s.objectCache = luaL_ref(L, LUA_REGISTRYINDEX);
    // This cache needs no weak mode, since ~LuaFunction takes out its own entry.
    lua_newtable(L);
    s.functionCache = luaL_ref(L, LUA_REGISTRYINDEX);

    // Metamethods and ordinary methods share one table per kind. The __index functions above
    // decide which of them a script can reach.
    static const luaL_Reg listFns[] = {{"__index", &ListIndexMeta}, {"__newindex", &ListNewIndexMeta},
                                       {"__len", &ListLen},         {"__pairs", &ListPairs},
                                       {"__gc", &ViewGc},           {"Add", &ListAdd},
                                       {"Insert", &ListInsert},     {"RemoveAt", &ListRemoveAt},
                                       {"Clear", &ListClear},       {"Count", &ListLen},
                                       {nullptr, nullptr}};
    static const luaL_Reg mapFns[] = {{"__index", &MapIndexMeta}, {"__newindex", &MapNewIndexMeta},
                                      {"__len", &MapLen},         {"__pairs", &MapPairs},
                                      {"__gc", &ViewGc},          {nullptr, nullptr}};
    static const luaL_Reg eventFns[] = {{"__index", &EventIndexMeta}, {"__call", &EventInvoke},
                                        {"__len", &EventCount},       {"__gc", &ViewGc},
                                        {"Add", &EventAdd},           {"Remove", &EventRemove},
                                        {"Clear", &EventClear},       {"Invoke", &EventInvoke},
                                        {"Count", &EventCount},       {nullptr, nullptr}};
    static const luaL_Reg functionFns[] = {
        {"__call", &FunctionCallMeta}, {"__gc", &FunctionGc}, {nullptr, nullptr}};
    // The places 0, 1 and 2 must agree with the slot that PushView computes.
    MakeMeta(L, s, &s.viewMeta[0], &s.viewMetaPtr[0], UdKind::List, listFns);
    MakeMeta(L, s, &s.viewMeta[1], &s.viewMetaPtr[1], UdKind::Map, mapFns);
    MakeMeta(L, s, &s.viewMeta[2], &s.viewMetaPtr[2], UdKind::Event, eventFns);
    MakeMeta(L, s, &s.functionMeta, &s.functionMetaPtr, UdKind::Function, functionFns);

    // Types are only queued here. Their bindings are built when a script first needs them, or one
    // at a time by WarmUpOne.
    for (const TypeInfo* t : Reflect::Registry::All()) {
        if (!(t->languages & Reflect::kLua)) continue;
        s.warmQueue.push_back(t);
        std::string_view full = t->fullName;
        // Adds each leading part of the name: "A.B.C" gives "A" and "A.B". The full name is left
        // out, as it is the type itself.
        for (std::size_t dot = full.find('.'); dot != std::string_view::npos; dot = full.find('.', dot + 1))
            s.namespaces.emplace(full.substr(0, dot));
    }
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "");
    lua_pushcclosure(L, &NamespaceIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "Native");
    try {
        LoadScriptMethods(L, s);
    } catch (...) {
        // As above, a throw from the constructor means that no destructor will close the machine.
        lua_close(L);
        s.L = nullptr;
        throw;
    }

    OpenProtobuf(L, s);
}

void Close(State& s) {
    // Life is cut off before lua_close, because closing runs the finalisers. These drop native
    // objects, which may in turn release LuaFunction or LuaTable objects; with a null state those
    // leave the dying registry alone.
    lua_State* L = s.L;
    s.life->state = nullptr; // callbacks and tables made from it read as unset from now on
    s.L = nullptr;
    lua_close(L);
    // Cleared only after lua_close, since __gc functions written in scripts run inside it and may
    // still look up types.
    s.bindings.clear();
    s.metas.clear();
    s.classTables.clear();
    s.proto.reset();
}

} // namespace

} // namespace LuaDetail

// --- LuaEnv -------------------------------------------------------------------------------------

LuaEnv::LuaEnv()
    : state_(std::make_unique<State>()) {
    // Life is a counted object apart from the State. LuaFunction and LuaTable objects can outlive
    // this LuaEnv, and they then find a null state in it and not a dangling pointer.
    state_->life = MakeRef<Life>();
    state_->life->state = state_.get();
    Open(*state_);
}

LuaEnv::~LuaEnv() {
    if (state_->L) {
        state_->depth = 0;
        Close(*state_);
    }
}

namespace {
// Used where a disposed environment has to be an error. GetGlobal, GetTable and Tick return
// quietly instead.
lua_State* Running(LuaEnv::State& s) {
    if (!s.L || s.disposeRequested) throw StateError("the Lua environment has been disposed");
    return s.L;
}
} // namespace

// Searcher reads the list at each require, so a loader added later serves the modules that are
// loaded from then on.
void LuaEnv::AddLoader(Loader loader) {
    state_->loaders.push_back(std::move(loader));
}

std::vector<Value> LuaEnv::DoString(std::string_view code, std::string_view chunkName) {
    lua_State* L = Running(*state_);
    // A leading @ marks the name as a file name, so Lua writes it plainly before the line number
    // and not as [string "..."].
    const std::string chunk = "@" + std::string(chunkName);
    if (luaL_loadbufferx(L, code.data(), code.size(), chunk.c_str(), "t") != LUA_OK) {
        // A syntax error is reported before any of the code has run. The message is copied and
        // popped, which leaves the stack as it was.
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "syntax error";
        lua_pop(L, 1);
        throw LuaError(std::move(message));
    }
    return CallLua(*state_, 0);
}

Value LuaEnv::GetGlobal(std::string_view name) {
    if (!state_->L || state_->disposeRequested) return {};
    lua_State* L = state_->L;
    // The globals table is read raw, so a metatable that a script put on it is not consulted and
    // no script code runs.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, -2);
    // Takes the value and the globals table off the stack after the conversion, also when ToValue
    // throws.
    struct Pop {
        lua_State* L;
        ~Pop() { lua_pop(L, 2); }
    } pop{L};
    return ToValue(L, *state_, -1);
}

void LuaEnv::SetGlobal(std::string_view name, const Value& v) {
    lua_State* L = Running(*state_);
    // Written raw, so a __newindex that a script set on the globals table does not run.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(L, name.data(), name.size());
    PushValue(L, *state_, v);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

Ref<LuaTable> LuaEnv::GetTable(std::string_view name) {
    if (!state_->L || state_->disposeRequested) return nullptr;
    lua_State* L = state_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(L, name.data(), name.size());
    // A missing global and one that is not a table both give null.
    if (lua_rawget(L, -2) != LUA_TTABLE) {
        lua_pop(L, 2);
        return nullptr;
    }
    // luaL_ref pops the table, so only the globals table is left to remove. The new LuaTable owns
    // the reference.
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    return MakeRef<LuaTable>(Ref<Object>(state_->life), ref);
}

void LuaEnv::Tick() {
    if (!state_->L || state_->disposeRequested) return;
    // Does one basic step of the garbage collector and not a full collection, so each call costs
    // little and handles are released bit by bit.
    lua_gc(state_->L, LUA_GCSTEP, 0);
}

std::size_t LuaEnv::PendingBindings() const {
    // Counts by looking at the bindings and not at warmNext, because scripts bind types in their
    // own order, ahead of the queue.
    std::size_t n = 0;
    for (const TypeInfo* t : state_->warmQueue)
        if (!state_->bindings.contains(t)) ++n;
    return state_->L ? n : 0;
}

// Builds one binding per call, so the cost can be spread over time. Types that scripts have
// already bound are passed over without using up the call. False means that the queue is at its
// end or the machine is closed.
bool LuaEnv::WarmUpOne() {
    State& s = *state_;
    if (!s.L) return false;
    while (s.warmNext < s.warmQueue.size()) {
        const TypeInfo* t = s.warmQueue[s.warmNext++];
        if (s.bindings.contains(t)) continue;
        EnsureBinding(s.L, s, t);
        return true;
    }
    return false;
}

void LuaEnv::LoadProtoSchema(std::string_view descriptorSet) {
    // Called only for its check: it throws if the environment has been disposed.
    Running(*state_);
    LoadProto(*state_, descriptorSet);
}

void LuaEnv::Dispose() {
    State& s = *state_;
    // A second Dispose finds no machine and does nothing.
    if (!s.L) return;
    if (s.depth > 0) {
        // A script disposes the environment it runs in: end it when the outermost call returns.
        s.disposeRequested = true;
        return;
    }
    Close(s);
}

bool LuaEnv::IsDisposed() const noexcept {
    // A pending dispose already counts, although the machine still runs until the outermost call
    // returns.
    return !state_->L || state_->disposeRequested;
}
std::size_t LuaEnv::HeapBytes() const noexcept {
    return state_->heapBytes;
}

std::string LuaEnv::CallerPlace() {
    lua_Debug ar;
    // Level 0 is the native function that is running and level 1 is what called it. The result is
    // empty when no bound member is running on this thread, or when level 1 has no line, as with a
    // C function. Otherwise it reads like "chunk:12".
    if (!LuaDetail::tCaller || !lua_getstack(LuaDetail::tCaller, 1, &ar) ||
        !lua_getinfo(LuaDetail::tCaller, "Sl", &ar) || ar.currentline <= 0)
        return {};
    return std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
}

// --- LuaTable -----------------------------------------------------------------------------------

namespace {

// LuaTable stores its link as Ref<Object>, so the cast is right only if the constructor was given
// a Life.
State* TableState(const Ref<Object>& life) {
    return static_cast<Life*>(life.Get())->state;
}

// Makes one named method of a Lua table look like a Function. It holds a count on the LuaTable, so
// the table lives as long as this callback.
class TableMethod final : public Function {
public:
    TableMethod(Ref<LuaTable> table, std::string name)
        : table_(std::move(table))
        , name_(std::move(name)) {}
    bool Valid() const override { return table_->Valid(); }
    Value::List Invoke(std::span<const Value> args) override {
        if (!table_->Valid()) return {};
        Value r = table_->CallMethod(name_, args);
        // CallMethod has already folded the results into one Value. None becomes an empty list. A
        // method that returns 3 and 4 gives a list with one element, which is itself the list 3,
        // 4.
        return r.IsNone() ? Value::List{} : Value::List{std::move(r)};
    }

private:
    Ref<LuaTable> table_;
    std::string name_;
};

} // namespace

// Takes over ref, a registry reference to the table, which the destructor releases if the
// environment still exists.
LuaTable::LuaTable(Ref<Object> life, int ref)
    : life_(std::move(life))
    , ref_(ref) {}

LuaTable::~LuaTable() {
    State* s = TableState(life_);
    if (s && s->L) luaL_unref(s->L, LUA_REGISTRYINDEX, ref_);
}

bool LuaTable::Valid() const {
    State* s = TableState(life_);
    return s && s->L && !s->disposeRequested;
}

Value LuaTable::Get(std::string_view key) {
    if (!Valid()) return {};
    State& s = *TableState(life_);
    // The key is read raw, so a field that the table inherits through its metatable gives None
    // here. CallMethod does follow the metatable.
    lua_rawgeti(s.L, LUA_REGISTRYINDEX, ref_);
    lua_pushlstring(s.L, key.data(), key.size());
    lua_rawget(s.L, -2);
    struct Pop {
        lua_State* L;
        ~Pop() { lua_pop(L, 2); }
    } pop{s.L};
    return LuaDetail::ToValue(s.L, s, -1);
}

void LuaTable::Set(std::string_view key, const Value& v) {
    // Unlike Get, which returns None on a disposed environment, a write throws, so that it is not
    // lost unnoticed.
    if (!Valid()) throw StateError("the Lua environment has been disposed");
    State& s = *TableState(life_);
    lua_rawgeti(s.L, LUA_REGISTRYINDEX, ref_);
    lua_pushlstring(s.L, key.data(), key.size());
    PushValue(s.L, s, v);
    lua_rawset(s.L, -3);
    lua_pop(s.L, 1);
}

Value LuaTable::CallMethod(std::string_view name, std::span<const Value> args) {
    if (!Valid()) return {};
    State& s = *TableState(life_);
    lua_State* L = s.L;
    luaL_checkstack(L, static_cast<int>(args.size()) + 4, "too many arguments");
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    lua_pushlstring(L, name.data(), name.size());
    lua_gettable(L, -2); // through the table's metatable: a class's method
    if (lua_isnil(L, -1)) {
        // The nil and the table are popped before the throw, so a failed lookup leaves nothing on
        // the stack.
        lua_pop(L, 2);
        throw KeyError("the table has no method '" + std::string(name) + "'");
    }
    lua_insert(L, -2); // function, self
    for (const Value& a : args) PushValue(L, s, a);
    // The table itself goes along as self, hence one more argument than the caller gave. With two
    // arguments CallLua is told three.
    return Collapse(CallLua(s, static_cast<int>(args.size()) + 1));
}

Value LuaTable::ToValue() {
    if (!Valid()) return {};
    State& s = *TableState(life_);
    lua_rawgeti(s.L, LUA_REGISTRYINDEX, ref_);
    struct Pop {
        lua_State* L;
        ~Pop() { lua_pop(L, 1); }
    } pop{s.L};
    // The contents are converted as for an argument: a sequence becomes a list and other tables a
    // map, so later changes to the result do not reach the Lua table.
    return LuaDetail::ToValue(s.L, s, -1);
}

Ref<Function> LuaTable::MethodFunction(std::string_view name) {
    // The name is not looked up yet. Each Invoke finds the method anew, so one that a script
    // replaces later is used from then on, and a missing one shows as a KeyError at the call.
    return MakeRef<TableMethod>(Ref<LuaTable>(this), std::string(name));
}

} // namespace Engine
