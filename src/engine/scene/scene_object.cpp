/*
 * Builds scene objects, keeps their active state in step with the hierarchy, finds them, sends
 * them messages and takes them apart. The tree itself lives in the transforms: an object reaches
 * its parent and children through its transform, while a scene lists just the roots. Changes to
 * activity or components end in ComponentRuntime::Sync, which fires the life-cycle callbacks.
 * Since those callbacks may alter the tree, the code that runs them walks copies and checks each
 * entry again before using it. Destruction is either queued through Destroy or done at once
 * through DestroyNow, which ends by burying the object and its components so that they outlive the
 * current frame.
 */
#include "engine/scene/scene_object.h"

#include "engine/base/error.h"
#include "engine/base/log.h"
#include "engine/reflect/value_call.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene.h"

#include <array>

namespace Engine {

namespace {
// Slots not set here start out empty and count as unnamed; SetName can fill or replace any of the
// 32.
std::array<std::string, 32>& LayerNames() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n{};
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
} // namespace

std::string Layers::LayerToName(int layer) {
    if (layer < 0 || layer > 31) return {};
    return LayerNames()[layer];
}
int Layers::NameToLayer(std::string_view name) {
    // Without this, an empty name would match the first unnamed slot and return it as a layer.
    if (name.empty()) return -1;
    // If two layers share a name, the lower number wins.
    for (int i = 0; i < 32; ++i)
        if (LayerNames()[i] == name) return i;
    return -1;
}
void Layers::SetName(int layer, std::string name) {
    if (layer < 0 || layer > 31) throw OutOfRangeError("a layer is 0 to 31");
    LayerNames()[layer] = std::move(name);
}

SceneObject::SceneObject(std::string name)
    : name_(std::move(name)) {}
SceneObject::~SceneObject() = default;

// With no scene given, the object goes to the active one, and the call throws if there is none.
// The transform is always the first component, and the object is listed as a root before any
// callback runs.
Ref<SceneObject> SceneObject::Create(std::string name, Ref<Scene> scene) {
    if (scene.IsNull()) scene = SceneManager::GetActiveScene();
    if (!scene) throw StateError("no scene is open to hold '" + name + "'");
    Ref<SceneObject> o(new SceneObject(std::move(name)));
    o->scene_ = scene.Get();
    o->transform_ = MakeRef<Transform>();
    o->transform_.Get()->owner_ = o.Get();
    // Object and transform refer to each other from here on; DestroyNow clears holder_ to break
    // the link.
    o->transform_.Get()->holder_ = o;
    o->components_.push_back(o->transform_);
    scene->AddRoot(o.Get());
    // Must be set before Sync, which decides by the current state which callbacks are due.
    o->activeInHierarchy_ = true;
    ComponentRuntime::Sync(o->transform_.Get());
    return o;
}

// The child takes its scene and active state from the parent and is not added to the scene's
// roots. A parent being destroyed is refused, so its teardown gains no new children this way.
Ref<SceneObject> SceneObject::CreateChild(std::string name, const Ref<Transform>& parent) {
    Transform* p = parent.Checked();
    SceneObject* up = p->Owner();
    if (!up || up->destroying_)
        throw StateError("CreateChild: the parent is not in a scene or is being destroyed");
    Ref<SceneObject> o(new SceneObject(std::move(name)));
    o->scene_ = up->scene_;
    o->transform_ = MakeRef<Transform>();
    Transform* t = o->transform_.Get();
    t->owner_ = o.Get();
    t->holder_ = o;
    t->parent_ = p;
    p->children_.push_back(o->transform_);
    o->components_.push_back(o->transform_);
    o->activeInHierarchy_ = up->activeInHierarchy_;
    ComponentRuntime::Sync(t);
    return o;
}

void SceneObject::layer(int layer) {
    if (layer < 0 || layer > 31) throw OutOfRangeError("a layer is 0 to 31, not " + std::to_string(layer));
    layer_ = layer;
}

void SceneObject::hideFlags(HideFlags flags) {
    // Rejects any bit outside the two flags: 4, or 5 (1 plus 4), throws, while 0 clears both.
    if ((static_cast<int>(flags) & ~static_cast<int>(HideFlags::HideAndDontSave)) != 0)
        throw OutOfRangeError("hide flags are HideInHierarchy (1) and DontSave (2), not " +
                              std::to_string(static_cast<int>(flags)));
    hideFlags_ = flags;
}

Ref<Scene> SceneObject::scene() const {
    return Ref<Scene>(scene_);
}

// Null for a root, and also for an object that has no transform.
SceneObject* SceneObject::ParentObject() const noexcept {
    Transform* p = transform_.IsNull() ? nullptr : transform_.Get()->parent_;
    return p ? p->owner_ : nullptr;
}

void SceneObject::SetActive(bool active) {
    if (!IsAlive()) ThrowDestroyedHandle(this);
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActive();
}

// Recomputes the cached activeInHierarchy_ from the object's own switch and its parent's cached
// value, then brings components and children in line. The parent must therefore be up to date
// first, which is why the walk goes downwards. A root counts as active only while it belongs to a
// scene.
void SceneObject::RefreshActive() {
    // A callback may drop the last other reference to this object, so one is held until the walk
    // ends.
    Ref<SceneObject> keep(this);
    SceneObject* parent = ParentObject();
    bool now =
        activeSelf_ && !destroying_ && IsAlive() && (parent ? parent->activeInHierarchy_ : scene_ != nullptr);
    bool was = activeInHierarchy_;
    activeInHierarchy_ = now;
    // Sequences stop on all components before the first callback of the switch-off runs.
    if (was && !now) {
        for (auto& c : components_) ComponentRuntime::StopSequencesOf(c.Get());
    }
    // Callbacks may change anything; each step looks at the state as it is then.
    auto comps = components_;
    for (auto& c : comps) {
        // An earlier callback may have removed this component or cleared its owner.
        if (c.Get()->Owner() != this) continue;
        ComponentRuntime::Sync(c.Get());
    }
    if (transform_.IsNull()) return;
    auto children = transform_.Get()->children_;
    for (auto& child : children) {
        if (child.Get()->parent_ != transform_.Get() || !child.Get()->owner_) continue;
        SceneObject* co = child.Get()->owner_;
        // Reads activeInHierarchy_ afresh, not the local value, since a callback may have switched
        // this object again.
        bool expected = co->activeSelf_ && activeInHierarchy_;
        // Recurses when the child's cached state is out of date or when this object itself
        // flipped. If a parent goes from active to inactive, a child that was switched off already
        // is still visited, though its own value stays false. When neither holds, the subtree is
        // skipped.
        if (co->activeInHierarchy_ != expected || was != now) co->RefreshActive();
    }
}

// Sets the owner and lists the component before OnAttached, so the callback can already reach its
// object. The setup function runs next and Sync last, so that OnCreate and OnEnable see the values
// setup has written. A transform takes the other route, since it replaces the existing one instead
// of being added.
void SceneObject::Attach(const Ref<Component>& component, const std::function<void(Component&)>& setup) {
    if (!IsAlive()) ThrowDestroyedHandle(this);
    if (component.IsNull()) throw ArgumentNullError("Attach: no component");
    if (destroying_) throw StateError("cannot add a component to '" + name_ + "' while it is destroyed");
    if (component->owner_) throw StateError("the component is attached already");
    if (auto* t = dynamic_cast<Transform*>(component.Get())) {
        // A specialised transform (a UI rectangle) takes the place of the plain one.
        const Transform& current = *transform_.Get();
        const Transform& offered = *t;
        // Compares exact types: the swap goes ahead only if the present transform is the plain
        // class and the offered one is derived from it. A second specialised transform, or another
        // plain one, throws.
        if (typeid(current) != typeid(Transform) || typeid(offered) == typeid(Transform))
            throw StateError("an object has one transform");
        ReplaceTransform(Ref<Transform>(t));
        if (setup) setup(*component);
        return;
    }
    component->owner_ = this;
    components_.push_back(component);
    component->OnAttached();
    if (setup) setup(*component);
    ComponentRuntime::Sync(component.Get());
}

// Puts t in the old transform's place in every structure that names it: the children's parent
// links, the parent's child list, the component list and transform_. All of that is done before
// the old one is destroyed, so callbacks find a complete tree.
void SceneObject::ReplaceTransform(const Ref<Transform>& t) {
    // Keeps the old transform alive once the lists below no longer refer to it.
    Ref<Transform> old = transform_;
    Transform* o = old.Get();
    Transform* n = t.Get();
    n->owner_ = this;
    n->holder_ = std::move(o->holder_);
    n->parent_ = o->parent_;
    n->children_ = std::move(o->children_);
    o->children_.clear();
    for (auto& c : n->children_) c.Get()->parent_ = n;
    n->localPosition_ = o->localPosition_;
    n->localRotation_ = o->localRotation_;
    n->localScale_ = o->localScale_;
    // Swapped in place, so the object keeps its position among its siblings.
    if (n->parent_)
        for (auto& sibling : n->parent_->children_)
            if (sibling.Get() == o) sibling = t;
    // Also in place: the transform stays where it was in the component list.
    for (auto& c : components_)
        if (c.Get() == o) c = t;
    transform_ = t;
    o->parent_ = nullptr;
    // The owner is cleared only afterwards, so the old transform still has its object while its
    // destroy callbacks run.
    ComponentRuntime::DestroyComponent(o);
    o->owner_ = nullptr;
    n->Invalidate();
    ComponentRuntime::Sync(n);
    n->OnParentChanged(false);
}

// Only unlists the component, without callbacks; one that is not listed is ignored.
void SceneObject::RemoveComponent(Component* c) {
    for (auto it = components_.begin(); it != components_.end(); ++it) {
        if (it->Get() == c) {
            components_.erase(it);
            return;
        }
    }
}

// Visits the object first, then its children in order, each with its whole subtree. A visitor that
// returns true ends the entire walk, and the result tells whether one did. Without
// includeInactive, an inactive object hides everything below it. The child lists are walked
// directly, so a visitor must not add, remove or move children.
bool SceneObject::VisitDown(bool includeInactive,
                            const std::function<bool(const SceneObject&)>& visit) const {
    if (!includeInactive && !activeInHierarchy_) return false;
    if (visit(*this)) return true;
    if (transform_.IsNull()) return false;
    for (auto& child : transform_.Get()->children_)
        if (child.Get()->owner_ && child.Get()->owner_->VisitDown(includeInactive, visit)) return true;
    return false;
}

void SceneObject::KeepAcrossLoads() {
    if (!IsAlive()) ThrowDestroyedHandle(this);
    if (ParentObject() != nullptr) {
        Log::Warning("KeepAcrossLoads only works for root objects: '" + name_ + "'");
        return;
    }
    Ref<Scene> kept = SceneManager::KeptScene();
    if (scene_ == kept.Get()) return;
    // Taking the object out of its old scene's roots may release the last reference before AddRoot
    // takes a new one.
    Ref<SceneObject> keep(this);
    if (scene_) scene_->RemoveRoot(this);
    kept->AddRoot(this);
    // The whole subtree moves with its root.
    VisitDown(true, [&](const SceneObject& o) {
        const_cast<SceneObject&>(o).scene_ = kept.Get();
        // False keeps the walk going, so every descendant gets the new scene.
        return false;
    });
}

// Queues the work instead of doing it here. An object already queued or being destroyed is
// ignored, so repeated calls queue it once.
void SceneObject::Destroy(const Ref<Object>& obj) {
    if (!obj) return;
    if (auto* o = dynamic_cast<SceneObject*>(obj.Get())) {
        if (o->destroyQueued_ || o->destroying_) return;
        o->destroyQueued_ = true;
    }
    ComponentRuntime::QueueDestroy(obj);
}

// Objects go through the full teardown of DestroyNow. A component gets its callbacks first, while
// it still has its owner and its place in the list, and is then unlisted and detached. A transform
// is refused with a warning, and any other kind of object throws.
void SceneObject::DestroyImmediate(const Ref<Object>& obj) {
    if (!obj) return;
    if (auto* o = dynamic_cast<SceneObject*>(obj.Get())) {
        o->DestroyNow();
        return;
    }
    if (auto* c = dynamic_cast<Component*>(obj.Get())) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Warning("a transform cannot be destroyed on its own; destroy its object");
            return;
        }
        // Read before the callbacks run, so the component can be taken off the list of the object
        // it belonged to at the start.
        SceneObject* owner = c->Owner();
        ComponentRuntime::DestroyComponent(c);
        if (owner) owner->RemoveComponent(c);
        c->owner_ = nullptr;
        return;
    }
    throw ArgumentError("Destroy: '" + obj->TypeName() + "' is not a scene object or component");
}

// Tears the object down from the leaves up: children, then components, then the links to parent
// and scene. Calling it again during or after the teardown does nothing.
void SceneObject::DestroyNow() {
    if (destroying_ || !IsAlive()) return;
    Ref<SceneObject> keep(this);
    // Set before anything else: from here on Attach and CreateChild refuse this object,
    // RefreshActive computes it as inactive, and a nested call returns at once.
    destroying_ = true;
    // Children first; a callback may add children meanwhile, so repeat until none is left.
    for (;;) {
        // A copy, since each destroyed child detaches itself from this list.
        std::vector<Ref<Transform>> children = transform_.Get()->children_;
        bool any = false;
        for (auto& child : children) {
            if (child.Get()->owner_ && !child.Get()->owner_->destroying_) {
                child.Get()->owner_->DestroyNow();
                any = true;
            }
        }
        if (!any) break;
    }
    // Cleared before the components go, so their destroy callbacks find the object inactive.
    activeInHierarchy_ = false;
    for (;;) {
        auto comps = components_;
        bool any = false;
        for (auto& c : comps) {
            // Skips what an earlier pass or a callback has already destroyed. The loop ends after
            // a pass that finds nothing to do, so components added to the list meanwhile are
            // caught too.
            if (c.Get()->IsAlive() && !c.Get()->destroying_) {
                ComponentRuntime::DestroyComponent(c.Get());
                any = true;
            }
        }
        if (!any) break;
    }
    // Out of the hierarchy and the scene. The components and children stay reachable from this
    // object until its memory goes, but all of them test false.
    Ref<Transform> parent(transform_.Get()->parent_);
    transform_.Get()->DetachFromParent();
    // A parent that is itself being destroyed gets no notice. Destroying a tree of three levels
    // thus tells only the parent of the topmost object.
    if (parent && parent->IsAlive() && parent->Owner() && !parent->Owner()->IsDestroying())
        parent->OnChildrenChanged();
    for (auto& child : transform_.Get()->children_) child.Get()->parent_ = nullptr;
    transform_.Get()->children_.clear();
    if (scene_) scene_->RemoveRoot(this);
    scene_ = nullptr;
    for (auto& c : components_) c.Get()->owner_ = nullptr;
    // The references held by the scene and the lists are going away; burying keeps the memory
    // valid until the end of the frame for code still using it.
    ComponentRuntime::Bury(Ref<Object>(this));
    for (auto& c : components_) ComponentRuntime::Bury(c);
    components_.clear();
    // Breaks the mutual link between object and transform set up at creation.
    if (!transform_.IsNull()) transform_.Get()->holder_ = nullptr;
    // Comes last, because IsAlive is tested by the steps and callbacks before it.
    MarkDestroyed();
}

namespace {
// The part before the first slash must name an active root, and the rest is looked up below it:
// "Car/Wheel/Bolt" takes the root "Car" and asks its transform for "Wheel/Bolt". If that fails or
// the target is inactive, the search goes on to the next root of the same name.
Ref<SceneObject> FindByPath(std::string_view path) {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& scene : SceneManager::OpenScenes()) {
        for (auto& root : scene->Roots()) {
            if (!root->activeInHierarchy() || root->name() != first) continue;
            if (slash == std::string_view::npos) return root;
            auto t = root->transform()->Find(path.substr(slash + 1));
            if (t && t->sceneObject()->activeInHierarchy()) return t->sceneObject();
        }
    }
    return nullptr;
}
} // namespace

// A name without a slash is searched at every depth, scene by scene in opening order, and the
// first active match wins. One leading slash is dropped first, so "/Car/Wheel" is looked up as
// "Car/Wheel".
Ref<SceneObject> SceneObject::Find(std::string_view nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    if (nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
    if (nameOrPath.find('/') != std::string_view::npos) return FindByPath(nameOrPath);
    Ref<SceneObject> found;
    for (auto& scene : SceneManager::OpenScenes()) {
        for (auto& root : scene->Roots()) {
            root->VisitDown(false, [&](const SceneObject& o) {
                if (o.name() != nameOrPath) return false;
                found = Ref<SceneObject>(const_cast<SceneObject*>(&o));
                return true;
            });
            if (found) return found;
        }
    }
    return nullptr;
}

// Only objects active in the hierarchy are found, in depth-first order within each root. The
// visitor returns false even on a match, so the walk collects them all.
std::vector<Ref<SceneObject>> SceneObject::FindObjectsWithTag(std::string_view tag) {
    std::vector<Ref<SceneObject>> out;
    for (auto& scene : SceneManager::OpenScenes())
        for (auto& root : scene->Roots())
            root->VisitDown(false, [&](const SceneObject& o) {
                if (o.tag() == tag) out.emplace_back(const_cast<SceneObject*>(&o));
                return false;
            });
    return out;
}

Ref<SceneObject> SceneObject::FindWithTag(std::string_view tag) {
    auto all = FindObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

// --- By bound class, for scripts and templates ------------------------------------------------

namespace {
// Turns a missing type or one not derived from Component into an error that names the calling
// method.
const Reflect::TypeInfo* NeedComponentType(const Reflect::TypeInfo* type, const char* what) {
    if (!type) throw ArgumentNullError(std::string(what) + ": no type given (is the class bound?)");
    if (type->kind != Reflect::TypeKind::Class || !type->IsA(Reflect::TypeOf<Component>()))
        throw ArgumentError(std::string(what) + ": " + type->fullName + " is not a component class");
    return type;
}
} // namespace

// Makes the component through its bound type and hands it to Attach, so the same rules and
// callbacks apply as for one attached from C++.
Ref<Component> SceneObject::AddComponent(const Reflect::TypeInfo* type) {
    NeedComponentType(type, "AddComponent");
    if (type->IsA(Reflect::TypeOf<Transform>())) {
        // A rectangle in place of the plain transform, or the one the object has.
        if (type == Reflect::TypeOf<Transform>()) throw StateError("an object has one transform");
        // Asking again for a transform kind the object already has returns the present one.
        // Otherwise a new one is made below and Attach swaps it in.
        if (type->isInstance(RawTransform())) return transform();
    }
    if (!type->create)
        throw NotSupportedError("AddComponent: " + std::string(type->fullName) + " cannot be made");
    if (!IsAlive()) ThrowDestroyedHandle(this);
    // Held by a reference at once, so the throw below does not leave it without an owner.
    Ref<Object> made(static_cast<Object*>(type->create()));
    Ref<Component> c(dynamic_cast<Component*>(made.Get()));
    if (c.IsNull())
        throw ArgumentError("AddComponent: " + std::string(type->fullName) + " made no component");
    Attach(c, nullptr);
    return c;
}

Ref<Component> SceneObject::GetComponent(const Reflect::TypeInfo* type) const {
    NeedComponentType(type, "GetComponent");
    for (auto& c : components_)
        if (c.Get()->IsAlive() && type->isInstance(c.Get())) return c;
    return nullptr;
}

std::vector<Ref<Component>> SceneObject::GetComponents(const Reflect::TypeInfo* type) const {
    NeedComponentType(type, "GetComponents");
    std::vector<Ref<Component>> out;
    for (auto& c : components_)
        if (c.Get()->IsAlive() && type->isInstance(c.Get())) out.push_back(c);
    return out;
}

// The object itself is searched before its children, and the walk stops at the first hit.
Ref<Component> SceneObject::GetComponentInChildren(const Reflect::TypeInfo* type,
                                                   bool includeInactive) const {
    NeedComponentType(type, "GetComponentInChildren");
    Ref<Component> found;
    VisitDown(includeInactive, [&](const SceneObject& o) {
        found = o.GetComponent(type);
        return !found.IsNull();
    });
    return found;
}

std::vector<Ref<Component>> SceneObject::GetComponentsInChildren(const Reflect::TypeInfo* type,
                                                                 bool includeInactive) const {
    NeedComponentType(type, "GetComponentsInChildren");
    std::vector<Ref<Component>> out;
    VisitDown(includeInactive, [&](const SceneObject& o) {
        for (auto& c : o.GetComponents(type)) out.push_back(c);
        return false;
    });
    return out;
}

// Starts at the object itself. An inactive object is passed over, but the climb goes on to its
// parents.
Ref<Component> SceneObject::GetComponentInParent(const Reflect::TypeInfo* type, bool includeInactive) const {
    NeedComponentType(type, "GetComponentInParent");
    for (const SceneObject* o = this; o; o = o->ParentObject())
        if (includeInactive || o->activeInHierarchy())
            if (auto c = o->GetComponent(type)) return c;
    return nullptr;
}

int SceneObject::SendMessage(std::string_view method, std::vector<Value> args) {
    return SendMessageOptions(method, false, std::move(args));
}

// Calls the named method on each component that has it and returns how many were called. A
// receiver that throws is logged and still counted, and the others get their turn. Receivers are
// optional unless requireReceiver is set, in which case a count of zero throws.
int SceneObject::SendMessageOptions(std::string_view method, bool requireReceiver, std::vector<Value> args) {
    if (!IsAlive()) ThrowDestroyedHandle(this);
    int called = 0;
    Ref<SceneObject> keep(this);
    // The set-up callbacks answer to their own names, so that whoever reuses an object (a pool)
    // can have every component set itself up again as a new one would.
    const bool create = method == "OnCreate" && args.empty();
    const bool start = method == "OnStart" && args.empty();
    const auto comps = components_; // a receiver may add or destroy components
    for (const auto& c : comps) {
        // An earlier receiver may have destroyed this component or detached it from the object.
        if (!c.Get()->IsAlive() || c.Get()->Owner() != this) continue;
        if (create || start) {
            ++called;
            try {
                create ? c.Get()->OnCreate() : c.Get()->OnStart();
            } catch (const std::exception& e) {
                Log::Exception(e);
            }
            continue;
        }
        const Reflect::TypeInfo* type = Reflect::DynamicType(c.Get());
        const Reflect::Method* m = type ? type->FindMethod(method) : nullptr;
        // Components without the method, or with a static one of that name, are not counted as
        // receivers.
        if (!m || (m->flags & Reflect::kStatic)) continue;
        ++called;
        try {
            Reflect::CallMember(type, c.Get(), method, args);
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    }
    if (called == 0 && requireReceiver)
        throw KeyError("SendMessage " + std::string(method) + " has no receiver on '" + name_ + "'");
    return called;
}

// Gathers the active objects of the subtree before sending anything, since a receiver may change
// the tree and VisitDown does not allow for that. An object destroyed by an earlier receiver is
// skipped, but one merely switched off meanwhile still gets the message. The result adds up the
// calls on all objects, and zero is not an error.
int SceneObject::BroadcastMessage(std::string_view method, std::vector<Value> args) {
    if (!IsAlive()) ThrowDestroyedHandle(this);
    std::vector<Ref<SceneObject>> objects;
    VisitDown(false, [&](const SceneObject& o) {
        objects.emplace_back(const_cast<SceneObject*>(&o));
        return false;
    });
    int called = 0;
    for (auto& o : objects)
        if (o->IsAlive()) called += o->SendMessageOptions(method, false, args);
    return called;
}

} // namespace Engine
