#include "resources/observer/resource_observer.h"

#include "core/app/game_start.h"
#include "engine/base/error.h"
#include "engine/scene/scene_object.h"

using Engine::Ref;
using Util::Resource::ResHander;
using Util::Resource::ResourceHelper;
using Util::Resource::ResourceManager;

ResourceObserver::~ResourceObserver() {
    // Destroyed without ever coming to life (a copy that stayed inactive): its counts still go
    // back, when its memory goes.
    if (GameStart::_IsApplicationPlaying) ReturnCounts();
}

void ResourceObserver::Init() {
    if (ResourceHander) {
        ResourceHander->_name.clear();
        ResourceHander->obj = nullptr;
    }
    _resourceList.clear();
    m_holdsCounts = false;
}

void ResourceObserver::AddHander(Ref<ResHander> hander) {
    if (!hander) return;
    _resourceList.push_back(std::move(hander));
    m_holdsCounts = true;
}

std::string ResourceObserver::LoadString(const std::string& name) {
    auto h = ResourceManager::Instance()->LoadResource<Engine::TextAsset>(name);
    AddHander(h);
    if (!h->_obj()) throw Engine::KeyError("LoadString: there is no text '" + name + "'");
    return h->_obj()->text();
}

void ResourceObserver::LoadStringAsync(const std::string& name,
                                       Engine::Callback<void(std::optional<std::string>)> onComplete,
                                       int priority, Engine::Callback<void(float)> onProgress) {
    AddHander(ResourceManager::Instance()->LoadResourceAsync<Engine::TextAsset>(
        name,
        [onComplete](Ref<Engine::TextAsset> t) {
            if (t)
                onComplete(t->text());
            else
                onComplete(std::nullopt);
        },
        priority, std::move(onProgress)));
}

Ref<Engine::Object> ResourceObserver::LoadAsset(const std::string& name) {
    auto h = ResourceManager::Instance()->LoadResource<Engine::Object>(name);
    AddHander(h);
    return h->obj;
}

void ResourceObserver::OnAfterLoad() {
    if (!ResourceHander && _resourceList.empty()) return; // an instance of a template: nothing yet
    // The stored handles are the original's objects: the copy takes copies of its own. Its own
    // handle names the object itself, as a reference inside a copied object does.
    if (ResourceHander) {
        ResourceHander = ResourceHander->Copy();
        if (Engine::Cast<Engine::SceneObject>(ResourceHander->obj) && Owner())
            ResourceHander->obj = Ref<Engine::Object>(Owner());
    }
    for (auto& h : _resourceList)
        if (h) h = h->Copy();
    TakeCounts();
}

void ResourceObserver::TakeCounts() {
    if (ResourceHander && ResourceHander->IsValid()) {
        if (ResourceHander->IsAB() && Owner()) ResourceHelper::AddInstance(sceneObject());
        ResourceHander->AddRefCount();
    }
    for (auto& h : _resourceList) h->AddRefCount();
    m_holdsCounts = true;
}

void ResourceObserver::ReturnCounts() {
    if (!m_holdsCounts) return;
    m_holdsCounts = false;
    ResourceHelper::RemoveInstance(Owner());
    if (ResourceHander && ResourceHander->IsValid()) ResourceHander->Release();
    for (auto& h : _resourceList) {
        if (h->IsValid())
            h->Release();
        else
            h->m_orphaned = true; // still loading: its count goes back when it arrives
    }
    _resourceList.clear();
}

void ResourceObserver::OnCreate() {
    if (ResourceHander && ResourceHander->IsValid() && ResourceHander->IsAB())
        ResourceHelper::AddInstance(sceneObject());
}

void ResourceObserver::OnDestroy() {
    ReturnCounts();
}
