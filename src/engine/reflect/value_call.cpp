/*
 * Runs bound members on plain Values, and builds member access, construction, stored fields and
 * cloning on that. A thunk takes its arguments from a ValueCall through the Get methods, its
 * receiver through the Self methods, and pushes its results, which Result hands back as one Value.
 * The free functions look a member up in the type table, set up a ValueCall and run the thunk;
 * methods and constructors first go through Resolve to choose an overload. Argument indexes count
 * from 0, and -1 in an ArgumentMismatch stands for the receiver.
 */
#include "engine/reflect/value_call.h"

#include "engine/reflect/marshal.h"

#include <new>

namespace Engine::Reflect {

// The caller keeps the arguments and the receiver alive while the call is in use. For a class,
// self must have been an Object* before it became void*, since SelfObject casts it straight back
// to that.
ValueCall::ValueCall(std::span<const Value> args, void* self, const TypeInfo* selfType)
    : args_(args)
    , self_(self)
    , selfType_(selfType) {}

// Moves the results out, so it is meant to be asked once. No result gives an empty value, one
// gives itself, and PushInt(3) then PushBool(true) gives the list {3, true}. A single list result
// therefore looks the same as several results.
Value ValueCall::Result() {
    if (results_.empty()) return {};
    if (results_.size() == 1) return std::move(results_[0]);
    return Value(Value::List(std::move(results_)));
}

const Value& ValueCall::At(int i) const {
    // An index outside the arguments reads as this shared empty value, so a missing argument and
    // an explicit nil look alike to the callers of At.
    static const Value none;
    return i >= 0 && i < static_cast<int>(args_.size()) ? args_[i] : none;
}

int ValueCall::Count() const {
    return static_cast<int>(args_.size());
}
bool ValueCall::IsNone(int i) const {
    return At(i).IsNone();
}
bool ValueCall::Accepts(int i, const TypeRef& t) const {
    return Fits(At(i), t);
}
std::string ValueCall::DescribeArg(int i) const {
    return At(i).Describe();
}

namespace {
// Adds the argument index to a conversion failure: reading text as an integer at index 1 becomes
// an ArgumentMismatch for 1 with the same message. An error that already is an ArgumentMismatch
// passes through unchanged.
template <class F>
auto Checked(int i, const Value& v, F&& read) {
    try {
        return read(v);
    } catch (const ArgumentMismatch&) {
        throw;
    } catch (const ConversionError& e) {
        throw ArgumentMismatch(i, e.Message());
    }
}
} // namespace

bool ValueCall::GetBool(int i) {
    return Checked(i, At(i), [](const Value& v) { return v.AsBool(); });
}
std::int64_t ValueCall::GetInt(int i) {
    return Checked(i, At(i), [](const Value& v) { return v.AsInt(); });
}
double ValueCall::GetFloat(int i) {
    return Checked(i, At(i), [](const Value& v) { return v.AsFloat(); });
}
// The view points into the argument itself, not into a copy, so it is good only as long as that
// Value is alive and unchanged.
std::string_view ValueCall::GetString(int i) {
    const Value& v = At(i);
    if (v.GetKind() != Value::Kind::String && v.GetKind() != Value::Kind::Bytes)
        throw ArgumentMismatch(i, "string expected, got " + v.Describe());
    return v.AsString();
}
std::string_view ValueCall::GetBytes(int i) {
    return GetString(i);
}

// A missing or nil argument gives null instead of an error. A null type accepts an object of any
// class.
Object* ValueCall::GetObject(int i, const TypeInfo* type) {
    const Value& v = At(i);
    if (v.IsNone()) return nullptr;
    if (v.GetKind() != Value::Kind::Object)
        throw ArgumentMismatch(i, std::string(type ? type->fullName : "object") + " expected, got " +
                                      v.Describe());
    Object* o = v.AsObject().Get();
    if (type && !type->isInstance(o))
        throw ArgumentMismatch(i, std::string(type->fullName) + " expected, got " + v.Describe());
    return o;
}

// A record of exactly this type is handed out in place, without a copy. Anything else is converted
// into a new record that the call keeps.
void* ValueCall::GetStruct(int i, const TypeInfo* type) {
    if (i < 0 || i >= Count()) throw ArgumentMismatch(i, std::string(type->fullName) + " expected, got nil");
    const Value& v = args_[static_cast<std::size_t>(i)];
    // The thunks only copy the record out.
    if (v.StructType() == type) return const_cast<void*>(v.StructData());
    // The thunk gets a bare pointer, so scratch_ has to own the record until the call ends. Moving
    // a Value moves only the pointer to its box, so the record itself keeps its address.
    scratch_.push_back(BuildStruct(i, type, v));
    return scratch_.back().StructData();
}

// Builds the record in raw memory, copies it into a Value and then discards the first one, because
// FromStruct makes its own copy.
Value ValueCall::BuildStruct(int i, const TypeInfo* type, const Value& v) {
    void* where = ::operator new(type->size, std::align_val_t(type->align));
    try {
        // When this throws, the handlers free the memory without calling destroy, so
        // StructFromValue must leave no constructed record behind on failure.
        Detail::StructFromValue(type, v, where);
    } catch (const ConversionError& e) {
        ::operator delete(where, std::align_val_t(type->align));
        throw ArgumentMismatch(i, e.Message());
    } catch (...) {
        ::operator delete(where, std::align_val_t(type->align));
        throw;
    }
    Value out;
    try {
        out = Value::FromStruct(type, where);
    } catch (...) {
        // By now the record is fully constructed, so a failed copy has to destroy it as well as
        // free its memory.
        type->destroy(where);
        ::operator delete(where, std::align_val_t(type->align));
        throw;
    }
    type->destroy(where);
    ::operator delete(where, std::align_val_t(type->align));
    return out;
}

Value ValueCall::GetValue(int i, const TypeRef&) {
    return At(i);
}

// The checks run in order: a receiver is present, it is of the right class, and it is alive unless
// the member allows destroyed objects.
Object* ValueCall::SelfObject(const TypeInfo* type, bool allowDestroyed) {
    auto* o = static_cast<Object*>(self_);
    if (!o) throw ArgumentMismatch(-1, std::string(type->fullName) + " expected as the receiver, got nil");
    if (!type->isInstance(o))
        throw ArgumentMismatch(-1, std::string(type->fullName) + " expected as the receiver");
    if (!allowDestroyed && !o->IsAlive()) ThrowDestroyedHandle(o);
    return o;
}

// The type must match exactly, with no conversion as for arguments. The pointer is the caller's
// own record, so a setter changes that record and not a copy.
void* ValueCall::SelfStruct(const TypeInfo* type) {
    if (!self_ || selfType_ != type)
        throw ArgumentMismatch(-1, std::string(type->fullName) + " expected as the receiver");
    return self_;
}

void ValueCall::PushNone() {
    results_.emplace_back();
}
void ValueCall::PushBool(bool v) {
    results_.emplace_back(v);
}
void ValueCall::PushInt(std::int64_t v) {
    results_.emplace_back(v);
}
void ValueCall::PushFloat(double v) {
    results_.emplace_back(v);
}
void ValueCall::PushString(std::string_view v) {
    results_.emplace_back(v);
}
void ValueCall::PushBytes(std::string_view v) {
    // Building a Value from the view directly would make it text; FromBytes keeps the kind Bytes.
    results_.push_back(Value::FromBytes(std::string(v)));
}
void ValueCall::PushObject(Object* o, const TypeInfo*) {
    // Null is pushed as an empty value, so callers can test the result with IsNone.
    results_.push_back(o ? Value(Ref<Object>(o)) : Value());
}
void ValueCall::PushStruct(const void* data, const TypeInfo* type) {
    results_.push_back(Value::FromStruct(type, data));
}
void ValueCall::PushValue(const Value& v, const TypeRef&) {
    results_.push_back(v);
}

void ValueCall::PushView(void* address, const TypeRef& type) {
    // Outside a script a field is read as a copy.
    switch (type.kind) {
    case Kind::List: {
        auto* ops = static_cast<const ListOps*>(type.ops);
        Value::List out;
        for (std::size_t i = 0, n = ops->size(address); i < n; ++i) out.push_back(ops->get(address, i));
        results_.emplace_back(std::move(out));
        break;
    }
    case Kind::Map: {
        auto* ops = static_cast<const MapOps*>(type.ops);
        Value::Map out;
        for (auto& key : ops->keys(address)) {
            Value v;
            // The key is still needed for this lookup, so it is moved into the result only
            // afterwards.
            ops->get(address, key, v);
            out.emplace_back(std::move(key), std::move(v));
        }
        results_.emplace_back(std::move(out));
        break;
    }
    default:
        results_.emplace_back();
        break;
    }
}

// Tells whether a value could be passed for a type, without converting it for the caller or
// throwing ConversionError. A yes is no promise: a map fits any record type here, but building the
// record from it can still fail.
bool Fits(const Value& v, const TypeRef& t) {
    using VK = Value::Kind;
    const VK k = v.GetKind();
    switch (t.kind) {
    case Kind::Void:
        return false;
    case Kind::Bool:
        return k == VK::Bool;
    case Kind::Int:
    case Kind::Enum:
        if (k == VK::Int) return true;
        if (k != VK::Float) return false;
        // AsInt holds the rule for whole numbers, so its exception serves as the answer: 2.0 fits,
        // 2.5 does not.
        try {
            (void)v.AsInt();
            return true;
        } catch (const ConversionError&) {
            return false;
        }
    case Kind::Float:
    case Kind::DateTime:
        return k == VK::Int || k == VK::Float;
    case Kind::Char:
        return k == VK::Int || k == VK::String;
    case Kind::String:
    case Kind::Bytes:
        return k == VK::String || k == VK::Bytes;
    case Kind::Object: {
        // Nil fits any object type, in line with GetObject, which turns it into null.
        if (k == VK::None) return true;
        if (k != VK::Object) return false;
        const TypeInfo* type = t.type ? t.type() : nullptr;
        return !type || type->isInstance(v.AsObject().Get());
    }
    case Kind::Struct: {
        const TypeInfo* type = t.type ? t.type() : nullptr;
        // A map is accepted because GetStruct can build the record from it.
        return (type && v.StructType() == type) || k == VK::Map;
    }
    case Kind::List:
        // An empty map also passes as a list; a map with one entry does not.
        return k == VK::List || k == VK::None || (k == VK::Map && v.AsMap().empty());
    case Kind::Map:
        return k == VK::Map || k == VK::List || k == VK::None;
    case Kind::Optional:
        // Nil is the missing case; any other value is judged by the element type, so 2.5 does not
        // fit an optional integer.
        return k == VK::None || Fits(v, *t.element);
    case Kind::Callback:
    case Kind::Event:
        return k == VK::Function || k == VK::None;
    case Kind::Any:
        return true;
    case Kind::Tuple:
        return k == VK::List;
    case Kind::Type:
        return k == VK::Type || k == VK::None;
    }
    return false;
}

// A null object gives known as it is. A class that is bound itself is found by its exact C++ type
// and is returned without being compared with known.
const TypeInfo* DynamicType(const Object* o, const TypeInfo* known) {
    if (!o) return known;
    if (const TypeInfo* t = Registry::Find(typeid(*o))) return t;
    // An unbound class: the most derived bound class it is an instance of.
    if (const TypeInfo* t = Registry::NearestBound(*o); t && (!known || t->IsA(known))) return t;
    // Reached when no bound class was found, or when the nearest one does not derive from known;
    // known is then the better answer, and Object the last resort.
    return known ? known : TypeOf<Object>();
}

namespace {
const Property& NeedProperty(const TypeInfo* type, std::string_view name) {
    const Property* p = type->FindProperty(name);
    if (!p)
        throw KeyError(std::string(type->fullName) + " has no field or property '" + std::string(name) + "'");
    return *p;
}
void SetWith(const TypeInfo* type, void* self, const Property& p, const Value& v) {
    // A missing setter is what marks the member as read-only here; the flags are not consulted.
    if (!p.set) throw StateError(std::string(type->fullName) + "." + p.name + " is read-only");
    // The new value is passed as argument 0 without a copy, which works because the setter is done
    // before v can go away.
    ValueCall call(std::span<const Value>(&v, 1), self, type);
    p.set(call);
}
Value GetWith(const TypeInfo* type, void* self, const Property& p) {
    ValueCall call({}, self, type);
    p.get(call);
    return call.Result();
}
} // namespace

Value GetMember(const TypeInfo* type, void* self, std::string_view name) {
    return GetWith(type, self, NeedProperty(type, name));
}

void SetMember(const TypeInfo* type, void* self, std::string_view name, const Value& v) {
    SetWith(type, self, NeedProperty(type, name), v);
}

Value CallMember(const TypeInfo* type, void* self, std::string_view name, std::span<const Value> args) {
    const Method* m = type->FindMethod(name);
    if (!m) throw KeyError(std::string(type->fullName) + " has no method '" + std::string(name) + "'");
    // An extension is a static method, so there is no self to pass: the receiver goes in front of
    // the arguments, and a call with 2 arguments reaches the thunk with 3.
    if (m->flags & kExtension) {
        // The receiver is the extension's first argument.
        std::vector<Value> all;
        // A record is copied here, so the extension works on a copy and not on the caller's
        // record.
        all.push_back(type->kind == TypeKind::Class ? Value(Ref<Object>(static_cast<Object*>(self)))
                                                    : Value::FromStruct(type, self));
        all.insert(all.end(), args.begin(), args.end());
        // The call is made only once the vector is full, since growing it later could move the
        // elements that the call looks at.
        ValueCall call(all);
        Resolve(*m, call).thunk(call);
        return call.Result();
    }
    ValueCall call(args, self, type);
    Resolve(*m, call).thunk(call);
    return call.Result();
}

Value Construct(const TypeInfo* type, std::span<const Value> args) {
    if (!type->constructor) throw NotSupportedError(std::string(type->fullName) + " cannot be constructed");
    // No receiver exists yet, so the call carries only arguments; the new object or record comes
    // back as its result.
    ValueCall call(args);
    Resolve(*type->constructor, call).thunk(call);
    return call.Result();
}

void SetStored(const TypeInfo* type, void* self, std::string_view storedName, const Value& v) {
    const Property* p = type->FindStored(storedName);
    if (!p)
        throw KeyError(std::string(type->fullName) + " stores no field '" + std::string(storedName) + "'");
    SetWith(type, self, *p, v);
}

// If a base and a derived class both store "hp", FindStored on the derived type gives the derived
// field. The base field fails the pointer test, so "hp" is listed once, at the derived class's
// place.
Value::Map GetStored(const TypeInfo* type, void* self) {
    Value::Map out;
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* p = type; p; p = p->Base()) chain.push_back(p);
    // Bases first, as a stored file lists them; a field that a derived class stores under the
    // same name (its own setter) is read once, as SetStored finds it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const Property& p : (*it)->Properties())
            if ((p.flags & kStored) && type->FindStored(p.storedName) == &p)
                out.emplace_back(Value(p.storedName), GetWith(type, self, p));
    return out;
}

Ref<Object> Clone(const Ref<Object>& o) {
    Object* source = o.Checked();
    const TypeInfo* type = DynamicType(source);
    if (!type->create) throw NotSupportedError(std::string(type->fullName) + " cannot be cloned");
    // Create returns an object with no reference taken, so it goes into a handle at once; an
    // exception while the fields are copied then does not leave it without an owner.
    Ref<Object> copy(static_cast<Object*>(type->create()));
    // Only stored fields are carried over; the rest keep what create gave them. Setters run in the
    // order of GetStored, bases first, and an object in a field travels as a handle, not as a
    // clone of its own.
    for (const auto& [name, value] : GetStored(type, source))
        SetStored(type, copy.Get(), name.AsString(), value);
    return copy;
}

} // namespace Engine::Reflect
