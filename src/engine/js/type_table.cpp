// The type table bound into JavaScript: one ClassDef for each type bound for JS, whose members
// all run through a few shared functions that resolve the overload and call the generated thunk
// with a Reflect::Call over the script's call.
//
// The ClassDefs are made once for the process (they are plain data over the table); each
// environment builds the script classes from them on first use, as for any ClassDef.
#include "engine/js/native_class.h"
#include "engine/js/table_bindings.h"

#include "engine/base/error.h"
#include "engine/reflect/call.h"
#include "engine/reflect/marshal.h"
#include "engine/reflect/value_call.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine::Js::Detail {

namespace {

using Reflect::ArgumentMismatch;
using Reflect::Kind;
using Reflect::Method;
using Reflect::Property;
using Reflect::TypeInfo;
using Reflect::TypeKind;
using Reflect::TypeRef;

// What a member's NativeMethod or NativeProperty hands to the shared functions.
struct Member {
    const TypeInfo* owner = nullptr; // for messages: "Probe.Fixture.Add"
    const char* name = nullptr;
    // Exactly one of these two is set: method for methods, extensions, operators and constructors,
    // property for properties. The shared functions dereference theirs unchecked, so a Member must
    // be paired with the function that fits it: CallMethod reads method, GetProperty and
    // SetProperty read property, and ReadOnly needs only the names.
    const Method* method = nullptr;
    const Property* property = nullptr;
    bool receiverFirst = false; // the receiver is the thunk's argument 0 (extensions, operators)
};

// Comparing type_info addresses settles the exact-type case cheaply; isInstance decides for
// derived objects. The object must not be null, since typeid dereferences it, so SelfObject tests
// for null first.
bool IsA(const TypeInfo* type, const Object* o) {
    return type->cppType == &typeid(*o) || type->isInstance(o);
}

// One script call of a member, as the generated thunks read it.
class TableCall final : public Reflect::Call {
public:
    // The argument count is read once, here. Anything that changes the script call's argument list
    // has to happen before the TableCall is made.
    explicit TableCall(NativeCall& c) noexcept
        : c_(c)
        , count_(c.Count()) {}

    int Count() const override { return count_; }
    bool IsNone(int i) const override { return i >= count_ || c_.IsNone(i); }
    std::string DescribeArg(int i) const override { return i >= count_ ? "undefined" : c_.DescribeArg(i); }

    // Tells whether argument i has a script type that could be read as t, without converting it.
    // An argument past the end fits only Optional, Any or Object: a call with one argument can
    // match a second parameter of kind Object, but not one of kind Int.
    bool Accepts(int i, const TypeRef& t) const override {
        if (i >= count_) return t.kind == Kind::Optional || t.kind == Kind::Any || t.kind == Kind::Object;
        const ValueType v = c_.TypeOf(i);
        switch (t.kind) {
        case Kind::Void:
        case Kind::Tuple:
            return false;
        case Kind::Bool:
            return v == ValueType::Bool;
        case Kind::Int:
        case Kind::Enum:
            // Being a number is not enough here: 2.5 is refused for Int and Enum but accepted for
            // Float.
            return c_.IsInteger(i);
        case Kind::Float:
        case Kind::DateTime:
            return v == ValueType::Number || v == ValueType::BigInt;
        case Kind::Char:
            return v == ValueType::String || c_.IsInteger(i);
        case Kind::String:
            return v == ValueType::String;
        case Kind::Bytes:
            return v == ValueType::Bytes;
        case Kind::Object: {
            if (v == ValueType::None) return true;
            if (v != ValueType::Native) return false;
            const TypeInfo* want = t.type ? t.type() : nullptr;
            // A parameter without a type takes any native object; otherwise the object must be of
            // that type or derived from it.
            return !want || IsA(want, c_.GetObject(i));
        }
        case Kind::Struct:
            // Any plain object passes, whatever its fields are; whether they fit the struct is
            // found out only when GetStruct builds the record. An existing record must be of
            // exactly this type.
            return v == ValueType::Object ||
                   (v == ValueType::Record && t.type && c_.RecordType(i) == t.type());
        case Kind::List:
            return v == ValueType::Array;
        case Kind::Map:
            return v == ValueType::Object;
        case Kind::Optional:
            // None is enough by itself; any other value is judged by the element type, so an
            // Optional of Int still refuses 2.5.
            return v == ValueType::None || Accepts(i, *t.element);
        case Kind::Callback:
        case Kind::Event:
            return v == ValueType::Function || v == ValueType::None;
        case Kind::Any:
            return true;
        case Kind::Type:
            return v == ValueType::Class || v == ValueType::None;
        }
        return false;
    }

    // The frame's own reads accept what these do and throw ArgumentError for the rest, which is
    // turned into the member's message: the common path costs no check of its own.
    bool GetBool(int i) override {
        try {
            return c_.GetBool(i);
        } catch (const ArgumentError&) {
            // A missing or none argument reads as false; only a value of another type goes on to
            // Mismatch.
            if (IsNone(i)) return false;
        }
        Mismatch(i, "boolean");
    }
    std::int64_t GetInt(int i) override {
        try {
            return c_.GetInt(i);
        } catch (const OverflowError&) {
            // The bits are kept, not the number: 18446744073709551615n comes back as -1. PushInt64
            // with isSigned false does the reverse, so such a value survives a round trip.
            return static_cast<std::int64_t>(c_.GetUInt(i)); // an unsigned 64-bit value's bits
        } catch (const ArgumentError&) {
            // A number that fails here has the right script type but no integer value, so naming
            // its type would not help the caller. The index test comes first because TypeOf may be
            // asked only about arguments that were passed.
            if (i < count_ && c_.TypeOf(i) == ValueType::Number)
                throw ArgumentMismatch(i, "integer", "a number with no integer representation");
        }
        Mismatch(i, "integer");
    }
    double GetFloat(int i) override {
        try {
            return c_.GetFloat(i);
        } catch (const ArgumentError&) {
        }
        Mismatch(i, "number");
    }
    std::string_view GetString(int i) override {
        try {
            return c_.GetString(i); // none reads as empty
        } catch (const ArgumentError&) {
        }
        Mismatch(i, "string");
    }
    std::string_view GetBytes(int i) override {
        try {
            return c_.GetBytes(i);
        } catch (const ArgumentError&) {
        }
        Mismatch(i, "Uint8Array");
    }
    Object* GetObject(int i, const TypeInfo* type) override {
        // A missing or none argument becomes a null pointer whatever type is wanted, so it is
        // never reported as a mismatch.
        if (IsNone(i)) return nullptr;
        if (c_.TypeOf(i) == ValueType::Native) {
            Object* o = c_.GetObject(i);
            if (!type || IsA(type, o)) return o;
        }
        Mismatch(i, type ? type->fullName : "object");
    }
    void* GetStruct(int i, const TypeInfo* type) override {
        if (i < count_) {
            // An existing record of the type is used directly; only when there is none is a plain
            // object tried, and anything else falls through to the mismatch.
            if (void* data = c_.GetRecord(i, type)) return data;
            if (c_.TypeOf(i) == ValueType::Object) {
                // A plain object of fields: the record is built for this call.
                Value fields = GetRecordValue(i, type);
                // The nested call has one argument, so its index is 0 whatever i is.
                Reflect::ValueCall build(std::span<const Value>(&fields, 1));
                try {
                    void* built = build.GetStruct(0, type);
                    if (!scratch_) scratch_ = std::make_unique<std::deque<Value>>();
                    // The built struct must outlive the nested call, so it is stored in the
                    // TableCall, which lives until the thunk has returned. A deque keeps its
                    // elements in place on push_back: the pointer handed out for a first struct
                    // argument stays good while a second one is built.
                    scratch_->push_back(Value::FromStruct(type, built));
                    return scratch_->back().StructData();
                } catch (const ArgumentMismatch& e) {
                    // The nested mismatch carries index 0. Passed on unchanged, a failure in the
                    // third argument would be reported as argument 1, so it is thrown again with
                    // i.
                    throw ArgumentMismatch(i, e.Message());
                }
            }
        }
        Mismatch(i, type->fullName);
    }
    Value GetValue(int i, const TypeRef& type) override {
        if (i >= count_) return {};
        try {
            return c_.GetValue(i, &type);
        } catch (const ArgumentMismatch&) {
            // This one already carries its argument index and passes unchanged. A plain
            // ConversionError knows only its message, so the index and the expected type are added
            // below.
            throw;
        } catch (const ConversionError& e) {
            throw ArgumentMismatch(i, Reflect::Describe(type), e.Message());
        }
    }

    Object* SelfObject(const TypeInfo* type, bool allowDestroyed) override {
        Object* o = c_.ReceiverObject();
        // Index -1 stands for the receiver, which MismatchText prints as "this". The type is
        // checked before the object's life, so a method called on the wrong kind of object reports
        // that first.
        if (!o || !IsA(type, o))
            throw ArgumentMismatch(-1, std::string(type->fullName) + " (call it on an object)",
                                   c_.DescribeReceiver());
        if (!allowDestroyed && !o->IsAlive()) ThrowDestroyedHandle(o);
        return o;
    }
    void* SelfStruct(const TypeInfo* type) override {
        if (void* data = c_.ReceiverRecord(type)) return data;
        throw ArgumentMismatch(-1, std::string(type->fullName) + " (call it on a value)",
                               c_.DescribeReceiver());
    }

    void PushNone() override { c_.PushNone(); }
    void PushBool(bool v) override { c_.PushBool(v); }
    void PushInt(std::int64_t v) override { c_.PushInt(v); }
    void PushInt64(std::int64_t v, bool isSigned) override {
        // 64-bit integers go out as BigInt because a script number is a double, exact only up to
        // 2^53: 9007199254740993 would arrive as 9007199254740992.
        if (isSigned)
            c_.PushBigInt(v);
        else
            c_.PushBigUInt(static_cast<std::uint64_t>(v));
    }
    void PushFloat(double v) override { c_.PushFloat(v); }
    void PushString(std::string_view v) override { c_.PushString(v); }
    void PushBytes(std::string_view v) override { c_.PushBytes(v); }
    void PushBytesView(std::span<std::uint8_t> bytes, std::shared_ptr<void> keeper) override {
        c_.PushBytesView(bytes, std::move(keeper));
    }
    void PushObject(Object* o, const TypeInfo* type) override { c_.PushTableObject(o, type); }
    void PushStruct(const void* data, const TypeInfo* type) override { c_.PushRecord(data, type); }
    void PushValue(const Value& v, const TypeRef& type) override { c_.PushValue(v, &type); }
    void PushView(void* address, const TypeRef& type) override {
        c_.PushView(address, type, c_.ReceiverHolder());
    }

private:
    Value GetRecordValue(int i, const TypeInfo* type) {
        try {
            return c_.GetRecordValue(i, type);
        } catch (const ConversionError& e) {
            throw ArgumentMismatch(i, type->fullName, e.Message());
        }
    }
    // Being noreturn, it can end the getters above without a return value after it.
    [[noreturn]] void Mismatch(int i, const char* expected) const {
        throw ArgumentMismatch(i, expected, DescribeArg(i));
    }

    NativeCall& c_;
    const int count_;
    std::unique_ptr<std::deque<Value>> scratch_; // records built from plain objects, made when needed
};

// "Probe.Fixture.Add: argument 1: number expected, got string".
std::string MismatchText(const Member& m, const ArgumentMismatch& e) {
    std::string where = std::string(m.owner->fullName) + "." + m.name + ": ";
    // Index -2 means that the mismatch concerns no single argument, so the message follows the
    // member's name directly.
    if (e.Index() == -2) return where + e.Message();
    const bool self = e.Index() == -1 || (m.receiverFirst && e.Index() == 0);
    // Thunk indexes count from 0 and messages from 1, so index 1 normally prints "argument 2".
    // With receiverFirst, thunk index 0 is the receiver and index 1 is already the script's first
    // argument, so it prints "argument 1".
    std::string what = self ? "this" : "argument " + std::to_string(e.Index() + (m.receiverFirst ? 0 : 1));
    return where + what + ": " + e.Message() + (e.Got().empty() ? "" : " expected, got " + e.Got());
}

// The overload for the call: the only one when the count fits it, else Resolve's choice.
const Reflect::Overload& Pick(const Method& m, const TableCall& call) {
    if (m.count == 1) {
        const Reflect::Overload& o = m.overloads[0];
        const int n = call.Count();
        // Only the count is checked: with minArgs 1 and paramCount 2, calls with one or two
        // arguments go straight through, and three need a variadic overload. A wrong type then
        // shows up when the thunk reads the argument. A count that does not fit is left to
        // Resolve.
        if (n >= o.minArgs && (n <= o.paramCount || o.variadic)) return o;
    }
    return Reflect::Resolve(m, call);
}

void CallMethod(NativeCall& c, const void* data) {
    const auto& m = *static_cast<const Member*>(data);
    // This must come before the TableCall, which fixes its count on construction; afterwards the
    // thunk finds the receiver as argument 0.
    if (m.receiverFirst) c.ReceiverAsFirstArgument();
    TableCall call(c);
    try {
        // Pick is inside the try so that a mismatch raised while choosing the overload also gets
        // the member's name.
        Pick(*m.method, call).thunk(call);
    } catch (const ArgumentMismatch& e) {
        throw ArgumentError(MismatchText(m, e));
    }
}

void GetProperty(NativeCall& c, const void* data) {
    const auto& m = *static_cast<const Member*>(data);
    TableCall call(c);
    try {
        m.property->get(call);
    } catch (const ArgumentMismatch& e) {
        throw ArgumentError(MismatchText(m, e));
    }
}

void SetProperty(NativeCall& c, const void* data) {
    const auto& m = *static_cast<const Member*>(data);
    TableCall call(c);
    try {
        // The setter is not tested for null: AddMembers installs this function only for properties
        // that have one, and ReadOnly for the others.
        m.property->set(call);
    } catch (const ArgumentMismatch& e) {
        throw ArgumentError(MismatchText(m, e));
    }
}

// Installed as a real setter, so that an assignment throws even in sloppy-mode code, where
// JavaScript silently ignores assigning to an accessor without a setter.
void ReadOnly(NativeCall&, const void* data) {
    const auto& m = *static_cast<const Member*>(data);
    throw StateError(std::string(m.owner->fullName) + "." + m.name + " is read-only");
}

// "Probe.Fixture 12", or "Probe.Fixture 12 (destroyed)": what String(o) shows of any object.
void ObjectToString(NativeCall& c, const void*) {
    // This method is registered without a Member, so data is null and must not be read. IsAlive is
    // asked only for the text, which lets a destroyed object still be printed. DynamicType gives
    // the object's own type, although the method sits on the class of Object.
    Object* o = c.ReceiverObject();
    if (!o) return c.PushString("[object]");
    const TypeInfo* t = Reflect::DynamicType(o);
    c.PushString(std::string(t->fullName) + " " + std::to_string(o->InstanceId()) +
                 (o->IsAlive() ? "" : " (destroyed)"));
}

// One class made from the table, and the storage its ClassDef points into.
struct TableClass {
    // Its lists refer to the vectors below, so those must not grow once Make has set them.
    ClassDef def;
    std::deque<Member> members; // stable: NativeMethod::data points here
    std::vector<NativeMethod> methods;
    std::vector<NativeProperty> properties;
    std::vector<NativeConstant> constants;
};

struct Classes {
    // Each class is held by pointer so that its address survives a rehash; order and the base
    // links of derived classes keep raw pointers to it.
    std::unordered_map<const TypeInfo*, std::unique_ptr<TableClass>> byType;
    std::vector<TableClass*> order; // as made: each after its base
    std::size_t named = 0;          // of order, given to Bindings
    std::size_t seen = 0;           // of Registry::All(), handled
};

Classes& Made() {
    static auto* made = new Classes(); // lives for the process, as environments may at exit
    return *made;
}

bool Visible(const TypeInfo* t) {
    return t && (t->languages & Reflect::kJs);
}

// Names that scripts cannot use on a class without breaking it.
bool Reserved(const char* name, bool onConstructor) {
    return std::strcmp(name, "constructor") == 0 || (onConstructor && std::strcmp(name, "prototype") == 0);
}

TableClass* Make(const TypeInfo* t);

void AddMethod(TableClass& tc, const TypeInfo* t, const char* name, const Method& m, bool instance,
               bool receiverFirst) {
    if (Reserved(name, !instance)) return;
    // The first method of a name wins, and later ones are dropped. Static and instance methods are
    // compared separately, so a class may have one of each under the same name.
    for (const NativeMethod& known : tc.methods)
        if (std::strcmp(known.name, name) == 0 && ((known.flags & kStatic) != 0) == !instance) return;
    Member& member = tc.members.emplace_back();
    member.owner = t;
    member.name = name;
    member.method = &m;
    member.receiverFirst = receiverFirst;
    tc.methods.push_back({name, &CallMethod, &member, static_cast<std::uint8_t>(instance ? 0 : kStatic)});
}

void AddMembers(TableClass& tc, const TypeInfo* t) {
    for (const Method& m : t->Methods()) {
        const bool isStatic = (m.flags & Reflect::kStatic) != 0;
        if (std::strncmp(m.name, "__", 2) == 0) {
            // Operators have no script form but equality: a.Equals(b).
            if (std::strcmp(m.name, "__eq") == 0) AddMethod(tc, t, "Equals", m, true, true);
            continue;
        }
        AddMethod(tc, t, m.name, m, !isStatic, false);
        // The alias is the name JavaScript itself calls when it turns an object into a string, so
        // String(o) and template literals use the type's ToString.
        if (!isStatic && std::strcmp(m.name, "ToString") == 0) AddMethod(tc, t, "toString", m, true, false);
    }
    // Extensions: static functions of other types that take this one first.
    for (const Method* m : Reflect::Registry::Extensions(t))
        if (!t->FindMethod(m->name) || t->FindMethod(m->name) == m) AddMethod(tc, t, m->name, *m, true, true);
    for (const Property& p : t->Properties()) {
        const bool isStatic = (p.flags & Reflect::kStatic) != 0;
        if (Reserved(p.name, isStatic)) continue;
        Member& member = tc.members.emplace_back();
        member.owner = t;
        member.name = p.name;
        member.property = &p;
        tc.properties.push_back({p.name, &GetProperty, p.set ? &SetProperty : &ReadOnly, &member,
                                 static_cast<std::uint8_t>(isStatic ? kStatic : 0)});
    }
    for (const auto& item : t->Items()) tc.constants.push_back({item.name, static_cast<double>(item.value)});
    // Added to the class of Object alone; other classes get it through their base chain unless
    // they bring their own toString.
    if (t == Reflect::TypeOf<Object>()) tc.methods.push_back({"toString", &ObjectToString, nullptr, 0});
}

TableClass* Make(const TypeInfo* t) {
    auto& byType = Made().byType;
    if (auto it = byType.find(t); it != byType.end()) return it->second.get();
    auto made = std::make_unique<TableClass>();
    TableClass& tc = *made;
    // Moving the unique_ptr leaves the TableClass where it is, so tc stays valid, also while the
    // recursive call for the base adds to the map.
    byType.emplace(t, std::move(made));
    tc.def.fullName = t->fullName;
    tc.def.cppType = t->cppType;
    tc.def.type = t;
    if (t->kind == TypeKind::Class) {
        const TypeInfo* base = t->Base();
        while (base && !Visible(base)) base = base->Base();
        // Bases not bound for JS are skipped: if A derives from a hidden B and B from a visible C,
        // A's script base is C. A class with no visible base gets Object, which is then made even
        // if it is not itself bound.
        if (!base && t != Reflect::TypeOf<Object>()) base = Reflect::TypeOf<Object>();
        // The recursion finishes the base, including its entry in order, before this class reaches
        // its own push_back; that is what puts bases first.
        if (base) tc.def.base = &Make(base)->def;
    }
    if (t->constructor) {
        // Constructors run through CallMethod like any method, with receiverFirst left false, so
        // their arguments are numbered from 1 in messages.
        Member& ctor = tc.members.emplace_back();
        ctor.owner = t;
        ctor.name = t->name;
        ctor.method = t->constructor;
        tc.def.construct = &CallMethod;
        tc.def.constructData = &ctor;
    }
    AddMembers(tc, t);
    // Set only after AddMembers, because the vectors may reallocate while they grow.
    tc.def.methods = tc.methods;
    tc.def.properties = tc.properties;
    tc.def.constants = tc.constants;
    Made().order.push_back(&tc);
    return &tc;
}

} // namespace

void AddTableClasses() {
    Classes& made = Made();
    const auto all = Reflect::Registry::All();
    if (made.seen == all.size()) return;
    // Made in the table's order (each base first), then named under Native in that order.
    for (std::size_t k = made.seen; k < all.size(); ++k)
        if (Visible(all[k])) Make(all[k]);
    // This counter is separate from seen because order holds only the classes made: 43 types in
    // the table with 30 classes made leave seen at 43 and named at 30. A later call thus names
    // just the new classes.
    for (; made.named < made.order.size(); ++made.named) Bindings::Add(made.order[made.named]->def);
    made.seen = all.size();
}

} // namespace Engine::Js::Detail
