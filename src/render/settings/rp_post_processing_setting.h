// RPPostProcessingSetting: the managed volume's profile, set on the first frame after the
// bundles are rebuilt and on each game-quality change.
#pragma once
#include "engine/graphics/post_processing.h"
#include "render/settings/rp_setting_excuter.h"

namespace RPS {

class SCRIPT() RPPostProcessingSetting final : public RenderPipelineSettings {
public:
    struct SCRIPT() VolumeProfileParameter final : RPSParameter_<Engine::Ref<Engine::VolumeProfile>> {
        RPS_PARAMETER_FIELDS(VolumeProfileParameter, Engine::Ref<Engine::VolumeProfile>, nullptr)
    };

    class SCRIPT() RPPostProcessingSettingExcuter final : public RPSettingExcuter_<RPPostProcessingSetting> {
    public:
        void Init() override { RPSettingExcuter_::Init(); }
        /// The managed volume's profile; without a volume, nothing (and no error).
        void OnExcute(const Engine::Ref<RPSettingContext>& context) override;
        void Release() override { ResetHistory(); }
    };

    STORED() VolumeProfileParameter volumeProfile;
};

} // namespace RPS
