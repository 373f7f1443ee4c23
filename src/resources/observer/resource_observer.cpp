/*
 * Loads assets on behalf of one scene object and gives their reference counts back when that
 * object goes. Loads end in AddHander, which appends the handle to _resourceList; m_holdsCounts
 * records that there is something to return. OnAfterLoad gives a copied object handles of its own
 * and counts them through TakeCounts, and ReturnCounts undoes this from OnDestroy or, failing
 * that, the destructor. The material methods change a renderer through property blocks kept per
 * renderer, but read from its shared materials.
 */
#include "resources/observer/resource_observer.h"

#include "core/app/game_start.h"
#include "core/log/debug_helper.h"
#include "engine/base/error.h"
#include "engine/base/format.h"
#include "engine/scene/scene_object.h"

using Engine::Ref;
using Util::Resource::ResHander;
using Util::Resource::ResourceHelper;
using Util::Resource::ResourceManager;

// After an ordinary OnDestroy the flag m_holdsCounts is already down, so the call here does
// nothing and no count is returned twice.
ResourceObserver::~ResourceObserver() {
    // Destroyed without ever coming to life (a copy that stayed inactive): its counts still go
    // back, when its memory goes.
    if (GameStart::_IsApplicationPlaying) ReturnCounts();
}

// Empties the handle object in place, so whoever shares that ResHander sees it emptied too. With
// m_holdsCounts down, a later ReturnCounts returns nothing for what was dropped here.
void ResourceObserver::Init() {
    if (ResourceHander) {
        ResourceHander->_name.clear();
        ResourceHander->obj = nullptr;
    }
    _resourceList.clear();
    m_holdsCounts = false;
}

// Takes over the count that came with the load: nothing is added here, and ReturnCounts releases
// once per entry. Duplicates stay: an asset loaded twice has two entries and gets two releases.
void ResourceObserver::AddHander(Ref<ResHander> hander) {
    if (!hander) return;
    _resourceList.push_back(std::move(hander));
    m_holdsCounts = true;
}

// The handle is listed before the text is tested, so it is still released with the object when
// this throws.
std::string ResourceObserver::LoadString(const std::string& name) {
    auto h = ResourceManager::Instance()->LoadResource<Engine::TextAsset>(name);
    AddHander(h);
    if (!h->_obj()) throw Engine::KeyError("LoadString: there is no text '" + name + "'");
    return h->_obj()->text();
}

// The handle is listed at once, while the load may still be running; that is what lets
// ReturnCounts mark it orphaned if the object goes first. The inner callback holds only its copy
// of onComplete, not the observer.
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

Ref<Engine::Sprite> ResourceObserver::LoadSprite(const std::string& name) {
    return LoadResource<Engine::Sprite>(name);
}

Ref<Engine::Texture> ResourceObserver::LoadTexture(const std::string& name) {
    return LoadResource<Engine::Texture>(name);
}

Ref<Engine::Material> ResourceObserver::LoadMat(const std::string& name) {
    return LoadResource<Engine::Material>(name);
}

Ref<Engine::AudioClip> ResourceObserver::LoadAudioClip(const std::string& name) {
    return LoadResource<Engine::AudioClip>(name);
}

void ResourceObserver::LoadSpriteAsync(const std::string& name,
                                       Engine::Callback<void(Ref<Engine::Sprite>)> onComplete, int priority,
                                       Engine::Callback<void(float)> onProgress) {
    LoadResourceAsync<Engine::Sprite>(name, std::move(onComplete), priority, std::move(onProgress));
}

void ResourceObserver::LoadTextureAsync(const std::string& name,
                                        Engine::Callback<void(Ref<Engine::Texture>)> onComplete, int priority,
                                        Engine::Callback<void(float)> onProgress) {
    LoadResourceAsync<Engine::Texture>(name, std::move(onComplete), priority, std::move(onProgress));
}

void ResourceObserver::LoadMatAsync(const std::string& name,
                                    Engine::Callback<void(Ref<Engine::Material>)> onComplete, int priority,
                                    Engine::Callback<void(float)> onProgress) {
    LoadResourceAsync<Engine::Material>(name, std::move(onComplete), priority, std::move(onProgress));
}

void ResourceObserver::LoadAOCAsync(
    const std::string& name, Engine::Callback<void(Ref<Engine::AnimatorOverrideController>)> onComplete,
    int priority, Engine::Callback<void(float)> onProgress) {
    LoadResourceAsync<Engine::AnimatorOverrideController>(name, std::move(onComplete), priority,
                                                          std::move(onProgress));
}

void ResourceObserver::LoadPlayableAsync(const std::string& name,
                                         Engine::Callback<void(Ref<Engine::TimelineAsset>)> onComplete,
                                         int priority, Engine::Callback<void(float)> onProgress) {
    LoadResourceAsync<Engine::TimelineAsset>(name, std::move(onComplete), priority, std::move(onProgress));
}

// One block serves every slot of a renderer, so callers must fill it with GetPropertyBlock for
// their slot before writing to it.
Ref<Engine::MaterialPropertyBlock> ResourceObserver::TryGetMatPro(Ref<Engine::Renderer> renderer) {
    if (!renderer) throw Engine::ArgumentNullError("TryGetMatPro: no renderer");
    Ref<Engine::MaterialPropertyBlock>& block = _materialPropertyBlockDict[renderer];
    if (!block) block = Engine::MakeRef<Engine::MaterialPropertyBlock>();
    return block;
}

// The block is read, changed and set back in that order. Without the read, setting slot 1 after
// slot 0 would carry over what slot 0 left in the shared block and lose slot 1's own values.
void ResourceObserver::ChangeMatTexture(Ref<Engine::Renderer> renderer, const std::string& tetName,
                                        const std::string& shaderTexName, int matIndex) {
    Ref<Engine::Texture> texture = LoadTexture(tetName);
    Ref<Engine::MaterialPropertyBlock> block = TryGetMatPro(renderer);
    renderer->GetPropertyBlock(block, matIndex);
    block->SetTexture(shaderTexName, texture);
    renderer->SetPropertyBlock(block, matIndex);
}

void ResourceObserver::ChangeMatColor(Ref<Engine::Renderer> renderer, Engine::Color color,
                                      const std::string& shaderColorName, int matIndex) {
    Ref<Engine::MaterialPropertyBlock> block = TryGetMatPro(renderer);
    renderer->GetPropertyBlock(block, matIndex);
    block->SetColor(shaderColorName, color);
    renderer->SetPropertyBlock(block, matIndex);
}

// With two materials, matIndex 0 and 1 can succeed, while 2, -1 or an empty slot gives the warning
// and none. The sign is tested before the cast, since -1 as std::size_t would be a huge number. A
// missing renderer throws instead of warning.
Ref<Engine::Material> ResourceObserver::SlotMaterial(const Ref<Engine::Renderer>& renderer,
                                                     const char* warning, const std::string& name,
                                                     int matIndex) {
    if (!renderer) throw Engine::ArgumentNullError("no renderer to read a material of");
    const auto& materials = renderer->sharedMaterials();
    if (matIndex >= 0 && static_cast<std::size_t>(matIndex) < materials.size() && materials[matIndex])
        return materials[matIndex];
    Util::DebugTools::DebugHelper::LogWarning(
        Engine::Format(warning, renderer->sceneObject()->name(), name, matIndex),
        Util::DebugTools::DebugTypeEnum::Base);
    return nullptr;
}

// Reads the material itself, so a texture set by ChangeMatTexture, which lives in the property
// block, does not show up here.
Ref<Engine::Texture> ResourceObserver::GetMatTexture(Ref<Engine::Renderer> renderer,
                                                     const std::string& shaderTexName, int matIndex) {
    Ref<Engine::Material> m = SlotMaterial(
        renderer, "GetMatTexture failed {0} shaderTexName = {1}  matIndex = {2}", shaderTexName, matIndex);
    return m ? m->GetTexture(shaderTexName) : nullptr;
}

Engine::Color ResourceObserver::GetMatColor(Ref<Engine::Renderer> renderer,
                                            const std::string& shaderColorName, int matIndex) {
    Ref<Engine::Material> m = SlotMaterial(
        renderer, "GetMatColor failed {0} shaderColorName = {1}  matIndex = {2}", shaderColorName, matIndex);
    return m ? m->GetColor(shaderColorName) : Engine::Color(1, 1, 1, 1);
}

// The handles must be copied before TakeCounts: ReturnCounts releases through them and sets
// m_orphaned, and with shared handles the end of the copy would alter the original's. An original
// with two loaded assets thus yields a copy with two handles of its own, each counted once more
// and released once when the copy goes.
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

// Lowers the flag first, so a second call stops at the guard. ResourceHander stays set afterwards,
// but with the flag down it is not released again.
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

// Takes no reference count: those come with the loads or from TakeCounts.
void ResourceObserver::OnCreate() {
    if (ResourceHander && ResourceHander->IsValid() && ResourceHander->IsAB())
        ResourceHelper::AddInstance(sceneObject());
}

void ResourceObserver::OnDestroy() {
    ReturnCounts();
}
