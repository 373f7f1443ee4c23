// The type table: what the generated code says about every class, struct and enumeration that
// is bound for scripts. Lua, JavaScript, template loading and cloning all read it; none of them
// knows a bound class by itself.
//
// Everything here is constant data made by tools/reflect (one generated file per folder) and
// lives for the whole process. A member is reached through a thunk, a plain function that takes
// its arguments from a Call and gives its results to it, the same for every language.
//
//     const TypeInfo* t = Registry::Find("Util.Network.TcpConnecter");
//     const Overload* send = Registry::FindMethod(t, "SendMessage", {TypeRefOf<std::int16_t>(),
//     TypeRefOf<Bytes>()});
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace Engine {
class Object;
}

namespace Engine::Reflect {

class Call;
struct TypeInfo;
/// A member's code: reads its arguments from the call and pushes its results.
using Thunk = void (*)(Call&);

/// What a value is, as the bindings see it.
enum class Kind : std::uint8_t {
    Void,
    Bool,
    Int,      // bits, isSigned
    Float,    // bits 32 or 64
    Char,     // a character (bits 8, 16 or 32); scripts see a one-character string
    String,   // UTF-8 text
    Bytes,    // raw bytes
    DateTime, // a system clock time; scripts see seconds since 1970
    Enum,     // type
    Object,   // a handle (Ref<T> or T*) to an Engine::Object of type
    Struct,   // a record copied by value, of type
    List,     // element
    Map,      // key, element
    Optional, // element, or none
    Callback, // signature
    Event,    // signature
    Any,      // an Engine::Value
    Tuple,    // several results: elements
    Type,     // a type of the table itself
};

struct Signature;

/// The type of a parameter, result, field or element.
struct TypeRef {
    Kind kind = Kind::Void;
    std::uint8_t bits = 0;
    bool isSigned = false;
    const TypeInfo* (*type)() = nullptr;      // Enum, Object, Struct
    const TypeRef* element = nullptr;         // List, Map, Optional
    const TypeRef* key = nullptr;             // Map
    const Signature* signature = nullptr;     // Callback, Event
    const void* ops = nullptr;                // ListOps, MapOps, EventOps of a live view
    const TypeRef* const* elements = nullptr; // Tuple
    std::uint8_t count = 0;                   // Tuple
};

struct Signature {
    const TypeRef* result;
    const TypeRef* const* params;
    std::uint8_t count;
};

/// The words a message uses for a type: "int", "list<string>", "Util.Network.TcpConnecter".
std::string Describe(const TypeRef& t);
/// True when a and b name the same type (for lookups by parameter types).
bool SameType(const TypeRef& a, const TypeRef& b);

/// One overload of a method or constructor.
struct Overload {
    Thunk thunk;
    const TypeRef* const* params;
    std::uint8_t paramCount;
    std::uint8_t minArgs;  // without the defaulted and by-reference tail
    bool variadic;         // the last parameter takes the remaining arguments
    const TypeRef* result; // Void when none
    const char* signature; // "SendMessage(int16, bytes)", for messages
};

enum MemberFlags : std::uint8_t {
    kStatic = 1,
    kExtension = 2,      // a static method whose first parameter is also its receiver
    kAllowDestroyed = 4, // callable on a destroyed object (IsAlive and the like)
    kField = 8,
    kStored = 16,
    kReadOnly = 32,
};

struct Method {
    const char* name; // the script name; operators use Lua's event names ("__add", "__eq"...)
    const Overload* overloads;
    std::uint16_t count;
    std::uint8_t flags;
};

/// A field or a property.
struct Property {
    const char* name;
    const TypeRef* type;
    Thunk get;
    Thunk set;                    // null when read-only
    void* (*address)(void* self); // fields only: where the field of self lies (static: self unused)
    const char* storedName;       // the name in stored files, when stored
    std::uint8_t flags;
};

struct EnumItem {
    const char* name;
    std::int64_t value;
};

enum class TypeKind : std::uint8_t {
    Class,  // an Engine::Object, held by handle
    Struct, // a value type, copied
    Enum,
    Static, // a class with static members only
};

enum Languages : std::uint8_t { kLua = 1, kJs = 2 };

struct TypeInfo {
    const char* name;     // the script name: "TcpConnecter"
    const char* fullName; // with namespaces and outer classes: "Util.Network.TcpConnecter"
    TypeKind kind;
    std::uint8_t languages;
    const TypeInfo* (*base)();  // the nearest bound base class, or null
    const TypeInfo* (*outer)(); // the enclosing class of a nested type, or null
    const Method* constructor;  // null: scripts cannot construct it
    const Method* methods;
    std::uint16_t methodCount;
    const Property* properties;
    std::uint16_t propertyCount;
    const EnumItem* items;
    std::uint16_t itemCount;
    const std::type_info* cppType;
    // Value types
    std::size_t size;
    std::size_t align;
    void (*construct)(void* where); // default construction; null when there is none
    void (*copy)(void* where, const void* from);
    void (*destroy)(void* where);
    // Classes: a new default object for templates and cloning, or null.
    void* (*create)(); // returns an Object* with no reference taken
    // True when the object is an instance of this class (of a class derived from it).
    bool (*isInstance)(const void* object);

    std::span<const Method> Methods() const { return {methods, methodCount}; }
    std::span<const Property> Properties() const { return {properties, propertyCount}; }
    std::span<const EnumItem> Items() const { return {items, itemCount}; }
    const TypeInfo* Base() const { return base ? base() : nullptr; }
    /// True when this is t or derives from it.
    bool IsA(const TypeInfo* t) const;
    /// The method of that name here or up the base chain (and the extensions made for it).
    const Method* FindMethod(std::string_view name) const;
    const Property* FindProperty(std::string_view name) const;
    /// The stored field under its stored name, here or up the base chain.
    const Property* FindStored(std::string_view storedName) const;
};

/// Every bound type of the process. The generated files add theirs before main starts.
namespace Registry {
void Add(std::span<const TypeInfo* const> types);
/// By full name ("Engine.SceneObject"); null when unknown.
const TypeInfo* Find(std::string_view fullName);
/// By C++ type; null when that type is not bound.
const TypeInfo* Find(const std::type_info& type);
/// The most derived bound class that o is an instance of (remembered per C++ class).
const TypeInfo* NearestBound(const Object& o);
std::span<const TypeInfo* const> All();
/// The extension methods whose first parameter is t (not those of its bases).
std::span<const Method* const> Extensions(const TypeInfo* t);
/// The overload named name with exactly these parameter types, here or up the base chain.
const Overload* FindMethod(const TypeInfo* t, std::string_view name, std::span<const TypeRef* const> params);
} // namespace Registry

/// The bound type of a C++ type, or null when it is not bound.
template <class T>
const TypeInfo* TypeOf() {
    static const TypeInfo* cached = nullptr;
    if (!cached) cached = Registry::Find(typeid(T));
    return cached;
}

} // namespace Engine::Reflect
