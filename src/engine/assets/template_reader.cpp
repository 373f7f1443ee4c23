// Reading templates and data assets: JSON checked against the type table into a Template::Data.
#include "engine/assets/template_internal.h"
#include "engine/base/base64.h"
#include "engine/base/json.h"
#include "engine/reflect/marshal.h"
#include "engine/scene/component.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace Engine {

using Reflect::Kind;
using Reflect::Property;
using Reflect::TypeInfo;
using Reflect::TypeRef;

// The base class is initialised first, so the message is put together before the three strings are
// moved into the members. With an empty path its part is dropped along with the colon:
// "enemy.json: " is followed directly by the problem.
TemplateError::TemplateError(std::string file, std::string path, std::string problem)
    : FormatError(file + ": " + (path.empty() ? "" : path + ": ") + problem)
    , file_(std::move(file))
    , path_(std::move(path))
    , problem_(std::move(problem)) {}

namespace {

// Whole numbers and fractions get different names, so that a message such as "integer expected,
// got number" makes sense for 2.5.
const char* JsonKindName(const Json& j) {
    switch (j.GetKind()) {
    case Json::Kind::Null:
        return "null";
    case Json::Kind::Bool:
        return "boolean";
    case Json::Kind::Int:
    case Json::Kind::UInt:
        return "integer";
    case Json::Kind::Float:
        return "number";
    case Json::Kind::String:
        return "string";
    case Json::Kind::Array:
        return "array";
    case Json::Kind::Object:
        return "object";
    }
    return "value";
}

// Join("roots[0]", "name") gives "roots[0].name", and Join("", "name") gives "name" without a
// leading dot.
std::string Join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}
// At("roots", 2) gives "roots[2]"; indices count from 0, as in the JSON array.
std::string At(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

// Walks the JSON tree up to three times in the same order, an object's components before its
// children: for component types, for ids and for values. Objects and components are known by their
// position in that order, so the three walks must change together or references will point at the
// wrong slots. Results go into the caller's Data, which has to outlive the reader. A failure
// leaves that Data half filled, and the exception then discards it.
class Reader {
public:
    Reader(std::string file, AssetLookup* assets, Template::Data& data)
        : file_(std::move(file))
        , assets_(assets)
        , data_(data) {}

    // Being noreturn, it may end a function or a branch that has to give a value, with no dummy
    // return after it.
    [[noreturn]] void Fail(const std::string& path, const std::string& problem) const {
        throw TemplateError(file_, path, problem);
    }

    void ReadTemplate(const Json& root) {
        if (!root.IsObject()) Fail("", "a template is a JSON object, not " + std::string(JsonKindName(root)));
        // Unknown keys are refused, so a misspelt "root" is reported by name and not silently
        // ignored.
        for (const auto& [key, value] : root.Members())
            if (key != "name" && key != "roots" && key != "$template")
                Fail(key, "a template has \"name\" and \"roots\", not '" + key + "'");
        // A template without a name takes its file as the name, so data_.file has to be set before
        // the reader runs.
        data_.name = String(root["name"], "name", data_.file);
        const Json& roots = root["roots"];
        if (!roots.IsArray() || roots.Size() == 0) Fail("roots", "a list of one or more objects expected");
        // Ids first, so that a reference may name an object or component defined later.
        for (std::size_t i = 0; i < roots.Size(); ++i) CollectIds(roots.At(i), -1, At("roots", i));
        // Both counters run on across the roots: if the first root's tree holds 4 objects, the
        // second root is object 4.
        std::size_t next = 0, nextComponent = 0;
        for (std::size_t i = 0; i < roots.Size(); ++i)
            ReadObject(roots.At(i), At("roots", i), next, nextComponent);
    }

    Ref<Object> ReadAsset(const Json& root) {
        if (!root.IsObject() || !root.Has("$type")) Fail("", "a data asset is an object with a \"$type\"");
        // No scene tree belongs to a data asset, so the flag is set for the whole read and makes
        // LocalReference refuse any "$ref".
        inSubAsset_ = true;
        // Wanting plain Object admits any bound class that passes the other checks of
        // MakeSubAsset.
        return MakeSubAsset(root, Reflect::TypeOf<Object>(), "");
    }

private:
    std::string String(const Json& j, const std::string& path, std::string fallback) const {
        // A null counts as absent here, so a key given as null takes the fallback and is no error.
        if (j.IsNull()) return fallback;
        if (!j.IsString()) Fail(path, "string expected, got " + std::string(JsonKindName(j)));
        return j.AsString();
    }
    bool Bool(const Json& j, const std::string& path, bool fallback) const {
        if (j.IsNull()) return fallback;
        if (!j.IsBool()) Fail(path, "boolean expected, got " + std::string(JsonKindName(j)));
        return j.AsBool();
    }

    // --- the tree -------------------------------------------------------------------------------

    void NoteId(const Json& j, const std::string& path, int index) {
        // Objects and components share one set of ids. The sign of the index tells them apart: 0
        // and up for an object, below 0 for a component.
        const Json& id = j["$id"];
        if (id.IsNull()) return;
        if (!id.IsString() || id.AsString().empty()) Fail(Join(path, "$id"), "an id is a non-empty string");
        // emplace does not overwrite, so a second use of an id shows as false in .second and the
        // first owner stays.
        if (!ids_.emplace(id.AsString(), index).second)
            Fail(Join(path, "$id"), "the id '" + id.AsString() + "' is used twice");
    }

    // Gives each object its index and parent before any value is read. An object is added before
    // its children, so a root with children A and B, and C below A, is numbered root 0, A 1, C 2,
    // B 3.
    void CollectIds(const Json& o, int parent, const std::string& path) {
        if (!o.IsObject()) Fail(path, "an object expected, got " + std::string(JsonKindName(o)));
        const int index = static_cast<int>(data_.objects.size());
        data_.objects.push_back({});
        data_.objects.back().parent = parent;
        NoteId(o, path, index);
        const Json& comps = o["components"];
        if (!comps.IsNull() && !comps.IsArray())
            Fail(Join(path, "components"), "a list of components expected");
        for (std::size_t i = 0; i < comps.Size(); ++i) {
            const std::string cpath = At(Join(path, "components"), i);
            if (!comps.At(i).IsObject()) Fail(cpath, "a component is an object with a \"$type\"");
            // Added before the id is noted, so that the size is already the component's number
            // counted from 1. The first component gets -1, because 0 belongs to the first object.
            componentsOf_.push_back(index);
            NoteId(comps.At(i), cpath, -static_cast<int>(componentsOf_.size())); // components: -1, -2, ...
        }
        const Json& children = o["children"];
        if (!children.IsNull() && !children.IsArray())
            Fail(Join(path, "children"), "a list of objects expected");
        for (std::size_t i = 0; i < children.Size(); ++i)
            CollectIds(children.At(i), index, At(Join(path, "children"), i));
    }

    // Fills the objects that CollectIds added. The visiting order must be the same as there, since
    // next is the one link between a piece of JSON and its entry.
    void ReadObject(const Json& o, const std::string& path, std::size_t& next, std::size_t& nextComponent) {
        const int index = static_cast<int>(next++);
        // The reference stays valid through the recursion, because the list of objects has its
        // full length by now and no longer grows.
        TemplateObject& d = data_.objects[static_cast<std::size_t>(index)];
        if (d.parent < 0) data_.roots.push_back(index);
        // "rotation" and "euler" write the same field, so when both are given the one that comes
        // later in Members holds.
        for (const auto& [key, value] : o.Members()) {
            const std::string p = Join(path, key);
            if (key == "name")
                d.name = String(value, p, d.name);
            else if (key == "tag")
                d.tag = String(value, p, d.tag);
            else if (key == "active")
                d.active = Bool(value, p, true);
            else if (key == "layer")
                d.layer = Layer(value, p);
            else if (key == "hideFlags")
                d.hideFlags = HideFlagsOf(value, p);
            else if (key == "position")
                d.position = Record<Vector3>(value, p);
            else if (key == "rotation")
                d.rotation = Record<Quaternion>(value, p);
            else if (key == "euler")
                d.rotation = Quaternion::Euler(Record<Vector3>(value, p));
            else if (key == "scale")
                d.scale = Record<Vector3>(value, p);
            else if (key != "$id" && key != "components" && key != "children")
                Fail(p, "an object has no '" + key +
                            "' (it has name, active, tag, layer, hideFlags, position, rotation, euler, "
                            "scale, components, "
                            "children and $id)");
        }
        const Json& comps = o["components"];
        // An object's own components come before those of its children, which keeps nextComponent
        // in step with the numbers behind the ids.
        for (std::size_t i = 0; i < comps.Size(); ++i)
            ReadComponent(comps.At(i), At(Join(path, "components"), i), index, nextComponent++);
        const Json& children = o["children"];
        for (std::size_t i = 0; i < children.Size(); ++i)
            ReadObject(children.At(i), At(Join(path, "children"), i), next, nextComponent);
    }

    int Layer(const Json& j, const std::string& path) const {
        if (j.IsString()) {
            // A negative result means that no layer has the name.
            const int layer = Layers::NameToLayer(j.AsString());
            if (layer < 0) Fail(path, "no layer is named '" + j.AsString() + "'");
            return layer;
        }
        // The range is tested on the 64-bit value, so a huge number is refused before AsInt
        // narrows it.
        if (!j.IsInteger() || j.AsInt64() < 0 || j.AsInt64() > 31)
            Fail(path, "a layer is 0 to 31 or a layer name");
        return j.AsInt();
    }

    HideFlags HideFlagsOf(const Json& j, const std::string& path) const {
        // Enumeration lets integers through without comparing them with the items, so the range
        // has to be tested here.
        const std::int64_t v = Enumeration(j, Reflect::TypeOf<HideFlags>(), path).AsInt();
        if (v < 0 || v > static_cast<int>(HideFlags::HideAndDontSave))
            Fail(path, "hide flags are 0 to 3 or a name of Engine.HideFlags");
        return static_cast<HideFlags>(v);
    }

    // Goes through the same Convert as component fields, so a vector may be written as [1, 2, 3]
    // or as an object with named fields. Marshal then turns the converted value into a T, and its
    // errors get the path added.
    template <class T>
    T Record(const Json& j, const std::string& path) {
        bool refs = false;
        Value v = Convert(j, *Reflect::TypeRefOf<T>(), path, refs);
        try {
            return Reflect::Marshal<T>::From(v);
        } catch (const Error& e) {
            Fail(path, e.Message());
        }
    }

    // Also catches a missing "$type": the absent value is no string and fails with the path of the
    // key.
    const TypeInfo* NamedType(const Json& j, const std::string& path) const {
        if (!j.IsString()) Fail(path, "a type name expected");
        const TypeInfo* type = Reflect::Registry::Find(j.AsString());
        if (!type) Fail(path, "no bound type is named '" + j.AsString() + "'");
        return type;
    }

    void ReadComponent(const Json& c, const std::string& path, int object, std::size_t index) {
        const TypeInfo* type = NamedType(c["$type"], Join(path, "$type"));
        // The kind is tested along with the ancestry, so that later casts to Component hold.
        if (type->kind != Reflect::TypeKind::Class || !type->IsA(Reflect::TypeOf<Component>()))
            Fail(Join(path, "$type"), std::string(type->fullName) + " is not a component class");
        // Just Transform itself is refused. A class derived from it passes, and takes the place of
        // the plain one when the template is instantiated.
        if (type == Reflect::TypeOf<Transform>())
            Fail(Join(path, "$type"), "an object has its transform already (give position, rotation, scale)");
        // InstantiateAll relies on this test and calls create without one of its own.
        if (!type->create)
            Fail(Join(path, "$type"), std::string(type->fullName) + " cannot be made by the type table");
        TemplateComponent d{type, object};
        d.path = path;
        d.enabled = Bool(c["$enabled"], Join(path, "$enabled"), true);
        for (const auto& [key, value] : c.Members()) {
            // These three keys describe the component itself; every other key has to be a stored
            // field of the class.
            if (key == "$type" || key == "$id" || key == "$enabled") continue;
            d.fields.push_back(Field(type, key, value, Join(path, key)));
        }
        // Runs before the component is added, because it also sets afterLoad and may replace the
        // field values.
        Validate(d);
        data_.components.push_back(std::move(d));
        (void)index;
    }

    TemplateField Field(const TypeInfo* type, const std::string& key, const Json& value,
                        const std::string& path) {
        // Components and sub-assets find fields by stored name alone, unlike records, which accept
        // the script name too. The property pointer is kept in the result, so instantiating needs
        // no second lookup.
        const Property* p = type->FindStored(key);
        if (!p || (p->flags & Reflect::kStatic))
            Fail(path, std::string(type->fullName) + " stores no field '" + key + "'");
        if (!p->set) Fail(path, std::string(type->fullName) + "." + p->name + " is read-only");
        bool refs = false;
        Value v = Convert(value, *p->type, path, refs);
        // refs has its final value here, since Convert has finished with all nested values.
        return {p, std::move(v), refs};
    }

    /// Sets every field on a scratch instance that is attached nowhere, so that a value that
    /// does not fit its field (a number out of range, a bad character) fails at load with its
    /// path. Local references are none there.
    void Validate(TemplateComponent& d) {
        Ref<Object> scratch(static_cast<Object*>(d.type->create()));
        // Noted once per component, so that InstantiateAll calls hooks just for the classes that
        // have one. The hook itself is not run on the scratch object.
        d.afterLoad = dynamic_cast<AfterLoad*>(scratch.Get()) != nullptr;
        for (TemplateField& f : d.fields) {
            // The placeholders are cleared in this value alone; f.value keeps them for
            // instantiation.
            Value v = f.value;
            if (f.refs)
                TemplateDetail::Remap(v, [](Object* o) -> Object* {
                    return dynamic_cast<LocalRef*>(o) || dynamic_cast<AssetStandIn*>(o) ? nullptr : o;
                });
            try {
                Reflect::ValueCall call(std::span<const Value>(&v, 1), scratch.Get(), d.type);
                f.property->set(call);
                // A field with references keeps its converted value. Reading it back would give
                // the empty places left by the remapping above, and the references would be lost.
                if (!f.refs) {
                    // Kept as the field gives it back: records as records, so that instances
                    // copy them instead of building them from maps again.
                    Reflect::ValueCall get({}, scratch.Get(), d.type);
                    f.property->get(get);
                    f.value = get.Result();
                }
            } catch (const Error& e) {
                Fail(Join(d.path, f.property->storedName), e.Message());
            }
        }
    }

    // --- values ----------------------------------------------------------------------------------

    Value Convert(const Json& j, const TypeRef& t, const std::string& path, bool& refs) {
        // Declared to return a Value although it always throws, so that a case can say "return
        // wrong(...)" in one statement.
        auto wrong = [&](const std::string& wanted) -> Value {
            Fail(path, wanted + " expected, got " + JsonKindName(j));
        };
        // refs is set to true on the way down and not set back, so one reference deep inside a
        // list, map or record marks the whole field. The caller starts it at false.
        switch (t.kind) {
        case Kind::Bool:
            if (!j.IsBool()) return wrong("boolean");
            return Value(j.AsBool());
        case Kind::Int:
            return Integer(j, t, path);
        case Kind::Float:
        // A date is stored as a plain number, like a float.
        case Kind::DateTime:
            if (!j.IsNumber()) return wrong("number");
            return Value(j.AsDouble());
        // The length of a Char text is not looked at here; whether it fits is up to the setter,
        // which is run while loading.
        case Kind::Char:
        case Kind::String:
            if (!j.IsString()) return wrong("string");
            return Value(j.AsString());
        case Kind::Bytes:
            if (!j.IsString()) return wrong("Base64 text");
            try {
                return Value::FromBytes(Base64DecodeToString(j.AsString()));
            } catch (const Error& e) {
                Fail(path, e.Message());
            }
        // A type without a bound enumeration is passed on as null, and Enumeration reports it with
        // the path.
        case Kind::Enum:
            return Enumeration(j, t.type ? t.type() : nullptr, path);
        case Kind::Struct:
            return StructValue(j, t.type ? t.type() : nullptr, path, refs);
        case Kind::List: {
            if (!j.IsArray()) return wrong("list");
            Value::List out;
            out.reserve(j.Size());
            for (std::size_t i = 0; i < j.Size(); ++i)
                out.push_back(Convert(j.At(i), *t.element, At(path, i), refs));
            return Value(std::move(out));
        }
        // JSON keys are strings, so Key turns each one into the map's key type, while the values
        // go through Convert like a field of the element type.
        case Kind::Map: {
            if (!j.IsObject()) return wrong("object (a map)");
            Value::Map out;
            for (const auto& [key, value] : j.Members())
                out.emplace_back(Key(key, *t.key, Join(path, key)),
                                 Convert(value, *t.element, Join(path, key), refs));
            return Value(std::move(out));
        }
        case Kind::Optional:
            // Null is handled before the element type is asked, because an element such as a
            // number would refuse it.
            if (j.IsNull()) return {};
            return Convert(j, *t.element, path, refs);
        case Kind::Object:
            // A reference type that names no class accepts any Object.
            return Reference(j, t.type ? t.type() : Reflect::TypeOf<Object>(), path, refs);
        case Kind::Any:
            return Anything(j, path, refs);
        case Kind::Type:
            if (j.IsNull()) return {};
            return Value(NamedType(j, path));
        // These kinds have no JSON form. They leave the switch and fail below with the type's
        // description.
        case Kind::Void:
        case Kind::Callback:
        case Kind::Event:
        case Kind::Tuple:
            break;
        }
        Fail(path, Reflect::Describe(t) + " cannot be stored");
    }

    Value Integer(const Json& j, const TypeRef& t, const std::string& path) const {
        std::int64_t v = 0;
        // A number of this kind is accepted for an unsigned 64-bit type and refused for any other.
        // Its bits are kept: 18446744073709551615 becomes -1 in the signed value.
        if (j.GetKind() == Json::Kind::UInt) {
            if (t.bits < 64 || t.isSigned)
                Fail(path, j.Dump() + " is out of the range of " + Reflect::Describe(t));
            return Value(static_cast<std::int64_t>(j.AsUInt64())); // the bits, as scripts pass them
        }
        if (j.IsInteger()) {
            v = j.AsInt64();
        } else if (const double d = j.AsDouble(0.5);
                   j.GetKind() == Json::Kind::Float && std::floor(d) == d && d >= -9.2e18 && d <= 9.2e18) {
            // A fraction without a fractional part counts as an integer, so 3.0 or 1e3 is accepted
            // and 2.5 is not. The bounds of 9.2e18 lie just inside the signed 64-bit range,
            // because casting a double beyond that range is undefined.
            v = static_cast<std::int64_t>(d);
        } else {
            Fail(path, "integer expected, got " + std::string(JsonKindName(j)));
        }
        // The limits are computed by shifting, which is undefined for a shift by 64, so 64-bit
        // types take the other branch. Signed 8 bits give -128 to 127, unsigned 8 bits give 0 to
        // 255.
        if (t.bits < 64) {
            const std::int64_t lo = t.isSigned ? -(std::int64_t(1) << (t.bits - 1)) : 0;
            const std::int64_t hi =
                t.isSigned ? (std::int64_t(1) << (t.bits - 1)) - 1 : (std::int64_t(1) << t.bits) - 1;
            if (v < lo || v > hi)
                Fail(path, std::to_string(v) + " is out of the range of " + Reflect::Describe(t));
        } else if (!t.isSigned && v < 0) {
            // Every signed 64-bit value fits a signed 64-bit type, so the one case left to refuse
            // is a negative number for an unsigned one.
            Fail(path, std::to_string(v) + " is out of the range of " + Reflect::Describe(t));
        }
        return Value(v);
    }

    Value Enumeration(const Json& j, const TypeInfo* type, const std::string& path) const {
        if (!type) Fail(path, "the enumeration is not bound");
        // Integers are passed on even if no item has the value, which leaves room for combined
        // flags. A caller that needs a limit tests it, as HideFlagsOf does.
        if (j.IsInteger()) return Value(j.AsInt64());
        if (!j.IsString())
            Fail(path, std::string(type->fullName) + " expected (an item's name), got " + JsonKindName(j));
        // Collects the names passed over in the search, so that the error can list every choice.
        std::string names;
        for (const auto& item : type->Items()) {
            if (j.AsString() == item.name) return Value(item.value);
            names += (names.empty() ? "" : ", ") + std::string(item.name);
        }
        Fail(path,
             std::string(type->fullName) + " has no item '" + j.AsString() + "' (it has " + names + ")");
    }

    Value Key(const std::string& key, const TypeRef& t, const std::string& path) const {
        if (t.kind == Kind::String || t.kind == Kind::Char) return Value(key);
        // The key is wrapped as a JSON string, so it is looked up as an item name: a key "2" does
        // not stand for the value 2.
        if (t.kind == Kind::Enum) return Enumeration(Json(key), t.type ? t.type() : nullptr, path);
        if (t.kind == Kind::Int) {
            std::int64_t v = 0;
            const char* b = key.data();
            const char* e = b + key.size();
            auto r = std::from_chars(b, e, v);
            // The whole key has to be used up: "12a" stops early and fails, as do an empty key, a
            // leading plus sign or space, and a number beyond 64 bits.
            if (r.ec != std::errc() || r.ptr != e) Fail(path, "the key '" + key + "' is no integer");
            // Sent through Integer for the range of the key type, so "300" fails for an unsigned
            // 8-bit key.
            return Integer(Json(static_cast<long long>(v)), t, path);
        }
        Fail(path, "maps with keys of " + Reflect::Describe(t) + " cannot be stored");
    }

    /// A record from an object of its fields (by stored or script name) or an array of its
    /// fields in order ([1, 2, 3] for a vector).
    Value StructValue(const Json& j, const TypeInfo* type, const std::string& path, bool& refs) {
        if (!type) Fail(path, "the record type is not bound");
        std::vector<const Property*> settable;
        // The order of Properties is the order of the array form, so reordering a record's bound
        // fields changes what [1, 2, 3] means in existing texts.
        for (const Property& p : type->Properties())
            if ((p.flags & Reflect::kField) && !(p.flags & Reflect::kStatic) && p.set) settable.push_back(&p);
        Value::Map out;
        if (j.IsArray()) {
            // Fewer elements than fields are allowed: [1, 2] for a record of three fields names
            // the first two and leaves the third out of the map.
            if (j.Size() > settable.size())
                Fail(path, std::string(type->fullName) + " has " + std::to_string(settable.size()) +
                               " fields, not " + std::to_string(j.Size()));
            for (std::size_t i = 0; i < j.Size(); ++i)
                out.emplace_back(Value(settable[i]->name),
                                 Convert(j.At(i), *settable[i]->type, At(path, i), refs));
            return Value(std::move(out));
        }
        if (!j.IsObject())
            Fail(path,
                 std::string(type->fullName) + " expected (an object or an array), got " + JsonKindName(j));
        for (const auto& [key, value] : j.Members()) {
            // The stored name is tried first and so wins where the two kinds of name clash.
            const Property* p = type->FindStored(key);
            if (!p) p = type->FindProperty(key);
            if (!p || (p->flags & Reflect::kStatic) || !p->set)
                Fail(Join(path, key), std::string(type->fullName) + " has no field '" + key + "'");
            // The entry is filed under the property's script name whichever name the text used,
            // the same as in the array form.
            out.emplace_back(Value(p->name), Convert(value, *p->type, Join(path, key), refs));
        }
        return Value(std::move(out));
    }

    /// An object: none, a reference inside the template, an asset, or a sub-asset.
    Value Reference(const Json& j, const TypeInfo* want, const std::string& path, bool& refs) {
        // Null is accepted for every wanted class and stands for no object.
        if (j.IsNull()) return {};
        if (!j.IsObject())
            Fail(path, std::string(want->fullName) +
                           " expected ({\"$ref\"}, {\"$asset\"} or {\"$type\"}), got " + JsonKindName(j));
        if (j.Has("$ref")) return LocalReference(j, want, path, refs);
        if (j.Has("$asset")) return Asset(j, want, path, refs);
        // A sub-asset is a finished object when it gets here, so refs is not touched and instances
        // are given the object itself.
        if (j.Has("$type")) return Value(MakeSubAsset(j, want, path));
        Fail(path, std::string(want->fullName) + " expected ({\"$ref\"}, {\"$asset\"} or {\"$type\"})");
    }

    Value LocalReference(const Json& j, const TypeInfo* want, const std::string& path, bool& refs) {
        if (j.Size() != 1 || !j["$ref"].IsString()) Fail(path, "a reference is {\"$ref\": \"id\"}");
        // A data asset is made once, while loading, when none of the objects that a "$ref" stands
        // for exist.
        if (inSubAsset_) Fail(path, "a data asset cannot refer to the objects of a template");
        const std::string& id = j["$ref"].AsString();
        auto it = ids_.find(id);
        if (it == ids_.end()) Fail(path, "no object or component has the id '" + id + "'");
        const TypeInfo* target = nullptr;
        int index = 0;
        if (it->second >= 0) {
            index = it->second;
            target = Reflect::TypeOf<SceneObject>();
        } else {
            // Undoes the numbering of components: -1 becomes 0, and -3 becomes 2.
            const std::size_t k = static_cast<std::size_t>(-it->second - 1);
            // Components follow all objects in the made list, and CollectIds has already counted
            // the objects. With 3 objects, component 2 gets index 5.
            index = static_cast<int>(data_.objects.size() + k);
            // The component's type is read with the component; find it in the text order.
            target = ComponentTypeOf(k);
        }
        const TypeInfo* component = nullptr;
        if (!target->IsA(want)) {
            // A reference to an object where a component is wanted: its first one of that class.
            if (it->second >= 0 && want->IsA(Reflect::TypeOf<Component>())) {
                // Whether the object has such a component is not tested here. The search is left
                // to instantiation, which gives an empty reference if there is none.
                component = want;
            } else {
                Fail(path, "'" + id + "' is a " + target->fullName + ", not a " + want->fullName);
            }
        }
        // Tells Validate and InstantiateAll that the value holds a placeholder to be replaced
        // first.
        refs = true;
        Ref<Object> local = MakeRef<LocalRef>(index, component);
        data_.keep.push_back(local);
        return Value(local);
    }

    const TypeInfo* ComponentTypeOf(std::size_t k) {
        // Components are added in text order, so position k in the list is the component numbered
        // k. One that refers to itself is not in the list yet, as it is added after its fields,
        // and is looked up in pendingTypes_.
        if (k < data_.components.size()) return data_.components[k].type;
        // Defined further on: its "$type" is read now, from the text.
        auto found = pendingTypes_.find(k);
        if (found != pendingTypes_.end()) return found->second;
        // The type's name was missing or unknown, so there is no entry. ReadComponent fails on
        // that "$type" when it gets there, unless the reference has failed before.
        return Reflect::TypeOf<Component>();
    }

    Value Asset(const Json& j, const TypeInfo* want, const std::string& path, bool& refs) {
        if (j.Size() != 1 || !j["$asset"].IsString()) Fail(path, "an asset is {\"$asset\": \"name\"}");
        const std::string& name = j["$asset"].AsString();
        if (!assets_)
            Fail(path, "the asset '" + name + "' is named, but there are no assets to take it from");
        Ref<Object> asset;
        try {
            asset = assets_->FindAsset(name, want);
        } catch (const TemplateError&) {
            // Passed on unchanged, since it already names the file and field where the trouble is.
            // This handler has to stand before the one for Error, which would catch it and put
            // this path in front.
            throw;
        } catch (const Error& e) {
            Fail(path, "the asset '" + name + "' could not be loaded: " + e.what());
        }
        if (!asset) Fail(path, "there is no asset '" + name + "'");
        if (auto* standIn = dynamic_cast<AssetStandIn*>(asset.Get())) {
            const TypeInfo* cls = Reflect::Registry::Find(standIn->className);
            if (!cls || !cls->IsA(want))
                Fail(path,
                     "the asset '" + name + "' is a " + standIn->className + ", not a " + want->fullName);
            refs = true; // like a reference into the tree: left unset when the fields are checked
            data_.keep.push_back(asset);
            return Value(asset);
        }
        if (!want->isInstance(asset.Get()))
            Fail(path, "the asset '" + name + "' is a " + asset->TypeName() + ", not a " + want->fullName);
        // Held for as long as the template's data, so the asset is there for every later instance.
        data_.keep.push_back(asset);
        return Value(asset);
    }

    // Makes the object and sets its fields right away, unlike a component, which is stored as data
    // and made per instance. Nested sub-assets are made through Field, so an inner one is
    // complete, hook included, before the outer one's field is set.
    Ref<Object> MakeSubAsset(const Json& j, const TypeInfo* want, const std::string& path) {
        const TypeInfo* type = NamedType(j["$type"], Join(path, "$type"));
        if (type->kind != Reflect::TypeKind::Class || !type->IsA(want))
            Fail(Join(path, "$type"), std::string(type->fullName) + " is not a " + want->fullName);
        if (type->IsA(Reflect::TypeOf<Component>()))
            Fail(Join(path, "$type"),
                 "a component cannot be a sub-asset: put it on an object and refer to it");
        if (!type->create)
            Fail(Join(path, "$type"), std::string(type->fullName) + " cannot be made by the type table");
        // The earlier state is put back at the end, so that a component field read after this
        // sub-asset may use "$ref" again, while a sub-asset inside another keeps the ban.
        const bool outer = inSubAsset_;
        inSubAsset_ = true;
        Ref<Object> made(static_cast<Object*>(type->create()));
        for (const auto& [key, value] : j.Members()) {
            if (key == "$type") continue;
            TemplateField f = Field(type, key, value, Join(path, key));
            // A checking lookup's stand-ins name assets that are not loaded: such a field is
            // left unset, as on a template's scratch instance.
            if (f.refs)
                TemplateDetail::Remap(f.value, [](Object* o) -> Object* {
                    return dynamic_cast<AssetStandIn*>(o) ? nullptr : o;
                });
            try {
                Reflect::ValueCall call(std::span<const Value>(&f.value, 1), made.Get(), type);
                f.property->set(call);
            } catch (const Error& e) {
                Fail(Join(path, key), e.Message());
            }
        }
        try {
            // Runs after the last field is set, and its errors are reported at the object's path,
            // as no single field is to blame.
            TemplateDetail::RunAfterLoad(made.Get());
        } catch (const Error& e) {
            Fail(path, std::string("after loading: ") + e.what());
        }
        inSubAsset_ = outer;
        data_.keep.push_back(made);
        return made;
    }

    /// Any value: plain JSON, with references, assets and sub-assets where objects stand.
    Value Anything(const Json& j, const std::string& path, bool& refs) {
        switch (j.GetKind()) {
        case Json::Kind::Null:
            return {};
        case Json::Kind::Bool:
            return Value(j.AsBool());
        case Json::Kind::Int:
            return Value(j.AsInt64());
        case Json::Kind::UInt:
            // The bits are kept, as in Integer; no declared type is there to test a range against.
            return Value(static_cast<std::int64_t>(j.AsUInt64()));
        case Json::Kind::Float:
            return Value(j.AsDouble());
        case Json::Kind::String:
            return Value(j.AsString());
        case Json::Kind::Array: {
            Value::List out;
            for (std::size_t i = 0; i < j.Size(); ++i) out.push_back(Anything(j.At(i), At(path, i), refs));
            return Value(std::move(out));
        }
        case Json::Kind::Object:
            // Any of these three keys makes the object a reference, so a plain map in such a field
            // cannot use them as keys of its own.
            if (j.Has("$ref") || j.Has("$asset") || j.Has("$type"))
                return Reference(j, Reflect::TypeOf<Object>(), path, refs);
            // Declared without braces in the last case. A case added below would jump past this
            // initialisation and not compile.
            Value::Map out;
            for (const auto& [key, value] : j.Members())
                out.emplace_back(Value(key), Anything(value, Join(path, key), refs));
            return Value(std::move(out));
        }
        return {};
    }

public:
    /// Component types by their index in text order, read ahead for references to them.
    void ReadComponentTypes(const Json& root) {
        // Runs on across all roots, so that the numbers match those given by CollectIds.
        std::size_t k = 0;
        const Json& roots = root["roots"];
        for (std::size_t i = 0; i < roots.Size(); ++i) TypesOf(roots.At(i), k);
    }

private:
    void TypesOf(const Json& o, std::size_t& k) {
        const Json& comps = o["components"];
        // k goes up even when a type is missing or unknown, which keeps the numbers of later
        // components right.
        for (std::size_t i = 0; i < comps.Size(); ++i, ++k) {
            const Json& type = comps.At(i)["$type"];
            if (type.IsString())
                if (const TypeInfo* t = Reflect::Registry::Find(type.AsString())) pendingTypes_[k] = t;
        }
        const Json& children = o["children"];
        for (std::size_t i = 0; i < children.Size(); ++i) TypesOf(children.At(i), k);
    }

    std::string file_;
    // May be null, and then naming an asset is an error.
    AssetLookup* assets_;
    Template::Data& data_;
    std::unordered_map<std::string, int> ids_; // objects by index, components by -(k + 1)
    // Its length gives a component its number while ids are collected.
    std::vector<int> componentsOf_;
    std::unordered_map<std::size_t, const TypeInfo*> pendingTypes_;
    // True while the fields of a data asset or sub-asset are being read.
    bool inSubAsset_ = false;
};

Json ParseJson(std::string_view text, const std::string& file) {
    try {
        return Json::Parse(text);
    } catch (const Error& e) {
        // A syntax error belongs to no field, so the path is empty and the message holds the file
        // and the parser's text.
        throw TemplateError(file, "", e.Message());
    }
}

} // namespace

Ref<Template> Template::Parse(std::string_view json, std::string file, AssetLookup* assets) {
    auto data = std::make_unique<Data>();
    data->file = file;
    const Json root = ParseJson(json, file);
    Reader reader(file, assets, *data);
    // Types are read ahead before ReadTemplate, which needs them for references to later
    // components. A text of the wrong shape skips this step, and ReadTemplate then reports what is
    // wrong with it.
    if (root.IsObject() && root["roots"].IsArray()) {
        // The tree's ids and shapes first, then its values.
        reader.ReadComponentTypes(root);
    }
    reader.ReadTemplate(root);
    // The constructor is private, so the object is made with new inside this member. The reader
    // has finished with data by the time it is moved.
    return Ref<Template>(new Template(std::move(data)));
}

Ref<Template> Template::Parse(std::string_view json, std::string file) {
    // With no lookup, a text that names an asset fails with the path of the field.
    return Parse(json, std::move(file), nullptr);
}

Ref<Object> Template::ParseAsset(std::string_view json, std::string file, AssetLookup* assets) {
    // Serves the reader during this call and is dropped at the end; the returned handle is what
    // keeps the asset.
    Data scratch;
    scratch.file = file;
    const Json root = ParseJson(json, file);
    Reader reader(file, assets, scratch);
    return reader.ReadAsset(root);
}

Ref<Template> Template::Load(std::string_view name, AssetLookup& assets) {
    Ref<Object> found = assets.FindAsset(name, Reflect::TypeOf<Template>());
    // A name that is not found and an asset of another class give different errors, KeyError here
    // and ArgumentError below.
    if (!found) throw KeyError("there is no template '" + std::string(name) + "'");
    Ref<Template> t(dynamic_cast<Template*>(found.Get()));
    if (!t)
        throw ArgumentError("the asset '" + std::string(name) + "' is a " + found->TypeName() +
                            ", not a template");
    return t;
}

} // namespace Engine
