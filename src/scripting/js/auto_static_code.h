// The JavaScript environment's registration: the classes of the type table, and the callback
// signatures that the hub's scripts name.
//
//     PuertsStaticWrap::AutoStaticCodeRegister::Register(env);   // as the environment is made
//     PuertsStaticWrap::AutoStaticCodeUsing::AutoUsing(env);
//     PuertsStaticWrap::AutoStaticCodeUsing::UsingFunc(env, {"string", "int32", "boolean"});
//
// Type names are the table's full names ("Engine.Vector3") and the words that messages use for
// plain types: boolean, int8 to int64, uint8 to uint64, float, double, character, string, bytes,
// date-time. The environment converts a script function to any callback type that the table
// names, so a signature registration makes no glue: it checks the types, refuses what it cannot
// carry, and records the signature for its environment. Main thread only.
#pragma once
#include "engine/js/environment.h"
#include "engine/reflect/annotations.h"

#include <cstddef>
#include <string>
#include <vector>

namespace PuertsStaticWrap {

struct NOSCRIPT AutoStaticCodeRegister {
    /// Gives env a loader for every class that the table binds for JavaScript, each built when a
    /// script first touches it; classes added to the table since an earlier call are added too.
    /// Returns how many classes are not built yet.
    static std::size_t Register(Engine::Js::Environment& env);
};

struct NOSCRIPT AutoStaticCodeUsing {
    /// The callback signatures that the hub's scripts use, in their fixed order (see the .cpp
    /// file); the host calls it right after making the environment.
    static void AutoUsing(Engine::Js::Environment& env);
    /// A callback without result, by its argument types (one to four).
    static void UsingAction(Engine::Js::Environment& env, const std::vector<std::string>& args);
    /// A callback with a result: the argument types (up to four), then the result type.
    static void UsingFunc(Engine::Js::Environment& env, const std::vector<std::string>& args);
    /// Each name as the table writes it. Throws ArgumentError "Not found type: 'name'" for the
    /// first name that is no type.
    static std::vector<std::string> FindTypes(const std::vector<std::string>& args);
    /// Records the signature of found types: "UsingAction" takes one to four, "UsingFunc" one to
    /// five (the last is the result). Any other count throws ArgumentError "Not found method:
    /// 'UsingAction', ArgsLength=n" (or 'UsingFunc') and records nothing.
    static void UsingGeneric(Engine::Js::Environment& env, bool usingAction,
                             const std::vector<std::string>& types);
    /// env's signatures in the order first registered, as "nothing(int32, string)" or
    /// "boolean(string)"; a signature registered twice is listed once.
    static std::vector<std::string> Registered(const Engine::Js::Environment& env);
};

} // namespace PuertsStaticWrap
