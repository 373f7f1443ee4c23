// Marshal<T>: how a C++ type crosses to scripts. Each specialisation gives its TypeRef, reads an
// argument from a Call, pushes a result to it, and converts to and from a Value. The generated
// thunks use only these, so adding a kind of value means adding one specialisation here (or, for
// a type of a higher layer, in that layer's header).
//
// What crosses: bool, integers, float, double, enumerations, char types, std::string (and
// string_view arguments), Bytes, system clock times, Ref<T> and T* of bound classes, bound
// structs by value, std::vector, std::map, std::unordered_map, std::optional, std::tuple and
// std::pair (several results), Callback<Sig>, Event<A...> (as fields), Value, const TypeInfo*.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/reflect/call.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine::Reflect {

// Declared without a body, so a type that no specialisation matches fails to compile where it is
// used. A class not derived from Object and without a more exact specialisation is taken as a
// bound struct.
template <class T>
struct Marshal;

// Const and references are stripped, so const std::string& and std::string share one description.
// The address is a constant, which lets a container's description point at its element's at
// compile time.
template <class T>
constexpr const TypeRef* TypeRefOf() {
    return &Marshal<std::remove_cvref_t<T>>::type;
}

// Separates classes that cross as handles from records that cross by value. The test needs the
// complete class, so a forward declaration of T is not enough where its Marshal is used.
template <class T>
inline constexpr bool kIsObjectClass = std::is_base_of_v<Object, T>;

/// The operations of a handle field (a Ref<T>): emptying it without a call through the object,
/// which the engine does for destroyed components so that handles between them cannot keep
/// each other's memory.
struct HandleOps {
    void (*reset)(void* field);
};

// Live views of containers and events held in fields.
struct ListOps {
    // The operations take untyped pointers and cast them back unchecked, so list must point at the
    // very container type the table was made for. Indices are not checked either: get and erase
    // need i below size, set and insert allow i equal to it.
    std::size_t (*size)(const void* list);
    Value (*get)(const void* list, std::size_t i);
    /// i == size appends.
    void (*set)(void* list, std::size_t i, const Value& v);
    void (*insert)(void* list, std::size_t i, const Value& v);
    void (*erase)(void* list, std::size_t i);
    void (*clear)(void* list);
};
// As with lists, map must point at the exact map type behind the table.
struct MapOps {
    std::size_t (*size)(const void* map);
    /// False when the key is absent (or of a type that no key has).
    bool (*get)(const void* map, const Value& key, Value& out);
    /// A none value erases.
    void (*set)(void* map, const Value& key, const Value& v);
    /// The keys, for walking.
    Value::List (*keys)(const void* map);
    void (*clear)(void* map);
};
struct EventOps {
    void (*add)(void* event, const Value& handler);
    void (*remove)(void* event, const Value& handler);
    void (*clear)(void* event);
    std::size_t (*count)(const void* event);
    void (*invoke)(void* event, std::span<const Value> args);
};

namespace Detail {
[[noreturn]] void ThrowConversion(const TypeRef& wanted, const Value& got);
[[noreturn]] void ThrowRange(const TypeRef& wanted, std::int64_t got);
std::string EncodeUtf8(char32_t c);
/// The single code point of a one-character text (or an integer code).
char32_t DecodeOneChar(std::string_view text);
/// A record of type built from a map of field names (a Lua table, a JSON object), into where.
void StructFromMap(const TypeInfo* type, const Value& map, void* where);
/// A record of type from a Value (a record of that type, or a map), into where (constructed).
void StructFromValue(const TypeInfo* type, const Value& v, void* where);
} // namespace Detail

// --- Plain values ---------------------------------------------------------------------------

template <>
struct Marshal<void> {
    // Only a description: it stands for the result of a function that returns nothing, so there is
    // no value to read or push.
    static constexpr TypeRef type{Kind::Void};
};

template <>
struct Marshal<bool> {
    static constexpr TypeRef type{Kind::Bool};
    static bool Get(Call& c, int i) { return c.GetBool(i); }
    static void Push(Call& c, bool v) { c.PushBool(v); }
    static bool From(const Value& v) { return v.AsBool(); }
    static Value To(bool v) { return Value(v); }
};

// The exclusions leave bool and the character types to their own specialisations. wchar_t has none
// and does not compile, while signed char and unsigned char count as 8-bit integers.
template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char> &&
             !std::is_same_v<I, char16_t> && !std::is_same_v<I, char32_t> && !std::is_same_v<I, wchar_t>)
struct Marshal<I> {
    // Kind, width in bits and signedness: std::uint16_t gives 16 and false.
    static constexpr TypeRef type{Kind::Int, sizeof(I) * 8, std::is_signed_v<I>};
    // Refuses a value that does not fit instead of cutting it: 300 for a std::uint8_t throws,
    // where a bare cast would give 44.
    static I Check(std::int64_t v) {
        if constexpr (sizeof(I) < 8) {
            if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
                v > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
                Detail::ThrowRange(type, v);
        } else if constexpr (!std::is_signed_v<I>) {
            // 64-bit unsigned values above the signed range arrive wrapped; keep the bits.
        }
        return static_cast<I>(v);
    }
    static I Get(Call& c, int i) {
        // The same range test as in Check, repeated here because an argument's error must carry
        // its index i, which Check does not know.
        if constexpr (sizeof(I) < 8) {
            std::int64_t v = c.GetInt(i);
            if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
                v > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
                throw ArgumentMismatch(i, "number in the range of " + Describe(type), std::to_string(v));
            return static_cast<I>(v);
        } else {
            return static_cast<I>(c.GetInt(i));
        }
    }
    static void Push(Call& c, I v) {
        // 64-bit types take their own route so that a language with big integers keeps every bit.
        // The largest std::uint64_t travels as -1 with isSigned false, and the receiver reads the
        // bits back as unsigned.
        if constexpr (sizeof(I) == 8)
            c.PushInt64(static_cast<std::int64_t>(v), std::is_signed_v<I>);
        else
            c.PushInt(static_cast<std::int64_t>(v));
    }
    static I From(const Value& v) { return Check(v.AsInt()); }
    // An unsigned 64-bit value above the signed range is stored as a negative number; From casts
    // it back to the same bits, so the round trip loses nothing.
    static Value To(I v) { return Value(static_cast<std::int64_t>(v)); }
};

template <class F>
    requires std::is_floating_point_v<F>
struct Marshal<F> {
    static constexpr TypeRef type{Kind::Float, sizeof(F) * 8, true};
    // The script's double is rounded to F without a range check. 0.1 read into a float and pushed
    // back comes out as about 0.100000001.
    static F Get(Call& c, int i) { return static_cast<F>(c.GetFloat(i)); }
    static void Push(Call& c, F v) { c.PushFloat(static_cast<double>(v)); }
    static F From(const Value& v) { return static_cast<F>(v.AsFloat()); }
    static Value To(F v) { return Value(static_cast<double>(v)); }
};

template <class C>
    requires(std::is_same_v<C, char> || std::is_same_v<C, char16_t> || std::is_same_v<C, char32_t>)
struct Marshal<C> {
    static constexpr TypeRef type{Kind::Char, sizeof(C) * 8, false};
    // The limit is that of C: a char16_t refuses U+1F600, which needs more than 16 bits, and a
    // char refuses anything above 127 on platforms where char is signed.
    static C Narrow(char32_t v) {
        if (v > static_cast<char32_t>(std::numeric_limits<C>::max()))
            throw ConversionError("character does not fit " + Describe(type));
        return static_cast<C>(v);
    }
    static C Get(Call& c, int i) {
        if (!c.Accepts(i, type)) throw ArgumentMismatch(i, Describe(type));
        // Held outside the try block so that the handler can still describe the argument when its
        // conversion fails.
        Value v = c.GetValue(i, type);
        try {
            return From(v);
        } catch (const ConversionError&) {
            throw ArgumentMismatch(i, Describe(type), v.Describe());
        }
    }
    // Characters leave as UTF-8 text, so one char16_t can become several bytes: U+00E9 goes out as
    // the two bytes C3 A9.
    static void Push(Call& c, C v) { c.PushString(Detail::EncodeUtf8(static_cast<char32_t>(v))); }
    static C From(const Value& v) {
        // An integer is taken as the character's code, so 65 and "A" both give 'A'.
        if (v.GetKind() == Value::Kind::Int) return Narrow(static_cast<char32_t>(v.AsInt()));
        return Narrow(Detail::DecodeOneChar(v.AsString()));
    }
    static Value To(C v) { return Value(Detail::EncodeUtf8(static_cast<char32_t>(v))); }
};

template <class E>
    requires std::is_enum_v<E>
struct Marshal<E> {
    // TypeOf is stored as a function and not called here, which keeps the description a
    // compile-time constant; whoever needs the type info calls it.
    static constexpr TypeRef type{Kind::Enum, sizeof(E) * 8, std::is_signed_v<std::underlying_type_t<E>>,
                                  &TypeOf<E>};
    // An enumeration crosses as its number. A number that names no enumerator is kept as it is,
    // here and in From.
    static E Get(Call& c, int i) { return static_cast<E>(c.GetInt(i)); }
    static void Push(Call& c, E v) { c.PushInt(static_cast<std::int64_t>(v)); }
    static E From(const Value& v) { return static_cast<E>(v.AsInt()); }
    static Value To(E v) { return Value(static_cast<std::int64_t>(v)); }
};

template <>
struct Marshal<std::string> {
    static constexpr TypeRef type{Kind::String};
    static std::string Get(Call& c, int i) { return std::string(c.GetString(i)); }
    static void Push(Call& c, const std::string& v) { c.PushString(v); }
    static std::string From(const Value& v) { return v.AsString(); }
    static Value To(const std::string& v) { return Value(v); }
};

// Get gives a view that ends with the call, so a bound function that keeps the text must copy it.
// There is no From, so a string_view serves as a parameter or a result but not as an element read
// back from a Value.
template <>
struct Marshal<std::string_view> {
    static constexpr TypeRef type{Kind::String};
    static std::string_view Get(Call& c, int i) { return c.GetString(i); }
    static void Push(Call& c, std::string_view v) { c.PushString(v); }
    static Value To(std::string_view v) { return Value(v); }
};

/// Bytes that scripts see live, where the language can: a result of this type reaches
/// JavaScript as a Uint8Array over the storage itself. The storage must never change length or
/// move while anyone shares it; an owner that needs other room makes a new storage instead, and
/// views of the old one stay valid but no longer live. As an argument or a Value it is a copy.
struct SharedBytes {
    std::shared_ptr<Bytes> storage;
};

template <>
struct Marshal<SharedBytes> {
    static constexpr TypeRef type{Kind::Bytes};
    static SharedBytes Get(Call& c, int i) {
        auto s = c.GetBytes(i);
        return {std::make_shared<Bytes>(s.begin(), s.end())};
    }
    static void Push(Call& c, const SharedBytes& v) {
        // A missing storage is none, while a storage of length 0 is still bytes, only empty. To
        // keeps the same distinction.
        if (!v.storage) return c.PushNone();
        // The storage goes along as the keeper, so the bytes outlive their C++ owner while a
        // script still holds the view.
        c.PushBytesView(std::span<std::uint8_t>(v.storage->data(), v.storage->size()), v.storage);
    }
    static SharedBytes From(const Value& v) {
        const std::string& s = v.AsString();
        return {std::make_shared<Bytes>(s.begin(), s.end())};
    }
    static Value To(const SharedBytes& v) {
        return v.storage ? Value::FromBytes(std::string(v.storage->begin(), v.storage->end())) : Value();
    }
};

template <>
struct Marshal<Bytes> {
    static constexpr TypeRef type{Kind::Bytes};
    static Bytes Get(Call& c, int i) {
        auto s = c.GetBytes(i);
        return Bytes(s.begin(), s.end());
    }
    static void Push(Call& c, const Bytes& v) {
        c.PushBytes(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
    }
    static Bytes From(const Value& v) {
        const std::string& s = v.AsString();
        return Bytes(s.begin(), s.end());
    }
    static Value To(const Bytes& v) { return Value::FromBytes(std::string(v.begin(), v.end())); }
};

template <>
struct Marshal<std::chrono::system_clock::time_point> {
    using T = std::chrono::system_clock::time_point;
    static constexpr TypeRef type{Kind::DateTime};
    // Seconds count from the system clock's epoch, and fractions survive down to the clock's tick:
    // 1.5 is 1500 milliseconds after it. Infinity and NaN are refused first, because converting
    // them to an integral tick count is undefined.
    static T FromSeconds(double s) {
        if (!std::isfinite(s)) throw ConversionError("a time must be a finite number of seconds");
        return T(std::chrono::duration_cast<T::duration>(std::chrono::duration<double>(s)));
    }
    static double Seconds(T t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }
    static T Get(Call& c, int i) {
        try {
            return FromSeconds(c.GetFloat(i));
        } catch (const ArgumentMismatch&) {
            // ArgumentMismatch is itself a ConversionError, so it has to pass before the next
            // handler, which would rebuild it from its message alone and lose the Got text.
            throw;
        } catch (const ConversionError& e) {
            throw ArgumentMismatch(i, e.Message());
        }
    }
    static void Push(Call& c, T v) { c.PushFloat(Seconds(v)); }
    static T From(const Value& v) { return FromSeconds(v.AsFloat()); }
    static Value To(T v) { return Value(Seconds(v)); }
};

template <>
struct Marshal<Value> {
    static constexpr TypeRef type{Kind::Any};
    static Value Get(Call& c, int i) { return c.GetValue(i, type); }
    static void Push(Call& c, const Value& v) { c.PushValue(v, type); }
    static Value From(const Value& v) { return v; }
    static Value To(const Value& v) { return v; }
};

template <>
struct Marshal<const TypeInfo*> {
    static constexpr TypeRef type{Kind::Type};
    static const TypeInfo* Get(Call& c, int i) {
        Value v = c.GetValue(i, type);
        // None and the null pointer stand for each other in both directions. Any other kind is
        // refused here, where the index is known, before AsType is tried.
        if (v.IsNone()) return nullptr;
        if (v.GetKind() != Value::Kind::Type) throw ArgumentMismatch(i, "type", v.Describe());
        return v.AsType();
    }
    static void Push(Call& c, const TypeInfo* t) { c.PushValue(To(t), type); }
    static const TypeInfo* From(const Value& v) { return v.IsNone() ? nullptr : v.AsType(); }
    static Value To(const TypeInfo* t) { return t ? Value(t) : Value(); }
};

// --- Objects and records -------------------------------------------------------------------

template <class T>
    requires kIsObjectClass<T>
struct Marshal<Ref<T>> {
    // Called through HandleOps, so field must be the address of a Ref to exactly this T.
    static void Reset(void* field) { *static_cast<Ref<T>*>(field) = nullptr; }
    static constexpr HandleOps ops{&Reset};
    // The values are positional: after the type function come element, key, signature and
    // operations. Only the last applies to a handle, so the three before it are null.
    static constexpr TypeRef type{Kind::Object, 0, false, &TypeOf<T>, nullptr, nullptr, nullptr, &ops};
    // GetObject has already checked the class, so a static_cast is enough. None gives an empty
    // Ref.
    static Ref<T> Get(Call& c, int i) { return Ref<T>(static_cast<T*>(c.GetObject(i, TypeOf<T>()))); }
    static void Push(Call& c, const Ref<T>& v) { c.PushObject(v.Get(), TypeOf<T>()); }
    static Ref<T> From(const Value& v) {
        if (v.IsNone()) return nullptr;
        const Ref<Object>& o = v.AsObject();
        // A Value says only that it holds some object, so unlike in Get the class has to be tested
        // here. An object of another class throws, while a none Value has already returned an
        // empty Ref.
        T* t = dynamic_cast<T*>(o.Get());
        if (!t) Detail::ThrowConversion(type, v);
        return Ref<T>(t);
    }
    static Value To(const Ref<T>& v) { return v.IsNull() ? Value() : Value(Ref<Object>(v.Get())); }
};

template <class T>
    requires kIsObjectClass<T>
struct Marshal<T*> {
    // Unlike the Ref form this has no operations, since a raw pointer holds no handle to empty.
    // Code that reads ops from an object's description must allow for null.
    static constexpr TypeRef type{Kind::Object, 0, false, &TypeOf<T>};
    static T* Get(Call& c, int i) { return static_cast<T*>(c.GetObject(i, TypeOf<T>())); }
    static void Push(Call& c, T* v) { c.PushObject(v, TypeOf<T>()); }
    // The Ref made here ends with this statement, so the pointer depends on v or another holder
    // for its object.
    static T* From(const Value& v) { return Marshal<Ref<T>>::From(v).Get(); }
    static Value To(T* v) { return v ? Value(Ref<Object>(v)) : Value(); }
};

/// A bound value type (struct), copied.
template <class T>
    requires(std::is_class_v<T> && !kIsObjectClass<T>)
struct Marshal<T> {
    static constexpr TypeRef type{Kind::Struct, 0, false, &TypeOf<T>};
    // Copies the record out at once, because the storage behind GetStruct lasts only until the
    // call returns.
    static T Get(Call& c, int i) { return *static_cast<T*>(c.GetStruct(i, TypeOf<T>())); }
    static void Push(Call& c, const T& v) { c.PushStruct(&v, TypeOf<T>()); }
    static T From(const Value& v) {
        const TypeInfo* t = TypeOf<T>();
        // A record of exactly this type is copied directly; anything else, such as a map of field
        // names, is built by StructFromValue.
        if (v.StructType() == t) return *static_cast<const T*>(v.StructData());
        // Plain aligned bytes instead of a T, because StructFromValue constructs the record itself
        // and a second construction over a living T would skip the first one's destructor.
        alignas(T) unsigned char buffer[sizeof(T)];
        Detail::StructFromValue(t, v, buffer); // constructs, or throws having built nothing
        T* built = std::launder(reinterpret_cast<T*>(buffer));
        T out(std::move(*built));
        // The buffer is only bytes to the compiler, so the record in it must be destroyed by hand,
        // after its contents have moved to out.
        built->~T();
        return out;
    }
    static Value To(const T& v) { return Value::FromStruct(TypeOf<T>(), &v); }
};

// --- Containers ------------------------------------------------------------------------------

template <class T>
struct Marshal<std::optional<T>> {
    static constexpr TypeRef type{Kind::Optional, 0, false, nullptr, TypeRefOf<T>()};
    static std::optional<T> Get(Call& c, int i) {
        // A missing argument counts as none too, so a script may leave out a trailing optional
        // parameter.
        if (c.IsNone(i)) return std::nullopt;
        return Marshal<T>::Get(c, i);
    }
    static void Push(Call& c, const std::optional<T>& v) {
        if (v)
            Marshal<T>::Push(c, *v);
        else
            c.PushNone();
    }
    static std::optional<T> From(const Value& v) {
        if (v.IsNone()) return std::nullopt;
        return Marshal<T>::From(v);
    }
    static Value To(const std::optional<T>& v) { return v ? Marshal<T>::To(*v) : Value(); }
};

// Holds the untyped operations behind a live list view, which act on the list in place, and the
// conversions of a whole list, which copy every element.
template <class L, class T>
struct ListMarshal {
    static std::size_t Size(const void* l) { return static_cast<const L*>(l)->size(); }
    static Value GetAt(const void* l, std::size_t i) {
        return Marshal<T>::To((*static_cast<const L*>(l))[i]);
    }
    // Assigning one past the end grows the list: with 3 elements, i = 3 appends and i = 2 replaces
    // the last. i must not be larger than the size. The value is converted before the list
    // changes, so a failed conversion leaves the list as it was.
    static void SetAt(void* l, std::size_t i, const Value& v) {
        auto& list = *static_cast<L*>(l);
        if (i == list.size())
            list.push_back(Marshal<T>::From(v));
        else
            list[i] = Marshal<T>::From(v);
    }
    static void InsertAt(void* l, std::size_t i, const Value& v) {
        auto& list = *static_cast<L*>(l);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), Marshal<T>::From(v));
    }
    static void EraseAt(void* l, std::size_t i) {
        auto& list = *static_cast<L*>(l);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    static void ClearAll(void* l) { static_cast<L*>(l)->clear(); }
    static constexpr ListOps ops{&Size, &GetAt, &SetAt, &InsertAt, &EraseAt, &ClearAll};

    static L From(const Value& v) {
        if (v.IsNone()) return {};
        // An empty script table does not show whether it was meant as a list or a map, so an empty
        // map is accepted as an empty list. A map with entries goes on to AsList.
        if (v.GetKind() == Value::Kind::Map && v.AsMap().empty()) return {};
        const auto& items = v.AsList();
        L out;
        out.reserve(items.size());
        for (const auto& item : items) out.push_back(Marshal<T>::From(item));
        return out;
    }
    static Value To(const L& l) {
        Value::List out;
        out.reserve(l.size());
        for (const auto& item : l) out.push_back(Marshal<T>::To(item));
        return Value(std::move(out));
    }
};

// Vectors of std::uint8_t are excluded, so bytes do not cross as a list of numbers through this
// form.
template <class T, class A>
    requires(!std::is_same_v<T, std::uint8_t>)
struct Marshal<std::vector<T, A>> : ListMarshal<std::vector<T, A>, T> {
    using L = std::vector<T, A>;
    static constexpr TypeRef type{Kind::List,     0,       false,   nullptr,
                                  TypeRefOf<T>(), nullptr, nullptr, &ListMarshal<L, T>::ops};
    static L Get(Call& c, int i) {
        Value v = c.GetValue(i, type);
        try {
            // A bad element throws an error that knows nothing of the argument. The handler below
            // wraps it, giving the index, the list's type with the element's message in brackets,
            // and a description of what came.
            return ListMarshal<L, T>::From(v);
        } catch (const ArgumentMismatch&) {
            throw;
        } catch (const ConversionError& e) {
            throw ArgumentMismatch(i, Describe(type) + " (" + e.Message() + ")", v.Describe());
        }
    }
    static void Push(Call& c, const L& v) { c.PushValue(ListMarshal<L, T>::To(v), type); }
    /// The arguments from first on, for a VARIADIC parameter.
    static L Rest(Call& c, int first) {
        // With 5 arguments and first = 2 this reads arguments 2, 3 and 4; when first is at or past
        // the count the result is empty.
        L out;
        for (int i = first; i < c.Count(); ++i) out.push_back(Marshal<T>::Get(c, i));
        return out;
    }
};

// The map counterpart of ListMarshal: GetAt, SetAt, Keys and ClearAll serve live views of a field,
// From and To copy whole maps.
template <class M, class K, class V>
struct MapMarshal {
    static std::size_t Size(const void* m) { return static_cast<const M*>(m)->size(); }
    static bool GetAt(const void* m, const Value& key, Value& out) {
        K k;
        // Only the key's conversion is guarded: a key of the wrong type reads as absent. SetAt,
        // given the same key, lets the error through, since it could not store the entry.
        try {
            k = Marshal<K>::From(key);
        } catch (const ConversionError&) {
            return false;
        }
        const auto& map = *static_cast<const M*>(m);
        auto it = map.find(k);
        if (it == map.end()) return false;
        out = Marshal<V>::To(it->second);
        return true;
    }
    static void SetAt(void* m, const Value& key, const Value& v) {
        auto& map = *static_cast<M*>(m);
        K k = Marshal<K>::From(key);
        // Because none erases, a map whose values may themselves be none cannot be given such an
        // entry this way. Erasing an absent key does nothing.
        if (v.IsNone())
            map.erase(k);
        else
            map.insert_or_assign(std::move(k), Marshal<V>::From(v));
    }
    // Returns copies, so a script may change the map while it walks them; a key can then be gone
    // by the time it is looked up.
    static Value::List Keys(const void* m) {
        Value::List out;
        for (const auto& [k, v] : *static_cast<const M*>(m)) out.push_back(Marshal<K>::To(k));
        return out;
    }
    static void ClearAll(void* m) { static_cast<M*>(m)->clear(); }
    static constexpr MapOps ops{&Size, &GetAt, &SetAt, &Keys, &ClearAll};

    static M From(const Value& v) {
        M out;
        if (v.IsNone()) return out;
        if (v.GetKind() == Value::Kind::List) {
            // A script's array is a map from 1-based integer keys.
            const auto& items = v.AsList();
            // The list "a", "b" becomes 1: "a", 2: "b", so K must be able to take an integer for a
            // non-empty list to convert.
            for (std::size_t i = 0; i < items.size(); ++i)
                out.insert_or_assign(Marshal<K>::From(Value(static_cast<std::int64_t>(i + 1))),
                                     Marshal<V>::From(items[i]));
            return out;
        }
        // Where two script keys convert to the same K, the later entry wins.
        for (const auto& [k, e] : v.AsMap()) out.insert_or_assign(Marshal<K>::From(k), Marshal<V>::From(e));
        return out;
    }
    // The result keeps the container's own walking order: sorted by key for a std::map,
    // unspecified for a std::unordered_map.
    static Value To(const M& m) {
        Value::Map out;
        out.reserve(m.size());
        for (const auto& [k, e] : m) out.emplace_back(Marshal<K>::To(k), Marshal<V>::To(e));
        return Value(std::move(out));
    }
};

// Adds the description and the call side, so that ordered and unordered maps share one
// implementation.
template <class M, class K, class V>
struct MapMarshalFull : MapMarshal<M, K, V> {
    // The value's description comes before the key's, because the element slot that lists use
    // holds a map's value type.
    static constexpr TypeRef type{
        Kind::Map, 0, false, nullptr, TypeRefOf<V>(), TypeRefOf<K>(), nullptr, &MapMarshal<M, K, V>::ops};
    static M Get(Call& c, int i) {
        Value v = c.GetValue(i, type);
        try {
            return MapMarshal<M, K, V>::From(v);
        } catch (const ArgumentMismatch&) {
            throw;
        } catch (const ConversionError& e) {
            throw ArgumentMismatch(i, Describe(type) + " (" + e.Message() + ")", v.Describe());
        }
    }
    static void Push(Call& c, const M& v) { c.PushValue(MapMarshal<M, K, V>::To(v), type); }
};

template <class K, class V, class C, class A>
struct Marshal<std::map<K, V, C, A>> : MapMarshalFull<std::map<K, V, C, A>, K, V> {};
template <class K, class V, class H, class E, class A>
struct Marshal<std::unordered_map<K, V, H, E, A>> : MapMarshalFull<std::unordered_map<K, V, H, E, A>, K, V> {
};

// --- Several results -------------------------------------------------------------------------

template <class... T>
struct TupleMarshal {
    // The descriptions of the elements in order; type points at this array and carries its length,
    // as the array alone does not tell it.
    static constexpr const TypeRef* elements[] = {TypeRefOf<T>()...};
    static constexpr TypeRef type{Kind::Tuple, 0,       false,   nullptr,  nullptr,
                                  nullptr,     nullptr, nullptr, elements, sizeof...(T)};
    template <class Tup>
    static void Push(Call& c, const Tup& v) {
        // The comma fold runs left to right, so element 0 is pushed first and becomes the first
        // result.
        std::apply([&](const auto&... e) { (Marshal<std::remove_cvref_t<decltype(e)>>::Push(c, e), ...); },
                   v);
    }
    template <class Tup>
    static Value To(const Tup& v) {
        Value::List out;
        std::apply(
            [&](const auto&... e) { (out.push_back(Marshal<std::remove_cvref_t<decltype(e)>>::To(e)), ...); },
            v);
        return Value(std::move(out));
    }
    template <class Tup, std::size_t... I>
    static Tup FromList(const Value& v, std::index_sequence<I...>) {
        const Value none;
        // Elements beyond the list read as none, and a value that is no list stands as the first
        // element: 5 read as a pair gives 5 and none. A list is always taken as the row of
        // results, never as the first element by itself.
        auto at = [&](std::size_t i) -> const Value& {
            if (v.GetKind() != Value::Kind::List) return i == 0 ? v : none;
            const auto& l = v.AsList();
            return i < l.size() ? l[i] : none;
        };
        return Tup(Marshal<std::tuple_element_t<I, Tup>>::From(at(I))...);
    }
};

template <class... T>
struct Marshal<std::tuple<T...>> : TupleMarshal<T...> {
    static std::tuple<T...> From(const Value& v) {
        return TupleMarshal<T...>::template FromList<std::tuple<T...>>(v, std::index_sequence_for<T...>{});
    }
};
template <class A, class B>
struct Marshal<std::pair<A, B>> : TupleMarshal<A, B> {
    static std::pair<A, B> From(const Value& v) {
        return TupleMarshal<A, B>::template FromList<std::pair<A, B>>(v, std::index_sequence<0, 1>{});
    }
};

// --- Functions -------------------------------------------------------------------------------

template <class Sig>
struct SignatureOf;
template <class R, class... A>
struct SignatureOf<R(A...)> {
    // The closing null keeps the array from being empty for a function without parameters. It is
    // not counted in the Signature's length.
    static constexpr const TypeRef* params[] = {TypeRefOf<A>()..., nullptr};
    static constexpr Signature value{TypeRefOf<R>(), params, sizeof...(A)};
};

// Tells which result types spread over several script results; pairs count as well as tuples.
template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};
template <class A, class B>
struct IsTuple<std::pair<A, B>> : std::true_type {};

/// A function's results as R: all of them for a tuple, else the first.
template <class R>
R ResultFrom(Value::List results) {
    // A void R drops whatever the function returned. For a single R the results after the first
    // are dropped, and no result at all reads as none, which an optional R turns into an empty
    // one.
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (IsTuple<std::remove_cvref_t<R>>::value) {
        return Marshal<std::remove_cvref_t<R>>::From(Value(std::move(results)));
    } else {
        static const Value none;
        return Marshal<std::remove_cvref_t<R>>::From(results.empty() ? none : results[0]);
    }
}

/// A native callback seen from a script.
template <class R, class... A>
class NativeFunction final : public Function {
public:
    explicit NativeFunction(Callback<R(A...)> cb)
        : cb_(std::move(cb)) {}
    bool Valid() const override { return static_cast<bool>(cb_); }
    Value::List Invoke(std::span<const Value> args) override {
        // Apply gives one Value whatever R is, and the branches below spread it: a tuple's list
        // becomes separate results, void becomes no result, and anything else a list of one.
        Value r = Apply(args, std::index_sequence_for<A...>{});
        if constexpr (IsTuple<std::remove_cvref_t<R>>::value)
            return std::move(r.AsList());
        else if constexpr (std::is_void_v<R>)
            return {};
        else
            return Value::List{std::move(r)};
    }
    const Callback<R(A...)>& Get() const { return cb_; }

private:
    template <std::size_t... I>
    Value Apply(std::span<const Value> args, std::index_sequence<I...>) {
        static const Value none;
        // A script may pass fewer arguments than the callback takes, in which case the rest read
        // as none; extra ones are ignored.
        auto at = [&](std::size_t i) -> const Value& { return i < args.size() ? args[i] : none; };
        if constexpr (std::is_void_v<R>) {
            cb_(Marshal<std::remove_cvref_t<A>>::From(at(I))...);
            return {};
        } else {
            // The converted arguments are temporaries that live until cb_ returns, so a callback
            // that takes references must not keep them.
            return Marshal<std::remove_cvref_t<R>>::To(cb_(Marshal<std::remove_cvref_t<A>>::From(at(I))...));
        }
    }
    Callback<R(A...)> cb_;
};

/// A script's function behind a native callback. One script function gives one target per
/// signature, so callbacks made from it compare equal (and an event can remove it).
template <class R, class... A>
class ScriptTarget final : public Callback<R(A...)>::Target {
public:
    explicit ScriptTarget(Ref<Function> fn)
        : fn_(std::move(fn)) {}
    // The function still remembers this target under the key. Without this the next For would be
    // handed a target that no longer exists. fn_ is still held while the destructor's body runs.
    ~ScriptTarget() override { fn_->ForgetTarget(Key()); }
    // The address of a constant that exists once per signature serves as the key, so signatures
    // are told apart without any registry.
    static const void* Key() { return &SignatureOf<R(A...)>::value; }

    static Callback<R(A...)> For(const Ref<Function>& fn) {
        // The key stands for one signature, so a target found under it is of this very class and a
        // static_cast is enough.
        if (auto* cached = static_cast<ScriptTarget*>(fn->FindTarget(Key())))
            return Callback<R(A...)>(Ref<typename Callback<R(A...)>::Target>(cached));
        auto target = MakeRef<ScriptTarget>(fn);
        fn->RememberTarget(Key(), target.Get());
        return Callback<R(A...)>(Ref<typename Callback<R(A...)>::Target>(target));
    }
    bool Valid() const override { return fn_->Valid(); }
    R Invoke(A... args) override {
        // The extra element avoids an array of length zero when there are no parameters, and the
        // span leaves it out: two arguments make three Values, of which two are passed.
        Value values[sizeof...(A) + 1] = {Marshal<std::remove_cvref_t<A>>::To(args)...};
        return ResultFrom<R>(fn_->Invoke(std::span<const Value>(values, sizeof...(A))));
    }
    const Ref<Function>& GetFunction() const { return fn_; }

private:
    Ref<Function> fn_;
};

template <class R, class... A>
struct Marshal<Callback<R(A...)>> {
    using C = Callback<R(A...)>;
    static constexpr TypeRef type{
        Kind::Callback, 0, false, nullptr, nullptr, nullptr, &SignatureOf<R(A...)>::value};
    static C Get(Call& c, int i) {
        Value v = c.GetValue(i, type);
        // None passes this test and becomes an empty callback in From.
        if (!v.IsNone() && v.GetKind() != Value::Kind::Function)
            throw ArgumentMismatch(i, "function", v.Describe());
        return From(v);
    }
    static void Push(Call& c, const C& v) { c.PushValue(To(v), type); }
    static C From(const Value& v) {
        if (v.IsNone()) return nullptr;
        const Ref<Function>& fn = v.AsFunction();
        // A native callback that went out to a script and comes back is unwrapped, so it calls
        // straight through and does not gain a layer at each crossing. The cast matches the exact
        // signature only; a native function of another signature is wrapped like a script's, with
        // its values converted.
        if (auto* native = dynamic_cast<NativeFunction<R, A...>*>(fn.Get())) return native->Get();
        return ScriptTarget<R, A...>::For(fn);
    }
    static Value To(const C& v) {
        const auto& target = v.GetTarget();
        if (target.IsNull()) return {};
        // The reverse of From: a callback made from a script function returns to scripts as that
        // same function, not as a wrapper around it.
        if (auto* script = dynamic_cast<ScriptTarget<R, A...>*>(target.Get()))
            return Value(script->GetFunction());
        return Value(Ref<Function>(MakeRef<NativeFunction<R, A...>>(v)));
    }
};

template <class... A>
struct EventMarshal {
    using E = Event<A...>;
    using H = typename E::Handler;
    static void Add(void* e, const Value& h) { static_cast<E*>(e)->Add(Marshal<H>::From(h)); }
    // From finds the target that Add stored for the same script function, which the event still
    // holds, so the two handlers compare equal.
    static void Remove(void* e, const Value& h) { static_cast<E*>(e)->Remove(Marshal<H>::From(h)); }
    static void ClearAll(void* e) { static_cast<E*>(e)->Clear(); }
    static std::size_t Count(const void* e) { return static_cast<const E*>(e)->Count(); }
    template <std::size_t... I>
    static void InvokeWith(E& e, std::span<const Value> args, std::index_sequence<I...>) {
        static const Value none;
        auto at = [&](std::size_t i) -> const Value& { return i < args.size() ? args[i] : none; };
        // As with a native function called from a script, missing arguments read as none and extra
        // ones are ignored.
        e.Invoke(Marshal<std::remove_cvref_t<A>>::From(at(I))...);
    }
    static void InvokeAll(void* e, std::span<const Value> args) {
        InvokeWith(*static_cast<E*>(e), args, std::index_sequence_for<A...>{});
    }
    static constexpr EventOps ops{&Add, &Remove, &ClearAll, &Count, &InvokeAll};
};

// Only a description with operations: having no Get, Push or From, an event can be a field but not
// an argument, a result or an element of a container.
template <class... A>
struct Marshal<Event<A...>> {
    static constexpr TypeRef type{Kind::Event,
                                  0,
                                  false,
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  &SignatureOf<void(A...)>::value,
                                  &EventMarshal<A...>::ops};
};

// --- What the generated thunks call ----------------------------------------------------------

template <class T>
decltype(auto) Arg(Call& c, int i) {
    return Marshal<T>::Get(c, i);
}
/// An argument bound to a reference parameter of a class: checked for none.
template <class T>
T& ArgRef(Call& c, int i) {
    T* p = Marshal<T*>::Get(c, i);
    if (!p) throw ArgumentMismatch(i, Describe(*TypeRefOf<T*>()), "nil");
    return *p;
}
/// A by-reference argument: its initial value when given, else a default one.
template <class T>
T ArgOr(Call& c, int i) {
    // A by-reference int that the script leaves out starts at 0, as T{} does; T must be default
    // constructible.
    if (i >= c.Count() || c.IsNone(i)) return T{};
    return Marshal<T>::Get(c, i);
}
template <class T>
void Return(Call& c, const T& v) {
    Marshal<std::remove_cvref_t<T>>::Push(c, v);
}
template <class T>
T* SelfOf(Call& c, bool allowDestroyed = false) {
    // allowDestroyed matters for objects only; a record has no destroyed state to check.
    if constexpr (kIsObjectClass<T>)
        return static_cast<T*>(c.SelfObject(TypeOf<T>(), allowDestroyed));
    else
        return static_cast<T*>(c.SelfStruct(TypeOf<T>()));
}

/// Reading a field: containers and events are live views, anything else a copy.
template <class T>
void GetField(Call& c, T& field) {
    using V = std::remove_cv_t<T>; // a const field reads like any other
    constexpr Kind k = Marshal<V>::type.kind;
    // The view carries the field's own address, so a script's changes land in the field itself.
    // The choice is made at compile time, which matters for events: they have no Push, and the
    // other branch would not compile for them.
    if constexpr (k == Kind::List || k == Kind::Map || k == Kind::Event)
        c.PushView(const_cast<V*>(&field), Marshal<V>::type);
    else
        Marshal<V>::Push(c, field);
}
template <class T>
void SetField(Call& c, T& field) {
    if constexpr (Marshal<T>::type.kind == Kind::Event) {
        // Assigning a function to an event makes it the only handler; none clears it.
        Value v = c.GetValue(0, Marshal<T>::type);
        // The new value is fetched before the old handlers go, so an error from GetValue leaves
        // the event as it was.
        field.Clear();
        if (!v.IsNone()) static_cast<const EventOps*>(Marshal<T>::type.ops)->add(&field, v);
    } else {
        // The conversion finishes before the assignment, so an argument that does not fit leaves
        // the field unchanged.
        field = Marshal<T>::Get(c, 0);
    }
}

template <class T>
void StructConstruct(void* where) {
    // where must be raw storage with the size and alignment of T. The parentheses
    // value-initialise, so a plain struct's numbers start at 0 and not at leftover bytes.
    new (where) T();
}
template <class T>
void StructCopy(void* where, const void* from) {
    // Constructs instead of assigning, so where must not already hold a living T; StructDestroy is
    // the matching end of its life.
    new (where) T(*static_cast<const T*>(from));
}
template <class T>
void StructDestroy(void* where) {
    static_cast<T*>(where)->~T();
}
template <class T>
void* CreateObject() {
    // The cast to Object* comes before the loss of type, because readers such as IsInstance turn
    // the void* back into an Object*. With several bases a T* may be a different address.
    return static_cast<Object*>(new T());
}
template <class T>
constexpr auto DefaultConstructFor() -> void (*)(void*) {
    // Decided at compile time so that StructConstruct is not instantiated for a T it could not
    // compile for. Callers must expect null, which means that the type cannot be built empty.
    if constexpr (std::is_default_constructible_v<T>)
        return &StructConstruct<T>;
    else
        return nullptr;
}
template <class T>
constexpr auto CopyFor() -> void (*)(void*, const void*) {
    // Null marks a type that cannot be copied.
    if constexpr (std::is_copy_constructible_v<T>)
        return &StructCopy<T>;
    else
        return nullptr;
}
template <class T>
constexpr auto CreateFor() -> void* (*)() {
    // A class whose default constructor is missing or private gets null, as does an abstract one,
    // so it cannot be created through this pointer.
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        return &CreateObject<T>;
    else
        return nullptr;
}
template <class T>
bool IsInstance(const void* object) {
    // object must have been an Object* when it became a void*. Instances of derived classes count
    // too, and null gives false.
    return dynamic_cast<const T*>(static_cast<const Object*>(object)) != nullptr;
}

} // namespace Engine::Reflect
