// RPPipelineSetting: the render pipeline asset to install. The executor installs a copy of it
// with the game quality's caps, and destroys the copy it installed before once the new one is
// in.
#pragma once
#include "engine/graphics/render_pipeline.h"
#include "render/settings/rp_setting_excuter.h"

namespace RPS {

class SCRIPT() RPPipelineSetting final : public RenderPipelineSettings {
public:
    struct SCRIPT() URPAssetParameter final : RPSParameter_<Engine::Ref<Engine::RenderPipelineAsset>> {
        RPS_PARAMETER_FIELDS(URPAssetParameter, Engine::Ref<Engine::RenderPipelineAsset>, nullptr)
    };

    class SCRIPT() RPPipelineSettingExcuter final : public RPSettingExcuter_<RPPipelineSetting> {
    public:
        void Init() override;
        /// Installs a new capped copy.
        void OnExcute(const Engine::Ref<RPSettingContext>& context) override;
        /// Destroys the installed copy.
        void Release() override;
        /// HDR: B10G11R11 where it blends, else 16-bit float RGBA where it blends, else the
        /// device's HDR format; without: the device's LDR format.
        static Engine::RenderTextureFormat GetSupportFormat(bool hdr);

        /// The copy this executor installed, or none.
        PROPERTY Engine::Ref<Engine::RenderPipelineAsset> _cloneRenderPipeline() const { return clone_; }

    private:
        void Install();
        Engine::Ref<Engine::RenderPipelineAsset> clone_;
    };

    /// Shown as "URP Asset". None: the first pipeline block of the manager's base profile.
    STORED() URPAssetParameter urpAsset;

    /// Installs asset as the application's pipeline; when the asset it replaces was a copy made
    /// by an executor, that copy lets go of its renderers and is destroyed.
    static void ChangeDefaultRenderPipeline(const Engine::Ref<Engine::RenderPipelineAsset>& asset);
};

} // namespace RPS
