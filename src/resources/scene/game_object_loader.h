// GameObjectLoader: turns loaded templates into live instances, each carrying a resource
// observer whose handle owns the load's count; it can also queue instantiations so that at most
// one runs per frame. SceneLoader: the host game's "scenes", templates of kind Scene; loading one
// instantiates it and then destroys the one that was current.
//
// Queued tasks that are still waiting when the loader goes are dropped without callbacks, and
// give back the counts of their loads. Main thread only.
#pragma once
#include "core/singleton/mono_single_instance.h"
#include "engine/assets/template.h"
#include "resources/asset/resource_manager.h"

#include <deque>

class ResourceObserver;

namespace Util::Resource {

/// A component on a template's root that finishes each new instance once the instance carries
/// its resource observer (the host game's language swapping). CreateInstantiate calls it.
class InstanceInit {
public:
    virtual ~InstanceInit() = default;
    virtual void InitInstance(const Engine::Ref<::ResourceObserver>& ob) = 0;
};

class SCRIPT() GameObjectLoader_Task final : public Engine::Object {
public:
    Engine::Ref<Engine::Template> go;
    std::string name;
    Engine::Callback<void(Engine::Ref<Engine::Object>)> completeAction;
    Engine::Ref<Engine::Object> par;
    bool instantiateInWorldSpace = false;
    /// The record whose count the load took; the instance's handle takes it over.
    NOSCRIPT Engine::Ref<AssetInfo> info;

    /// Instantiates through the loader, then tells completeAction.
    void Start();
    /// Gives back the load's count without instantiating (the task is dropped).
    NOSCRIPT void Drop();
};

class SCRIPT() GameObjectLoader final : public SingleInstance::MonoSingleInstance<GameObjectLoader> {
public:
    /// Instantiates now: the instance is named name, carries an observer whose handle (the
    /// template's name, the instance itself) owns the load, and joins the set of instances. A
    /// parent that is gone gives no parent.
    static Engine::Ref<Engine::Object> CreateInstantiate(const Engine::Ref<Engine::Template>& go,
                                                         const std::string& name,
                                                         Engine::Ref<Engine::Object> parent,
                                                         bool instantiateInWorldSpace);
    NOSCRIPT static Engine::Ref<Engine::SceneObject>
    CreateInstantiate(const Engine::Ref<Engine::Template>& go, const std::string& name,
                      const Engine::Ref<Engine::Object>& parent, bool instantiateInWorldSpace,
                      const Engine::Ref<AssetInfo>& info);
    /// Queues an instantiation for a later frame.
    static void CreateInstantiateAsync(const Engine::Ref<Engine::Template>& go, const std::string& name,
                                       Engine::Callback<void(Engine::Ref<Engine::Object>)> completeAction,
                                       Engine::Ref<Engine::Object> parent, bool instantiateInWorldSpace);
    NOSCRIPT static void Queue(Engine::Ref<GameObjectLoader_Task> task);

    NOSCRIPT std::size_t Waiting() const noexcept { return taskList.size(); }

protected:
    void OnUpdate() override;
    void OnDestroy() override;

private:
    std::deque<Engine::Ref<GameObjectLoader_Task>> taskList;
};

class SCRIPT() SceneLoader {
public:
    /// The current scene instance (none after it was destroyed).
    PROPERTY static Engine::Ref<Engine::Object> CurScenePrefab() { return m_CurScenePrefab; }
    static void LoadScene(Engine::Ref<AssetInfo> info);
    static void loadSceneAsync(Engine::Ref<AssetInfo> info,
                               Engine::Callback<void(Engine::Ref<Engine::Object>)> onComplete,
                               Engine::Callback<void(float)> onProgress);
    static void unLoadScene(Engine::Ref<AssetInfo> info);

private:
    static inline Engine::Ref<Engine::Object> m_CurScenePrefab;
};

/// The scene object behind a script's value: a scene object, or a component's object.
Engine::Ref<Engine::SceneObject> AsSceneObject(const Engine::Ref<Engine::Object>& o);
/// The transform behind a script's value.
Engine::Ref<Engine::Transform> AsTransform(const Engine::Ref<Engine::Object>& o);

} // namespace Util::Resource
