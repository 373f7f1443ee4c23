/*
 * Builds live scene trees from a loaded template's plain records, and copies live trees in much
 * the same way. Both builds make the objects parents first with their roots inactive, add the
 * components, set the stored fields with references remapped to the new objects, run the
 * after-load hooks and activate the roots last. The order matters because a field may refer to
 * something that stands later in the list, so remapping has to wait until everything exists. A
 * local Build holds the roots meanwhile and destroys them when an exception leaves the function.
 */
#include "engine/assets/template_internal.h"
#include "engine/base/log.h"
#include "engine/reflect/marshal.h"
#include "engine/scene/component.h"

#include <unordered_map>

namespace Engine {

using Reflect::Kind;
using Reflect::TypeInfo;
using Reflect::TypeRef;

// --- shared helpers ---------------------------------------------------------------------------

namespace TemplateDetail {

namespace {
bool RefHolding(const TypeRef& t, int depth);
// Depth counts the records entered; lists, maps and optionals pass it on unchanged. A record that
// holds a list of itself would otherwise recurse for ever: here the walk ends with false when
// depth reaches 9.
bool RecordHolds(const TypeInfo* type, int depth) {
    if (!type || depth > 8) return false;
    for (const Reflect::Property& p : type->Properties())
        if ((p.flags & Reflect::kField) && !(p.flags & Reflect::kStatic) && RefHolding(*p.type, depth + 1))
            return true;
    return false;
}
bool RefHolding(const TypeRef& t, int depth) {
    switch (t.kind) {
    // An Any field can carry an object at run time, so it counts as holding one.
    case Kind::Object:
    case Kind::Any:
        return true;
    case Kind::List:
    case Kind::Optional:
        return RefHolding(*t.element, depth);
    // The key type is not looked at, in line with Remap, which rewrites the values of a map and
    // not its keys.
    case Kind::Map:
        return RefHolding(*t.element, depth);
    case Kind::Struct:
        return RecordHolds(t.type ? t.type() : nullptr, depth);
    default:
        return false;
    }
}
} // namespace

bool MayHoldRefs(const TypeInfo* type) {
    // The answer depends on the class alone, so it is worked out once per type and kept; Remap
    // asks for it at every record it meets. The map has no lock, so calls must stay on one thread.
    static std::unordered_map<const TypeInfo*, bool> known;
    auto it = known.find(type);
    if (it != known.end()) return it->second;
    const bool holds = RecordHolds(type, 0);
    known.emplace(type, holds);
    return holds;
}

void RunAfterLoad(Object* o) {
    // A null o does nothing, since dynamic_cast of a null pointer gives null.
    if (auto* hook = dynamic_cast<AfterLoad*>(o)) hook->OnAfterLoad();
}

} // namespace TemplateDetail

// --- Template ---------------------------------------------------------------------------------

Template::Template(std::unique_ptr<Data> data)
    : data_(std::move(data)) {}
// Defined here, where Data is a complete type, because unique_ptr needs that to delete it.
Template::~Template() = default;

const std::string& Template::name() const noexcept {
    return data_->name;
}
const std::string& Template::file() const noexcept {
    return data_->file;
}
int Template::rootCount() const noexcept {
    return static_cast<int>(data_->roots.size());
}
int Template::objectCount() const noexcept {
    return static_cast<int>(data_->objects.size());
}

namespace {

/// The roots made so far, destroyed when a build fails half-way (none of their callbacks ran:
/// they were never active).
struct Build {
    std::vector<Ref<SceneObject>> roots;
    // Set as the last step of a build. Until then, leaving the scope destroys the roots.
    bool done = false;
    ~Build() {
        if (done) return;
        for (auto& r : roots) SceneObject::DestroyImmediate(r);
    }
};

/// A new object, inactive when it is a root (so that nothing below it starts before the whole
/// tree is there), else under parent.
Ref<SceneObject> MakeObject(const std::string& name, SceneObject* parent, const Ref<Transform>& outerParent,
                            const Ref<Scene>& scene, Build& build) {
    // A child is not deactivated here: its root is inactive, and that holds back the whole branch.
    if (parent) return SceneObject::CreateChild(name, parent->transform());
    Ref<Scene> where = scene;
    // The outer parent's scene wins over the scene argument, as a child belongs in the scene of
    // its parent.
    if (outerParent) where = outerParent->sceneObject()->scene();
    Ref<SceneObject> o = SceneObject::Create(name, where);
    o->SetActive(false);
    // Recorded before SetParent, so that a failure there still destroys the new object.
    build.roots.push_back(o);
    if (outerParent) o->transform()->SetParent(outerParent, false);
    return o;
}

/// A new component of a class that the table knows to be a component class.
Ref<Component> MakeComponent(const TypeInfo* type) {
    // The casts are unchecked. The type must be a component class with a create function, which
    // ReadComponent and Clone test beforehand.
    return Ref<Component>(static_cast<Component*>(static_cast<Object*>(type->create())));
}

void SetField(const TypeInfo* type, Object* self, const Reflect::Property& p, const Value& v) {
    // The setter takes its value from the argument list of a call, so the single value is passed
    // as a span of length 1.
    Reflect::ValueCall call(std::span<const Value>(&v, 1), self, type);
    p.set(call);
}

} // namespace

std::vector<Ref<SceneObject>> Template::InstantiateAll(Ref<Transform> parent, Ref<Scene> scene) {
    if (!IsAlive()) ThrowDestroyedHandle(this);
    if (parent && !parent->sceneObject()) throw ArgumentError("Instantiate: the parent is not in a scene");
    const Data& d = *data_;
    const std::size_t objectCount = d.objects.size();
    // One slot for each object, then one for each component, which is the numbering of
    // LocalRef::index. With 3 objects, component 1 is in slot 4.
    std::vector<Ref<Object>> made(objectCount + d.components.size());
    Build build;
    for (std::size_t i = 0; i < objectCount; ++i) {
        const TemplateObject& od = d.objects[i];
        // The parent's slot is filled already, since parents come before their children in the
        // list; -1 marks a root.
        SceneObject* up = od.parent >= 0
                              ? static_cast<SceneObject*>(made[static_cast<std::size_t>(od.parent)].Get())
                              : nullptr;
        Ref<SceneObject> o = MakeObject(od.name, up, parent, scene, build);
        // A root is inactive already and gets its stored state at the very end.
        if (up && !od.active) o->SetActive(false);
        if (od.tag != "Untagged") o->tag(od.tag);
        if (od.layer) o->layer(od.layer);
        if (od.hideFlags != HideFlags::None) o->hideFlags(od.hideFlags);
        Transform* t = o->RawTransform();
        if (od.position != Vector3{}) t->localPosition(od.position);
        if (od.rotation != Quaternion{}) t->localRotation(od.rotation);
        if (od.scale != Vector3::one()) t->localScale(od.scale);
        made[i] = o;
    }
    // Transforms first (a rectangle in place of the plain one), so that UI components find
    // theirs and every other component sees its object's final transform.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t k = 0; k < d.components.size(); ++k) {
            const TemplateComponent& cd = d.components[k];
            // Pass 0 takes Transform and the classes derived from it, pass 1 takes the rest.
            if (cd.type->IsA(Reflect::TypeOf<Transform>()) != (pass == 0)) continue;
            auto* o = static_cast<SceneObject*>(made[static_cast<std::size_t>(cd.object)].Get());
            Ref<Component> c = pass == 0 ? o->AddComponent(cd.type) : MakeComponent(cd.type);
            if (pass == 1) o->Attach(c, nullptr);
            if (!cd.enabled) c->enabled(false);
            // Stored by k and not appended, because the two passes fill the slots out of order.
            made[objectCount + k] = c;
        }
    // Turns a placeholder into this instance's own object. Anything else, such as a shared asset,
    // is returned as it is, which tells Remap to keep it.
    auto local = [&](Object* o) -> Object* {
        auto* ref = dynamic_cast<LocalRef*>(o);
        if (!ref) return o;
        Object* target = made[static_cast<std::size_t>(ref->index)].Get();
        // The id named an object but the field wants a component, so the index is an object's slot
        // and the downcast holds. If the object has no such component the result is null, and
        // Remap leaves an empty value.
        if (ref->want) {
            Ref<Component> c = static_cast<SceneObject*>(target)->GetComponent(ref->want);
            return c.Get();
        }
        return target;
    };
    for (std::size_t k = 0; k < d.components.size(); ++k) {
        const TemplateComponent& cd = d.components[k];
        Object* c = made[objectCount + k].Get();
        for (const TemplateField& f : cd.fields) {
            try {
                if (f.refs) {
                    // Remap writes into the value it is given, while the template's own value has
                    // to keep its placeholders for the next instance.
                    Value v = f.value;
                    TemplateDetail::Remap(v, local);
                    SetField(cd.type, c, *f.property, v);
                } else {
                    SetField(cd.type, c, *f.property, f.value);
                }
            } catch (const Error& e) {
                // The setter's error knows neither file nor field, so both are added here from
                // what was recorded at load.
                throw TemplateError(d.file, cd.path + "." + f.property->storedName, e.Message());
            }
        }
    }
    // A separate loop, so that a hook which follows a reference to another component finds that
    // one's fields set.
    for (std::size_t k = 0; k < d.components.size(); ++k)
        if (d.components[k].afterLoad) TemplateDetail::RunAfterLoad(made[objectCount + k].Get());
    // Everything is in place: now the tree comes to life.
    for (std::size_t r = 0; r < build.roots.size(); ++r) {
        const TemplateObject& od = d.objects[static_cast<std::size_t>(d.roots[r])];
        // Roots were recorded in the order of d.roots, so r fits both lists. Activating one root
        // can run callbacks that destroy a later one, hence the test.
        if (od.active && build.roots[r]->IsAlive()) build.roots[r]->SetActive(true);
    }
    build.done = true;
    // A member is not moved implicitly on return. The destructor of build sees done and leaves the
    // list alone.
    return std::move(build.roots);
}

Ref<SceneObject> Template::Instantiate(Ref<Transform> parent) {
    auto roots = InstantiateAll(std::move(parent), nullptr);
    // Further roots of a scene template are made too, and kept by their scene.
    return roots.empty() ? nullptr : roots.front();
}

Ref<Scene> Template::OpenScene(bool additive) {
    // Tested before the scene is opened, because the same test in InstantiateAll would come after
    // other scenes may have been closed.
    if (!IsAlive()) ThrowDestroyedHandle(this);
    Ref<Scene> scene = SceneManager::OpenScene(data_->name, additive);
    InstantiateAll(nullptr, scene);
    return scene;
}

// --- cloning ----------------------------------------------------------------------------------

Ref<SceneObject> Template::Clone(Ref<SceneObject> source, Ref<Transform> parent) {
    if (!source) source.Checked();
    if (source->IsDestroying()) throw StateError("Clone: '" + source->name() + "' is being destroyed");
    // The source tree, parents first, and the classes of its components: all checked before
    // anything is made.
    struct Node {
        SceneObject* object;
        int parent;
    };
    std::vector<Node> nodes{{source.Get(), -1}};
    // The list grows while it is walked, hence the indices. Children go to the end, so a parent
    // stands before them: a source with children A and B, and C below A, gives the parents -1, 0,
    // 0 and 1.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (const Ref<Transform>& child : nodes[i].object->RawTransform()->Children())
            if (SceneObject* co = child->Owner()) nodes.push_back({co, static_cast<int>(i)});
    std::vector<std::pair<Component*, const TypeInfo*>> sources;
    for (const Node& n : nodes)
        for (const Ref<Component>& c : n.object->Components()) {
            if (!c->IsAlive()) continue;
            // A plain transform comes with every object; a rectangle is made in its place below.
            const Component& component = *c;
            if (typeid(component) == typeid(Transform)) continue;
            const TypeInfo* type = Reflect::Registry::Find(typeid(component));
            if (!type || !type->create)
                throw NotSupportedError("Clone: the component " + c->TypeName() + " on '" + n.object->name() +
                                        "' cannot be made by the type table");
            sources.emplace_back(c.Get(), type);
        }

    std::unordered_map<const Object*, Object*> map;
    std::vector<Ref<SceneObject>> clones;
    Build build;
    // Without a given parent the copy becomes a sibling of the source, or a root in the same scene
    // when the source is a root.
    if (!parent && source->ParentObject()) parent = source->ParentObject()->transform();
    for (const Node& n : nodes) {
        SceneObject* up = n.parent >= 0 ? clones[static_cast<std::size_t>(n.parent)].Get() : nullptr;
        Ref<SceneObject> o = MakeObject(n.object->name(), up, parent, Ref<Scene>(source->RawScene()), build);
        if (up && !n.object->activeSelf()) o->SetActive(false);
        o->tag(n.object->tag());
        o->layer(n.object->layer());
        o->hideFlags(n.object->hideFlags());
        const Transform* from = n.object->RawTransform();
        if (typeid(*from) != typeid(Transform)) {
            // Before the children exist, so that they are placed in the copied rectangle.
            const Transform& kind = *from;
            o->Attach(MakeComponent(Reflect::Registry::Find(typeid(kind))), nullptr);
        }
        // Read after Attach, which may have put another transform in place of the first one.
        Transform* to = o->RawTransform();
        to->localPosition(from->localPosition());
        to->localRotation(from->localRotation());
        to->localScale(from->localScale());
        map[n.object] = o.Get();
        map[from] = to;
        clones.push_back(o);
    }
    std::vector<Ref<Component>> made;
    for (const auto& [c, type] : sources) {
        // This transform was attached in the loop above. It still takes its place in made, which
        // runs parallel to sources, so that its stored fields are copied below.
        if (dynamic_cast<Transform*>(c)) {
            made.emplace_back(static_cast<Transform*>(map[c]));
            continue;
        }
        Ref<Component> copy = MakeComponent(type);
        static_cast<SceneObject*>(map[c->Owner()])->Attach(copy, nullptr);
        if (!c->enabled()) copy->enabled(false);
        map[c] = copy.Get();
        made.push_back(copy);
    }
    // An object outside the source tree is not in the map and is returned unchanged, so source and
    // copy share it.
    auto inside = [&](Object* o) -> Object* {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    };
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto& [c, type] = sources[i];
        for (auto& [name, value] : Reflect::GetStored(type, c)) {
            TemplateDetail::Remap(value, inside);
            Reflect::SetStored(type, made[i].Get(), name.AsString(), value);
        }
    }
    for (auto& c : made) TemplateDetail::RunAfterLoad(c.Get());
    // The root was made inactive whatever the source's state, and takes that state here. A hook
    // may have destroyed it by now, hence the test.
    if (source->activeSelf() && build.roots.front()->IsAlive()) build.roots.front()->SetActive(true);
    build.done = true;
    return clones.front();
}

} // namespace Engine
