// RPEnvironmentSetting: the scene's sky material and ambient light.
#pragma once
#include "engine/graphics/light.h"
#include "engine/graphics/material.h"
#include "render/settings/rp_setting_excuter.h"

namespace RPS {

class SCRIPT() RPEnvironmentSetting final : public RenderPipelineSettings {
public:
    struct SCRIPT() AmbientModeParameter final : RPSParameter_<Engine::AmbientMode> {
        RPS_PARAMETER_FIELDS(AmbientModeParameter, Engine::AmbientMode, Engine::AmbientMode::Skybox)
    };
    struct SCRIPT() MaterialParameter final : RPSParameter_<Engine::Ref<Engine::Material>> {
        RPS_PARAMETER_FIELDS(MaterialParameter, Engine::Ref<Engine::Material>, nullptr)
    };

    class SCRIPT() RPEnvironmentSettingExcuter final : public RPSettingExcuter_<RPEnvironmentSetting> {
    public:
        /// The block, an ambient intensity of 0.9999 and the managed light as the sun.
        void Init() override;
        /// Ambient intensity 1.
        void OnExcute(const Engine::Ref<RPSettingContext>& context) override;
        void Release() override { ResetHistory(); }
    };

    STORED() MaterialParameter skyboxMaterial;
    /// Shown as "Source".
    STORED() AmbientModeParameter ambientMode;
    /// "Ambient Color", "Sky Color", "Equator Color", "Ground Color": HDR colours without alpha.
    STORED() ColorParameter ambientLight { Engine::Color::white() };
    STORED() ColorParameter ambientSkyColor { Engine::Color::white() };
    STORED() ColorParameter ambientEquatorColor { Engine::Color::white() };
    STORED() ColorParameter ambientGroundColor { Engine::Color::white() };
};

} // namespace RPS
