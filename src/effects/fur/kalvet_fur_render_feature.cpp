/*
 * Draws fur by rendering the same filtered objects once per shell, with one global float telling
 * the shader how far out the current shell lies. Create builds the pass from a copy of the
 * settings, so later edits to the feature's settings have no effect until it runs again.
 * AddRenderPasses queues that pass, and Execute picks the shell count from the game quality before
 * it draws. The feature holds the pass by reference, while the pass points back with a raw pointer
 * that the feature has to clear.
 */
#include "effects/fur/kalvet_fur_render_feature.h"

#include "engine/graphics/command_buffer.h"
#include "engine/graphics/shader.h"
#include "render/settings/rp_setting_excuter.h"

using Engine::Ref;

namespace {

Ref<KalvetFurRenderFeature>& LastCreated() {
    // Allocated once and never deleted, so no static destructor drops the reference at exit.
    static Ref<KalvetFurRenderFeature>& last = *new Ref<KalvetFurRenderFeature>();
    return last;
}

int FurOffsetId() {
    static const int id = Engine::Shader::PropertyToID("_FUR_OFFSET");
    return id;
}

} // namespace

// ---- the feature ----

KalvetFurRenderFeature::KalvetFurRenderFeature() = default;

KalvetFurRenderFeature::~KalvetFurRenderFeature() {
    // A renderer or a caller of m_ScriptablePass may still hold the pass, so its raw pointer must
    // not outlive the feature.
    if (pass_) pass_->feature_ = nullptr;
}

Ref<FurRenderPass> KalvetFurRenderFeature::m_ScriptablePass() const {
    return pass_;
}

Ref<KalvetFurRenderFeature> KalvetFurRenderFeature::instance() {
    return LastCreated();
}

void KalvetFurRenderFeature::Create() {
    LastCreated() = Ref<KalvetFurRenderFeature>(this);
    if (pass_) pass_->feature_ = nullptr;
    pass_ = Engine::MakeRef<FurRenderPass>(settings, this, settings.filterSettings);
    pass_->renderPassEvent(settings.PassEvent);
}

void KalvetFurRenderFeature::AddRenderPasses(Engine::ForwardRenderer& renderer, Engine::RenderingData&) {
    if (pass_) renderer.EnqueuePass(pass_);
}

// ---- the pass ----

FurRenderPass::FurRenderPass(KalvetFurRenderFeature::PassSettings s, KalvetFurRenderFeature* feature,
                             const KalvetFurRenderFeature::FilterSettings& filterSettings)
    : m_ProfilerTag(s.passTag)
    , renderQueueType(filterSettings.RenderQueueType_)
    , settings(std::move(s))
    , m_ShaderTagIdList(filterSettings.PassNames)
    , m_LayerNum(settings.PassLayerNum)
    , feature_(feature) {
    // Read from the member: s has been moved from by now.
    filter_.renderQueueMin = settings.QueueMin;
    filter_.renderQueueMax = settings.QueueMax;
    filter_.layerMask = static_cast<std::uint32_t>(filterSettings.LayerMask);
    filter_.renderingLayerMask = 0xFFFFFFFFu;
    // A shorter tag list leaves the remaining slots unset; Execute returns before it would use
    // them.
    for (std::size_t i = 0; i < 3 && i < m_ShaderTagIdList.size(); ++i) {
        drawing_[i].passTags = {m_ShaderTagIdList[i]};
        drawing_[i].sorting = Engine::SortingCriteria::CommonOpaque;
    }
}

FurRenderPass::~FurRenderPass() = default;

Ref<KalvetFurRenderFeature> FurRenderPass::m_kalvetfurRenderFeature() const {
    return Ref<KalvetFurRenderFeature>(feature_);
}

void FurRenderPass::ChooseLayers(int quality) {
    switch (quality) {
    case 1:
        m_LayerNum = settings.PassLayerNumLow, b_receiveShadowDrawing = false;
        break;
    case 2:
        m_LayerNum = settings.PassLayerNumMiddle, b_receiveShadowDrawing = false;
        break;
    case 3:
        m_LayerNum = settings.PassLayerNum, b_receiveShadowDrawing = true;
        break;
    default:
        break; // an unknown quality keeps the last choice
    }
}

void FurRenderPass::Execute(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) {
    if (m_ShaderTagIdList.size() < 3) return;
    auto cmd = Engine::CommandBufferPool::Get(m_ProfilerTag);
    ChooseLayers(RPS::CurrentGameQuality());
    const int layers = m_LayerNum;
    // Four layers give the offsets 0, 0.25, 0.5 and 0.75, so 1 itself is not reached.
    const float step = layers > 0 ? 1.0f / static_cast<float>(layers) : 0.0f;
    for (int i = 0; i < layers; ++i) {
        // Without this the buffer would pile up the offsets of earlier shells. Each offset must be
        // submitted before the draw that uses it.
        cmd->Clear();
        cmd->SetGlobalFloat(FurOffsetId(), step * static_cast<float>(i));
        context.ExecuteCommandBuffer(cmd);
        context.DrawRenderers(data, drawing_[i == 0 ? 0 : 1], filter_);
    }
    if (b_receiveShadowDrawing) {
        // The buffer still holds the last shell's offset.
        context.ExecuteCommandBuffer(cmd);
        context.DrawRenderers(data, drawing_[2], filter_);
    }
    Engine::CommandBufferPool::Release(cmd);
}
