// The forward render pipeline: what draws each camera, and the ways to add to it.
//
// A RenderPipelineAsset holds the pipeline's settings and its renderers (RendererData), each
// with a list of RendererFeatures. Install one with GraphicsSettings::renderPipelineAsset; it may
// be swapped at run time or be absent (the defaults below then apply, with no features). For
// every camera the ForwardRenderer runs its passes ordered by RenderPassEvent: the main light's
// shadow map, the depth textures, opaque objects, the sky, the after-opaque event, transparent
// objects, post-processing and anti-aliasing; features enqueue their own passes at numbered
// events between them (a pass at event E runs after the built-in passes of events up to E).
//
//     class Outline : public RendererFeature {
//         void Create() override { pass_ = MakeRef<OutlinePass>();
//         pass_->renderPassEvent(RenderPassEvent::AfterRenderingOpaques); } void
//         AddRenderPasses(ForwardRenderer& r, RenderingData&) override { r.EnqueuePass(pass_); }
//         Ref<OutlinePass> pass_;
//     };
//     asset->renderers()[0]->features().push_back(MakeRef<Outline>());
#pragma once
#include "engine/base/callback.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/command_buffer.h"
#include "engine/graphics/post_processing.h"
#include "engine/reflect/annotations.h"

#include <string>
#include <vector>

namespace Engine {

class Light;
class ForwardRenderer;
class ScriptableRenderContext;

enum class SCRIPT() RenderPassEvent {
    BeforeRendering = 0,
    BeforeRenderingShadows = 50,
    AfterRenderingShadows = 100,
    BeforeRenderingPrePasses = 150,
    AfterRenderingPrePasses = 200,
    BeforeRenderingOpaques = 250,
    AfterRenderingOpaques = 300,
    BeforeRenderingSkybox = 350,
    AfterRenderingSkybox = 400,
    BeforeRenderingTransparents = 450,
    AfterRenderingTransparents = 500,
    BeforeRenderingPostProcessing = 550,
    AfterRenderingPostProcessing = 600,
    AfterRendering = 1000,
};

enum class SCRIPT() LightRenderingMode { Disabled = 0, PerPixel = 1, PerVertex = 2 };

/// What a camera is being drawn with, for the passes.
struct CameraData {
    Camera* camera = nullptr;
    /// The colour target the camera draws into (an intermediate one when post-processing, scale,
    /// samples or HDR need it).
    RenderTextureDescriptor cameraTargetDescriptor;
    int pixelWidth = 0, pixelHeight = 0;
    float renderScale = 1;
    bool isHdrEnabled = false;
    int msaaSamples = 1;
    AntialiasingMode antialiasing = AntialiasingMode::None;
    bool postProcessEnabled = false;
    bool requiresDepthTexture = false;
    bool isOverlay = false;
    Matrix4x4 viewMatrix, projectionMatrix;
    Vector3 worldSpaceCameraPos;
};

struct LightData {
    Light* mainLight = nullptr;
    bool shadowsEnabled = false;
};

struct RenderingData {
    CameraData cameraData;
    LightData lightData;
    ForwardRenderer* renderer = nullptr;
    /// The volumes blended for this camera.
    const VolumeStack* volumes = nullptr;
};

struct FilteringSettings {
    int renderQueueMin = 0, renderQueueMax = 5000;
    std::uint32_t layerMask = 0xFFFFFFFFu;
    std::uint32_t renderingLayerMask = 0xFFFFFFFFu;
    static FilteringSettings Opaque(std::uint32_t layers = 0xFFFFFFFFu) {
        return {0, RenderQueue::GeometryLast, layers};
    }
    static FilteringSettings Transparent(std::uint32_t layers = 0xFFFFFFFFu) {
        return {RenderQueue::GeometryLast + 1, 5000, layers};
    }
    static FilteringSettings All(std::uint32_t layers = 0xFFFFFFFFu) { return {0, 5000, layers}; }
};

enum class SortingCriteria {
    None,
    CommonOpaque,      ///< layer, order, queue, state, then front to back
    CommonTransparent, ///< layer, order, queue, then back to front
};

struct DrawingSettings {
    /// Passes drawn are those whose LightMode tag is listed (a shader pass without the tag counts
    /// as "Unlit").
    std::vector<std::string> passTags{"Forward", "Unlit"};
    SortingCriteria sorting = SortingCriteria::CommonOpaque;
    /// When set, every matching renderer draws with this material's pass instead.
    Ref<Material> overrideMaterial;
    int overrideMaterialPassIndex = 0;
};

/// Runs drawing for the passes of one camera.
class ScriptableRenderContext {
public:
    /// Runs the buffer's commands now, in order.
    void ExecuteCommandBuffer(const Ref<CommandBuffer>& buffer);
    /// Draws the camera's visible renderers that pass the filter, with the passes drawing names.
    void DrawRenderers(const RenderingData& data, const DrawingSettings& drawing,
                       const FilteringSettings& filtering);
    void DrawSkybox(const Camera& camera);
    void Submit() {}
};

class SCRIPT() RenderPass : public Object {
public:
    PROPERTY RenderPassEvent renderPassEvent() const noexcept { return event_; }
    PROPERTY void renderPassEvent(RenderPassEvent e) noexcept { event_ = e; }
    /// Called before Execute with the camera's target description; set up targets here.
    NOSCRIPT virtual void Configure(CommandBuffer& cmd,
                                    const RenderTextureDescriptor& cameraTargetDescriptor) {}
    NOSCRIPT virtual void Execute(ScriptableRenderContext& context, RenderingData& data) = 0;
    /// After the camera is drawn: release what Configure took.
    NOSCRIPT virtual void FrameCleanup(CommandBuffer& cmd) {}

private:
    RenderPassEvent event_ = RenderPassEvent::AfterRenderingOpaques;
};

class SCRIPT() RendererFeature : public Object {
public:
    PROPERTY const std::string& name() const noexcept { return name_; }
    PROPERTY void name(std::string n) { name_ = std::move(n); }
    PROPERTY bool isActive() const noexcept { return active_; }
    void SetActive(bool on) noexcept { active_ = on; }
    /// Called when the renderer first uses the feature (and again after SetDirty()).
    NOSCRIPT virtual void Create() = 0;
    /// Called for every camera, every frame.
    NOSCRIPT virtual void AddRenderPasses(ForwardRenderer& renderer, RenderingData& data) = 0;
    void SetDirty() noexcept { created_ = false; }

    NOSCRIPT bool created_ = false; ///< for the renderer

private:
    std::string name_;
    bool active_ = true;
};

/// One renderer of a pipeline asset: its features.
class SCRIPT() RendererData final : public Object {
public:
    NOSCRIPT std::vector<Ref<RendererFeature>>& features() noexcept { return features_; }
    NOSCRIPT const std::vector<Ref<RendererFeature>>& features() const noexcept { return features_; }
    /// For scripts: a copy of the list, and its replacement.
    PROPERTY SCRIPT_NAME("features") std::vector<Ref<RendererFeature>> rendererFeatures() const {
        return features_;
    }
    PROPERTY SCRIPT_NAME("features") void rendererFeatures(std::vector<Ref<RendererFeature>> list) {
        features_ = std::move(list);
    }

private:
    std::vector<Ref<RendererFeature>> features_;
};

class SCRIPT() RenderPipelineAsset final : public Object {
public:
    RenderPipelineAsset();
    PROPERTY const std::string& name() const noexcept { return name_; }
    PROPERTY void name(std::string n) { name_ = std::move(n); }
    /// Cameras that allow HDR draw into a float target.
    bool supportsHDR = true;
    /// 1, 2, 4 or 8 samples for cameras that allow MSAA.
    int msaaSampleCount = 1;
    /// 0.1 to 2: cameras that draw into the screen draw at this scale and are stretched.
    float renderScale = 1;
    bool mainLightShadowsSupported = true;
    int mainLightShadowmapResolution = 1024;
    /// World units from the camera that shadows reach.
    float shadowDistance = 50;
    PROPERTY int colorGradingLutSize() const noexcept { return lutSize_; }
    /// Clamped to 16..65.
    PROPERTY void colorGradingLutSize(int size) noexcept;
    LightRenderingMode additionalLightsRenderingMode = LightRenderingMode::PerPixel;
    // Kept for the render settings; the pipeline does not use them yet.
    bool requireSSAOTexture = false;
    bool requiresVolumetricLightScattering = false;
    bool softLightFuzzyPost = false;

    NOSCRIPT std::vector<Ref<RendererData>>& renderers() noexcept { return renderers_; }
    NOSCRIPT const std::vector<Ref<RendererData>>& renderers() const noexcept { return renderers_; }
    /// For scripts: a copy of the list, and its replacement.
    PROPERTY SCRIPT_NAME("renderers") std::vector<Ref<RendererData>> rendererDataList() const {
        return renderers_;
    }
    PROPERTY SCRIPT_NAME("renderers") void rendererDataList(std::vector<Ref<RendererData>> list) {
        renderers_ = std::move(list);
    }
    /// A copy of the settings sharing the renderers.
    Ref<RenderPipelineAsset> Clone() const;
    /// Lets go of the renderers' features (they are made again on next use).
    void DestroyRenderers();
    /// Ends the asset: handles test false, and the pipeline draws with the defaults while a
    /// destroyed asset is installed.
    void Destroy() { MarkDestroyed(); }

private:
    std::string name_;
    int lutSize_ = 32;
    std::vector<Ref<RendererData>> renderers_;
};

class SCRIPT() GraphicsSettings {
public:
    /// None: the built-in defaults, without features.
    PROPERTY static Ref<RenderPipelineAsset> renderPipelineAsset();
    PROPERTY static void renderPipelineAsset(const Ref<RenderPipelineAsset>& asset);
};

/// Notices around the drawing of frames and cameras.
class RenderPipelineManager {
public:
    static Event<ScriptableRenderContext&, Ref<Camera>>& beginCameraRendering();
    static Event<ScriptableRenderContext&, Ref<Camera>>& endCameraRendering();
    static Event<ScriptableRenderContext&>& beginFrameRendering();
    static Event<ScriptableRenderContext&>& endFrameRendering();
};

/// The renderer that draws a camera: the passes of a frame and the targets they share.
class ForwardRenderer {
public:
    /// Adds a pass for this camera only; passes run by event, in the order enqueued.
    void EnqueuePass(const Ref<RenderPass>& pass);
    /// The colour and depth the camera draws into.
    RenderTargetIdentifier cameraColorTarget() const { return RenderTargetIdentifier::CameraTarget(); }
    RenderTargetIdentifier cameraDepthTarget() const { return RenderTargetIdentifier::CameraTarget(); }

    /// The capture slot: while it holds a texture, each frame's finished screen picture (camera
    /// stacks and UI overlays) is copied into it, scaled to its size, but without the UI under
    /// an object on the layer "UIPopUp" (up to its canvas), which the screen still shows. A frame
    /// that fills the slot is drawn twice.
    static Ref<RenderTexture> captureTexture();
    static void captureTexture(const Ref<RenderTexture>& rt);
    /// True while the frame is drawn for the capture slot: what Renderer::LeftOutOfCapture
    /// names is not drawn then.
    static bool capturing() noexcept;
    /// Kept for the video capture; the pipeline does not use it yet.
    static bool recordUIVideo;

    // For the pipeline.
    std::vector<Ref<RenderPass>> queue_;
};

/// The post-processing pass of base cameras that draw into the screen.
class SCRIPT() PostProcessPass {
public:
    /// Set it to have the next base camera that draws into the screen copy its picture, after
    /// its post-processing and before its overlays (the UI), into the global texture
    /// "_CaptureTexture". The copy clears the flag; the texture stays until the next capture
    /// (remade only when the size changes).
    static bool CaptureTexture;
    /// The texture of the last capture; none before the first.
    PROPERTY static Ref<RenderTexture> capturedTexture();
};

/// Called for every camera after its opaque objects, with the context and the camera's data.
class AfterOpaqueForwardPass {
public:
    using OnRendering = Callback<void(ScriptableRenderContext&, RenderingData&)>;
    static Event<ScriptableRenderContext&, RenderingData&>& rendering();
};

/// The fight scene's projected shadow: a depth picture of shadow casters seen from a fixed
/// direction, drawn every frame while enabled, for shaders to sample as "_FightSceneShadowMap"
/// through "_FightSceneShadowMatrix" (world to shadow texture space), with
/// "_FightSceneShadowParams" (sampler count, intensity, range, 0).
class SCRIPT() FightSceneShadowRenderAdapter {
public:
    static Matrix4x4 projectionMatrix;
    static Matrix4x4 worldToCameraMatrix;
    static Matrix4x4 worldToLocalMatrix;
    /// Draw the pass (on once the matrices or size are set).
    static bool enabled;
    /// Layers whose renderers cast the projected shadow.
    static int layerMask;
    static int GetRenderTextureSize() noexcept;
    static void SetRenderTextureSize(int size) noexcept;
    static Vector3 GetShadowParams() noexcept;
    static void SetShadowParams(Vector3 params) noexcept;
    /// direction: Euler angles x and y in degrees; size: half the side of the shadow box.
    static void RefreshMatrix(Vector2 direction, float size);
};

} // namespace Engine
