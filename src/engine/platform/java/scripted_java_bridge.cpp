/*
 * Answers the bridge's calls from tables filled by tests instead of from a Java machine. Define
 * makes a class entry the first time a name is used, and each object carries its class name, so a
 * call goes from handle to name to the answer stored under that name. Records, class tables and
 * fields share one lock, while answers run after DoCall or DoNew has let go of it. The Do methods
 * that take a handle cast it to Object, so the handle must come from this bridge.
 */
#include "engine/platform/java/scripted_java_bridge.h"

#include <fmt/format.h>

namespace Engine {

// Stands for a class or for an instance; classObject tells which, and calls and field accesses
// must match it. Fields live in the object itself, so two instances of a class do not share them,
// and static fields are those of the class's own Object.
struct ScriptedJavaBridge::Object final : JavaRef::Handle {
    Object(const JavaBridge* owner, std::string cls, bool isClass)
        : Handle(owner)
        , className(std::move(cls))
        , classObject(isClass) {}
    const std::string className;
    const bool classObject;
    std::map<std::string, JavaValue, std::less<>> fields; // guarded by the bridge's lock
};

namespace {
constexpr const char* kRunnable = "com.kalvet.engine.NativeRunnable";
}

ScriptedJavaBridge::ScriptedJavaBridge() = default;

// The caller holds lock_. The reference stays good while other classes are added, because std::map
// does not move its nodes and no entry is erased.
ScriptedJavaBridge::Class& ScriptedJavaBridge::Define(const std::string& name) {
    auto it = classes_.find(name);
    if (it == classes_.end()) {
        it = classes_.emplace(name, Class{}).first;
        it->second.self = JavaRef(std::make_shared<Object>(this, name, true));
    }
    return it->second;
}

void ScriptedJavaBridge::DefineClass(const std::string& className) {
    std::lock_guard guard(lock_);
    Define(className);
}

void ScriptedJavaBridge::On(const std::string& className, const std::string& method, Answer answer,
                            bool isStatic) {
    std::lock_guard guard(lock_);
    Class& c = Define(className);
    (isStatic ? c.staticMethods : c.instanceMethods)[method] = std::move(answer);
}

JavaRef ScriptedJavaBridge::MakeObject(const std::string& className) {
    std::lock_guard guard(lock_);
    Define(className);
    return JavaRef(std::make_shared<Object>(this, className, false));
}

JavaRef ScriptedJavaBridge::SetActivity(const std::string& className) {
    JavaRef activity = MakeObject(className);
    std::lock_guard guard(lock_);
    // The activity goes on Player's class object, so it reads back as a static field. Define also
    // makes Player known to DoFindClass.
    auto* player = static_cast<Object*>(Define("com.kalvet.engine.Player").self.Get());
    player->fields["currentActivity"] = activity;
    return activity;
}

JavaRef ScriptedJavaBridge::MakeRunnable(std::function<void()> work) {
    // DoCall copies an answer before running it. Sharing the work through a pointer keeps one
    // captured state across those copies, so a counter inside it goes on counting from run to run.
    auto run = std::make_shared<std::function<void()>>(std::move(work));
    // Each runnable is an instance of its own answer: the class name carries a serial.
    std::lock_guard guard(lock_);
    // The class count serves as the serial: with three classes known the name ends in $3, and
    // Define then raises the count to four. Both steps need the same hold of the lock, or two
    // threads could pick one name.
    const std::string name = fmt::format("{}${}", kRunnable, classes_.size());
    Class& c = Define(name);
    c.instanceMethods["run"] = [run](const JavaRef&, Args) {
        (*run)();
        return JavaValue();
    };
    return JavaRef(std::make_shared<Object>(this, name, false));
}

std::vector<ScriptedJavaBridge::Invocation> ScriptedJavaBridge::Calls() const {
    std::lock_guard guard(lock_);
    return calls_;
}

void ScriptedJavaBridge::ClearCalls() {
    std::lock_guard guard(lock_);
    calls_.clear();
}

// The caller holds lock_. The arguments are copied into a vector, so the record outlives the call.
void ScriptedJavaBridge::Record(CallKind kind, const std::string& cls, std::string_view member, Args args) {
    calls_.push_back({kind, cls, std::string(member), std::vector<JavaValue>(args.begin(), args.end())});
}

JavaRef ScriptedJavaBridge::DoFindClass(std::string_view name) {
    std::lock_guard guard(lock_);
    auto it = classes_.find(name);
    if (it == classes_.end()) throw JavaError("java.lang.ClassNotFoundException", std::string(name));
    return it->second.self;
}

JavaRef ScriptedJavaBridge::DoNew(const JavaRef& cls, Args args) {
    auto* c = static_cast<Object*>(cls.Get());
    Answer init;
    {
        std::lock_guard guard(lock_);
        Record(CallKind::New, c->className, "<init>", args);
        // An answer for "<init>" is found only if On registered it with isStatic set.
        auto& methods = Define(c->className).staticMethods;
        if (auto it = methods.find("<init>"); it != methods.end()) init = it->second;
    }
    JavaRef object = MakeObject(c->className);
    // The answer gets the new object as self and its return value is dropped; if it throws, the
    // caller gets the exception and no object.
    if (init) init(object, args);
    return object;
}

JavaValue ScriptedJavaBridge::DoCall(const JavaRef& target, std::string_view method, Args args,
                                     bool isStatic) {
    auto* o = static_cast<Object*>(target.Get());
    // This comes before Record, so a call of the wrong kind is not listed in Calls, while a call
    // that merely has no answer is listed and then fails.
    if (isStatic != o->classObject)
        throw JavaError("java.lang.NoSuchMethodError",
                        fmt::format("{}.{}: {} call on {}", o->className, method,
                                    isStatic ? "a static" : "an instance",
                                    o->classObject ? "a class" : "an object"));
    Answer answer;
    {
        std::lock_guard guard(lock_);
        Record(isStatic ? CallKind::Static : CallKind::Instance, o->className, method, args);
        auto& c = Define(o->className);
        auto& methods = isStatic ? c.staticMethods : c.instanceMethods;
        // The copy stays valid if another thread replaces the answer through On while this one
        // runs.
        if (auto it = methods.find(method); it != methods.end()) answer = it->second;
    }
    if (!answer)
        throw JavaError("java.lang.NoSuchMethodError", fmt::format("no method {}.{}", o->className, method));
    return answer(target, args); // outside the lock: an answer may call back in or take long
}

JavaValue ScriptedJavaBridge::DoGet(const JavaRef& target, std::string_view field, bool isStatic) {
    auto* o = static_cast<Object*>(target.Get());
    std::lock_guard guard(lock_);
    Record(CallKind::GetField, o->className, field, {});
    auto it = o->fields.find(field);
    if (it == o->fields.end() || isStatic != o->classObject)
        throw JavaError("java.lang.NoSuchFieldException", std::string(field));
    return it->second;
}

void ScriptedJavaBridge::DoSet(const JavaRef& target, std::string_view field, const JavaValue& value,
                               bool isStatic) {
    auto* o = static_cast<Object*>(target.Get());
    std::lock_guard guard(lock_);
    Record(CallKind::SetField, o->className, field, std::span(&value, 1));
    if (isStatic != o->classObject) throw JavaError("java.lang.NoSuchFieldException", std::string(field));
    // Setting a field creates it if needed. DoGet on a field that was not set before throws
    // NoSuchFieldException.
    o->fields[std::string(field)] = value;
}

std::string ScriptedJavaBridge::DoClassName(const JavaRef& object) {
    return static_cast<Object*>(object.Get())->className;
}

} // namespace Engine
