// Values crossing between C++ and JavaScript: one frame of a call, in either direction.
//
// A NativeCall is a script's call of native code: the arguments are read with Get*(i), counting
// from 0 without the receiver, and the results are pushed; a second push makes the script see
// `[result, out...]`. A ScriptCall is native code's call into a script: the arguments are pushed,
// then Invoke() leaves the script's result as value 0. Convert<T> maps C++ types to both:
//
//   none -> null/undefined         bool -> boolean          8..32-bit integers, float, double -> number
//   64-bit integers -> BigInt (a safe integral number is accepted)   std::string -> string
//   Bytes -> Uint8Array (copied)   Ref<T> -> the object's one wrapper   ScriptObject -> itself
//   Callback<Sig> -> function (a script function becomes a callback that reads as unset once its
//   environment is disposed)       std::optional<T> -> null or T        std::vector<T> -> array
//   std::map / std::unordered_map with text keys -> plain object   Engine::Value -> see GetValue
//   a record of the type table (a value type) -> a copy of it, or a plain object of its fields
// A none value reads as an empty string and empty bytes; every other kind is strict.
//
// A value that does not fit throws ArgumentError naming the argument; the script receives it as
// an exception of that type. Frames live on the stack of the call they serve and never outlive it.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/base/error.h"
#include "engine/base/object.h"
#include "engine/js/script_object.h"
#include "engine/reflect/marshal.h"
#include "engine/reflect/value.h"

#include <cstdint>
#include <forward_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine::Js {

class Environment;
class NativeCall;
struct ClassDef;

/// Native code that a script calls: reads its arguments from call, pushes its results.
/// data is what the binding registered with it (a method's table entry, a callback's target).
using NativeFn = void (*)(NativeCall& call, const void* data);

/// What a script value is, as native code asks.
enum class ValueType : std::uint8_t {
    None, // undefined, null, or a missing argument
    Bool,
    Number,
    BigInt,
    String,
    Bytes, // Uint8Array
    Array,
    Function,
    Native, // the wrapper of an Engine::Object
    Record, // a copy of a value of a value type of the type table (a vector, a colour)
    Class,  // a class of Native: the type itself
    Object, // any other object
    Other,  // a symbol
};

class Frame {
public:
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    /// The number of values to read (a script call's arguments, or 1 for a result).
    int Count() const noexcept { return inCount_; }
    ValueType TypeOf(int i) const;
    bool IsNone(int i) const { return TypeOf(i) == ValueType::None; }
    /// The value's type in the script's words ("number", "null", "Engine.SceneObject"), for
    /// messages.
    std::string DescribeArg(int i) const;
    /// An integral number, or a BigInt.
    bool IsInteger(int i) const;

    bool GetBool(int i) const;
    /// An integral number or a BigInt that fits.
    std::int64_t GetInt(int i) const;
    std::uint64_t GetUInt(int i) const;
    double GetFloat(int i) const;
    /// Valid until the frame ends.
    std::string_view GetString(int i);
    /// A Uint8Array's contents (copied), valid until the frame ends.
    std::string_view GetBytes(int i);
    /// The object of a native wrapper, alive or destroyed; null for none. Throws unless the value
    /// is a wrapper of type (any class when type is null).
    Object* GetObject(int i, const ClassDef* type = nullptr) const;
    /// Any object or function; an invalid handle for none.
    ScriptObject GetScript(int i) const;
    /// The target of a native callback that was pushed as a function, else null.
    Object* GetNativeCallback(int i) const;
    /// The length of an array.
    std::size_t GetLength(int i) const;

    void PushNone();
    void PushBool(bool v);
    void PushInt(std::int64_t v); // as a number
    void PushBigInt(std::int64_t v);
    void PushBigUInt(std::uint64_t v);
    void PushFloat(double v);
    void PushString(std::string_view v);
    void PushBytes(std::string_view v);
    /// A Uint8Array over bytes themselves (writes go both ways); keeper keeps them alive and in
    /// place until the script's buffer is collected, on whatever thread the collector uses.
    void PushBytesView(std::span<std::uint8_t> bytes, std::shared_ptr<void> keeper);
    /// The object's wrapper (always the same one while the script holds it); null for none.
    /// type is the static type; the wrapper gets the most derived bound class.
    void PushObject(Object* o, const ClassDef* type = nullptr);
    /// The object itself when it belongs to this environment, else a cross-environment reference
    /// (a dead object once its environment is disposed).
    void PushScript(const ScriptObject& v);
    /// True when v belongs to the environment that this frame runs in.
    bool IsLocal(const ScriptObject& v) const;
    /// A script function that calls fn(call, holder.Get()); it keeps holder alive.
    void PushFunction(NativeFn fn, Ref<Object> holder);
    /// Pushes an array made of the last n values pushed.
    void PushArray(int n);
    /// Pushes a plain object made of the last n key and value pairs pushed (2n values; keys are
    /// read as text).
    void PushMap(int n);
    /// Makes element j of array i the next value to read, and returns its index (an array of
    /// values is read element by element through this).
    int ReadElement(int i, std::size_t j);
    /// The own enumerable keys of object i, in order.
    std::vector<std::string> GetKeys(int i) const;
    /// Makes property key of object i the next value to read, and returns its index.
    int ReadProperty(int i, std::string_view key);

    // ---- values of the type table (what the bindings made from it use) ----

    /// The value as an Engine::Value, read as type where that matters (a number where an integer
    /// is wanted, the keys of a map); any type when null. Objects, records,
    /// classes and functions are themselves; arrays and plain objects are copied as lists and
    /// maps. Throws ConversionError for what cannot pass (a symbol, a cycle).
    Value GetValue(int i, const Reflect::TypeRef* type = nullptr);
    /// The value at i as GetValue reads it, a plain object's members as the fields of the value
    /// type type (so that a record can be built from it).
    Value GetRecordValue(int i, const Reflect::TypeInfo* type);
    /// v as a script value; 64-bit integers of type (and integers beyond 2^53 of no type) as BigInt.
    void PushValue(const Value& v, const Reflect::TypeRef* type = nullptr);
    /// The data of the record at i when it is one of type (of any type when null), else null.
    /// Valid while the frame lives.
    void* GetRecord(int i, const Reflect::TypeInfo* type) const;
    /// The type of the record at i, or null when it is none.
    const Reflect::TypeInfo* RecordType(int i) const;
    /// A copy of the record at data, of the value type type.
    void PushRecord(const void* data, const Reflect::TypeInfo* type);
    /// The type that the class at i stands for (Native.Probe.Fixture), else null.
    const Reflect::TypeInfo* GetClass(int i) const;
    /// The class of type under Native; none when scripts cannot see the type.
    void PushClass(const Reflect::TypeInfo* type);
    /// The object's wrapper, of the most derived class that scripts see; type is its static type.
    void PushTableObject(Object* o, const Reflect::TypeInfo* type);
    /// A live view of the list, map or event field at address (of type type): owner keeps the
    /// field in place and, when it is an Engine object, must be alive while the view is used.
    void PushView(void* address, const Reflect::TypeRef& type, Ref<Object> owner);

    template <class T>
    T Get(int i);
    template <class T>
    void Push(const T& v);

protected:
    enum class Mode : std::uint8_t { Native, Script };
    explicit Frame(Mode mode) noexcept
        : mode_(mode) {}
    ~Frame();

    void* cx_ = nullptr;
    void* args_ = nullptr;     // Native: the arguments (vp + 2)
    void* vp_ = nullptr;       // Native: callee, this, arguments
    std::size_t base_ = 0;     // where this frame's values begin on the shared value stack
    std::size_t inBase_ = 0;   // Script: where the values to read begin
    int argc_ = 0;             // Native: the arguments the script passed
    int inCount_ = 0;          // values to read, including those added by ReadElement
    int outCount_ = 0;         // values pushed
    void* elements_ = nullptr; // array elements being read (made on first use)
    Mode mode_;
    std::forward_list<std::string> texts_;
};

/// A script's call of native code. The environment makes one per call.
class NativeCall final : public Frame {
public:
    NativeCall(void* cx, unsigned argc, void* vp) noexcept;
    ~NativeCall();

    /// The receiver: a wrapper of type (any class when null), alive unless allowDestroyed.
    /// Throws NullError for a destroyed object, ArgumentError for another receiver.
    Object* SelfObject(const ClassDef* type, bool allowDestroyed = false) const;
    /// True when the script called with `new`.
    bool IsConstruct() const noexcept;
    /// The receiver's Engine object, unchecked (alive or not); null when `this` is none.
    Object* ReceiverObject() const;
    /// The receiver's record when it is one of type, else null.
    void* ReceiverRecord(const Reflect::TypeInfo* type) const;
    /// What keeps the receiver's fields in place: its object, or the record's copy; else null.
    Ref<Object> ReceiverHolder() const;
    /// The receiver in the script's words, for messages.
    std::string DescribeReceiver() const;
    /// Makes the receiver argument 0, before the others (an extension method's first parameter).
    void ReceiverAsFirstArgument() noexcept;
    /// Hands the results to the script (the environment calls it after the native function).
    void Finish();
};

/// Native code's call into a script: one outermost-call scope. While it lives, the script's
/// environment stays open; when the outermost one ends, promise jobs run.
class ScriptCall final : public Frame {
public:
    /// A call of the object (a function) or of its members. Throws StateError when invalid.
    explicit ScriptCall(const ScriptObject& target);
    /// A call into the environment's global scope or modules.
    explicit ScriptCall(const Environment& env);
    ~ScriptCall();

    /// Calls the target with the pushed arguments (this = undefined).
    void Invoke();
    /// Calls the target's method name with the pushed arguments.
    void InvokeMethod(std::string_view name);
    void GetProperty(std::string_view name);
    /// Sets the property to the value pushed last.
    void SetProperty(std::string_view name);
    /// Runs text as a classic script under the chunk name; the completion value is value 0.
    void Evaluate(std::string_view text, std::string_view chunk);
    /// Loads and runs the module if needed; its export name is value 0 (KeyError when missing).
    void ReadExport(std::string_view specifier, std::string_view name);
    void RunModule(std::string_view specifier);

    template <class T>
    T Result() {
        return Get<T>(0);
    }

private:
    void Enter();
    Ref<Object> state_;
    Ref<Object> target_;
    void* oldRealm_ = nullptr;
};

// ---- conversions ------------------------------------------------------------------------------

template <class T>
struct Convert; // no conversion for this type: bind it through the type table

namespace Detail {
[[noreturn]] void ThrowRange(int i, std::int64_t v, std::int64_t min, std::int64_t max);
} // namespace Detail

template <>
struct Convert<bool> {
    static bool Get(Frame& f, int i) { return f.GetBool(i); }
    static void Push(Frame& f, bool v) { f.PushBool(v); }
};

template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Convert<T> {
    static T Get(Frame& f, int i) {
        if constexpr (sizeof(T) == 8) {
            if constexpr (std::is_signed_v<T>)
                return static_cast<T>(f.GetInt(i));
            else
                return static_cast<T>(f.GetUInt(i));
        } else {
            const std::int64_t v = f.GetInt(i);
            if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                Detail::ThrowRange(i, v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
            return static_cast<T>(v);
        }
    }
    static void Push(Frame& f, T v) {
        if constexpr (sizeof(T) == 8) {
            if constexpr (std::is_signed_v<T>)
                f.PushBigInt(v);
            else
                f.PushBigUInt(v);
        } else {
            f.PushInt(static_cast<std::int64_t>(v));
        }
    }
};

template <class T>
    requires std::is_enum_v<T>
struct Convert<T> {
    using U = std::underlying_type_t<T>;
    static T Get(Frame& f, int i) { return static_cast<T>(Convert<U>::Get(f, i)); }
    static void Push(Frame& f, T v) { Convert<U>::Push(f, static_cast<U>(v)); }
};

template <class T>
    requires std::is_floating_point_v<T>
struct Convert<T> {
    static T Get(Frame& f, int i) { return static_cast<T>(f.GetFloat(i)); }
    static void Push(Frame& f, T v) { f.PushFloat(static_cast<double>(v)); }
};

template <>
struct Convert<std::string> {
    static std::string Get(Frame& f, int i) { return std::string(f.GetString(i)); }
    static void Push(Frame& f, std::string_view v) { f.PushString(v); }
};
template <>
struct Convert<std::string_view> {
    static void Push(Frame& f, std::string_view v) { f.PushString(v); }
};
template <>
struct Convert<const char*> {
    static void Push(Frame& f, const char* v) { f.PushString(v); }
};
template <std::size_t N>
struct Convert<char[N]> {
    static void Push(Frame& f, const char* v) { f.PushString(v); }
};

template <>
struct Convert<Bytes> {
    static Bytes Get(Frame& f, int i) {
        auto s = f.GetBytes(i);
        return Bytes(s.begin(), s.end());
    }
    static void Push(Frame& f, const Bytes& v) {
        f.PushBytes(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
    }
};

template <>
struct Convert<std::nullptr_t> {
    static void Push(Frame& f, std::nullptr_t) { f.PushNone(); }
};

template <class T>
    requires std::is_base_of_v<Object, T>
struct Convert<Ref<T>> {
    static Ref<T> Get(Frame& f, int i) {
        Object* o = f.GetObject(i);
        if (!o) return nullptr;
        T* t = dynamic_cast<T*>(o);
        if (!t)
            throw ArgumentError("argument " + std::to_string(i + 1) + ": expected " + typeid(T).name() +
                                ", got " + f.DescribeArg(i));
        return Ref<T>(t);
    }
    static void Push(Frame& f, const Ref<T>& v) { f.PushObject(v.Get()); }
};

template <>
struct Convert<Value> {
    static Value Get(Frame& f, int i) { return f.GetValue(i); }
    static void Push(Frame& f, const Value& v) { f.PushValue(v); }
};

/// A value type of the type table (a record): a copy, or a plain object of its fields.
template <class T>
    requires(Reflect::Marshal<T>::type.kind == Reflect::Kind::Struct)
struct Convert<T> {
    static T Get(Frame& f, int i) {
        if (void* data = f.GetRecord(i, Reflect::TypeOf<T>())) return *static_cast<T*>(data);
        return Reflect::Marshal<T>::From(f.GetValue(i, Reflect::TypeRefOf<T>()));
    }
    static void Push(Frame& f, const T& v) { f.PushRecord(&v, Reflect::TypeOf<T>()); }
};

template <>
struct Convert<ScriptObject> {
    static ScriptObject Get(Frame& f, int i) { return f.GetScript(i); }
    static void Push(Frame& f, const ScriptObject& v) { f.PushScript(v); }
};

template <class T>
struct Convert<std::optional<T>> {
    static std::optional<T> Get(Frame& f, int i) {
        if (f.IsNone(i)) return std::nullopt;
        return Convert<T>::Get(f, i);
    }
    static void Push(Frame& f, const std::optional<T>& v) {
        if (v)
            Convert<T>::Push(f, *v);
        else
            f.PushNone();
    }
};

template <class T>
    requires(!std::is_same_v<T, std::uint8_t>)
struct Convert<std::vector<T>> {
    static std::vector<T> Get(Frame& f, int i) {
        std::vector<T> out;
        if (f.IsNone(i)) return out;
        const std::size_t n = f.GetLength(i);
        out.reserve(n);
        for (std::size_t j = 0; j < n; ++j) out.push_back(Convert<T>::Get(f, f.ReadElement(i, j)));
        return out;
    }
    static void Push(Frame& f, const std::vector<T>& v) {
        for (const T& e : v) Convert<T>::Push(f, e);
        f.PushArray(static_cast<int>(v.size()));
    }
};

template <class M>
struct ConvertTextMap {
    using T = typename M::mapped_type;
    static M Get(Frame& f, int i) {
        M out;
        if (f.IsNone(i)) return out;
        for (const std::string& key : f.GetKeys(i))
            out.emplace(key, Convert<T>::Get(f, f.ReadProperty(i, key)));
        return out;
    }
    static void Push(Frame& f, const M& m) {
        for (const auto& [k, v] : m) {
            f.PushString(k);
            Convert<T>::Push(f, v);
        }
        f.PushMap(static_cast<int>(m.size()));
    }
};
template <class T, class C, class A>
struct Convert<std::map<std::string, T, C, A>> : ConvertTextMap<std::map<std::string, T, C, A>> {};
template <class T, class H, class E, class A>
struct Convert<std::unordered_map<std::string, T, H, E, A>>
    : ConvertTextMap<std::unordered_map<std::string, T, H, E, A>> {};

/// The callback target that a script function becomes for one signature.
template <class Signature>
class ScriptTarget;

template <class R, class... A>
class ScriptTarget<R(A...)> final : public Callback<R(A...)>::Target {
public:
    explicit ScriptTarget(ScriptObject function)
        : fn_(std::move(function)) {}
    ~ScriptTarget() override { fn_.ForgetTarget(Key()); }
    bool Valid() const override { return fn_.Valid(); }
    R Invoke(A... args) override { return fn_.template Call<R>(args...); }
    const ScriptObject& Function() const noexcept { return fn_; }
    static const void* Key() noexcept { return &typeid(Callback<R(A...)>); }

private:
    ScriptObject fn_;
};

template <class R, class... A>
struct Convert<Callback<R(A...)>> {
    using CB = Callback<R(A...)>;
    using Target = typename CB::Target;

    static CB Get(Frame& f, int i) {
        if (f.IsNone(i)) return CB();
        if (auto* t = dynamic_cast<Target*>(f.GetNativeCallback(i))) return CB(Ref<Target>(t));
        ScriptObject fn = f.GetScript(i);
        if (!fn.IsFunction())
            throw ArgumentError("argument " + std::to_string(i + 1) + ": expected a function, got " +
                                f.DescribeArg(i));
        const void* key = ScriptTarget<R(A...)>::Key();
        if (auto* known = static_cast<Target*>(fn.FindTarget(key))) return CB(Ref<Target>(known));
        auto made = MakeRef<ScriptTarget<R(A...)>>(fn);
        fn.RememberTarget(key, made.Get());
        return CB(Ref<Target>(made));
    }

    static void Push(Frame& f, const CB& cb) {
        const Ref<Target>& t = cb.GetTarget();
        if (!t) return f.PushNone();
        // A function of this environment is itself; any other callback (also another
        // environment's function) is called through the callback, which checks that it is set.
        if (auto* s = dynamic_cast<ScriptTarget<R(A...)>*>(t.Get()); s && f.IsLocal(s->Function()))
            return f.PushScript(s->Function());
        f.PushFunction(&Call, Ref<Object>(t));
    }

private:
    static void Call(NativeCall& c, const void* data) {
        CB cb(Ref<Target>(static_cast<Target*>(const_cast<void*>(data))));
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            if constexpr (std::is_void_v<R>)
                cb(c.Get<std::decay_t<A>>(static_cast<int>(I))...);
            else
                c.Push<std::decay_t<R>>(cb(c.Get<std::decay_t<A>>(static_cast<int>(I))...));
        }(std::index_sequence_for<A...>{});
    }
};

template <class T>
T Frame::Get(int i) {
    return Convert<std::decay_t<T>>::Get(*this, i);
}
template <class T>
void Frame::Push(const T& v) {
    Convert<std::decay_t<T>>::Push(*this, v);
}

// ---- ScriptObject's typed members -------------------------------------------------------------

template <class R, class... A>
R ScriptObject::Call(const A&... args) const {
    ScriptCall call(*this);
    (call.Push(args), ...);
    call.Invoke();
    if constexpr (!std::is_void_v<R>) return call.Result<R>();
}

template <class R, class... A>
R ScriptObject::CallMethod(std::string_view name, const A&... args) const {
    ScriptCall call(*this);
    (call.Push(args), ...);
    call.InvokeMethod(name);
    if constexpr (!std::is_void_v<R>) return call.Result<R>();
}

template <class T>
T ScriptObject::Get(std::string_view name) const {
    ScriptCall call(*this);
    call.GetProperty(name);
    return call.Result<T>();
}

template <class T>
void ScriptObject::Set(std::string_view name, const T& value) const {
    ScriptCall call(*this);
    call.Push(value);
    call.SetProperty(name);
}

} // namespace Engine::Js
