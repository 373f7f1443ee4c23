// The native classes that scripts see: the seam through which bindings reach JavaScript.
//
// A ClassDef names a class under its namespaces ("Engine.SceneObject" is reached as
// `Native.Engine.SceneObject`), and lists its constructor, methods, static methods, properties
// and constants as plain functions over a NativeCall. The type table's generated thunks plug in
// here; nobody writes a ClassDef for a production class by hand.
//
//     static void Twice(NativeCall& c, const void*) { c.PushFloat(c.GetFloat(0) * 2); }
//     static const NativeMethod kMethods[] = {{"Twice", &Twice, nullptr, kStatic}};
//     static const ClassDef kMath{.fullName = "Demo.Math", .methods = kMethods};
//     Bindings::Add(kMath);            // before or after environments exist
//     // script: Native.Demo.Math.Twice(21) === 42
//
// Definitions are process-wide and must outlive every environment (static data does). The type
// table's classes are added by the environments themselves (engine/js/type_table.cpp), one
// ClassDef for each type bound for JavaScript. Each environment builds a class only when its
// script first touches it.
//
// In scripts: `new T(...)` calls construct, which pushes the new object; instance methods and
// properties sit on the prototype (a class derives its base's); static ones and constants on
// the constructor. One Engine::Object always has the same wrapper while the script holds it.
// A member called on a destroyed object throws NullReferenceException unless the member asks
// for the receiver with allowDestroyed.
#pragma once
#include "engine/base/object.h"
#include "engine/js/frame.h"
#include "engine/reflect/type_info.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <typeinfo>

namespace Engine::Js {

enum NativeFlags : std::uint8_t {
    kStatic = 1, // on the constructor rather than the prototype
};

struct NativeMethod {
    const char* name;
    NativeFn fn;
    const void* data = nullptr; // handed to fn (the table's method entry)
    std::uint8_t flags = 0;
};

/// A property: get pushes the value; set reads it as argument 0. set null: read-only.
struct NativeProperty {
    const char* name;
    NativeFn get;
    NativeFn set = nullptr;
    const void* data = nullptr;
    std::uint8_t flags = 0;
};

struct NativeConstant {
    const char* name;
    double value;
};

struct ClassDef {
    /// With namespaces and outer classes, dot-separated: "Util.Network.TcpConnecter".
    const char* fullName;
    /// The nearest bound base class, or null.
    const ClassDef* base = nullptr;
    /// Called for `new T(...)`; pushes the new object. Null: scripts cannot construct it.
    NativeFn construct = nullptr;
    const void* constructData = nullptr;
    std::span<const NativeMethod> methods = {};
    std::span<const NativeProperty> properties = {};
    std::span<const NativeConstant> constants = {};
    /// True when the object is an instance of this class. Null: any object is.
    bool (*isInstance)(const Object* o) = nullptr;
    /// The C++ class, so that an object pushed under a base type gets its own class.
    const std::type_info* cppType = nullptr;
    /// The type table's entry when the class is made from it (then isInstance is the table's).
    const Reflect::TypeInfo* type = nullptr;
};

/// Every native class of the process.
namespace Bindings {
/// Adds a class. A second class of the same full name replaces the first for environments that
/// have not built it yet.
void Add(const ClassDef& def);
const ClassDef* Find(std::string_view fullName);
const ClassDef* Find(const std::type_info& type);
/// The class made from a type of the table; null when the type is not bound for JavaScript.
const ClassDef* Find(const Reflect::TypeInfo* type);
} // namespace Bindings

} // namespace Engine::Js
