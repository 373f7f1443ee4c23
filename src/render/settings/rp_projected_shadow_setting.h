// RPProjectedShadowSetting: the fight scene's projected shadow (FightSceneShadowRenderAdapter).
#pragma once
#include "render/settings/rp_setting_excuter.h"

namespace RPS {

class SCRIPT() RPProjectedShadowSetting final : public RenderPipelineSettings {
public:
    class SCRIPT() RPProjectedShadowSettingExcuter final
        : public RPSettingExcuter_<RPProjectedShadowSetting> {
    public:
        /// Shadow parameters, texture size (the power of two nearest to mapSize) and matrices.
        void Init() override;
        void Release() override { ResetHistory(); }
        /// The power of two nearest to n (the larger of two equally near); 1 for n below 1.
        static int NearestPowerOfTwo(int n);
    };

    /// Degrees, 0 to 360.
    STORED() Vector2Parameter direction { Engine::Vector2(30, 45) };
    /// 2 to 20.
    STORED() FloatParameter sizeRange { 2 };
    /// 128 to 1024.
    STORED() IntParameter mapSize { 512 };
    /// 3 to 6.
    STORED() IntParameter samplerCount { 5 };
    /// 0 to 1.
    STORED() FloatParameter shadowIntensity { 0.5f };
    /// 1 to 10.
    STORED() FloatParameter shadowRange { 5 };
};

} // namespace RPS
