// Fur drawn as shells. The feature adds one pass to every camera's frame; the pass draws the fur
// objects several times, each time with the global "_FUR_OFFSET" a step further from 0 towards 1,
// so that the fur shader pushes each shell further out along the surface. Which objects are fur
// is decided by the passes their materials carry: "FurRendererBase" (the skin and first shell),
// "FurRendererLayer" (every outer shell) and "FurReceiveShadow" (one more pass at the highest
// quality, so that the fur takes the main light's shadow). The stock "Kalvet/Fur" shader has all
// three.
//
// The shell count follows the client settings' game quality: 1 (low) draws PassLayerNumLow
// shells, 2 PassLayerNumMiddle, 3 PassLayerNum and then the shadow pass; any other value keeps
// the last choice.
//
//     auto fur = MakeRef<KalvetFurRenderFeature>();
//     asset->renderers()[0]->features().push_back(fur);
//     furRenderer->sharedMaterial(MakeRef<Material>(Shader::Find("Kalvet/Fur")));
#pragma once
#include "engine/graphics/render_pipeline.h"
#include "engine/reflect/annotations.h"
#include "render/pipeline/render_features.h"

#include <string>
#include <vector>

class FurRenderPass;

class SCRIPT() KalvetFurRenderFeature final : public Engine::RendererFeature {
public:
    /// What the pass draws.
    struct SCRIPT() FilterSettings {
        /// Copied into the pass; drawing goes by QueueMin and QueueMax.
        ::RenderQueueType RenderQueueType_ = ::RenderQueueType::Opaque;
        /// The objects' layers drawn (-1: all).
        int LayerMask = -1;
        /// The pass tags of the base shell, the outer shells and the shadow-receiving pass, in
        /// this order. With fewer than three the pass draws nothing.
        std::vector<std::string> PassNames{"FurRendererBase", "FurRendererLayer", "FurReceiveShadow"};
    };
    struct SCRIPT() PassSettings {
        /// The name of the pass's command buffer.
        std::string passTag = "FurRenderer";
        /// Kept as stored; the pass does not read it.
        bool ShouldRender = true;
        /// Shells at quality 3, 2 and 1.
        int PassLayerNum = 20;
        int PassLayerNumMiddle = 8;
        int PassLayerNumLow = 1;
        /// The render queues drawn, both ends included.
        int QueueMin = 2000;
        int QueueMax = 5000;
        Engine::RenderPassEvent PassEvent = Engine::RenderPassEvent::AfterRenderingSkybox;
        FilterSettings filterSettings;
    };

    KalvetFurRenderFeature();
    ~KalvetFurRenderFeature() override;

    STORED() PassSettings settings;
    PROPERTY Engine::Ref<FurRenderPass> m_ScriptablePass() const;
    /// The feature whose Create ran last; none before.
    PROPERTY static Engine::Ref<KalvetFurRenderFeature> instance();

    NOSCRIPT void Create() override;
    NOSCRIPT void AddRenderPasses(Engine::ForwardRenderer& renderer, Engine::RenderingData& data) override;

private:
    Engine::Ref<FurRenderPass> pass_;
};

/// The shells of one camera. It keeps the shell count and the shadow switch between frames.
class SCRIPT() FurRenderPass final : public Engine::RenderPass {
public:
    FurRenderPass(KalvetFurRenderFeature::PassSettings settings, KalvetFurRenderFeature* feature,
                  const KalvetFurRenderFeature::FilterSettings& filterSettings);
    ~FurRenderPass() override;

    std::string m_ProfilerTag;
    ::RenderQueueType renderQueueType = ::RenderQueueType::Opaque;
    KalvetFurRenderFeature::PassSettings settings;
    /// The pass tags drawn, from PassNames in order.
    std::vector<std::string> m_ShaderTagIdList;
    /// Kept; the pass does not draw it.
    std::string shadowCasterSTI = "ShadowCaster";
    /// Kept for the pass; the shells draw with the objects' own materials.
    Engine::Ref<Engine::Material> overrideMaterial;
    int overrideMaterialPassIndex = 0;
    /// The shell count in force.
    int m_LayerNum = 20;
    /// Whether the shadow-receiving pass is drawn.
    bool b_receiveShadowDrawing = false;
    /// The feature that made the pass; none once it is gone.
    PROPERTY Engine::Ref<KalvetFurRenderFeature> m_kalvetfurRenderFeature() const;

    NOSCRIPT void Configure(Engine::CommandBuffer& cmd,
                            const Engine::RenderTextureDescriptor& desc) override {}
    NOSCRIPT void Execute(Engine::ScriptableRenderContext& context, Engine::RenderingData& data) override;
    NOSCRIPT void FrameCleanup(Engine::CommandBuffer& cmd) override {}
    /// The filter the shells draw with.
    NOSCRIPT const Engine::FilteringSettings& filter() const noexcept { return filter_; }

private:
    friend class KalvetFurRenderFeature;
    /// Applies a game quality: the shell count and the shadow switch.
    void ChooseLayers(int quality);
    KalvetFurRenderFeature* feature_;
    Engine::FilteringSettings filter_;
    Engine::DrawingSettings drawing_[3];
};
