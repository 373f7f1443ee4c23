/*
 * Renderer features and the passes they enqueue, for masks, distortion, clouds and full-screen
 * effects. Create builds a pass from the stored settings, and AddRenderPasses enqueues it, first
 * handing over whatever must be current, such as the camera's colour target. Passes that need a
 * target prepare it in Configure, draw in Execute and, where the target is temporary, release it
 * in FrameCleanup or at the end of their own commands. Commands are recorded into a pooled buffer,
 * which Run submits and gives back.
 */
#include "render/pipeline/render_features.h"

#include "engine/base/log.h"
#include "engine/graphics/mesh.h"
#include "engine/scene/scene_object.h"

using Engine::Ref;
using Engine::RenderTargetIdentifier;

namespace {

// Two triangles over the whole clip space, drawn with identity matrices.
Ref<Engine::Mesh> FullScreenMesh() {
    // Built on first use and shared by later draws. The reference lives on the heap and is never
    // destroyed, so no mesh is released during static destruction at exit.
    static Ref<Engine::Mesh>& mesh = *new Ref<Engine::Mesh>();
    if (!mesh) {
        mesh = Engine::MakeRef<Engine::Mesh>();
        mesh->name("Full Screen Triangles");
        mesh->vertices({{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}});
        mesh->uv({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
        // Both triangles share the edge between vertices 1 and 2 and wind the same way, so culling
        // treats them alike.
        mesh->triangles({0, 2, 1, 1, 2, 3});
        mesh->bounds(Engine::Bounds({0, 0, 0}, {2, 2, 1}));
    }
    return mesh;
}

Engine::FilteringSettings Filter(RenderQueueType queue, int layerMask) {
    // The mask is a set of layer bits: -1 becomes all 32 bits set, and 0 has none set.
    auto mask = static_cast<std::uint32_t>(layerMask);
    return queue == RenderQueueType::Transparent ? Engine::FilteringSettings::Transparent(mask)
                                                 : Engine::FilteringSettings::Opaque(mask);
}

// Transparent surfaces blend with what lies behind them, so their draw order differs from that of
// opaque ones.
Engine::SortingCriteria Sorting(RenderQueueType queue) {
    return queue == RenderQueueType::Transparent ? Engine::SortingCriteria::CommonTransparent
                                                 : Engine::SortingCriteria::CommonOpaque;
}

// Ends the life of cmd for the caller: once released, the pool may hand it out again, so nothing
// may be recorded into it after this call.
void Run(Engine::ScriptableRenderContext& context, const Ref<Engine::CommandBuffer>& cmd) {
    context.ExecuteCommandBuffer(cmd);
    Engine::CommandBufferPool::Release(cmd);
}

} // namespace

// ---- character mask ----

const int CharacterGlowPass::CharacterMask = Engine::Shader::PropertyToID("_CharacterMask_Texture");

CharacterGlowPass::CharacterGlowPass(std::string tag, Engine::RenderPassEvent event,
                                     Ref<Engine::Material> material)
    : passTag(std::move(tag))
    , maskMaterial(std::move(material)) {
    renderPassEvent(event);
}

void CharacterGlowPass::Configure(Engine::CommandBuffer& cmd, const Engine::RenderTextureDescriptor& desc) {
    Engine::RenderTextureDescriptor d = desc;
    // The size comes from the camera's descriptor, while format, samples and depth are replaced.
    // The mask needs no depth buffer of its own because the camera's is bound beside it.
    d.colorFormat = Engine::RenderTextureFormat::RHalf;
    d.msaaSamples = 1;
    d.depthBufferBits = 0;
    cmd.GetTemporaryRT(CharacterMask, d, Engine::FilterMode::Bilinear);
    destination = RenderTargetIdentifier::Temporary(CharacterMask);
    // Colour goes to the mask and depth comes from source, which AddRenderPasses must have set
    // before this runs.
    cmd.SetRenderTarget(destination, source);
    // Only colour is cleared. The depth belongs to the camera, and clearing it would lose the
    // scene's depth.
    cmd.ClearRenderTarget(false, true, Engine::Color(0, 0, 0, 0));
}

void CharacterGlowPass::Execute(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) {
    if (!maskMaterial) {
        Engine::Log::Error("丢失" + std::string("maskMaterial") + ",角色遮罩Pass不会执行");
        return;
    }
    auto cmd = Engine::CommandBufferPool::Get(passTag);
    cmd->SetRenderTarget(destination, source);
    // The mesh is already in clip space, so view and projection must not move it. The camera's
    // matrices are put back after the draw, or later passes would draw with identity ones.
    cmd->SetViewProjectionMatrices(Engine::Matrix4x4(), Engine::Matrix4x4());
    cmd->DrawMesh(FullScreenMesh(), Engine::Matrix4x4(), maskMaterial, 0);
    cmd->SetViewProjectionMatrices(data.cameraData.viewMatrix, data.cameraData.projectionMatrix);
    Run(context, cmd);
}

void CharacterGlowPass::FrameCleanup(Engine::CommandBuffer& cmd) {
    cmd.ReleaseTemporaryRT(CharacterMask);
}

void RenderCharacterGlow::Create() {
    // Without a shader the pass is still made, with no material. Execute then logs an error and
    // draws nothing.
    pass_ = Engine::MakeRef<CharacterGlowPass>(
        settings.passTag, settings.Event,
        settings.shader ? Engine::MakeRef<Engine::Material>(settings.shader) : nullptr);
}

void RenderCharacterGlow::AddRenderPasses(Engine::ForwardRenderer& renderer, Engine::RenderingData&) {
    // The colour target is fetched again on each call, since it belongs to the renderer now being
    // set up.
    pass_->source = renderer.cameraColorTarget();
    renderer.EnqueuePass(pass_);
}

// ---- effect distortion ----

const int EffectDistortionPass::distortionMap = Engine::Shader::PropertyToID("_Distortion_Texture");

// An empty list of pass names falls back to the single tag "EffectDistortion", so the draw has a
// tag to match.
EffectDistortionPass::EffectDistortionPass(std::string tag, Engine::RenderPassEvent event,
                                           std::vector<std::string> passNames, RenderQueueType queue,
                                           int layers)
    : RenderDistortionTag(std::move(tag))
    , renderQueueType(queue)
    , shaderTags(passNames.empty() ? std::vector<std::string>{"EffectDistortion"} : std::move(passNames))
    , layerMask(layers) {
    renderPassEvent(event);
}

void EffectDistortionPass::Configure(Engine::CommandBuffer& cmd,
                                     const Engine::RenderTextureDescriptor& desc) {
    Engine::RenderTextureDescriptor d = desc;
    // Integer halves: 1920 x 1080 gives 960 x 540, and an odd 1081 gives 540.
    d.width = desc.width / 2;
    d.height = desc.height / 2;
    d.msaaSamples = 1;
    // A half-size target cannot share the full-size camera depth, so it gets its own, cleared
    // below together with the colour.
    d.depthBufferBits = 24;
    cmd.GetTemporaryRT(distortionMap, d, Engine::FilterMode::Bilinear);
    cmd.SetRenderTarget(RenderTargetIdentifier::Temporary(distortionMap));
    cmd.ClearRenderTarget(true, true, Engine::Color(0.5f, 0.5f, 0.5f, 1));
}

void EffectDistortionPass::Execute(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) {
    Engine::Camera* cam = data.cameraData.camera;
    // Configure does not make this check, so for other cameras the texture is prepared but no
    // renderers are drawn into it.
    if (!cam || !cam->Owner() || !cam->Owner()->CompareTag("MainCamera")) return;
    auto cmd = Engine::CommandBufferPool::Get(RenderDistortionTag);
    cmd->SetRenderTarget(RenderTargetIdentifier::Temporary(distortionMap));
    // The target must be submitted before DrawRenderers, which goes through the context and not
    // through this buffer.
    Run(context, cmd);
    Engine::DrawingSettings drawing;
    drawing.passTags = shaderTags;
    drawing.sorting = Engine::SortingCriteria::CommonTransparent;
    context.DrawRenderers(data, drawing, Filter(renderQueueType, layerMask));
}

void EffectDistortionPass::FrameCleanup(Engine::CommandBuffer& cmd) {
    cmd.ReleaseTemporaryRT(distortionMap);
}

void RenderEffectDistortion::Create() {
    // A reference, so the event raised below is also written back into the stored settings.
    auto& s = distortionSettings;
    // It reads the depth prepasses' results at the earliest.
    if (static_cast<int>(s.Event) < static_cast<int>(Engine::RenderPassEvent::BeforeRenderingPrePasses))
        s.Event = Engine::RenderPassEvent::BeforeRenderingPrePasses;
    pass_ =
        Engine::MakeRef<EffectDistortionPass>(s.passTag, s.Event, s.filterSettings.PassNames,
                                              s.filterSettings.RenderQueueType_, s.filterSettings.LayerMask);
}

void RenderEffectDistortion::AddRenderPasses(Engine::ForwardRenderer& renderer, Engine::RenderingData&) {
    renderer.EnqueuePass(pass_);
}

// ---- clouds ----

RenderCloudPass::RenderCloudPass(std::string tag, Engine::RenderPassEvent event, RenderQueueType queue,
                                 int layers)
    : m_ProfilerTag(std::move(tag))
    , renderQueueType(queue)
    , layerMask(layers)
    // The pipeline's forward tags, and this engine's own.
    , shaderTags{"UniversalForward", "LightweightForward", "SRPDefaultUnlit", "Forward", "Unlit"} {
    renderPassEvent(event);
}

// Draws the filtered renderers first, then submits the camera's view and projection matrices, so
// passes that follow start from those.
void RenderCloudPass::Execute(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) {
    Engine::DrawingSettings drawing;
    drawing.passTags = shaderTags;
    drawing.sorting = Sorting(renderQueueType);
    // With an override material, the renderers keep their meshes and transforms but are shaded by
    // this material's chosen pass.
    drawing.overrideMaterial = overrideMaterial;
    drawing.overrideMaterialPassIndex = overrideMaterialPassIndex;
    context.DrawRenderers(data, drawing, Filter(renderQueueType, layerMask));
    auto cmd = Engine::CommandBufferPool::Get(m_ProfilerTag);
    cmd->SetViewProjectionMatrices(data.cameraData.viewMatrix, data.cameraData.projectionMatrix);
    Run(context, cmd);
}

void SocietyCloudFeature::Create() {
    pass_ = Engine::MakeRef<RenderCloudPass>("Render Cloud Pass", Event, RenderQueueType_, LayerMask);
    // Pass 0 of the override material: the layer mask is no pass index.
    pass_->overrideMaterialPassIndex = 0;
}

void SocietyCloudFeature::AddRenderPasses(Engine::ForwardRenderer& renderer, Engine::RenderingData&) {
    // Copied at every enqueue and not in Create, so a material swapped at run time is used from
    // the next frame. Queue, layers and event are read in Create only.
    pass_->overrideMaterial = overrideMaterial;
    renderer.EnqueuePass(pass_);
}

// ---- full-screen material ----

const int FullScreenPassRendererFeature::CustomRenderPass::TempTargetId =
    Engine::Shader::PropertyToID("TempTargetId");

void FullScreenPassRendererFeature::CustomRenderPass::Execute(Engine::ScriptableRenderContext& context,
                                                              Engine::RenderingData& data) {
    // With no material the error is logged on each execution and the camera's picture stays as it
    // was.
    if (!m_PassMat) {
        Engine::Log::Error("FullScreenPassRendererFeature 缺少材质球");
        return;
    }
    auto cmd = Engine::CommandBufferPool::Get("CustomRenderPass");
    // Same pixel size as the camera, so point filtering copies texel for texel. No depth is needed
    // for a plain copy.
    cmd->GetTemporaryRT(TempTargetId, data.cameraData.pixelWidth, data.cameraData.pixelHeight, 0,
                        Engine::FilterMode::Point, Engine::RenderTextureFormat::Default);
    auto temp = RenderTargetIdentifier::Temporary(TempTargetId);
    // A texture cannot be reliably sampled while it is being drawn to, so the picture is copied
    // out first and then drawn back through the material.
    cmd->Blit(currentTarget, temp);
    cmd->Blit(temp, currentTarget, m_PassMat, 0);
    // Recorded after the second copy, the last command that reads the temporary texture.
    cmd->ReleaseTemporaryRT(TempTargetId);
    Run(context, cmd);
}

void FullScreenPassRendererFeature::Create() {
    pass_ = Engine::MakeRef<CustomRenderPass>();
    // The material and the injection point are taken over here, so changing them on the feature
    // later needs another Create to show.
    pass_->m_PassMat = m_FeatureMat;
    pass_->renderPassEvent(injectionPoint);
}

void FullScreenPassRendererFeature::AddRenderPasses(Engine::ForwardRenderer& renderer,
                                                    Engine::RenderingData&) {
    pass_->currentTarget = renderer.cameraColorTarget();
    renderer.EnqueuePass(pass_);
}

// ---- screen scan ----

void ScreenScanRenderFeature::ScreenScanPass::Execute(Engine::ScriptableRenderContext& context,
                                                      Engine::RenderingData& data) {
    if (!screen_scan_material) return;
    Engine::Material& m = *screen_scan_material;
    const float s = texture_Scale;
    // The inverse matrices lead back from clip space through view space to world space. They
    // follow the camera, so they are set on each execution.
    m.SetMatrix("_mtx_view_inv", data.cameraData.viewMatrix.inverse());
    m.SetMatrix("_mtx_proj_inv", data.cameraData.projectionMatrix.inverse());
    // The box reaches s to each side of the origin, and w carries s as well: a scale of 2 gives
    // (-2, -2, -2, 2) and (2, 2, 2, 2).
    m.SetVector("_scan_box_min", {-s, -s, -s, s});
    m.SetVector("_scan_box_max", {s, s, s, s});
    m.SetColor("_scan_color", Engine::Color(0.7019608f, 0.8784314f, 0.9019608f, 1));
    // The order of the product matters. With column vectors the shift along X applies first and
    // the turn about Y second, so a shift of 3 with a turn of 90 degrees ends up 3 units along the
    // Z axis, not along X.
    m.SetMatrix("_scan_box_world_mtx",
                Engine::Matrix4x4::Rotate(Engine::Quaternion::Euler(0, texture_Rotation, 0)) *
                    Engine::Matrix4x4::Translate({texture_Transform_X, 0, 0}));
    static const int temporary = Engine::Shader::PropertyToID("_temporaryColorTexture1");
    auto cmd = Engine::CommandBufferPool::Get("Screen Scan Pass");
    Engine::RenderTextureDescriptor d = data.cameraData.cameraTargetDescriptor;
    // The temporary texture takes the camera target's size and format, but holds only resolved
    // colour.
    d.depthBufferBits = 0;
    d.msaaSamples = 1;
    cmd->GetTemporaryRT(temporary, d);
    auto temp = RenderTargetIdentifier::Temporary(temporary);
    // Copied out and back because the material samples the same picture it replaces.
    cmd->Blit(source, temp);
    cmd->Blit(temp, source, screen_scan_material, 0);
    cmd->ReleaseTemporaryRT(temporary);
    Run(context, cmd);
}

void ScreenScanRenderFeature::Create() {
    pass_ = Engine::MakeRef<ScreenScanPass>();
    pass_->renderPassEvent(Engine::RenderPassEvent::AfterRenderingTransparents);
    pass_->screen_scan_material = screen_scan_material;
    // Rotation, scale and shift are copied once, here. To animate them, change the fields of the
    // pass, which Execute reads each time.
    pass_->texture_Rotation = m_texture_Rotation;
    pass_->texture_Scale = m_texture_Scale;
    pass_->texture_Transform_X = m_texture_Transform;
}

void ScreenScanRenderFeature::AddRenderPasses(Engine::ForwardRenderer& renderer, Engine::RenderingData&) {
    pass_->source = renderer.cameraColorTarget();
    pass_->destination = RenderTargetIdentifier::Temporary(textureId);
    renderer.EnqueuePass(pass_);
}

// ---- flicker copy ----

namespace {
// The one texture shared by every instance of the pass, held on the heap so that it is not
// destroyed at exit.
Ref<Engine::RenderTexture>& FlickerCopy() {
    static Ref<Engine::RenderTexture>& t = *new Ref<Engine::RenderTexture>();
    return t;
}
} // namespace

Ref<Engine::RenderTexture> RenderFullScreenFlickerSystem::CustomRenderPass::m_CopyDescriptor() {
    return FlickerCopy();
}

void RenderFullScreenFlickerSystem::CustomRenderPass::Configure(Engine::CommandBuffer&,
                                                                const Engine::RenderTextureDescriptor& desc) {
    m_Descriptor = desc;
    m_Descriptor.msaaSamples = 1;
    m_Descriptor.depthBufferBits = 0;
    m_Descriptor.width = m_Descriptor.height = 32;
    // Made once, with the scene size of that moment, and kept for the process.
    if (!FlickerCopy()) {
        // A size of zero or less becomes 1, since a texture needs at least one pixel: 32 stays 32
        // and 0 gives 1.
        int size = m_sceneSize > 0 ? m_sceneSize : 1;
        FlickerCopy() = Engine::MakeRef<Engine::RenderTexture>(size, size, 0);
        FlickerCopy()->name("FullScreenFlicker_Texture");
    }
}

void RenderFullScreenFlickerSystem::CustomRenderPass::Execute(Engine::ScriptableRenderContext& context,
                                                              Engine::RenderingData&) {
    if (!m_Material) {
        Engine::Log::Error("缺少材质球");
        return;
    }
    auto cmd = Engine::CommandBufferPool::Get("Render Full Screen Flicker Pass");
    // Draws the whole picture into the small square copy through pass 0. Configure must have run
    // before, as it creates that copy.
    cmd->Blit(RenderTargetIdentifier::CameraTarget(), RenderTargetIdentifier(FlickerCopy()), m_Material, 0);
    Run(context, cmd);
}

void RenderFullScreenFlickerSystem::Create() {
    pass_ = Engine::MakeRef<CustomRenderPass>();
    pass_->renderPassEvent(settings.Event);
    pass_->m_Material = settings.overrideMaterial;
    // Counts only until the shared copy exists; later sizes do not resize it.
    pass_->m_sceneSize = settings.sceneSize;
}

void RenderFullScreenFlickerSystem::AddRenderPasses(Engine::ForwardRenderer& renderer,
                                                    Engine::RenderingData&) {
    // No colour target is handed over here, because this pass reads the camera target directly.
    renderer.EnqueuePass(pass_);
}
