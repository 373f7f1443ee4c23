/*
 * Stores, copies, reads and compares values whose type is known only at run time, and throws
 * ConversionError when a reader asks for a kind that the value does not hold. The kind is the
 * index of the active alternative in v_, and copying, describing and comparing branch on it.
 * Lists, maps and records live in heap boxes owned by one Value; a record is copied and destroyed
 * through the functions of its TypeInfo. Set relies on operator== to decide which map entry a key
 * replaces. The Function methods keep plain pointers to native callbacks, one list per function.
 */
#include "engine/reflect/value.h"

#include "engine/reflect/type_info.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace Engine {

// Signatures are told apart by address, not by content, and the first match wins; null means that
// no callback is remembered for it.
Object* Function::FindTarget(const void* signature) const {
    for (const auto& [key, target] : targets_)
        if (key == signature) return target;
    return nullptr;
}
// No reference is taken and an earlier entry for the signature is not replaced, so the target must
// be forgotten before it dies.
void Function::RememberTarget(const void* signature, Object* target) {
    targets_.emplace_back(signature, target);
}
void Function::ForgetTarget(const void* signature) {
    std::erase_if(targets_, [&](const auto& e) { return e.first == signature; });
}

Value::StructBox::StructBox(const Reflect::TypeInfo* t, const void* src)
    : type(t) {
    // The block is raw memory until copy constructs the record in it. A constructor that throws
    // does not run its own destructor, so the handler has to release the block itself.
    data = ::operator new(t->size, std::align_val_t(t->align));
    try {
        t->copy(data, src);
    } catch (...) {
        ::operator delete(data, std::align_val_t(t->align));
        throw;
    }
}
Value::StructBox::~StructBox() {
    // The record ends before its memory goes, and the delete must name the same alignment as the
    // new.
    type->destroy(data);
    ::operator delete(data, std::align_val_t(type->align));
}

Value Value::FromStruct(const Reflect::TypeInfo* type, const void* data) {
    Value v;
    v.v_ = std::make_unique<StructBox>(type, data);
    return v;
}

Value::Value(const Value& o) {
    *this = o;
}

// The unique_ptr alternatives make the variant uncopyable, so each kind is copied by hand. A kind
// without a case here would silently leave this value unchanged.
Value& Value::operator=(const Value& o) {
    if (this == &o) return *this;
    switch (o.GetKind()) {
    case Kind::Struct: {
        const auto& box = std::get<std::unique_ptr<StructBox>>(o.v_);
        // The new box is complete before v_ drops the old one, so a copy that throws leaves this
        // value as it was.
        v_ = std::make_unique<StructBox>(box->type, box->data);
        break;
    }
    case Kind::List:
        v_ = std::make_unique<List>(*std::get<std::unique_ptr<List>>(o.v_));
        break;
    case Kind::Map:
        v_ = std::make_unique<Map>(*std::get<std::unique_ptr<Map>>(o.v_));
        break;
    case Kind::None:
        v_ = std::monostate{};
        break;
    case Kind::Bool:
        v_ = std::get<bool>(o.v_);
        break;
    case Kind::Int:
        v_ = std::get<std::int64_t>(o.v_);
        break;
    case Kind::Float:
        v_ = std::get<double>(o.v_);
        break;
    case Kind::String:
        v_ = std::get<std::string>(o.v_);
        break;
    case Kind::Bytes:
        v_ = std::get<BytesData>(o.v_);
        break;
    case Kind::Object:
        v_ = std::get<Ref<Object>>(o.v_);
        break;
    case Kind::Function:
        v_ = std::get<FunctionRef>(o.v_);
        break;
    case Kind::Type:
        v_ = std::get<const Reflect::TypeInfo*>(o.v_);
        break;
    }
    return *this;
}

std::string Value::Describe() const {
    switch (GetKind()) {
    case Kind::None:
        return "nil";
    case Kind::Bool:
        return "boolean";
    case Kind::Int:
        return "integer";
    case Kind::Float:
        return "number";
    case Kind::String:
        return "string";
    case Kind::Bytes:
        return "bytes";
    case Kind::Object: {
        const auto& o = std::get<Ref<Object>>(v_);
        return o.Get() ? o.Get()->TypeName() : "object";
    }
    case Kind::Struct:
        return StructType()->fullName;
    case Kind::List:
        return "list";
    case Kind::Map:
        return "map";
    case Kind::Function:
        return "function";
    case Kind::Type:
        return "type";
    }
    return "value";
}

namespace {
// Being noreturn lets the readers end with this call instead of a return. AsBool on an empty value
// reports "boolean expected, got nil".
[[noreturn]] void Wrong(const Value& v, const char* wanted) {
    throw ConversionError(std::string(wanted) + " expected, got " + v.Describe());
}
} // namespace

bool Value::AsBool() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    Wrong(*this, "boolean");
}
std::int64_t Value::AsInt() const {
    if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
    // 3.0 reads as 3, while 3.5, NaN and 1e19 throw. The upper bound is exclusive because 2^63 is
    // a double but does not fit the integer, and casting it would be undefined.
    if (auto* d = std::get_if<double>(&v_)) {
        // Only a float that is exactly an integer of the signed 64-bit range counts.
        if (std::isfinite(*d) && std::floor(*d) == *d && *d >= -9223372036854775808.0 &&
            *d < 9223372036854775808.0)
            return static_cast<std::int64_t>(*d);
        throw ConversionError("number has no integer representation");
    }
    Wrong(*this, "integer");
}
double Value::AsFloat() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    // Integers beyond 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.0.
    if (auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    Wrong(*this, "number");
}
const std::string& Value::AsString() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    if (auto* b = std::get_if<BytesData>(&v_)) return b->data;
    Wrong(*this, "string");
}
const Ref<Object>& Value::AsObject() const {
    if (auto* o = std::get_if<Ref<Object>>(&v_)) return *o;
    Wrong(*this, "object");
}
const Ref<Function>& Value::AsFunction() const {
    if (auto* f = std::get_if<FunctionRef>(&v_)) return f->f;
    Wrong(*this, "function");
}
const Reflect::TypeInfo* Value::AsType() const {
    if (auto* t = std::get_if<const Reflect::TypeInfo*>(&v_)) return *t;
    Wrong(*this, "type");
}
const Value::List& Value::AsList() const {
    if (auto* l = std::get_if<std::unique_ptr<List>>(&v_)) return **l;
    Wrong(*this, "list");
}
Value::List& Value::AsList() {
    if (auto* l = std::get_if<std::unique_ptr<List>>(&v_)) return **l;
    Wrong(*this, "list");
}
const Value::Map& Value::AsMap() const {
    if (auto* m = std::get_if<std::unique_ptr<Map>>(&v_)) return **m;
    Wrong(*this, "map");
}
// Entries added straight to this vector skip the search for an equal key; Set is what keeps keys
// unique.
Value::Map& Value::AsMap() {
    if (auto* m = std::get_if<std::unique_ptr<Map>>(&v_)) return **m;
    Wrong(*this, "map");
}
const void* Value::StructData() const noexcept {
    auto* b = std::get_if<std::unique_ptr<StructBox>>(&v_);
    return b ? (*b)->data : nullptr;
}
void* Value::StructData() noexcept {
    auto* b = std::get_if<std::unique_ptr<StructBox>>(&v_);
    return b ? (*b)->data : nullptr;
}
const Reflect::TypeInfo* Value::StructType() const noexcept {
    auto* b = std::get_if<std::unique_ptr<StructBox>>(&v_);
    return b ? (*b)->type : nullptr;
}

// A linear search that gives null both for a missing key and for a value that is no map. A bytes
// key with the same characters does not match. Adding an entry to the map may invalidate the
// pointer.
const Value* Value::Find(std::string_view key) const {
    auto* m = std::get_if<std::unique_ptr<Map>>(&v_);
    if (!m) return nullptr;
    for (const auto& [k, v] : **m)
        if (k.GetKind() == Kind::String && std::get<std::string>(k.v_) == key) return &v;
    return nullptr;
}

void Value::Set(Value key, Value value) {
    // An empty value turns into a map on its first Set; any other kind that is no map makes AsMap
    // throw.
    if (IsNone()) v_ = std::make_unique<Map>();
    auto& map = AsMap();
    for (auto& [k, v] : map) {
        // Set(1, "a") followed by Set(1.0, "b") leaves one entry: the keys compare equal, so the
        // first key and its position stay and only the value becomes "b".
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    map.emplace_back(std::move(key), std::move(value));
}

bool operator==(const Value& a, const Value& b) {
    using K = Value::Kind;
    K ka = a.GetKind(), kb = b.GetKind();
    if ((ka == K::Int || ka == K::Float) && (kb == K::Int || kb == K::Float)) {
        // Two integers are compared as integers, because as doubles 9007199254740993 and
        // 9007199254740992 would be equal. A mixed pair goes through double, so 3 equals 3.0.
        if (ka == K::Int && kb == K::Int) return a.AsInt() == b.AsInt();
        return a.AsFloat() == b.AsFloat();
    }
    // From here on the kinds must match, so text and bytes with the same content differ.
    if (ka != kb) return false;
    switch (ka) {
    case K::None:
        return true;
    case K::Bool:
        return a.AsBool() == b.AsBool();
    case K::String:
    case K::Bytes:
        return a.AsString() == b.AsString();
    case K::Object:
        return a.AsObject() == b.AsObject();
    case K::Function:
        return a.AsFunction() == b.AsFunction();
    case K::Type:
        return a.AsType() == b.AsType();
    case K::List:
        return a.AsList() == b.AsList();
    case K::Map:
        return a.AsMap() == b.AsMap();
    case K::Struct:
        return a.StructData() == b.StructData();
    default:
        return false;
    }
}

} // namespace Engine
