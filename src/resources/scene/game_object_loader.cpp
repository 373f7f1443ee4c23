/*
 * Builds named instances from templates and moves the count of the load behind each template into
 * the handle on the instance's observer. Direct calls and queued tasks both end in the
 * five-argument CreateInstantiate; a queued task carries the count in its info until Start hands
 * it on or Drop gives it back. Scene changes go through ResourceHelper and share one static
 * current instance, which is replaced when a load completes.
 */
#include "resources/scene/game_object_loader.h"

#include "core/app/game_start.h"
#include "core/log/debug_helper.h"
#include "engine/base/log.h"
#include "resources/bundle/asset_bundle_handle.h"
#include "resources/observer/resource_observer.h"

namespace Util::Resource {

using DebugTools::DebugHelper;
using Engine::Ref;

// A null or destroyed object, or one of any other kind, gives null, so callers need only one test.
Ref<Engine::SceneObject> AsSceneObject(const Ref<Engine::Object>& o) {
    if (!o) return nullptr;
    if (auto so = Engine::Cast<Engine::SceneObject>(o)) return so;
    if (auto c = Engine::Cast<Engine::Component>(o)) return c->sceneObject();
    return nullptr;
}

Ref<Engine::Transform> AsTransform(const Ref<Engine::Object>& o) {
    auto so = AsSceneObject(o);
    return so ? so->transform() : nullptr;
}

void GameObjectLoader_Task::Start() {
    // Keeps the task alive through completeAction, which may drop the last other reference to it.
    Ref<GameObjectLoader_Task> keep(this);
    Ref<Engine::SceneObject> instance =
        GameObjectLoader::CreateInstantiate(go, name, par, instantiateInWorldSpace, info);
    // The instance's handle has the count now; clearing this before the callback keeps a later
    // Drop from releasing it a second time.
    info = nullptr;
    completeAction(instance);
}

void GameObjectLoader_Task::Drop() {
    if (info && GameStart::_IsApplicationPlaying) AssetStroage::Release(info->Path());
    info = nullptr;
}

Ref<Engine::Object> GameObjectLoader::CreateInstantiate(const Ref<Engine::Template>& go,
                                                        const std::string& name, Ref<Engine::Object> parent,
                                                        bool instantiateInWorldSpace) {
    return CreateInstantiate(go, name, parent, instantiateInWorldSpace, nullptr);
}

Ref<Engine::SceneObject> GameObjectLoader::CreateInstantiate(const Ref<Engine::Template>& go,
                                                             const std::string& name,
                                                             const Ref<Engine::Object>& parent,
                                                             bool instantiateInWorldSpace,
                                                             const Ref<AssetInfo>& info) {
    // A parent that has gone meanwhile gives no parent (its handle tests false).
    Ref<Engine::Transform> par = AsTransform(parent);
    Ref<Engine::SceneObject> instance;
    // Only a live parent needs the two steps; without one, both settings come down to Instantiate
    // with a null parent.
    if (par && instantiateInWorldSpace) {
        instance = go->Instantiate(nullptr);
        instance->transform()->SetParent(par, true);
    } else {
        instance = go->Instantiate(par);
    }
    instance->name(name);
    Ref<ResourceObserver> ob = instance->GetComponent<ResourceObserver>();
    if (!ob) ob = instance->AddComponent<ResourceObserver>();
    ob->Init();
    auto handle = Engine::MakeRef<ResHander>(name);
    handle->obj = instance;
    handle->m_loadedInfo = info;
    ob->ResourceHander = handle;
    // Called only once the handle, with its object and load record, is attached to the observer.
    ob->HoldCounts();
    // InstanceInit is not a component type, so each component is tested by dynamic_cast; those
    // that implement it receive an observer that already has its handle.
    for (const Ref<Engine::Component>& c : instance->GetComponents<Engine::Component>())
        if (auto* init = dynamic_cast<InstanceInit*>(c.Get())) init->InitInstance(ob);
    ResourceHelper::AddInstance(instance);
    return instance;
}

void GameObjectLoader::CreateInstantiateAsync(const Ref<Engine::Template>& go, const std::string& name,
                                              Engine::Callback<void(Ref<Engine::Object>)> completeAction,
                                              Ref<Engine::Object> parent, bool instantiateInWorldSpace) {
    auto task = Engine::MakeRef<GameObjectLoader_Task>();
    task->go = go;
    task->name = name;
    task->completeAction = std::move(completeAction);
    task->par = std::move(parent);
    task->instantiateInWorldSpace = instantiateInWorldSpace;
    Queue(task);
}

void GameObjectLoader::Queue(Ref<GameObjectLoader_Task> task) {
    Instance()->taskList.push_back(std::move(task));
}

void GameObjectLoader::OnUpdate() {
    if (taskList.empty()) return;
    // Taken off the queue before it runs, since completeAction may queue more; with three tasks
    // waiting, the third starts on the third update.
    Ref<GameObjectLoader_Task> task = std::move(taskList.front());
    taskList.pop_front();
    task->Start();
}

void GameObjectLoader::OnDestroy() {
    // Dropped without callbacks; their loads' counts go back.
    auto waiting = std::move(taskList);
    taskList.clear();
    for (auto& t : waiting) t->Drop();
}

void SceneLoader::LoadScene(Ref<AssetInfo> info) {
    Ref<Engine::Object> instance = ResourceHelper::LoadGameObject(info->Name(), nullptr, false);
    if (m_CurScenePrefab) ResourceHelper::DestroyGameObject(m_CurScenePrefab);
    m_CurScenePrefab = instance;
}

void SceneLoader::loadSceneAsync(Ref<AssetInfo> info, Engine::Callback<void(Ref<Engine::Object>)> onComplete,
                                 Engine::Callback<void(float)> onProgress) {
    ResourceHelper::LoadGameObjectAsync(
        info->Name(),
        [onComplete](Ref<Engine::Object> instance) {
            // Reads the current instance at completion, not at the request: if loads A and B
            // overlap and B ends first, A then destroys B's instance and becomes current.
            if (m_CurScenePrefab) ResourceHelper::DestroyGameObject(m_CurScenePrefab);
            m_CurScenePrefab = instance;
            onComplete(m_CurScenePrefab);
        },
        std::move(onProgress), nullptr, false);
}

void SceneLoader::unLoadScene(Ref<AssetInfo> info) {
    if (!m_CurScenePrefab) return;
    Ref<Engine::SceneObject> current = AsSceneObject(m_CurScenePrefab);
    // Matched by instance name, so a current scene renamed after loading is reported instead of
    // destroyed.
    if (current && current->name() == info->Name()) {
        ResourceHelper::DestroyGameObject(m_CurScenePrefab);
        return;
    }
    DebugHelper::LogError(info->Name() + " is not curScenePrefab " +
                          (current ? current->name() : std::string()));
}

} // namespace Util::Resource
