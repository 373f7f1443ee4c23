/*
 * Starts the class registration for a JavaScript environment and keeps a list of callback
 * signatures, as text, for each environment. The public entry points for signatures pass their
 * type names through FindTypes, which refuses unknown ones, and then through UsingGeneric, which
 * checks the count and builds the text. The lists sit in one static vector that has no lock, and
 * Registered hands out a copy of one of them.
 */
#include "scripting/js/auto_static_code.h"

#include "engine/base/error.h"
#include "engine/js/table_bindings.h"
#include "engine/reflect/type_info.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace PuertsStaticWrap {
namespace {

// Names are matched exactly, including case and the space in "any value". The array size is
// written out, so a new name needs a larger number or the array does not compile.
constexpr std::array<std::string_view, 17> kPlainTypes{
    "boolean", "int8",   "int16",     "int32",  "int64", "uint8",     "uint16",    "uint32", "uint64",
    "float",   "double", "character", "string", "bytes", "date-time", "any value", "nothing"};

/// The signatures of each environment, keyed by its state; an entry goes once only this map
/// holds that state (the environment has gone).
std::vector<std::pair<Engine::Ref<Engine::Object>, std::vector<std::string>>>& Signatures() {
    static std::vector<std::pair<Engine::Ref<Engine::Object>, std::vector<std::string>>> all;
    return all;
}

// Finds or creates the list for env. The returned reference is good only until the next call,
// because both the clean-up and the append can move the entries.
std::vector<std::string>& SignaturesOf(const Engine::Js::Environment& env) {
    auto& all = Signatures();
    // A count of 1 means the entry's own reference is the last one. Dropping such entries here,
    // before the search, keeps dead states from piling up without any notice from the environment.
    std::erase_if(all, [](const auto& entry) { return entry.first.Get()->RefCount() == 1; });
    for (auto& [state, list] : all)
        if (state == env.State()) return list;
    // A state not seen before gets an empty list, so even a mere query through Registered adds an
    // entry.
    return all.emplace_back(env.State(), std::vector<std::string>{}).second;
}

// The signatures the hub's scripts pass functions as, in their fixed order; results last. Those
// that name types this framework does not have (the tweening library's colour pairs and path
// options, the skeletal runtime's mesh buffers, audio channel layouts, culling groups, reflection
// probes, the scene load mode, video players, web requests, log types) are left out.
struct Entry {
    // When true, types holds arguments only; when false, its last item is the result. So {"int32"}
    // stands for "nothing(int32)" or for "int32()".
    bool action;
    std::vector<std::string> types;
};
const std::vector<Entry>& Standard() {
    // Row order is the order in which Registered reports the signatures on a fresh environment. A
    // repeated row adds nothing, since UsingGeneric skips text that is already listed.
    static const std::vector<Entry> list{
        {true, {"Engine.Tween"}},
        {true, {"Engine.Quaternion"}},
        {true, {"Engine.Transform"}},
        {true, {"boolean"}},
        {true, {"boolean", "boolean", "int32"}},
        {true, {"date-time"}},
        {true, {"double"}},
        {true, {"int32"}},
        {true, {"int32", "int32"}},
        {true, {"int32", "string"}},
        {true, {"int32", "Engine.SceneObject"}},
        {true, {"int64"}},
        {true, {"float"}},
        {true, {"float", "float"}},
        {true, {"string", "boolean", "string"}},
        {true, {"uint32"}},
        {true, {"uint64"}},
        {true, {"Engine.Color"}},
        {true, {"Engine.PointerEventData", "boolean"}},
        {true, {"Engine.SceneObject", "boolean"}},
        {true, {"Engine.SceneObject", "Engine.PointerEventData", "boolean", "boolean"}},
        {true, {"Engine.SceneObject", "Engine.PointerEventData", "Engine.Vector3", "Engine.Vector3"}},
        {true, {"Engine.Quaternion"}},
        {true, {"Engine.Rect"}},
        {true, {"Engine.Scene"}},
        {true, {"Engine.Scene", "Engine.Scene"}},
        {true, {"Engine.Transform", "Engine.Vector3"}},
        {true, {"Engine.Vector2"}},
        {true, {"Engine.Vector3"}},
        {true, {"Engine.Vector4"}},
        {false, {"boolean"}},
        {false, {"double"}},
        {false, {"int32"}},
        {false, {"int32", "boolean"}},
        {false, {"int32", "int32", "int32"}},
        {false, {"int64"}},
        {false, {"float"}},
        {false, {"float", "float", "float", "float", "float"}},
        {false, {"string", "boolean"}},
        {false, {"string", "int32", "character", "character"}},
        {false, {"string", "Engine.PointerEventData", "boolean"}},
        {false, {"uint32"}},
        {false, {"uint64"}},
        {false, {"Engine.Color"}},
        {false, {"Engine.SceneObject", "boolean"}},
        {false, {"Engine.Quaternion"}},
        {false, {"Engine.Rect"}},
        {false, {"Engine.LayoutElement", "float"}},
        {false, {"Engine.Vector2"}},
        {false, {"Engine.Vector3"}},
        {false, {"Engine.Vector4"}},
    };
    return list;
}

} // namespace

std::size_t AutoStaticCodeRegister::Register(Engine::Js::Environment& env) {
    if (env.IsDisposed()) throw Engine::StateError("the JavaScript environment is disposed");
    Engine::Js::Detail::AddTableClasses();
    return env.PendingBindings();
}

void AutoStaticCodeUsing::AutoUsing(Engine::Js::Environment& env) {
    // A row with an unknown type throws out of the loop: earlier rows stay recorded and later ones
    // are not reached.
    for (const Entry& e : Standard()) UsingGeneric(env, e.action, FindTypes(e.types));
}

void AutoStaticCodeUsing::UsingAction(Engine::Js::Environment& env, const std::vector<std::string>& args) {
    // FindTypes runs first, so an unknown name is reported before a wrong count or a disposed
    // environment.
    UsingGeneric(env, true, FindTypes(args));
}

void AutoStaticCodeUsing::UsingFunc(Engine::Js::Environment& env, const std::vector<std::string>& args) {
    UsingGeneric(env, false, FindTypes(args));
}

std::vector<std::string> AutoStaticCodeUsing::FindTypes(const std::vector<std::string>& args) {
    std::vector<std::string> found;
    found.reserve(args.size());
    for (const std::string& name : args) {
        const bool plain = std::find(kPlainTypes.begin(), kPlainTypes.end(), name) != kPlainTypes.end();
        if (!plain && !Engine::Reflect::Registry::Find(name))
            throw Engine::ArgumentError("Not found type: '" + name + "'");
        found.push_back(name);
    }
    return found;
}

void AutoStaticCodeUsing::UsingGeneric(Engine::Js::Environment& env, bool usingAction,
                                       const std::vector<std::string>& types) {
    const char* op = usingAction ? "UsingAction" : "UsingFunc";
    const std::size_t most = usingAction ? 4 : 5;
    // The empty check also protects the code below: back() needs an element, and size() - 1 would
    // wrap around at zero.
    if (types.empty() || types.size() > most)
        throw Engine::ArgumentError(std::string("Not found method: '") + op +
                                    "', ArgsLength=" + std::to_string(types.size()));
    if (env.IsDisposed()) throw Engine::StateError("the JavaScript environment is disposed");
    const std::size_t params = usingAction ? types.size() : types.size() - 1;
    // For a function with {"int32", "int32", "boolean"}, params is 2 and the text grows from
    // "boolean" to "boolean(int32, int32)".
    std::string text = usingAction ? "nothing" : types.back();
    text += '(';
    for (std::size_t k = 0; k < params; ++k) text += (k ? ", " : "") + types[k];
    text += ')';
    // The list is fetched only after every check has passed, so a refused signature leaves no
    // trace.
    auto& list = SignaturesOf(env);
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
}

std::vector<std::string> AutoStaticCodeUsing::Registered(const Engine::Js::Environment& env) {
    return SignaturesOf(env);
}

} // namespace PuertsStaticWrap
