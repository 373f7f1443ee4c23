// RPCameraSetting: the managed scene camera's placement, projection, clearing and pipeline
// flags, capped by the game quality's override.
#pragma once
#include "engine/graphics/camera.h"
#include "render/settings/rp_setting_excuter.h"

namespace RPS {

/// The camera's rendering path; this pipeline is forward only, so the value is only kept.
enum class SCRIPT() RenderingPath {
    UsePlayerSettings = -1,
    VertexLit = 0,
    Forward = 1,
    DeferredLighting = 2,
    DeferredShading = 3
};

class SCRIPT() RPCameraSetting final : public RenderPipelineSettings {
public:
    struct SCRIPT() CameraClearFlagsParameter final : RPSParameter_<Engine::CameraClearFlags> {
        RPS_PARAMETER_FIELDS(CameraClearFlagsParameter, Engine::CameraClearFlags,
                             Engine::CameraClearFlags::SolidColor)
    };
    struct SCRIPT() RenderingPathParameter final : RPSParameter_<RenderingPath> {
        RPS_PARAMETER_FIELDS(RenderingPathParameter, RenderingPath, RenderingPath::UsePlayerSettings)
    };

    /// Applies the block to the manager's managed camera.
    class SCRIPT() RPCameraExcuter final : public RPSettingExcuter_<RPCameraSetting> {
    public:
        /// The whole block, then the quality caps.
        void Init() override;
        /// The quality caps again.
        void OnExcute(const Engine::Ref<RPSettingContext>& context) override;
        /// The local position and Euler angles again.
        void OnLateExcute(const Engine::Ref<RPSettingContext>& context) override;
        void Release() override { ResetHistory(); }

    private:
        void ApplyQualityCaps();
        Engine::Ref<Engine::Camera> _cam;
    };

    STORED() Vector3Parameter localPosition;
    STORED() Vector3Parameter localEulerAngles;
    STORED() CameraClearFlagsParameter clearFlags;
    STORED() ColorParameter backgroundColor { Engine::Color(0, 0, 0, 0) };
    STORED() LayerMaskParameter cullingMask;
    STORED() BoolParameter orthographic;
    STORED() FloatParameter fieldOfView;
    STORED() FloatParameter orthographicSize { 5 };
    STORED() FloatParameter nearClipPlane;
    STORED() FloatParameter farClipPlane;
    STORED() RenderingPathParameter renderingPath;
    STORED() BoolParameter enablePostProcessing { true };
    STORED() BoolParameter allowHDR;
    STORED() BoolParameter allowMSAA;
    STORED() BoolParameter allowDynamicResolution;
    STORED() BoolParameter onlyRenderUI;
    STORED() BoolParameter softVegetation;
    STORED() AntialiasingModeParameter antialiasingMode;
};

} // namespace RPS
