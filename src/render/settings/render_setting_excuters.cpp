// The seven executors: what each block does to the scene.
#include "engine/base/log.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/system_info.h"
#include "engine/scene/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "render/device/game_render_settings.h"
#include "render/settings/render_host.h"
#include "render/settings/render_pipeline_setting_manager.h"
#include "render/settings/rp_camera_setting.h"
#include "render/settings/rp_environment_setting.h"
#include "render/settings/rp_light_setting.h"
#include "render/settings/rp_pipeline_setting.h"
#include "render/settings/rp_post_processing_setting.h"
#include "render/settings/rp_projected_shadow_setting.h"
#include "render/settings/rp_ui_setting.h"

#include <algorithm>
#include <cmath>

namespace RPS {

using Engine::Ref;

namespace {

// For steps that cannot work without a manager; who opens the error text. Steps that can do
// without one call Instance() themselves and test the result.
Ref<RenderPipelineSettingManager> Manager(const char* who) {
    auto m = RenderPipelineSettingManager::Instance();
    if (!m) throw Engine::StateError(std::string(who) + ": there is no render setting manager");
    return m;
}

// Both values are local, so they count from the parent of the transform, if it has one.
void Place(Engine::Transform& t, const Vector3Parameter& position, const Vector3Parameter& euler) {
    t.localPosition(position.value);
    t.localEulerAngles(euler.value);
}

} // namespace

// ---- camera ----

void RPCameraSetting::RPCameraExcuter::Init() {
    RPSettingExcuter_::Init();
    const RPCameraSetting& b = Block();
    // The camera is kept in _cam, which the later steps reuse without asking the manager again.
    // ApplyQualityCaps and OnLateExcute do nothing while it is empty.
    _cam = Manager("the camera block")->managedCamera();
    if (!_cam) throw Engine::StateError("the camera block: the manager has no camera");
    Engine::Camera& cam = *_cam;
    Place(*cam.transform(), b.localPosition, b.localEulerAngles);
    cam.orthographic(b.orthographic.value);
    // Only the value that fits the projection is written; the other keeps whatever the camera had.
    if (b.orthographic.value)
        cam.orthographicSize(b.orthographicSize.value);
    else
        cam.fieldOfView(b.fieldOfView.value);
    cam.clearFlags(b.clearFlags.value);
    cam.backgroundColor(b.backgroundColor.value);
    cam.cullingMask(b.cullingMask.value);
    cam.nearClipPlane(b.nearClipPlane.value);
    cam.farClipPlane(b.farClipPlane.value);
    cam.renderingPath(static_cast<int>(b.renderingPath.value));
    auto& data = cam.pipelineData();
    data.renderPostProcessing = b.enablePostProcessing.value;
    cam.allowHDR(b.allowHDR.value);
    cam.allowMSAA(b.allowMSAA.value);
    cam.allowDynamicResolution(b.allowDynamicResolution.value);
    // Fixed for every camera block; no parameter controls it.
    cam.useOcclusionCulling(false);
    data.onlyRenderUI = b.onlyRenderUI.value;
    data.softVegetation = b.softVegetation.value;
    data.antialiasingQuality = 0;
    // Comes last because a quality override replaces the softVegetation value written from the
    // block just above.
    ApplyQualityCaps();
}

void RPCameraSetting::RPCameraExcuter::ApplyQualityCaps() {
    auto manager = RenderPipelineSettingManager::Instance();
    if (!manager || !_cam) return;
    const auto& q = manager->qualityOverride;
    // Without a quality override the block's antialiasing mode is not applied either.
    if (!q) return;
    auto& data = _cam->pipelineData();
    // These three take the override's value outright, whatever the block or the camera had.
    data.softVegetation = q->softVegetation;
    data.useGlow = q->useGlow;
    data.useBloomAndGaussianBlur = q->useBloomAndGaussianBlur;
    // The smaller enum value wins, so the override acts as a ceiling: a block mode of 2 under a
    // maximum of 1 gives 1, and a block mode of 0 stays 0.
    data.antialiasing = std::min(Block().antialiasingMode.value, q->maxAntialiasingMode);
}

void RPCameraSetting::RPCameraExcuter::OnExcute(const Ref<RPSettingContext>&) {
    // Repeated on each step, so a quality override that is set or changed after Init still reaches
    // the camera. If the override is taken away, the values written last stay.
    ApplyQualityCaps();
}

void RPCameraSetting::RPCameraExcuter::OnLateExcute(const Ref<RPSettingContext>&) {
    // Writes the block's placement again, so a move made by other code since the last late step
    // does not last.
    if (_cam) Place(*_cam->transform(), Block().localPosition, Block().localEulerAngles);
}

// ---- environment ----

void RPEnvironmentSetting::RPEnvironmentSettingExcuter::Init() {
    RPSettingExcuter_::Init();
    const RPEnvironmentSetting& b = Block();
    Engine::RenderSettings::skybox(b.skyboxMaterial.value);
    Engine::RenderSettings::ambientMode(b.ambientMode.value);
    Engine::RenderSettings::ambientLight(b.ambientLight.value);
    Engine::RenderSettings::ambientSkyColor(b.ambientSkyColor.value);
    Engine::RenderSettings::ambientEquatorColor(b.ambientEquatorColor.value);
    Engine::RenderSettings::ambientGroundColor(b.ambientGroundColor.value);
    // Init leaves the intensity just under 1 and OnExcute then sets it to exactly 1, so the first
    // step after Init changes the value.
    Engine::RenderSettings::ambientIntensity(0.9999f);
    auto manager = RenderPipelineSettingManager::Instance();
    // Without a manager or a light the sun set earlier stays in place; this block does not fail
    // for lack of one, unlike the light block.
    if (manager && manager->managedLight()) Engine::RenderSettings::sun(manager->managedLight());
}

void RPEnvironmentSetting::RPEnvironmentSettingExcuter::OnExcute(const Ref<RPSettingContext>&) {
    Engine::RenderSettings::ambientIntensity(1);
}

// ---- light ----

Engine::Vector4 RPLightSetting::RPLightSettingExcuter::PlanarShadowDirection(float angle, float distance,
                                                                             float height) {
    // Takes the angle in degrees and converts it for sin and cos. Angle 0, distance 0.5 and height
    // 0 give (0, 1, 0.5, 0), with a length of about 1.118, and so (0, 0.894, 0.447, 0) after
    // scaling.
    constexpr float kDeg = 3.14159265358979f / 180;
    float fx = std::sin(angle * kDeg), fz = std::cos(angle * kDeg);
    Engine::Vector4 v{fx * distance, 1.5f - distance, fz * distance, height};
    // The length covers all four components, so the height in w also shrinks x, y and z.
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
    if (len > 1e-6f) v = Engine::Vector4{v.x / len, v.y / len, v.z / len, v.w / len};
    return v;
}

void RPLightSetting::RPLightSettingExcuter::Init() {
    RPSettingExcuter_::Init();
    const RPLightSetting& b = Block();
    // A missing manager or light throws here, before the scene or the shader globals are touched.
    Ref<Engine::Light> light = Manager("the light block")->managedLight();
    if (!light) throw Engine::StateError("the light block: the manager has no light");
    Place(*light->transform(), b.localPosition, b.localEulerAngles);
    light->color(b.color.value);
    light->intensity(b.intensity.value);
    light->shadowStrength(b.shadowStrength.value);
    light->cullingMask(b.cullingMask.value);
    light->shadows(b.shadowType.value);
    darkAreasColor = b.darkAreasColor.value;
    planarShadowColor = b.planarShadowColor.value;
    planarShadowFalloff = b.planarShadowFalloff.value;
    planarShadowAngle = b.planarShadowAngle.value;
    planarShadowDistance = b.planarShadowDistance.value;
    planarShadowHight = b.planarShadowHight.value;
    // Reads the three fields copied just above, so it has to follow them.
    planarShadowDir = PlanarShadowDirection(planarShadowAngle, planarShadowDistance, planarShadowHight);
    // The property ids are looked up once, on the first Init, and shared by all executors of this
    // class.
    static const int dir = Engine::Shader::PropertyToID("_PlanarShadowDir");
    static const int color = Engine::Shader::PropertyToID("_PlanarShadowColor");
    static const int falloff = Engine::Shader::PropertyToID("_planarShadowFalloff");
    static const int dark = Engine::Shader::PropertyToID("_DarkAreasColor");
    // These are shader globals, not settings of the light, so the block initialised last decides
    // them.
    Engine::Shader::SetGlobalVector(dir, planarShadowDir);
    Engine::Shader::SetGlobalColor(color, planarShadowColor);
    Engine::Shader::SetGlobalFloat(falloff, planarShadowFalloff);
    Engine::Shader::SetGlobalColor(dark, darkAreasColor);
}

// ---- pipeline ----

namespace {
// The copy that an executor installed last; destroyed once another asset is installed.
Ref<Engine::RenderPipelineAsset>& InstalledCopy() {
    static Ref<Engine::RenderPipelineAsset>& c = *new Ref<Engine::RenderPipelineAsset>();
    return c;
}
} // namespace

void RPPipelineSetting::ChangeDefaultRenderPipeline(const Ref<Engine::RenderPipelineAsset>& asset) {
    // Read before the setting is overwritten, since the old asset could not be found afterwards.
    Ref<Engine::RenderPipelineAsset> previous = Engine::GraphicsSettings::renderPipelineAsset();
    Engine::GraphicsSettings::renderPipelineAsset(asset);
    // The new asset is already in force here, so the old one loses its renderers only once it is
    // no longer the current pipeline. Installing the same asset again leaves its renderers alone.
    if (previous && previous != asset) previous->DestroyRenderers();
    Ref<Engine::RenderPipelineAsset>& copy = InstalledCopy();
    if (copy && copy != asset) copy->Destroy();
    // Forgets a copy that has been replaced. Given a copy of its own, Install records the new one
    // right after this call.
    if (copy != asset) copy = nullptr;
}

Engine::RenderTextureFormat RPPipelineSetting::RPPipelineSettingExcuter::GetSupportFormat(bool hdr) {
    using Engine::FormatUsage;
    using Engine::GraphicsFormat;
    using Engine::SystemInfo;
    if (!hdr) return Engine::RenderTextureFormat::Default;
    // Tries the packed 32-bit format first, then the 64-bit half float one. Each must support
    // blending, not just rendering, to be chosen; if neither does, the platform's HDR default is
    // used.
    if (SystemInfo::IsFormatSupported(GraphicsFormat::B10G11R11_UFloatPack32, FormatUsage::Blend))
        return Engine::RenderTextureFormat::RGB111110Float;
    if (SystemInfo::IsFormatSupported(GraphicsFormat::R16G16B16A16_SFloat, FormatUsage::Blend))
        return Engine::RenderTextureFormat::ARGBHalf;
    return Engine::RenderTextureFormat::DefaultHDR;
}

void RPPipelineSetting::RPPipelineSettingExcuter::Init() {
    RPSettingExcuter_::Init();
    Install();
}

void RPPipelineSetting::RPPipelineSettingExcuter::OnExcute(const Ref<RPSettingContext>&) {
    // While playing, each step installs a fresh clone with the current quality override. Otherwise
    // the block's own asset is installed directly, without a clone or quality changes, and an
    // empty one leaves the pipeline alone.
    if (Engine::Application::isPlaying())
        Install();
    else if (Block().urpAsset.value)
        ChangeDefaultRenderPipeline(Block().urpAsset.value);
}

void RPPipelineSetting::RPPipelineSettingExcuter::Install() {
    const RPPipelineSetting& b = Block();
    auto manager = RenderPipelineSettingManager::Instance();
    Ref<Engine::RenderPipelineAsset> source = b.urpAsset.value;
    // A block without an asset borrows the one from the manager's shared profile, if that profile
    // has a pipeline block.
    if (!source && manager && manager->sharedProfile)
        if (auto base = manager->sharedProfile->GetSetting<RPPipelineSetting>())
            source = base->urpAsset.value;
    if (!source) {
        // The pipeline stays as it was, the copy installed before included.
        Engine::Log::Error("URP Asset is null");
        return;
    }
    // The quality values below are written to this clone, so the stored asset keeps its own
    // settings and can serve as the source again.
    Ref<Engine::RenderPipelineAsset> copy = source->Clone();
    if (RenderHost::HostExists()) {
        if (manager && manager->qualityOverride) {
            const RenderPipelineQualityOverride& q = *manager->qualityOverride;
            Engine::Time::targetFrameRate(q.targetFrameRate);
            // HDR stays on only if both the asset and the override allow it. This must come before
            // the sample count, whose format query reads the result.
            copy->supportsHDR = copy->supportsHDR && q.supportsHDR;
            copy->requireSSAOTexture = q.supportsCameraSSAOTexture;
            copy->requiresVolumetricLightScattering = q.supportsVolumetricLightScattering;
            copy->softLightFuzzyPost = q.supportsSoftLightFuzzyPost;
            copy->additionalLightsRenderingMode = q.additionalLightsRenderingMode;
            copy->mainLightShadowsSupported = q.castShadows;
            int samples = q.maxMSAASampleCount;
            if (Engine::SystemInfo::MaxSamples(GetSupportFormat(copy->supportsHDR)) >= 2)
                samples = std::min(samples, 2);
            // The source asset's own count is also an upper limit: with samples at 2 and a source
            // at 1, the copy gets 1.
            copy->msaaSampleCount = std::min(samples, source->msaaSampleCount);
            // Limits the size to the override's maximum, so 32 under a maximum of 16 becomes 16.
            // The maximum must not be negative, because std::clamp needs its bounds in order.
            copy->colorGradingLutSize(std::clamp(copy->colorGradingLutSize(), 0, q.maxColorGradingLutSize));
        }
        GameRenderSettings::SetResolutionAspectRatio(1);
    }
    ChangeDefaultRenderPipeline(copy);
    // Has to come after ChangeDefaultRenderPipeline, which destroys the copy recorded before and
    // clears the record. Recording the new copy first would lose track of the old one without
    // destroying it.
    InstalledCopy() = copy;
    Ref<Engine::RenderPipelineAsset> old = clone_;
    clone_ = copy;
    if (old && old != copy) old->Destroy();
    if (manager && manager->managedCamera() && manager->UICamera()) {
        auto& ui = manager->UICamera()->pipelineData();
        ui.renderType = Engine::CameraRenderType::Overlay;
        // The UI camera takes the second renderer when the asset has one. With a single renderer
        // index 1 would be out of range, so it shares index 0.
        ui.rendererIndex = copy->renderers().size() > 1 ? 1 : 0;
    }
}

void RPPipelineSetting::RPPipelineSettingExcuter::Release() {
    ResetHistory();
    if (!clone_) return;
    // The shared record is cleared only if it names this executor's clone; a copy that another
    // executor has installed since stays recorded.
    if (InstalledCopy() == clone_) InstalledCopy() = nullptr;
    clone_->Destroy();
    clone_ = nullptr;
}

// ---- post-processing ----

void RPPostProcessingSetting::RPPostProcessingSettingExcuter::OnExcute(const Ref<RPSettingContext>&) {
    try {
        // Manager throws when there is no manager, and here that is caught along with any other
        // standard exception. The camera and light blocks let the same error through from Init.
        Manager("the post-processing block")->managedVolume()->profile(Block().volumeProfile.value);
    } catch (const std::exception&) {
        // No volume: the step does nothing.
    }
}

// ---- projected shadow ----

int RPProjectedShadowSetting::RPProjectedShadowSettingExcuter::NearestPowerOfTwo(int n) {
    // Zero and negative sizes also give 1, so the result is always a usable power of two.
    if (n <= 1) return 1;
    int lower = 1;
    while (lower <= n / 2) lower *= 2;
    // The loop ends with the largest power of two not above n. Comparing with n / 2 keeps the
    // doubling from overflowing.
    if (lower == n) return n;
    // Here lower is 2^30 and doubling it would overflow a 32-bit int, so larger sizes round down.
    if (lower > (1 << 29)) return lower;
    int upper = lower * 2;
    // For 1000 the neighbours are 512 and 1024, at distances 488 and 24, so the result is 1024. A
    // tie goes up: 3 lies one away from both 2 and 4 and gives 4.
    return n - lower < upper - n ? lower : upper;
}

void RPProjectedShadowSetting::RPProjectedShadowSettingExcuter::Init() {
    RPSettingExcuter_::Init();
    const RPProjectedShadowSetting& b = Block();
    Engine::FightSceneShadowRenderAdapter::SetShadowParams(
        {static_cast<float>(b.samplerCount.value), b.shadowIntensity.value, b.shadowRange.value});
    // The block may hold any size; the texture gets the nearest power of two, so 1500 becomes
    // 1024.
    Engine::FightSceneShadowRenderAdapter::SetRenderTextureSize(NearestPowerOfTwo(b.mapSize.value));
    Engine::FightSceneShadowRenderAdapter::RefreshMatrix(b.direction.value, b.sizeRange.value);
}

// ---- UI ----

void RPUISetting::RPUISettingExcuter::Init() {
    RPSettingExcuter_::Init();
    const RPUISetting& b = Block();
    auto manager = RenderPipelineSettingManager::Instance();
    uiCamera = manager ? manager->UICamera() : nullptr;
    // Without a UI camera or the host's canvas callback nothing is applied, not even the camera's
    // own values, and no error is raised.
    if (!uiCamera || !RenderHost::setCanvasPlaneDistance) return;
    uiCamera->orthographic(b.orthographic.value);
    uiCamera->fieldOfView(b.fieldOfView.value);
    uiCamera->orthographicSize(b.orthographicSize.value);
    uiCamera->nearClipPlane(b.nearClipPlane.value);
    uiCamera->farClipPlane(b.farClipPlane.value);
    // The host returns the distance to use, which need not be the one asked for, and the camera
    // follows the returned value. A result of 100 puts it at (0, 0, -100) in world space.
    float distance = RenderHost::setCanvasPlaneDistance(b.canvasPlaneDistance.value);
    uiCamera->transform()->position({0, 0, -distance});
}

// ---- the host's services ----

Engine::Callback<bool()> RenderHost::hostExists;
// These callbacks are static, so one set of host services is shared by all executors. An optional
// one has to be tested before it is called, as the UI block does.
Engine::Callback<Ref<Engine::Camera>()> RenderHost::cameraMain;
Engine::Callback<float(float)> RenderHost::setCanvasPlaneDistance;
Engine::Callback<void(float, float)> RenderHost::adaptUIScale;
Engine::Callback<Ref<Engine::Object>(std::string)> RenderHost::loadAsset;
Engine::Callback<void(Ref<Engine::Object>)> RenderHost::releaseAsset;
Engine::Callback<void(int, int)> RenderHost::notchTargetResolution;

// Clears every callback, so the host has to assign them again before its services can be used.
// Until then the UI block's Init leaves its camera as it is.
void RenderHost::Reset() {
    hostExists = nullptr;
    cameraMain = nullptr;
    setCanvasPlaneDistance = nullptr;
    adaptUIScale = nullptr;
    loadAsset = nullptr;
    releaseAsset = nullptr;
    notchTargetResolution = nullptr;
}

} // namespace RPS
