// RPSettingExcuter: what pushes one block's values into the scene. The manager makes one per block
// of the profile in force (the class its block's description names), runs Init at once, Excute
// every frame and LateExcute after the frame's updates when late application is on. An executor
// lives until the manager rebuilds its bundles.
//
// Excute re-applies only when the game quality changed or the manager's context was replaced
// since the last call, so OnExcute runs on the first frame after Init and then only on those
// changes.
#pragma once
#include "engine/base/object.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/post_processing.h"
#include "engine/reflect/annotations.h"
#include "render/settings/render_pipeline_settings.h"

namespace RPS {

/// What the manager hands its executors. Replacing it makes every executor re-apply once.
class SCRIPT() RPSettingContext final : public Engine::Object {
public:
    /// Never filled by the framework.
    PROPERTY Engine::Ref<Engine::Camera> baseCamera() const { return baseCamera_; }
    PROPERTY Engine::Ref<Engine::Light> baseLight() const { return baseLight_; }
    PROPERTY Engine::Ref<Engine::Volume> baseVolume() const { return baseVolume_; }

private:
    Engine::Ref<Engine::Camera> baseCamera_;
    Engine::Ref<Engine::Light> baseLight_;
    Engine::Ref<Engine::Volume> baseVolume_;
};

/// The game quality of the client settings (1 low to 3 high).
int CurrentGameQuality();

class SCRIPT() RPSettingExcuter : public Engine::Object {
public:
    virtual void Init() {}
    virtual void ResetHistory() { m_ResetHistory = true; }
    virtual void Release() { ResetHistory(); }
    /// Keeps the block; a block of another class than the executor's is a ConversionError.
    virtual void SetSettings(const Engine::Ref<RenderPipelineSettings>& settings) = 0;
    virtual void Excute(const Engine::Ref<RPSettingContext>& context) = 0;
    virtual void LateExcute(const Engine::Ref<RPSettingContext>& context) = 0;

    /// True at construction and after ResetHistory; nothing else reads it.
    bool m_ResetHistory = true;

protected:
    RPSettingExcuter() = default;
};

/// The executor of blocks of class T.
template <class T>
class RPSettingExcuter_ : public RPSettingExcuter {
public:
    Engine::Ref<T> settings;
    /// The game quality last applied.
    int CurrentRPSQuality = 0;
    /// The context last seen by Excute; none until then.
    Engine::Ref<RPSettingContext> Context;

    void SetSettings(const Engine::Ref<RenderPipelineSettings>& block) override {
        Engine::Ref<T> typed = Engine::Cast<T>(block);
        if (block && !typed)
            throw Engine::ConversionError("the block is a " + block->TypeName() + ", this executor applies " +
                                          Engine::Reflect::TypeOf<T>()->fullName);
        settings = typed;
    }
    void Init() override {
        RPSettingExcuter::Init();
        CurrentRPSQuality = CurrentGameQuality();
    }
    void Excute(const Engine::Ref<RPSettingContext>& context) override {
        int quality = CurrentGameQuality();
        if (CurrentRPSQuality == quality && context == Context) return;
        Context = context;
        CurrentRPSQuality = quality;
        OnExcute(context);
    }
    /// Does not record the context: only Excute does, so a new executor always gets its first
    /// OnExcute.
    void LateExcute(const Engine::Ref<RPSettingContext>& context) override { OnLateExcute(context); }
    virtual void OnExcute(const Engine::Ref<RPSettingContext>& context) {}
    virtual void OnLateExcute(const Engine::Ref<RPSettingContext>& context) {}

protected:
    /// The block, checked: an executor without one throws StateError.
    T& Block() const {
        if (!settings)
            throw Engine::StateError(std::string(Engine::Reflect::TypeOf<T>()->fullName) + ": no block set");
        return *settings;
    }
};

} // namespace RPS
