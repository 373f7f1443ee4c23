/*
 * Converts records to JSON and back by walking the type table, so a bound class needs no
 * conversion code of its own. Writing reads each member as a Value and turns that into Json.
 * Reading goes the other way, with the member's declared type choosing the conversion. Both
 * directions recurse through nested records, lists and maps.
 */
#include "core/settings/json_record.h"

#include "engine/base/error.h"
#include "engine/reflect/value_call.h"

namespace Util::Resource {

using Engine::Json;
using Engine::Value;
using namespace Engine::Reflect;

namespace {

Json ToJson(const Value& v);

Json ObjectToJson(const Engine::Ref<Engine::Object>& o) {
    if (o.IsNull()) return nullptr;
    const TypeInfo* type = DynamicType(o.Get());
    if (!type) throw Engine::StateError("'" + o.Get()->TypeName() + "' is not on the type table");
    Json out = Json::Object();
    void* self = o.Get();
    // Readable properties first, then public fields, each in the order of declaration.
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass walks from the object's own class up to its bases. For a class D derived from
        // B the order is therefore D's properties, B's properties, D's fields, B's fields.
        for (const TypeInfo* t = type; t; t = t->Base()) {
            for (const Property& p : t->Properties()) {
                if (p.flags & kStatic) continue;
                bool isField = (p.flags & kField) != 0;
                if (isField != (pass == 1) || !p.get) continue;
                if (out.Has(p.name)) continue; // a derived class's member hides its base's
                out.Set(p.name, ToJson(GetMember(t, self, p.name)));
            }
        }
    }
    return out;
}

Json ToJson(const Value& v) {
    switch (v.GetKind()) {
    case Value::Kind::None:
        return nullptr;
    case Value::Kind::Bool:
        return v.AsBool();
    case Value::Kind::Int:
        return static_cast<long long>(v.AsInt());
    case Value::Kind::Float:
        return v.AsFloat();
    case Value::Kind::String:
        return v.AsString();
    case Value::Kind::Object:
        return ObjectToJson(v.AsObject());
    case Value::Kind::List: {
        Json a = Json::Array();
        for (auto& e : v.AsList()) a.Push(ToJson(e));
        return a;
    }
    case Value::Kind::Map: {
        Json o = Json::Object();
        // JSON keys are text: a string key is used as it stands, any other by its JSON form, so
        // the integer 7 becomes "7".
        for (auto& [k, e] : v.AsMap())
            o.Set(k.GetKind() == Value::Kind::String ? k.AsString() : ToJson(k).Dump(), ToJson(e));
        return o;
    }
    default:
        throw Engine::StateError("a " + v.Describe() + " has no JSON form");
    }
}

Value FromJson(const TypeRef& t, const Json& j, const std::string& where);

Value RecordFromJson(const TypeInfo* type, const Json& j, const std::string& where) {
    // A stored null is passed on as an empty value, unlike an absent key, which leaves the
    // member's default alone.
    if (j.IsNull()) return Value();
    if (!j.IsObject()) throw Engine::FormatError(where + ": an object is expected");
    if (!type || !type->create) throw Engine::FormatError(where + ": the record cannot be made");
    Engine::Ref<Engine::Object> o(static_cast<Engine::Object*>(type->create()));
    ReadJsonRecord(o, j);
    return Value(o);
}

Value FromJson(const TypeRef& t, const Json& j, const std::string& where) {
    try {
        switch (t.kind) {
        case Kind::Bool:
            return Value(j.AsBool());
        case Kind::Int:
        case Kind::Enum:
            return Value(j.AsInt64());
        case Kind::Float:
            return Value(j.AsDouble());
        case Kind::String:
            return Value(j.AsString());
        case Kind::Object:
            return RecordFromJson(t.type ? t.type() : nullptr, j, where);
        case Kind::Optional:
            return j.IsNull() ? Value() : FromJson(*t.element, j, where);
        case Kind::List: {
            Value::List out;
            std::size_t i = 0;
            for (auto& e : j.Elements())
                out.push_back(FromJson(*t.element, e, where + "[" + std::to_string(i++) + "]"));
            return Value(std::move(out));
        }
        case Kind::Map: {
            Value::Map out;
            for (auto& [k, e] : j.Members())
                out.emplace_back(Value(k), FromJson(*t.element, e, where + "." + k));
            return Value(std::move(out));
        }
        default:
            throw Engine::FormatError(where + ": " + Describe(t) + " is not stored");
        }
    } catch (const Engine::FormatError& e) {
        // A message that already starts with this place comes from here or deeper and passes
        // unchanged, so a failure at "hotInfo[2]" is not renamed by the enclosing "hotInfo".
        // Errors raised by the Json accessors carry no place and get it here.
        if (e.Message().starts_with(where)) throw;
        throw Engine::FormatError(where + ": " + Describe(t) + " expected");
    }
}

} // namespace

Json WriteJsonRecord(const Engine::Ref<Engine::Object>& record) {
    return ObjectToJson(record);
}

void ReadJsonRecord(const Engine::Ref<Engine::Object>& record, const Json& json) {
    if (!json.IsObject()) throw Engine::FormatError("a record is a JSON object");
    const TypeInfo* type = DynamicType(record.Get());
    if (!type) throw Engine::StateError("'" + record.Get()->TypeName() + "' is not on the type table");
    for (auto& [key, j] : json.Members()) {
        const Property* p = type->FindProperty(key);
        // Computed properties such as Config's GameQuality are written but have no setter, so
        // reading their own output back must pass over them. Unknown keys are passed over too.
        if (!p || !p->set || (p->flags & kStatic) || (p->flags & kReadOnly)) continue; // skipped
        // Members are set one by one in the text's order, so a value that does not fit leaves the
        // earlier ones already set on the record.
        SetMember(type, record.Get(), key, FromJson(*p->type, j, key));
    }
}

} // namespace Util::Resource
