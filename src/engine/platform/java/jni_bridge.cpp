/*
 * Runs Java inside the process through JNI and lets C++ find classes, make objects, call methods
 * and reach fields by name. Start loads libjvm, creates the machine, fills g_known and binds the
 * native methods. A later call opens a LocalFrame, resolves the name to a Member by reflection,
 * converts its arguments to jvalue, makes the typed JNI call, and turns a pending Java exception
 * into a JavaError. Resolved members are cached in Impl. Results leave as plain values or as
 * global references held by JniHandle, and C++ functions go to Java as ids into a table.
 */
#include "engine/platform/java/jni_bridge.h"

#include "engine/base/log.h"
#include "engine/base/text.h"
#include "engine/base/thread.h"
#include "engine/platform/java/java_messages.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fmt/format.h>
#include <jni.h>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace Engine {

namespace {

// --- the machine ---------------------------------------------------------------------------

JavaVM* g_vm = nullptr;
// Set by Start before anything else is tried, and cleared again only when that attempt ends
// without a machine.
std::atomic<bool> g_started{false};
// Written in Start before the machine exists, so none of its threads can be reading it yet;
// PrintHook reads it under OutputLock.
std::function<void(std::string_view)> g_output;

// The machine's threads go on printing while the process exits, after the static objects that the
// output function may write to are gone. From the start of exit on, its text goes to the stream
// that it names. The lock is never destroyed, so it still serves then.
std::mutex& OutputLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
// Guarded by OutputLock. Once true it stays true.
bool g_exiting = false;

// Taking the lock also waits for a g_output call still running on another thread, so once this
// returns no forwarded text is in flight and the objects behind g_output may be destroyed.
void StopForwardingOutput() {
    std::lock_guard lock(OutputLock());
    g_exiting = true;
}

// Stands in for vfprintf inside the machine. It may be called on several threads at once, hence
// the buffer on the stack.
jint JNICALL PrintHook(FILE* stream, const char* format, va_list args) {
    char buffer[4096];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) return n;
    // vsnprintf returns the length the whole text would have had, which can exceed the buffer. A
    // text of 5000 characters is cut to 4095, the last byte being the terminator, while the return
    // value stays 5000 as vfprintf would report it.
    std::string_view text(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
    {
        std::lock_guard lock(OutputLock());
        // g_output runs with the lock held, so its calls come one at a time. The lock is not
        // recursive: an output function that made the machine print on the same thread would block
        // itself.
        if (g_output && !g_exiting) {
            g_output(text);
            return n;
        }
    }
    std::fwrite(text.data(), 1, text.size(), stream ? stream : stderr);
    return n;
}

// A JNIEnv belongs to one thread, so it is asked for afresh in each operation and must not be
// stored or handed to another thread. GetEnv fails on a thread that is not attached; such a thread
// gets a StateError here rather than being attached silently.
JNIEnv* Env() {
    JNIEnv* env = nullptr;
    if (!g_vm) throw StateError("the Java virtual machine has not started");
    if (g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_10) != JNI_OK)
        throw StateError("Java is reached from the main thread and from Java's own threads only");
    return env;
}

// Every call runs inside a frame of its own: whatever local references it makes end with it.
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env, jint capacity = 32)
        : env_(env) {
        // When the push fails the constructor throws, so the destructor does not run and no frame
        // is popped that was never pushed. The failed push leaves an OutOfMemoryError pending,
        // which must be cleared before other JNI calls.
        if (env_->PushLocalFrame(capacity) != 0) {
            env_->ExceptionClear();
            throw StateError("the Java virtual machine is out of local references");
        }
    }
    // Passing null carries no reference out to the enclosing frame. What must outlive the frame
    // has to be a global reference or a C++ copy by now.
    ~LocalFrame() { env_->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* env_;
};

// A global reference, released on whatever thread the last copy goes.
struct JniHandle final : JavaRef::Handle {
    // Takes over g, which must be a global reference: the destructor deletes it.
    JniHandle(const JavaBridge* owner, jobject g)
        : Handle(owner)
        , global(g) {}
    ~JniHandle() override {
        JNIEnv* env = nullptr;
        // A thread that is already attached is left attached. Detaching it here would pull the
        // environment from under Java frames or bridge calls further up its stack.
        if (g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_10) == JNI_OK) {
            env->DeleteGlobalRef(global);
            return;
        }
        // A native thread that Java never saw: attach for the release only.
        if (g_vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) {
            env->DeleteGlobalRef(global);
            g_vm->DetachCurrentThread();
        }
    }
    const jobject global;
};

// The reference must be non-empty and must come from this kind of bridge: the cast is unchecked.
// The result is borrowed, and stays valid only while some copy of the JavaRef lives.
jobject Raw(const JavaRef& ref) {
    return static_cast<JniHandle*>(ref.Get())->global;
}

// --- what the bridge looks up once ---------------------------------------------------------

struct Known {
    jclass object, clazz, string, throwable, method, constructor, field, runnable, nativeRunnable;
    jmethodID getClass, getName, getMessage, getCause, getMethods, getConstructors, getField, methodName,
        methodParams, methodReturn, methodModifiers, ctorParams, fieldType, fieldModifiers, isAssignableFrom,
        toString, nativeRunnableInit;
};
// Filled once by Start before the bridge is handed out and only read afterwards, so it needs no
// lock. The classes are global references, which also keeps them loaded and thereby keeps the
// method ids valid.
Known g_known{};

// Copies the string as UTF-16 units rather than through JNI's modified UTF-8, which writes a zero
// character and characters beyond U+FFFF differently from standard UTF-8. A null string becomes an
// empty one.
std::string FromJava(JNIEnv* env, jstring s) {
    if (!s) return {};
    const jsize n = env->GetStringLength(s);
    std::u16string units(static_cast<std::size_t>(n), u'\0');
    env->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(units.data()));
    return FromUtf16(units);
}

// Returns a local reference, which ends with the caller's LocalFrame.
jstring ToJava(JNIEnv* env, std::string_view s) {
    std::u16string units = ToUtf16(s);
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

// The class name and message of a throwable; empty parts where reading them failed. Leaves no
// exception pending.
std::pair<std::string, std::string> Describe(JNIEnv* env, jthrowable t) {
    std::string name, message;
    // Expects no exception pending on entry, as it calls Java straight away. If the name cannot be
    // read, the message is still tried after the clear.
    if (jobject cls = env->CallObjectMethod(t, g_known.getClass); cls && !env->ExceptionCheck()) {
        auto n = static_cast<jstring>(env->CallObjectMethod(cls, g_known.getName));
        if (!env->ExceptionCheck()) name = FromJava(env, n);
        env->DeleteLocalRef(n);
        env->DeleteLocalRef(cls);
    }
    env->ExceptionClear();
    auto m = static_cast<jstring>(env->CallObjectMethod(t, g_known.getMessage));
    if (!env->ExceptionCheck()) message = FromJava(env, m);
    env->ExceptionClear();
    env->DeleteLocalRef(m);
    return {std::move(name), std::move(message)};
}

// Turns a pending Java exception into a JavaError. Its message ends with the chain of causes, as
// "; caused by <class>: <message>": an error from a static initializer, say, says nothing itself.
// The reading of names and messages must not itself leave an exception pending.
void ThrowIfPending(JNIEnv* env) {
    // Nearly every JNI call may only be made with no exception pending, so this follows each step
    // that can raise one. It returns at once when nothing is pending; otherwise it clears the
    // exception first, since reading its name and message calls Java again.
    if (!env->ExceptionCheck()) return;
    jthrowable t = env->ExceptionOccurred();
    env->ExceptionClear();
    auto [name, message] = Describe(env, t);
    if (name.empty()) name = "java.lang.Throwable";
    constexpr int kMostCauses = 8; // a chain can loop through its own throwables
    jthrowable cause = t;
    for (int i = 0; i < kMostCauses; ++i) {
        auto next = static_cast<jthrowable>(env->CallObjectMethod(cause, g_known.getCause));
        if (env->ExceptionCheck() || !next) break;
        auto [causeName, causeMessage] = Describe(env, next);
        // An ExceptionInInitializerError without a message, caused by an ArithmeticException
        // saying "/ by zero", gives "caused by java.lang.ArithmeticException: / by zero". A
        // further cause is then joined on with "; caused by ".
        message += (message.empty() ? "caused by " : "; caused by ") + causeName;
        if (!causeMessage.empty()) message += ": " + causeMessage;
        // The previous link is dropped as the walk moves on, so a long chain does not use up local
        // references. The first throwable is kept until after the loop, where it is released on
        // its own.
        if (cause != t) env->DeleteLocalRef(cause);
        cause = next;
    }
    if (cause != t) env->DeleteLocalRef(cause);
    // The loop may have ended because getCause itself raised something.
    env->ExceptionClear();
    env->DeleteLocalRef(t);
    throw JavaError(std::move(name), std::move(message));
}

// FindClass yields a local reference that would end with Start's frame, so the class is kept
// through a global one. The name uses slashes, as in "java/lang/Object".
jclass GlobalClass(JNIEnv* env, const char* name) {
    jclass local = env->FindClass(name);
    ThrowIfPending(env);
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

// sig is a JNI descriptor: "(J)V" takes a long and returns nothing. An id that does not exist
// leaves an exception pending, which ends here as a JavaError instead of a null id.
jmethodID Method(JNIEnv* env, jclass c, const char* name, const char* sig, bool isStatic = false) {
    jmethodID id = isStatic ? env->GetStaticMethodID(c, name, sig) : env->GetMethodID(c, name, sig);
    ThrowIfPending(env);
    return id;
}

// --- types ---------------------------------------------------------------------------------

enum class JType { Void, Boolean, Byte, Char, Short, Int, Long, Float, Double, String, Object };

// Expects names as Class.getName gives them. Whatever is not listed is a reference type:
// "java.util.List" gives Object, and so does "[I", the name of an int array. The string_view keys
// point at literals, so they stay valid.
JType TypeOfName(std::string_view n) {
    static const std::map<std::string_view, JType> primitives = {
        {"void", JType::Void},     {"boolean", JType::Boolean},
        {"byte", JType::Byte},     {"char", JType::Char},
        {"short", JType::Short},   {"int", JType::Int},
        {"long", JType::Long},     {"float", JType::Float},
        {"double", JType::Double}, {"java.lang.String", JType::String}};
    auto it = primitives.find(n);
    return it == primitives.end() ? JType::Object : it->second;
}

// Reflection calls, each checked: Java may raise anywhere.
jobject CallObject(JNIEnv* env, jobject target, jmethodID m) {
    jobject r = env->CallObjectMethod(target, m);
    ThrowIfPending(env);
    return r;
}

jint CallInt(JNIEnv* env, jobject target, jmethodID m) {
    jint r = env->CallIntMethod(target, m);
    ThrowIfPending(env);
    return r;
}

std::string ClassNameOf(JNIEnv* env, jclass c) {
    auto n = static_cast<jstring>(env->CallObjectMethod(c, g_known.getName));
    ThrowIfPending(env);
    return FromJava(env, n);
}

struct Param {
    JType type;
    jclass cls; // global; the class of a reference parameter
};

// A resolved member. Entries live as long as the process, so their global classes do too.
struct Member {
    // Resolve fills method, params and, except for constructors, result; ResolveField fills field,
    // result and resultClass. For a field, result is the field's own type.
    jmethodID method = nullptr;
    jfieldID field = nullptr;
    std::vector<Param> params;
    JType result = JType::Void;
    jclass resultClass = nullptr;
};

// How well an argument fits a parameter: 0 exactly, higher for a widening, -1 not at all.
int Fit(JNIEnv* env, const JavaValue& a, const Param& p) {
    using K = JavaValue::Kind;
    const bool reference = p.type == JType::String || p.type == JType::Object;
    switch (a.kind()) {
    case K::Null:
        // As Java picks the most specific overload: a String parameter over an Object one.
        return p.type == JType::String ? 0 : p.type == JType::Object ? 1 : -1;
    case K::Bool:
        return p.type == JType::Boolean ? 0 : -1;
    case K::Int:
        return p.type == JType::Int                                  ? 0
               : p.type == JType::Long                               ? 1
               : (p.type == JType::Float || p.type == JType::Double) ? 2
                                                                     : -1;
    case K::Long:
        return p.type == JType::Long ? 0 : (p.type == JType::Float || p.type == JType::Double) ? 2 : -1;
    case K::Float:
        return p.type == JType::Float ? 0 : p.type == JType::Double ? 1 : -1;
    case K::Double:
        // A narrowing that script numbers need; any exact or widening fit wins over it.
        return p.type == JType::Double ? 0 : p.type == JType::Float ? 3 : -1;
    case K::String:
        if (p.type == JType::String) return 0;
        if (p.type != JType::Object) return -1;
        {
            // Asks whether the parameter's class can hold a String: true for Object and
            // CharSequence, false for java.util.List. The score of 1 lets an overload that takes
            // String itself win.
            const bool fits = env->CallBooleanMethod(p.cls, g_known.isAssignableFrom, g_known.string);
            ThrowIfPending(env);
            return fits ? 1 : -1;
        }
    case K::Object:
        if (!reference) return -1;
        // Tested against the object's runtime class, so a superclass or an interface of it fits as
        // well.
        return env->IsInstanceOf(Raw(a.AsObject()), p.cls) ? 0 : -1;
    }
    return -1;
}

// Expects a pair that Fit has accepted; a type outside the cases leaves the value zero. A string
// argument makes a new local reference, while an object argument lends the handle's global one, so
// the caller's JavaValue must live until the call is made.
jvalue ToJValue(JNIEnv* env, const JavaValue& a, JType t) {
    jvalue v{};
    switch (t) {
    case JType::Boolean:
        v.z = a.AsBool() ? JNI_TRUE : JNI_FALSE;
        break;
    case JType::Int:
        v.i = a.AsInt();
        break;
    case JType::Long:
        v.j = a.AsLong();
        break;
    case JType::Float:
        // Fit lets a Double into a float parameter, but AsFloat is a checked read for narrower
        // kinds, so the narrowing is done by hand.
        v.f = a.kind() == JavaValue::Kind::Double ? static_cast<float>(a.AsDouble()) : a.AsFloat();
        break;
    case JType::Double:
        v.d = a.AsDouble();
        break;
    case JType::String:
    case JType::Object:
        if (a.kind() == JavaValue::Kind::String)
            v.l = ToJava(env, a.AsString());
        else if (a.kind() == JavaValue::Kind::Object)
            v.l = Raw(a.AsObject());
        else
            v.l = nullptr;
        break;
    default:
        break;
    }
    return v;
}

// Builds the text of a failed lookup from the argument kinds, not their values: an Int and a Bool
// passed to Foo.bar read as "Foo.bar(Int, Bool)".
std::string Describe(std::string_view cls, std::string_view name, JavaBridge::Args args) {
    std::string s = fmt::format("{}.{}(", cls, name);
    for (std::size_t i = 0; i < args.size(); ++i)
        s += fmt::format("{}{}", i ? ", " : "", JavaValue::KindName(args[i].kind()));
    return s + ")";
}

} // namespace

// --- the bridge ----------------------------------------------------------------------------

struct JniBridge::Impl {
    // Stamped into the handles that Wrap makes, so a JavaRef can tell which bridge it belongs to.
    JniBridge* self;
    // Guards members only. It is not held while Java code runs, so two threads may resolve the
    // same member at once; the insertion sorts that out.
    std::mutex lock;
    // Entries are not erased or changed once inserted, and std::map does not move its nodes. The
    // references that Resolve and ResolveField return therefore stay usable after the lock is let
    // go.
    std::map<std::string, Member, std::less<>> members; // by class, kind, name and argument kinds

    // The local reference ends with the caller's frame, so the handle holds a global one. A null
    // object becomes an empty JavaRef.
    JavaRef Wrap(JNIEnv* env, jobject local) {
        if (!local) return {};
        return JavaRef(std::make_shared<JniHandle>(self, env->NewGlobalRef(local)));
    }

    JavaValue Result(JNIEnv* env, jobject local) {
        // The null test has to come first: JNI's IsInstanceOf answers true for null with any
        // class, so a null result would otherwise come back as an empty string instead of Null.
        if (!local) return {};
        if (env->IsInstanceOf(local, g_known.string)) return FromJava(env, static_cast<jstring>(local));
        return Wrap(env, local);
    }

    // The public member of cls that fits args best. Kinds: 'm' method, 's' static method,
    // 'c' constructor. The choice is remembered by the classes of the target and of the
    // arguments that are objects.
    const Member& Resolve(JNIEnv* env, jclass cls, char kind, std::string_view name, Args args) {
        const std::string className = ClassNameOf(env, cls);
        // Calling append on a java.lang.StringBuilder with one Int gives the key
        // "java.lang.StringBuilder", a line break, "mappend", a line break and "Int,". The kind
        // letter keeps a static and an instance method of one name apart.
        std::string key = fmt::format("{}\n{}{}\n", className, kind, name);
        for (const auto& a : args) {
            key += JavaValue::KindName(a.kind());
            // Whether an object fits depends on its runtime class, so two objects of different
            // classes may need different overloads and must not share an entry.
            if (a.kind() == JavaValue::Kind::Object) {
                jclass ac = env->GetObjectClass(Raw(a.AsObject()));
                key += ' ' + ClassNameOf(env, ac);
                env->DeleteLocalRef(ac);
            }
            key += ',';
        }
        {
            std::lock_guard guard(lock);
            if (auto it = members.find(key); it != members.end()) return it->second;
        }
        Member best;
        int bestScore = INT_MAX;
        // getMethods covers the public methods, inherited ones included, whereas getConstructors
        // gives the class's own.
        auto list = static_cast<jobjectArray>(
            CallObject(env, cls, kind == 'c' ? g_known.getConstructors : g_known.getMethods));
        const jsize n = env->GetArrayLength(list);
        for (jsize i = 0; i < n; ++i) {
            // One frame per candidate. It drops the candidate's references on each continue, on a
            // throw and at the end of the pass, so a class with hundreds of methods does not pile
            // them up.
            LocalFrame frame(env);
            jobject m = env->GetObjectArrayElement(list, i);
            ThrowIfPending(env);
            if (kind != 'c') {
                if (FromJava(env, static_cast<jstring>(CallObject(env, m, g_known.methodName))) != name)
                    continue;
                // Static and instance methods go through different JNI functions, so one must not
                // be returned for the other.
                const bool isStatic = CallInt(env, m, g_known.methodModifiers) & 0x0008;
                if (isStatic != (kind == 's')) continue;
            }
            auto types = static_cast<jobjectArray>(
                CallObject(env, m, kind == 'c' ? g_known.ctorParams : g_known.methodParams));
            // The count must match exactly. A method with variable arguments counts as taking its
            // array as one parameter.
            if (env->GetArrayLength(types) != static_cast<jsize>(args.size())) continue;
            std::vector<Param> params;
            int score = 0;
            for (std::size_t p = 0; p < args.size() && score >= 0; ++p) {
                auto pc = static_cast<jclass>(env->GetObjectArrayElement(types, static_cast<jsize>(p)));
                ThrowIfPending(env);
                Param param{TypeOfName(ClassNameOf(env, pc)), pc};
                const int fit = Fit(env, args[p], param);
                // One argument that does not fit turns the whole score to -1 and ends the loop.
                // Two arguments that fit with 1 and 2 score 3.
                score = fit < 0 ? -1 : score + fit;
                params.push_back(param);
            }
            // An equal score keeps the candidate found earlier.
            if (score < 0 || score >= bestScore) continue;
            bestScore = score;
            // The entry being replaced owns global references to its parameter classes, which must
            // be released before it is overwritten.
            for (auto& b : best.params) env->DeleteGlobalRef(b.cls);
            best = Member{};
            best.method = env->FromReflectedMethod(m);
            // Up to here the classes in params are local references that end with this pass's
            // frame; the chosen candidate gets global ones.
            for (auto& p : params)
                best.params.push_back({p.type, static_cast<jclass>(env->NewGlobalRef(p.cls))});
            // A constructor keeps Void as its result. DoNew does not read it.
            if (kind != 'c')
                best.result = TypeOfName(
                    ClassNameOf(env, static_cast<jclass>(CallObject(env, m, g_known.methodReturn))));
        }
        env->DeleteLocalRef(list);
        if (!best.method) {
            const char* error =
                kind == 'c' ? "java.lang.NoSuchMethodException" : "java.lang.NoSuchMethodError";
            throw JavaError(error, fmt::format("no public {}{} that takes {}", kind == 's' ? "static " : "",
                                               kind == 'c' ? "constructor" : "method",
                                               Describe(className, kind == 'c' ? "<init>" : name, args)));
        }
        std::lock_guard guard(lock);
        // try_emplace leaves best untouched when the key is already there, which is why its
        // references can still be released below.
        auto [it, added] = members.try_emplace(std::move(key), std::move(best));
        if (!added) // another thread was quicker: keep its entry
            for (auto& b : best.params) env->DeleteGlobalRef(b.cls);
        return it->second;
    }

    // Finds a public field, inherited ones included; getField raises NoSuchFieldException for
    // others. 'F' and 'f' differ from the letters Resolve uses, so fields and methods share one
    // map without clashing.
    const Member& ResolveField(JNIEnv* env, jclass cls, std::string_view name, bool isStatic) {
        const std::string className = ClassNameOf(env, cls);
        std::string key = fmt::format("{}\n{}{}", className, isStatic ? 'F' : 'f', name);
        {
            std::lock_guard guard(lock);
            if (auto it = members.find(key); it != members.end()) return it->second;
        }
        jstring jname = ToJava(env, name);
        jobject f = env->CallObjectMethod(cls, g_known.getField, jname);
        ThrowIfPending(env);
        // A static field's id must not be used with the instance functions, nor the other way
        // round, so a mismatch is refused before the id is taken.
        if (static_cast<bool>(CallInt(env, f, g_known.fieldModifiers) & 0x0008) != isStatic)
            throw JavaError("java.lang.NoSuchFieldException",
                            fmt::format("{}.{} is {}", className, name, isStatic ? "not static" : "static"));
        auto type = static_cast<jclass>(CallObject(env, f, g_known.fieldType));
        Member m;
        m.field = env->FromReflectedField(f);
        m.result = TypeOfName(ClassNameOf(env, type));
        // Kept for DoSet, where Fit needs the field's class to judge a reference value.
        m.resultClass = static_cast<jclass>(env->NewGlobalRef(type));
        std::lock_guard guard(lock);
        auto [it, added] = members.try_emplace(std::move(key), std::move(m));
        if (!added) env->DeleteGlobalRef(m.resultClass);
        return it->second;
    }

    // m must have been resolved for these same args: then both lists are equally long and each
    // pair has passed Fit. Local references made here belong to the caller's frame and last until
    // its call is over.
    std::vector<jvalue> Arguments(JNIEnv* env, const Member& m, Args args) {
        std::vector<jvalue> out(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) out[i] = ToJValue(env, args[i], m.params[i].type);
        return out;
    }
};

namespace {

// Holds the C++ functions handed to Java. Java knows them by id only; ids start at 1 and count up,
// so a released id is not given out again.
struct Runnables {
    std::mutex lock;
    std::map<jlong, std::shared_ptr<std::function<void()>>> work;
    jlong next = 1;
};
Runnables& RunnableTable() {
    static Runnables r;
    return r;
}

// Takes a shared copy under the lock and calls it outside. The work may thus make new runnables,
// which needs the same lock, and a release during the run does not destroy the function beneath
// it. An id already released does nothing.
void JNICALL NativeRun(JNIEnv*, jclass, jlong id) {
    std::shared_ptr<std::function<void()>> work;
    {
        auto& t = RunnableTable();
        std::lock_guard guard(t.lock);
        if (auto it = t.work.find(id); it != t.work.end()) work = it->second;
    }
    if (!work) return;
    // A C++ exception must not unwind through the machine's frames, so it ends in the log and Java
    // sees a normal return.
    try {
        (*work)();
    } catch (...) {
        Log::CurrentException();
    }
}

void JNICALL NativeRelease(JNIEnv*, jclass, jlong id) {
    // Declared before the guard so that it is destroyed after it. Destroying the function runs the
    // destructors of what it captured, and one that came back to this table would block on the
    // lock. No JNI call is made here, so MakeRunnable can use it with an exception pending.
    std::shared_ptr<std::function<void()>> work;
    auto& t = RunnableTable();
    std::lock_guard guard(t.lock);
    if (auto it = t.work.find(id); it != t.work.end()) {
        work = std::move(it->second); // destroyed after the lock is let go
        t.work.erase(it);
    }
}

// Java strings are copied to C++ text before they are passed on, a null one as empty text.
void JNICALL NativeSendMessage(JNIEnv* env, jclass, jstring object, jstring method, jstring text) {
    try {
        JavaMessages::Post(FromJava(env, object), FromJava(env, method), FromJava(env, text));
    } catch (...) {
        Log::CurrentException();
    }
}

// The machine starts on the main thread, and takes that thread's stack to be as large as the stack
// of its own threads (1 MiB on x86-64, 2 MiB on ARM64), guarding the rest: the game's own code on
// the main thread would then overflow there. It is told the size that the process really has.
std::string MainStackOption() {
    // A limit of 8 MiB gives "-Xss8192k". An unlimited stack or a failed query gives the same, as
    // there is no finite size to pass on. A limit of 256 MiB is cut to 64 MiB, "-Xss65536k",
    // because the option also sets the default stack of the Java threads.
    constexpr rlim_t kDefault = 8u << 20, kLargest = 64u << 20;
    rlimit limit{};
    rlim_t size = kDefault;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) size = limit.rlim_cur;
    size = std::min(size, kLargest);
    return fmt::format("-Xss{}k", size / 1024);
}

std::string ToClassPath(const std::vector<std::filesystem::path>& parts) {
    std::string s;
    for (const auto& p : parts) {
        if (!s.empty()) s += ':';
        s += p.string();
    }
    return s;
}

} // namespace

JniBridge::JniBridge()
    : impl_(std::make_unique<Impl>()) {
    impl_->self = this;
}

// Defined here, where Impl is a complete type, as unique_ptr needs in order to delete it. The
// machine itself is not shut down.
JniBridge::~JniBridge() = default;

// The first candidate that exists wins, so JAVA_HOME goes ahead of the system paths. If it is set
// but holds no libjvm.so there, the search goes on with those. With the error code, a path that
// cannot be examined counts as absent instead of throwing.
std::filesystem::path JniBridge::FindLibJvm() {
    std::vector<std::filesystem::path> candidates;
    if (const char* home = std::getenv("JAVA_HOME"); home && *home)
        candidates.push_back(std::filesystem::path(home) / "lib/server/libjvm.so");
#if defined(__aarch64__)
    candidates.emplace_back("/usr/lib/jvm/java-17-openjdk-arm64/lib/server/libjvm.so");
#else
    candidates.emplace_back("/usr/lib/jvm/java-17-openjdk-amd64/lib/server/libjvm.so");
#endif
    candidates.emplace_back("/usr/lib/jvm/default-java/lib/server/libjvm.so");
    std::error_code ec;
    for (const auto& c : candidates)
        if (std::filesystem::exists(c, ec)) return c;
    throw IoError(
        "no Java 17 virtual machine (libjvm.so) was found: set JAVA_HOME or install openjdk-17-jdk-headless");
}

std::filesystem::path JniBridge::DefaultEngineJar() {
    std::error_code ec;
    // The jar is sought relative to the program, not the working directory: a program at
    // /opt/game/bin/app looks in /opt/game/java.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return exe.parent_path().parent_path() / "java" / "kalvet-engine.jar";
}

std::shared_ptr<JniBridge> JniBridge::Start(const JniOptions& options) {
    if (!IsMainThread()) throw StateError("the Java virtual machine starts on the main thread");
    // exchange tests and sets in one step, so two calls cannot both go on.
    if (g_started.exchange(true)) throw StateError("the Java virtual machine starts once per process");
    try {
        // The jar is checked before libjvm is loaded, so a missing file fails while a later try is
        // still possible.
        const auto jar = options.engineJar.empty() ? DefaultEngineJar() : options.engineJar;
        std::error_code ec;
        if (!std::filesystem::exists(jar, ec))
            throw IoError(fmt::format("the engine's Java side {} is missing", jar.string()));
        const auto lib = FindLibJvm();
        // The handle is not closed again: the machine's code must stay loaded as long as the
        // process uses it.
        void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!handle) throw IoError(fmt::format("cannot load {}: {}", lib.string(), dlerror()));
        using Create = jint (*)(JavaVM**, void**, void*);
        auto create = reinterpret_cast<Create>(dlsym(handle, "JNI_CreateJavaVM"));
        if (!create) throw IoError(fmt::format("{} has no JNI_CreateJavaVM", lib.string()));

        std::vector<std::filesystem::path> path{jar};
        path.insert(path.end(), options.classPath.begin(), options.classPath.end());
        // The engine's jar leads the class path, so its classes are found before others of the
        // same name. -Xrs keeps the machine from taking over signals such as SIGINT and SIGTERM,
        // leaving them to the process.
        std::vector<std::string> texts{"-Djava.class.path=" + ToClassPath(path), "-Xrs", MainStackOption()};
        texts.insert(texts.end(), options.vmOptions.begin(), options.vmOptions.end());
        std::vector<JavaVMOption> vmOptions;
        // The options point into the strings of texts, so texts must neither change nor go out of
        // scope until the machine has been created.
        for (auto& t : texts) vmOptions.push_back({t.data(), nullptr});
        g_output = options.output;
        // A static, so a second try after a failure does not register again. Exit handlers and
        // static destructors run in reverse order of registration, so forwarding stops before
        // static objects built earlier than this are destroyed.
        static const bool stopsAtExit = std::atexit(StopForwardingOutput) == 0;
        (void)stopsAtExit;
        // Added before creation, as the machine may already print while it starts, for example
        // about a bad option.
        vmOptions.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&PrintHook)});
        JavaVMInitArgs init{};
        init.version = JNI_VERSION_10;
        init.nOptions = static_cast<jint>(vmOptions.size());
        init.options = vmOptions.data();
        // An option the machine does not know makes creation fail, so a misspelt entry in
        // vmOptions shows up as the InternalError below.
        init.ignoreUnrecognized = JNI_FALSE;
        JNIEnv* env = nullptr;
        if (jint r = create(&g_vm, reinterpret_cast<void**>(&env), &init); r != JNI_OK) {
            g_vm = nullptr;
            throw JavaError("java.lang.InternalError",
                            fmt::format("the Java virtual machine did not start ({})", r));
        }

        // Creation has attached this thread. The frame takes the local references made during the
        // lookups, also when one of them throws.
        LocalFrame frame(env);
        Known& k = g_known;
        // Classes first: the method ids below are looked up on them.
        k.object = GlobalClass(env, "java/lang/Object");
        k.clazz = GlobalClass(env, "java/lang/Class");
        k.string = GlobalClass(env, "java/lang/String");
        k.throwable = GlobalClass(env, "java/lang/Throwable");
        k.method = GlobalClass(env, "java/lang/reflect/Method");
        k.constructor = GlobalClass(env, "java/lang/reflect/Constructor");
        k.field = GlobalClass(env, "java/lang/reflect/Field");
        k.runnable = GlobalClass(env, "java/lang/Runnable");
        k.getClass = Method(env, k.object, "getClass", "()Ljava/lang/Class;");
        k.toString = Method(env, k.object, "toString", "()Ljava/lang/String;");
        k.getName = Method(env, k.clazz, "getName", "()Ljava/lang/String;");
        k.getMethods = Method(env, k.clazz, "getMethods", "()[Ljava/lang/reflect/Method;");
        k.getConstructors = Method(env, k.clazz, "getConstructors", "()[Ljava/lang/reflect/Constructor;");
        k.getField = Method(env, k.clazz, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
        k.isAssignableFrom = Method(env, k.clazz, "isAssignableFrom", "(Ljava/lang/Class;)Z");
        k.getMessage = Method(env, k.throwable, "getMessage", "()Ljava/lang/String;");
        k.getCause = Method(env, k.throwable, "getCause", "()Ljava/lang/Throwable;");
        k.methodName = Method(env, k.method, "getName", "()Ljava/lang/String;");
        k.methodParams = Method(env, k.method, "getParameterTypes", "()[Ljava/lang/Class;");
        k.methodReturn = Method(env, k.method, "getReturnType", "()Ljava/lang/Class;");
        k.methodModifiers = Method(env, k.method, "getModifiers", "()I");
        k.ctorParams = Method(env, k.constructor, "getParameterTypes", "()[Ljava/lang/Class;");
        k.fieldType = Method(env, k.field, "getType", "()Ljava/lang/Class;");
        k.fieldModifiers = Method(env, k.field, "getModifiers", "()I");

        k.nativeRunnable = GlobalClass(env, "com/kalvet/engine/NativeRunnable");
        k.nativeRunnableInit = Method(env, k.nativeRunnable, "<init>", "(J)V");
        // The names and signatures must match the native methods declared on the Java side.
        // Registering binds them directly, so the program need not export functions under JNI's
        // naming scheme.
        const JNINativeMethod runnable[] = {
            {const_cast<char*>("run"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&NativeRun)},
            {const_cast<char*>("release"), const_cast<char*>("(J)V"),
             reinterpret_cast<void*>(&NativeRelease)}};
        env->RegisterNatives(k.nativeRunnable, runnable, 2);
        ThrowIfPending(env);
        // A local reference is enough, as the class is not used again after its native method is
        // bound.
        jclass messages = env->FindClass("com/kalvet/engine/Messages");
        ThrowIfPending(env);
        const JNINativeMethod send[] = {
            {const_cast<char*>("sendMessage"),
             const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
             reinterpret_cast<void*>(&NativeSendMessage)}};
        env->RegisterNatives(messages, send, 1);
        ThrowIfPending(env);
    } catch (...) {
        // Once the machine exists the flag stays set, even if a lookup after it failed: a process
        // cannot create a second one.
        if (!g_vm) g_started = false; // nothing started: a later try may succeed
        throw;
    }
    auto bridge = std::shared_ptr<JniBridge>(new JniBridge());
    return bridge;
}

JavaRef JniBridge::DoFindClass(std::string_view name) {
    JNIEnv* env = Env();
    LocalFrame frame(env);
    std::string slashed(name);
    // JNI wants slashes where Java source has dots: "java.util.List" becomes "java/util/List". A
    // name already written with slashes passes unchanged.
    std::replace(slashed.begin(), slashed.end(), '.', '/');
    jclass c = env->FindClass(slashed.c_str());
    if (env->ExceptionCheck()) {
        // FindClass raises NoClassDefFoundError; a lookup by name answers as Class.forName does.
        env->ExceptionClear();
        throw JavaError("java.lang.ClassNotFoundException", std::string(name));
    }
    return impl_->Wrap(env, c);
}

// cls must refer to a class object. The frame is opened before the arguments are converted, so
// strings made for them live through the constructor call.
JavaRef JniBridge::DoNew(const JavaRef& cls, Args args) {
    JNIEnv* env = Env();
    LocalFrame frame(env);
    auto c = static_cast<jclass>(Raw(cls));
    const Member& m = impl_->Resolve(env, c, 'c', "<init>", args);
    auto values = impl_->Arguments(env, m, args);
    jobject o = env->NewObjectA(c, m.method, values.data());
    ThrowIfPending(env);
    return impl_->Wrap(env, o);
}

JavaValue JniBridge::DoCall(const JavaRef& target, std::string_view method, Args args, bool isStatic) {
    JNIEnv* env = Env();
    LocalFrame frame(env);
    jobject t = Raw(target);
    // For a static call the target is the class itself. Otherwise the lookup starts from the
    // object's runtime class, so methods that a subclass adds are found too.
    jclass c = isStatic ? static_cast<jclass>(t) : env->GetObjectClass(t);
    const Member& m = impl_->Resolve(env, c, isStatic ? 's' : 'm', method, args);
    auto v = impl_->Arguments(env, m, args);
    const jvalue* a = v.data();
    JavaValue result;
    // clang-format off
    switch (m.result) {
    case JType::Void:    isStatic ? env->CallStaticVoidMethodA(c, m.method, a) : env->CallVoidMethodA(t, m.method, a); break;
    // jboolean is an unsigned byte: without the cast it would become an Int instead of a Bool.
    case JType::Boolean: result = static_cast<bool>(isStatic ? env->CallStaticBooleanMethodA(c, m.method, a) : env->CallBooleanMethodA(t, m.method, a)); break;
    case JType::Byte:    result = static_cast<std::int32_t>(isStatic ? env->CallStaticByteMethodA(c, m.method, a) : env->CallByteMethodA(t, m.method, a)); break;
    case JType::Char:    result = static_cast<std::int32_t>(isStatic ? env->CallStaticCharMethodA(c, m.method, a) : env->CallCharMethodA(t, m.method, a)); break;
    case JType::Short:   result = static_cast<std::int32_t>(isStatic ? env->CallStaticShortMethodA(c, m.method, a) : env->CallShortMethodA(t, m.method, a)); break;
    case JType::Int:     result = static_cast<std::int32_t>(isStatic ? env->CallStaticIntMethodA(c, m.method, a) : env->CallIntMethodA(t, m.method, a)); break;
    case JType::Long:    result = static_cast<std::int64_t>(isStatic ? env->CallStaticLongMethodA(c, m.method, a) : env->CallLongMethodA(t, m.method, a)); break;
    case JType::Float:   result = isStatic ? env->CallStaticFloatMethodA(c, m.method, a) : env->CallFloatMethodA(t, m.method, a); break;
    case JType::Double:  result = isStatic ? env->CallStaticDoubleMethodA(c, m.method, a) : env->CallDoubleMethodA(t, m.method, a); break;
    case JType::String:
    case JType::Object: {
        jobject r = isStatic ? env->CallStaticObjectMethodA(c, m.method, a) : env->CallObjectMethodA(t, m.method, a);
        // Checked before the result is looked at, because Result makes further JNI calls, which
        // are not allowed while an exception is pending.
        ThrowIfPending(env);
        return impl_->Result(env, r);
    }
    }
    // clang-format on
    ThrowIfPending(env);
    return result;
}

// Follows DoCall, with a field id in place of a method. A char field comes back as its UTF-16
// unit: 'A' reads as Int 65.
JavaValue JniBridge::DoGet(const JavaRef& target, std::string_view field, bool isStatic) {
    JNIEnv* env = Env();
    LocalFrame frame(env);
    jobject t = Raw(target);
    jclass c = isStatic ? static_cast<jclass>(t) : env->GetObjectClass(t);
    const Member& m = impl_->ResolveField(env, c, field, isStatic);
    jfieldID f = m.field;
    JavaValue result;
    // clang-format off
    switch (m.result) {
    case JType::Boolean: result = static_cast<bool>(isStatic ? env->GetStaticBooleanField(c, f) : env->GetBooleanField(t, f)); break;
    case JType::Byte:    result = static_cast<std::int32_t>(isStatic ? env->GetStaticByteField(c, f) : env->GetByteField(t, f)); break;
    case JType::Char:    result = static_cast<std::int32_t>(isStatic ? env->GetStaticCharField(c, f) : env->GetCharField(t, f)); break;
    case JType::Short:   result = static_cast<std::int32_t>(isStatic ? env->GetStaticShortField(c, f) : env->GetShortField(t, f)); break;
    case JType::Int:     result = static_cast<std::int32_t>(isStatic ? env->GetStaticIntField(c, f) : env->GetIntField(t, f)); break;
    case JType::Long:    result = static_cast<std::int64_t>(isStatic ? env->GetStaticLongField(c, f) : env->GetLongField(t, f)); break;
    case JType::Float:   result = isStatic ? env->GetStaticFloatField(c, f) : env->GetFloatField(t, f); break;
    case JType::Double:  result = isStatic ? env->GetStaticDoubleField(c, f) : env->GetDoubleField(t, f); break;
    case JType::Void:    break;
    case JType::String:
    case JType::Object:
        result = impl_->Result(env, isStatic ? env->GetStaticObjectField(c, f) : env->GetObjectField(t, f));
        break;
    }
    // clang-format on
    ThrowIfPending(env);
    return result;
}

void JniBridge::DoSet(const JavaRef& target, std::string_view field, const JavaValue& value, bool isStatic) {
    JNIEnv* env = Env();
    LocalFrame frame(env);
    jobject t = Raw(target);
    jclass c = isStatic ? static_cast<jclass>(t) : env->GetObjectClass(t);
    const Member& m = impl_->ResolveField(env, c, field, isStatic);
    // JNI does not check what is stored in a field, so the value is tested here first, by the same
    // rules as an argument. An Int goes into a long field as a widening, and a Double into a float
    // field is narrowed.
    if (Fit(env, value, Param{m.result, m.resultClass}) < 0)
        throw JavaError(
            "java.lang.IllegalArgumentException",
            fmt::format("a {} does not fit the field {}", JavaValue::KindName(value.kind()), field));
    const jvalue v = ToJValue(env, value, m.result);
    jfieldID f = m.field;
    // clang-format off
    switch (m.result) {
    case JType::Boolean: isStatic ? env->SetStaticBooleanField(c, f, v.z) : env->SetBooleanField(t, f, v.z); break;
    case JType::Int:     isStatic ? env->SetStaticIntField(c, f, v.i) : env->SetIntField(t, f, v.i); break;
    case JType::Long:    isStatic ? env->SetStaticLongField(c, f, v.j) : env->SetLongField(t, f, v.j); break;
    case JType::Float:   isStatic ? env->SetStaticFloatField(c, f, v.f) : env->SetFloatField(t, f, v.f); break;
    case JType::Double:  isStatic ? env->SetStaticDoubleField(c, f, v.d) : env->SetDoubleField(t, f, v.d); break;
    case JType::String:
    case JType::Object:  isStatic ? env->SetStaticObjectField(c, f, v.l) : env->SetObjectField(t, f, v.l); break;
    default: break; // byte, short and char fields take no argument kind (Fit refused them)
    }
    // clang-format on
    ThrowIfPending(env);
}

// Gives the runtime class, not a declared type. For a reference to a class object the answer is
// "java.lang.Class".
std::string JniBridge::DoClassName(const JavaRef& object) {
    JNIEnv* env = Env();
    LocalFrame frame(env);
    jobject o = Raw(object);
    jclass c = env->GetObjectClass(o);
    return ClassNameOf(env, c);
}

JavaRef JniBridge::MakeRunnable(std::function<void()> work) {
    JNIEnv* env = Env();
    LocalFrame frame(env);
    auto& table = RunnableTable();
    jlong id;
    {
        std::lock_guard guard(table.lock);
        id = table.next++;
        // Stored before the Java object is made, so the id is valid from the moment Java can call
        // back with it. The entry then stays until Java releases the id, whatever happens to the
        // JavaRef returned here.
        table.work.emplace(id, std::make_shared<std::function<void()>>(std::move(work)));
    }
    jobject r = env->NewObject(g_known.nativeRunnable, g_known.nativeRunnableInit, id);
    if (env->ExceptionCheck()) {
        // No Java object exists that could release the id, so the entry is taken out by hand;
        // otherwise the function and what it captured would stay in the table.
        NativeRelease(env, nullptr, id);
        ThrowIfPending(env);
    }
    return impl_->Wrap(env, r);
}

} // namespace Engine
