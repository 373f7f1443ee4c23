// SceneObject: a named node of a scene, holding a Transform and components.
//
// Objects belong to their scene: they live until destroyed (or until their scene is closed).
// Destroy() ends an object and its children at the end of the frame, DestroyImmediate() at once;
// either may be called from any callback, twice is harmless. A destroyed object's handles test
// false and throw when used; its memory stays until the end of the frame and while handles exist.
//
//     auto hero = SceneObject::Create("Hero");
//     auto body = hero->AddComponent<Body>();      // OnCreate and OnEnable run inside this call
//     hero->transform()->SetParent(world->transform());
//     hero->SetActive(false);                      // OnDisable; its sequences end
#pragma once
#include "engine/reflect/annotations.h"
#include "engine/reflect/type_info.h"
#include "engine/reflect/value.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Engine {

class Scene;

/// Names for the 32 layers; layer 0 is "Default", 5 is "UI".
class SCRIPT() Layers {
public:
    static std::string LayerToName(int layer);
    static int NameToLayer(std::string_view name); // -1 when unknown
    static void SetName(int layer, std::string name);
};

/// Flags that keep an object out of view. HideInHierarchy leaves a root object out of its
/// scene's listing (Scene::GetRootObjects, rootCount); searches by name or tag and the frame
/// still reach it. DontSave marks an object that code makes for its own use, not as part of the
/// scene (the engine writes no scene files, so nothing else reads it). Combine them with |;
/// scripts get the numbers.
enum class SCRIPT() HideFlags { None = 0, HideInHierarchy = 1, DontSave = 2, HideAndDontSave = 3 };
constexpr HideFlags operator|(HideFlags a, HideFlags b) noexcept {
    return static_cast<HideFlags>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr HideFlags operator&(HideFlags a, HideFlags b) noexcept {
    return static_cast<HideFlags>(static_cast<int>(a) & static_cast<int>(b));
}

class SCRIPT() SceneObject final : public Object {
public:
    /// A new active object at the root of scene (none: the active scene).
    static Ref<SceneObject> Create(std::string name = "New Object", Ref<Scene> scene = nullptr);
    /// A new object as the last child of parent, at its parent's place (local placement zero):
    /// active in the hierarchy as its parent is. Refuses a parent being destroyed.
    static Ref<SceneObject> CreateChild(std::string name, const Ref<Transform>& parent);
    ~SceneObject() override;

    PROPERTY const std::string& name() const noexcept { return name_; }
    PROPERTY void name(std::string n) { name_ = std::move(n); }
    PROPERTY const std::string& tag() const noexcept { return tag_; }
    PROPERTY void tag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const noexcept { return tag_ == t; }
    PROPERTY int layer() const noexcept { return layer_; }
    PROPERTY void layer(int layer); // 0 to 31, else OutOfRangeError
    PROPERTY HideFlags hideFlags() const noexcept { return hideFlags_; }
    PROPERTY void hideFlags(HideFlags flags); // other bits than the named ones: OutOfRangeError

    PROPERTY bool activeSelf() const noexcept { return activeSelf_; }
    /// Active itself and every object above it.
    PROPERTY bool activeInHierarchy() const noexcept { return activeInHierarchy_; }
    void SetActive(bool active);

    PROPERTY Ref<Transform> transform() const noexcept { return transform_; }
    NOSCRIPT Transform* RawTransform() const noexcept { return transform_.Get(); }
    PROPERTY Ref<Scene> scene() const;
    NOSCRIPT Scene* RawScene() const noexcept { return scene_; }

    /// Adds a component. Required components (a nested `using Requires = std::tuple<A, B>;`) are
    /// added first when missing. On an active object OnCreate and OnEnable run inside the call,
    /// after setup (if given) has set the stored fields.
    template <class T, class... Args>
    Ref<T> AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        if constexpr (requires { typename T::Requires; })
            AddRequired(static_cast<typename T::Requires*>(nullptr));
        Ref<T> c = MakeRef<T>(std::forward<Args>(args)...);
        Attach(c, nullptr);
        return c;
    }
    /// Adds a component of a bound class, made by the type table (scripts pass the class:
    /// o:AddComponent(T)). Refuses a type that is no component class or cannot be made. The
    /// class's required components (its Requires) are not known to the table: add them first.
    /// A transform class (a UI rectangle) replaces the plain transform; asked for the kind of
    /// transform the object has, it gives that one.
    Ref<Component> AddComponent(const Reflect::TypeInfo* type);
    /// Attaches a component made elsewhere (the type table, templates). setup runs before
    /// OnCreate. A class derived from Transform (a UI rectangle) replaces the object's plain
    /// transform, keeping its placement, parent and children; handles to the old one test false.
    NOSCRIPT void Attach(const Ref<Component>& component, const std::function<void(Component&)>& setup);

    // The same searches for scripts, by bound class; none is an ArgumentNullError (a class
    // name misspelt in a script reads as none).
    Ref<Component> GetComponent(const Reflect::TypeInfo* type) const;
    std::vector<Ref<Component>> GetComponents(const Reflect::TypeInfo* type) const;
    Ref<Component> GetComponentInChildren(const Reflect::TypeInfo* type, bool includeInactive = false) const;
    std::vector<Ref<Component>> GetComponentsInChildren(const Reflect::TypeInfo* type,
                                                        bool includeInactive = false) const;
    Ref<Component> GetComponentInParent(const Reflect::TypeInfo* type, bool includeInactive = false) const;

    /// Calls the method of that name on every live component of this object that has one
    /// (through the type table, with the arguments converted as a script's would be), in
    /// adding order; returns how many were called. A component that fails is logged and the
    /// others are still called. With requireReceiver, none having it is an error (KeyError).
    /// "OnCreate" and "OnStart" without arguments run that set-up callback of every component
    /// again (each counts as called), as a pool does for an object it hands out once more.
    int SendMessage(std::string_view method, VARIADIC std::vector<Value> args);
    int SendMessageOptions(std::string_view method, bool requireReceiver, VARIADIC std::vector<Value> args);
    /// SendMessage on this object and every active object below it.
    int BroadcastMessage(std::string_view method, VARIADIC std::vector<Value> args);

    /// The first component that is a T (in adding order); none when there is none.
    template <class T>
    Ref<T> GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.Get()); t && t->IsAlive()) return Ref<T>(t);
        return nullptr;
    }
    template <class T>
    std::vector<Ref<T>> GetComponents() const {
        std::vector<Ref<T>> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.Get()); t && t->IsAlive()) out.emplace_back(t);
        return out;
    }
    /// Searches this object, then its descendants depth first.
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const {
        Ref<T> found;
        VisitDown(includeInactive, [&](const SceneObject& o) {
            found = o.GetComponent<T>();
            return !found.IsNull();
        });
        return found;
    }
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<Ref<T>> out;
        VisitDown(includeInactive, [&](const SceneObject& o) {
            for (auto& c : o.GetComponents<T>()) out.push_back(c);
            return false;
        });
        return out;
    }
    /// Searches this object, then its ancestors.
    template <class T>
    Ref<T> GetComponentInParent(bool includeInactive = false) const {
        for (const SceneObject* o = this; o; o = o->ParentObject())
            if (includeInactive || o->activeInHierarchy())
                if (auto c = o->GetComponent<T>()) return c;
        return nullptr;
    }
    NOSCRIPT const std::vector<Ref<Component>>& Components() const noexcept { return components_; }

    /// Keeps this root object when other scenes are closed (it moves to the kept scene).
    void KeepAcrossLoads();

    /// Ends obj (a SceneObject or a Component) at the end of this frame.
    static void Destroy(const Ref<Object>& obj);
    /// Ends obj now: its OnDisable and OnDestroy run inside this call.
    static void DestroyImmediate(const Ref<Object>& obj);

    /// An active object by name, or by path "a/b" from a root; none when missing.
    static Ref<SceneObject> Find(std::string_view nameOrPath);
    static Ref<SceneObject> FindWithTag(std::string_view tag);
    static std::vector<Ref<SceneObject>> FindObjectsWithTag(std::string_view tag);

    NOSCRIPT SceneObject* ParentObject() const noexcept;
    bool IsDestroying() const noexcept { return destroying_; }

    /// Depth first from this object; stops when visit returns true.
    NOSCRIPT bool VisitDown(bool includeInactive, const std::function<bool(const SceneObject&)>& visit) const;

private:
    friend class Scene;
    friend class Transform;
    friend class ComponentRuntime;
    explicit SceneObject(std::string name);

    template <class... R>
    void AddRequired(std::tuple<R...>*) {
        (
            [&] {
                if (GetComponent<R>().IsNull()) AddComponent<R>();
            }(),
            ...);
    }

    void ReplaceTransform(const Ref<Transform>& t);
    void RefreshActive(); // recomputes the effective flag of this subtree and syncs components
    void DestroyNow();
    void RemoveComponent(Component* c);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    HideFlags hideFlags_ = HideFlags::None;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    bool destroyQueued_ = false;
    Scene* scene_ = nullptr;
    Ref<Transform> transform_;
    std::vector<Ref<Component>> components_;
};

template <class T>
Ref<T> Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : Ref<T>();
}

} // namespace Engine
