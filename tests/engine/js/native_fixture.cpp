/*
 * Builds by hand the two class definitions that the tests bind to scripts, Test.Shape and its
 * subclass Test.Counter. Entries are captureless lambdas that read arguments from the NativeCall
 * by index, act on the C++ object behind the call and push their results back. Register hands both
 * definitions to the bindings, and Kept holds a script callback beyond the call that delivered it.
 */
#include "native_fixture.h"

#include "engine/base/error.h"

#include <cmath>

using namespace Engine;
using namespace Engine::Js;

namespace Fixture {

namespace {

// Declared ahead because the method lambdas take the addresses of the definitions, while the
// definitions at the end point back to the method tables.
extern const ClassDef kShape;
extern const ClassDef kCounter;

Counter* Self(NativeCall& c, bool allowDestroyed = false) {
    // The static_cast checks nothing itself, so the type passed to SelfObject has to match the
    // cast. IsAlive alone passes true for allowDestroyed, since it must still answer after Kill.
    return static_cast<Counter*>(c.SelfObject(&kCounter, allowDestroyed));
}

const NativeMethod kShapeMethods[] = {
    {"Describe", [](NativeCall& c,
                    const void*) { c.PushString(static_cast<Shape*>(c.SelfObject(&kShape))->Describe()); }},
};

const NativeMethod kCounterMethods[] = {
    {"Add",
     [](NativeCall& c, const void*) {
         auto* self = Self(c);
         self->value += c.Get<int>(0);
         // Listeners run after the value has changed, so they see the new total. The result is
         // read after them and includes whatever they did to it.
         self->changed.Invoke(self->value);
         c.Push(self->value);
     }},
    {"Kill", [](NativeCall& c, const void*) { Self(c)->Kill(); }},
    {"IsAlive", [](NativeCall& c, const void*) { c.PushBool(Self(c, true)->IsAlive()); }},
    // An out argument: the script sees [whole, fraction].
    {"Split",
     [](NativeCall& c, const void*) {
         double whole = 0;
         // modf cuts toward zero and both parts keep the sign: 2.75 gives 2 and 0.75, -2.75 gives
         // -2 and -0.75.
         const double frac = std::modf(c.GetFloat(0), &whole);
         c.Push(static_cast<int>(whole));
         c.PushFloat(frac);
     }},
    {"Subscribe", [](NativeCall& c, const void*) { Self(c)->changed.Add(c.Get<Callback<void(int)>>(0)); }},
    {"Unsubscribe",
     [](NativeCall& c, const void*) { Self(c)->changed.Remove(c.Get<Callback<void(int)>>(0)); }},
    {"Listeners", [](NativeCall& c, const void*) { c.Push(static_cast<int>(Self(c)->changed.Count())); }},
    {"Twice", [](NativeCall& c, const void*) { c.PushFloat(c.GetFloat(0) * 2); }, nullptr, kStatic},
    {"Same", [](NativeCall& c, const void*) { c.Push(c.Get<Ref<Counter>>(0)); }, nullptr, kStatic},
    {"AsShape", [](NativeCall& c, const void*) { c.PushObject(c.GetObject(0), &kShape); }, nullptr, kStatic},
    {"Big", [](NativeCall& c, const void*) { c.Push(c.Get<std::int64_t>(0) * 2); }, nullptr, kStatic},
    {"Reverse",
     [](NativeCall& c, const void*) {
         auto bytes = c.Get<Bytes>(0);
         std::reverse(bytes.begin(), bytes.end());
         c.Push(bytes);
     },
     nullptr, kStatic},
    {"Sum",
     [](NativeCall& c, const void*) {
         auto list = c.Get<std::vector<int>>(0);
         int sum = 0;
         for (int v : list) sum += v;
         // Returns the total and the element count: [1, 2, 3] gives [6, 3], an empty list [0, 0].
         c.Push(std::vector<int>{sum, static_cast<int>(list.size())});
     },
     nullptr, kStatic},
    {"Fail", [](NativeCall& c, const void*) { throw ArgumentError("bad " + c.Get<std::string>(0)); }, nullptr,
     kStatic},
    {"Keep", [](NativeCall& c, const void*) { Kept() = c.Get<Callback<int(int)>>(0); }, nullptr, kStatic},
    {"Call", [](NativeCall& c, const void*) { c.Push(c.Get<Callback<int(int)>>(0)(c.Get<int>(1))); }, nullptr,
     kStatic},
    {"MakeAdder",
     [](NativeCall& c, const void*) {
         const int by = c.Get<int>(0);
         // Captures by value, because the callback is called after this frame has gone.
         c.Push(Callback<int(int)>([by](int x) { return x + by; }));
     },
     nullptr, kStatic},
};

// Setting Value does not raise changed, unlike Add. Alive has a null setter.
const NativeProperty kCounterProperties[] = {
    {"Value", [](NativeCall& c, const void*) { c.Push(Self(c)->value); },
     [](NativeCall& c, const void*) { Self(c)->value = c.Get<int>(0); }},
    {"Alive", [](NativeCall& c, const void*) { c.Push(Counter::alive); }, nullptr, nullptr, kStatic},
};

const NativeConstant kCounterConstants[] = {{"Max", 100}};

const ClassDef kShape{
    .fullName = "Test.Shape",
    .methods = kShapeMethods,
    .isInstance = [](const Object* o) { return dynamic_cast<const Shape*>(o) != nullptr; },
    .cppType = &typeid(Shape),
};

// The base pointer mirrors the C++ inheritance. A missing constructor argument starts the counter
// at 0.
const ClassDef kCounter{
    .fullName = "Test.Counter",
    .base = &kShape,
    .construct = [](NativeCall& c,
                    const void*) { c.Push(MakeRef<Counter>(c.IsNone(0) ? 0 : c.Get<int>(0))); },
    .methods = kCounterMethods,
    .properties = kCounterProperties,
    .constants = kCounterConstants,
    .isInstance = [](const Object* o) { return dynamic_cast<const Counter*>(o) != nullptr; },
    .cppType = &typeid(Counter),
};

} // namespace

void Register() {
    // The initializer of a local static runs once, so repeated calls add nothing. The base is
    // added before the class that points to it.
    static const bool once = [] {
        Bindings::Add(kShape);
        Bindings::Add(kCounter);
        return true;
    }();
    (void)once;
}

Callback<int(int)>& Kept() {
    static Callback<int(int)> kept;
    return kept;
}

} // namespace Fixture
