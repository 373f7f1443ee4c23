#include "engine/reflect/marshal.h"
#include "engine/reflect/type_info.h"

#include "engine/base/text.h"
#include "engine/reflect/value_call.h"

#include <map>
#include <typeindex>
#include <unordered_map>

namespace Engine::Reflect {

namespace {

struct Tables {
    std::vector<const TypeInfo*> all;
    std::unordered_map<std::string_view, const TypeInfo*> byName;
    std::unordered_map<std::type_index, const TypeInfo*> byType;
    // Unbound C++ classes by the nearest bound class found for them.
    std::unordered_map<std::type_index, const TypeInfo*> nearest;
    // Built on first use after the last Add: extension methods by the class they extend.
    std::unordered_map<const TypeInfo*, std::vector<const Method*>> extensions;
    bool extensionsBuilt = false;
};

Tables& GetTables() {
    static Tables tables;
    return tables;
}

void BuildExtensions(Tables& t) {
    t.extensions.clear();
    for (const TypeInfo* type : t.all) {
        for (const Method& m : type->Methods()) {
            if (!(m.flags & kExtension) || m.count == 0 || m.overloads[0].paramCount == 0) continue;
            const TypeRef* first = m.overloads[0].params[0];
            if (!first->type) continue;
            if (const TypeInfo* target = first->type()) t.extensions[target].push_back(&m);
        }
    }
    t.extensionsBuilt = true;
}

// The root of every handle class. Written here rather than generated, since the engine's base
// sits below the type table.
void ObjectIsAlive(Call& c) {
    c.PushBool(c.SelfObject(TypeOf<Object>(), true)->IsAlive());
}
void ObjectInstanceId(Call& c) {
    c.PushInt(c.SelfObject(TypeOf<Object>(), true)->InstanceId());
}
void ObjectTypeName(Call& c) {
    c.PushString(DynamicType(c.SelfObject(TypeOf<Object>(), true))->name);
}
constexpr const TypeRef* kNoParams[] = {nullptr};
constexpr Overload kIsAlive[] = {{&ObjectIsAlive, kNoParams, 0, 0, false, TypeRefOf<bool>(), "IsAlive()"}};
constexpr Overload kInstanceId[] = {
    {&ObjectInstanceId, kNoParams, 0, 0, false, TypeRefOf<std::int64_t>(), "InstanceId()"}};
constexpr Overload kTypeName[] = {
    {&ObjectTypeName, kNoParams, 0, 0, false, TypeRefOf<std::string>(), "TypeName()"}};
constexpr Method kObjectMethods[] = {
    {"IsAlive", kIsAlive, 1, kAllowDestroyed},
    {"InstanceId", kInstanceId, 1, kAllowDestroyed},
    {"TypeName", kTypeName, 1, kAllowDestroyed},
};
const TypeInfo kObjectType{
    "Object",
    "Engine.Object",
    TypeKind::Class,
    kLua | kJs,
    nullptr,
    nullptr,
    nullptr,
    kObjectMethods,
    3,
    nullptr,
    0,
    nullptr,
    0,
    &typeid(Object),
    0,
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    &IsInstance<Object>,
};
const TypeInfo* const kRootTypes[] = {&kObjectType};
const bool kRootRegistered = (Registry::Add(kRootTypes), true);

} // namespace

bool TypeInfo::IsA(const TypeInfo* t) const {
    for (const TypeInfo* p = this; p; p = p->Base())
        if (p == t) return true;
    // Every handle class is an Engine.Object, bound base or not.
    return t == &kObjectType && kind == TypeKind::Class;
}

const Method* TypeInfo::FindMethod(std::string_view n) const {
    for (const TypeInfo* p = this; p; p = p->Base()) {
        for (const Method& m : p->Methods())
            if (n == m.name) return &m;
        for (const Method* m : Registry::Extensions(p))
            if (n == m->name) return m;
    }
    if (kind == TypeKind::Class && this != &kObjectType) return kObjectType.FindMethod(n);
    return nullptr;
}

const Property* TypeInfo::FindProperty(std::string_view n) const {
    for (const TypeInfo* p = this; p; p = p->Base())
        for (const Property& prop : p->Properties())
            if (n == prop.name) return &prop;
    return nullptr;
}

const Property* TypeInfo::FindStored(std::string_view n) const {
    for (const TypeInfo* p = this; p; p = p->Base())
        for (const Property& prop : p->Properties())
            if ((prop.flags & kStored) && n == prop.storedName) return &prop;
    return nullptr;
}

namespace Registry {

void Add(std::span<const TypeInfo* const> types) {
    Tables& t = GetTables();
    for (const TypeInfo* type : types) {
        t.all.push_back(type);
        t.byName.emplace(type->fullName, type);
        if (type->cppType) t.byType.emplace(std::type_index(*type->cppType), type);
    }
    t.extensionsBuilt = false;
    t.nearest.clear();
}

const TypeInfo* Find(std::string_view fullName) {
    Tables& t = GetTables();
    auto it = t.byName.find(fullName);
    return it == t.byName.end() ? nullptr : it->second;
}

const TypeInfo* Find(const std::type_info& type) {
    Tables& t = GetTables();
    auto it = t.byType.find(std::type_index(type));
    return it == t.byType.end() ? nullptr : it->second;
}

const TypeInfo* NearestBound(const Object& o) {
    Tables& t = GetTables();
    const std::type_index key(typeid(o));
    if (auto it = t.nearest.find(key); it != t.nearest.end()) return it->second;
    const TypeInfo* best = nullptr;
    for (const TypeInfo* type : t.all) {
        if (type->kind != TypeKind::Class || !type->isInstance(&o)) continue;
        if (!best || type->IsA(best)) best = type;
    }
    t.nearest.emplace(key, best);
    return best;
}

std::span<const TypeInfo* const> All() {
    return GetTables().all;
}

std::span<const Method* const> Extensions(const TypeInfo* type) {
    Tables& t = GetTables();
    if (!t.extensionsBuilt) BuildExtensions(t);
    auto it = t.extensions.find(type);
    if (it == t.extensions.end()) return {};
    return it->second;
}

const Overload* FindMethod(const TypeInfo* type, std::string_view name,
                           std::span<const TypeRef* const> params) {
    for (const TypeInfo* p = type; p; p = p->Base()) {
        for (const Method& m : p->Methods()) {
            if (name != m.name) continue;
            for (std::uint16_t i = 0; i < m.count; ++i) {
                const Overload& o = m.overloads[i];
                if (o.paramCount != params.size()) continue;
                bool same = true;
                for (std::size_t k = 0; k < params.size() && same; ++k)
                    same = SameType(*o.params[k], *params[k]);
                if (same) return &o;
            }
        }
    }
    return nullptr;
}

} // namespace Registry

std::string Describe(const TypeRef& t) {
    switch (t.kind) {
    case Kind::Void:
        return "nothing";
    case Kind::Bool:
        return "boolean";
    case Kind::Int:
        return (t.isSigned ? "int" : "uint") + std::to_string(t.bits);
    case Kind::Float:
        return t.bits == 32 ? "float" : "double";
    case Kind::Char:
        return "character";
    case Kind::String:
        return "string";
    case Kind::Bytes:
        return "bytes";
    case Kind::DateTime:
        return "date-time";
    case Kind::Enum:
    case Kind::Object:
    case Kind::Struct: {
        const TypeInfo* type = t.type ? t.type() : nullptr;
        return type ? type->fullName : "unbound type";
    }
    case Kind::List:
        return "list<" + Describe(*t.element) + ">";
    case Kind::Map:
        return "map<" + Describe(*t.key) + ", " + Describe(*t.element) + ">";
    case Kind::Optional:
        return Describe(*t.element) + " or nil";
    case Kind::Callback:
        return "function";
    case Kind::Event:
        return "event";
    case Kind::Any:
        return "any value";
    case Kind::Tuple:
        return "several values";
    case Kind::Type:
        return "type";
    }
    return "value";
}

bool SameType(const TypeRef& a, const TypeRef& b) {
    if (&a == &b) return true;
    if (a.kind != b.kind || a.bits != b.bits || a.isSigned != b.isSigned) return false;
    if ((a.type == nullptr) != (b.type == nullptr)) return false;
    if (a.type && a.type() != b.type()) return false;
    if ((a.element == nullptr) != (b.element == nullptr) || (a.key == nullptr) != (b.key == nullptr))
        return false;
    if (a.element && !SameType(*a.element, *b.element)) return false;
    if (a.key && !SameType(*a.key, *b.key)) return false;
    if (a.signature || b.signature) {
        if (!a.signature || !b.signature || a.signature->count != b.signature->count) return false;
        if (!SameType(*a.signature->result, *b.signature->result)) return false;
        for (std::uint8_t i = 0; i < a.signature->count; ++i)
            if (!SameType(*a.signature->params[i], *b.signature->params[i])) return false;
    }
    return true;
}

const Overload& Resolve(const Method& m, const Call& c) {
    const int n = c.Count();
    const Overload* byCount = nullptr;
    int countMatches = 0;
    for (std::uint16_t k = 0; k < m.count; ++k) {
        const Overload& o = m.overloads[k];
        if (n < o.minArgs || (n > o.paramCount && !o.variadic)) continue;
        ++countMatches;
        if (!byCount) byCount = &o;
    }
    // One candidate by count: its thunk reports a wrong argument precisely.
    if (countMatches == 1) return *byCount;
    std::string list;
    for (std::uint16_t k = 0; k < m.count; ++k)
        list += (k ? ", " : "") + std::string(m.overloads[k].signature);
    if (countMatches == 0)
        throw ArgumentMismatch(-2, "no overload takes " + std::to_string(n) + " argument" +
                                       (n == 1 ? "" : "s") + " (there are " + list + ")");
    for (std::uint16_t k = 0; k < m.count; ++k) {
        const Overload& o = m.overloads[k];
        if (n < o.minArgs || (n > o.paramCount && !o.variadic)) continue;
        bool fits = true;
        for (int i = 0; i < n && fits; ++i) {
            const bool rest = o.variadic && i >= o.paramCount - 1;
            const TypeRef& p = rest ? *o.params[o.paramCount - 1]->element : *o.params[i];
            fits = c.Accepts(i, p);
        }
        if (fits) return o;
    }
    std::string got;
    for (int i = 0; i < n; ++i) got += (i ? ", " : "") + c.DescribeArg(i);
    throw ArgumentMismatch(-2, "no overload takes (" + got + ") (there are " + list + ")");
}

namespace Detail {

void ThrowConversion(const TypeRef& wanted, const Value& got) {
    throw ConversionError(Describe(wanted) + " expected, got " + got.Describe());
}
void ThrowRange(const TypeRef& wanted, std::int64_t got) {
    throw ConversionError(std::to_string(got) + " is out of the range of " + Describe(wanted));
}

std::string EncodeUtf8(char32_t c) {
    std::string out;
    AppendUtf8(out, c);
    return out;
}

char32_t DecodeOneChar(std::string_view s) {
    auto bad = [] { throw ConversionError("a string of one character expected"); };
    if (s.empty()) bad();
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    if (len == 0 || s.size() != len) bad();
    char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b >> 6) != 2) bad();
        c = (c << 6) | (b & 0x3F);
    }
    return c;
}

void StructFromMap(const TypeInfo* type, const Value& map, void* where) {
    if (!type->construct) throw ConversionError(std::string(type->fullName) + " cannot be made from a table");
    type->construct(where);
    try {
        for (const auto& [key, value] : map.AsMap()) {
            if (key.GetKind() != Value::Kind::String) continue;
            const Property* p = type->FindProperty(key.AsString());
            // Other keys are the table's own business (a script object carries its methods too).
            if (!p || !p->set || (p->flags & kStatic)) continue;
            ValueCall call(std::span<const Value>(&value, 1), where, type);
            try {
                p->set(call);
            } catch (const ConversionError& e) {
                throw ConversionError("field '" + key.AsString() + "' of " + type->fullName + ": " +
                                      e.Message());
            }
        }
    } catch (...) {
        type->destroy(where);
        throw;
    }
}

void StructFromValue(const TypeInfo* type, const Value& v, void* where) {
    if (v.StructType() == type) {
        type->copy(where, v.StructData());
        return;
    }
    if (v.GetKind() == Value::Kind::Map || (v.GetKind() == Value::Kind::List && v.AsList().empty())) {
        StructFromMap(type, v.GetKind() == Value::Kind::Map ? v : Value::EmptyMap(), where);
        return;
    }
    throw ConversionError(std::string(type->fullName) + " expected, got " + v.Describe());
}

} // namespace Detail

} // namespace Engine::Reflect
