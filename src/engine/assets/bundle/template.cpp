/*
 * Turns JSON trees into live scene objects, checks such trees against the type table, and copies
 * live objects. Building and copying go the same way: the whole object tree is created first under
 * a switched-off root, then the components are attached with their stored fields, and the root is
 * switched on last. JSON values pass through one recursive converter, which looks up references by
 * index and hands object paths to the builder. A failure while components are attached destroys
 * the half-made tree and is passed on to the caller.
 */
#include "engine/assets/bundle/template.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/reflect/value_call.h"
#include "engine/scene/scene.h"

#include <unordered_map>

namespace Engine {

namespace {

using Resolver = std::function<Value(const Json&)>;

// Converts depth first. Objects with "$ref" or "$object" are replaced as a whole, so their other
// members do not reach the result as a map; "$ref" is tested first.
Value Convert(const Json& j, const std::vector<Ref<Object>>& refs, const Resolver& objects) {
    switch (j.GetKind()) {
    case Json::Kind::Null:
        return {};
    case Json::Kind::Bool:
        return j.AsBool();
    case Json::Kind::Int:
        return j.AsInt64();
    case Json::Kind::UInt:
        // A double holds whole numbers exactly only up to 2^53; larger ones may be rounded.
        return static_cast<double>(j.AsUInt64());
    case Json::Kind::Float:
        return j.AsDouble();
    case Json::Kind::String:
        return j.AsString();
    case Json::Kind::Array: {
        Value::List list;
        list.reserve(j.Size());
        for (auto& e : j.Elements()) list.push_back(Convert(e, refs, objects));
        return list;
    }
    case Json::Kind::Object: {
        if (const Json* r = j.Find("$ref")) {
            std::int64_t i = r->AsInt64(-1);
            // An index outside the list gives none and no error. With two references, 1 is the
            // second one, while 2, -1 or a value that is no number give none.
            if (i < 0 || static_cast<std::size_t>(i) >= refs.size()) return {};
            return Value(refs[static_cast<std::size_t>(i)]);
        }
        // Without a resolver, as in JsonToValue, an object path becomes none.
        if (j.Has("$object")) return objects ? objects(j) : Value();
        Value::Map map;
        for (auto& [k, v] : j.Members()) map.emplace_back(Value(k), Convert(v, refs, objects));
        return map;
    }
    }
    return {};
}

// Only a list of exactly three is read; [1, 2] or a missing key gives the fallback as a whole,
// never a mix of both.
Vector3 ReadVector(const Json& j, Vector3 fallback) {
    if (!j.IsArray() || j.Size() != 3) return fallback;
    return {j.At(0).AsFloat(), j.At(1).AsFloat(), j.At(2).AsFloat()};
}

// Takes the first match in component order. isInstance decides, so the caller gets none when no
// component fits.
Ref<Component> FindComponentOf(SceneObject& o, const Reflect::TypeInfo* type) {
    for (auto& c : o.Components())
        if (c && type->isInstance(c.Get())) return c;
    return nullptr;
}

// A component that waits until all objects exist. json points into the tree given to Build, which
// must stay alive and unchanged until Build returns.
struct Pending {
    Ref<SceneObject> object;
    const Json* json;
};

// Builds one tree: Build, then any parenting by the caller, then Activate. root_ and pending_ are
// not reset, so each tree needs its own Builder.
class Builder {
public:
    Builder(const std::vector<Ref<Object>>& refs)
        : refs_(refs) {}

    // Returns the root still switched off, so that the caller can place it before its components
    // wake.
    Ref<SceneObject> Build(const Json& root, const Ref<Scene>& scene) {
        root_ = SceneObject::Create(root["name"].AsString("GameObject"), scene);
        root_->SetActive(false);
        try {
            Fill(root_, root);
            // Attaching starts only after Fill has made every object, so a path can name an object
            // that comes later in the document.
            for (auto& p : pending_) AttachAll(p);
        } catch (...) {
            SceneObject::DestroyImmediate(root_);
            throw;
        }
        return root_;
    }

    // A root without "active" is switched on.
    void Activate(const Json& root) { root_->SetActive(root["active"].AsBool(true)); }

private:
    void Fill(const Ref<SceneObject>& o, const Json& j) {
        if (const Json* tag = j.Find("tag"); tag && tag->IsString()) o->tag(tag->AsString());
        if (const Json* layer = j.Find("layer"); layer && layer->IsInteger()) o->layer(layer->AsInt());
        auto t = o->transform();
        t->localPosition(ReadVector(j["position"], {0, 0, 0}));
        t->localEulerAngles(ReadVector(j["rotation"], {0, 0, 0}));
        t->localScale(ReadVector(j["scale"], {1, 1, 1}));
        // Components are only noted here. The parent's are queued before those of its children,
        // and AttachAll follows that order.
        if (const Json* comps = j.Find("components"); comps && comps->IsArray())
            for (auto& c : comps->Elements()) pending_.push_back({o, &c});
        if (const Json* kids = j.Find("children"); kids && kids->IsArray()) {
            for (auto& k : kids->Elements()) {
                auto child = SceneObject::Create(k["name"].AsString("GameObject"), o->scene());
                child->transform()->SetParent(o->transform(), false);
                // Sets only the child's own flag. It stays off after the root is switched on,
                // since Activate touches the root alone.
                if (!k["active"].AsBool(true)) child->SetActive(false);
                Fill(child, k);
            }
        }
    }

    // Paths start at the template's root, not at the object that holds the value; an empty path is
    // the root itself. An unknown path or class throws, whereas an object without a fitting
    // component gives an empty reference.
    Value ResolveObject(const Json& j) {
        const std::string path = j["$object"].AsString("");
        Ref<SceneObject> target = root_;
        if (!path.empty()) {
            auto t = root_->transform()->Find(path);
            if (!t) throw FormatError("the template has no object at '" + path + "'");
            target = t->sceneObject();
        }
        if (const Json* c = j.Find("$component")) {
            const Reflect::TypeInfo* type = Reflect::Registry::Find(c->AsString(""));
            if (!type) throw FormatError("unknown class '" + c->AsString("") + "'");
            return Value(FindComponentOf(*target, type));
        }
        return Value(Ref<Object>(target));
    }

    // Creates the component through the type table and attaches it. Whatever throws here ends in
    // Build's catch, which destroys the tree.
    void AttachAll(const Pending& p) {
        const std::string typeName = (*p.json)["type"].AsString("");
        const Reflect::TypeInfo* type = Reflect::Registry::Find(typeName);
        if (!type || !type->create) throw FormatError("unknown component class '" + typeName + "'");
        Ref<Object> made(static_cast<Object*>(type->create()));
        Ref<Component> c = Cast<Component>(made);
        if (!c) throw FormatError("'" + typeName + "' is no component class");
        Resolver objects = [this](const Json& j) { return ResolveObject(j); };
        // The fields are written inside Attach's callback, so they are in place before OnCreate.
        // Every key but "type" is taken as a stored field.
        p.object->Attach(c, [&](Component& comp) {
            for (auto& [key, value] : p.json->Members()) {
                if (key == "type") continue;
                Reflect::SetStored(type, static_cast<Object*>(&comp), key, Convert(value, refs_, objects));
            }
        });
    }

    const std::vector<Ref<Object>>& refs_;
    Ref<SceneObject> root_;
    std::vector<Pending> pending_;
};

void CheckNode(const Json& j, const std::string& where,
               const std::function<void(const std::string&)>& onAsset);

// Walks a field's value and extends the place name on the way: the second element of "clips" is
// reported as ".clips[1]". Plain values need no check.
void CheckValue(const Json& j, const std::string& where,
                const std::function<void(const std::string&)>& onAsset) {
    if (j.IsArray()) {
        for (std::size_t i = 0; i < j.Size(); ++i)
            CheckValue(j.At(i), where + "[" + std::to_string(i) + "]", onAsset);
    } else if (j.IsObject()) {
        if (const Json* a = j.Find("$asset")) {
            if (!a->IsString() || a->AsString().empty())
                throw FormatError(where + ": \"$asset\" takes an asset name");
            onAsset(a->AsString());
            // An asset reference is a leaf; other keys beside "$asset" are not looked at.
            return;
        }
        // The path is not looked up here; a wrong one shows only when an instance is built.
        if (j.Has("$object")) return;
        for (auto& [k, v] : j.Members()) CheckValue(v, where + "." + k, onAsset);
    }
}

// Stricter than the builder, which ignores keys it does not know: a misspelt "positon" throws
// here. The kinds of simple values such as "layer" or "position" are not checked.
void CheckNode(const Json& j, const std::string& where,
               const std::function<void(const std::string&)>& onAsset) {
    if (!j.IsObject()) throw FormatError(where + ": an object is expected");
    static const char* known[] = {"name",     "active", "tag",        "layer",   "position",
                                  "rotation", "scale",  "components", "children"};
    for (auto& [k, v] : j.Members()) {
        bool ok = false;
        for (auto* n : known) ok = ok || k == n;
        if (!ok) throw FormatError(where + ": unknown key '" + k + "'");
    }
    if (const Json* comps = j.Find("components")) {
        if (!comps->IsArray()) throw FormatError(where + ".components: a list is expected");
        for (std::size_t i = 0; i < comps->Size(); ++i) {
            const Json& c = comps->At(i);
            const std::string here = where + ".components[" + std::to_string(i) + "]";
            const std::string typeName = c["type"].AsString("");
            const Reflect::TypeInfo* type = Reflect::Registry::Find(typeName);
            if (!type || !type->create) throw FormatError(here + ": unknown class '" + typeName + "'");
            // The base class is tested on a real instance, so the component's constructor runs
            // during a check, without any scene object.
            Ref<Object> probe(static_cast<Object*>(type->create()));
            if (!dynamic_cast<Component*>(probe.Get()))
                throw FormatError(here + ": '" + typeName + "' is no component class");
            for (auto& [k, v] : c.Members()) {
                if (k == "type") continue;
                if (!type->FindStored(k))
                    throw FormatError(here + ": " + typeName + " has no stored field '" + k + "'");
                CheckValue(v, here + "." + k, onAsset);
            }
        }
    }
    if (const Json* kids = j.Find("children")) {
        if (!kids->IsArray()) throw FormatError(where + ".children: a list is expected");
        for (std::size_t i = 0; i < kids->Size(); ++i)
            CheckNode(kids->At(i), where + ".children[" + std::to_string(i) + "]", onAsset);
    }
}

// Swaps references to copied objects for their copies, also inside nested lists and maps. A
// reference with no entry in the map, such as one to an asset or to an object outside the subtree,
// is kept as it is. Map keys are not remapped.
Value Remap(const Value& v, const std::unordered_map<const Object*, Ref<Object>>& map) {
    switch (v.GetKind()) {
    case Value::Kind::Object: {
        auto it = map.find(v.AsObject().Get());
        return it == map.end() ? v : Value(it->second);
    }
    case Value::Kind::List: {
        Value::List out;
        for (auto& e : v.AsList()) out.push_back(Remap(e, map));
        return out;
    }
    case Value::Kind::Map: {
        Value::Map out;
        for (auto& [k, e] : v.AsMap()) out.emplace_back(k, Remap(e, map));
        return out;
    }
    default:
        return v;
    }
}

} // namespace

Template::Template(Json root, std::vector<Ref<Object>> references)
    : root_(std::move(root))
    , references_(std::move(references)) {}

Ref<Template> Template::Parse(std::string_view json, std::vector<Ref<Object>> references) {
    return MakeRef<Template>(Json::Parse(json), std::move(references));
}

// Uses the same default as Build, so it matches the name an instance gets.
std::string Template::rootName() const {
    return root_["name"].AsString("GameObject");
}

// The instance is made in the parent's scene, or in the active scene when there is no parent.
Ref<SceneObject> Template::Instantiate(const Ref<Transform>& parent, bool worldPositionStays) const {
    Builder b(references_);
    Ref<Scene> scene = parent ? parent->sceneObject()->scene() : SceneManager::GetActiveScene();
    Ref<SceneObject> root = b.Build(root_, scene);
    // Parenting comes before Activate, so components wake with their final parent.
    if (parent) root->transform()->SetParent(parent, worldPositionStays);
    b.Activate(root_);
    return root;
}

Ref<SceneObject> Template::InstantiateIn(const Ref<Scene>& scene) const {
    Builder b(references_);
    Ref<SceneObject> root = b.Build(root_, scene);
    b.Activate(root_);
    return root;
}

void Template::Check(const Json& root, const std::function<void(const std::string& asset)>& onAsset) {
    CheckNode(root, "root", onAsset);
}

SceneAsset::SceneAsset(Json json, std::vector<Ref<Object>> references)
    : json_(std::move(json))
    , references_(std::move(references)) {}

Ref<Scene> SceneAsset::Open(bool additive) const {
    Ref<Scene> scene = SceneManager::OpenScene(name(), additive);
    if (const Json* roots = json_.Find("roots"); roots && roots->IsArray()) {
        for (auto& r : roots->Elements()) {
            // Each root has its own Builder, so "$object" paths reach only within that root. Roots
            // are also activated one by one: the first is awake before the second is created.
            Builder b(references_);
            b.Build(r, scene);
            b.Activate(r);
        }
    }
    return scene;
}

Value JsonToValue(const Json& json, const std::vector<Ref<Object>>& references) {
    return Convert(json, references, nullptr);
}

// Copies in two passes: copyTree makes all objects and empty components and records each pair in
// map, then the jobs fill and attach the components. original must be a live object, as Checked is
// called first.
Ref<SceneObject> Instantiate(const Ref<SceneObject>& original, const Ref<Transform>& parent,
                             bool worldPositionStays) {
    SceneObject* src = original.Checked();
    Ref<Scene> scene = parent ? parent->sceneObject()->scene() : src->scene();
    // Keyed by the address of the original, for objects, transforms and components alike; it is
    // used only during this call.
    std::unordered_map<const Object*, Ref<Object>> map;
    struct Job {
        Component* from;
        Ref<Component> to;
        const Reflect::TypeInfo* type;
        Ref<SceneObject> on;
    };
    std::vector<Job> jobs;

    std::function<Ref<SceneObject>(SceneObject&, const Ref<SceneObject>&)> copyTree =
        [&](SceneObject& o, const Ref<SceneObject>& into) -> Ref<SceneObject> {
        auto c = SceneObject::Create(o.name(), scene);
        // Only the copied root is forced off, which keeps the whole copy asleep; a child takes
        // over its original's own flag.
        if (!into)
            c->SetActive(false);
        else {
            c->transform()->SetParent(into->transform(), false);
            if (!o.activeSelf()) c->SetActive(false);
        }
        c->tag(o.tag());
        c->layer(o.layer());
        Transform* ot = o.RawTransform();
        c->transform()->localPosition(ot->localPosition());
        c->transform()->localRotation(ot->localRotation());
        c->transform()->localScale(ot->localScale());
        map[&o] = c;
        // A new object already has a transform, so the pair is recorded here and the loop below
        // skips the original's transform.
        map[ot] = c->transform();
        for (auto& comp : o.Components()) {
            if (!comp || comp.Get() == ot) continue;
            Component& original = *comp;
            const Reflect::TypeInfo* type = Reflect::Registry::Find(typeid(original));
            if (!type || !type->create) {
                Log::Warning("Instantiate: the component " + comp->TypeName() + " of '" + o.name() +
                             "' cannot be copied (its class is not on the type table)");
                // A component that is passed over gets no entry in map, so references to it in the
                // copy still point at the original.
                continue;
            }
            Ref<Component> made = Cast<Component>(Ref<Object>(static_cast<Object*>(type->create())));
            // Recorded before any field is copied, so two components that refer to each other both
            // end up with copies, whichever is attached first.
            map[comp.Get()] = made;
            jobs.push_back({comp.Get(), made, type, c});
        }
        for (auto& child : ot->Children()) copyTree(*child->sceneObject(), c);
        return c;
    };
    Ref<SceneObject> copy = copyTree(*src, nullptr);
    try {
        for (auto& j : jobs) {
            Value::Map stored = Reflect::GetStored(j.type, static_cast<Object*>(j.from));
            j.on->Attach(j.to, [&](Component& comp) {
                for (auto& [k, v] : stored)
                    Reflect::SetStored(j.type, static_cast<Object*>(&comp), k.AsString(), Remap(v, map));
                // Runs after the stored fields are set, so CopyFrom can rely on them and has the
                // last word.
                if (auto* aware = dynamic_cast<CopyAware*>(&comp)) aware->CopyFrom(*j.from);
            });
        }
    } catch (...) {
        SceneObject::DestroyImmediate(copy);
        throw;
    }
    // Here the copied local values count from the new parent: local position (1, 0, 0) stays (1,
    // 0, 0).
    if (parent && !worldPositionStays) {
        copy->transform()->SetParent(parent, false);
    } else {
        // The copy is still at the scene's root, so it takes the original's world placement. An
        // original at local (1, 0, 0) below an unrotated, unscaled parent at (10, 0, 0) gives a
        // copy at (11, 0, 0). Without a parent this branch is taken whatever worldPositionStays
        // says.
        copy->transform()->position(src->transform()->position());
        copy->transform()->rotation(src->transform()->rotation());
        // At the root local scale equals world scale, so the original's parents are multiplied in:
        // scale 2 below a parent of scale 3 gives 6.
        copy->transform()->localScale(src->transform()->lossyScale());
        // Comes last because SetParent with true has to start from the finished world placement.
        if (parent) copy->transform()->SetParent(parent, true);
    }
    // Uses the original's own flag, so a copy of a switched-on object below a switched-off parent
    // is still switched on.
    if (src->activeSelf()) copy->SetActive(true);
    return copy;
}

} // namespace Engine
