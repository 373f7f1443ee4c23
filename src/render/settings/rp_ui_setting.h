// RPUISetting: the UI camera's projection and the host's main canvas distance.
#pragma once
#include "engine/graphics/camera.h"
#include "render/settings/rp_setting_excuter.h"

namespace RPS {

class SCRIPT() RPUISetting final : public RenderPipelineSettings {
public:
    class SCRIPT() RPUISettingExcuter final : public RPSettingExcuter_<RPUISetting> {
    public:
        /// With a UI camera and a host canvas: the camera's projection, the canvas's plane
        /// distance, and the camera placed that far in front of the canvas.
        void Init() override;
        void Release() override { ResetHistory(); }

    private:
        Engine::Ref<Engine::Camera> uiCamera;
    };

    STORED() BoolParameter orthographic { true };
    /// 0 to 180.
    STORED() FloatParameter fieldOfView { 15 };
    STORED() FloatParameter orthographicSize { 5 };
    STORED() FloatParameter nearClipPlane { 0.01f };
    STORED() FloatParameter farClipPlane { 101 };
    STORED() FloatParameter canvasPlaneDistance { 76 };
};

} // namespace RPS
