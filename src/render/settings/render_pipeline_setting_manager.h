// RenderPipelineSettingManager: keeps the render settings of the running game in force.
//
// It lives on the template "RPSettingManager", which the host start-up instantiates; the template
// also holds the scene camera, the main light and the post-processing volume it manages, and its
// base profile (sharedProfile). When it is created it applies a working copy of the base profile
// (the stored profile never changes). Scene components push override profiles with ChangeProfile
// and pop them by ticket; each stack entry holds the merge of everything below it and its own
// profile. Whenever the game quality changes it loads the asset "RPSettingQuality_{0}" of that
// quality and the executors re-apply what depends on it. It is found, never made on demand:
// Instance() is none until the template is instantiated.
//
//     auto ticket = RenderPipelineSettingManager::Instance()->ChangeProfile(fightProfile);
//     ...
//     RenderPipelineSettingManager::Instance()->ResetToDefaultProfile(ticket);
//
// Main thread only. The blocks that a merge copies belong to the manager: they are destroyed
// when their stack entry has gone; the working copy's blocks and the blocks of pushed profiles
// are left alone.
#pragma once
#include "core/singleton/mono_single_instance.h"
#include "engine/assets/bundle/asset_types.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/post_processing.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/reflect/annotations.h"
#include "render/settings/render_pipeline_setting_profile.h"
#include "render/settings/rp_setting_excuter.h"

#include <string>
#include <vector>

namespace RPS {

/// One block of the profile in force with its executor.
class SCRIPT() RPSettingBundle final : public Engine::Object {
public:
    /// The block's class must carry a description (ArgumentError otherwise).
    explicit RPSettingBundle(const Engine::Ref<RenderPipelineSettings>& settings);

    PROPERTY Engine::Ref<RenderPipelineSettings> settings() const { return settings_; }
    PROPERTY RPSSettingItemAttribute attribute() const { return attribute_; }
    /// Made on first use: the description's executor class, given the block.
    PROPERTY Engine::Ref<RPSettingExcuter> excuter();
    /// Releases the executor if one was made, then destroys the block.
    void Release();
    void ResetHistory();

    // C++'s typed forms: scripts read settings and excuter, which show their own class already.
    template <class T>
    NOSCRIPT Engine::Ref<T> CastSettings() const {
        return Engine::Cast<T>(settings_);
    }
    template <class T>
    NOSCRIPT Engine::Ref<T> CastRenderer() {
        return Engine::Cast<T>(excuter());
    }

private:
    Engine::Ref<RenderPipelineSettings> settings_;
    RPSSettingItemAttribute attribute_;
    Engine::Ref<RPSettingExcuter> m_Excuter;
};

/// The caps of one game quality: a data asset named "RPSettingQuality_{quality}", packed from a
/// file such as "RPSettingQuality_2.asset.json" ({"$type": "RPS.RenderPipelineQualityOverride", ...}).
class SCRIPT() RenderPipelineQualityOverride final : public Engine::BundleAsset {
public:
    STORED() int targetFrameRate = 30;
    STORED() bool softVegetation = false;
    STORED() bool useGlow = false;
    STORED() bool useBloomAndGaussianBlur = false;
    STORED() Engine::AntialiasingMode maxAntialiasingMode = Engine::AntialiasingMode::None;
    STORED() bool supportsHDR = false;
    STORED() bool supportsCameraSSAOTexture = false;
    STORED() bool supportsVolumetricLightScattering = false;
    STORED() bool supportsSoftLightFuzzyPost = false;
    STORED() Engine::LightRenderingMode additionalLightsRenderingMode = Engine::LightRenderingMode::Disabled;
    STORED() bool castShadows = false;
    /// 1 (none), 2, 4 or 8.
    STORED() int maxMSAASampleCount = 1;
    STORED() int maxColorGradingLutSize = 0;
};

class SCRIPT() RenderPipelineSettingManager final
    : public Util::SingleInstance::MonoSingleInstanceNoCreate<RenderPipelineSettingManager> {
public:
    /// A pushed profile: its ticket (a random GUID as text; "" is the empty ticket) and the merge of
    /// everything below it with it.
    struct SCRIPT() ProfileStackItem {
        std::string Ticket;
        Engine::Ref<RenderPipelineSettingProfile> Profile;
        /// The blocks of Profile that the merge copied (destroyed when the entry goes).
        NOSCRIPT std::vector<Engine::Ref<RenderPipelineSettings>> copies;
    };

    RenderPipelineSettingManager();
    ~RenderPipelineSettingManager() override;

    /// The manager placed in the open scene, or none.
    PROPERTY static Engine::Ref<RenderPipelineSettingManager> Instance() { return s_instance; }

    /// The game quality for which qualityOverride was loaded (0 before the first).
    int currentRPSQuality = 0;
    /// The base profile, set on the template.
    STORED() Engine::Ref<RenderPipelineSettingProfile> sharedProfile;
    /// The override asset of the current game quality, or none.
    Engine::Ref<RenderPipelineQualityOverride> qualityOverride;
    /// What keeps that asset loaded (the asset service's handle).
    Engine::Ref<Engine::Object> qualityOverrideHandle;
    STORED() Engine::Ref<Engine::Camera> _managedCamera;
    STORED() Engine::Ref<Engine::Light> _managedLight;
    STORED() Engine::Ref<Engine::Volume> _managedVolume;
    /// The override stack; index 0 is the top.
    std::vector<ProfileStackItem> runtimeStack;
    /// The top entry's ticket, or "".
    std::string runtimeTicket;

    PROPERTY Engine::Ref<Engine::Camera> managedCamera() const { return _managedCamera; }
    PROPERTY Engine::Ref<Engine::Light> managedLight() const { return _managedLight; }
    PROPERTY Engine::Ref<Engine::Volume> managedVolume() const { return _managedVolume; }
    /// The host's main camera, taken when the manager was created.
    PROPERTY Engine::Ref<Engine::Camera> UICamera() const { return _uiCamera; }
    PROPERTY bool haveBundlesBeenInited() const { return haveBundlesBeenInited_; }
    PROPERTY void haveBundlesBeenInited(bool on) { haveBundlesBeenInited_ = on; }
    /// The working copy of the base profile, made on first read.
    PROPERTY Engine::Ref<RenderPipelineSettingProfile> profile();
    PROPERTY void profile(const Engine::Ref<RenderPipelineSettingProfile>& p) { m_InternalProfile = p; }
    /// The working copy when it exists, else the base profile.
    PROPERTY Engine::Ref<RenderPipelineSettingProfile> profileRef() const {
        return m_InternalProfile ? m_InternalProfile : sharedProfile;
    }
    PROPERTY bool HasInstantiatedProfile() const { return !m_InternalProfile.IsNull(); }
    PROPERTY Engine::Ref<RPSettingContext> context() const { return m_Context; }

    /// Pushes an override profile (which must be given) and puts the merge in force; returns
    /// its ticket. Before the bundles exist the profile is pushed unmerged and nothing applied.
    std::string ChangeProfile(const Engine::Ref<RenderPipelineSettingProfile>& profile);
    /// Pops the entry of the ticket. The top's: the entry below (or the base) goes back in
    /// force. Another's: it leaves the stack and nothing is re-applied. "" or an unknown ticket
    /// change nothing.
    void ResetToDefaultProfile(const std::string& ticket);
    /// Puts p in force (merged over the top unless isDefault) and returns it; before the
    /// bundles exist, or with none, returns p and applies nothing.
    Engine::Ref<RenderPipelineSettingProfile> SetBundles(const Engine::Ref<RenderPipelineSettingProfile>& p,
                                                         bool isDefault);
    /// Re-applies an active camera block.
    void ResetRPCamera();
    /// The bundle of a block class in force (KeyError when absent).
    Engine::Ref<RPSettingBundle> GetBundle(const Engine::Reflect::TypeInfo* type) const;
    template <class T>
    Engine::Ref<RPSettingBundle> GetBundle() const {
        return GetBundle(Engine::Reflect::TypeOf<T>());
    }
    /// C++'s typed form; scripts: manager:GetBundle(Native.RPS.RPCameraSetting).settings.
    template <class T>
    NOSCRIPT Engine::Ref<T> GetSettings() const {
        return GetBundle<T>()->template CastSettings<T>();
    }
    /// The bundles in force, in order.
    PROPERTY std::vector<Engine::Ref<RPSettingBundle>> bundles() const;
    /// Makes context (none: a new empty one) the current context.
    void SetupContext(const Engine::Ref<RPSettingContext>& context);
    void RefreshQualityOverride();
    void ReleaseQualityOverride();
    void InitBundles();

    NOSCRIPT int ExecutionOrder() const override { return -10; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnRelease() override;

private:
    void DestroyCopies(ProfileStackItem& item);

    Engine::Ref<Engine::Camera> _uiCamera;
    Engine::Ref<RenderPipelineSettingProfile> m_InternalProfile;
    Engine::Ref<RPSettingContext> m_Context;
    std::vector<std::pair<const Engine::Reflect::TypeInfo*, Engine::Ref<RPSettingBundle>>> m_InternalBundles;
    bool haveBundlesBeenInited_ = false;
    std::uint64_t bundleVersion_ = 0; // changes whenever the bundles are rebuilt
};

/// Pushes its profile while it is enabled, and pops it when disabled.
class SCRIPT() RPSettingOverrider final : public Engine::Component {
public:
    STORED() Engine::Ref<RenderPipelineSettingProfile> overrideProfile;
    /// The ticket of the pushed profile ("" until then; kept after the pop).
    std::string ticket;
    /// Pushes the profile again (popping the one it holds first).
    void ResetRPSetting();

protected:
    void OnEnable() override { ResetRPSetting(); }
    void OnDisable() override;
};

/// Sets the managed camera's requiresSSRPTexture while enabled, and the opposite when disabled.
class SCRIPT() RPSettingOverriderChange final : public Engine::Component {
public:
    STORED() bool b_requiresSSRPTexture = true;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Engine::Ref<Engine::Camera> m_camera;
};

} // namespace RPS
