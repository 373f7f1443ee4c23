// RPLightSetting: the managed main light and the planar-shadow shader values
// "_PlanarShadowDir", "_PlanarShadowColor", "_planarShadowFalloff" and "_DarkAreasColor".
#pragma once
#include "engine/graphics/light.h"
#include "render/settings/rp_setting_excuter.h"

namespace RPS {

class SCRIPT() RPLightSetting final : public RenderPipelineSettings {
public:
    struct SCRIPT() ShadowTypeParameter final : RPSParameter_<Engine::LightShadows> {
        RPS_PARAMETER_FIELDS(ShadowTypeParameter, Engine::LightShadows, Engine::LightShadows::None)
    };

    class SCRIPT() RPLightSettingExcuter final : public RPSettingExcuter_<RPLightSetting> {
    public:
        /// The block on the managed light, then the planar shadow values.
        void Init() override;
        void Release() override { ResetHistory(); }

        /// (sin a * d, 1.5 - d, cos a * d, height) normalised, a the angle about the up axis in
        /// degrees and d the distance.
        static Engine::Vector4 PlanarShadowDirection(float angle, float distance, float height);

        Engine::Vector4 planarShadowDir{0, -1, 0, 0};
        Engine::Color darkAreasColor, planarShadowColor;
        float planarShadowFalloff = 0, planarShadowAngle = 0, planarShadowDistance = 0, planarShadowHight = 0;
    };

    STORED() Vector3Parameter localPosition;
    STORED() Vector3Parameter localEulerAngles;
    STORED() ColorParameter color { Engine::Color::white() };
    STORED() FloatParameter intensity { 0.6f };
    STORED() ShadowTypeParameter shadowType;
    STORED() FloatParameter shadowStrength { 1 };
    STORED() LayerMaskParameter cullingMask;
    STORED() ColorParameter darkAreasColor { Engine::Color(0.5f, 0.5f, 0.5f, 1) };
    STORED() ColorParameter planarShadowColor { Engine::Color(0.8f, 0.8f, 0.8f, 1) };
    /// 0.8 to 1.
    STORED() FloatParameter planarShadowFalloff { 0.8f };
    /// Degrees, 0 to 360.
    STORED() FloatParameter planarShadowAngle { 315 };
    /// 0 to 1.
    STORED() FloatParameter planarShadowDistance { 0.75f };
    /// -1 to 1.
    STORED() FloatParameter planarShadowHight { 0 };
};

} // namespace RPS
