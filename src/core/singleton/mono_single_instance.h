// The component singletons: services that live on a scene object of their own.
//
//   MonoSingleInstance<T>              made on first access on a new object named after T; dies
//                                      with its object (a scene change) or by Release.
//   MonoSingleInstanceDontDestroy<T>   the same, but its object is kept across scene loads; its
//                                      Release frees what the service holds and keeps the component.
//   MonoSingleInstanceNoCreate<T>      placed in a scene by its author and never made on demand;
//                                      Instance is none while that scene is not open.
//
// An instance whose object was destroyed counts as none, and the next access makes a new one.
// The first two enter themselves in the registry (InstanceManager) under their object's name
// when created, unless IsNeedRegister says otherwise. Subclasses put their set-up in OnAwake.
// Main thread only.
//
//     class AudioManager : public MonoSingleInstanceDontDestroy<AudioManager> {
//         void Release() override;   // frees the clips, keeps the component
//     protected:
//         void OnAwake() override;
//     };
#pragma once
#include "core/singleton/instance_manager.h"
#include "core/singleton/type_name.h"
#include "engine/base/log.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/scene_object.h"

namespace Util::SingleInstance {

template <class T>
class MonoSingleInstance : public Engine::Component, public InterfaceInstance {
public:
    /// The instance, or none (also once its object is destroyed).
    NOSCRIPT static inline Engine::Ref<T>& s_instance = *new Engine::Ref<T>();
    /// The name of the instance's scene object; empty before the first instance.
    static inline std::string s_name;

    PROPERTY static Engine::Ref<T> Instance() { return GetInstance(); }
    /// Makes the instance on a new scene object named after T when there is none.
    static Engine::Ref<T> GetInstance() {
        if (!s_instance) {
            auto object = Engine::SceneObject::Create(TypeNameOf<T>());
            s_name = object->name();
            object->template AddComponent<T>();
        }
        return s_instance;
    }

    std::string GetName() const override { return s_name; }

    /// Unregisters the instance and destroys its scene object at once; nothing when there is
    /// no instance. OnRelease is not called.
    void Release() final {
        if (!s_instance) return;
        Engine::Ref<Engine::Object> keep(this);
        InstanceManager::Unregister(*this);
        if (auto object = s_instance->sceneObject()) Engine::SceneObject::DestroyImmediate(object);
        s_instance = nullptr;
    }

    bool IsNeedRegister() const override { return true; }

protected:
    /// The end of creation.
    virtual void OnAwake() {}
    /// For subclasses; the base never calls it.
    virtual void OnRelease() {}

    void OnCreate() final {
        s_instance = GetComponent<T>();
        s_name = s_instance ? sceneObject()->name() : std::string();
        InstanceManager::Register(*this);
        OnAwake();
    }
};

template <class T>
class MonoSingleInstanceDontDestroy : public Engine::Component, public InterfaceInstance {
public:
    NOSCRIPT static inline Engine::Ref<T>& s_instance = *new Engine::Ref<T>();
    static inline std::string s_name;
    /// The transform of the object that GetInstance made; none for an instance placed in a scene.
    NOSCRIPT static inline Engine::Ref<Engine::Transform>& s_transform =
        *new Engine::Ref<Engine::Transform>();

    PROPERTY static Engine::Ref<T> Instance() { return GetInstance(); }
    /// Makes the instance on a new kept object named after T when there is none.
    static Engine::Ref<T> GetInstance() {
        if (!s_instance) {
            const std::string name = TypeNameOf<T>();
            auto object = Engine::SceneObject::Create(name);
            s_transform = object->transform();
            s_name = object->name();
            if (!object->template GetComponent<T>()) object->template AddComponent<T>();
            object->KeepAcrossLoads();
            if (!s_instance) Engine::Log::Plain("s_instance is null   type = " + name);
        }
        return s_instance;
    }
    static Engine::Ref<Engine::Transform> sTransform() { return s_transform; }

    std::string GetName() const override { return s_name; }
    /// Frees what the service holds; the component stays.
    void Release() override = 0;
    bool IsNeedRegister() const override { return true; }

protected:
    virtual void OnAwake() {}

    void OnCreate() final {
        s_instance = GetComponent<T>();
        s_name = sceneObject()->name();
        InstanceManager::Register(*this);
        if (s_instance && !transform()->Parent()) sceneObject()->KeepAcrossLoads();
        OnAwake();
    }
};

template <class T>
class MonoSingleInstanceNoCreate : public Engine::Component {
public:
    /// The instance placed in the open scene, or none.
    NOSCRIPT static inline Engine::Ref<T>& s_instance = *new Engine::Ref<T>();

    /// Never makes an instance.
    PROPERTY static Engine::Ref<T> Instance() { return s_instance; }
    static Engine::Ref<T> GetInstance() { return s_instance; }

    Engine::Ref<Engine::Transform> mTransform() const { return m_transform; }

protected:
    /// Subclasses that override it call the base first.
    void OnCreate() override {
        s_instance = GetComponent<T>();
        m_transform = transform();
    }
    /// Subclasses that override it call the base.
    void OnDestroy() override {
        if (s_instance) OnRelease();
        s_instance = nullptr;
        m_transform = nullptr;
    }
    /// Called when the instance is destroyed.
    virtual void OnRelease() = 0;

    /// The component's own transform, cached at creation.
    Engine::Ref<Engine::Transform> m_transform;
};

} // namespace Util::SingleInstance
