// Camera: a view of the scene, drawn every frame into the screen or into a render texture.
//
// Enabled base cameras draw each frame in the order of their depth (lower first), each into its
// targetTexture or, without one, into the screen within its viewport rect. An overlay camera
// draws only as part of a base camera's stack, over that camera's picture. A disabled camera
// draws only when asked (Render()). Which pass features, post-processing and anti-aliasing a
// camera gets is in its pipelineData().
//
// The camera looks along its object's forward axis (+z). Screen positions are pixels from the
// lower left of the camera's target; viewport positions run from 0 to 1 over the camera's rect;
// the z of both is the distance in front of the camera.
#pragma once
#include "engine/graphics/render_texture.h"
#include "engine/math/bounds.h"
#include "engine/math/rect.h"
#include "engine/scene/component.h"

#include <optional>
#include <vector>

namespace Engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
/// Flags: which textures a camera makes for shaders after its opaque objects.
namespace DepthTextureMode {
constexpr int None = 0;
constexpr int Depth = 1;         ///< "_CameraDepthTexture"
constexpr int DepthNormals = 2;  ///< "_CameraDepthNormalsTexture": view normal in xy, depth in zw
constexpr int MotionVectors = 4; ///< kept; no motion vectors are made
} // namespace DepthTextureMode
enum class CameraRenderType { Base = 0, Overlay = 1 };
/// Modes 1 to 4 are all served by one fast approximate pass.
enum class AntialiasingMode {
    None = 0,
    FastApproximateLow = 1,
    FastApproximate = 2,
    SubpixelMorphological = 3,
    Temporal = 4
};

class Camera;

/// What the pipeline does for one camera beyond the camera's own settings.
struct CameraPipelineData {
    CameraRenderType renderType = CameraRenderType::Base;
    /// Overlay cameras drawn over this base camera's picture, in order.
    std::vector<Ref<Camera>> cameraStack;
    /// Index into the pipeline asset's renderers; -1: the default one.
    int rendererIndex = -1;
    bool renderPostProcessing = false;
    AntialiasingMode antialiasing = AntialiasingMode::None;
    int antialiasingQuality = 0;
    bool renderShadows = true;
    /// Draw only objects on the "UI" layer, with no shadows, sky or post-processing.
    bool onlyRenderUI = false;
    // Kept for the render settings; the pipeline does not use them yet.
    bool softVegetation = false;
    bool useGlow = false;
    bool useBloomAndGaussianBlur = false;
    bool requiresSSRPTexture = false;
    float renderObjectsShowCardDistance = 0;
};

class Camera final : public Component {
public:
    Camera();
    ~Camera() override;

    float fieldOfView() const noexcept { return fov_; }
    void fieldOfView(float deg) noexcept { fov_ = deg; }
    bool orthographic() const noexcept { return ortho_; }
    void orthographic(bool on) noexcept { ortho_ = on; }
    /// Half the height of the view, in world units.
    float orthographicSize() const noexcept { return orthoSize_; }
    void orthographicSize(float s) noexcept { orthoSize_ = s; }
    float nearClipPlane() const noexcept { return near_; }
    void nearClipPlane(float d) noexcept { near_ = d; }
    float farClipPlane() const noexcept { return far_; }
    void farClipPlane(float d) noexcept { far_ = d; }
    /// Width over height: of the pixel rect unless set.
    float aspect() const;
    void aspect(float a) noexcept { aspect_ = a; }
    void ResetAspect() noexcept { aspect_.reset(); }
    float depth() const noexcept { return depth_; }
    void depth(float d) noexcept { depth_ = d; }
    CameraClearFlags clearFlags() const noexcept { return clear_; }
    void clearFlags(CameraClearFlags f) noexcept { clear_ = f; }
    Color backgroundColor() const noexcept { return background_; }
    void backgroundColor(Color c) noexcept { background_ = c; }
    /// Bit n: draw objects on layer n.
    int cullingMask() const noexcept { return mask_; }
    void cullingMask(int m) noexcept { mask_ = m; }
    /// The viewport, 0 to 1 over the target.
    Rect rect() const noexcept { return rect_; }
    void rect(const Rect& r) noexcept { rect_ = r; }
    /// The viewport in pixels of the target.
    Rect pixelRect() const;
    void pixelRect(const Rect& r);
    int pixelWidth() const;
    int pixelHeight() const;
    Ref<RenderTexture> targetTexture() const noexcept { return target_; }
    void targetTexture(const Ref<RenderTexture>& rt) noexcept { target_ = rt; }
    int depthTextureMode() const noexcept { return depthMode_; }
    void depthTextureMode(int flags) noexcept { depthMode_ = flags; }
    bool allowHDR() const noexcept { return hdr_; }
    void allowHDR(bool on) noexcept { hdr_ = on; }
    bool allowMSAA() const noexcept { return msaa_; }
    void allowMSAA(bool on) noexcept { msaa_ = on; }
    bool allowDynamicResolution() const noexcept { return dynamicRes_; }
    void allowDynamicResolution(bool on) noexcept { dynamicRes_ = on; }
    bool useOcclusionCulling() const noexcept { return occlusion_; }
    void useOcclusionCulling(bool on) noexcept { occlusion_ = on; }
    /// -1 as the player settings; kept for the render settings (this pipeline is forward only).
    int renderingPath() const noexcept { return renderingPath_; }
    void renderingPath(int p) noexcept { renderingPath_ = p; }

    /// The projection in use: the override when set, else made from the settings above.
    Matrix4x4 projectionMatrix() const;
    void projectionMatrix(const Matrix4x4& m) noexcept { projection_ = m; }
    void ResetProjectionMatrix() noexcept { projection_.reset(); }
    /// World to view space (the view looks along its negative z).
    Matrix4x4 worldToCameraMatrix() const;
    void worldToCameraMatrix(const Matrix4x4& m) noexcept { view_ = m; }
    void ResetWorldToCameraMatrix() noexcept { view_.reset(); }
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

    CameraPipelineData& pipelineData() noexcept { return data_; }
    const CameraPipelineData& pipelineData() const noexcept { return data_; }

    /// Draws this camera now (as a base camera, with its stack) into its target or the screen.
    void Render();

    /// The first enabled camera tagged "MainCamera"; none when there is none.
    static Ref<Camera> main();
    /// Enabled cameras, in the order they were enabled.
    static std::vector<Ref<Camera>> allCameras();
    static int allCamerasCount();
    /// The camera being drawn, during its drawing.
    static Ref<Camera> current();

    // For the renderer.
    /// The size of what the camera draws into: its target texture or the screen.
    Vector2 TargetSize() const;
    static const std::vector<Camera*>& Enabled() noexcept;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float fov_ = 60, orthoSize_ = 5, near_ = 0.3f, far_ = 1000, depth_ = 0;
    std::optional<float> aspect_;
    bool ortho_ = false;
    CameraClearFlags clear_ = CameraClearFlags::Skybox;
    Color background_{0.19f, 0.3f, 0.47f, 0};
    int mask_ = -1;
    Rect rect_{0, 0, 1, 1};
    Ref<RenderTexture> target_;
    int depthMode_ = 0;
    bool hdr_ = true, msaa_ = true, dynamicRes_ = false, occlusion_ = true;
    int renderingPath_ = -1;
    std::optional<Matrix4x4> projection_, view_;
    CameraPipelineData data_;
    int enabledIndex_ = -1;
};

} // namespace Engine
