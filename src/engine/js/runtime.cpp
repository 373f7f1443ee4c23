// The JavaScript engine behind every Environment: one context for the process, one global per
// environment. Everything that touches the engine's own types lives in this file.
//
// Ownership, in short:
//  - Runtime (never destroyed: a second context on the thread is not possible) holds the context,
//    the shared value stack of the frames, the open environments and the objects whose last
//    wrapper was collected (released at the next safe point, never inside the collector).
//  - EnvState holds an environment's engine objects in JS::Heap fields that the runtime's root
//    tracer marks while the environment is open; disposing it drops them all, so that one
//    collection frees the whole global.
//  - RootImpl is a ScriptObject's root: linked into its environment, cut loose at disposal.
#include "engine/js/baseline.h"
#include "engine/js/environment.h"
#include "engine/js/native_class.h"
#include "engine/js/script_error.h"
#include "engine/js/table_bindings.h"

#include "engine/base/log.h"
#include "engine/base/thread.h"
#include "engine/reflect/marshal.h"
#include "engine/reflect/type_info.h"
#include "engine/reflect/value_call.h"
#include "engine/scene/time.h"

#include <js/Array.h>
#include <js/ArrayBuffer.h>
#include <js/BigInt.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Initialization.h>
#include <js/JSON.h>
#include <js/Modules.h>
#include <js/Object.h>
#include <js/Promise.h>
#include <js/PropertyAndElement.h>
#include <js/SavedFrameAPI.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/WeakMap.h>
#include <js/experimental/TypedData.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <typeindex>
#include <unordered_map>

namespace Engine::Js {

namespace {

class EnvState;
class RootImpl;

constexpr std::size_t kEnvSlot = JSCLASS_GLOBAL_SLOT_COUNT; // the global's pointer to its EnvState
constexpr std::size_t kNativeStackQuota = 2 * 1024 * 1024;

using ValueStack = JS::GCVector<JS::Value, 0, js::SystemAllocPolicy>;

// ---- the process's engine ---------------------------------------------------------------------

class JobQueueImpl;
class ThrownValue;

// Created on first use by Rt() and deleted by ShutDown. depth and settling decide when queued work
// runs: a nested call leaves promise jobs, disposals and drops waiting, and the call that brings
// depth back to 0 runs Settle, which sets settling so that it cannot start inside itself.
struct Runtime {
    JSContext* cx = nullptr;
    JobQueueImpl* jobs = nullptr;
    JS::PersistentRooted<ValueStack>* stack = nullptr;
    std::vector<EnvState*> envs; // open or closing; each holds itself alive
    std::vector<Ref<EnvState>> pendingDisposal;
    std::vector<Object*> drops;       // references of collected wrappers, released later
    std::vector<ThrownValue*> thrown; // values held by ScriptErrors
    // Counts what NewHolder makes, so the hidden holders of callbacks and views are included.
    // Records are not.
    std::size_t liveWrappers = 0;
    int depth = 0; // nesting of calls from native code into scripts
    bool settling = false;
};

Runtime* g_runtime = nullptr;
bool g_shutDown = false; // the engine's helper threads must stop before the process exits

Runtime& Rt();

ValueStack& Stack() {
    return Rt().stack->get();
}

// The whole string, NUL characters included; a lone surrogate becomes U+FFFD.
std::string Utf8(JSContext* cx, JS::HandleString s) {
    // A null string, or one the engine cannot flatten, gives empty text with the engine's error
    // cleared, so a caller cannot tell that case from an empty string. The buffer is sized by the
    // engine's UTF-8 count and then cut to the bytes really written.
    if (!s) return {};
    JSLinearString* linear = JS_EnsureLinearString(cx, s);
    if (!linear) {
        JS_ClearPendingException(cx);
        return {};
    }
    std::string out(JS::GetDeflatedUTF8StringLength(linear), '\0');
    out.resize(JS::DeflateStringToUTF8Buffer(linear, mozilla::Span<char>(out.data(), out.size())));
    return out;
}

// ToString may run a script's own toString and may throw; a symbol, for one, ends up as "?". The
// exception is cleared, so asking for a text never leaves an error on the context.
std::string Utf8(JSContext* cx, JS::HandleValue v) {
    JS::RootedString s(cx, JS::ToString(cx, v));
    if (!s) {
        JS_ClearPendingException(cx);
        return "?";
    }
    return Utf8(cx, s);
}

JSString* NewString(JSContext* cx, std::string_view text) {
    return JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(text.data(), text.size()));
}

// False leaves the engine's exception pending, for the caller to pass on or to turn into a
// ScriptError with ThrowPending.
bool NameId(JSContext* cx, std::string_view name, JS::MutableHandleId id) {
    JS::RootedString s(cx, NewString(cx, name));
    return s && JS_StringToId(cx, s, id);
}

void DrainDrops() {
    Runtime& rt = Rt();
    // DropRef may run destructors that call into the engine, and a collection there may queue more
    // drops. The batch is taken out first so that the loop does not walk a growing vector, and the
    // outer loop repeats until nothing new has come in.
    while (!rt.drops.empty()) {
        std::vector<Object*> batch;
        batch.swap(rt.drops);
        for (Object* o : batch) o->DropRef();
    }
}

// ---- errors -----------------------------------------------------------------------------------

// The thrown value of a ScriptError, so that the same value is thrown again when the error comes
// back into the script. It keeps the value alive only while the error object exists.
class ThrownValue final : public Object {
public:
    ThrownValue(JSContext* cx, JS::HandleValue v, JSObject* global)
        : value(cx, v)
        , global(cx, global) {
        // The list holds plain pointers without references. Through it, disposal and shutdown
        // reach values whose C++ error is still stored somewhere.
        g_runtime->thrown.push_back(this);
    }
    ~ThrownValue() override {
        // An error object may outlive the engine: after ShutDown g_runtime is null and there is no
        // list to leave.
        if (g_runtime) std::erase(g_runtime->thrown, this);
    }
    /// Lets the value go (its environment is disposed, or the engine stops).
    void Release() {
        value.reset();
        global.reset();
    }
    JS::PersistentRooted<JS::Value> value;
    JS::PersistentRooted<JSObject*> global;
};

// A null global releases every held value, which ShutDown needs before it destroys the context.
// The ThrownValue objects themselves stay with their errors and only the engine roots go;
// ReportToScript then finds no matching global and builds a new error from type and message.
void ReleaseThrown(JSObject* global) {
    for (ThrownValue* t : g_runtime->thrown)
        if (!global || t->global.get() == global) t->Release();
}

// Reading may run a getter. A getter that throws and a property that is undefined both give empty
// text, so an odd error object still yields a ScriptError.
std::string PropertyText(JSContext* cx, JS::HandleObject obj, const char* name) {
    JS::RootedValue v(cx);
    if (!JS_GetProperty(cx, obj, name, &v)) {
        JS_ClearPendingException(cx);
        return {};
    }
    if (v.isUndefined()) return {};
    return Utf8(cx, v);
}

// Asks for the builtin class instead of looking at the prototype, so a plain object that merely
// inherits from Error.prototype does not count.
bool IsErrorObject(JSContext* cx, JS::HandleObject obj) {
    js::ESClass cls;
    if (!JS::GetBuiltinClass(cx, obj, &cls)) {
        JS_ClearPendingException(cx);
        return false;
    }
    return cls == js::ESClass::Error;
}

// Builds the C++ side of a script exception: name, message, place and stack.
ScriptError MakeScriptError(JSContext* cx, const JS::ExceptionStack& thrown) {
    // Scripts may throw anything. For an Error object the parts come from its properties: new
    // TypeError("x") gives type TypeError and text x. For other values the type stays Error and
    // the text is the string form, so throw 5 gives the text 5.
    JS::RootedValue exception(cx, thrown.exception());
    std::string type = "Error", text, stack;
    if (exception.isObject()) {
        JS::RootedObject obj(cx, &exception.toObject());
        if (IsErrorObject(cx, obj)) {
            std::string name = PropertyText(cx, obj, "name");
            if (!name.empty()) type = name;
            text = PropertyText(cx, obj, "message");
            stack = PropertyText(cx, obj, "stack");
        } else {
            text = Utf8(cx, exception);
        }
    } else {
        text = Utf8(cx, exception);
    }
    std::string file;
    int line = 0;
    JS::ErrorReportBuilder report(cx);
    if (report.init(cx, thrown, JS::ErrorReportBuilder::WithSideEffects) && report.report()) {
        if (report.report()->filename) file = report.report()->filename;
        line = static_cast<int>(report.report()->lineno);
    } else {
        JS_ClearPendingException(cx);
    }
    // A thrown value without a stack of its own, as in throw 5, falls back on the frames that the
    // engine saved at the throw.
    if (stack.empty() && thrown.stack()) {
        JS::RootedObject frames(cx, thrown.stack());
        JS::RootedString s(cx);
        if (JS::BuildStackString(cx, nullptr, frames, &s)) stack = Utf8(cx, s);
        JS_ClearPendingException(cx);
    }
    // Ties the value to the current global, so the caller must still be in the realm where the
    // script threw. ReportToScript compares this global before it throws the same value again.
    auto held = MakeRef<ThrownValue>(cx, exception, JS::CurrentGlobalOrNull(cx));
    return ScriptError(std::move(type), std::move(text), std::move(file), line, std::move(stack), held);
}

// Takes the pending script exception and throws it as a ScriptError.
[[noreturn]] void ThrowPending(JSContext* cx) {
    if (!JS_IsExceptionPending(cx))
        throw ScriptError("InternalError", "the script was stopped (out of memory)", "", 0, "");
    // Stealing takes the exception off the context first. What follows reads properties and may
    // run script code, which must not start with an exception pending.
    JS::ExceptionStack thrown(cx);
    if (!JS::StealPendingExceptionStack(cx, &thrown)) {
        JS_ClearPendingException(cx);
        throw ScriptError("InternalError", "the script's exception was lost", "", 0, "");
    }
    throw MakeScriptError(cx, thrown);
}

// Logs the pending script exception (an error nobody above can catch: a timer, a job).
void LogPending(JSContext* cx, std::string_view what) {
    // Throws and catches at once, so that the description made by ThrowPending can be reused. what
    // is a prefix such as "timer: ".
    try {
        ThrowPending(cx);
    } catch (const ScriptError& e) {
        Log::Write(LogLevel::Exception, std::string(what) + e.what(), e.Stack());
    }
}

// The engine makes an ordinary Error, and a name property of its own then hides the inherited one,
// so the script sees the C++ error's type as e.name. The message passes through %s because a
// percent sign in it would otherwise be read as a format.
void SetScriptError(JSContext* cx, const std::string& type, const std::string& message) {
    JS_ReportErrorUTF8(cx, "%s", message.c_str());
    JS::RootedValue v(cx);
    if (!JS_GetPendingException(cx, &v) || !v.isObject()) return;
    JS::RootedObject obj(cx, &v.toObject());
    JS::RootedValue name(cx, JS::StringValue(NewString(cx, type)));
    JS_DefineProperty(cx, obj, "name", name, 0);
    JS_SetPendingException(cx, v);
}

// Called in a catch block of a native function: hands the C++ exception to the script.
bool ReportToScript(JSContext* cx) noexcept {
    // Rethrows the exception being handled in order to sort it by type, so this works only inside
    // a catch block. ScriptError derives from Error and has to be caught first. The false it
    // returns tells the engine that an exception is pending.
    try {
        throw;
    } catch (const ScriptError& e) {
        // Back in the global it came from, the error is thrown as the same value, so the script
        // catches the very object it threw. A released value has a null global and another
        // environment has a different one; both get a new error instead. The cast relies on
        // Thrown() being a ThrownValue or null, as MakeScriptError makes it.
        auto* held = static_cast<ThrownValue*>(e.Thrown().Get());
        if (held && held->global.get() == JS::CurrentGlobalOrNull(cx)) {
            JS::RootedValue v(cx, held->value.get());
            JS_SetPendingException(cx, v);
        } else {
            SetScriptError(cx, e.Type(), e.Message());
        }
    } catch (const Error& e) {
        SetScriptError(cx, e.Type(), e.Message());
    } catch (const std::exception& e) {
        SetScriptError(cx, "Exception", e.what());
    } catch (...) {
        SetScriptError(cx, "Exception", "unknown failure");
    }
    return false;
}

// ---- environments -----------------------------------------------------------------------------

struct ClassSlots {
    JS::Heap<JSObject*> ctor;
    JS::Heap<JSObject*> proto;
};

// due and interval are milliseconds on the clock of NowMs. fn and args are traced only while the
// timer is in the map.
struct Timer {
    double due = 0;
    double interval = 0;
    bool repeat = false;
    JS::Heap<JSObject*> fn;
    std::vector<JS::Heap<JS::Value>> args;
};

// The state behind an Environment, also held by script roots and completion callbacks. The phase
// only moves forward: Open, then Closing when disposal is asked for during a script call, then
// Disposed. Closing already reads as not open, yet its engine objects are still traced until
// DisposeNow drops them. A JS::Heap field is no root by itself: a strong one must also be listed
// in Trace, a weak one in SweepWeak.
class EnvState final : public Object {
public:
    enum class Phase { Open, Closing, Disposed };

    std::string TypeName() const override { return "JavaScriptEnvironment"; }

    bool IsOpen() const noexcept { return phase == Phase::Open; }
    void Trace(JSTracer* trc);
    void SweepWeak(JSTracer* trc);
    void RequestDispose();
    void DisposeNow();
    void LinkRoot(RootImpl* r);
    void UnlinkRoot(RootImpl* r);

    JSObject* LoadModule(JSContext* cx, const std::string& specifier);
    bool RunModule(JSContext* cx, JS::HandleObject module);
    bool Require(JSContext* cx, const std::string& specifier, JS::MutableHandleValue result);
    bool ReadText(JSContext* cx, const std::string& specifier, std::string& text, std::string& file);
    ClassSlots* BuildClass(JSContext* cx, const ClassDef* def);
    JSObject* Wrap(JSContext* cx, Object* o, const ClassDef* type);
    JSObject* NewRecord(JSContext* cx, const void* data, const Reflect::TypeInfo* type);
    JSObject* ViewFactory(JSContext* cx, int kind);
    JSObject* PromiseOf(JSContext* cx, JS::HandleObject wrapper, const Reflect::TypeInfo* type);
    void PollOperations(JSContext* cx);
    bool WarmUpOne(JSContext* cx);
    void Tick();
    void RunJobs(JSContext* cx);
    void ReportRejections(JSContext* cx);

    Phase phase = Phase::Open;
    Ref<Loader> loader;
    JS::Heap<JSObject*> global;
    JS::Heap<JSObject*> roots;                                    // WeakMap: script object -> its RootImpl
    JS::Heap<JSObject*> genericProto;                             // for objects of classes that are not bound
    std::unordered_map<std::string, JS::Heap<JSObject*>> modules; // specifier -> module record
    std::unordered_map<std::string, JS::Heap<JSObject*>> required; // specifier -> CommonJS module
    std::unordered_map<const ClassDef*, ClassSlots> classes;
    std::unordered_map<Object*, JS::Heap<JSObject*>> wrappers; // weak
    std::map<int, Timer> timers;
    int nextTimer = 1;
    std::deque<JS::Heap<JSObject*>> jobs;
    std::vector<JS::Heap<JSObject*>> rejected; // rejected promises without a handler so far
    RootImpl* firstRoot = nullptr;
    JS::Heap<JSObject*> views;      // the factories of live views (made on first use)
    JS::Heap<JSObject*> opPromises; // WeakMap: an operation's wrapper -> its promise
    // op is a counted reference, so an awaited operation lives until its promise settles or the
    // environment is disposed, even if the script has dropped the wrapper.
    struct Operation {
        Ref<Object> op;
        const Reflect::TypeInfo* type;
        JS::Heap<JSObject*> promise;
        bool settled = false;
    };
    std::vector<Operation> operations; // polled by Tick until they are done
    // Set while PollOperations runs, because a check may raise a completed event that asks for
    // another poll.
    bool polling = false;
    std::size_t warmNext = 0; // the next class of the table to warm up
};

// DisposeNow sets the slot to undefined, so code that still runs in a disposed environment's
// global gets null here. CurrentEnv turns that into a StateError for callers that cannot go on
// without one.
EnvState* EnvOf(JSObject* global) {
    if (!global) return nullptr;
    const JS::Value& v = JS::GetReservedSlot(global, kEnvSlot);
    return v.isUndefined() ? nullptr : static_cast<EnvState*>(v.toPrivate());
}

EnvState* CurrentEnv(JSContext* cx) {
    EnvState* env = EnvOf(JS::CurrentGlobalOrNull(cx));
    if (!env) throw StateError("the JavaScript environment is disposed");
    return env;
}

// ---- script object roots ----------------------------------------------------------------------

class RootImpl final : public Object {
public:
    RootImpl(EnvState* e, JSObject* o)
        : object(o)
        , env(e) {
        // From here on the environment's tracer marks object, so the script object lives at least
        // as long as this root, unless the environment is disposed first.
        env->LinkRoot(this);
    }
    ~RootImpl() override {
        // DisposeNow has already unlinked and emptied the roots of a disposed environment, and its
        // map is gone.
        if (!env || env->phase == EnvState::Phase::Disposed) return;
        env->UnlinkRoot(this);
        // Forget this root in the environment's map, so that the next conversion makes a new one.
        JSContext* cx = Rt().cx;
        JS::RootedObject map(cx, env->roots);
        JS::RootedObject key(cx, object);
        if (map && key) {
            JSAutoRealm realm(cx, map);
            // The entry is overwritten with undefined, which RootFor reads as no root. The key is
            // wrapped into the map's compartment, as RootFor did when it stored the entry.
            if (JS_WrapObject(cx, &key)) JS::SetWeakMapEntry(cx, map, key, JS::UndefinedHandleValue);
            JS_ClearPendingException(cx);
        }
    }
    bool Valid() const noexcept { return env && env->IsOpen() && object; }

    JS::Heap<JSObject*> object;
    Ref<EnvState> env;
    RootImpl* prev = nullptr;
    RootImpl* next = nullptr;
    // Plain pointers by key, through which a native object made for this script object is found
    // again. Whatever is remembered must take itself out before it dies, as TableFunction does.
    std::vector<std::pair<const void*, Object*>> targets;
};

RootImpl* RootOf(const ScriptObject& s) {
    return static_cast<RootImpl*>(s.Root().Get());
}

void EnvState::LinkRoot(RootImpl* r) {
    r->next = firstRoot;
    if (firstRoot) firstRoot->prev = r;
    firstRoot = r;
}

void EnvState::UnlinkRoot(RootImpl* r) {
    if (r->prev) r->prev->next = r->next;
    if (r->next) r->next->prev = r->prev;
    if (firstRoot == r) firstRoot = r->next;
    r->prev = r->next = nullptr;
}

// The one root of a script object in env: made on first use, found again after.
ScriptObject RootFor(JSContext* cx, EnvState* env, JS::HandleObject obj) {
    // FindTarget and RememberTarget depend on getting the same RootImpl for the same script object
    // each time. The map holds only the root's address and no reference; since the root's
    // destructor overwrites the entry, an address read here belongs to a live root.
    JS::RootedObject map(cx, env->roots);
    JS::RootedObject key(cx, obj);
    JS::RootedValue found(cx);
    {
        JSAutoRealm realm(cx, map);
        if (!JS_WrapObject(cx, &key) || !JS::GetWeakMapEntry(cx, map, key, &found)) ThrowPending(cx);
        // A private pointer is stored in the bits of a double, which is why isDouble recognises
        // it. The undefined left by a destroyed root does not pass.
        if (found.isDouble() && !found.isUndefined()) {
            // A PrivateValue: a live root (roots remove themselves when they go).
            return ScriptObject(Ref<Object>(static_cast<RootImpl*>(found.toPrivate())));
        }
    }
    // The root keeps obj as it came, while the map is keyed by the form wrapped for its own
    // compartment. If storing the entry fails, the local reference is the only one and the root
    // dies with the exception.
    auto root = MakeRef<RootImpl>(env, obj.get());
    JSAutoRealm realm(cx, map);
    JS::RootedValue v(cx, JS::PrivateValue(root.Get()));
    if (!JS_WrapObject(cx, &key) || !JS::SetWeakMapEntry(cx, map, key, v)) ThrowPending(cx);
    return ScriptObject(Ref<Object>(root));
}

// ---- native wrappers and classes --------------------------------------------------------------

void FinalizeWrapper(JS::GCContext*, JSObject* obj) {
    const JS::Value& v = JS::GetReservedSlot(obj, 0);
    if (v.isUndefined()) return;
    // Releasing here could run any destructor inside the collector: do it at the next safe point.
    g_runtime->drops.push_back(static_cast<Object*>(v.toPrivate()));
    --g_runtime->liveWrappers;
}

const JSClassOps kWrapperOps = {nullptr, nullptr,         nullptr, nullptr, nullptr,
                                nullptr, FinalizeWrapper, nullptr, nullptr, nullptr};
// Slot 0 holds the native object's address together with one counted reference. Foreground
// finalization keeps FinalizeWrapper on the main thread, so drops and liveWrappers need no lock.
const JSClass kWrapperClass = {"NativeObject", JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
                               &kWrapperOps};

// The object itself, or the one behind a wrapper from another environment. Most are their own.
JSObject* Bare(JSObject* obj) {
    return js::IsProxy(obj) ? js::UncheckedUnwrap(obj) : obj;
}

Object* WrappedObject(JSObject* obj) {
    if (!obj) return nullptr;
    // The class pointer is the identity test. A direct hit skips the unwrapping; only a miss can
    // still be a wrapper from another environment.
    if (JS::GetClass(obj) != &kWrapperClass) {
        obj = Bare(obj);
        if (JS::GetClass(obj) != &kWrapperClass) return nullptr;
    }
    const JS::Value& v = JS::GetReservedSlot(obj, 0);
    return v.isUndefined() ? nullptr : static_cast<Object*>(v.toPrivate());
}

// The reference is taken only once the script object exists, so a failed allocation has nothing to
// undo; FinalizeWrapper later hands it to drops. The result is not rooted: the caller has to root
// or store it before the next engine call that may collect.
JSObject* NewHolder(JSContext* cx, Object* o, JS::HandleObject proto) {
    JSObject* w = JS_NewObjectWithGivenProto(cx, &kWrapperClass, proto);
    if (!w) return nullptr;
    o->AddRef();
    JS::SetReservedSlot(w, 0, JS::PrivateValue(o));
    ++Rt().liveWrappers;
    return w;
}

// A copy of a value of a value type of the table, owned by its script object. Held by handle so
// that a live view of one of its fields keeps it in place.
class RecordBox final : public Object {
public:
    RecordBox(const Reflect::TypeInfo* t, const void* from)
        : type(t) {
        if (!t->copy) throw NotSupportedError(std::string(t->fullName) + " cannot be copied");
        data = ::operator new(t->size, std::align_val_t(t->align));
        // The destructor does not run for a constructor that throws, so the memory is freed here.
        // destroy is not called, because no value was completed.
        try {
            t->copy(data, from);
        } catch (...) {
            ::operator delete(data, std::align_val_t(t->align));
            throw;
        }
    }
    ~RecordBox() override {
        type->destroy(data);
        ::operator delete(data, std::align_val_t(type->align));
    }
    std::string TypeName() const override { return type->name; }
    const Reflect::TypeInfo* type;
    void* data;
};

// As with FinalizeWrapper, the reference is left to DrainDrops, because destroying the value may
// run any destructor.
void FinalizeRecord(JS::GCContext*, JSObject* obj) {
    const JS::Value& v = JS::GetReservedSlot(obj, 0);
    if (!v.isUndefined()) g_runtime->drops.push_back(static_cast<Object*>(v.toPrivate()));
}

const JSClassOps kRecordOps = {nullptr, nullptr,        nullptr, nullptr, nullptr,
                               nullptr, FinalizeRecord, nullptr, nullptr, nullptr};
const JSClass kRecordClass = {"NativeRecord", JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
                              &kRecordOps};

// The result is borrowed: it lives as long as the script object does, or as long as a Ref taken on
// it.
RecordBox* RecordOf(JSObject* obj) {
    if (!obj) return nullptr;
    if (JS::GetClass(obj) != &kRecordClass) {
        obj = Bare(obj);
        if (JS::GetClass(obj) != &kRecordClass) return nullptr;
    }
    const JS::Value& v = JS::GetReservedSlot(obj, 0);
    return v.isUndefined() ? nullptr : static_cast<RecordBox*>(v.toPrivate());
}

// Whether o is an instance of the class def (of a class derived from it).
bool IsInstanceOf(const ClassDef* def, const Object* o) {
    // No class asked for accepts any object. For a table class the exact type is compared first
    // and the table's own test then covers derived classes. Another class without an isInstance
    // function also accepts any object.
    if (!def) return true;
    if (def->type) return def->type->cppType == &typeid(*o) || def->type->isInstance(o);
    return !def->isInstance || def->isInstance(o);
}

// The process-wide tree of bound names: "Engine.SceneObject" is Native -> Engine -> SceneObject.
struct NameNode {
    // A node may be a namespace, a class, or a class with nested types as its children; cls is
    // null for a pure namespace. Nodes are held by pointer and never removed, so the addresses
    // kept in namespace objects stay good.
    std::map<std::string, std::unique_ptr<NameNode>, std::less<>> children;
    const ClassDef* cls = nullptr;
};

struct Registry {
    NameNode root;
    std::unordered_map<std::string, const ClassDef*> byName;
    std::unordered_map<std::type_index, const ClassDef*> byType;
    std::unordered_map<const Reflect::TypeInfo*, const ClassDef*> byTable;
    std::vector<const ClassDef*> table; // the classes made from the table, in its order (warm-up)
};

Registry& Classes() {
    // Allocated once and never deleted, so lookups still work while static objects are destroyed
    // at exit.
    static auto* registry = new Registry();
    return *registry;
}

std::string_view LastSegment(std::string_view full) {
    auto dot = full.rfind('.');
    return dot == std::string_view::npos ? full : full.substr(dot + 1);
}

// Runs the body of a native function so that no C++ exception crosses the engine's own frames: a
// throw becomes a pending script exception and the result false.
template <class F>
bool Guarded(JSContext* cx, F&& f) noexcept {
    try {
        f();
        return true;
    } catch (...) {
        return ReportToScript(cx);
    }
}

bool MethodTrampoline(JSContext* cx, unsigned argc, JS::Value* vp) {
    // vp[0] is the called function until the first result is written over it, so its reserved slot
    // is read before anything is pushed. The slot holds the address that DefineMembers stored,
    // which is why the definition has to outlive the function.
    auto* m =
        static_cast<const NativeMethod*>(js::GetFunctionNativeReserved(&vp[0].toObject(), 0).toPrivate());
    NativeCall call(cx, argc, vp);
    try {
        m->fn(call, m->data);
        call.Finish();
        return true;
    } catch (...) {
        return ReportToScript(cx);
    }
}

bool GetterTrampoline(JSContext* cx, unsigned argc, JS::Value* vp) {
    auto* p =
        static_cast<const NativeProperty*>(js::GetFunctionNativeReserved(&vp[0].toObject(), 0).toPrivate());
    NativeCall call(cx, argc, vp);
    return Guarded(cx, [&] {
        p->get(call, p->data);
        call.Finish();
    });
}

bool SetterTrampoline(JSContext* cx, unsigned argc, JS::Value* vp) {
    auto* p =
        static_cast<const NativeProperty*>(js::GetFunctionNativeReserved(&vp[0].toObject(), 0).toPrivate());
    NativeCall call(cx, argc, vp);
    return Guarded(cx, [&] {
        p->set(call, p->data);
        call.PushNone();
        call.Finish();
    });
}

bool ConstructTrampoline(JSContext* cx, unsigned argc, JS::Value* vp) {
    auto* def = static_cast<const ClassDef*>(js::GetFunctionNativeReserved(&vp[0].toObject(), 0).toPrivate());
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const bool constructing = args.isConstructing();
    NativeCall call(cx, argc, vp);
    return Guarded(cx, [&] {
        const std::string name(LastSegment(def->fullName));
        if (!constructing) throw StateError("class " + name + " must be called with new");
        if (!def->construct) throw NotSupportedError(name + " cannot be constructed from scripts");
        def->construct(call, def->constructData);
        call.Finish();
        // A constructor call has to give an object. A construct function that pushed nothing, or a
        // plain value, is turned into an error here.
        if (!args.rval().isObject()) throw StateError(name + "'s constructor made no object");
    });
}

// A native callback as a script function: slot 1 holds a wrapper of its FunctionHolder.
class FunctionHolder final : public Object {
public:
    FunctionHolder(NativeFn f, Ref<Object> t)
        : fn(f)
        , target(std::move(t)) {}
    NativeFn fn;
    Ref<Object> target;
};

bool CallbackTrampoline(JSContext* cx, unsigned argc, JS::Value* vp) {
    // Slot 1 refers to the holder's wrapper, which keeps the FunctionHolder and its target alive
    // as long as the function itself.
    auto* holder = static_cast<FunctionHolder*>(
        WrappedObject(&js::GetFunctionNativeReserved(&vp[0].toObject(), 1).toObject()));
    Ref<FunctionHolder> keep(holder); // the script may drop the function while it runs
    NativeCall call(cx, argc, vp);
    return Guarded(cx, [&] {
        holder->fn(call, holder->target.Get());
        call.Finish();
    });
}

JSObject* NewNativeFunction(JSContext* cx, JSNative native, const char* name, const void* data,
                            unsigned flags = 0) {
    // Slot 0 stores the bare pointer and nothing here keeps its target alive. Callers pass a
    // ClassDef or an entry of one, and the trampoline must read it back as the type that was
    // stored.
    JSFunction* f = js::NewFunctionWithReserved(cx, native, 0, flags, name);
    if (!f) return nullptr;
    JSObject* obj = JS_GetFunctionObject(f);
    js::SetFunctionNativeReserved(obj, 0, JS::PrivateValue(const_cast<void*>(data)));
    return obj;
}

// Member names are UTF-8 (an enumeration item may be Chinese): defined through ids, since a
// plain char* name would be read as Latin-1.
bool DefineMembers(JSContext* cx, const ClassDef* def, JS::HandleObject ctor, JS::HandleObject proto) {
    // Methods are defined without the enumerable flag and properties with it, so a for-in over an
    // object lists its properties but not its methods. Constants always go on the constructor and
    // cannot be changed or deleted.
    JS::RootedId id(cx);
    for (const NativeMethod& m : def->methods) {
        JS::RootedObject fn(cx, NewNativeFunction(cx, MethodTrampoline, m.name, &m));
        if (!fn || !NameId(cx, m.name, &id) ||
            !JS_DefinePropertyById(cx, (m.flags & kStatic) ? ctor : proto, id, fn, 0))
            return false;
    }
    for (const NativeProperty& p : def->properties) {
        JS::RootedObject get(cx, NewNativeFunction(cx, GetterTrampoline, p.name, &p));
        JS::RootedObject set(cx);
        // Without set there is no setter function, and an assignment in strict code then fails
        // with a TypeError.
        if (p.set) set = NewNativeFunction(cx, SetterTrampoline, p.name, &p);
        if (!get || (p.set && !set) || !NameId(cx, p.name, &id)) return false;
        if (!JS_DefinePropertyById(cx, (p.flags & kStatic) ? ctor : proto, id, get, set, JSPROP_ENUMERATE))
            return false;
    }
    for (const NativeConstant& c : def->constants) {
        JS::RootedValue v(cx, JS::NumberValue(c.value));
        if (!NameId(cx, c.name, &id) ||
            !JS_DefinePropertyById(cx, ctor, id, v, JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT))
            return false;
    }
    return true;
}

JSObject* NewNamespace(JSContext* cx, const NameNode* node);

// ---- operations as promises ---------------------------------------------------------------------

// An operation is an object of a class with IsDone() (or a property isDone): scripts may await it,
// and it settles when a Tick finds it done, with its Result (or asset) when it has one.
bool IsOperation(const Reflect::TypeInfo* t) {
    // A class qualifies through an instance method IsDone with an overload that needs no argument
    // and returns a boolean, or else through an instance boolean property isDone. BuildClass gives
    // such classes then, catch and finally.
    if (t->kind != Reflect::TypeKind::Class) return false;
    if (const Reflect::Method* m = t->FindMethod("IsDone"); m && !(m->flags & Reflect::kStatic))
        for (std::uint16_t k = 0; k < m->count; ++k)
            if (m->overloads[k].minArgs == 0 && m->overloads[k].result->kind == Reflect::Kind::Bool)
                return true;
    const Reflect::Property* p = t->FindProperty("isDone");
    return p && !(p->flags & Reflect::kStatic) && p->type->kind == Reflect::Kind::Bool;
}

bool OperationDone(const Reflect::TypeInfo* t, Object* o) {
    if (const Reflect::Method* m = t->FindMethod("IsDone"); m && !(m->flags & Reflect::kStatic))
        return Reflect::CallMember(t, o, "IsDone", {}).AsBool();
    return Reflect::GetMember(t, o, "isDone").AsBool();
}

// Result is looked up before asset. With neither, the promise resolves with undefined.
const Reflect::Property* OperationResult(const Reflect::TypeInfo* t) {
    for (const char* name : {"Result", "asset"})
        if (const Reflect::Property* p = t->FindProperty(name); p && !(p->flags & Reflect::kStatic)) return p;
    return nullptr;
}

// then, catch and finally of an operation: the same of its one promise. Slot 0: the ClassDef.
template <int Which>
bool OperationThen(JSContext* cx, unsigned argc, JS::Value* vp) {
    // Awaiting an operation calls its then, which arrives here with the operation's wrapper as
    // this. The arguments are passed on unchanged to the one promise of that wrapper, so several
    // awaits and a later catch see the same outcome.
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* def = static_cast<const ClassDef*>(js::GetFunctionNativeReserved(&args.callee(), 0).toPrivate());
    return Guarded(cx, [&] {
        JSObject* self = args.thisv().isObject() ? &args.thisv().toObject() : nullptr;
        if (!WrappedObject(self)) throw ArgumentError("an operation's then() needs the operation as this");
        JS::RootedObject wrapper(cx, self);
        JS::RootedObject promise(cx, CurrentEnv(cx)->PromiseOf(cx, wrapper, def->type));
        static const char* const kNames[] = {"then", "catch", "finally"};
        JS::RootedValue result(cx);
        if (!JS_CallFunctionName(cx, promise, kNames[Which],
                                 JS::HandleValueArray::fromMarkedLocation(args.length(), args.array()),
                                 &result))
            ThrowPending(cx);
        args.rval().set(result);
    });
}

bool DefineThen(JSContext* cx, const ClassDef* def, JS::HandleObject proto) {
    JSNative natives[] = {OperationThen<0>, OperationThen<1>, OperationThen<2>};
    const char* names[] = {"then", "catch", "finally"};
    for (int k = 0; k < 3; ++k) {
        JS::RootedObject fn(cx, NewNativeFunction(cx, natives[k], names[k], def));
        if (!fn || !JS_DefineProperty(cx, proto, names[k], fn, 0)) return false;
    }
    return true;
}

// Nested types of a class hang on its constructor (Outer.Inner), built with it.
bool DefineNested(JSContext* cx, EnvState* env, const NameNode* node, JS::HandleObject ctor) {
    // A child with a class is built right away, and its own nested types with it. A child that is
    // a pure namespace becomes a namespace object, which builds its members only when they are
    // touched.
    for (auto& [name, child] : node->children) {
        JS::RootedValue v(cx);
        if (child->cls) {
            ClassSlots* slots = env->BuildClass(cx, child->cls);
            if (!slots) return false;
            v.setObject(*slots->ctor);
        } else {
            JSObject* ns = NewNamespace(cx, child.get());
            if (!ns) return false;
            v.setObject(*ns);
        }
        JS::RootedId id(cx);
        if (!NameId(cx, name, &id) || !JS_DefinePropertyById(cx, ctor, id, v, JSPROP_ENUMERATE)) return false;
    }
    return true;
}

const NameNode* FindNode(std::string_view fullName) {
    // "Util.Network.TcpConnecter" walks the children Util, Network and TcpConnecter, and a missing
    // part ends the loop with null. When no dot is left, substr takes the whole rest as the last
    // part.
    const NameNode* node = &Classes().root;
    while (node && !fullName.empty()) {
        auto dot = fullName.find('.');
        auto part = fullName.substr(0, dot);
        auto it = node->children.find(part);
        node = it == node->children.end() ? nullptr : it->second.get();
        fullName = dot == std::string_view::npos ? std::string_view() : fullName.substr(dot + 1);
    }
    return node;
}

ClassSlots* EnvState::BuildClass(JSContext* cx, const ClassDef* def) {
    // A class is built once per environment, after its base, so that the base's prototype and
    // constructor exist to inherit from; a class without a base inherits from genericProto.
    // Everything is allocated in the current realm, so the caller must have entered this
    // environment's global. Null means failure, with the engine's exception pending.
    if (auto it = classes.find(def); it != classes.end()) return &it->second;
    JS::RootedObject baseProto(cx, genericProto);
    JS::RootedObject baseCtor(cx);
    if (def->base) {
        ClassSlots* base = BuildClass(cx, def->base);
        if (!base) return nullptr;
        baseProto = base->proto;
        baseCtor = base->ctor;
    }
    const std::string name(LastSegment(def->fullName));
    JS::RootedObject proto(cx, JS_NewObjectWithGivenProto(cx, nullptr, baseProto));
    JS::RootedObject ctor(cx,
                          NewNativeFunction(cx, ConstructTrampoline, name.c_str(), def, JSFUN_CONSTRUCTOR));
    if (!proto || !ctor || !JS_LinkConstructorAndPrototype(cx, ctor, proto)) return nullptr;
    // With the base constructor as prototype, static members and constants of the base are also
    // reachable through the derived class.
    if (baseCtor && !JS_SetPrototype(cx, ctor, baseCtor)) return nullptr;
    if (!DefineMembers(cx, def, ctor, proto)) return nullptr;
    if (def->type && IsOperation(def->type) && !DefineThen(cx, def, proto)) return nullptr;
    // Entered before the nested types are made: an Outer.Inner that derives from Outer then finds
    // Outer here instead of starting to build it again.
    ClassSlots& slots = classes[def];
    slots.ctor = ctor;
    slots.proto = proto;
    const NameNode* node = FindNode(def->fullName);
    // A definition that was replaced under the same name is no longer the node's class, and the
    // nested types are left to the one that took its place.
    if (node && node->cls == def && !DefineNested(cx, this, node, ctor)) return nullptr;
    return &classes[def];
}

// Namespaces resolve their members on first touch, so that an environment builds only the
// classes its scripts use.
bool ResolveNamespace(JSContext* cx, JS::HandleObject obj, JS::HandleId id, bool* resolved) {
    *resolved = false;
    // The engine asks here for a property that the object does not have yet. True with resolved
    // still false means an unknown name, which then reads as undefined; false means that an
    // exception is pending. Once defined, the property is found on the object itself.
    if (!id.isString()) return true;
    auto* node = static_cast<const NameNode*>(JS::GetReservedSlot(obj, 0).toPrivate());
    JS::RootedString idText(cx, id.toString());
    std::string name = Utf8(cx, idText);
    auto it = node->children.find(name);
    if (it == node->children.end()) return true;
    EnvState* env = EnvOf(JS::CurrentGlobalOrNull(cx));
    if (!env) return true;
    JS::RootedValue v(cx);
    if (it->second->cls) {
        ClassSlots* slots = env->BuildClass(cx, it->second->cls);
        if (!slots) return false;
        v.setObject(*slots->ctor);
    } else {
        JSObject* ns = NewNamespace(cx, it->second.get());
        if (!ns) return false;
        v.setObject(*ns);
    }
    // JSPROP_RESOLVING marks the definition as coming from this hook, so the engine does not call
    // the hook again for the same name.
    if (!JS_DefinePropertyById(cx, obj, id, v, JSPROP_ENUMERATE | JSPROP_RESOLVING)) return false;
    *resolved = true;
    return true;
}

const JSClassOps kNamespaceOps = {nullptr, nullptr, nullptr, nullptr, ResolveNamespace,
                                  nullptr, nullptr, nullptr, nullptr, nullptr};
const JSClass kNamespaceClass = {"Namespace", JSCLASS_HAS_RESERVED_SLOTS(1), &kNamespaceOps};

JSObject* NewNamespace(JSContext* cx, const NameNode* node) {
    JSObject* ns = JS_NewObject(cx, &kNamespaceClass);
    // The slot points at the shared node, not at a copy, so a class added later shows up in
    // environments that already made this namespace object.
    if (ns) JS::SetReservedSlot(ns, 0, JS::PrivateValue(const_cast<NameNode*>(node)));
    return ns;
}

JSObject* EnvState::Wrap(JSContext* cx, Object* o, const ClassDef* type) {
    // The same object gives the same wrapper while the script holds it, so === works. The address
    // is a sound key: the wrapper owns a reference, so the object cannot be freed and its address
    // reused while the entry stands.
    if (auto it = wrappers.find(o); it != wrappers.end() && it->second) return it->second;
    // The object's own class goes before the declared type, so an object returned as a base type
    // still shows the members of its class.
    const ClassDef* def = Bindings::Find(typeid(*o));
    // A class that scripts do not see (not bound, or bound for Lua only): its nearest base that
    // they do, else the static type.
    for (const Reflect::TypeInfo* t = def ? nullptr : Reflect::Registry::Find(typeid(*o)); t && !def;
         t = t->Base())
        def = Bindings::Find(t);
    // The declared type is only a fallback, followed by the class bound for Object itself. Without
    // either, the object gets the plain genericProto. Failures below are thrown, so callers use
    // the result without a null check.
    if (!def) def = type;
    if (!def) def = Bindings::Find(Reflect::TypeOf<Object>());
    JS::RootedObject proto(cx, genericProto);
    if (def) {
        ClassSlots* slots = BuildClass(cx, def);
        if (!slots) ThrowPending(cx);
        proto = slots->proto;
    }
    JSObject* w = NewHolder(cx, o, proto);
    if (!w) ThrowPending(cx);
    wrappers[o] = w;
    return w;
}

// ---- values of the type table ----------------------------------------------------------------

constexpr int kMaxDepth = 64;
constexpr double kSafeInteger = 9007199254740992.0; // 2^53
// Only its address matters: it is the key under which a script function's root remembers its
// TableFunction.
constexpr char kTableFunctionKey = 0;

const Reflect::TypeRef* Unoptional(const Reflect::TypeRef* t) {
    while (t && t->kind == Reflect::Kind::Optional) t = t->element;
    return t;
}

const ClassDef* ClassOfType(const Reflect::TypeInfo* t) {
    return t ? Bindings::Find(t) : nullptr;
}

// The class that a constructor function stands for, or null.
const ClassDef* ClassOfConstructor(JSObject* obj) {
    if (!obj) return nullptr;
    // A class constructor is known by its native code, ConstructTrampoline, and slot 0 then holds
    // its ClassDef. A script class that extends a native one has a function of its own and gives
    // null.
    obj = js::UncheckedUnwrap(obj);
    if (!JS_ObjectIsFunction(obj) || !JS_IsNativeFunction(obj, ConstructTrampoline)) return nullptr;
    return static_cast<const ClassDef*>(js::GetFunctionNativeReserved(obj, 0).toPrivate());
}

// The target of a native callback pushed as a function, or null.
Object* CallbackTargetOf(JSObject* obj) {
    obj = obj ? js::UncheckedUnwrap(obj) : nullptr;
    if (!obj || !JS_ObjectIsFunction(obj) || !JS_IsNativeFunction(obj, CallbackTrampoline)) return nullptr;
    auto* holder =
        static_cast<FunctionHolder*>(WrappedObject(&js::GetFunctionNativeReserved(obj, 1).toObject()));
    return holder ? holder->target.Get() : nullptr;
}

JSObject* NewCallbackFunction(JSContext* cx, NativeFn fn, Ref<Object> target) {
    auto h = MakeRef<FunctionHolder>(fn, std::move(target));
    // The holder object has to be rooted, because allocating the function may collect. It gets no
    // prototype and only ties the FunctionHolder's lifetime to the function.
    JS::RootedObject holderObj(cx, NewHolder(cx, h.Get(), nullptr));
    JSFunction* f =
        holderObj ? js::NewFunctionWithReserved(cx, CallbackTrampoline, 0, 0, "callback") : nullptr;
    if (!f) ThrowPending(cx);
    JSObject* fo = JS_GetFunctionObject(f);
    js::SetFunctionNativeReserved(fo, 1, JS::ObjectValue(*holderObj));
    return fo;
}

// A script function as the type table's Function: what callbacks and events of bound classes
// hold. One script function gives one of these, so the callbacks made from it compare equal.
class TableFunction final : public Function {
public:
    explicit TableFunction(ScriptObject fn)
        : fn_(std::move(fn)) {}
    // The root keeps a plain pointer to this object, so the entry is removed before the memory
    // goes; FunctionFor would otherwise find a dead function.
    ~TableFunction() override { fn_.ForgetTarget(&kTableFunctionKey); }
    bool Valid() const override { return fn_.Valid(); }
    Value::List Invoke(std::span<const Value> args) override {
        // A function whose environment is gone does nothing and gives no result, so an event that
        // still lists it can call it without an error.
        if (!fn_.Valid()) return {};
        ScriptCall call(fn_);
        for (const Value& a : args) call.PushValue(a);
        call.Invoke();
        Value r = call.GetValue(0);
        // A script function has one result at most. undefined and null both arrive as an empty
        // Value and count as no result.
        if (r.IsNone()) return {};
        Value::List out;
        out.push_back(std::move(r));
        return out;
    }
    const ScriptObject& Script() const noexcept { return fn_; }

private:
    ScriptObject fn_;
};

Ref<Function> FunctionFor(JSContext* cx, JS::HandleObject fn) {
    // The same script function gives the same TableFunction while one is alive, because RootFor
    // finds the same root and the root remembers it. An event's remove thus receives the very
    // Function that its add was given.
    ScriptObject s = RootFor(cx, CurrentEnv(cx), fn);
    if (auto* known = static_cast<TableFunction*>(s.FindTarget(&kTableFunctionKey)))
        return Ref<Function>(known);
    auto made = MakeRef<TableFunction>(s);
    s.RememberTarget(&kTableFunctionKey, made.Get());
    return Ref<Function>(made);
}

// A native Function called from a script: every argument as a Value, every result back.
void CallTableFunction(NativeCall& c, const void* data) {
    // Holds a reference for the whole call, since the callee may let go of the last other one.
    Ref<Function> fn(static_cast<Function*>(static_cast<Object*>(const_cast<void*>(data))));
    std::vector<Value> args;
    args.reserve(static_cast<std::size_t>(c.Count()));
    for (int i = 0; i < c.Count(); ++i) args.push_back(c.GetValue(i));
    for (const Value& r : fn->Invoke(args)) c.PushValue(r);
}

// Keys of script objects are text; a map with other keys reads them back as its key type.
Value KeyFromText(const std::string& text, const Reflect::TypeRef* key) {
    // The whole text has to parse: for an integer key "12" gives 12, while "12a" and the empty
    // text throw. Without a key type the text itself is the key.
    switch (key ? Unoptional(key)->kind : Reflect::Kind::String) {
    case Reflect::Kind::Int:
    case Reflect::Kind::Enum: {
        std::int64_t n = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || end != text.data() + text.size() || text.empty())
            throw ConversionError("the key '" + text + "' is no integer");
        return Value(n);
    }
    case Reflect::Kind::Float: {
        double d = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
        if (ec != std::errc() || end != text.data() + text.size() || text.empty())
            throw ConversionError("the key '" + text + "' is no number");
        return Value(d);
    }
    case Reflect::Kind::Bool:
        if (text == "true" || text == "false") return Value(text == "true");
        throw ConversionError("the key '" + text + "' is no boolean");
    default:
        return Value(text);
    }
}

// The type of the field name of a record type, for reading a plain object as that record.
const Reflect::TypeRef* FieldType(const Reflect::TypeInfo* record, const std::string& name) {
    const Reflect::Property* p = record ? record->FindProperty(name) : nullptr;
    return p && !(p->flags & Reflect::kStatic) ? p->type : nullptr;
}

Value ToValue(JSContext* cx, JS::HandleValue v, const Reflect::TypeRef* type, int depth,
              const Reflect::TypeInfo* record = nullptr);

Value ObjectToValue(JSContext* cx, JS::HandleObject obj, const Reflect::TypeRef* t, int depth,
                    const Reflect::TypeInfo* record) {
    // The tests run from special to general: wrappers, records, functions and byte arrays are
    // taken whole, and only the rest is walked as an array or a plain object. The kind is read
    // from the unwrapped object, but elements and properties are read through obj, which belongs
    // to the current compartment.
    JSObject* bare = js::UncheckedUnwrap(obj);
    if (JS::GetClass(bare) == &kWrapperClass) return Value(Ref<Object>(WrappedObject(bare)));
    if (RecordBox* r = RecordOf(bare)) return Value::FromStruct(r->type, r->data);
    if (JS_ObjectIsFunction(bare)) {
        // A class constructor passes as its type, and a native callback as the Function it was
        // made from, so neither is wrapped a second time.
        if (const ClassDef* def = ClassOfConstructor(bare); def && def->type) return Value(def->type);
        if (auto* fn = dynamic_cast<Function*>(CallbackTargetOf(bare))) return Value(Ref<Function>(fn));
        return Value(FunctionFor(cx, obj));
    }
    if (JS_IsUint8Array(bare)) {
        // The data pointer may become stale when the collector runs, so the bytes are copied
        // inside this scope.
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        const std::size_t n = JS_GetTypedArrayLength(bare);
        const std::uint8_t* data = JS_GetUint8ArrayData(bare, &shared, nogc);
        return Value::FromBytes(std::string(reinterpret_cast<const char*>(data), n));
    }
    // Only nested arrays and plain objects count towards the limit. An array that contains itself
    // thus ends in an error at level 64 instead of exhausting the native stack.
    if (depth >= kMaxDepth) throw ConversionError("a value nests too deep, or holds itself");
    bool isArray = false;
    if (!JS::IsArrayObject(cx, obj, &isArray)) ThrowPending(cx);
    JS::RootedValue item(cx);
    if (isArray) {
        uint32_t n = 0;
        if (!JS::GetArrayLength(cx, obj, &n)) ThrowPending(cx);
        Value::List out;
        out.reserve(n);
        for (uint32_t k = 0; k < n; ++k) {
            if (!JS_GetElement(cx, obj, k, &item)) ThrowPending(cx);
            const Reflect::TypeRef* e = nullptr;
            if (t && t->kind == Reflect::Kind::List) e = t->element;
            // Tuple items past the declared count get no type and are converted by what the script
            // value is.
            if (t && t->kind == Reflect::Kind::Tuple && k < t->count) e = t->elements[k];
            out.push_back(ToValue(cx, item, e, depth + 1));
        }
        return Value(std::move(out));
    }
    const bool isMap = t && t->kind == Reflect::Kind::Map;
    // A declared struct supplies the types of its fields: { x: 1 } for a float field x yields 1.0
    // rather than the integer 1.
    if (!record && t && t->kind == Reflect::Kind::Struct && t->type) record = t->type();
    JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
    // Lists the object's own enumerable keys; symbols and inherited members are left out. For a
    // map type each key text is read back as the key type, otherwise it stays text.
    if (!JS_Enumerate(cx, obj, &ids)) ThrowPending(cx);
    Value::Map out;
    out.reserve(ids.length());
    JS::RootedValue key(cx);
    for (std::size_t k = 0; k < ids.length(); ++k) {
        if (!JS_IdToValue(cx, ids[k], &key)) ThrowPending(cx);
        std::string name = Utf8(cx, key);
        if (!JS_GetPropertyById(cx, obj, ids[k], &item)) ThrowPending(cx);
        const Reflect::TypeRef* e = isMap ? t->element : FieldType(record, name);
        Value k2 = KeyFromText(name, isMap ? t->key : nullptr);
        out.emplace_back(std::move(k2), ToValue(cx, item, e, depth + 1));
    }
    return Value(std::move(out));
}

Value ToValue(JSContext* cx, JS::HandleValue v, const Reflect::TypeRef* type, int depth,
              const Reflect::TypeInfo* record) {
    // type is a hint and not a check: a value that does not match it is still converted. It
    // settles what is ambiguous, so the number 3 becomes 3.0 for a Float or DateTime and the
    // integer 3 otherwise.
    const Reflect::TypeRef* t = Unoptional(type);
    const bool wantsFloat = t && (t->kind == Reflect::Kind::Float || t->kind == Reflect::Kind::DateTime);
    if (v.isNullOrUndefined()) return {};
    if (v.isBoolean()) return Value(v.toBoolean());
    if (v.isInt32()) {
        if (wantsFloat) return Value(static_cast<double>(v.toInt32()));
        return Value(static_cast<std::int64_t>(v.toInt32()));
    }
    if (v.isDouble()) {
        const double d = v.toDouble();
        // An integral double within 2^53 counts as an integer: 4294967296 does not fit an int32,
        // arrives as a double and still becomes an Int. 0.5, NaN, the infinities and larger
        // magnitudes stay Float.
        if (!wantsFloat && std::trunc(d) == d && std::fabs(d) <= kSafeInteger)
            return Value(static_cast<std::int64_t>(d));
        return Value(d);
    }
    if (v.isBigInt()) {
        std::int64_t s = 0;
        // The signed reading comes first. From 2^63 up to 2^64 - 1 the bit pattern is kept, so
        // 18446744073709551615n becomes -1, and FromValue turns it back for an unsigned 64-bit
        // type.
        if (JS::BigIntFits(v.toBigInt(), &s)) return Value(s);
        std::uint64_t u = 0;
        if (JS::BigIntFits(v.toBigInt(), &u)) return Value(static_cast<std::int64_t>(u)); // the bits
        throw ConversionError("a BigInt does not fit 64 bits");
    }
    if (v.isString()) {
        JS::RootedString s(cx, v.toString());
        return Value(Utf8(cx, s));
    }
    if (!v.isObject()) throw ConversionError("a symbol cannot pass to native code");
    JS::RootedObject obj(cx, &v.toObject());
    return ObjectToValue(cx, obj, t, depth, record);
}

void FromValue(JSContext* cx, const Value& v, const Reflect::TypeRef* type, JS::MutableHandleValue out,
               int depth = 0) {
    using VK = Value::Kind;
    const Reflect::TypeRef* t = Unoptional(type);
    if (depth >= kMaxDepth) throw ConversionError("a value nests too deep");
    switch (v.GetKind()) {
    case VK::None:
        out.setNull();
        return;
    case VK::Bool:
        out.setBoolean(v.AsBool());
        return;
    case VK::Int: {
        const std::int64_t n = v.AsInt();
        const bool typed = t && t->kind == Reflect::Kind::Int;
        // A declared 64-bit integer is a BigInt at every size, so a script sees one type whatever
        // the value is, and narrower declared integers are numbers. Undeclared ones are numbers up
        // to 2^53 and BigInt beyond. Under another declared type, such as an enumeration, the
        // value stays a number.
        const bool big = typed ? t->bits == 64 : std::fabs(static_cast<double>(n)) > kSafeInteger;
        if (!big || (t && t->kind != Reflect::Kind::Int && t->kind != Reflect::Kind::Any)) {
            out.setNumber(static_cast<double>(n));
            return;
        }
        // An unsigned type reads the stored bits as unsigned: -1 becomes 18446744073709551615n.
        JS::BigInt* b = typed && !t->isSigned ? JS::NumberToBigInt(cx, static_cast<std::uint64_t>(n))
                                              : JS::NumberToBigInt(cx, n);
        if (!b) ThrowPending(cx);
        out.setBigInt(b);
        return;
    }
    case VK::Float:
        out.setNumber(v.AsFloat());
        return;
    case VK::String: {
        JSString* s = NewString(cx, v.AsString());
        if (!s) ThrowPending(cx);
        out.setString(s);
        return;
    }
    case VK::Bytes: {
        const std::string& bytes = v.AsString();
        JSObject* a = JS_NewUint8Array(cx, bytes.size());
        if (!a) ThrowPending(cx);
        {
            JS::AutoCheckCannotGC nogc;
            bool shared = false;
            if (!bytes.empty())
                std::memcpy(JS_GetUint8ArrayData(a, &shared, nogc), bytes.data(), bytes.size());
        }
        out.setObject(*a);
        return;
    }
    case VK::Object: {
        Object* o = v.AsObject().Get();
        const Reflect::TypeInfo* staticType =
            t && t->kind == Reflect::Kind::Object && t->type ? t->type() : nullptr;
        out.setObject(*CurrentEnv(cx)->Wrap(cx, o, ClassOfType(staticType)));
        return;
    }
    case VK::Struct:
        out.setObject(*CurrentEnv(cx)->NewRecord(cx, v.StructData(), v.StructType()));
        return;
    case VK::List: {
        const auto& items = v.AsList();
        // The items are gathered in a rooted vector, because converting the next one may allocate
        // and collect.
        JS::RootedValueVector values(cx);
        JS::RootedValue item(cx);
        for (std::size_t k = 0; k < items.size(); ++k) {
            const Reflect::TypeRef* e = nullptr;
            if (t && t->kind == Reflect::Kind::List) e = t->element;
            if (t && t->kind == Reflect::Kind::Tuple && k < t->count) e = t->elements[k];
            FromValue(cx, items[k], e, &item, depth + 1);
            if (!values.append(item)) throw StateError("out of memory");
        }
        JSObject* a = JS::NewArrayObject(cx, values);
        if (!a) ThrowPending(cx);
        out.setObject(*a);
        return;
    }
    case VK::Map: {
        const bool isMap = t && t->kind == Reflect::Kind::Map;
        JS::RootedObject obj(cx, JS_NewPlainObject(cx));
        if (!obj) ThrowPending(cx);
        JS::RootedValue key(cx), item(cx);
        JS::RootedId id(cx);
        for (const auto& [k, e] : v.AsMap()) {
            const VK kk = k.GetKind();
            // Keys of other kinds have no form as a property name here, and their entries are left
            // out.
            if (kk != VK::String && kk != VK::Int && kk != VK::Float && kk != VK::Bool) continue;
            if (kk == VK::Int)
                key.setNumber(static_cast<double>(k.AsInt())); // an integral id, never a BigInt
            else
                FromValue(cx, k, nullptr, &key, depth + 1);
            FromValue(cx, e, isMap ? t->element : nullptr, &item, depth + 1);
            if (!JS_ValueToId(cx, key, &id) || !JS_DefinePropertyById(cx, obj, id, item, JSPROP_ENUMERATE))
                ThrowPending(cx);
        }
        out.setObject(*obj);
        return;
    }
    case VK::Function: {
        Function* fn = v.AsFunction().Get();
        if (auto* tf = dynamic_cast<TableFunction*>(fn)) {
            RootImpl* r = RootOf(tf->Script());
            // Going back to its own environment, a script function is handed out as itself, so its
            // identity survives the round trip.
            if (r && r->Valid() && r->env.Get() == EnvOf(JS::CurrentGlobalOrNull(cx))) {
                out.setObject(*r->object);
                return;
            }
        }
        // Any other function, also another environment's, is called through its Function, which
        // does nothing once that environment is gone.
        out.setObject(*NewCallbackFunction(cx, &CallTableFunction, Ref<Object>(fn)));
        return;
    }
    case VK::Type: {
        const ClassDef* def = ClassOfType(v.AsType());
        if (!def) {
            out.setNull();
            return;
        }
        ClassSlots* slots = CurrentEnv(cx)->BuildClass(cx, def);
        if (!slots) ThrowPending(cx);
        out.setObject(*slots->ctor);
        return;
    }
    }
    out.setUndefined();
}

JSObject* EnvState::NewRecord(JSContext* cx, const void* data, const Reflect::TypeInfo* type) {
    if (!type) throw NotSupportedError("a value of a type that is not bound cannot pass to scripts");
    // The script gets its own copy, and changing that does not touch the native value. If a later
    // step throws, the local reference frees the copy again.
    auto box = MakeRef<RecordBox>(type, data);
    JS::RootedObject proto(cx, genericProto);
    if (const ClassDef* def = ClassOfType(type)) {
        ClassSlots* slots = BuildClass(cx, def);
        if (!slots) ThrowPending(cx);
        proto = slots->proto;
    }
    JSObject* w = JS_NewObjectWithGivenProto(cx, &kRecordClass, proto);
    if (!w) ThrowPending(cx);
    box->AddRef(); // released when the script object is collected
    JS::SetReservedSlot(w, 0, JS::PrivateValue(box.Get()));
    return w;
}

// ---- live views of lists, maps and events in fields ------------------------------------------

// What a view's proxy calls: the field, its type and what keeps it in place.
class ViewHolder final : public Object {
public:
    ViewHolder(void* a, const Reflect::TypeRef* r, Ref<Object> o)
        : address(a)
        , ref(r)
        , owner(std::move(o)) {}
    void Run(NativeCall& c, int op);

    // A plain pointer to the field. The owner, when there is one, is what has to keep that memory
    // in place: the native object, or the RecordBox of a record.
    void* address;
    const Reflect::TypeRef* ref;
    Ref<Object> owner;
};

std::size_t ViewIndex(NativeCall& c, int arg, std::size_t size, std::size_t limit) {
    // limit is the highest index allowed: Insert passes the size, so that i == n is accepted, and
    // RemoveAt passes n - 1. For an empty list n - 1 wraps round to the largest size_t, which the
    // last test catches, so that every index is refused.
    if (!c.IsInteger(arg)) throw ArgumentError("a list index must be an integer, got " + c.DescribeArg(arg));
    const std::int64_t i = c.GetInt(arg);
    if (i < 0 || static_cast<std::uint64_t>(i) > limit || limit == static_cast<std::size_t>(-1))
        throw IndexError("index " + std::to_string(i) + " is outside the list of " + std::to_string(size));
    return static_cast<std::size_t>(i);
}

// A key of a map view: the script's text read as the map's key type. False when it is none.
bool ViewKey(NativeCall& c, const Reflect::TypeRef* ref, bool forWrite, Value& key) {
    // Property names reach the proxy as text, so a map with integer keys is asked for "5" and
    // needs 5. On a read, text that cannot be such a key only means that it is absent; on a write
    // the ConversionError goes on to the script.
    key = c.GetValue(2, ref->key);
    if (key.GetKind() != Value::Kind::String) return true;
    try {
        key = KeyFromText(key.AsString(), ref->key);
        return true;
    } catch (const ConversionError&) {
        if (forWrite) throw;
        return false;
    }
}

// The proxies call op(holder, code, ...), so argument 0 is the holder, argument 1 the code, and
// the operands start at 2. Codes 0 to 7 belong to lists, 10 to 16 to maps and 20 to 24 to events,
// and they must match those in kViewSource. A case that returns without pushing gives the script
// undefined.
void ViewHolder::Run(NativeCall& c, int op) {
    switch (ref->kind) {
    case Reflect::Kind::List: {
        const auto& ops = *static_cast<const Reflect::ListOps*>(ref->ops);
        const std::size_t n = ops.size(address);
        switch (op) {
        case 0:
            return c.PushInt(static_cast<std::int64_t>(n));
        case 1:
            // Reading outside the list pushes nothing, so the script gets undefined, as from an
            // array.
            if (c.IsInteger(2) && c.GetInt(2) >= 0 && static_cast<std::uint64_t>(c.GetInt(2)) < n)
                c.PushValue(ops.get(address, static_cast<std::size_t>(c.GetInt(2))), ref->element);
            return;
        case 2:
            // The index n is let through as well: Array.prototype.push on a view writes to view[n]
            // first, which reaches set one past the last item.
            return ops.set(address, ViewIndex(c, 2, n, n), c.GetValue(3, ref->element));
        case 3:
            return ops.insert(address, ViewIndex(c, 2, n, n), c.GetValue(3, ref->element));
        case 4:
            return ops.erase(address, ViewIndex(c, 2, n, n - 1));
        case 5:
            return ops.clear(address);
        case 6:
            return ops.set(address, n, c.GetValue(2, ref->element));
        case 7:
            // length = k shortens the list; it never grows it.
            for (std::size_t keep = ViewIndex(c, 2, n, n); ops.size(address) > keep;)
                ops.erase(address, ops.size(address) - 1);
            return;
        }
        break;
    }
    case Reflect::Kind::Map: {
        const auto& ops = *static_cast<const Reflect::MapOps*>(ref->ops);
        Value key, value;
        switch (op) {
        case 10:
            return c.PushInt(static_cast<std::int64_t>(ops.size(address)));
        case 11:
            // Nothing is pushed for a missing key. Since a stored value may also read as
            // undefined, the proxy then asks with code 13 whether the key exists.
            if (ViewKey(c, ref, false, key) && ops.get(address, key, value)) c.PushValue(value, ref->element);
            return;
        case 12:
            ViewKey(c, ref, true, key);
            return ops.set(address, key, c.GetValue(3, ref->element));
        case 13:
            return c.PushBool(ViewKey(c, ref, false, key) && ops.get(address, key, value));
        case 14:
            // Deleting passes an empty Value to set. Text that cannot be a key of this map has
            // nothing to delete and is passed over.
            if (ViewKey(c, ref, false, key)) ops.set(address, key, Value());
            return;
        case 15: {
            // PushArray folds the pushed keys into one array. An empty map pushes none and gives
            // an empty array.
            const Value::List keys = ops.keys(address);
            for (const Value& k : keys) c.PushValue(k, ref->key);
            return c.PushArray(static_cast<int>(keys.size()));
        }
        case 16:
            return ops.clear(address);
        }
        break;
    }
    case Reflect::Kind::Event: {
        const auto& ops = *static_cast<const Reflect::EventOps*>(ref->ops);
        switch (op) {
        case 20:
        case 21:
            if (c.TypeOf(2) != ValueType::Function)
                throw ArgumentError("an event takes functions, got " + c.DescribeArg(2));
            return op == 20 ? ops.add(address, c.GetValue(2)) : ops.remove(address, c.GetValue(2));
        case 22:
            return ops.clear(address);
        case 23:
            return c.PushInt(static_cast<std::int64_t>(ops.count(address)));
        case 24: {
            const Reflect::Signature* sig = ref->signature;
            std::vector<Value> args;
            // Argument 2 takes the first declared parameter type, argument 3 the second, and so
            // on; surplus arguments are converted without a type.
            for (int i = 2; i < c.Count(); ++i)
                args.push_back(c.GetValue(i, sig && i - 2 < sig->count ? sig->params[i - 2] : nullptr));
            return ops.invoke(address, args);
        }
        }
        break;
    }
    default:
        break;
    }
    // Reached by a code that does not belong to the field's kind, and by a kind that has no view.
    throw ArgumentError("no such operation of a view");
}

// The views: proxies whose traps ask native code, so that they read and change the field itself.
// A list is an array to the script (Array.isArray, length, for-of, the Array methods).
constexpr const char* kViewSource = R"((function (op) {
  "use strict";
  const isIndex = (k) => typeof k === "string" && /^(0|[1-9][0-9]*)$/.test(k);
  const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
  const readOnly = (what) => { throw new TypeError("a " + what + " view has no such member"); };
  function list(h) {
    const methods = {
      Add: (v) => op(h, 6, v), Insert: (i, v) => op(h, 3, i, v), RemoveAt: (i) => op(h, 4, i),
      Clear: () => op(h, 5),
      [Symbol.iterator]: function* () { for (let i = 0; i < op(h, 0); ++i) yield op(h, 1, i); },
    };
    return new Proxy([], {
      get(t, k, r) {
        if (isIndex(k)) return op(h, 1, Number(k));
        if (k === "length" || k === "Count") return op(h, 0);
        if (own(methods, k)) return methods[k];
        return Reflect.get(t, k, r);
      },
      set(t, k, v) {
        if (isIndex(k)) op(h, 2, Number(k), v);
        else if (k === "length") op(h, 7, v);
        else readOnly("list");
        return true;
      },
      has(t, k) { return isIndex(k) ? Number(k) < op(h, 0) : k in t || own(methods, k); },
      deleteProperty(t, k) { readOnly("list"); },
      defineProperty(t, k, d) {
        if (isIndex(k) && "value" in d) { op(h, 2, Number(k), d.value); return true; }
        return false;
      },
      ownKeys(t) {
        const keys = [];
        for (let i = 0, n = op(h, 0); i < n; ++i) keys.push(String(i));
        keys.push("length");
        return keys;
      },
      getOwnPropertyDescriptor(t, k) {
        if (k === "length") return { value: op(h, 0), writable: true, enumerable: false, configurable: false };
        if (!isIndex(k) || Number(k) >= op(h, 0)) return undefined;
        return { value: op(h, 1, Number(k)), writable: true, enumerable: true, configurable: true };
      },
      setPrototypeOf() { return false; },
      preventExtensions() { return false; },
    });
  }
  function map(h) {
    return new Proxy({}, {
      get(t, k, r) {
        if (k === Symbol.iterator) return function* () { for (const key of op(h, 15)) yield [key, op(h, 11, key)]; };
        if (typeof k === "symbol") return Reflect.get(t, k, r);
        const v = op(h, 11, k);
        return v !== undefined || op(h, 13, k) ? v : Reflect.get(t, k, r);
      },
      set(t, k, v) {
        if (typeof k === "symbol") readOnly("map");
        op(h, 12, k, v);
        return true;
      },
      has(t, k) { return typeof k === "string" && op(h, 13, k); },
      deleteProperty(t, k) { if (typeof k === "string") op(h, 14, k); return true; },
      defineProperty(t, k, d) {
        if (typeof k === "string" && "value" in d) { op(h, 12, k, d.value); return true; }
        return false;
      },
      ownKeys(t) { return op(h, 15).map(String); },
      getOwnPropertyDescriptor(t, k) {
        if (typeof k !== "string" || !op(h, 13, k)) return undefined;
        return { value: op(h, 11, k), writable: true, enumerable: true, configurable: true };
      },
      setPrototypeOf() { return false; },
      preventExtensions() { return false; },
    });
  }
  function event(h) {
    const methods = {
      Add: (f) => op(h, 20, f), Remove: (f) => op(h, 21, f), Clear: () => op(h, 22),
      Invoke: (...a) => op(h, 24, ...a),
    };
    return new Proxy(function () {}, {
      get(t, k, r) {
        if (k === "Count") return op(h, 23);
        if (own(methods, k)) return methods[k];
        return Reflect.get(t, k, r);
      },
      set() { readOnly("event"); },
      apply(t, self, args) { return op(h, 24, ...args); },
      setPrototypeOf() { return false; },
      preventExtensions() { return false; },
    });
  }
  return [list, map, event];
}))";

bool ViewOp(JSContext* cx, unsigned argc, JS::Value* vp) {
    NativeCall call(cx, argc, vp);
    return Guarded(cx, [&] {
        auto* view = dynamic_cast<ViewHolder*>(call.GetObject(0));
        if (!view) throw ArgumentError("not a view");
        // The field lies inside the owner, so a view of a destroyed object is refused before its
        // address is used.
        if (!view->owner.IsNull() && !view->owner.Get()->IsAlive()) ThrowDestroyedHandle(view->owner.Get());
        Ref<ViewHolder> keep(view); // a script called back may drop the view
        view->Run(call, static_cast<int>(call.GetInt(1)));
        call.Finish();
    });
}

JSObject* EnvState::ViewFactory(JSContext* cx, int kind) {
    // The source is evaluated once per environment, on first use. It yields a function that takes
    // op and returns the array [list, map, event], which views keeps; kind is the index into it,
    // as PushView chooses it. This has to run in the environment's own realm.
    if (!views) {
        JS::CompileOptions options(cx);
        options.setFileAndLine("native views", 1);
        JS::SourceText<mozilla::Utf8Unit> source;
        JS::RootedValue make(cx), made(cx);
        if (!source.init(cx, kViewSource, std::strlen(kViewSource), JS::SourceOwnership::Borrowed) ||
            !JS::Evaluate(cx, options, source, &make))
            ThrowPending(cx);
        JSFunction* op = JS_NewFunction(cx, ViewOp, 4, 0, "op");
        if (!op) ThrowPending(cx);
        JS::RootedValue opValue(cx, JS::ObjectValue(*JS_GetFunctionObject(op)));
        if (!JS::Call(cx, JS::UndefinedHandleValue, make, JS::HandleValueArray(opValue), &made) ||
            !made.isObject())
            ThrowPending(cx);
        views = &made.toObject();
    }
    JS::RootedObject all(cx, views);
    JS::RootedValue factory(cx);
    if (!JS_GetElement(cx, all, static_cast<uint32_t>(kind), &factory) || !factory.isObject())
        ThrowPending(cx);
    return &factory.toObject();
}

// ---- operations: polled until done ------------------------------------------------------------

// Polls an environment's operations when one of them raises its completed event, so that its
// promise settles right after, without waiting for the next Tick.
class CompletionFunction final : public Function {
public:
    explicit CompletionFunction(Ref<EnvState> env)
        : env_(std::move(env)) {}
    bool Valid() const override { return env_->IsOpen(); }
    Value::List Invoke(std::span<const Value>) override {
        // An operation that raises the event before it reports itself done is left for a later
        // Tick. When the event comes from inside a poll, this call returns at once.
        if (env_->IsOpen()) env_->PollOperations(Rt().cx);
        return {};
    }

private:
    Ref<EnvState> env_;
};

// The event field completed of an operation's class, when it has one.
void SubscribeCompletion(EnvState* env, const Reflect::TypeInfo* type, Object* o) {
    // Only an instance field of an event type can be subscribed to. An operation without one still
    // settles, at the next Tick that finds it done.
    const Reflect::Property* p = type->FindProperty("completed");
    if (!p || !(p->flags & Reflect::kField) || (p->flags & Reflect::kStatic) || !p->address ||
        p->type->kind != Reflect::Kind::Event || !p->type->ops)
        return;
    const auto* ops = static_cast<const Reflect::EventOps*>(p->type->ops);
    // The subscription holds a reference to the EnvState for as long as the event keeps it; after
    // disposal the function merely reads as invalid.
    ops->add(p->address(o), Value(Ref<Function>(MakeRef<CompletionFunction>(Ref<EnvState>(env)))));
}

JSObject* EnvState::PromiseOf(JSContext* cx, JS::HandleObject wrapper, const Reflect::TypeInfo* type) {
    if (!opPromises) {
        opPromises = JS::NewWeakMapObject(cx);
        if (!opPromises) ThrowPending(cx);
    }
    JS::RootedObject map(cx, opPromises);
    JS::RootedValue found(cx);
    // One promise per wrapper: a second await finds the first one's promise, and the operation is
    // polled only once.
    if (!JS::GetWeakMapEntry(cx, map, wrapper, &found)) ThrowPending(cx);
    if (found.isObject()) return &found.toObject();
    JS::RootedObject promise(cx, JS::NewPromiseObject(cx, nullptr));
    JS::RootedValue value(cx, JS::ObjectValue(*promise));
    if (!promise || !JS::SetWeakMapEntry(cx, map, wrapper, value)) ThrowPending(cx);
    Operation op;
    op.op = Ref<Object>(WrappedObject(wrapper));
    op.type = type;
    op.promise = promise;
    operations.push_back(std::move(op));
    // Subscribing touches a field of the object, so a destroyed one is left out; polling then
    // rejects its promise.
    if (operations.back().op->IsAlive()) SubscribeCompletion(this, type, operations.back().op.Get());
    PollOperations(cx); // one that is done already settles now
    return promise;
}

bool EnvState::WarmUpOne(JSContext* cx) {
    const auto& all = Classes().table;
    // Builds at most one class per call, so a caller can spread the work over many frames. Classes
    // built meanwhile, by a script's use or as the base of another, are skipped. The position is
    // kept between calls, so classes added to the table later are reached too.
    while (warmNext < all.size()) {
        const ClassDef* def = all[warmNext++];
        if (classes.contains(def)) continue;
        if (!BuildClass(cx, def)) ThrowPending(cx);
        return true;
    }
    return false;
}

// ---- modules and require ----------------------------------------------------------------------

// "./b.mjs" from "zwCode/a.mjs" is "zwCode/b.mjs"; a specifier that is not relative stays.
std::string ResolveSpecifier(std::string_view base, std::string_view specifier) {
    if (!specifier.starts_with("./") && !specifier.starts_with("../")) return std::string(specifier);
    // Works on the text alone. From "zwCode/a.mjs", "../lib/b.js" first gives the part zwCode,
    // drops it for the .. and ends as "lib/b.js". A .. with nothing left to drop is ignored, so a
    // relative specifier cannot climb above the root.
    std::vector<std::string> parts;
    auto split = [&](std::string_view path) {
        while (!path.empty()) {
            auto slash = path.find('/');
            auto part = path.substr(0, slash);
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.emplace_back(part);
            }
            if (slash == std::string_view::npos) break;
            path = path.substr(slash + 1);
        }
    };
    // Only the directory of the base counts. A base without a slash, such as the empty one of the
    // global require, adds nothing.
    auto slash = base.rfind('/');
    if (slash != std::string_view::npos) split(base.substr(0, slash));
    split(specifier);
    std::string out;
    for (auto& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

bool EnvState::ReadText(JSContext* cx, const std::string& specifier, std::string& text, std::string& file) {
    // Errors of the loader become pending script exceptions, which the importing script can catch.
    return Guarded(cx, [&] {
        if (!loader || !loader->FileExists(specifier))
            throw IoError("Cannot find module '" + specifier + "'");
        std::string debugPath;
        text = loader->ReadFile(specifier, debugPath);
        file = debugPath.empty() ? specifier : debugPath;
    });
}

JSObject* EnvState::LoadModule(JSContext* cx, const std::string& specifier) {
    // A specifier has one module record per environment. It is stored before its imports are
    // resolved, so modules that import each other meet the same record. A file that fails to load
    // or compile leaves no entry and may be tried again.
    if (auto it = modules.find(specifier); it != modules.end()) return it->second;
    std::string text, file;
    if (!ReadText(cx, specifier, text, file)) return nullptr;
    JS::CompileOptions options(cx);
    options.setFileAndLine(file.c_str(), 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    if (!source.init(cx, text.data(), text.size(), JS::SourceOwnership::Borrowed)) return nullptr;
    JS::RootedObject module(cx, JS::CompileModule(cx, options, source));
    if (!module) return nullptr;
    JSString* name = NewString(cx, specifier);
    if (!name) return nullptr;
    // The private value is the resolved specifier and not the debug path: ResolveModuleHook gets
    // it back as the base for relative imports, and import.meta.url shows it.
    JS::SetModulePrivate(module, JS::StringValue(name));
    modules[specifier] = module;
    return module;
}

bool EnvState::RunModule(JSContext* cx, JS::HandleObject module) {
    // Instantiating links the module and asks ResolveModuleHook for its imports. Evaluating a
    // module that has already run does not run it again but gives its earlier outcome, so the same
    // module may be executed or read repeatedly.
    if (!JS::ModuleInstantiate(cx, module)) return false;
    JS::RootedValue result(cx);
    if (!JS::ModuleEvaluate(cx, module, &result)) return false;
    if (!result.isObject()) return true;
    JS::RootedObject promise(cx, &result.toObject());
    // A module with a top-level await may still be pending here. That counts as success, and the
    // rest of it runs in later promise jobs.
    if (JS::GetPromiseState(promise) != JS::PromiseState::Rejected) return true; // done, or awaiting
    // The caller receives the error: it is not also an unhandled rejection.
    std::erase_if(rejected,
                  [&](const JS::Heap<JSObject*>& p) { return p.unbarrieredGet() == promise.get(); });
    return JS::ThrowOnModuleEvaluationFailure(cx, promise, JS::ThrowModuleErrorsSync);
}

std::string SpecifierOf(JSContext* cx, JS::HandleValue referencingPrivate) {
    if (!referencingPrivate.isString()) return {};
    JS::RootedString s(cx, referencingPrivate.toString());
    return Utf8(cx, s);
}

JSObject* ResolveModuleHook(JSContext* cx, JS::HandleValue referencingPrivate, JS::HandleObject request) {
    JS::RootedString specifier(cx, JS::GetModuleRequestSpecifier(cx, request));
    EnvState* env = EnvOf(JS::CurrentGlobalOrNull(cx));
    if (!specifier || !env) return nullptr;
    return env->LoadModule(cx, ResolveSpecifier(SpecifierOf(cx, referencingPrivate), Utf8(cx, specifier)));
}

bool DynamicImportHook(JSContext* cx, JS::HandleValue referencingPrivate, JS::HandleObject request,
                       JS::HandleObject promise) {
    // The script holds a promise from import(), so a failure to load, link or evaluate is turned
    // into a rejected promise and passed on through FinishDynamicModuleImport. False is left for a
    // failure without a pending exception, or when no promise can be made.
    JS::RootedObject evaluation(cx);
    JS::RootedObject module(cx, ResolveModuleHook(cx, referencingPrivate, request));
    JS::RootedValue result(cx);
    if (module && JS::ModuleInstantiate(cx, module) && JS::ModuleEvaluate(cx, module, &result)) {
        if (result.isObject())
            evaluation = &result.toObject();
        else
            evaluation = JS::CallOriginalPromiseResolve(cx, JS::UndefinedHandleValue);
    } else {
        JS::RootedValue error(cx);
        if (!JS_GetPendingException(cx, &error)) return false;
        JS_ClearPendingException(cx);
        evaluation = JS::CallOriginalPromiseReject(cx, error);
    }
    if (!evaluation) return false;
    return JS::FinishDynamicModuleImport(cx, evaluation, referencingPrivate, request, promise);
}

bool ModuleMetadataHook(JSContext* cx, JS::HandleValue privateValue, JS::HandleObject meta) {
    JS::RootedValue url(cx, privateValue.isString() ? privateValue : JS::UndefinedHandleValue);
    return JS_DefineProperty(cx, meta, "url", url, JSPROP_ENUMERATE);
}

bool RequireNative(JSContext* cx, unsigned argc, JS::Value* vp);

// Each require function carries the specifier of its own file in slot 0, so "./b.js" resolves
// against that file. The global one has an empty base and resolves against the root.
JSObject* NewRequire(JSContext* cx, const std::string& base) {
    JSFunction* f = js::NewFunctionWithReserved(cx, RequireNative, 1, 0, "require");
    if (!f) return nullptr;
    JSObject* obj = JS_GetFunctionObject(f);
    JSString* s = NewString(cx, base);
    if (!s) return nullptr;
    js::SetFunctionNativeReserved(obj, 0, JS::StringValue(s));
    return obj;
}

bool EnvState::Require(JSContext* cx, const std::string& specifier, JS::MutableHandleValue result) {
    // Reads exports at the time of asking, because a file may replace module.exports while it
    // runs.
    auto exportsOf = [&](JSObject* m) {
        JS::RootedObject module(cx, m);
        return JS_GetProperty(cx, module, "exports", result);
    };
    if (auto it = required.find(specifier); it != required.end()) return exportsOf(it->second);
    std::string text, file;
    if (!ReadText(cx, specifier, text, file)) return false;
    if (specifier.ends_with(".json")) {
        JS::RootedString s(cx, NewString(cx, text));
        return s && JS_ParseJSON(cx, s, result);
    }
    JS::RootedObject module(cx, JS_NewPlainObject(cx));
    JS::RootedObject exports(cx, JS_NewPlainObject(cx));
    if (!module || !exports || !JS_DefineProperty(cx, module, "exports", exports, JSPROP_ENUMERATE))
        return false;
    JS::RootedValue id(cx, JS::StringValue(NewString(cx, specifier)));
    if (!JS_DefineProperty(cx, module, "id", id, JSPROP_ENUMERATE)) return false;
    required[specifier] = module.get(); // before running it, so that a cycle sees the partial exports

    // The text is compiled as the body of a function with these parameters, so its top-level
    // variables stay local to the file. The order has to match args below.
    static const char* const kParams[] = {"exports", "require", "module", "__filename", "__dirname"};
    JS::CompileOptions options(cx);
    options.setFileAndLine(file.c_str(), 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    JS::RootedObjectVector scope(cx);
    JS::RootedValueArray<5> args(cx);
    JS::RootedValue rval(cx);
    bool ok = source.init(cx, text.data(), text.size(), JS::SourceOwnership::Borrowed);
    JS::RootedFunction fn(cx, ok ? JS::CompileFunction(cx, scope, options, "module", 5, kParams, source)
                                 : nullptr);
    JSObject* localRequire = fn ? NewRequire(cx, specifier) : nullptr;
    if (localRequire) {
        auto dirEnd = specifier.rfind('/');
        args[0].setObject(*exports);
        args[1].setObject(*localRequire);
        args[2].setObject(*module);
        args[3].setString(NewString(cx, file));
        // __dirname comes from the specifier: "lib/a.js" gives "lib", and a file without a slash
        // gives empty text. __filename is the name shown in messages, which the loader may have
        // chosen.
        args[4].setString(NewString(cx, dirEnd == std::string::npos ? "" : specifier.substr(0, dirEnd)));
        JS::RootedValue fnValue(cx, JS::ObjectValue(*JS_GetFunctionObject(fn)));
        ok = JS::Call(cx, JS::UndefinedHandleValue, fnValue, args, &rval);
    } else {
        ok = false;
    }
    if (!ok) {
        required.erase(specifier); // a failed file may be required again
        return false;
    }
    return exportsOf(module);
}

bool RequireNative(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JS::RootedString baseText(cx, js::GetFunctionNativeReserved(&args.callee(), 0).toString());
    std::string base = Utf8(cx, baseText);
    JS::RootedString specifier(cx, JS::ToString(cx, args.get(0)));
    if (!specifier) return false;
    EnvState* env = EnvOf(JS::CurrentGlobalOrNull(cx));
    if (!env) return Guarded(cx, [] { throw StateError("the JavaScript environment is disposed"); });
    return env->Require(cx, ResolveSpecifier(base, Utf8(cx, specifier)), args.rval());
}

// ---- console ----------------------------------------------------------------------------------

bool AppendJson(const char16_t* buf, uint32_t len, void* data) {
    static_cast<std::u16string*>(data)->append(buf, len);
    return true;
}

std::string ConsoleText(JSContext* cx, JS::HandleValue v) {
    if (v.isString()) {
        JS::RootedString s(cx, v.toString());
        return Utf8(cx, s);
    }
    if (v.isObject()) {
        // Plain objects and arrays print as JSON; functions, errors and native objects as text.
        JS::RootedObject obj(cx, &v.toObject());
        js::ESClass cls;
        if (!JS_ObjectIsFunction(obj) && !WrappedObject(obj) && JS::GetBuiltinClass(cx, obj, &cls) &&
            (cls == js::ESClass::Object || cls == js::ESClass::Array)) {
            std::u16string json;
            JS::RootedValue copy(cx, v);
            // An object that contains itself makes JS_Stringify throw. The exception is then
            // cleared and the object prints as its string form, by default [object Object].
            if (JS_Stringify(cx, &copy, nullptr, JS::NullHandleValue, AppendJson, &json) && !json.empty()) {
                JS::RootedString s(cx, JS_NewUCStringCopyN(cx, json.data(), json.size()));
                if (s) return Utf8(cx, s);
            }
        }
        JS_ClearPendingException(cx);
    }
    return Utf8(cx, v);
}

std::string CurrentScriptStack(JSContext* cx) {
    JS::RootedObject frames(cx);
    JS::RootedString s(cx);
    if (!JS::CaptureCurrentStack(cx, &frames) || !JS::BuildStackString(cx, nullptr, frames, &s)) {
        JS_ClearPendingException(cx);
        return {};
    }
    return Utf8(cx, s);
}

// One native function per level. Only the Error level captures the script's stack, so
// console.trace, which needs it, is mapped to that level too.
template <LogLevel Level>
bool ConsoleWrite(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string line;
    for (unsigned i = 0; i < args.length(); ++i) {
        if (i) line += ' ';
        line += ConsoleText(cx, args[i]);
    }
    std::string stack = Level == LogLevel::Error ? CurrentScriptStack(cx) : std::string();
    args.rval().setUndefined();
    return Guarded(cx, [&] { Log::Write(Level, line, stack); });
}

bool ConsoleAssert(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (JS::ToBoolean(args.get(0))) return true;
    std::string line = "Assertion failed";
    for (unsigned i = 1; i < args.length(); ++i) line += ' ' + ConsoleText(cx, args[i]);
    std::string stack = CurrentScriptStack(cx);
    return Guarded(cx, [&] { Log::Write(LogLevel::Assert, line, stack); });
}

// ---- timers -----------------------------------------------------------------------------------

double NowMs() {
    return static_cast<double>(Time::realtimeSinceStartup()) * 1000.0;
}

template <bool Repeat>
bool SetTimer(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!args.get(0).isObject() || !JS_ObjectIsFunction(&args[0].toObject())) {
        JS_ReportErrorUTF8(cx, "%s: the callback must be a function", Repeat ? "setInterval" : "setTimeout");
        return false;
    }
    double delay = 0;
    if (args.length() > 1 && !JS::ToNumber(cx, args[1], &delay)) return false;
    if (!(delay >= 0)) delay = 0; // NaN and negative delays mean "as soon as possible"
    EnvState* env = EnvOf(JS::CurrentGlobalOrNull(cx));
    if (!env) return Guarded(cx, [] { throw StateError("the JavaScript environment is disposed"); });
    // Ids count up and are not reused, so a stale id does not name a newer timer.
    const int id = env->nextTimer++;
    Timer& t = env->timers[id];
    t.due = NowMs() + delay;
    t.interval = delay;
    t.repeat = Repeat;
    t.fn = &args[0].toObject();
    // What follows the delay is kept for the callback: setTimeout(f, 100, a, b) later calls f(a,
    // b).
    for (unsigned i = 2; i < args.length(); ++i) t.args.emplace_back(args[i].get());
    args.rval().setInt32(id);
    return true;
}

bool ClearTimer(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    EnvState* env = EnvOf(JS::CurrentGlobalOrNull(cx));
    // An id that is unknown or has already fired is simply not found. Tick looks each timer up
    // again by its id, so a callback may clear itself or others.
    if (env && args.get(0).isNumber()) env->timers.erase(static_cast<int>(args[0].toNumber()));
    return true;
}

// ---- calls from native code, promise jobs, disposal -------------------------------------------

void Settle() noexcept;

// One call from native code into a script. The outermost one runs the promise jobs and the
// disposals that waited for it.
class CallScope {
public:
    CallScope() noexcept { ++Rt().depth; }
    ~CallScope() {
        // Only the end of the outermost call settles: tearing down an environment while one of its
        // functions is still on the stack would pull its objects from under it.
        if (--Rt().depth == 0) Settle();
    }
    CallScope(const CallScope&) = delete;
};

void EnvState::Tick() {
    if (!IsOpen()) return;
    Ref<EnvState> keep(this);
    const double now = NowMs();
    // The due ids are collected first, since callbacks may add and clear timers and the map must
    // not be walked meanwhile. The pairs sort by time and then by id, so timers due at the same
    // moment fire in the order they were set. A timer set by a callback waits for a later Tick.
    std::vector<std::pair<double, int>> due;
    for (auto& [id, t] : timers)
        if (t.due <= now) due.emplace_back(t.due, id);
    std::sort(due.begin(), due.end());
    JSContext* cx = Rt().cx;
    for (auto [when, id] : due) {
        if (!IsOpen()) break;
        auto it = timers.find(id);
        if (it == timers.end() || it->second.due > now) continue; // cleared or moved meanwhile
        // One scope for each callback, declared before the realm so that the realm is left first.
        // When Tick is the outermost call, the promise jobs of one timer run before the next
        // timer's callback.
        CallScope scope;
        JSAutoRealm realm(cx, global);
        // Rooted here, because the timer's entry, through which they are traced, may be erased
        // before or during the call.
        JS::RootedValue fn(cx, JS::ObjectValue(*it->second.fn));
        JS::RootedValueVector args(cx);
        for (auto& a : it->second.args)
            if (!args.append(a.get())) return;
        if (it->second.repeat) {
            Timer& t = it->second;
            // Rescheduled before the call, so that the callback can clear it. With interval 100
            // and due 1000, a Tick at 1030 gives 1100 and keeps the rhythm. A Tick at 1250 gives
            // 1250, which is not later than now, so the next line makes it 1350 and missed beats
            // are not made up. Interval 0 lands just after now and waits for a later Tick.
            t.due = std::max(t.due + t.interval, now + (t.interval > 0 ? 0.0 : 0.001));
            if (t.due <= now) t.due = now + t.interval;
        } else {
            timers.erase(it);
        }
        JS::RootedValue rval(cx);
        if (!JS::Call(cx, JS::UndefinedHandleValue, fn, args, &rval)) LogPending(cx, "timer: ");
    }
    PollOperations(cx);
}

void EnvState::PollOperations(JSContext* cx) {
    // A check may raise a completed event that comes back here; the flag makes that a no-op, and
    // the running loop goes on.
    if (operations.empty() || polling || !IsOpen()) return;
    Ref<EnvState> keep(this);
    polling = true;
    CallScope scope;
    JSAutoRealm realm(cx, global);
    // By index: a check may call a script that awaits a further operation, which is appended.
    for (std::size_t k = 0; k < operations.size() && IsOpen(); ++k) {
        JS::RootedValue value(cx);
        bool failed = false;
        try {
            Object* o = operations[k].op.Get();
            const Reflect::TypeInfo* type = operations[k].type;
            // A destroyed operation can no longer report that it is done, so its promise is
            // rejected instead of waiting for ever.
            if (!o->IsAlive()) ThrowDestroyedHandle(o);
            if (!OperationDone(type, o)) continue;
            if (const Reflect::Property* result = OperationResult(type))
                FromValue(cx, Reflect::GetMember(type, o, result->name), result->type, &value);
        } catch (...) {
            // Makes the C++ error a pending script exception, which is then taken off the context
            // to serve as the reason of the rejection.
            ReportToScript(cx);
            if (!JS_GetPendingException(cx, &value)) value.setUndefined();
            JS_ClearPendingException(cx);
            failed = true;
        }
        // The check may have run a script that asked for disposal; then no further promise is
        // settled.
        if (!IsOpen() || k >= operations.size()) break;
        JS::RootedObject promise(cx, operations[k].promise);
        // Only marked here and erased after the loop, because removing an entry would shift the
        // indexes that the loop runs on.
        operations[k].settled = true;
        if (!(failed ? JS::RejectPromise(cx, promise, value) : JS::ResolvePromise(cx, promise, value)))
            JS_ClearPendingException(cx);
    }
    std::erase_if(operations, [](const Operation& o) { return o.settled; });
    polling = false;
}

void EnvState::RunJobs(JSContext* cx) {
    Ref<EnvState> keep(this);
    // Jobs run first in, first out, and those queued by a running job are taken in the same loop.
    // A job leaves the queue before it runs, and one that throws is logged without stopping the
    // rest.
    while (IsOpen() && !jobs.empty()) {
        JS::RootedObject job(cx, jobs.front());
        jobs.pop_front();
        JSAutoRealm realm(cx, global);
        JS::RootedValue fn(cx, JS::ObjectValue(*job));
        JS::RootedValue rval(cx);
        if (!JS_WrapValue(cx, &fn) ||
            !JS::Call(cx, JS::UndefinedHandleValue, fn, JS::HandleValueArray::empty(), &rval))
            LogPending(cx, "promise job: ");
    }
}

// The place a rejection came from: the error's own, else where the promise was rejected.
void RejectionPlace(JSContext* cx, JS::HandleObject promise, JS::HandleValue reason, std::string& file,
                    int& line, std::string& stack) {
    if (reason.isObject()) {
        JS::RootedObject obj(cx, &reason.toObject());
        if (IsErrorObject(cx, obj)) {
            file = PropertyText(cx, obj, "fileName");
            std::string l = PropertyText(cx, obj, "lineNumber");
            line = l.empty() ? 0 : std::atoi(l.c_str());
            stack = PropertyText(cx, obj, "stack");
            return;
        }
    }
    JS::RootedObject site(cx, JS::GetPromiseResolutionSite(promise));
    if (!site) return;
    JS::RootedString source(cx);
    uint32_t l = 0;
    if (JS::GetSavedFrameSource(cx, nullptr, site, &source) == JS::SavedFrameResult::Ok)
        file = Utf8(cx, source);
    if (JS::GetSavedFrameLine(cx, nullptr, site, &l) == JS::SavedFrameResult::Ok) line = static_cast<int>(l);
}

void EnvState::ReportRejections(JSContext* cx) {
    if (rejected.empty() || !IsOpen()) return;
    // Settle calls this after the promise jobs, so a promise that got its handler in the same turn
    // has already been removed by TrackRejection. The list is moved out first, because describing
    // a reason may run script code, and what that rejects waits for the next round.
    std::vector<JS::Heap<JSObject*>> list;
    list.swap(rejected);
    JSAutoRealm realm(cx, global);
    for (auto& p : list) {
        JS::RootedObject promise(cx, p);
        JS::RootedValue reason(cx, JS::GetPromiseResult(promise));
        std::string file, stack;
        int line = 0;
        RejectionPlace(cx, promise, reason, file, line, stack);
        std::string text = "Unhandled promise rejection: " + ConsoleText(cx, reason);
        // The finished text looks like "lib/a.mjs:12: Unhandled promise rejection: ...".
        if (!file.empty()) text = file + ":" + std::to_string(line) + ": " + text;
        Log::Write(LogLevel::Error, text, stack);
    }
}

// The safe point after the outermost call. The order is the jobs of all environments until none
// are left, then rejections without a handler, then the disposals asked for meanwhile, and last
// the references of collected wrappers. The raised depth keeps calls made from here from settling
// again, and sends a disposal requested by a job to pendingDisposal.
void Settle() noexcept {
    Runtime& rt = Rt();
    if (rt.settling) return;
    rt.settling = true;
    ++rt.depth; // calls made by jobs are not outermost
    try {
        JSContext* cx = rt.cx;
        for (bool ran = true; ran;) {
            ran = false;
            // A copy with references, because a job may create an environment and so change
            // rt.envs under the loop.
            std::vector<Ref<EnvState>> envs(rt.envs.begin(), rt.envs.end());
            for (auto& env : envs) {
                if (env->IsOpen() && !env->jobs.empty()) {
                    env->RunJobs(cx);
                    ran = true;
                }
            }
        }
        // Targets of a script's WeakRefs that had to stay alive for the finished turn may be
        // collected from now on.
        JS::ClearKeptObjects(cx);
        std::vector<Ref<EnvState>> envs(rt.envs.begin(), rt.envs.end());
        for (auto& env : envs) env->ReportRejections(cx);
        while (!rt.pendingDisposal.empty()) {
            // Disposing may lead to further requests, so the list is taken over as a whole and the
            // loop then looks again.
            auto waiting = std::move(rt.pendingDisposal);
            rt.pendingDisposal.clear();
            for (auto& env : waiting) env->DisposeNow();
        }
        DrainDrops();
    } catch (...) {
        Log::CurrentException();
    }
    --rt.depth;
    rt.settling = false;
}

void EnvState::RequestDispose() {
    if (phase != Phase::Open) return;
    // While a script runs, its environment is only marked. Closing already stops timers and
    // promise jobs, and Settle does the teardown; the reference in pendingDisposal keeps the state
    // alive until then.
    if (Rt().depth > 0) {
        phase = Phase::Closing;
        Rt().pendingDisposal.push_back(Ref<EnvState>(this));
        return;
    }
    DisposeNow();
}

void EnvState::DisposeNow() {
    if (phase == Phase::Disposed) return;
    // The steps below may release the last other reference, the environment's own one among them,
    // so this one holds the object until the function ends.
    Ref<EnvState> keep(this);
    Runtime& rt = Rt();
    // Set first, so that whatever is released below finds the environment disposed. The destructor
    // of a RootImpl, for one, then leaves the root list and the map alone.
    phase = Phase::Disposed;
    std::erase(rt.envs, this);
    JSContext* cx = rt.cx;
    if (global) {
        // EnvOf gives null for this global from now on, so native functions that are still
        // reachable report a disposed environment.
        JS::SetReservedSlot(global, kEnvSlot, JS::UndefinedValue());
        // Whatever another environment still holds of this one becomes a dead object.
        JS::RootedObject g(cx, global);
        js::NukeCrossCompartmentWrappers(cx, js::AllCompartments(), JS::GetObjectRealmOrNull(g),
                                         js::NukeWindowReferences, js::NukeAllReferences);
    }
    // The roots live on with their ScriptObjects but read as invalid. next is saved before the
    // links are cleared.
    for (RootImpl* r = firstRoot; r;) {
        RootImpl* next = r->next;
        r->prev = r->next = nullptr;
        r->object = nullptr;
        r->targets.clear();
        r = next;
    }
    firstRoot = nullptr;
    // Roots keep their reference to this state (a tombstone that reads as disposed): releasing
    // them here could free this object under us.
    timers.clear();
    jobs.clear();
    rejected.clear();
    modules.clear();
    required.clear();
    classes.clear();
    wrappers.clear();
    operations.clear();
    views = nullptr;
    opPromises = nullptr;
    // Has to come before global is cleared, since the held values are found by comparing with it.
    // A ScriptError stored somewhere would otherwise keep the whole global alive.
    if (global) ReleaseThrown(global);
    roots = nullptr;
    genericProto = nullptr;
    global = nullptr;
    loader = nullptr;
    DropRef(); // the reference the open environment held on itself
    // The finalizers of this collection queue the native references of the wrappers and records,
    // and the drain right after releases them outside the collector.
    JS_GC(cx);
    DrainDrops();
}

// Tracing keeps the objects alive and also updates the fields when the collector moves them, so a
// new strong JS::Heap field has to be added here. wrappers is left out: tracing it would keep
// every wrapper alive until disposal.
void EnvState::Trace(JSTracer* trc) {
    JS::TraceEdge(trc, &global, "global");
    JS::TraceEdge(trc, &roots, "roots");
    JS::TraceEdge(trc, &genericProto, "genericProto");
    for (auto& [k, m] : modules) JS::TraceEdge(trc, &m, "module");
    for (auto& [k, m] : required) JS::TraceEdge(trc, &m, "required");
    for (auto& [k, c] : classes) {
        JS::TraceEdge(trc, &c.ctor, "ctor");
        JS::TraceEdge(trc, &c.proto, "proto");
    }
    for (auto& [id, t] : timers) {
        JS::TraceEdge(trc, &t.fn, "timer");
        for (auto& a : t.args) JS::TraceEdge(trc, &a, "timer arg");
    }
    for (auto& j : jobs) JS::TraceEdge(trc, &j, "job");
    for (auto& p : rejected) JS::TraceEdge(trc, &p, "rejected");
    for (RootImpl* r = firstRoot; r; r = r->next) JS::TraceEdge(trc, &r->object, "script object");
    JS::TraceEdge(trc, &views, "views");
    JS::TraceEdge(trc, &opPromises, "operation promises");
    for (auto& o : operations) JS::TraceEdge(trc, &o.promise, "operation");
}

void EnvState::SweepWeak(JSTracer* trc) {
    for (auto it = wrappers.begin(); it != wrappers.end();) {
        // False means that the wrapper is dying; otherwise its entry is updated if the collector
        // moved it. Dead entries go in the same collection, before the native reference is
        // dropped, so Wrap cannot return a dead wrapper.
        if (!JS_UpdateWeakPointerAfterGC(trc, &it->second))
            it = wrappers.erase(it);
        else
            ++it;
    }
}

void TraceAll(JSTracer* trc, void*) {
    for (EnvState* env : g_runtime->envs) env->Trace(trc);
}

void SweepAll(JSTracer* trc, void*) {
    for (EnvState* env : g_runtime->envs) env->SweepWeak(trc);
}

class JobQueueImpl final : public JS::JobQueue {
public:
    JSObject* getIncumbentGlobal(JSContext* cx) override { return JS::CurrentGlobalOrNull(cx); }

    bool enqueuePromiseJob(JSContext* cx, JS::HandleObject, JS::HandleObject job, JS::HandleObject,
                           JS::HandleObject incumbentGlobal) override {
        // A job belongs to the environment of its function, looked up through a wrapper from
        // another compartment if need be. If that one is disposed, the incumbent global's
        // environment is tried, or the current one.
        EnvState* env = EnvOf(JS::GetNonCCWObjectGlobal(js::UncheckedUnwrap(job)));
        if (!env) env = EnvOf(incumbentGlobal ? incumbentGlobal.get() : JS::CurrentGlobalOrNull(cx));
        if (!env || !env->IsOpen()) return true; // its environment is gone: the job never runs
        env->jobs.emplace_back(job.get());
        return true;
    }

    // Returns at once when Settle is already running, so a request by the engine cannot nest.
    void runJobs(JSContext*) override { Settle(); }

    bool empty() const override {
        return std::all_of(g_runtime->envs.begin(), g_runtime->envs.end(),
                           [](EnvState* e) { return e->jobs.empty(); });
    }

private:
    js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext*) override { return js::MakeUnique<SavedJobQueue>(); }
};

void TrackRejection(JSContext*, bool, JS::HandleObject promise, JS::PromiseRejectionHandlingState state,
                    void*) {
    EnvState* env = EnvOf(JS::GetNonCCWObjectGlobal(promise));
    if (!env) return;
    // The engine reports a promise when it is rejected without a handler, and again when it gets
    // one later. The second report removes it, so that only promises still unhandled when Settle
    // looks are logged.
    if (state == JS::PromiseRejectionHandlingState::Unhandled)
        env->rejected.emplace_back(promise.get());
    else
        std::erase_if(env->rejected,
                      [&](const JS::Heap<JSObject*>& p) { return p.unbarrieredGet() == promise.get(); });
}

// At exit: environments that are still open are disposed, then the engine stops. Handles that
// outlive this read as disposed.
void ShutDown() {
    Runtime* rt = g_runtime;
    // An exit from inside a script call leaves the engine running, because its context is still in
    // use on the stack.
    if (!rt || rt->depth > 0) return;
    while (!rt->envs.empty()) rt->envs.back()->DisposeNow();
    rt->pendingDisposal.clear();
    DrainDrops();
    // No PersistentRooted may hold a value when the context is destroyed: this empties those of
    // the ThrownValues, and the next line deletes the shared stack.
    ReleaseThrown(nullptr);
    delete rt->stack;
    JS_DestroyContext(rt->cx);
    // Destroying the context finalizes the remaining wrappers, which queue their references
    // through g_runtime. It has to stay set until this second drain is done.
    DrainDrops();
    delete rt->jobs;
    JS_ShutDown();
    // From here on Rt() throws instead of starting a second engine, and a ThrownValue destroyed
    // later sees the null pointer.
    g_runtime = nullptr;
    g_shutDown = true;
    delete rt;
}

Runtime& Rt() {
    // The engine starts on first use. The thread is checked only at that start; ScriptCall checks
    // it again for each call.
    if (g_runtime) return *g_runtime;
    if (g_shutDown) throw StateError("the JavaScript engine has stopped");
    if (!IsMainThread()) throw StateError("JavaScript runs on the main thread only");
    if (!JS_Init()) throw StateError("the JavaScript engine could not start");
    JSContext* cx = JS_NewContext(JS::DefaultHeapMaxBytes);
    if (!cx) throw StateError("the JavaScript engine could not start");
    JS_SetNativeStackQuota(cx, kNativeStackQuota);
    // Has to run before the first global is created, because parts of the builtins are self-hosted
    // code.
    if (!JS::InitSelfHostedCode(cx)) throw StateError("the JavaScript engine could not start");
    auto* rt = new Runtime();
    rt->cx = cx;
    rt->jobs = new JobQueueImpl();
    rt->stack = new JS::PersistentRooted<ValueStack>(cx);
    JS::SetJobQueue(cx, rt->jobs);
    JS::SetPromiseRejectionTrackerCallback(cx, TrackRejection);
    JSRuntime* jsrt = JS_GetRuntime(cx);
    JS::SetModuleResolveHook(jsrt, ResolveModuleHook);
    JS::SetModuleDynamicImportHook(jsrt, DynamicImportHook);
    JS::SetModuleMetadataHook(jsrt, ModuleMetadataHook);
    JS_AddExtraGCRootsTracer(cx, TraceAll, nullptr);
    JS_AddWeakPointerZonesCallback(cx, SweepAll, nullptr);
    g_runtime = rt;
    std::atexit(ShutDown);
    return *rt;
}

// One reserved slot beyond the engine's own, at index kEnvSlot, holds the EnvState pointer.
const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS_WITH_SLOTS(1), &JS::DefaultGlobalClassOps};

const JSFunctionSpec kConsoleFunctions[] = {JS_FN("log", ConsoleWrite<LogLevel::Plain>, 0, 0),
                                            JS_FN("info", ConsoleWrite<LogLevel::Plain>, 0, 0),
                                            JS_FN("debug", ConsoleWrite<LogLevel::Plain>, 0, 0),
                                            JS_FN("warn", ConsoleWrite<LogLevel::Warning>, 0, 0),
                                            JS_FN("error", ConsoleWrite<LogLevel::Error>, 0, 0),
                                            JS_FN("trace", ConsoleWrite<LogLevel::Error>, 0, 0),
                                            JS_FN("assert", ConsoleAssert, 0, 0),
                                            JS_FS_END};

const JSFunctionSpec kGlobalFunctions[] = {
    JS_FN("setTimeout", SetTimer<false>, 2, 0), JS_FN("setInterval", SetTimer<true>, 2, 0),
    JS_FN("clearTimeout", ClearTimer, 1, 0), JS_FN("clearInterval", ClearTimer, 1, 0), JS_FS_END};

bool InstallGlobals(JSContext* cx, EnvState* env, JS::HandleObject global) {
    // Runs in the realm of the new global. False may leave the environment half set up, and the
    // Environment constructor then disposes of it. Native is only the root of the name tree; no
    // class is built here.
    JS::RootedObject console(cx, JS_NewPlainObject(cx));
    if (!console || !JS_DefineFunctions(cx, console, kConsoleFunctions) ||
        !JS_DefineProperty(cx, global, "console", console, 0))
        return false;
    if (!JS_DefineFunctions(cx, global, kGlobalFunctions)) return false;
    JS::RootedObject require(cx, NewRequire(cx, ""));
    if (!require || !JS_DefineProperty(cx, global, "require", require, 0)) return false;
    JS::RootedObject ns(cx, NewNamespace(cx, &Classes().root));
    if (!ns || !JS_DefineProperty(cx, global, "Native", ns, JSPROP_READONLY | JSPROP_PERMANENT)) return false;
    JS::RootedObject roots(cx, JS::NewWeakMapObject(cx));
    JS::RootedObject proto(cx, JS_NewPlainObject(cx));
    if (!roots || !proto) return false;
    env->roots = roots;
    env->genericProto = proto;
    return true;
}

} // namespace

// ---- ScriptError ------------------------------------------------------------------------------

ScriptError::ScriptError(std::string type, std::string text, std::string file, int line, std::string stack,
                         Ref<Object> thrown)
    : Error(std::move(type), file.empty() ? text : file + ":" + std::to_string(line) + ": " + text)
    , text_(std::move(text))
    , file_(std::move(file))
    , line_(line)
    , stack_(std::move(stack))
    , thrown_(std::move(thrown)) {}

// ---- Bindings ---------------------------------------------------------------------------------

void Bindings::Add(const ClassDef& def) {
    Registry& r = Classes();
    // Missing nodes are created on the way, so a nested class may be added before its outer one,
    // whose node has a null cls until then.
    NameNode* node = &r.root;
    std::string_view rest = def.fullName;
    while (!rest.empty()) {
        auto dot = rest.find('.');
        std::string part(rest.substr(0, dot));
        auto& child = node->children[part];
        if (!child) child = std::make_unique<NameNode>();
        node = child.get();
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    }
    node->cls = &def;
    r.byName[def.fullName] = &def;
    if (def.cppType) r.byType[std::type_index(*def.cppType)] = &def;
    // emplace does nothing for a type that is already known, so a type is listed in table once, in
    // the order of the first adding. The maps above take the latest definition.
    if (def.type && r.byTable.emplace(def.type, &def).second) r.table.push_back(&def);
}

const ClassDef* Bindings::Find(const Reflect::TypeInfo* type) {
    auto& byTable = Classes().byTable;
    auto it = byTable.find(type);
    return it == byTable.end() ? nullptr : it->second;
}

const ClassDef* Bindings::Find(std::string_view fullName) {
    auto& byName = Classes().byName;
    auto it = byName.find(std::string(fullName));
    return it == byName.end() ? nullptr : it->second;
}

const ClassDef* Bindings::Find(const std::type_info& type) {
    auto& byType = Classes().byType;
    if (byType.empty()) return nullptr;
    auto it = byType.find(std::type_index(type));
    return it == byType.end() ? nullptr : it->second;
}

// ---- ScriptObject -----------------------------------------------------------------------------

bool ScriptObject::Valid() const noexcept {
    auto* r = RootOf(*this);
    return r && r->Valid();
}

bool ScriptObject::IsFunction() const {
    auto* r = RootOf(*this);
    return r && r->Valid() && JS_ObjectIsFunction(r->object.get());
}

Object* ScriptObject::FindTarget(const void* signature) const noexcept {
    auto* r = RootOf(*this);
    if (!r) return nullptr;
    for (auto& [sig, t] : r->targets)
        if (sig == signature) return t;
    return nullptr;
}

void ScriptObject::RememberTarget(const void* signature, Object* target) const {
    if (auto* r = RootOf(*this); r && r->Valid()) r->targets.emplace_back(signature, target);
}

void ScriptObject::ForgetTarget(const void* signature) const noexcept {
    if (auto* r = RootOf(*this)) std::erase_if(r->targets, [&](auto& e) { return e.first == signature; });
}

// ---- Frame ------------------------------------------------------------------------------------

namespace {

JSContext* Cx(void* cx) {
    return static_cast<JSContext*>(cx);
}

using Elements = JS::PersistentRooted<ValueStack>;

} // namespace

// A native call finds its place on the shared stack only when it pushes a second result: until
// then nothing of it is there, and nested calls leave the stack as they found it.
constexpr std::size_t kNoBase = static_cast<std::size_t>(-1);

// Gives back the stack space of a native call's second and further results. ScriptCall's
// destructor has already cleaned up and set cx_ to null, so the second part is skipped there.
Frame::~Frame() {
    delete static_cast<Elements*>(elements_);
    if (cx_ && base_ != kNoBase) {
        ValueStack& stack = Stack();
        if (stack.length() > base_) stack.shrinkTo(base_);
    }
}

namespace {

// Value i to read: an argument (or a script call's result), else an element read before.
JS::HandleValue In(const Frame& f, void* cx, void* args, std::size_t inBase, int count, void* elements,
                   bool native, int i) {
    // One range of indexes covers two sources: those below count are the arguments or the script's
    // result, those from count on are values fetched by ReadElement or ReadProperty. With two
    // arguments the first fetched value has index 2. Anything beyond reads as undefined, like a
    // missing argument in a script.
    if (i < 0) return JS::UndefinedHandleValue;
    if (i < count) {
        if (native) return JS::HandleValue::fromMarkedLocation(&static_cast<JS::Value*>(args)[i]);
        // The handle points into the shared stack's own storage, which may move when something is
        // pushed. A value needed for longer has to be rooted first.
        return JS::HandleValue::fromMarkedLocation(&Stack()[inBase + i]);
    }
    auto* e = static_cast<Elements*>(elements);
    const std::size_t k = static_cast<std::size_t>(i - count);
    if (!e || k >= e->get().length()) return JS::UndefinedHandleValue;
    return JS::HandleValue::fromMarkedLocation(&e->get()[k]);
}

} // namespace

#define KALVET_IN(i) In(*this, cx_, args_, inBase_, inCount_, elements_, mode_ == Mode::Native, (i))

namespace {

// The message counts from 1, so index 0 reads as "argument 1". In a script call the value is the
// result and has no number.
[[noreturn]] void Mismatch(const Frame& f, int i, bool native, const char* expected) {
    std::string where = native ? "argument " + std::to_string(i + 1) : "the script's value";
    throw ArgumentError(where + ": expected " + expected + ", got " + f.DescribeArg(i));
}

} // namespace

namespace {

// What a script value is, and how messages name it.
ValueType TypeOfValue(JSContext* cx, JS::HandleValue v) {
    if (v.isNullOrUndefined()) return ValueType::None;
    if (v.isBoolean()) return ValueType::Bool;
    if (v.isNumber()) return ValueType::Number;
    if (v.isBigInt()) return ValueType::BigInt;
    if (v.isString()) return ValueType::String;
    if (!v.isObject()) return ValueType::Other;
    JSObject* obj = &v.toObject();
    // Native objects and records are recognised behind another environment's wrapper too. A
    // function counts as a Class only when its native code is ConstructTrampoline.
    JSObject* bare = js::UncheckedUnwrap(obj);
    const JSClass* cls = JS::GetClass(bare);
    if (cls == &kWrapperClass && WrappedObject(bare)) return ValueType::Native;
    if (cls == &kRecordClass) return ValueType::Record;
    if (JS_ObjectIsFunction(obj)) return ClassOfConstructor(bare) ? ValueType::Class : ValueType::Function;
    if (JS_IsUint8Array(obj)) return ValueType::Bytes;
    bool isArray = false;
    JS::RootedObject rooted(cx, obj);
    if (JS::IsArrayObject(cx, rooted, &isArray) && isArray) return ValueType::Array;
    // The array test throws for a revoked proxy; the exception is dropped and the value counts as
    // a plain object.
    JS_ClearPendingException(cx);
    return ValueType::Object;
}

std::string DescribeValue(JSContext* cx, JS::HandleValue v) {
    switch (TypeOfValue(cx, v)) {
    case ValueType::None:
        return v.isNull() ? "null" : "undefined";
    case ValueType::Bool:
        return "boolean";
    case ValueType::Number:
        return "number";
    case ValueType::BigInt:
        return "bigint";
    case ValueType::String:
        return "string";
    case ValueType::Bytes:
        return "Uint8Array";
    case ValueType::Array:
        return "array";
    case ValueType::Function:
        return "function";
    case ValueType::Native: {
        Object* o = WrappedObject(&v.toObject());
        std::string name = o->TypeName();
        if (const ClassDef* def = Bindings::Find(typeid(*o))) name = def->fullName;
        return o->IsAlive() ? name : name + " (destroyed)";
    }
    case ValueType::Record:
        return RecordOf(&v.toObject())->type->fullName;
    case ValueType::Class:
        return std::string("type ") + ClassOfConstructor(&v.toObject())->fullName;
    case ValueType::Object:
        return "object";
    case ValueType::Other:
        return "symbol";
    }
    return "value";
}

} // namespace

ValueType Frame::TypeOf(int i) const {
    return TypeOfValue(Cx(cx_), KALVET_IN(i));
}

std::string Frame::DescribeArg(int i) const {
    return DescribeValue(Cx(cx_), KALVET_IN(i));
}

bool Frame::IsInteger(int i) const {
    JS::HandleValue v = KALVET_IN(i);
    // 2^63 is excluded because it does not fit a signed 64-bit integer, while -2^63 does. A BigInt
    // always counts, even one that is too large, for which GetInt then throws an OverflowError.
    if (v.isInt32() || v.isBigInt()) return true;
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    return std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0;
}

Value Frame::GetValue(int i, const Reflect::TypeRef* type) {
    return ToValue(Cx(cx_), KALVET_IN(i), type, 0);
}

Value Frame::GetRecordValue(int i, const Reflect::TypeInfo* type) {
    return ToValue(Cx(cx_), KALVET_IN(i), nullptr, 0, type);
}

void* Frame::GetRecord(int i, const Reflect::TypeInfo* type) const {
    JS::HandleValue v = KALVET_IN(i);
    RecordBox* r = v.isObject() ? RecordOf(&v.toObject()) : nullptr;
    // Points at the value inside the box and not at a copy, so writing through it changes the
    // script's record. A given type has to match exactly; a mismatch gives null and no error.
    return r && (!type || r->type == type) ? r->data : nullptr;
}

const Reflect::TypeInfo* Frame::RecordType(int i) const {
    JS::HandleValue v = KALVET_IN(i);
    RecordBox* r = v.isObject() ? RecordOf(&v.toObject()) : nullptr;
    return r ? r->type : nullptr;
}

const Reflect::TypeInfo* Frame::GetClass(int i) const {
    JS::HandleValue v = KALVET_IN(i);
    const ClassDef* def = v.isObject() ? ClassOfConstructor(&v.toObject()) : nullptr;
    return def ? def->type : nullptr;
}

bool Frame::GetBool(int i) const {
    JS::HandleValue v = KALVET_IN(i);
    if (!v.isBoolean()) Mismatch(*this, i, mode_ == Mode::Native, "a boolean");
    return v.toBoolean();
}

std::int64_t Frame::GetInt(int i) const {
    JS::HandleValue v = KALVET_IN(i);
    if (v.isInt32()) return v.toInt32();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Nothing is rounded, so 2.5 is refused. The range is tested before the cast, because
        // casting a double outside the range of the target is undefined behaviour.
        if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
        Mismatch(*this, i, mode_ == Mode::Native, "an integer");
    }
    if (v.isBigInt()) {
        std::int64_t out;
        if (JS::BigIntFits(v.toBigInt(), &out)) return out;
        throw OverflowError("a BigInt does not fit a 64-bit integer");
    }
    Mismatch(*this, i, mode_ == Mode::Native, "an integer");
}

std::uint64_t Frame::GetUInt(int i) const {
    JS::HandleValue v = KALVET_IN(i);
    if (v.isBigInt()) {
        std::uint64_t out;
        if (JS::BigIntFits(v.toBigInt(), &out)) return out;
        throw OverflowError("a BigInt does not fit an unsigned 64-bit integer");
    }
    // Numbers go through GetInt and its range, so only a BigInt can carry values from 2^63
    // upwards.
    const std::int64_t s = GetInt(i);
    if (s < 0) throw OverflowError("a negative number does not fit an unsigned integer");
    return static_cast<std::uint64_t>(s);
}

double Frame::GetFloat(int i) const {
    JS::HandleValue v = KALVET_IN(i);
    if (v.isNumber()) return v.toNumber();
    // A double has 53 bits of precision, so a large BigInt is rounded here.
    if (v.isBigInt()) return JS::BigIntToNumber(v.toBigInt());
    Mismatch(*this, i, mode_ == Mode::Native, "a number");
}

std::string_view Frame::GetString(int i) {
    JS::HandleValue v = KALVET_IN(i);
    if (v.isNullOrUndefined()) return {};
    if (!v.isString()) Mismatch(*this, i, mode_ == Mode::Native, "a string");
    JS::RootedString s(Cx(cx_), v.toString());
    // The frame keeps each converted text, and adding at the front leaves the earlier ones in
    // place, so the returned views stay good until the frame ends.
    texts_.push_front(Utf8(Cx(cx_), s));
    return texts_.front();
}

std::string_view Frame::GetBytes(int i) {
    JS::HandleValue v = KALVET_IN(i);
    if (v.isNullOrUndefined()) return {};
    if (!v.isObject() || !JS_IsUint8Array(&v.toObject()))
        Mismatch(*this, i, mode_ == Mode::Native, "a Uint8Array");
    JSObject* obj = js::UncheckedUnwrap(&v.toObject());
    // Copied while no collection can run. Afterwards the script may change or detach the array
    // without affecting the returned view.
    std::string copy;
    {
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        const std::size_t n = JS_GetTypedArrayLength(obj);
        const std::uint8_t* data = JS_GetUint8ArrayData(obj, &shared, nogc);
        copy.assign(reinterpret_cast<const char*>(data), n);
    }
    texts_.push_front(std::move(copy));
    return texts_.front();
}

Object* Frame::GetObject(int i, const ClassDef* type) const {
    JS::HandleValue v = KALVET_IN(i);
    if (v.isNullOrUndefined()) return nullptr;
    Object* o = v.isObject() ? WrappedObject(&v.toObject()) : nullptr;
    // Only the type is tested, so a destroyed object still passes. The message can use data() as a
    // C string because LastSegment returns the tail of the NUL-terminated full name.
    if (!o || !IsInstanceOf(type, o))
        Mismatch(*this, i, mode_ == Mode::Native,
                 type ? LastSegment(type->fullName).data() : "a native object");
    return o;
}

ScriptObject Frame::GetScript(int i) const {
    JS::HandleValue v = KALVET_IN(i);
    if (v.isNullOrUndefined()) return {};
    if (!v.isObject()) Mismatch(*this, i, mode_ == Mode::Native, "an object");
    JS::RootedObject obj(Cx(cx_), &v.toObject());
    return RootFor(Cx(cx_), CurrentEnv(Cx(cx_)), obj);
}

Object* Frame::GetNativeCallback(int i) const {
    JS::HandleValue v = KALVET_IN(i);
    if (!v.isObject() || !JS_IsNativeFunction(&v.toObject(), CallbackTrampoline)) return nullptr;
    auto* holder = static_cast<FunctionHolder*>(
        WrappedObject(&js::GetFunctionNativeReserved(&v.toObject(), 1).toObject()));
    return holder ? holder->target.Get() : nullptr;
}

std::size_t Frame::GetLength(int i) const {
    if (TypeOf(i) != ValueType::Array) Mismatch(*this, i, mode_ == Mode::Native, "an array");
    JS::RootedObject obj(Cx(cx_), &KALVET_IN(i).toObject());
    uint32_t n = 0;
    if (!JS::GetArrayLength(Cx(cx_), obj, &n)) ThrowPending(Cx(cx_));
    return n;
}

int Frame::ReadElement(int i, std::size_t j) {
    JSContext* cx = Cx(cx_);
    // The caller must know that value i is an object, as GetLength checks for an array.
    JS::RootedObject obj(cx, &KALVET_IN(i).toObject());
    JS::RootedValue v(cx);
    if (!JS_GetElement(cx, obj, static_cast<uint32_t>(j), &v)) ThrowPending(cx);
    // Fetched values are rooted in a list of their own, made when first needed. The returned index
    // goes on after the inputs: with three arguments the first fetched value is 3 and the next 4.
    if (!elements_) elements_ = new Elements(cx);
    auto& e = static_cast<Elements*>(elements_)->get();
    if (!e.append(v)) throw StateError("out of memory");
    return inCount_ + static_cast<int>(e.length() - 1);
}

std::vector<std::string> Frame::GetKeys(int i) const {
    JSContext* cx = Cx(cx_);
    JS::HandleValue v = KALVET_IN(i);
    if (!v.isObject()) Mismatch(*this, i, mode_ == Mode::Native, "an object");
    JS::RootedObject obj(cx, &v.toObject());
    JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
    if (!JS_Enumerate(cx, obj, &ids)) ThrowPending(cx);
    std::vector<std::string> keys;
    keys.reserve(ids.length());
    JS::RootedValue key(cx);
    for (std::size_t k = 0; k < ids.length(); ++k) {
        if (!JS_IdToValue(cx, ids[k], &key)) ThrowPending(cx);
        keys.push_back(Utf8(cx, key));
    }
    return keys;
}

int Frame::ReadProperty(int i, std::string_view key) {
    JSContext* cx = Cx(cx_);
    JS::HandleValue from = KALVET_IN(i);
    if (!from.isObject()) Mismatch(*this, i, mode_ == Mode::Native, "an object");
    JS::RootedObject obj(cx, &from.toObject());
    JS::RootedId id(cx);
    JS::RootedValue v(cx);
    // A missing property is no error: undefined is stored for it and gets an index like any other
    // value.
    if (!NameId(cx, key, &id) || !JS_GetPropertyById(cx, obj, id, &v)) ThrowPending(cx);
    if (!elements_) elements_ = new Elements(cx);
    auto& e = static_cast<Elements*>(elements_)->get();
    if (!e.append(v)) throw StateError("out of memory");
    return inCount_ + static_cast<int>(e.length() - 1);
}

#undef KALVET_IN

namespace {

// Output k of a frame: a native call's first result is its return value, the rest wait on the
// shared stack; a script call's outputs (its arguments) are all on the stack.
JS::Value& Out(void* vp, bool native, std::size_t base, int k) {
    // A native call's output 0 is the return slot and output 2 is at base + 1. A script call has
    // no such slot, and its output 2 is at base + 2.
    if (native) {
        if (k == 0) return static_cast<JS::Value*>(vp)[0];
        return Stack()[base + k - 1];
    }
    return Stack()[base + k];
}

void PushRaw(void* vp, bool native, std::size_t& base, int& outCount, const JS::Value& v) {
    // The first result of a native call goes straight to the return slot, over the called
    // function, and leaves the shared stack alone. base is fixed when the second arrives, at the
    // length the stack has then.
    if (native && outCount == 0) {
        static_cast<JS::Value*>(vp)[0] = v;
    } else {
        if (base == kNoBase) base = Stack().length();
        if (!Stack().append(v)) throw StateError("out of memory");
    }
    ++outCount;
}

// Drops the outputs past the first count of them from the shared stack.
void KeepOutputs(bool native, std::size_t base, int count) {
    if (base == kNoBase) return;
    // Of three outputs that a native call keeps, two lie on the stack, so it is cut to base + 2.
    const std::size_t keep = base + static_cast<std::size_t>(native ? std::max(count - 1, 0) : count);
    if (Stack().length() > keep) Stack().shrinkTo(keep);
}

} // namespace

#define KALVET_PUSH(v) PushRaw(vp_, mode_ == Mode::Native, base_, outCount_, (v))

void Frame::PushNone() {
    KALVET_PUSH(JS::NullValue());
}
void Frame::PushBool(bool v) {
    KALVET_PUSH(JS::BooleanValue(v));
}
void Frame::PushInt(std::int64_t v) {
    // A double is exact for integers up to 2^53 and rounds beyond that. PushBigInt keeps all 64
    // bits.
    KALVET_PUSH(JS::NumberValue(static_cast<double>(v)));
}
void Frame::PushFloat(double v) {
    KALVET_PUSH(JS::NumberValue(v));
}
void Frame::PushBigInt(std::int64_t v) {
    JS::BigInt* b = JS::NumberToBigInt(Cx(cx_), v);
    if (!b) ThrowPending(Cx(cx_));
    KALVET_PUSH(JS::BigIntValue(b));
}
void Frame::PushBigUInt(std::uint64_t v) {
    JS::BigInt* b = JS::NumberToBigInt(Cx(cx_), v);
    if (!b) ThrowPending(Cx(cx_));
    KALVET_PUSH(JS::BigIntValue(b));
}
void Frame::PushString(std::string_view v) {
    JSString* s = NewString(Cx(cx_), v);
    if (!s) ThrowPending(Cx(cx_));
    KALVET_PUSH(JS::StringValue(s));
}
void Frame::PushBytes(std::string_view v) {
    JSObject* a = JS_NewUint8Array(Cx(cx_), v.size());
    if (!a) ThrowPending(Cx(cx_));
    {
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        std::uint8_t* data = JS_GetUint8ArrayData(a, &shared, nogc);
        if (!v.empty()) std::memcpy(data, v.data(), v.size());
    }
    KALVET_PUSH(JS::ObjectValue(*a));
}
void Frame::PushBytesView(std::span<std::uint8_t> bytes, std::shared_ptr<void> keeper) {
    // The script works on the native memory itself and not on a copy, so keeper has to own that
    // memory. An empty span has nothing to share and becomes an ordinary empty array.
    if (bytes.empty()) return PushBytes({});
    JSContext* cx = Cx(cx_);
    // The buffer owns one share of the storage; the collector lets go of it, from any thread.
    auto* share = new std::shared_ptr<void>(std::move(keeper));
    JS::RootedObject buffer(
        cx, JS::NewExternalArrayBuffer(
                cx, bytes.size(), bytes.data(),
                [](void*, void* data) { delete static_cast<std::shared_ptr<void>*>(data); }, share));
    if (!buffer) {
        // Without a buffer the release function will not run, so the share is deleted here. Once
        // the buffer exists it owns the share, even if making the array fails.
        delete share;
        ThrowPending(cx);
    }
    JSObject* a = JS_NewUint8ArrayWithBuffer(cx, buffer, 0, -1);
    if (!a) ThrowPending(cx);
    KALVET_PUSH(JS::ObjectValue(*a));
}
void Frame::PushObject(Object* o, const ClassDef* type) {
    if (!o) return PushNone();
    JSContext* cx = Cx(cx_);
    JSObject* w = CurrentEnv(cx)->Wrap(cx, o, type);
    KALVET_PUSH(JS::ObjectValue(*w));
}
void Frame::PushScript(const ScriptObject& v) {
    RootImpl* r = RootOf(v);
    // An object of a disposed environment is pushed as null. One from another open environment
    // goes in as a cross-compartment wrapper, made by JS_WrapValue below.
    if (!r || !r->Valid()) return PushNone();
    JSContext* cx = Cx(cx_);
    JS::RootedValue value(cx, JS::ObjectValue(*r->object));
    if (!JS_WrapValue(cx, &value)) ThrowPending(cx);
    KALVET_PUSH(value);
}
bool Frame::IsLocal(const ScriptObject& v) const {
    RootImpl* r = RootOf(v);
    return r && r->Valid() && r->env.Get() == EnvOf(JS::CurrentGlobalOrNull(Cx(cx_)));
}
void Frame::PushFunction(NativeFn fn, Ref<Object> holder) {
    JSObject* fo = NewCallbackFunction(Cx(cx_), fn, std::move(holder));
    KALVET_PUSH(JS::ObjectValue(*fo));
}
void Frame::PushValue(const Value& v, const Reflect::TypeRef* type) {
    JSContext* cx = Cx(cx_);
    JS::RootedValue out(cx);
    FromValue(cx, v, type, &out);
    KALVET_PUSH(out);
}
void Frame::PushRecord(const void* data, const Reflect::TypeInfo* type) {
    JSContext* cx = Cx(cx_);
    JSObject* r = CurrentEnv(cx)->NewRecord(cx, data, type);
    KALVET_PUSH(JS::ObjectValue(*r));
}
void Frame::PushClass(const Reflect::TypeInfo* type) {
    JSContext* cx = Cx(cx_);
    JS::RootedValue out(cx);
    FromValue(cx, Value(type), nullptr, &out);
    KALVET_PUSH(out);
}
void Frame::PushTableObject(Object* o, const Reflect::TypeInfo* type) {
    if (!o) return PushNone();
    JSContext* cx = Cx(cx_);
    JSObject* w = CurrentEnv(cx)->Wrap(cx, o, ClassOfType(type));
    KALVET_PUSH(JS::ObjectValue(*w));
}
void Frame::PushView(void* address, const Reflect::TypeRef& type, Ref<Object> owner) {
    JSContext* cx = Cx(cx_);
    const int kind = type.kind == Reflect::Kind::List  ? 0
                     : type.kind == Reflect::Kind::Map ? 1
                     : type.kind == Reflect::Kind::Event
                         ? 2
                         : throw ArgumentError("only lists, maps and events have live views");
    JS::RootedValue factory(cx, JS::ObjectValue(*CurrentEnv(cx)->ViewFactory(cx, kind)));
    // The holder keeps the address of type, so that description has to live as long as the view.
    // owner is there to keep the field's memory in place.
    auto holder = MakeRef<ViewHolder>(address, &type, std::move(owner));
    JS::RootedObject holderObj(cx, NewHolder(cx, holder.Get(), nullptr));
    if (!holderObj) ThrowPending(cx);
    JS::RootedValue arg(cx, JS::ObjectValue(*holderObj)), view(cx);
    if (!JS::Call(cx, JS::UndefinedHandleValue, factory, JS::HandleValueArray(arg), &view)) ThrowPending(cx);
    KALVET_PUSH(view);
}
void Frame::PushArray(int n) {
    JSContext* cx = Cx(cx_);
    const bool native = mode_ == Mode::Native;
    if (n < 0 || n > outCount_) throw ArgumentError("PushArray: not enough values pushed");
    // The last n outputs are copied into a rooted vector before they leave the stack, because
    // making the array may collect. For a native call with three results and n = 3, the count
    // falls to 0 and the array takes the return slot.
    JS::RootedValueVector values(cx);
    for (int k = outCount_ - n; k < outCount_; ++k)
        if (!values.append(Out(vp_, native, base_, k))) throw StateError("out of memory");
    outCount_ -= n;
    KeepOutputs(native, base_, outCount_);
    JSObject* a = JS::NewArrayObject(cx, values);
    if (!a) ThrowPending(cx);
    KALVET_PUSH(JS::ObjectValue(*a));
}

void Frame::PushMap(int n) {
    JSContext* cx = Cx(cx_);
    const bool native = mode_ == Mode::Native;
    if (n < 0 || 2 * n > outCount_) throw ArgumentError("PushMap: not enough values pushed");
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) ThrowPending(cx);
    JS::RootedValue key(cx), value(cx);
    JS::RootedId id(cx);
    // Takes the last 2 * n outputs as key, value, key, value. They stay where they are until the
    // object is complete, which keeps them alive. Of two equal keys the later one wins.
    for (int k = outCount_ - 2 * n; k < outCount_; k += 2) {
        key = Out(vp_, native, base_, k);
        value = Out(vp_, native, base_, k + 1);
        if (!JS_ValueToId(cx, key, &id) || !JS_DefinePropertyById(cx, obj, id, value, JSPROP_ENUMERATE))
            ThrowPending(cx);
    }
    outCount_ -= 2 * n;
    KeepOutputs(native, base_, outCount_);
    KALVET_PUSH(JS::ObjectValue(*obj));
}

#undef KALVET_PUSH

namespace Detail {
void ThrowRange(int i, std::int64_t v, std::int64_t min, std::int64_t max) {
    throw OverflowError("argument " + std::to_string(i + 1) + ": " + std::to_string(v) + " is outside [" +
                        std::to_string(min) + ", " + std::to_string(max) + "]");
}
} // namespace Detail

// ---- NativeCall -------------------------------------------------------------------------------

NativeCall::NativeCall(void* cx, unsigned argc, void* vp) noexcept
    : Frame(Mode::Native) {
    // The engine lays a call out as vp[0] for the called function and later the return value,
    // vp[1] for the receiver, and the arguments from vp[2] on. The frame only points into that
    // memory and does not own it.
    cx_ = cx;
    vp_ = vp;
    args_ = static_cast<JS::Value*>(vp) + 2;
    argc_ = static_cast<int>(argc);
    inCount_ = argc_;
    base_ = kNoBase;
}

NativeCall::~NativeCall() = default;

Object* NativeCall::SelfObject(const ClassDef* type, bool allowDestroyed) const {
    const JS::Value& self = static_cast<JS::Value*>(vp_)[1];
    Object* o = self.isObject() ? WrappedObject(&self.toObject()) : nullptr;
    // A script can detach a method and call it without its object, or on another one, so the
    // receiver has to be tested for each call. The type is checked before the object's life.
    if (!o || !IsInstanceOf(type, o)) {
        std::string want = type ? std::string(LastSegment(type->fullName)) : "native object";
        throw ArgumentError("the receiver must be a " + want + " (call it as object.method(...))");
    }
    if (!allowDestroyed && !o->IsAlive()) ThrowDestroyedHandle(o);
    return o;
}

bool NativeCall::IsConstruct() const noexcept {
    return static_cast<JS::Value*>(vp_)[1].isMagic(JS_IS_CONSTRUCTING);
}

Object* NativeCall::ReceiverObject() const {
    const JS::Value& self = static_cast<JS::Value*>(vp_)[1];
    return self.isObject() ? WrappedObject(&self.toObject()) : nullptr;
}

void* NativeCall::ReceiverRecord(const Reflect::TypeInfo* type) const {
    const JS::Value& self = static_cast<JS::Value*>(vp_)[1];
    RecordBox* r = self.isObject() ? RecordOf(&self.toObject()) : nullptr;
    return r && r->type == type ? r->data : nullptr;
}

Ref<Object> NativeCall::ReceiverHolder() const {
    const JS::Value& self = static_cast<JS::Value*>(vp_)[1];
    if (!self.isObject()) return nullptr;
    if (Object* o = WrappedObject(&self.toObject())) return Ref<Object>(o);
    // Gives what keeps the receiver's fields in place and can serve as the owner of a view: the
    // native object, or the RecordBox of a record. Any other receiver gives an empty reference.
    return Ref<Object>(RecordOf(&self.toObject()));
}

std::string NativeCall::DescribeReceiver() const {
    auto* self = static_cast<JS::Value*>(vp_) + 1;
    // During a construct call the slot holds a marker of the engine, which must not be inspected
    // like a script value.
    if (self->isMagic()) return "undefined";
    return DescribeValue(Cx(cx_), JS::HandleValue::fromMarkedLocation(self));
}

void NativeCall::ReceiverAsFirstArgument() noexcept {
    // Moves the window back by one: argument 0 is now the receiver and the former argument 0 is
    // argument 1. Indexes taken earlier no longer fit, so this belongs before any reading.
    args_ = static_cast<JS::Value*>(vp_) + 1;
    ++argc_;
    ++inCount_;
}

void NativeCall::Finish() {
    auto* vp = static_cast<JS::Value*>(vp_);
    // With nothing pushed, vp[0] still holds the called function and has to be overwritten. A
    // single result is already in place, and several are returned as one array.
    if (outCount_ == 0) {
        vp[0].setUndefined();
    } else if (outCount_ > 1) {
        PushArray(outCount_);
    }
}

// ---- ScriptCall -------------------------------------------------------------------------------

ScriptCall::ScriptCall(const ScriptObject& target)
    : Frame(Mode::Script) {
    RootImpl* r = RootOf(target);
    if (!r || !r->Valid()) throw StateError("the script object's environment is disposed");
    // The call holds its own references to the state and to the target's root, since the script
    // may let go of the last others while it runs.
    state_ = Ref<Object>(r->env);
    target_ = target.Root();
    Enter();
}

ScriptCall::ScriptCall(const Environment& env)
    : Frame(Mode::Script) {
    auto* s = static_cast<EnvState*>(env.State().Get());
    if (!s || !s->IsOpen()) throw StateError("the JavaScript environment is disposed");
    state_ = env.State();
    Enter();
}

void ScriptCall::Enter() {
    // What can throw comes before depth is raised and the realm entered. The destructor does not
    // run when a constructor throws, so nothing would undo those two steps.
    if (!IsMainThread()) throw StateError("JavaScript runs on the main thread only");
    Runtime& rt = Rt();
    cx_ = rt.cx;
    ++rt.depth;
    oldRealm_ = JS::EnterRealm(rt.cx, static_cast<EnvState*>(state_.Get())->global);
    // All calls share one stack. This one's values start at the present top, and the destructor
    // cuts the stack back to that length for the caller.
    base_ = Stack().length();
    inBase_ = base_;
}

ScriptCall::~ScriptCall() {
    // Settle comes last, with the realm left and the fetched values freed, because it may run
    // jobs, dispose of this very environment and collect.
    Runtime& rt = Rt();
    ValueStack& stack = Stack();
    if (stack.length() > base_) stack.shrinkTo(base_);
    JS::LeaveRealm(rt.cx, static_cast<JS::Realm*>(oldRealm_));
    delete static_cast<Elements*>(elements_);
    elements_ = nullptr;
    cx_ = nullptr; // the base class has nothing left to do
    if (--rt.depth == 0) Settle();
}

namespace {

// Replaces a script call's arguments by its one result.
void SetResult(std::size_t base, std::size_t& inBase, int& inCount, int& outCount, JS::HandleValue v) {
    // Afterwards index 0 reads the result, whether it came from a call, a property or an evaluated
    // text. v must be rooted somewhere else than on the stack that is cut here.
    ValueStack& stack = Stack();
    stack.shrinkTo(base);
    if (!stack.append(v)) throw StateError("out of memory");
    inBase = base;
    inCount = 1;
    outCount = 0;
}

} // namespace

void ScriptCall::Invoke() {
    JSContext* cx = Cx(cx_);
    // Calls the target with undefined as this and the pushed values as arguments. InvokeMethod
    // passes the target itself as this.
    JS::RootedValue fn(cx, JS::ObjectValue(*static_cast<RootImpl*>(target_.Get())->object));
    JS::RootedValue rval(cx);
    auto args = JS::HandleValueArray::fromMarkedLocation(outCount_, Stack().begin() + base_);
    if (!JS::Call(cx, JS::UndefinedHandleValue, fn, args, &rval)) ThrowPending(cx);
    SetResult(base_, inBase_, inCount_, outCount_, rval);
}

void ScriptCall::InvokeMethod(std::string_view name) {
    JSContext* cx = Cx(cx_);
    JS::RootedObject self(cx, static_cast<RootImpl*>(target_.Get())->object);
    JS::RootedId id(cx);
    JS::RootedValue fn(cx), rval(cx);
    // The lookup follows the prototype chain and may run a getter. A missing method reads as
    // undefined, and calling that gives a TypeError, which arrives as a ScriptError.
    if (!NameId(cx, name, &id) || !JS_GetPropertyById(cx, self, id, &fn)) ThrowPending(cx);
    JS::RootedValue thisv(cx, JS::ObjectValue(*self));
    auto args = JS::HandleValueArray::fromMarkedLocation(outCount_, Stack().begin() + base_);
    if (!JS::Call(cx, thisv, fn, args, &rval)) ThrowPending(cx);
    SetResult(base_, inBase_, inCount_, outCount_, rval);
}

void ScriptCall::GetProperty(std::string_view name) {
    JSContext* cx = Cx(cx_);
    JS::RootedObject self(cx, static_cast<RootImpl*>(target_.Get())->object);
    JS::RootedId id(cx);
    JS::RootedValue v(cx);
    if (!NameId(cx, name, &id) || !JS_GetPropertyById(cx, self, id, &v)) ThrowPending(cx);
    SetResult(base_, inBase_, inCount_, outCount_, v);
}

void ScriptCall::SetProperty(std::string_view name) {
    JSContext* cx = Cx(cx_);
    if (outCount_ == 0) throw ArgumentError("SetProperty: no value pushed");
    JS::RootedObject self(cx, static_cast<RootImpl*>(target_.Get())->object);
    JS::RootedId id(cx);
    JS::RootedValue v(cx, Stack()[base_ + outCount_ - 1]);
    if (!NameId(cx, name, &id) || !JS_SetPropertyById(cx, self, id, v)) ThrowPending(cx);
    SetResult(base_, inBase_, inCount_, outCount_, JS::UndefinedHandleValue);
}

void ScriptCall::Evaluate(std::string_view text, std::string_view chunk) {
    JSContext* cx = Cx(cx_);
    // Copied because a string_view need not end in a NUL, which setFileAndLine relies on.
    const std::string file(chunk);
    JS::CompileOptions options(cx);
    options.setFileAndLine(file.c_str(), 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    JS::RootedValue rval(cx);
    if (!source.init(cx, text.data(), text.size(), JS::SourceOwnership::Borrowed) ||
        !JS::Evaluate(cx, options, source, &rval))
        ThrowPending(cx);
    SetResult(base_, inBase_, inCount_, outCount_, rval);
}

void ScriptCall::RunModule(std::string_view specifier) {
    JSContext* cx = Cx(cx_);
    auto* env = static_cast<EnvState*>(state_.Get());
    JS::RootedObject module(cx, env->LoadModule(cx, ResolveSpecifier("", specifier)));
    if (!module || !env->RunModule(cx, module)) ThrowPending(cx);
    SetResult(base_, inBase_, inCount_, outCount_, JS::UndefinedHandleValue);
}

void ScriptCall::ReadExport(std::string_view specifier, std::string_view name) {
    JSContext* cx = Cx(cx_);
    auto* env = static_cast<EnvState*>(state_.Get());
    const std::string resolved = ResolveSpecifier("", specifier);
    JS::RootedObject module(cx, env->LoadModule(cx, resolved));
    if (!module || !env->RunModule(cx, module)) ThrowPending(cx);
    JS::RootedObject ns(cx, JS::GetModuleNamespace(cx, module));
    JS::RootedId id(cx);
    bool has = false;
    // Asking first tells a missing export, which is a KeyError, from one whose value is undefined.
    if (!ns || !NameId(cx, name, &id) || !JS_HasPropertyById(cx, ns, id, &has)) ThrowPending(cx);
    if (!has) throw KeyError("the module '" + resolved + "' has no export '" + std::string(name) + "'");
    JS::RootedValue v(cx);
    if (!JS_GetPropertyById(cx, ns, id, &v)) ThrowPending(cx);
    SetResult(base_, inBase_, inCount_, outCount_, v);
}

// ---- Environment ------------------------------------------------------------------------------

Environment::Environment(Ref<Loader> loader) {
    Runtime& rt = Rt();
    Detail::AddTableClasses();
    JSContext* cx = rt.cx;
    auto state = MakeRef<EnvState>();
    state->loader = std::move(loader);
    JS::RealmOptions options;
    JS::RootedObject global(cx,
                            JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (!global) throw StateError("the JavaScript environment could not be created");
    JSAutoRealm realm(cx, global);
    JS::SetReservedSlot(global, kEnvSlot, JS::PrivateValue(state.Get()));
    state->global = global;
    state->AddRef(); // released by DisposeNow
    // Listed before anything is installed: the tracer sees only environments in this list, and
    // InstallGlobals allocates and may therefore collect.
    rt.envs.push_back(state.Get());
    state_ = Ref<Object>(state);
    if (!InstallGlobals(cx, state.Get(), global)) {
        JS_ClearPendingException(cx);
        state->DisposeNow();
        throw StateError("the JavaScript environment could not be created");
    }
}

Environment::~Environment() {
    try {
        // During a script call this only marks the environment as Closing. The state then outlives
        // this handle until Settle disposes of it.
        Dispose();
    } catch (...) {
        Log::CurrentException();
    }
}

void Environment::ExecuteModule(std::string_view specifier) {
    ScriptCall call(*this);
    call.RunModule(specifier);
}

void Environment::Eval(std::string_view text, std::string_view chunk) {
    ScriptCall call(*this);
    call.Evaluate(text, chunk);
}

ScriptObject Environment::Global() const {
    auto* s = static_cast<EnvState*>(state_.Get());
    if (!s->IsOpen()) return {};
    JSContext* cx = Rt().cx;
    JSAutoRealm realm(cx, s->global);
    JS::RootedObject g(cx, s->global);
    return RootFor(cx, s, g);
}

void Environment::Tick() {
    static_cast<EnvState*>(state_.Get())->Tick();
}

void Environment::Dispose() {
    static_cast<EnvState*>(state_.Get())->RequestDispose();
}

bool Environment::IsDisposed() const noexcept {
    // Closing counts as disposed too, although the teardown may still be waiting for the running
    // script to return.
    return !static_cast<EnvState*>(state_.Get())->IsOpen();
}

bool Environment::WarmUpOne() {
    auto* s = static_cast<EnvState*>(state_.Get());
    if (!s->IsOpen()) return false;
    JSContext* cx = Rt().cx;
    JSAutoRealm realm(cx, s->global);
    return s->WarmUpOne(cx);
}

std::size_t Environment::PendingBindings() const {
    auto* s = static_cast<EnvState*>(state_.Get());
    if (!s->IsOpen()) return 0;
    std::size_t n = 0;
    for (const ClassDef* def : Classes().table)
        if (!s->classes.contains(def)) ++n;
    return n;
}

std::size_t Environment::TimerCount() const noexcept {
    return static_cast<EnvState*>(state_.Get())->timers.size();
}

Stats GetStats(bool collect) {
    Runtime& rt = Rt();
    // Inside a script call collect is ignored, so the numbers may then include objects that are
    // already garbage.
    if (collect && rt.depth == 0) {
        JS_GC(rt.cx);
        DrainDrops();
    }
    return Stats{rt.envs.size(), rt.liveWrappers,
                 static_cast<std::size_t>(JS_GetGCParameter(rt.cx, JSGC_BYTES))};
}

namespace {
bool BareTwice(JSContext* cx, unsigned argc, JS::Value* vp) {
    // Uses the engine's interface directly, without a Frame or a trampoline in between. It doubles
    // its argument, so 21 gives 42, and a missing argument gives NaN.
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    double x = 0;
    if (!JS::ToNumber(cx, args.get(0), &x)) return false;
    args.rval().setNumber(x * 2);
    return true;
}
} // namespace

void DefineBareFunction(Environment& env, const char* name) {
    auto* s = static_cast<EnvState*>(env.State().Get());
    if (!s->IsOpen()) throw StateError("the JavaScript environment is disposed");
    JSContext* cx = Rt().cx;
    JSAutoRealm realm(cx, s->global);
    JS::RootedObject global(cx, s->global);
    if (!JS_DefineFunction(cx, global, name, BareTwice, 1, 0)) ThrowPending(cx);
}

} // namespace Engine::Js
