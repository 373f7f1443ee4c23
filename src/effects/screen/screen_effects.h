// Screen and global-shader effects: small components placed on scene objects or cameras that
// set global shader values and keywords for the scene's shaders (world bending, day-night
// mapping, planar character shadows, the pay-box clip value), render a stencil mask for post
// effects, spawn objects where the flicker texture is bright, hand the card distance to the
// pipeline, and play the hub's full-screen scene change.
//
// Global values stay set after their component goes away; the keywords "ENABLE_BENDING" and
// "FIGHTSCENE_MAPPINGSHADOW_ENABLE" go off when their component is disabled. Each component
// belongs to its object. Main thread only.
#pragma once
#include "engine/assets/template.h"
#include "engine/base/callback.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/command_buffer.h"
#include "engine/graphics/material.h"
#include "engine/graphics/render_pipeline.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/texture.h"
#include "engine/math/curve.h"
#include "engine/reflect/annotations.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/tween.h"

#include <string>
#include <vector>

/// Which stencil value a mask covers.
struct SCRIPT() StencilMaskData {
    STORED() int targetStencil = 0;
    /// Kept; nothing reads it.
    STORED() std::string maskName;
};

/// On a camera: after its transparent objects, renders the picture through the mask shader
/// (stencil-tested against maskData.targetStencil) into the quarter-size global texture
/// "_PPSMask" for post effects, and leaves the camera's picture as it was. The buffer
/// "EffectMaskBuffer" is built once for the component's life.
class SCRIPT() StencilMaskGenerator final : public Engine::Component {
public:
    STORED() Engine::Ref<Engine::Shader> shader;
    Engine::Ref<Engine::Material> _mat;
    Engine::Ref<Engine::Camera> targetCamera;
    Engine::Ref<Engine::CommandBuffer> buffer;
    /// Property id of the camera copy; "_tempTex" when 0.
    STORED() int cameraRenderingTextureID = 0;
    STORED() StencilMaskData maskData;

    /// Builds the buffer (once) and attaches it to the own camera.
    void Setup();
    /// A new material from shader at each read; the last is kept in _mat.
    PROPERTY Engine::Ref<Engine::Material> mat();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// Bends the world in the scene's shaders ("ENABLE_BENDING", "_BendingAmount") and widens each
/// camera's culling so that what the bending moves into view is drawn.
class SCRIPT() BendingWorldManager final : public Engine::Component {
public:
    STORED() float bendingAmount = 0.005f;
    NOSCRIPT static inline const std::string BENDING_FEATURE = "ENABLE_BENDING";
    NOSCRIPT static int BENDING_AMOUNT();

    /// Sets "_BendingAmount" = bendingAmount.
    void UpdateBendingAmount();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Unsubscribe();
    Engine::Callback<void(Engine::ScriptableRenderContext&, Engine::Ref<Engine::Camera>)> begin_, end_;
};

/// The day-night mapping: "_Transition", the two mapping textures and "_MappingSize" every
/// frame; "FIGHTSCENE_MAPPINGSHADOW_ENABLE" while enabled.
class SCRIPT() TransitionTime final : public Engine::Component {
public:
    STORED() float transition = 0;
    STORED() Engine::Ref<Engine::Texture> mappingTextureDay;
    STORED() Engine::Ref<Engine::Texture> mappingTextureNight;
    STORED() Engine::Vector2 size { 1, 1 };
    STORED() float intensity = 0.6f;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
};

/// The characters' planar shadow and dark-area colour, sent when enabled.
class SCRIPT() SetCharactersRenderLightDir final : public Engine::Component {
public:
    STORED() Engine::Color darkAreasColor { 0.5f, 0.5f, 0.5f, 1 };
    STORED() Engine::Color planarShadowColor { 0.8f, 0.8f, 0.8f, 1 };
    STORED() float planarShadowFalloff = 0.8f;
    /// Degrees about the up axis.
    STORED() float planarShadowAngle = 315;
    STORED() float planarShadowDistance = 0.75f;
    STORED() float planarShadowHight = 0;
    /// The last direction sent.
    Engine::Vector4 planarShadowDir{0, -1, 0, 0};

    void SetPlanarShadow();
    void SetDarkAreasColor();
    /// "_PlanarShadowDir" (0, -1, 0, 0) and "_PlanarShadowColor" red.
    void RestorePlanarShadow();
    /// "_DarkAreasColor" red.
    void RestoreDarkAreasColor();

protected:
    void OnEnable() override;
};

/// "_PayMaskClip": 0 when enabled, then m_PayMaskClip every frame.
class SCRIPT() PayDrawBoxGlobalShaderClip final : public Engine::Component {
public:
    STORED() float m_PayMaskClip = 0;

protected:
    void OnEnable() override;
    void OnUpdate() override;
};

/// Every frame, reads the flicker render feature's small copy texture and spawns _Prefab 10
/// units in front of the main camera at each cell whose red is above _CreatThreshold; the
/// objects of the frame before are destroyed first. Only what fits into the grid is read.
class SCRIPT() FullScreenFlickerSystem final : public Engine::Component {
public:
    /// The CPU copy, _CreatSceneSize square, made when the component starts.
    Engine::Ref<Engine::Texture2D> outRenderTex;
    /// The objects spawned in the last frame.
    std::vector<Engine::Ref<Engine::SceneObject>> objs;
    STORED() Engine::Ref<Engine::SceneObject> _Parent;
    STORED() Engine::Ref<Engine::Template> _Prefab;
    STORED() int _CreatSceneSize = 32;
    STORED() float _CreatThreshold = 0.5f;

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void Spawn();
};

/// Hands m_dis to the main camera's card-showing distance every frame.
class SCRIPT() ShowDrawCardSetMaterial final : public Engine::Component {
public:
    STORED() float m_dis = 0;
    /// The main camera's pipeline data (a copy); empty without a main camera.
    PROPERTY Engine::CameraPipelineData m_CameraData() const;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Ref<Engine::Camera> camera_;
};

namespace Yarlo {

/// The hub's full-screen scene change, an image effect on a camera: draws the camera's picture
/// through the transition shader with "_Factor" = curve(factor) x strength. PlayForward and
/// PlayBack tween factor; neither enables the component.
///
///     change.enabled = true; change.PlayForward(0.5, done, back, true, 0.5);   // JavaScript
class SCRIPT(JS) ZWPostProcessSceneChange final : public Engine::Component, public Engine::ImageEffect {
public:
    using Finished = Engine::Callback<void(Engine::Ref<ZWPostProcessSceneChange>)>;
    STORED() Engine::Color color = Engine::Color::white();
    STORED() Engine::AnimationCurve curve = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    /// Progress, 0 to 1.
    STORED() float factor = 0;
    STORED() float strength = 10;
    STORED() Engine::Vector2 center { 0.5f, 0.5f };
    STORED() Engine::Ref<Engine::Shader> shader;
    Engine::Ref<Engine::Material> _mat;

    /// Tweens factor from 0 to 1 over time seconds, then calls finishPlayEvent and, with
    /// needRevert, plays back over backTime with finishPlayEvent2.
    void PlayForward(float time, Finished finishPlayEvent, Finished finishPlayEvent2, bool needRevert,
                     float backTime);
    /// Tweens factor from 1 to 0 over time seconds, then disables the component and calls
    /// finishPlayEvent.
    void PlayBack(float time, Finished finishPlayEvent);

    NOSCRIPT void OnRenderImage(const Engine::Ref<Engine::RenderTexture>& source,
                                const Engine::Ref<Engine::RenderTexture>& destination) override;

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    void Run(float from, float to, float time, Engine::Callback<void()> done);
    Engine::Ref<Engine::Tween> tween_;
};

} // namespace Yarlo
