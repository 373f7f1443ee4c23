// ResourceObserver: ties asset handles to the life of a scene object. What is loaded through it
// is released when the object is destroyed; an object copied from another takes its own
// references, once, as the copy is made, and returns them when it is destroyed (also when it was
// never active). Every instance the asset service makes carries one, with the handle that owns
// the instance's load.
//
//     local ob = panel:GetComponent(Native.ResourceObserver)
//     local text = ob:LoadString("intro")          -- released with the panel
//
// A load still running when the object is destroyed gives its count back when it arrives, and
// its callback is not called. Main thread only.
#pragma once
#include "engine/assets/template.h"
#include "engine/graphics/material.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/sprite.h"
#include "engine/graphics/texture.h"
#include "engine/media/audio_clip.h"
#include "engine/scene/component.h"
#include "resources/asset/resource_manager.h"

#include <unordered_map>
#include <vector>

class SCRIPT() ResourceObserver final : public Engine::Component, public Engine::AfterLoad {
public:
    ~ResourceObserver() override;

    /// The handle of the object itself (instances: the template's name, the instance). Stored, so
    /// that a copy of the object starts from the same handles (and then makes them its own).
    STORED() Engine::Ref<Util::Resource::ResHander> ResourceHander;

    /// Empties the handle of the object and the list, without releasing.
    void Init();
    void AddHander(Engine::Ref<Util::Resource::ResHander> hander);

    /// The text of a text asset; throws when there is none.
    std::string LoadString(const std::string& name);
    /// onComplete gets the text, or none when there is no such asset.
    void LoadStringAsync(const std::string& name,
                         Engine::Callback<void(std::optional<std::string>)> onComplete, int priority,
                         Engine::Callback<void(float)> onProgress);
    /// Any asset by name (a template, a clip, a data asset), released with the object.
    Engine::Ref<Engine::Object> LoadAsset(const std::string& name);
    /// Typed loads, released with the object; none when there is no such asset of that kind.
    Engine::Ref<Engine::Sprite> LoadSprite(const std::string& name);
    Engine::Ref<Engine::Texture> LoadTexture(const std::string& name);
    Engine::Ref<Engine::Material> LoadMat(const std::string& name);
    Engine::Ref<Engine::AudioClip> LoadAudioClip(const std::string& name);
    /// onComplete gets the asset, or none.
    void LoadSpriteAsync(const std::string& name,
                         Engine::Callback<void(Engine::Ref<Engine::Sprite>)> onComplete, int priority,
                         Engine::Callback<void(float)> onProgress);
    void LoadTextureAsync(const std::string& name,
                          Engine::Callback<void(Engine::Ref<Engine::Texture>)> onComplete, int priority,
                          Engine::Callback<void(float)> onProgress);
    void LoadMatAsync(const std::string& name,
                      Engine::Callback<void(Engine::Ref<Engine::Material>)> onComplete, int priority,
                      Engine::Callback<void(float)> onProgress);
    void LoadAOCAsync(const std::string& name,
                      Engine::Callback<void(Engine::Ref<Engine::AnimatorOverrideController>)> onComplete,
                      int priority, Engine::Callback<void(float)> onProgress);
    /// A timeline.
    void LoadPlayableAsync(const std::string& name,
                           Engine::Callback<void(Engine::Ref<Engine::TimelineAsset>)> onComplete,
                           int priority, Engine::Callback<void(float)> onProgress);

    /// Sets the texture tetName (loaded through this observer) as shaderTexName for one material
    /// slot of the renderer, through the renderer's property block: the materials stay as they are.
    void ChangeMatTexture(Engine::Ref<Engine::Renderer> renderer, const std::string& tetName,
                          const std::string& shaderTexName, int matIndex);
    /// The texture property of the renderer's material in that slot; none (and a warning) for a
    /// slot it does not have.
    Engine::Ref<Engine::Texture> GetMatTexture(Engine::Ref<Engine::Renderer> renderer,
                                               const std::string& shaderTexName, int matIndex);
    /// The same as ChangeMatTexture for a colour.
    void ChangeMatColor(Engine::Ref<Engine::Renderer> renderer, Engine::Color color,
                        const std::string& shaderColorName, int matIndex);
    /// The colour property of the renderer's material in that slot; opaque white (and a warning)
    /// for a slot it does not have.
    Engine::Color GetMatColor(Engine::Ref<Engine::Renderer> renderer, const std::string& shaderColorName,
                              int matIndex);
    /// The renderer's property block of this observer, made on first use.
    Engine::Ref<Engine::MaterialPropertyBlock> TryGetMatPro(Engine::Ref<Engine::Renderer> renderer);

    template <class T>
    NOSCRIPT Engine::Ref<T> LoadResource(const std::string& name) {
        auto h = Util::Resource::ResourceManager::Instance()->LoadResource<T>(name);
        AddHander(h);
        return h->_obj();
    }
    template <class T>
    NOSCRIPT void LoadResourceAsync(const std::string& name,
                                    Engine::Callback<void(Engine::Ref<T>)> onComplete, int priority = 0,
                                    Engine::Callback<void(float)> onProgress = nullptr) {
        AddHander(Util::Resource::ResourceManager::Instance()->LoadResourceAsync<T>(
            name, std::move(onComplete), priority, std::move(onProgress)));
    }

    /// The handles loaded through this observer.
    NOSCRIPT const std::vector<Engine::Ref<Util::Resource::ResHander>>& Handles() const noexcept {
        return _resourceList;
    }
    /// Marks the observer as holding its handles' counts (its instance's handle was just given).
    NOSCRIPT void HoldCounts() { m_holdsCounts = true; }
    /// A copy's fields are set: its handles become its own, counted once, now.
    NOSCRIPT void OnAfterLoad() override;

    /// The handles of the assets loaded through this observer (stored for copies, as above).
    STORED() std::vector<Engine::Ref<Util::Resource::ResHander>> _resourceList;

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void TakeCounts();
    void ReturnCounts();
    /// The material of the renderer's slot, or none after the warning (renderer, property, slot).
    Engine::Ref<Engine::Material> SlotMaterial(const Engine::Ref<Engine::Renderer>& renderer,
                                               const char* warning, const std::string& name, int matIndex);
    bool m_holdsCounts = false;
    std::unordered_map<Engine::Ref<Engine::Renderer>, Engine::Ref<Engine::MaterialPropertyBlock>>
        _materialPropertyBlockDict;
};
