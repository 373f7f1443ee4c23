// What a loaded template holds, and the reference remapping that instantiating and cloning
// share. Not for use outside src/engine/assets.
#pragma once
#include "engine/assets/template.h"
#include "engine/math/quaternion.h"
#include "engine/reflect/type_info.h"
#include "engine/reflect/value.h"
#include "engine/reflect/value_call.h"

#include <string>
#include <vector>

namespace Engine {

/// Stands in a loaded template for an object or component that each instance makes anew. A
/// reference to an object from a field that wants a component stands for that object's first
/// component of the class (want).
class LocalRef final : public Object {
public:
    LocalRef(int index, const Reflect::TypeInfo* want)
        : index(index)
        , want(want) {}
    const int index; // into Template::Data's made list: objects first, then components
    const Reflect::TypeInfo* const want;
};

struct TemplateField {
    const Reflect::Property* property;
    Value value;
    bool refs; // the value holds LocalRefs
};

struct TemplateComponent {
    const Reflect::TypeInfo* type;
    int object;
    bool enabled = true;
    bool afterLoad = false; // the class has an after-load hook
    std::vector<TemplateField> fields;
    std::string path; // for errors at instantiation
};

struct TemplateObject {
    std::string name = "New Object";
    std::string tag = "Untagged";
    int layer = 0;
    HideFlags hideFlags = HideFlags::None;
    bool active = true;
    Vector3 position{};
    Quaternion rotation{};
    Vector3 scale{1, 1, 1};
    int parent = -1; // objects come parents first
};

struct Template::Data {
    std::string name;
    std::string file;
    std::vector<TemplateObject> objects;
    std::vector<TemplateComponent> components;
    std::vector<int> roots;
    std::vector<Ref<Object>> keep; // assets and sub-assets that the fields name
};

namespace TemplateDetail {

/// Replaces the objects inside v (in lists, maps and records too) that map gives another for:
/// map(o) returns o to keep it. Records are walked through the type table. Returns whether
/// anything changed.
template <class Map>
bool Remap(Value& v, Map&& map);

/// Whether a record type can hold an object reference anywhere inside it.
bool MayHoldRefs(const Reflect::TypeInfo* type);

/// Calls the after-load hook of o, if it has one.
void RunAfterLoad(Object* o);

} // namespace TemplateDetail

template <class Map>
bool TemplateDetail::Remap(Value& v, Map&& map) {
    switch (v.GetKind()) {
    case Value::Kind::Object: {
        Object* o = v.AsObject().Get();
        Object* to = map(o);
        if (to == o) return false;
        v = to ? Value(Ref<Object>(to)) : Value();
        return true;
    }
    case Value::Kind::List: {
        bool changed = false;
        for (Value& e : v.AsList()) changed |= Remap(e, map);
        return changed;
    }
    case Value::Kind::Map: {
        bool changed = false;
        for (auto& [k, e] : v.AsMap()) changed |= Remap(e, map);
        return changed;
    }
    case Value::Kind::Struct: {
        const Reflect::TypeInfo* type = v.StructType();
        if (!MayHoldRefs(type)) return false;
        bool changed = false;
        for (const Reflect::Property& p : type->Properties()) {
            if ((p.flags & Reflect::kStatic) || !p.set || !(p.flags & Reflect::kField)) continue;
            Value field = Reflect::GetMember(type, v.StructData(), p.name);
            if (Remap(field, map)) {
                Reflect::SetMember(type, v.StructData(), p.name, field);
                changed = true;
            }
        }
        return changed;
    }
    default:
        return false;
    }
}

} // namespace Engine
